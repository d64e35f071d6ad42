// The start-up channel: the query reply from the board's own state, restarts at the next
// connection (each in a child, since a restart ends the process), downloads refused, bodies cut
// to their storage, and identifiers without an action dropped.

#include "frame/bootctrl.h"
#include "platform/host/sandbox.h"
#include "remote/comstartm.h"
#include "support/recording_physical.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds the packet word for channel 0: a fixed acknowledgement of 30 in the low five bits, the
// sequence in the next five and nothing above. Sequence 1 gives 30 | 32 = 0x3e. The fixture's
// 0x3e0 has sequence 31 and acknowledgement 0, a value that Packet's own counter never reaches.
unsigned Word(unsigned sequence)
{
    return 30u | (sequence << 5);
}

// What the protocol hands the service of the bodies it kept.
class CInspectingStartup : public CCommStartupMass {
public:
    using CCommStartupMass::CCommStartupMass;
    // Records the request, then lets the base class decide, so the answer on the wire is still the
    // real one. The method is const, hence the mutable record.
    unsigned char CanDownload(const CCommStartupBase::SDownloadInfo& info) const override
    {
        m_sInfo = info;
        return CCommStartupMass::CanDownload(info);
    }
    void OnSetIPData(const CCommStartupBase::SIPData& data) override { m_sIP = data; }
    mutable CCommStartupBase::SDownloadInfo m_sInfo{};
    CCommStartupBase::SIPData m_sIP{};
};

// Takes the size explicitly so that zero bytes inside the storage take part in the comparison.
std::string Kept(const void* storage, std::size_t size)
{
    return std::string(static_cast<const char*>(storage), size);
}

class StartupChannelTest : public SandboxTest {
protected:
    StartupChannelTest()
    {
        NPlatform::Host::MakeBoardTree();
        // Opens the connection. What the board writes in answer is cleared, so the first Replies()
        // starts from nothing.
        m_physical.Deliver(ReliablePacket(0x3e0));
        m_physical.ClearWritten();
    }
    // A whole message on channel 0 from the PC, cut into packets as the PC cuts them.
    void Request(unsigned char id, const std::string& body = {})
    {
        std::string first(1, static_cast<char>(id));
        // A body of up to 1024 bytes follows the identifier directly. A longer one has its size
        // first, as four bytes with the lowest first: 2000 bytes go out as 1 + 4 + 1024 bytes,
        // then a packet of 976.
        if (body.size() > 1024) {
            for (int i = 0; i < 4; ++i) first.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
        }
        std::size_t at = std::min<std::size_t>(body.size(), 1024);
        Packet(first + body.substr(0, at));
        while (at < body.size()) {
            const std::size_t n = std::min<std::size_t>(body.size() - at, 1024);
            Packet(body.substr(at, n));
            at += n;
        }
    }
    void Packet(const std::string& data)
    {
        ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(m_uiSequence), data)));
        // Sequences run from 0 to 30 and start over, since 31 is the value in the 0x3e0 packet
        // that opens a connection.
        m_uiSequence = (m_uiSequence + 1) % 31;
    }
    void NewConnection()
    {
        // Counting starts at 0 again with a new connection. In the restart cases the process is
        // expected to end inside the Deliver that follows.
        m_uiSequence = 0;
        m_physical.Deliver(ReliablePacket(0x3e0));
    }
    // Replies written since the last call: identifier and body (single packets here).
    std::vector<std::pair<int, std::string>> Replies()
    {
        std::vector<std::pair<int, std::string>> replies;
        for (const std::string& p : m_physical.Written()) {
            // Four bytes of header come before the identifier, so a shorter packet carries no
            // message.
            if (p.size() < 5) continue;
            replies.emplace_back(static_cast<unsigned char>(p[4]), p.substr(5));
        }
        m_physical.ClearWritten();
        return replies;
    }
    // Runs the steps in a child; its exit status.
    template <typename F>
    int InChild(F steps)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            steps();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    bool Selected() const { return ::access(m_sandbox.Real("/var/opt/lib/zdx_runapp").c_str(), F_OK) == 0; }

    // The order matters: the link takes the address of the physical layer and the service that of
    // the link, so they are built in this order and destroyed in reverse.
    CRecordingPhysical m_physical;
    CCommDataLink m_link{&m_physical};
    CCommStartupMass m_startup{&m_link, false};
    unsigned m_uiSequence = 0;
};

TEST_F(StartupChannelTest, TheQueryReplyTellsTheBoardsOwnState)
{
    m_sandbox.WriteFile("/opt/bin/zdx_app.bin", "123456789");
    CBootControl::SetAppVersion("8537 V2.01 Sep 17 2018");
    CBootControl::InitDone(true);
    Request(4);
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 14);
    const std::string& body = replies[0].second;
    // Must stop the test on a wrong size, because the copy below takes its bytes from this body.
    ASSERT_EQ(body.size(), 84u);
    CCommStartupMass::SQueryReply reply;
    std::memcpy(&reply, body.data(), sizeof reply);
    EXPECT_EQ(reply.m_uiInitState, 1u);
    EXPECT_EQ(reply.m_uiApplication, 1u);
    EXPECT_EQ(reply.m_uiCRC, 0x31C3u) << "CRC-16 of the application file, high half 0";
    EXPECT_STREQ(reply.m_szBootVersion, "8537 BOOT V1.03");
    EXPECT_STREQ(reply.m_szAppVersion, "8537 V2.01 Sep 17 2018");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.m_aucAddress), 4), "\xC0\xA8\x4D\x65") << "192.168.77.101";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.m_aucMask), 4), std::string("\xFF\xFF\xFE\x00", 4));
}

