// The remote link's sockets on this machine: loopback only, discovery datagrams taken whole or
// dropped, one client at a time, its bytes read and dropped, its end closing it.

#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "remote/comphys.h"
#include "remote/comtcpm.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    return sa;
}

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendDatagram(const void* data, std::size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = Loopback(NPlatform::Host::ServerPort(SOCK_DGRAM, 7));
    ASSERT_EQ(::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa),
              static_cast<ssize_t>(size));
    ::close(fd);
}

// One pass of the user-interface loop over the link alone.
bool Pass(CCommPhysicalTCP& link, int waitMs = 100)
{
    fd_set read, write, except;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&except);
    link.InitFDSet(&read, &write, &except);
    timeval timeout{0, waitMs * 1000};
    const int n = ::select(link.MaxFD(-1) + 1, &read, &write, &except, &timeout);
    if (n > 0) link.CheckFDActivity(&read, &write, &except);
    return n > 0;
}

template <typename F>
bool PassUntil(CCommPhysicalTCP& link, F condition)
{
    for (int i = 0; i < 100 && !condition(); ++i) Pass(link);
    return condition();
}

TEST_F(SandboxTest, ServerSocketsListenOnLoopbackOnAFreePortAndAreRecorded)
{
    EXPECT_EQ(NPlatform::Host::ServerPort(SOCK_STREAM, 1040), -1);
    const int a = NPlatform::OpenServerSocket(SOCK_STREAM, 1040);
    const int b = NPlatform::OpenServerSocket(SOCK_STREAM, 1040);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0) << "side by side, as parallel tests are";
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ASSERT_EQ(::getsockname(b, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    EXPECT_EQ(ntohl(sa.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_NE(ntohs(sa.sin_port), 1040);
    EXPECT_EQ(NPlatform::Host::ServerPort(SOCK_STREAM, 1040), ntohs(sa.sin_port)) << "the last one";
    EXPECT_EQ(NPlatform::Host::ServerPort(SOCK_DGRAM, 1040), -1);
    // A child's socket is seen by the parent.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(NPlatform::OpenServerSocket(SOCK_DGRAM, 7) >= 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_GT(NPlatform::Host::ServerPort(SOCK_DGRAM, 7), 0);
    ::close(a);
    ::close(b);
}

TEST_F(SandboxTest, DiscoveryDatagramsOfTwelveBytesAreTakenShorterOnesDropped)
{
    CCommPhysicalTCP link;
    CCommTCPBase::SInstrumentIPAddr datagram;
    std::memcpy(datagram.m_acModel, "XXXX", 4);
    std::memcpy(datagram.m_acSerial, "0000", 4);
    const unsigned char address[4] = {10, 1, 2, 3};
    std::memcpy(datagram.m_aucAddress, address, 4);
    SendDatagram(&datagram, sizeof datagram);
    ASSERT_TRUE(PassUntil(link, [&] { return link.DatagramsTaken() == 1; }));
    SendDatagram(&datagram, 5);
    ASSERT_TRUE(PassUntil(link, [&] { return link.DatagramsDropped() == 1; }));
    EXPECT_EQ(link.DatagramsTaken(), 1u);
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(SandboxTest, OneClientAtATimeItsBytesDroppedItsEndClosingIt)
{
    CCommPhysicalTCP link;
    const int port = NPlatform::Host::ServerPort(SOCK_STREAM, 1040);
    ASSERT_GT(port, 0);
    EXPECT_FALSE(link.IsConnected());
    const int first = Connect(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(PassUntil(link, [&] { return link.IsConnected(); }));
    // A second PC waits in the queue, not accepted while the first is there.
    const int second = Connect(port);
    ASSERT_GE(second, 0);
    ASSERT_EQ(::send(first, "frame bytes", 11, 0), 11);
    for (int i = 0; i < 5; ++i) Pass(link, 20);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_FALSE(Pass(link, 20)) << "the first client's bytes were taken, nothing stays ready";
    ::close(first);
    ASSERT_TRUE(PassUntil(link, [&] { return !link.IsConnected(); }));
    ASSERT_TRUE(PassUntil(link, [&] { return link.IsConnected(); })) << "now the second";
    ::close(second);
    ASSERT_TRUE(PassUntil(link, [&] { return !link.IsConnected(); }));
}

TEST_F(SandboxTest, LinkWatchesItsDatagramSocketAndListenerForReading)
{
    CCommPhysicalTCP link;
    EXPECT_GE(link.MaxFD(-1), 0);
    EXPECT_EQ(link.MaxFD(100000), 100000);
    fd_set read, write, except;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&except);
    link.InitFDSet(&read, &write, &except);
    int inRead = 0, inOther = 0;
    for (int fd = 0; fd <= link.MaxFD(-1); ++fd) {
        inRead += FD_ISSET(fd, &read) ? 1 : 0;
        inOther += FD_ISSET(fd, &write) || FD_ISSET(fd, &except) ? 1 : 0;
    }
    EXPECT_EQ(inRead, 2) << "the datagram socket and the listener";
    EXPECT_EQ(inOther, 0);
}

}  // namespace
