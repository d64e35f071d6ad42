// The remote link's sockets on this machine: loopback only, discovery datagrams taken whole or
// dropped, one client at a time, its frames taken, its end closing it; frames: length words and
// payloads in any pieces, lengths that fit no slot, a full ring holding the PC back, a PC that
// does not read, frames pending and reset, a PC gone mid-send, frames read after a send found
// the PC gone, a socket on descriptor 0.

#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "remote/comphys.h"
#include "remote/comtcpm.h"
#include "support/link_pass.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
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

// Succeeds as soon as the system has queued the connection, even before the link has accepted it.
// The caller owns the descriptor and closes it; -1 means nobody listens there.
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
    // 7 is the service's number, not the port in use: ServerPort looks up the free port that the
    // socket was really given.
    const sockaddr_in sa = Loopback(NPlatform::Host::ServerPort(SOCK_DGRAM, 7));
    ASSERT_EQ(::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa),
              static_cast<ssize_t>(size));
    ::close(fd);
}

// One pass of the user-interface loop over the link alone.
bool Pass(CCommPhysicalTCP& link, int waitMs = 100) { return PassLink(link, waitMs); }

// At most 100 passes, so a condition that never comes fails the test instead of hanging it. The
// condition is checked before each pass, so none runs once it holds.
template <typename F>
bool PassUntil(CCommPhysicalTCP& link, F condition)
{
    for (int i = 0; i < 100 && !condition(); ++i) Pass(link);
    return condition();
}

TEST_F(SandboxTest, ServerSocketsListenOnLoopbackOnAFreePortAndAreRecorded)
{
    // Nothing has been opened yet, and -1 is the answer for a number without a socket.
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
    // The record holds one port for each socket type and number, so the second opening replaces
    // the first, while the datagram type below is still unknown.
    EXPECT_EQ(NPlatform::Host::ServerPort(SOCK_STREAM, 1040), ntohs(sa.sin_port)) << "the last one";
    EXPECT_EQ(NPlatform::Host::ServerPort(SOCK_DGRAM, 1040), -1);
    // A child's socket is seen by the parent.
    const pid_t child = ::fork();
    // The child reports through its exit code, and its socket ends with it. That the parent still
    // finds the port below shows that the record lies outside the memory of a single process.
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
    // The first 5 bytes of the same datagram. It has to raise the count of the dropped ones and
    // leave that of the taken ones at 1.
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
    // The connection succeeds from the listener's queue alone; the link still serves the first PC.
    ASSERT_GE(second, 0);
    // Two frames: lengths 7 and 6, counting their length words.
    ASSERT_EQ(::send(first, "\x07\x00" "frame" "\x06\x00" "byte", 13, 0), 13);
    for (int i = 0; i < 5; ++i) Pass(link, 20);
    EXPECT_TRUE(link.IsConnected());
    // A socket with unread bytes stays ready, so a pass that finds nothing ready proves that the
    // bytes were read.
    EXPECT_FALSE(Pass(link, 20)) << "the first client's bytes were taken, nothing stays ready";
    ::close(first);
    // Both waits look only between passes. Closing the first client and accepting the second must
    // therefore fall into different passes, or the state without a client would never be seen
    // here.
    ASSERT_TRUE(PassUntil(link, [&] { return !link.IsConnected(); }));
    ASSERT_TRUE(PassUntil(link, [&] { return link.IsConnected(); })) << "now the second";
    ::close(second);
    ASSERT_TRUE(PassUntil(link, [&] { return !link.IsConnected(); }));
}

