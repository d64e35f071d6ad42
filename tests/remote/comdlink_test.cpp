// The packet layer over a recording physical link: resets at any time, TCP's way (no CRC, no
// acknowledgements, polls of an idle line), frames pending while timers strike, the way of a
// link that is not reliable (CRC, acknowledgements, retries, the window), channels in turn, and
// the compression of packet data.

#include "platform/host/sandbox.h"
#include "remote/comdlink.h"
#include "support/recording_physical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a packet's head word: the acknowledged sequence number in bits 0 to 4, the packet's own
// in bits 5 to 9, the channel in bits 10 to 14 and the compression flag in bit 15. Word(30, 0, 1)
// is 30 + 1024 = 0x41E. Sequence 31 marks the control words used below: 0x3e0 asks for a reset,
// 0x3ff acknowledges it and 0x3fe is a poll. Arguments over 31 would spill into the next field.
unsigned Word(unsigned ack, unsigned sequence, unsigned channel, bool compressed = false)
{
    return ack | (sequence << 5) | (channel << 10) | (compressed ? 0x8000u : 0u);
}

class CRecordingChannel : public CCommDataLinkChannel {
public:
    CRecordingChannel(CCommDataLink* link, int channel) : CCommDataLinkChannel(link, channel) { Register(); }
    void ResetChannel() override { ++m_iResets; }
    void DataSent() override { ++m_iSent; }
    void DataRecieved(const char* data, int length) override
    {
        m_aszReceived.emplace_back(data, static_cast<std::size_t>(length));
        // The data is stored first, so the order of arrival is kept even when a handler delivers
        // more packets from here.
        if (m_fnOnReceive) m_fnOnReceive();
    }
    bool HasDataToSend() const override { return m_uiNext < m_aszToSend.size(); }
    // Hands the data out as its first byte and the rest, which makes the link join two pieces; the
    // compression limit tested below depends on this split. Call it only while HasDataToSend is
    // true, as the index is not checked. The pointers stay valid because this class removes no
    // entries and adding to the end of a deque does not move the others.
    void GetDataToSend(const char** first, int* firstLength, const char** second, int* secondLength) override
    {
        const std::string& data = m_aszToSend[m_uiNext++];
        *first = data.data();
        *firstLength = data.empty() ? 0 : 1;
        *second = data.size() > 1 ? data.data() + 1 : nullptr;
        *secondLength = data.size() > 1 ? static_cast<int>(data.size() - 1) : 0;
    }
    void FillDebugStatus(char* buffer, unsigned size) const override
    {
        if (size > 0) buffer[0] = '\0';
    }
    void Queue(const std::string& data)
    {
        m_aszToSend.push_back(data);
        // Tests that fill m_aszToSend directly leave out this call, so their data waits for
        // another event to start the sending.
        m_pLink->DataReadyToSend();
    }

    int m_iResets = 0;
    int m_iSent = 0;
    std::vector<std::string> m_aszReceived;
    std::function<void()> m_fnOnReceive;
    std::deque<std::string> m_aszToSend;
    std::size_t m_uiNext = 0;
};

// The head word follows the two CRC bytes, low byte first: 0x1E 0x04 reads as 0x41E. The packet
// needs at least 4 bytes.
unsigned HeadWordOf(const std::string& packet)
{
    return static_cast<unsigned char>(packet[2]) | (static_cast<unsigned char>(packet[3]) << 8);
}

class DataLinkTest : public ::testing::Test {
protected:
    explicit DataLinkTest(bool reliable = true, bool fast = true) : m_physical(reliable, fast) {}

    // The loop's timer ticks over that many milliseconds of virtual time.
    void Advance(unsigned ms)
    {
        // Small steps let a timer that is restarted in a tick strike again within the same call.
        // The time is rounded up to whole steps of 10 ms, so 1995 would advance 2000.
        for (unsigned t = 0; t < ms; t += 10) {
            NPlatform::Host::AdvanceMonotonic(10 * 1000);
            CTimeOneShot::Tick();
        }
    }
    std::string PacketFromPC(unsigned word, const std::string& data = {}) const
    {
        return m_physical.IsReliable() ? ReliablePacket(word, data) : CheckedPacket(word, data);
    }
    // Brings the link to the state after a PC has connected. The acknowledgement is taken off the
    // record so that a test counts just its own packets; with automatic completion off it is still
    // pending afterwards.
    void ResetByPC()
    {
        ASSERT_TRUE(m_physical.Deliver(PacketFromPC(0x3e0)));
        m_physical.ClearWritten();
    }
    int Count(unsigned lowBits) const
    {
        int n = 0;
        // The mask leaves out the channel and the compression flag, so head words are counted
        // whatever their channel.
        for (unsigned w : m_physical.HeadWords()) n += (w & 0x3FFu) == lowBits ? 1 : 0;
        return n;
    }

