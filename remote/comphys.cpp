#include "remote/comphys.h"

#include "frame/bootctrl.h"
#include "platform/platform.h"
#include "remote/comtcpm.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

// ---- The receive ring --------------------------------------------------------------------

CCommPhysical::CCommPhysical()
{
    for (SSlot& slot : m_asRing) {
        slot.m_uiState = eSlotFree;
        slot.m_uiSize = 0;
    }
}

CCommPhysical::~CCommPhysical() = default;

void CCommPhysical::FillDebugStatus(char* buffer, unsigned size) const
{
    if (buffer && size > 0) buffer[0] = '\0';
}

char* CCommPhysical::GetRecieveBuff()
{
    SSlot& slot = m_asRing[m_uiWrite];
    if (slot.m_uiState != eSlotFree) return nullptr;
    slot.m_uiState = eSlotReceiving;
    return slot.m_acData;
}

void CCommPhysical::AbandonRecieveBuff()
{
    SSlot& slot = m_asRing[m_uiWrite];
    if (slot.m_uiState == eSlotReceiving) slot.m_uiState = eSlotFree;
}

void CCommPhysical::NotifyDataAvailable(int size)
{
    SSlot& slot = m_asRing[m_uiWrite];
    slot.m_uiSize = static_cast<std::uint32_t>(std::clamp(size, 0, static_cast<int>(ciSlotData)));
    slot.m_uiState = eSlotFull;
    m_uiWrite = (m_uiWrite + 1) % ciSlots;
    if (m_pHandler) m_pHandler->DataAvailable();
}

const char* CCommPhysical::GetPacketBuff() const
{
    return m_asRing[m_uiRead].m_acData;
}

int CCommPhysical::GetPacketSize() const
{
    return static_cast<int>(m_asRing[m_uiRead].m_uiSize);
}

void CCommPhysical::FreePacket()
{
    // Only a full slot: freeing past the write index would hand out slots in the wrong order.
    SSlot& slot = m_asRing[m_uiRead];
    if (slot.m_uiState != eSlotFull) return;
    slot.m_uiState = eSlotFree;
    slot.m_uiSize = 0;
    m_uiRead = (m_uiRead + 1) % ciSlots;
}

void CCommPhysical::NotifyDataSent()
{
    if (m_pHandler) m_pHandler->DataSent();
}

void CCommPhysical::Register(CCommPhysicalEvH* handler)
{
    m_pHandler = handler;
}

void CCommPhysical::UnRegister(CCommPhysicalEvH* handler)
{
    if (m_pHandler == handler) m_pHandler = nullptr;
}

CCommPhysicalEvH::~CCommPhysicalEvH()
{
    if (m_fRegistered && m_pPhysical) m_pPhysical->UnRegister(this);
}

void CCommPhysicalEvH::Register()
{
    if (m_pPhysical) m_pPhysical->Register(this);
    m_fRegistered = true;
}

// ---- TCP ---------------------------------------------------------------------------------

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

void CCommPhysicalTCP::InitFDSet(fd_set* read, fd_set* write, fd_set* /*except*/) const
{
    if (m_iUDP >= 0) FD_SET(m_iUDP, read);
    if (m_iClient >= 0) {
        // With the ring full a new frame waits in the socket until a slot is freed: on TCP
        // nothing would send it again.
        if (m_usRecieved > 0 || CanReceive()) FD_SET(m_iClient, read);
        if (m_usFrameSize != 0) FD_SET(m_iClient, write);
    } else if (m_iListen >= 0) {
        FD_SET(m_iListen, read);
    }
}

void CCommPhysicalTCP::CheckFDActivity(fd_set* read, fd_set* write, fd_set* /*except*/)
{
    if (m_iUDP >= 0 && FD_ISSET(m_iUDP, read)) {
        CCommTCPBase::SInstrumentIPAddr datagram;
        // The real size, also of a longer datagram cut short.
        const ssize_t n = ::recv(m_iUDP, &datagram, sizeof datagram, MSG_DONTWAIT | MSG_TRUNC);
        if (n == static_cast<ssize_t>(sizeof datagram)) {
            ++m_ulDatagramsTaken;
            CBootControl::HandleBroadcast(datagram);
        } else if (n >= 0) {
            ++m_ulDatagramsDropped;
        }
    }
    if (m_iClient < 0) {
        if (m_iListen >= 0 && FD_ISSET(m_iListen, read)) {
            const int client = ::accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) m_iClient = client;
        }
        return;
    }
    const int client = m_iClient;
    if (FD_ISSET(client, read) && (m_usRecieved > 0 || CanReceive())) {
        // The length word and what follows of its frame in one go, as far as it is there.
        while (Receive() && m_iClient == client && m_usRecieved > 0) {
        }
    }
    if (m_iClient == client && FD_ISSET(client, write) && m_usFrameSize != 0) Write();
}

