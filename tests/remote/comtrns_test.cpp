// The message layer: bodies cut into packets and joined again, delivery in queue order, a full
// queue refusing, a link reset in the middle of messages, more than announced, an announced size
// over the cap, and a service that gives no buffer.

#include "remote/comtrns.h"
#include "support/recording_physical.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Packs the acknowledgement into bits 0 to 4, the sequence into bits 5 to 9 and the channel from
// bit 10 up. Word(30, 1, 1) is 30 + 32 + 1024 = 0x43e.
unsigned Word(unsigned ack, unsigned sequence, unsigned channel)
{
    return ack | (sequence << 5) | (channel << 10);
}

// One callback of the transport. The defaulted comparison covers all three fields, so whole event
// lists can be compared at once, order included.
struct SEvent {
    std::string m_szWhat;
    unsigned m_uiID;
    std::string m_szBody;
    bool operator==(const SEvent&) const = default;
};

// GoogleTest finds this by its name and prints the size in place of the body, which may hold
// arbitrary bytes.
void PrintTo(const SEvent& e, std::ostream* out)
{
    *out << e.m_szWhat << " " << e.m_uiID << " (" << e.m_szBody.size() << " bytes)";
}

// Buffers of exactly the announced size, kept until handed back.
class CRecordingTransport : public CCommTransport {
public:
    using CCommTransport::CCommTransport;

    void MessageSent(unsigned char id, const char* body, unsigned long size) override
    {
        // A null body is recorded as an empty string, since std::string must not be built from a
        // null pointer.
        m_asEvents.push_back({"sent", id, std::string(body ? body : "", body ? size : 0)});
    }
    void MessageReset(unsigned char id, const char* body, unsigned long size) override
    {
        m_asEvents.push_back({"reset", id, std::string(body ? body : "", body ? size : 0)});
    }
    char* GetMemory(unsigned char id, unsigned long size) override
    {
        // Recorded before the refusal below, so a test sees that the service was asked even when
        // it gives no buffer.
        m_asEvents.push_back({"memory", id, std::to_string(size)});
        if (!m_fGiveMemory) return nullptr;
        // The buffer stays in m_apBuffers until this object is destroyed. Neither MessageRecieved
        // nor DiscardMemory releases it.
        m_apBuffers.push_back(std::make_unique<char[]>(size));
        return m_apBuffers.back().get();
    }
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override
    {
        // A null body is written out as text with its size, which sets it apart from a buffer:
        // "(null) 1500" after a message that came in pieces.
        m_asEvents.push_back({"received", id, body ? std::string(body, size) : "(null) " + std::to_string(size)});
    }
    void DiscardMemory(unsigned char id, char* body, unsigned long size) override
    {
        // Reads the whole buffer but records just its size, so the buffer must still be valid for
        // the full announced length when it is handed back.
        m_asEvents.push_back({"discard", id, std::string(body, size).substr(0, 0) + std::to_string(size)});
    }
    void NextPacketRecieved(unsigned char id, const char* data, unsigned long length) override
    {
        m_asEvents.push_back({"piece", id, std::string(data, length)});
    }
    std::vector<SEvent> Take()
    {
        std::vector<SEvent> events;
        events.swap(m_asEvents);
        return events;
    }
    // Empties the record through Take, so events of other kinds up to this point are lost to later
    // checks.
    std::vector<SEvent> Received()
    {
        std::vector<SEvent> received;
        for (const SEvent& e : Take()) {
            if (e.m_szWhat == "received") received.push_back(e);
        }
        return received;
    }

    bool m_fGiveMemory = true;
    std::vector<SEvent> m_asEvents;
    std::vector<std::unique_ptr<char[]>> m_apBuffers;
};