    // The order matters: time is frozen before the link exists, and m_link is built after the
    // physical link it points to and destroyed before it.
    NPlatform::Host::CVirtualTime m_time;
    CRecordingPhysical m_physical;
    CCommDataLink m_link{&m_physical};
};

class UnreliableLinkTest : public DataLinkTest {
protected:
    UnreliableLinkTest() : DataLinkTest(false, false) {}
};

TEST_F(DataLinkTest, AResetRequestMidMessageResetsEveryChannelOnceAndWhatFollowsIsHandled)
{
    CRecordingChannel zero(&m_link, 0), one(&m_link, 1), two(&m_link, 2);
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(0x3e0)));
    EXPECT_EQ(m_physical.HeadWords(), std::vector<unsigned>{0x3ffu});
    EXPECT_EQ(std::string(m_physical.Written()[0], 0, 2), std::string(2, '\0')) << "CRC 0";
    m_physical.ClearWritten();
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 1), "part")));
    ASSERT_EQ(one.m_aszReceived.size(), 1u);
    // The next PC's request and its first packets arrive while the link is still at work.
    one.m_fnOnReceive = [&] {
        one.m_fnOnReceive = nullptr;
        EXPECT_TRUE(m_physical.Deliver(ReliablePacket(0x3e0)));
        EXPECT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 2), "new PC")));
        EXPECT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 1, 2), "again")));
    };
    // This delivery runs the handler, which delivers a reset and two packets from inside it. The
    // reset is answered once, and the two packets number from 0 again because a reset restarts the
    // sequence.
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 1, 1), "more")));
    EXPECT_EQ(Count(0x3ff), 1);
    for (const CRecordingChannel* c : {&zero, &one, &two}) EXPECT_EQ(c->m_iResets, 2) << c->GetChannel();
    EXPECT_EQ(two.m_aszReceived, (std::vector<std::string>{"new PC", "again"}));
    EXPECT_FALSE(m_physical.HasPacket()) << "every slot freed once";
    // The ring keeps its order afterwards.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, (2 + i) % 31, 2), std::to_string(i))));
    EXPECT_EQ(two.m_aszReceived.back(), "19");
    EXPECT_EQ(two.m_aszReceived.size(), 22u);
}

TEST_F(DataLinkTest, OnTCPNoCRCNoAcknowledgementsConfirmedAtWriteAndAPollEveryFiveIdleSeconds)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 1), "request")));
    EXPECT_TRUE(m_physical.Written().empty()) << "no acknowledgement";
    // Part of the idle time is used up first, which shows that writing the reply starts the five
    // seconds anew.
    Advance(3000);
    one.Queue("reply");
    ASSERT_EQ(m_physical.Written().size(), 1u);
    // The reply acknowledges 0, the number of the request, although no separate acknowledgement
    // was sent.
    EXPECT_EQ(m_physical.Written()[0], ReliablePacket(Word(0, 0, 1), "reply"));
    EXPECT_EQ(one.m_iSent, 1) << "delivered when written";
    m_physical.ClearWritten();
    Advance(4990);
    EXPECT_TRUE(m_physical.Written().empty());
    Advance(20);
    EXPECT_EQ(m_physical.HeadWords(), std::vector<unsigned>{0x3feu}) << "5 s after the last write";
    Advance(5000);
    Advance(5000);
    EXPECT_EQ(Count(0x3fe), 3) << "and every 5 s";
    m_physical.SetConnected(false);
    Advance(20000);
    EXPECT_EQ(Count(0x3fe), 3) << "none while nobody is connected";
    EXPECT_EQ(m_physical.RefusedSends(), 0u);
}