bool CCommPhysicalTCP::Receive()
{
    ssize_t n;
    if (m_usRecieved < 2) {
        n = ::recv(m_iClient, m_aucLength + m_usRecieved, 2u - m_usRecieved, MSG_DONTWAIT);
    } else {
        n = ::recv(m_iClient, m_pRecievePos, static_cast<std::size_t>(m_usLength - m_usRecieved), MSG_DONTWAIT);
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    if (n <= 0) {
        CloseClient();
        return false;
    }
    const bool lengthWord = m_usRecieved < 2;
    m_usRecieved = static_cast<std::uint16_t>(m_usRecieved + n);
    if (lengthWord) {
        if (m_usRecieved < 2) return true;
        m_usLength = static_cast<std::uint16_t>(m_aucLength[0] | (m_aucLength[1] << 8));
        // A length that fits no slot, or not even itself: the stream can no longer be trusted.
        if (m_usLength < 2 || m_usLength > ciMaxFrame) {
            CloseClient();
            return false;
        }
        m_pRecievePos = GetRecieveBuff();
        if (!m_pRecievePos) {
            CloseClient();
            return false;
        }
    } else {
        m_pRecievePos += n;
    }
    if (m_usRecieved < m_usLength) return true;
    const int size = m_usLength - 2;
    m_usRecieved = 0;
    m_usLength = 0;
    m_pRecievePos = nullptr;
    NotifyDataAvailable(size);
    return true;
}

bool CCommPhysicalTCP::Send(const char* a, int aLength, const char* b, int bLength, const char* c, int cLength)
{
    if (m_iClient < 0 || m_fClientGone || m_usFrameSize != 0) return false;
    const char* pieces[3] = {a, b, c};
    const int lengths[3] = {std::max(aLength, 0), std::max(bLength, 0), std::max(cLength, 0)};
    const long total = 2L + lengths[0] + lengths[1] + lengths[2];
    if (total > static_cast<long>(sizeof m_acSendBuffer)) return false;
    m_acSendBuffer[0] = static_cast<char>(total & 0xFF);
    m_acSendBuffer[1] = static_cast<char>((total >> 8) & 0xFF);
    std::size_t at = 2;
    for (int i = 0; i < 3; ++i) {
        if (lengths[i] > 0 && pieces[i]) std::memcpy(m_acSendBuffer + at, pieces[i], static_cast<std::size_t>(lengths[i]));
        at += static_cast<std::size_t>(lengths[i]);
    }
    m_usSent = 0;
    m_usFrameSize = static_cast<std::uint16_t>(total);
    Write();
    return true;
}

void CCommPhysicalTCP::ResetSend()
{
    // The PC reads frames by their length words: a frame begun must be finished.
    if (m_usSent == 0) m_usFrameSize = 0;
}

void CCommPhysicalTCP::Write()
{
    while (m_usSent < m_usFrameSize) {
        // A PC gone must not raise SIGPIPE: its default would end the process.
        const ssize_t n = ::send(m_iClient, m_acSendBuffer + m_usSent, static_cast<std::size_t>(m_usFrameSize - m_usSent),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            m_usSent = static_cast<std::uint16_t>(m_usSent + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // The PC is gone, but frames it sent before it went may still wait unread in the
        // socket (a script sent just before it closed): they are read to the end of its input,
        // which then closes the connection.
        m_fClientGone = true;
        m_usSent = 0;
        m_usFrameSize = 0;
        return;
    }
    m_usSent = 0;
    m_usFrameSize = 0;
    NotifyDataSent();
}

void CCommPhysicalTCP::CloseClient()
{
    if (m_iClient >= 0) ::close(m_iClient);
    m_iClient = -1;
    m_fClientGone = false;
    // The next PC starts with a length word, and a frame of this one is never completed.
    if (m_pRecievePos) AbandonRecieveBuff();
    m_pRecievePos = nullptr;
    m_usRecieved = 0;
    m_usLength = 0;
    m_usSent = 0;
    m_usFrameSize = 0;
}

void CCommPhysicalTCP::FillDebugStatus(char* buffer, unsigned size) const
{
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "tcp client %d, receiving %u of %u, sending %u of %u", m_iClient,
                  static_cast<unsigned>(m_usRecieved), static_cast<unsigned>(m_usLength),
                  static_cast<unsigned>(m_usSent), static_cast<unsigned>(m_usFrameSize));
}
