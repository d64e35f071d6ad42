// A slot's script channel over the message layer on a recording link, with the slot's real
// screen pipe read back: requests and replies, the status record's bytes, the queued-status
// count through full queues and resets, bodies of every length and scripts up to the cap.

#include "frame/screen_pipe.h"
#include "remote/scrcommtm.h"
#include "sim/sim_pc.h"
#include "support/recording_physical.h"
#include "support/pipe_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using CBase = CScrCommTransportBase;
// The cast to char lets the route byte go straight into the std::string literals that are compared
// with the bytes read from the pipe.
constexpr char cRoute = static_cast<char>(CScrSystemArm::cucRoute);
constexpr unsigned cuiChannel = 4;

// Gives the two bytes low byte first. The braces build the string from a list of characters, so
// zero bytes are kept: U16(3) is 03 00, two characters long.
std::string U16(unsigned v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
std::string U32(std::uint32_t v)
{
    // The low half goes first, which makes the whole word little-endian: 0x00010002 becomes 02 00
    // 01 00.
    return U16(v & 0xffff) + U16(v >> 16);
}
std::string F32(float f)
{
    // Copies the float's bit pattern, not its numeric value: 2.5f is 0x40200000 and gives 00 00 20
    // 40.
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return U32(w);
}

// A script command's route and command bytes.
std::string Head(char command)
{
    return {cRoute, command};
}

// One message put together by Replies(): the identifier byte widened to unsigned, and the body
// without the size field that a long message carries.
struct SReply {
    unsigned m_uiID;
    std::string m_szBody;
};

// Plays the PC's side of the channel. FromPC() delivers requests through the link, and their
// effects are read back in three places: Replies() for what was written to the link, Drain() for
// the pipe and Bits() for the events. Each of the three takes what it reads, so a later check sees
// only what came after.
class ScriptChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The read end is made non-blocking so that reading an empty pipe returns at once instead
        // of hanging the test.
        ASSERT_TRUE(MakeScreenPipe(m_aiPipe));
        ::fcntl(m_aiPipe[0], F_SETFL, ::fcntl(m_aiPipe[0], F_GETFL) | O_NONBLOCK);
        // 0x3e0 is 31 in the sequence field (31 << 5) with channel 0. This packet resets the link,
        // after which sequence numbers start at 0. Whatever the link wrote in answer is dropped,
        // so the first Replies() sees only the channel's own messages.
        m_cPhysical.Deliver(ReliablePacket(0x3e0));
        m_cPhysical.ClearWritten();
        m_pChannel = std::make_unique<CScrCommTransportMass>(&m_cLink, cuiChannel, *m_pSystem, cRoute, m_aiPipe[1]);
    }
    void TearDown() override
    {
        // The channel goes first because it was given the pipe's write end, which is closed below.
        m_pChannel.reset();
        ::close(m_aiPipe[0]);
        ::close(m_aiPipe[1]);
    }
    // Sends one message as the PC would, in as many packets as its body needs, each with the next
    // sequence number.
    void FromPC(unsigned char id, const std::string& body)
    {
        for (const std::string& data : CSimPC::MessagePackets(id, body)) {
            // Bits 0 to 4 hold 30, bits 5 to 9 the sequence and bits 10 to 14 the channel. For
            // channel 4 the first word is 0x101e and the second 0x103e.
            const unsigned word = 30 | (m_uiSequence << 5) | (cuiChannel << 10);
            ASSERT_TRUE(m_cPhysical.Deliver(ReliablePacket(word, data)));
            // Counts 0 to 30 and then starts over, so it does not reach 31, the value in the reset
            // packet.
            m_uiSequence = (m_uiSequence + 1) % 31;
        }
    }
    // The messages written on the channel since the last call: a packet of up to 1025 bytes
    // is one whole message (identifier, body); a longer body's first packet carries its size.
    std::vector<SReply> Replies()
    {
        std::vector<SReply> replies;
        // Bytes of the current long body still to come; while it is above zero, a packet is a
        // continuation and has no identifier.
        std::uint32_t left = 0;
        for (const std::string& packet : m_cPhysical.Written()) {
            const unsigned word = static_cast<unsigned char>(packet[2]) | static_cast<unsigned char>(packet[3]) << 8;
            EXPECT_EQ(word & 0x8000, 0u) << "compressed";
            // Passes over packets of other channels and those that have only the four header
            // bytes.
            if (((word >> 10) & 31) != cuiChannel || packet.size() <= 4) continue;
            const std::string data = packet.substr(4);
            if (left > 0) {
                replies.back().m_szBody += data;
                // The minimum keeps the unsigned count from wrapping below zero if more data
                // arrives than the size announced.
                left -= std::min<std::uint32_t>(left, static_cast<std::uint32_t>(data.size()));
            } else if (data.size() == 1 + 4 + CCommTransport::ciPacketBody) {
                // A first packet of a long message is recognised by its exact length: identifier,
                // four size bytes and a full packet body. A status of 1048 bytes then leaves 1048
                // - ciPacketBody for the packets that follow.
                std::uint32_t size;
                std::memcpy(&size, data.data() + 1, 4);
                replies.push_back({static_cast<unsigned char>(data[0]), data.substr(5)});
                left = size - CCommTransport::ciPacketBody;
            } else {
                replies.push_back({static_cast<unsigned char>(data[0]), data.substr(1)});
            }
        }
        // Fails if a message was cut off, so sends held back by a test have to be completed before
        // Replies() is called.
        EXPECT_EQ(left, 0u);
        m_cPhysical.ClearWritten();
        return replies;
    }
    std::string Drain() { return DrainPipe(m_aiPipe[0]); }
    // The event bits set now (taken).
    unsigned long Bits()
    {
        // The zero time-out makes this a poll, and found stays 0 when nothing is set. Taking the
        // bits clears them for the next case.
        unsigned long found = 0;
        m_cEvents.RetrieveMS(~0ul, &found, 0);
        return found;
    }
    // Stores one script record. GetNextLog() gives the slot to fill and StoreNextLog() then makes
    // it count, so the fields must be written between the two. Records are numbered from 0.
    void Log(unsigned short code)
    {
        SScrLogRecord* r = m_pSystem->GetLogMonitor().GetNextLog(0);
        r->m_ulTime = 0;
        r->m_usCode = code;
        r->m_usKind = SScrLogRecord::cusKindScript;
        r->m_usCount = 1;
        m_pSystem->GetLogMonitor().StoreNextLog();
    }

    // The order of these members matters: the link takes the physical layer's address, the event
    // group the lock and the system the event group, so each must be constructed before its user
    // and destroyed after it.
    CRecordingPhysical m_cPhysical;
    CCommDataLink m_cLink{&m_cPhysical};
    CSemaphore m_cLock;
    CEventGroup m_cEvents{m_cLock};
    std::unique_ptr<CScrSystemArm> m_pSystem = std::make_unique<CScrSystemArm>(m_cEvents, 1);
    int m_aiPipe[2] = {-1, -1};
    std::unique_ptr<CScrCommTransportMass> m_pChannel;
    unsigned m_uiSequence = 0;
};