TEST_F(DataLinkTest, ACompressedPacketFromThePCIsDecompressed)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    const std::string body(300, 'q');
    int length = 0;
    unsigned char a[NCommCompression::ciWorkSize], b[NCommCompression::ciWorkSize], table[256];
    const unsigned char* packed = NCommCompression::Compress(body.data(), 1, body.data() + 1, 299, a, b, table, &length);
    ASSERT_NE(packed, nullptr);
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 1, true),
                                                  std::string(reinterpret_cast<const char*>(packed), static_cast<std::size_t>(length)))));
    EXPECT_EQ(one.m_aszReceived, std::vector<std::string>{body});
}

TEST_F(DataLinkTest, APollDueWhileAFrameIsPendingGoesAfterItOnce)
{
    // The confirm timer runs on while the reset acknowledge is written: the PC reads slowly.
    ResetByPC();
    // From here a written frame stays pending until CompleteSend is called.
    m_physical.SetAutoComplete(false);
    Advance(4000);
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(0x3e0)));
    ASSERT_EQ(m_physical.HeadWords(), std::vector<unsigned>{0x3ffu});
    EXPECT_TRUE(m_physical.IsPending());
    // A frame begun before the second reset finishes; the acknowledge was written after it.
    Advance(12000);
    EXPECT_EQ(m_physical.Written().size(), 1u) << "nothing over the pending frame";
    EXPECT_EQ(m_physical.RefusedSends(), 0u);
    ASSERT_TRUE(m_physical.CompleteSend());
    Advance(5000);
    EXPECT_EQ(Count(0x3fe), 1);
    EXPECT_TRUE(m_physical.IsPending());
    Advance(10000);
    EXPECT_EQ(Count(0x3fe), 1) << "the poll retry strikes mid-frame: nothing written twice";
    ASSERT_TRUE(m_physical.CompleteSend());
    // The poll retry that struck mid-frame leaves nothing owed here, unlike on the unreliable link
    // below, where a second poll follows.
    EXPECT_EQ(m_physical.Written().size(), 2u);
    EXPECT_EQ(m_physical.RefusedSends(), 0u);
}

TEST_F(DataLinkTest, AResetAcknowledgeDueOverABegunFrameIsOwedUntilTheFrameEnds)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    m_physical.SetAutoComplete(false);
    one.Queue(std::string(1000, 'd'));
    ASSERT_EQ(m_physical.Written().size(), 1u);
    // Marks the pending frame as partly sent, so it has to be finished before the acknowledgement
    // may follow.
    m_physical.SetBegun(true);
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(0x3e0)));
    EXPECT_EQ(m_physical.Written().size(), 1u) << "the begun frame is finished first";
    EXPECT_EQ(one.m_iResets, 2);
    ASSERT_TRUE(m_physical.CompleteSend());
    // The data frame carries 30 as its acknowledgement since nothing has arrived after the reset:
    // numbers run from 0 to 30, and 30 comes just before 0.
    EXPECT_EQ(m_physical.HeadWords(), (std::vector<unsigned>{Word(30, 0, 1), 0x3ffu}));
    EXPECT_EQ(one.m_iSent, 0) << "the old frame's end confirms nothing of the new connection";
}

TEST_F(DataLinkTest, ARetryExpiringMidFrameOnAReliableLinkWritesNothing)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    m_physical.SetAutoComplete(false);
    one.Queue("slow");
    one.Queue("next");
    ASSERT_EQ(m_physical.Written().size(), 1u);
    Advance(9000);
    EXPECT_EQ(m_physical.Written().size(), 1u);
    EXPECT_EQ(m_physical.RefusedSends(), 0u);
    // The first completion ends "slow" and starts "next", the second ends "next".
    ASSERT_TRUE(m_physical.CompleteSend());
    ASSERT_TRUE(m_physical.CompleteSend());
    EXPECT_EQ(m_physical.HeadWords(), (std::vector<unsigned>{Word(30, 0, 1), Word(30, 1, 1)}));
    EXPECT_EQ(one.m_iSent, 2);
}

