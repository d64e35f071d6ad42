// The simulated PC's frames and messages byte for byte as the protocol's tables give them, its
// joining of what it receives, and the instrument's link stack and the PC talking in one thread.

#include "platform/host/sandbox.h"
#include "remote/comphys.h"
#include "remote/comtrns.h"
#include "sim/sim_pc.h"
#include "support/link_pass.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Checks the PC's encoding against hand-written bytes, then lets the PC talk to the instrument's
// real link stack, and last to a bare socket that plays the instrument. In the link tests a
// message goes from the PC through the TCP, data link and transport layers to an echo, whose reply
// takes the same way back. Both ends advance only while the test drives them, except in the last
// test, where the PC finishes in its own thread.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(SimPC, FramesPacketsAndMessagesAsTheTablesGiveThem)
{
    // The length word is four bytes, low byte first, and counts itself: 4 + 2 bytes of head word =
    // 6. The head word is also low byte first, so 0x3e0 becomes e0 03.
    EXPECT_EQ(CSimPC::Frame(CSimPC::Packet(0x3e0, {})), Bytes({6, 0, 0, 0, 0xe0, 0x03})) << "the reset request";
    EXPECT_EQ(CSimPC::HeadWord(30, 0, 1, false), 0x041eu);
    // The first argument fills the low five bits, the second starts at bit 5, the third at bit 10,
    // and the flag is bit 15: 4 + (7 << 5) = 0xe4, with 0x8000 for the flag.
    EXPECT_EQ(CSimPC::HeadWord(4, 7, 31, true), 0x80e4u | (31u << 10));
    EXPECT_EQ(CSimPC::Frame(CSimPC::Packet(0x041e, "\x04")), Bytes({7, 0, 0, 0, 0x1e, 0x04, 4}));

    struct SCase {
        std::size_t m_uiBody;
        std::vector<std::size_t> m_auiPackets;
    };
    // A body up to 1024 bytes follows the ID byte in one packet. A longer one puts a four-byte
    // length after the ID: 2049 gives 1 + 4 + 1024 = 1029, then 1024, then the last 1.
    const SCase cases[] = {{0, {1}}, {1, {2}}, {1024, {1025}}, {1025, {1029, 1}}, {2049, {1029, 1024, 1}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_uiBody);
        std::string body;
        for (std::size_t i = 0; i < c.m_uiBody; ++i) body.push_back(static_cast<char>(i));
        const std::vector<std::string> packets = CSimPC::MessagePackets(0x21, body);
        std::vector<std::size_t> sizes;
        std::string joined;
        for (const std::string& p : packets) sizes.push_back(p.size());
        EXPECT_EQ(sizes, c.m_auiPackets);
        EXPECT_EQ(packets[0][0], '\x21');
        const std::size_t head = c.m_uiBody > 1024 ? 5 : 1;
        if (c.m_uiBody > 1024) {
            // The length counts the body alone, low byte first: 1025 is 01 04 00 00.
            EXPECT_EQ(packets[0].substr(1, 4), Bytes({static_cast<int>(c.m_uiBody & 0xFF), static_cast<int>(c.m_uiBody >> 8), 0, 0}));
        }
        joined = packets[0].substr(head);
        for (std::size_t i = 1; i < packets.size(); ++i) joined += packets[i];
        EXPECT_EQ(joined, body);
    }
    // One compression pass: flag bytes, then what the table did not predict.
    EXPECT_EQ(CSimPC::CompressOnce("aaa"), Bytes({0, 'a', 'a', 'a'}));
    // A set flag bit stands for a predicted byte, which is then not sent. Nine zeros need nine
    // flags: eight fill the first byte, the ninth is the lowest bit of the second, and no data
    // follows.
    EXPECT_EQ(CSimPC::CompressOnce(std::string(9, '\0')), Bytes({0xFF, 0x01}));
}