TEST_F(SandboxTest, LinkWatchesItsDatagramSocketAndListenerForReading)
{
    CCommPhysicalTCP link;
    EXPECT_GE(link.MaxFD(-1), 0);
    // MaxFD takes the highest descriptor found so far and returns the larger of that and its own,
    // so several users of one select can be chained.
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

namespace {

// Registers itself with the link when built and then only counts: one DataSent for each frame
// fully written, one DataAvailable for each whole frame received.
class CCountingHandler : public CCommPhysicalEvH {
public:
    explicit CCountingHandler(CCommPhysical* physical) : CCommPhysicalEvH(physical) { Register(); }
    void DataSent() override { ++m_iSent; }
    void DataAvailable() override { ++m_iAvailable; }
    int m_iSent = 0;
    int m_iAvailable = 0;
};

// The length word counts itself and has its low byte first: "frame" becomes 07 00 and five
// letters.
std::string Frame(const std::string& payload)
{
    const std::size_t n = payload.size() + 2;
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + payload;
}

// Writes a length as given, without a payload to match, which lets the tests send lengths no real
// frame has. 1039 is 0x040F and goes out as 0F 04.
std::string LengthWord(unsigned length)
{
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
}

void Write(int fd, const std::string& bytes)
{
    // Without MSG_NOSIGNAL a connection already closed by the link would end the test process with
    // SIGPIPE instead of failing this check.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Everything the PC can read now.
std::string Drain(int fd, int waitMs = 0)
{
    std::string got;
    char buffer[65536];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, waitMs) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
        // Only the first bytes are waited for; after them the loop takes what is there and stops.
        // Bytes still on their way are left, so callers that need a certain amount call again.
        waitMs = 0;
    }
    return got;
}

class TcpLinkTest : public SandboxTest {
protected:
    bool Pass(int waitMs = 50) { return ::Pass(m_link, waitMs); }
    template <typename F>
    bool PassUntil(F condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i) Pass();
        return condition();
    }
    int Port() const { return NPlatform::Host::ServerPort(SOCK_STREAM, CCommPhysicalTCP::ciServicePort); }
    // Waits until the link has accepted. It needs a link without a client: with one still
    // connected the wait would end at once, and the new PC would sit in the queue.
    int ConnectPC()
    {
        const int fd = Connect(Port());
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(PassUntil([&] { return m_link.IsConnected(); }));
        return fd;
    }
    // The oldest packet received. It stays in place until FreePacket, so asking twice gives the
    // same one.
    std::string Packet() const { return std::string(m_link.GetPacketBuff(), static_cast<std::size_t>(m_link.GetPacketSize())); }
    // The link's descriptor in the write set (the client while a frame is pending), or -1.
    int ClientInWriteSet()
    {
        fd_set read, write, except;
        FD_ZERO(&read);
        FD_ZERO(&write);
        FD_ZERO(&except);
        m_link.InitFDSet(&read, &write, &except);
        for (int fd = 0; fd <= m_link.MaxFD(-1); ++fd) {
            if (FD_ISSET(fd, &write)) return fd;
        }
        return -1;
    }
    // Sends 1000-byte frames until one stays pending; the bytes of all of them, in order.
    std::string FillUntilPending()
    {
        std::string sent;
        // Nobody reads on the PC's side, so the socket buffers fill up until a frame no longer
        // fits. Each frame is 2 + 4 + 1000 = 1006 bytes, and the letter changes from frame to
        // frame so that a lost or exchanged one shows.
        for (int i = 0; i < 100000 && !m_link.IsSendPending(); ++i) {
            const std::string piece(1000, static_cast<char>('a' + i % 26));
            EXPECT_TRUE(m_link.Send("head", 4, piece.data(), 1000, nullptr, 0));
            // The last frame is counted as well: Send accepts it and keeps the rest of it pending.
            sent += Frame("head" + piece);
        }
        return sent;
    }

    CCommPhysicalTCP m_link;
    // Built after m_link, whose address it takes, and destroyed before it. The order of the two
    // members matters.
    CCountingHandler m_handler{&m_link};
};

TEST_F(TcpLinkTest, LengthWordByteByBytePayloadInPiecesAndAnEmptyFrame)
{
    const int pc = ConnectPC();
    const std::string frame = Frame("0123456789");
    for (char c : frame) {
        Write(pc, std::string(1, c));
        // The inner pass does not wait and is false when nothing is ready, so the byte has been
        // read before the next is written. The two bytes of the length word thus arrive in
        // separate reads.
        ASSERT_TRUE(PassUntil([&] { return !Pass(0); })) << "each piece taken";
    }
    ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == 1; }));
    EXPECT_EQ(Packet(), "0123456789");
    m_link.FreePacket();
    Write(pc, LengthWord(2));
    ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == 2; }));
    EXPECT_EQ(m_link.GetPacketSize(), 0) << "length 2: an empty packet";
    EXPECT_TRUE(m_link.IsConnected());
    ::close(pc);
}

