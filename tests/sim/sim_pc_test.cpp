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
#include <unistd.h>

namespace {

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(SimPC, FramesPacketsAndMessagesAsTheTablesGiveThem)
{
    EXPECT_EQ(CSimPC::Frame(CSimPC::Packet(0x3e0, {})), Bytes({6, 0, 0, 0, 0xe0, 0x03})) << "the reset request";
    EXPECT_EQ(CSimPC::HeadWord(30, 0, 1, false), 0x041eu);
    EXPECT_EQ(CSimPC::HeadWord(4, 7, 31, true), 0x80e4u | (31u << 10));
    EXPECT_EQ(CSimPC::Frame(CSimPC::Packet(0x041e, "\x04")), Bytes({7, 0, 0, 0, 0x1e, 0x04, 4}));

    struct SCase {
        std::size_t m_uiBody;
        std::vector<std::size_t> m_auiPackets;
    };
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
            EXPECT_EQ(packets[0].substr(1, 4), Bytes({static_cast<int>(c.m_uiBody & 0xFF), static_cast<int>(c.m_uiBody >> 8), 0, 0}));
        }
        joined = packets[0].substr(head);
        for (std::size_t i = 1; i < packets.size(); ++i) joined += packets[i];
        EXPECT_EQ(joined, body);
    }
    // One compression pass: flag bytes, then what the table did not predict.
    EXPECT_EQ(CSimPC::CompressOnce("aaa"), Bytes({0, 'a', 'a', 'a'}));
    EXPECT_EQ(CSimPC::CompressOnce(std::string(9, '\0')), Bytes({0xFF, 0x01}));
}

class SimPCLinkTest : public SandboxTest {
protected:
    void Pass(int waitMs = 20) { PassLink(m_tcp, waitMs); }
    template <typename F>
    bool Drive(F done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            Pass();
            m_pc.TakeFrames();
        }
        return done();
    }

    struct CEcho : CCommTransport {
        using CCommTransport::CCommTransport;
        char* GetMemory(unsigned char, unsigned long size) override
        {
            m_szBuffer.assign(size, '\0');
            return m_szBuffer.data();
        }
        void MessageRecieved(unsigned char id, char* body, unsigned long size) override
        {
            m_szReply = std::string(body ? body : "", size) + "!";
            SendMessage(static_cast<unsigned char>(id + 1), m_szReply.data(), m_szReply.size());
        }
        std::string m_szBuffer;
        std::string m_szReply;
    };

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
    for (std::size_t size : {0u, 1u, 1024u, 1025u, 2049u}) {
        SCOPED_TRACE(size);
        std::string body;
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