class SimPCLinkTest : public SandboxTest {
protected:
    void Pass(int waitMs = 20) { PassLink(m_tcp, waitMs); }
    // Gives up after 300 passes. The condition is called once more after it has held, so it must
    // stay true when repeated; one that takes messages has to keep them outside itself.
    template <typename F>
    bool Drive(F done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            Pass();
            m_pc.TakeFrames();
        }
        return done();
    }

    // Answers a message with the next ID and the same body plus "!", so a reply cannot be mistaken
    // for the request.
    struct CEcho : CCommTransport {
        using CCommTransport::CCommTransport;
        // One buffer serves all messages: a pointer given out here holds until the next call.
        char* GetMemory(unsigned char, unsigned long size) override
        {
            m_szBuffer.assign(size, '\0');
            return m_szBuffer.data();
        }
        void MessageRecieved(unsigned char id, char* body, unsigned long size) override
        {
            // A null body becomes an empty text, as a string must not be built from a null
            // pointer. The reply is a member, so its bytes outlast this call.
            m_szReply = std::string(body ? body : "", size) + "!";
            SendMessage(static_cast<unsigned char>(id + 1), m_szReply.data(), m_szReply.size());
        }
        std::string m_szBuffer;
        std::string m_szReply;
    };

    // The order matters: each layer takes the address of the one before it, and destruction runs
    // from the echo down to the socket.
    CCommPhysicalTCP m_tcp;
    CCommDataLink m_link{&m_tcp};
    CEcho m_echo{&m_link, 5};
    CSimPC m_pc;
};

TEST_F(SimPCLinkTest, TheInstrumentsStackAndThePCAgree)
{
    ASSERT_TRUE(m_pc.Connect(NPlatform::Host::ServerPort(SOCK_STREAM, CCommPhysicalTCP::ciServicePort)));
    ASSERT_TRUE(Drive([&] { return m_tcp.IsConnected(); }));
    ASSERT_TRUE(m_pc.SendReset());
    ASSERT_TRUE(Drive([&] { return m_pc.ResetAcknowledges() == 1; }));
    // The sizes lie around the packet limit. With the added "!", a 1024-byte request fits one
    // packet while its 1025-byte reply needs two.
    for (std::size_t size : {0u, 1u, 1024u, 1025u, 2049u}) {
        SCOPED_TRACE(size);
        std::string body;
        // The pattern repeats every 23 bytes, which does not divide 1024, so exchanged full
        // packets would change the body.
        for (std::size_t i = 0; i < size; ++i) body.push_back(static_cast<char>('a' + i % 23));
        ASSERT_TRUE(m_pc.SendMessage(5, 10, body));
        std::vector<CSimPC::SMessage> messages;
        ASSERT_TRUE(Drive([&] {
            for (auto& m : m_pc.TakeMessages()) messages.push_back(m);
            return !messages.empty();
        }));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].m_uiChannel, 5u);
        EXPECT_EQ(messages[0].m_ucID, 11);
        EXPECT_EQ(messages[0].m_szBody, body + "!");
    }
    EXPECT_EQ(m_pc.Polls(), 0u);
    EXPECT_EQ(m_pc.OtherSpecials(), 0u) << "no acknowledgements on TCP";
}

}  // namespace

// A PC that ends its connection with a reply still unread must not reset it: the instrument
// answers as it reads, and a write into a reset connection makes it drop the requests it has
// not read yet (a start sent just before the end).
TEST(SimPC, FinishLetsTheInstrumentAnswerAndReadEverythingSentBeforeTheEnd)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    // The port was left at zero for the system to choose, so it is read back here for the PC to
    // connect to.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    CSimPC pc;
    ASSERT_TRUE(pc.Connect(ntohs(address.sin_port)));
    const int instrument = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(instrument, 0);
    const std::string poll = CSimPC::Frame(CSimPC::Packet(CSimPC::HeadWord(30, 0, 0, false), ""));
    // This frame is the unread reply: closing a TCP socket with received data still unread can
    // send a reset instead of an orderly end.
    ASSERT_EQ(::send(instrument, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size()));
    const std::string start(194, '\x05');
    ASSERT_TRUE(pc.SendMessage(3, 15, start));
    // Finish runs beside the test because the test itself must play the instrument while the PC is
    // ending.
    std::thread ending([&pc] { pc.Finish(30000); });

    // The instrument sees the PC's end behind its request, answers first, then reads.
    pollfd p{instrument, POLLRDHUP, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    // Hang-up and error count too, so a reset connection is reported by the send below, with its
    // message.
    ASSERT_NE(p.revents & (POLLRDHUP | POLLHUP | POLLERR), 0);
    EXPECT_EQ(::send(instrument, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size()))
        << "the connection was reset";
    std::string received;
    char buffer[512];
    for (ssize_t n; (n = ::recv(instrument, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    std::string sent;
    for (const std::string& data : CSimPC::MessagePackets(15, start)) sent += data;
    // One frame: its length word and head word, then the message's packet.
    ASSERT_GE(received.size(), sent.size() + 4);
    // Only the tail is compared, so the start must be the last thing sent, with nothing after it.
    EXPECT_EQ(received.substr(received.size() - sent.size()), sent);
    ::close(instrument);
    ending.join();
    EXPECT_FALSE(pc.IsConnected());
    ::close(listener);
}