TEST_F(DataLinkTest, ChannelsAreServedInTurnChannelZeroFirstAfterAReset)
{
    CRecordingChannel zero(&m_link, 0), three(&m_link, 3), nine(&m_link, 9);
    m_physical.SetAutoComplete(false);
    for (CRecordingChannel* c : {&nine, &three, &zero}) {
        // Filled without telling the link, so nothing is sent before the reset; the order of
        // filling is the reverse of the order expected.
        c->m_aszToSend = {"a", "b"};
    }
    ResetByPC();
    ASSERT_EQ(m_physical.Written().size(), 0u) << "the acknowledge is pending";
    m_physical.ClearWritten();
    // Each completion lets the link write its next frame, and the loop ends when none is pending.
    while (m_physical.CompleteSend()) {
    }
    std::vector<unsigned> channels;
    for (unsigned w : m_physical.HeadWords()) channels.push_back((w >> 10) & 31);
    EXPECT_EQ(channels, (std::vector<unsigned>{0, 3, 9, 0, 3, 9}));
}

TEST_F(UnreliableLinkTest, AWrongCRCIsDroppedAndTheUnacknowledgedPacketIsSentAgainTwoSecondsLater)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    std::string bad = CheckedPacket(Word(30, 0, 1), "data");
    bad[0] = static_cast<char>(bad[0] ^ 1);
    ASSERT_TRUE(m_physical.Deliver(bad));
    EXPECT_TRUE(one.m_aszReceived.empty());
    EXPECT_TRUE(m_physical.Written().empty()) << "no acknowledgement of it";
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(30, 0, 1), "data")));
    EXPECT_EQ(one.m_aszReceived, std::vector<std::string>{"data"});
    ASSERT_EQ(m_physical.Written().size(), 1u);
    EXPECT_EQ(m_physical.Written()[0], CheckedPacket(Word(0, 0, 0))) << "acknowledgement: last in order 0, next 0";
    m_physical.ClearWritten();
    one.Queue("out");
    ASSERT_EQ(m_physical.Written().size(), 1u);
    // The acknowledgement before it carried 0 as the next number, and this packet takes 0: a
    // packet without data uses up no number.
    EXPECT_EQ(m_physical.Written()[0], CheckedPacket(Word(0, 0, 1), "out"));
    Advance(1990);
    EXPECT_EQ(m_physical.Written().size(), 1u);
    Advance(20);
    ASSERT_EQ(m_physical.Written().size(), 2u);
    EXPECT_EQ(m_physical.Written()[1], m_physical.Written()[0]);
    EXPECT_EQ(one.m_iSent, 0);
    // An acknowledgement from the PC: number 0 has arrived there, and its own next number is 1.
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(0, 1, 0))));
    EXPECT_EQ(one.m_iSent, 1);
    Advance(5000);
    const std::vector<unsigned> words = m_physical.HeadWords();
    // The full word is compared because an empty acknowledgement can share the low bits and differ
    // just in the channel. Two means the first sending and one retry.
    EXPECT_EQ(std::count(words.begin(), words.end(), Word(0, 0, 1)), 2) << "no retry once acknowledged";
}

TEST_F(UnreliableLinkTest, ADuplicateIsAnsweredByAnAcknowledgementAndOneAcknowledgementCoversAllUpToIt)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(30, 0, 1), "first")));
    m_physical.ClearWritten();
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(30, 0, 1), "first")));
    EXPECT_EQ(one.m_aszReceived.size(), 1u);
    EXPECT_EQ(m_physical.Written(), std::vector<std::string>{CheckedPacket(Word(0, 0, 0))});
    for (const char* data : {"a", "b", "c"}) one.Queue(data);
    EXPECT_EQ(m_physical.Written().size(), 4u);
    // Acknowledging 2 covers 0, 1 and 2, so three packets are confirmed and the buffer is empty.
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(2, 1, 0))));
    EXPECT_EQ(one.m_iSent, 3);
    EXPECT_EQ(m_link.NumBuffered(), 0u);
}