TEST_F(StartupChannelTest, RestartsHappenAtTheNextConnectionTheLaterRequestWinning)
{
    struct SCase {
        const char* m_szName;
        std::vector<unsigned char> m_aucRequests;
        bool m_fReset;
        int m_iStatus;
        bool m_fSelected;
    };
    const SCase cases[] = {
        {"0, then a reset request", {0}, true, 255, false},
        {"2, then a reset request", {2}, true, 255, true},
        {"0 then 2", {0, 2}, true, 255, true},
        {"2 then 0", {2, 0}, true, 255, false},
        {"0 without a reset request", {0}, false, 0, false},
    };
    for (const SCase& c : cases) {
        // The last case expects the opposite of its m_fSelected: true is set beforehand, request 0
        // asks for false, and without a new connection true has to remain.
        SCOPED_TRACE(c.m_szName);
        // The opposite selection before, so that each case shows its own.
        CBootControl::SetBootSelect(!c.m_fSelected);
        const int status = InChild([&] {
            for (unsigned char id : c.m_aucRequests) {
                Request(id);
                const auto replies = Replies();
                // Each request is acknowledged at once by its identifier plus one with an empty
                // body, 0 by 1 and 2 by 3. Status 7 reports a wrong reply to the parent and
                // differs from both expected statuses, 0 and 255.
                if (replies.size() != 1 || replies[0].first != id + 1 || !replies[0].second.empty()) ::_exit(7);
            }
            if (c.m_fReset) NewConnection();
        });
        EXPECT_EQ(status, c.m_iStatus);
        if (c.m_fReset) EXPECT_EQ(Selected(), c.m_fSelected);
        else EXPECT_EQ(Selected(), !c.m_fSelected) << "nothing changed";
    }
}

TEST_F(StartupChannelTest, DownloadRequestsAreRefusedWhateverTheirBody)
{
    CInspectingStartup inspecting(&m_link, false);
    const std::string info = std::string("\x01\x00\x10\x00\x00", 5);
    for (unsigned char type : {0, 1, 255}) {
        // Nothing, exactly the five bytes stored, one too many, and a body of two packets. Size 0
        // comes after 2000 from the second type on, so bytes left over from the earlier request
        // would show.
        for (std::size_t size : {0u, 5u, 6u, 2000u}) {
            SCOPED_TRACE(std::to_string(type) + " " + std::to_string(size));
            std::string body = info;
            body[0] = static_cast<char>(type);
            body.resize(size, '\x7e');
            Request(6, body);
            const auto replies = Replies();
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], (std::pair<int, std::string>{9, "\x01"}));
            std::string kept = body.substr(0, 5);
            kept.resize(5, '\0');
            EXPECT_EQ(Kept(&inspecting.m_sInfo, 5), kept) << "cut to its storage, the rest of a short one zero";
        }
    }
    // Three packets of 1024, 1024 and 952 bytes, taken without a reply.
    Request(8, std::string(3000, 'b'));
    EXPECT_TRUE(Replies().empty());
    const std::string root = m_sandbox.Root();
    EXPECT_FALSE(Selected());
}

TEST_F(StartupChannelTest, AddressBodiesOfAnySizeErrorWordAndIgnoredIdentifiers)
{
    CInspectingStartup inspecting(&m_link, false);
    // The full 8 comes first so that the empty body after it must clear the storage. The fill byte
    // is the size itself: 3 gives three bytes of 3 and five zeros, 3000 gives eight bytes of 0xB8.
    for (std::size_t size : {8u, 0u, 9u, 3u, 3000u}) {
        SCOPED_TRACE(size);
        Request(10, std::string(size, static_cast<char>(size)));
        EXPECT_TRUE(Replies().empty()) << "taken and ignored";
        std::string kept(std::min<std::size_t>(size, 8), static_cast<char>(size));
        kept.resize(8, '\0');
        EXPECT_EQ(Kept(&inspecting.m_sIP, 8), kept);
    }
    Request(11);
    EXPECT_EQ(Replies(), (std::vector<std::pair<int, std::string>>{{15, std::string(4, '\0')}}));
    for (unsigned char id : {1, 3, 5, 7, 9, 12, 13, 14, 15, 16, 100, 255}) {
        SCOPED_TRACE(static_cast<int>(id));
        Request(id, "x");
        EXPECT_TRUE(Replies().empty());
    }
    // The query shows that the dropped messages left the channel in step.
    Request(4);
    EXPECT_EQ(Replies().size(), 1u) << "still answering";
    EXPECT_EQ(m_startup.FlashBlockSize(), 65536u);
    EXPECT_EQ(m_startup.ComBlockSize(), 32768u);
}

}  // namespace