TEST_F(TcpLinkTest, LengthsThatFitNoSlotOrCloseMidFrameEndTheConnectionAndTheNextPCStartsClean)
{
    struct SCase {
        const char* m_szName;
        std::string m_szBytes;
        bool m_fPCCloses;
    };
    // 0 and 1 are smaller than the length word itself, and 1039 is one more than the largest
    // frame. That case sends its payload in full, so only the length can end the connection.
    const SCase cases[] = {
        {"length 0", LengthWord(0) + "abc", false},
        {"length 1", LengthWord(1) + "abc", false},
        {"length 1039", LengthWord(1039) + std::string(1037, 'x'), false},
        {"length 0xFFFF", LengthWord(0xFFFF) + "abc", false},
        {"closed after a length word", LengthWord(10), true},
        {"closed mid-payload", LengthWord(10) + "abc", true},
    };
    int expected = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const int pc = ConnectPC();
        Write(pc, c.m_szBytes);
        if (c.m_fPCCloses) {
            // Lets the link read the part that was sent, so that the end of the connection really
            // meets a frame half received.
            for (int i = 0; i < 5; ++i) Pass(10);
            ::close(pc);
        }
        ASSERT_TRUE(PassUntil([&] { return !m_link.IsConnected(); }));
        EXPECT_EQ(m_handler.m_iAvailable, expected) << "nothing delivered";
        if (!c.m_fPCCloses) ::close(pc);
        // After length 10 and "abc", 5 bytes of the frame are still missing. If that state
        // outlived the connection, the first 5 bytes of the next PC would be taken for them;
        // "whole" arriving intact shows it was cleared.
        const int next = ConnectPC();
        Write(next, Frame("whole"));
        ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == expected + 1; }));
        EXPECT_EQ(Packet(), "whole");
        m_link.FreePacket();
        ++expected;
        ::close(next);
        // The link has to notice the close before the next case, since ConnectPC relies on there
        // being no client.
        ASSERT_TRUE(PassUntil([&] { return !m_link.IsConnected(); }));
    }
    const int last = ConnectPC();
    // 1036 bytes and the length word make 1038, the largest frame a slot takes.
    Write(last, Frame(std::string(1036, 'y')));
    ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == expected + 1; })) << "length 1038 fits";
    EXPECT_EQ(m_link.GetPacketSize(), 1036);
    ::close(last);
}

TEST_F(TcpLinkTest, AFullRingLeavesTheNextFrameInTheSocketUntilASlotIsFreed)
{
    const int pc = ConnectPC();
    // Nine frames in one stream against a ring of eight. The ninth stays in the socket, and the
    // connection must not be ended for it.
    std::string stream;
    for (int i = 0; i < 9; ++i) stream += Frame("frame " + std::to_string(i));
    Write(pc, stream);
    ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == 8; }));
    for (int i = 0; i < 5; ++i) Pass(10);
    EXPECT_EQ(m_handler.m_iAvailable, 8) << "the ninth waits";
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_EQ(Packet(), "frame 0");
    m_link.FreePacket();
    // The PC sends nothing more here: freeing one slot is enough for the waiting frame to be read.
    ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == 9; }));
    for (int i = 1; i < 9; ++i) {
        EXPECT_EQ(Packet(), "frame " + std::to_string(i));
        m_link.FreePacket();
    }
    EXPECT_FALSE(m_link.HasPacket());
    ::close(pc);
}