class TransportTest : public ::testing::Test {
protected:
    TransportTest()
    {
        m_physical.Deliver(ReliablePacket(0x3e0));
        m_physical.ClearWritten();
    }
    // A packet of channel 1 from the PC.
    void FromPC(const std::string& data)
    {
        ASSERT_TRUE(m_physical.Deliver(ReliablePacket(Word(30, m_uiSequence, 1), data)));
        m_uiSequence = (m_uiSequence + 1) % 31;
    }
    // The pattern depends on the size as well as the position, so bodies of different sizes begin
    // differently in general: Body(3) is 3, 10, 17.
    std::string Body(std::size_t size) const
    {
        std::string body;
        for (std::size_t i = 0; i < size; ++i) body.push_back(static_cast<char>(i * 7 + size));
        return body;
    }
    // Lowest byte first: 1500 is 0x5DC and becomes DC 05 00 00.
    static std::string SizeWord(std::uint32_t size)
    {
        std::string word;
        for (int i = 0; i < 4; ++i) word.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
        return word;
    }

    CRecordingPhysical m_physical;
    CCommDataLink m_link{&m_physical};
    CRecordingTransport m_channel{&m_link, 1};
    unsigned m_uiSequence = 0;
};

TEST_F(TransportTest, BodiesAreCutIntoPacketsAndJoinedWhole)
{
    // The sizes lie on both sides of the 1024 bytes of body that one packet holds. An empty body
    // still takes a packet, for its identifier.
    const struct {
        std::size_t m_uiSize;
        std::size_t m_uiPackets;
    } cases[] = {{0, 1}, {1, 1}, {1024, 1}, {1025, 2}, {2049, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_uiSize);
        const std::string body = Body(c.m_uiSize);
        ASSERT_TRUE(m_channel.SendMessage(42, body.data(), body.size()));
        ASSERT_EQ(m_physical.Written().size(), c.m_uiPackets);
        EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"sent", 42, body}}));
        // Back again as the PC would send them.
        for (const std::string& packet : m_physical.Written()) FromPC(packet.substr(4));
        m_physical.ClearWritten();
        const std::vector<SEvent> events = m_channel.Take();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (SEvent{"received", 42, c.m_uiSize ? body : "(null) 0"}));
        EXPECT_EQ(events.front().m_szWhat, c.m_uiSize ? "memory" : "received") << "no buffer for an empty body";
    }
}

TEST_F(TransportTest, MessagesAreReportedSentInQueueOrderOnceTheirLastPacketIsDelivered)
{
    // From here a packet counts as delivered when CompleteSend is called. The 1500 bytes take two
    // packets and "second" a third, so three calls finish both messages.
    m_physical.SetAutoComplete(false);
    const std::string a = Body(1500), b = "second";
    ASSERT_TRUE(m_channel.SendMessage(1, a.data(), a.size()));
    ASSERT_TRUE(m_channel.SendMessage(2, b.data(), b.size()));
    ASSERT_TRUE(m_physical.CompleteSend());
    EXPECT_TRUE(m_channel.Take().empty()) << "one of two packets";
    ASSERT_TRUE(m_physical.CompleteSend());
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"sent", 1, a}}));
    ASSERT_TRUE(m_physical.CompleteSend());
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"sent", 2, b}}));
    EXPECT_TRUE(m_channel.IsSendQueueEmpty());
}

TEST_F(TransportTest, TheSixtyFifthMessageIsRefusedAndItsBodyStaysTheCallers)
{
    m_physical.SetAutoComplete(false);
    const std::string body = "queued";
    // With no packet completed, the first message keeps its place in the queue too, so 64 fill it.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(m_channel.SendMessage(static_cast<unsigned char>(i), body.data(), body.size()));
    EXPECT_TRUE(m_channel.IsSendQueueFull());
    EXPECT_EQ(m_channel.SendQueueRoom(), 0u);
    std::string refused = "refused";
    EXPECT_FALSE(m_channel.SendMessage(99, refused.data(), refused.size()));
    EXPECT_EQ(refused, "refused");
    m_physical.Deliver(ReliablePacket(0x3e0));
    const std::vector<SEvent> events = m_channel.Take();
    ASSERT_EQ(events.size(), 64u) << "each queued one handed back, the refused one never";
    for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(events[i], (SEvent{"reset", i, body}));
    EXPECT_EQ(m_channel.SendQueueRoom(), 64u);
}