TEST_F(UnreliableLinkTest, PollsDueWhileAFrameIsPendingAreOwedOnceAndGoAfterIt)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    m_physical.SetAutoComplete(false);
    Advance(1000);
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(30, 0, 1), "data")));
    ASSERT_EQ(m_physical.Written().size(), 1u) << "its acknowledgement, pending";
    Advance(6000);
    EXPECT_EQ(m_physical.Written().size(), 1u) << "the confirm timer struck: the poll is owed";
    ASSERT_TRUE(m_physical.CompleteSend());
    ASSERT_EQ(m_physical.Written().size(), 2u);
    EXPECT_EQ(HeadWordOf(m_physical.Written()[1]) & 0x3FFu, 0x3feu);
    Advance(8000);
    EXPECT_EQ(m_physical.Written().size(), 2u) << "poll retries over the pending poll: one owed";
    ASSERT_TRUE(m_physical.CompleteSend());
    EXPECT_EQ(Count(0x3fe), 2);
    EXPECT_EQ(m_physical.RefusedSends(), 0u);
}

TEST_F(UnreliableLinkTest, ThirtyOutstandingTakeNothingNewButRetriesGoOn)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    for (int i = 0; i < 40; ++i) one.m_aszToSend.push_back("p" + std::to_string(i));
    // One call is enough for the link to take packets until 30 are outstanding; 10 of the 40 stay
    // in the channel.
    m_link.DataReadyToSend();
    EXPECT_EQ(m_physical.Written().size(), 30u);
    EXPECT_EQ(m_link.NumBuffered(), 30u);
    m_physical.ClearWritten();
    Advance(2010);
    EXPECT_EQ(m_physical.Written().size(), 30u) << "all outstanding again, from the oldest";
    EXPECT_EQ((HeadWordOf(m_physical.Written()[0]) >> 5) & 31, 0u);
    // Acknowledging 9 confirms 0 to 9; the 20 left and the 10 waiting fill the window again.
    ASSERT_TRUE(m_physical.Deliver(CheckedPacket(Word(9, 0, 0))));
    EXPECT_EQ(one.m_iSent, 10);
    EXPECT_EQ(m_link.NumBuffered(), 30u) << "ten new taken";
}

TEST_F(UnreliableLinkTest, LargeDataIsCompressedSmallNever)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    // GetDataToSend hands this over as 1 byte and 128; the next entry gives 1 and 129. The second
    // piece decides, and it must exceed 128 to be compressed.
    one.Queue(std::string(129, 'x'));
    ASSERT_EQ(m_physical.Written().size(), 1u);
    EXPECT_EQ(HeadWordOf(m_physical.Written()[0]) & 0x8000u, 0u) << "128 bytes in the second piece";
    one.Queue(std::string(130, 'x'));
    ASSERT_EQ(m_physical.Written().size(), 2u);
    const std::string& packed = m_physical.Written()[1];
    EXPECT_NE(HeadWordOf(packed) & 0x8000u, 0u);
    EXPECT_LT(packed.size(), 40u);
    EXPECT_EQ(packed, CheckedPacket(HeadWordOf(packed), packed.substr(4))) << "the CRC over the data as sent";
}

// ---- Compression -------------------------------------------------------------------------

struct SWork {
    // The areas and the table are reused from call to call, so the helpers below copy a result
    // into a string before the next call can overwrite it.
    unsigned char a[NCommCompression::ciWorkSize];
    unsigned char b[NCommCompression::ciWorkSize];
    unsigned char table[NCommCompression::ciTableSize];
};

std::string Compressed(const std::string& data, SWork& w)
{
    int length = 0;
    const unsigned char* r = NCommCompression::Compress(data.data(), static_cast<int>(data.size()), nullptr, 0, w.a, w.b,
                                                        w.table, &length);
    return r ? std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(length)) : "(null)";
}

std::string Decompressed(const std::string& data, SWork& w)
{
    int length = 0;
    const unsigned char* r = NCommCompression::Decompress(reinterpret_cast<const unsigned char*>(data.data()),
                                                          static_cast<unsigned>(data.size()), w.a, w.b, w.table, &length);
    // Null becomes "(dropped)", which tells refused data from a valid empty result.
    return r ? std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(length)) : "(dropped)";
}