TEST_F(TcpLinkTest, DatagramsOfTwelveBytesAreTakenOthersDroppedConnectedOrNot)
{
    const int port = NPlatform::Host::ServerPort(SOCK_DGRAM, CCommPhysicalTCP::ciDiscoveryPort);
    const auto send = [&](std::size_t size) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<std::uint16_t>(port));
        // Names no instrument: taken and answered by nothing.
        const std::string bytes(size, '\x7f');
        ASSERT_EQ(::sendto(fd, bytes.data(), size, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa),
                  static_cast<ssize_t>(size));
        ::close(fd);
    };
    int pc = -1;
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "listening");
        if (connected) pc = ConnectPC();
        // Both counts run on over the two rounds, so the checks compare with their values at the
        // start of the round.
        const unsigned long taken = m_link.DatagramsTaken(), dropped = m_link.DatagramsDropped();
        send(12);
        ASSERT_TRUE(PassUntil([&] { return m_link.DatagramsTaken() == taken + 1; }));
        send(5);
        send(20);
        ASSERT_TRUE(PassUntil([&] { return m_link.DatagramsDropped() == dropped + 2; })) << "5 and 20 bytes";
        // Checked after both drops are counted, so neither the short nor the long datagram can
        // have been counted as taken.
        EXPECT_EQ(m_link.DatagramsTaken(), taken + 1);
        EXPECT_EQ(m_link.IsConnected(), connected);
    }
    ::close(pc);
}

TEST_F(TcpLinkTest, APCNotReadingKeepsItsConnectionAndThePendingFrameGoesOutWholeLater)
{
    const int pc = ConnectPC();
    const std::string sent = FillUntilPending();
    const int sentBefore = m_handler.m_iSent;
    // Every frame but the pending one has been reported, so sentBefore + 1 frames of 1006 bytes
    // make up everything sent. With 100 reported that would be 101606 bytes.
    EXPECT_EQ(static_cast<std::size_t>(sentBefore + 1) * 1006, sent.size()) << "each written one reported";
    EXPECT_FALSE(m_link.Send("late", 4, nullptr, 0, nullptr, 0)) << "a frame is pending";
    for (int i = 0; i < 5; ++i) Pass(10);
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_EQ(m_handler.m_iSent, sentBefore);
    std::string got;
    // The rest of a pending frame is written only in a pass that finds the socket writable, so
    // reading and passes have to alternate until the end of the frame is reported.
    while (m_handler.m_iSent == sentBefore) {
        got += Drain(pc, 10);
        Pass(10);
    }
    got += Drain(pc, 50);
    EXPECT_EQ(got, sent) << "every frame byte for byte, the refused one not among them";
    EXPECT_FALSE(m_link.IsSendPending());
    EXPECT_TRUE(m_link.Send("next", 4, nullptr, 0, nullptr, 0));
    EXPECT_EQ(Drain(pc, 1000), Frame("next"));
    ::close(pc);
}