TEST_F(ScriptChannelTest, EachRequestGetsItsReplyPipeCommandAndEventBits)
{
    Log(18);
    // A reply of -1 means that none may be written. The script case shows the pipe layout: route,
    // command 0, the length 3 in four bytes, then the text.
    const struct {
        unsigned char m_ucID;
        std::string m_szBody;
        int m_iReply;
        std::string m_szPipe;
        unsigned long m_ulBits;
    } cases[] = {
        {0, "", 11, "", 0},
        {0, "ignored", 11, "", 0},
        {1, U16(0) + U16(0), 12, "", 0},
        {2, U16(0) + U16(0), 13, "", 0},
        {3, "abc", -1, std::string{cRoute, 0, 3, 0, 0, 0} + "abc", 0},
        {4, "", -1, std::string{cRoute, 1}, CScrControl::culContinue},
        {4, "xy", -1, std::string{cRoute, 1}, CScrControl::culContinue},
        {5, F32(2.5f), -1, std::string{cRoute, 2} + F32(2.5f), CScrControl::culContinue},
        {6, "", -1, std::string{cRoute, 3}, CScrControl::culSkip},
        {7, "", -1, std::string{cRoute, 4}, CScrControl::culSuspend},
        {8, "", -1, std::string{cRoute, 5}, 0},
        {9, "", -1, std::string{cRoute, 6}, 0},
        {10, "z", -1, std::string{cRoute, 7}, 0},
        {11, "", -1, "", 0},
        {255, "any", -1, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m_ucID));
        FromPC(c.m_ucID, c.m_szBody);
        EXPECT_EQ(Bits(), c.m_ulBits) << "set at once";
        const std::vector<SReply> replies = Replies();
        if (c.m_iReply < 0) {
            EXPECT_TRUE(replies.empty());
        } else {
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0].m_uiID, static_cast<unsigned>(c.m_iReply));
        }
        EXPECT_EQ(Drain(), c.m_szPipe);
    }
    EXPECT_EQ(m_pChannel->QueuedStatus(), 0u) << "both delivered";
}