TEST_F(TransportTest, AResetMidMessageHandsBackEveryQueuedMessageAndAbandonsTheOneReceived)
{
    m_physical.SetAutoComplete(false);
    const std::string a = Body(3000), b = "b";
    ASSERT_TRUE(m_channel.SendMessage(1, a.data(), a.size()));
    ASSERT_TRUE(m_channel.SendMessage(2, b.data(), b.size()));
    // 1024 of 2000 bytes have arrived, so the message is open when the reset comes. The discard
    // below names the announced 2000, not the part received.
    FromPC(std::string(1, '\x07') + SizeWord(2000) + Body(1024));
    m_channel.Take();
    m_physical.SetAutoComplete(true);
    ASSERT_TRUE(m_physical.Deliver(ReliablePacket(0x3e0)));
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"reset", 1, a}, {"reset", 2, b}, {"discard", 7, "2000"}}));
    // The sequence starts at 0 again after the reset, as in the fixture's constructor.
    m_uiSequence = 0;
    // The literal is split because f is a hexadecimal digit and would otherwise become part of the
    // \x08 escape.
    FromPC("\x08" "fresh");
    EXPECT_EQ(m_channel.Received(), (std::vector<SEvent>{{"received", 8, "fresh"}})) << "a new message";
}

TEST_F(TransportTest, MoreThanAnnouncedAbandonsTheMessageAndTheNextPacketStartsAnew)
{
    FromPC(std::string(1, '\x05') + SizeWord(1500) + Body(1024));
    // 1024 + 600 = 1624 bytes exceed the announced 1500. The message is dropped whole, and the
    // next packet's first byte is an identifier again.
    FromPC(Body(600));
    std::vector<SEvent> events = m_channel.Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (SEvent{"discard", 5, "1500"}));
    FromPC(std::string(1, '\x06') + "whole");
    EXPECT_EQ(m_channel.Received(), (std::vector<SEvent>{{"received", 6, "whole"}}));
    // A size word announcing less than the first packet carries.
    FromPC(std::string(1, '\x05') + SizeWord(3) + Body(1021));
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"memory", 5, "3"}, {"discard", 5, "3"}}));
}

TEST_F(TransportTest, AnAnnouncedSizeOverTheCapIsReadToItsEndWithoutABuffer)
{
    // The cap is 1048576, so this is 1048577 bytes: 1024 full packets and a last one of a single
    // byte. The receiver has to count them to the end, or a later packet of the body would be
    // taken for a new message with 'o' as its identifier.
    const std::uint32_t size = CCommTransport::ciMaxMessageSize + 1;
    FromPC(std::string(1, '\x09') + SizeWord(size) + std::string(1024, 'o'));
    for (std::uint32_t left = size - 1024; left > 0;) {
        const std::uint32_t n = std::min<std::uint32_t>(left, 1024);
        FromPC(std::string(n, 'o'));
        left -= n;
    }
    EXPECT_TRUE(m_channel.Take().empty()) << "no GetMemory, no pieces, nothing received";
    FromPC(std::string(1, '\x0a') + "next");
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"memory", 10, "4"}, {"received", 10, "next"}}));
    // At the cap a service is asked, and may refuse by giving no buffer.
    m_channel.m_fGiveMemory = false;
    FromPC(std::string(1, '\x0b') + SizeWord(CCommTransport::ciMaxMessageSize) + Body(1021));
    // The cap itself is still allowed, so GetMemory is called. The message stays unfinished, which
    // is why no "received" follows its first piece.
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"memory", 11, "1048576"}, {"piece", 11, Body(1021)}}));
}

TEST_F(TransportTest, WithoutABufferTheBodyComesPieceByPiece)
{
    m_channel.m_fGiveMemory = false;
    const std::string body = Body(1500);
    FromPC(std::string(1, '\x03') + SizeWord(1500) + body.substr(0, 1024));
    FromPC(body.substr(1024));
    // The pieces leave out the identifier and the size word. The closing call has a null body but
    // the full size, 1024 + 476 = 1500, so a service can tell that the message is complete.
    EXPECT_EQ(m_channel.Take(), (std::vector<SEvent>{{"memory", 3, "1500"},
                                                     {"piece", 3, body.substr(0, 1024)},
                                                     {"piece", 3, body.substr(1024)},
                                                     {"received", 3, "(null) 1500"}}));
}

}  // namespace