TEST(Compression, PassesRoundTripsAndTheIncompressible)
{
    SWork w;
    std::string incompressible;
    // 37 is odd, so the first 256 values modulo 256 are all different and these 200 bytes hold no
    // repeat.
    for (int i = 0; i < 200; ++i) incompressible.push_back(static_cast<char>(i * 37 + 11));
    std::string text;
    for (int i = 0; i < 60; ++i) text += "Remote Operation ";
    std::string pattern;
    for (int i = 0; i < 1029; ++i) pattern.push_back(static_cast<char>(i % 7));
    struct SCase {
        const char* m_szName;
        std::string m_szData;
        bool m_fShrinks;
    };
    const SCase cases[] = {
        {"one byte", "A", false},
        {"incompressible", incompressible, false},
        {"text", text.substr(0, 1000), true},
        {"zeros", std::string(1029, '\0'), true},
        {"pattern", pattern, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const std::string packed = Compressed(c.m_szData, w);
        if (c.m_fShrinks) {
            // The first byte is the number of passes, so it is at least 1 when the data shrinks.
            EXPECT_GT(static_cast<unsigned char>(packed[0]), 0u);
            EXPECT_LT(packed.size(), c.m_szData.size());
        } else {
            EXPECT_EQ(packed, std::string(1, '\0') + c.m_szData) << "pass count 0, one byte longer";
        }
        EXPECT_EQ(Decompressed(packed, w), c.m_szData);
    }
    // One pass by hand: a flag byte, then what the table did not predict.
    unsigned char out[32];
    const unsigned char in[] = {'a', 'a', 'a'};
    // No 'a' is predicted, since each is looked up at a different place in the table: one flag
    // byte of 0 and three bytes make 4.
    ASSERT_EQ(NCommCompression::CompressPass(in, 3, out, sizeof out, w.table), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\0aaa", 4)) << "hashes 0, 'a', 0x85 differ";
    const unsigned char zeros[9] = {};
    // Nine zeros are all predicted, so 8 set bits fill one flag byte and the ninth sets the lowest
    // bit of the next. The pass has to start with a cleared table, for the one before left an 'a'
    // at place 0.
    ASSERT_EQ(NCommCompression::CompressPass(zeros, 9, out, sizeof out, w.table), 2);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(NCommCompression::CompressPass(zeros, 9, out, 1, w.table), -1) << "never past the area";
}

// A first pass giving 152 bytes 0xFF, which a second pass would make 1216 bytes.
std::string SecondPassOverruns()
{
    // The leading 2 asks for two passes. A group of 9 bytes is a flag byte of 0, meaning 8 bytes
    // follow as they are, so 19 groups give 19 * 8 = 152.
    std::string data(1, '\x02');
    for (int i = 0; i < 19; ++i) data += std::string(1, '\0') + std::string(8, '\xFF');
    return data;
}

TEST(Compression, BadCompressedDataIsDroppedAndNeverWritesPastAnArea)
{
    SWork w;
    struct SCase {
        const char* m_szName;
        std::string m_szData;
    };
    // A flag byte of 0xFF stands for 8 predicted bytes, so 200 of them give 1600 and 129 give
    // 1032, both over 1029. The literal with 0x11 is split from "abc" because a, b and c would be
    // read as more hex digits.
    const SCase cases[] = {
        {"no data byte", ""},
        {"bits 4 to 7 set", std::string("\x11" "abc", 4)},
        {"all flag bytes 0xFF", std::string(1, '\x01') + std::string(200, '\xFF')},
        {"result over 1029 bytes", std::string(1, '\x01') + std::string(129, '\xFF') + std::string(1, '\x00')},
        {"over 1029 without passes", std::string(1, '\x00') + std::string(1030, 'x')},
        {"the second pass overruns", SecondPassOverruns()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        EXPECT_EQ(Decompressed(c.m_szData, w), "(dropped)");
    }
    EXPECT_EQ(Decompressed(std::string(1, '\x00') + std::string(1029, 'x'), w), std::string(1029, 'x'));
    EXPECT_EQ(Decompressed(std::string(1, '\x03'), w), "") << "passes over nothing give nothing";
}

TEST_F(DataLinkTest, DecompressionThatWouldOverrunDropsThePacket)
{
    CRecordingChannel one(&m_link, 1);
    ResetByPC();
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 1, true), std::string(1, '\x01') + std::string(200, '\xFF'))));
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 1, true))));
    EXPECT_TRUE(one.m_aszReceived.empty());
    // Number 0 is still accepted: the two dropped packets did not use it up.
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, 0, 1), "fine")));
    EXPECT_EQ(one.m_aszReceived, std::vector<std::string>{"fine"});
}

}  // namespace