TEST_F(ScriptChannelTest, TheStatusRecordAsSent)
{
    CScrRecData& data = m_pSystem->GetRecData();
    data.Start();
    data.SetNumTables(3);
    data.SetupTable(0, 2);
    data.SetupTable(2, 1);
    const float values[2] = {1.0f, 2.0f};
    // 90 points fill one block of 84 and leave 6 in the next, hence block index 1 and count 6 in
    // the expected bytes.
    for (int i = 0; i < 90; ++i) data.AddPoint(0, values, 2);
    data.AddPoint(2, values, 1);
    Log(18);
    Log(14);
    m_pSystem->GetLogMonitor().ClearAllMessages();
    Log(15);
    FromPC(0, "");
    const std::vector<SReply> replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    // Idle, not suspended, steps 0, no waits; log records 2 to 3; table 0 in its second
    // block with 6 points (84 a block), table 1 empty, table 2 one point.
    const std::string expected = std::string(12, '\0') + std::string(4, '\0') + U16(0) + U16(2) + U16(3) + U16(3) +
                                 U16(0) + U16(1) + U16(6) + U16(0) + U16(0) + U16(0) + U16(0) + U16(0) + U16(0) +
                                 U16(0) + U16(1) + U16(0);
    // The record is a 24-byte head, whose last two bytes are the table count, followed by 8 bytes
    // for each table: 24 + 3 * 8 = 48 bytes here.
    EXPECT_EQ(replies[0].m_szBody, expected);

    // The record stops at 128 tables: 24 + 128 * 8 = 1048 bytes, and the count at offset 22 says
    // 128, not 200.
    data.SetNumTables(200);
    FromPC(0, "");
    const std::vector<SReply> many = Replies();
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].m_szBody.size(), 1048u);
    EXPECT_EQ(many[0].m_szBody.substr(22, 2), U16(128));
}

TEST_F(ScriptChannelTest, AStatusGoesOnceUntilDeliveredAndAgainUnchangedWhenAsked)
{
    // Sends now stay under way until CompleteSend(), which lets the count be watched: 1 after the
    // check, 2 after the request, 0 once completed.
    m_cPhysical.SetAutoComplete(false);
    // Everything starts changed: the first check sends.
    m_pChannel->CheckStatus();
    ASSERT_EQ(m_pChannel->QueuedStatus(), 1u);
    Log(18);
    m_pChannel->CheckStatus();
    EXPECT_EQ(m_pChannel->QueuedStatus(), 1u) << "none while one is on its way";
    FromPC(0, "");
    EXPECT_EQ(m_pChannel->QueuedStatus(), 2u);
    while (m_cPhysical.CompleteSend()) {
    }
    const std::vector<SReply> replies = Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].m_szBody, replies[1].m_szBody) << "sent again, not rebuilt";
    EXPECT_EQ(m_pChannel->QueuedStatus(), 0u);
    m_pChannel->CheckStatus();
    ASSERT_EQ(m_pChannel->QueuedStatus(), 1u) << "the new record";
    while (m_cPhysical.CompleteSend()) {
    }
    Replies();
    m_pChannel->CheckStatus();
    EXPECT_EQ(m_pChannel->QueuedStatus(), 0u) << "nothing changed";
    EXPECT_TRUE(Replies().empty());
}