TEST_F(TcpLinkTest, ResetSendDropsAFrameNotBegunAndFinishesOneBegun)
{
    const int pc = ConnectPC();
    ASSERT_TRUE(m_link.Send("x", 1, nullptr, 0, nullptr, 0));
    ASSERT_EQ(Drain(pc, 1000), Frame("x"));
    // Left unread on purpose: its 3 bytes lie in front of the filler and show below that a frame
    // already written is not touched by the reset.
    ASSERT_TRUE(m_link.Send("y", 1, nullptr, 0, nullptr, 0));
    // Fill the socket behind the link's back, so that the next frame gets no byte out.
    const int client = [&] {
        fd_set read, write, except;
        FD_ZERO(&read);
        FD_ZERO(&write);
        FD_ZERO(&except);
        m_link.InitFDSet(&read, &write, &except);
        const int udp = -1;
        for (int fd = m_link.MaxFD(-1); fd >= 0; --fd) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            // Of the sockets the link reads from, only the client has a peer. The call fails for
            // the listener and for the datagram socket, which leaves the descriptor looked for.
            if (FD_ISSET(fd, &read) && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) return fd;
        }
        return udp;
    }();
    ASSERT_GE(client, 0);
    std::size_t filler = 0;
    const std::string block(65536, 'f');
    for (;;) {
        const ssize_t n = ::send(client, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        filler += static_cast<std::size_t>(n);
    }
    const int sentBefore = m_handler.m_iSent;
    // Send is true because the frame was accepted, although the full socket took none of it. This
    // is the one state in which a reset can drop a frame without damaging the stream.
    ASSERT_TRUE(m_link.Send("never", 5, nullptr, 0, nullptr, 0));
    ASSERT_TRUE(m_link.IsSendPending());
    m_link.ResetSend();
    EXPECT_FALSE(m_link.IsSendPending()) << "none of its bytes went out";
    std::string got;
    while (got.size() < filler + 3) got += Drain(pc, 100);
    EXPECT_EQ(got, Frame("y") + std::string(filler, 'f'));
    EXPECT_EQ(Drain(pc, 100), "");
    // A dropped frame is not reported as sent.
    EXPECT_EQ(m_handler.m_iSent, sentBefore);

    // A frame begun: ResetSend lets it finish, and its end is reported.
    const std::string begun = [&] {
        // Whether the pending frame has begun depends on where the buffers happen to fill up.
        // While the status says that 0 bytes are out, the frame is dropped, the PC reads
        // everything and the filling starts again.
        for (;;) {
            std::string s = FillUntilPending();
            char status[128];
            m_link.FillDebugStatus(status, sizeof status);
            if (std::strstr(status, "sending 0 of") == nullptr) return s;
            m_link.ResetSend();
            while (!Drain(pc, 20).empty()) {
            }
        }
    }();
    const int pendingAt = m_handler.m_iSent;
    m_link.ResetSend();
    // Some of its bytes are already with the PC. Dropping the remainder would leave the PC taking
    // the next frame's bytes for the missing ones, so the frame stays pending.
    EXPECT_TRUE(m_link.IsSendPending()) << "begun: finished";
    std::string rest;
    while (m_handler.m_iSent == pendingAt) {
        rest += Drain(pc, 10);
        Pass(10);
    }
    rest += Drain(pc, 50);
    ASSERT_GE(rest.size(), 1006u);
    // The begun frame is the last one, so the last 1006 bytes on each side are compared.
    EXPECT_EQ(rest.substr(rest.size() - 1006), begun.substr(begun.size() - 1006)) << "the begun frame whole";
    ::close(pc);
}

TEST_F(TcpLinkTest, SendWithoutAClientTakesNothing)
{
    EXPECT_FALSE(m_link.Send("abc", 3, nullptr, 0, nullptr, 0));
    // The refused frame is not kept for later either: the PC that connects next gets only
    // "abcdef", its length word being 8.
    EXPECT_FALSE(m_link.IsSendPending());
    EXPECT_EQ(m_handler.m_iSent, 0);
    const int pc = ConnectPC();
    EXPECT_TRUE(m_link.Send("abc", 3, "de", 2, "f", 1));
    EXPECT_EQ(Drain(pc, 1000), Frame("abcdef")) << "the three pieces behind one length word";
    EXPECT_EQ(m_handler.m_iSent, 1);
    ::close(pc);
}

