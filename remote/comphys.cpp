#include "remote/comphys.h"

#include "frame/bootctrl.h"
#include "platform/platform.h"
#include "remote/comtcpm.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

CCommPhysicalTCP::CCommPhysicalTCP()
{
    InitListen();
}

CCommPhysicalTCP::~CCommPhysicalTCP()
{
    for (int fd : {m_iClient, m_iListen, m_iUDP}) {
        if (fd >= 0) ::close(fd);
    }
}

void CCommPhysicalTCP::InitListen()
{
    if (m_iUDP >= 0) ::close(m_iUDP);
    if (m_iListen >= 0) ::close(m_iListen);
    m_iUDP = NPlatform::OpenServerSocket(SOCK_DGRAM, ciDiscoveryPort);
    m_iListen = NPlatform::OpenServerSocket(SOCK_STREAM, ciServicePort);
    // A failed socket is left out of every wait; nothing is reported.
    if (m_iListen >= 0 && ::listen(m_iListen, 0) != 0) {
        ::close(m_iListen);
        m_iListen = -1;
    }
}

int CCommPhysicalTCP::MaxFD(int n) const
{
    return std::max({n, m_iUDP, m_iListen, m_iClient});
}

void CCommPhysicalTCP::InitFDSet(fd_set* read, fd_set* /*write*/, fd_set* /*except*/) const
{
    if (m_iUDP >= 0) FD_SET(m_iUDP, read);
    if (m_iClient >= 0)
        FD_SET(m_iClient, read);
    else if (m_iListen >= 0)
        FD_SET(m_iListen, read);
}

void CCommPhysicalTCP::CheckFDActivity(fd_set* read, fd_set* /*write*/, fd_set* /*except*/)
{
    if (m_iUDP >= 0 && FD_ISSET(m_iUDP, read)) {
        CCommTCPBase::SInstrumentIPAddr datagram;
        const ssize_t n = ::recv(m_iUDP, &datagram, sizeof datagram, MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(sizeof datagram)) {
            ++m_ulDatagramsTaken;
            CBootControl::HandleBroadcast(datagram);
        } else if (n >= 0) {
            // Too short to name an instrument and an address.
            ++m_ulDatagramsDropped;
        }
    }
    if (m_iClient < 0 && m_iListen >= 0 && FD_ISSET(m_iListen, read)) {
        const int client = ::accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) m_iClient = client;
    } else if (m_iClient >= 0 && FD_ISSET(m_iClient, read)) {
        char piece[1036];
        const ssize_t n = ::recv(m_iClient, piece, sizeof piece, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) CloseClient();
    }
}

void CCommPhysicalTCP::CloseClient()
{
    ::close(m_iClient);
    m_iClient = -1;
}