// A full send queue: a status refused is counted back (else no status would ever go again),
// a copy refused is freed, and a link reset hands back what was queued.
TEST_F(ScriptChannelTest, RefusedRepliesAreCountedBackAndFreed)
{
    m_cPhysical.SetAutoComplete(false);
    for (int i = 0; i < 5; ++i) Log(18);
    // Each request starts at record 0 and so confirms none; the unsent replies fill the queue.
    for (unsigned i = 0; i < CCommTransport::ciMaxQueued; ++i) FromPC(1, U16(0) + U16(0));
    EXPECT_TRUE(m_pChannel->IsSendQueueFull());
    FromPC(0, "");
    EXPECT_EQ(m_pChannel->QueuedStatus(), 0u);
    // Asking from record 3 confirms records 0 to 2. They are removed although the reply itself
    // finds no room.
    FromPC(1, U16(3) + U16(0));
    EXPECT_EQ(m_pSystem->GetLogMonitor().GetOldestNumber(), 3u) << "confirmed records stay removed";
    // The reset abandons all 64 (their copies freed).
    m_cPhysical.Deliver(ReliablePacket(0x3e0));
    m_uiSequence = 0;
    EXPECT_TRUE(m_pChannel->IsSendQueueEmpty());
    m_cPhysical.SetAutoComplete(true);
    while (m_cPhysical.CompleteSend()) {
    }
    m_cPhysical.ClearWritten();
    Log(19);
    m_pChannel->CheckStatus();
    // A count left above zero by the refused status would keep CheckStatus() from sending here.
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(m_pChannel->QueuedStatus(), 0u);
}

TEST_F(ScriptChannelTest, ShortBodiesAreIgnoredLongerOnesGiveTheirFirstFourBytes)
{
    for (int i = 0; i < 4; ++i) Log(static_cast<unsigned short>(12 + i));
    const struct {
        std::string m_szBody;
        bool m_fServed;
    } cases[] = {
        {U16(2), false},
        {U16(2) + U16(0), true},
        {U16(2) + U16(0) + "xy", true},
        {U16(2) + U16(0) + std::string(2996, 'q'), true},
    };
    // The first served request removes records 0 and 1. The later ones ask from 2 again and get
    // the same two records, 16 bytes each.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szBody.size());
        FromPC(1, c.m_szBody);
        const std::vector<SReply> replies = Replies();
        ASSERT_EQ(replies.size(), c.m_fServed ? 1u : 0u);
        if (c.m_fServed) {
            EXPECT_EQ(replies[0].m_szBody.size(), 2 * 16u) << "records 2 and 3";
        }
        // The value request with a body of the same length.
        const std::string value =
            (F32(4.0f) + c.m_szBody.substr(std::min<std::size_t>(4, c.m_szBody.size()))).substr(0, c.m_szBody.size());
        // The value is cut or extended to the body's length: two bytes of 4.0f in the first case,
        // 4.0f followed by "xy" in the third.
        FromPC(5, value);
        EXPECT_EQ(Drain(), c.m_fServed ? Head(2) + F32(4.0f) : "");
    }
    FromPC(5, U16(1));
    EXPECT_EQ(Drain(), "");
    // No earlier line of this test takes the bits, so this sees everything set since its start,
    // the served value requests included.
    EXPECT_EQ(Bits() & CScrControl::culContinue, CScrControl::culContinue);
}

TEST_F(ScriptChannelTest, ScriptsUpToTheCapGoIntoThePipeALongerOneNowhere)
{
    const std::uint32_t cap = CScrSystemArm::cuiMaxScriptLength;
    for (const std::uint32_t size : {0u, cap, cap + 1}) {
        SCOPED_TRACE(size);
        const std::string script(size, 's');
        FromPC(3, script);
        std::string out = Drain();
        // What the pipe could not hold waits in the stream, so pumping and draining take turns.
        // The limit of 10 passes makes a stuck stream fail the comparison instead of looping
        // forever.
        for (int pass = 0; pass < 10 && !m_pChannel->GetStream().IsIdle(); ++pass) {
            m_pChannel->Pump();
            out += Drain();
        }
        if (size <= cap) {
            // An empty script still gives a command: the head and four zero length bytes.
            EXPECT_EQ(out, Head(0) + U32(size) + script);
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

}  // namespace