TEST_F(TcpLinkTest, APCGoneDuringASendLeavesTheProcessAliveAndTheLinkListening)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // With the default action, a write that raises SIGPIPE kills the process. The test runs in
        // a child so that the parent can tell such an end from an exit.
        std::signal(SIGPIPE, SIG_DFL);
        const int pc = ConnectPC();
        // Lingering with time 0 makes close reset the connection at once instead of ending it in
        // order.
        linger hard{1, 0};
        ::setsockopt(pc, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(pc);
        const std::string piece(1000, 'z');
        for (int i = 0; i < 1000 && m_link.IsConnected(); ++i) {
            m_link.Send("head", 4, piece.data(), 1000, nullptr, 0);
            Pass(5);
        }
        // The listener must still work afterwards; the exit code 0 stands for the next PC having
        // been accepted.
        const int next = Connect(Port());
        const bool again = next >= 0 && PassUntil([&] { return m_link.IsConnected(); });
        ::_exit(!m_link.IsConnected() || again ? (again ? 0 : 3) : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A PC that sends its last frames and closes at once, before the instrument read them: a send
// the closed socket refuses in between ends the serving of the PC, not the reading of what it
// sent, and the next PC is taken once that is read.
TEST_F(TcpLinkTest, FramesSentBeforeThePCWentAreReadThoughASendFoundItGone)
{
    // Three ways for the PC to go: a reset forced by the linger option, a reset caused by closing
    // with a frame unread, and an orderly close.
    enum EClose { eHard, eWithUnreadFrame, ePlain };
    for (const EClose how : {eHard, eWithUnreadFrame, ePlain}) {
        SCOPED_TRACE(how);
        const int pc = ConnectPC();
        const int before = m_handler.m_iAvailable;
        if (how == eHard) {
            linger hard{1, 0};
            ASSERT_EQ(::setsockopt(pc, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
        } else if (how == eWithUnreadFrame) {
            // Closed with unread bytes, the socket resets the connection.
            ASSERT_TRUE(m_link.Send("status", 6, nullptr, 0, nullptr, 0));
            pollfd p{pc, POLLIN, 0};
            // Waits until the frame has reached the PC. Closed before that, the socket would have
            // nothing unread and would end in order.
            ASSERT_EQ(::poll(&p, 1, 10000), 1);
        }
        Write(pc, Frame("script") + Frame("after"));
        ::close(pc);
        // No pass runs in here, so the link reads nothing while it sends. The first sends may
        // still succeed, as the system learns only from the answers that the other side is closed.
        for (int i = 0; i < 100 && m_link.IsConnected(); ++i) m_link.Send("reply", 5, nullptr, 0, nullptr, 0);
        ASSERT_FALSE(m_link.IsConnected()) << "a send found the PC gone";
        EXPECT_FALSE(m_link.Send("more", 4, nullptr, 0, nullptr, 0)) << "nothing more goes to it";
        EXPECT_FALSE(m_link.IsSendPending());
        // The link counts as not connected since the failed send, and yet both frames have to come
        // out of the old socket, in their order, before another PC is taken.
        ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == before + 2; })) << "its frames read";
        EXPECT_EQ(Packet(), "script");
        m_link.FreePacket();
        EXPECT_EQ(Packet(), "after");
        m_link.FreePacket();
        const int next = ConnectPC();
        Write(next, Frame("next"));
        ASSERT_TRUE(PassUntil([&] { return m_handler.m_iAvailable == before + 3; }));
        // Neither the rest of the old stream nor a reply meant for the old PC may reach this
        // connection's frames.
        EXPECT_EQ(Packet(), "next") << "the next PC starts clean";
        m_link.FreePacket();
        ::close(next);
        ASSERT_TRUE(PassUntil([&] { return !m_link.IsConnected(); }));
    }
}

TEST_F(TcpLinkTest, ASocketOnDescriptorZeroWorks)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(0);
        // A new descriptor gets the lowest free number, so with 0 closed the link's first socket
        // is 0. Code that takes 0 for "no socket" would leave it out.
        CCommPhysicalTCP link;
        fd_set read, write, except;
        FD_ZERO(&read);
        FD_ZERO(&write);
        FD_ZERO(&except);
        link.InitFDSet(&read, &write, &except);
        if (!FD_ISSET(0, &read)) ::_exit(5);
        // This link was opened after the one of the fixture, and the record names the last one
        // opened, so the datagram goes to the link under test.
        const int port = NPlatform::Host::ServerPort(SOCK_DGRAM, CCommPhysicalTCP::ciDiscoveryPort);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<std::uint16_t>(port));
        const std::string bytes(12, '\x7f');
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        for (int i = 0; i < 100 && link.DatagramsTaken() == 0; ++i) {
            // Select overwrites the sets with what is ready, so the link enters its sockets again
            // before each round.
            FD_ZERO(&read);
            link.InitFDSet(&read, &write, &except);
            timeval timeout{0, 50000};
            if (::select(link.MaxFD(-1) + 1, &read, &write, &except, &timeout) > 0) link.CheckFDActivity(&read, &write, &except);
        }
        ::_exit(link.DatagramsTaken() == 1 ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child tells its result by its exit code: 5 if descriptor 0 was not watched for reading,
    // 6 if the datagram was not taken.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
