#pragma once
// The remote link's packet layer: 32 channels over one physical link, sequence numbers with a
// window of 30, acknowledgements, retries, polls of an idle line and the PC's reset request;
// a CRC and compression for links that need them.

#include "foundation/tm1shot.h"
#include "remote/comphys.h"

#include <cstdint>

class CCommDataLink;

// The packet's head: CRC over the rest, then the head word, both little-endian.
struct SCommPacketHead {
    unsigned char m_aucCRC[2];
    unsigned char m_aucWord[2];
};
static_assert(sizeof(SCommPacketHead) == 4);

// Compression of packet data, for links that are not fast. The functions work only in the
// areas the caller gives and never write past them.
namespace NCommCompression {

constexpr unsigned ciWorkSize = 1159;
constexpr unsigned ciTableSize = 256;
constexpr unsigned ciMaxPasses = 15;
// The most data a packet carries after decompression.
constexpr unsigned ciMaxData = 1029;

// One pass over length bytes (at least 1) into out; the length written, or -1 when it would
// pass outSize.
int CompressPass(const unsigned char* in, unsigned length, unsigned char* out, unsigned outSize,
                 unsigned char* table);
// One pass of the reverse; -1 when the output would pass outSize.
int DecompressPass(const unsigned char* in, unsigned length, unsigned char* out, unsigned outSize,
                   unsigned char* table);

// Joins the two pieces behind the first byte of area a and compresses them pass after pass, the
// areas alternating, while a pass comes out shorter (at most 15). The result is a pass count
// byte followed by the data: its start is returned, its length (count byte included) is stored
// in length. Null when the pieces do not fit an area.
const unsigned char* Compress(const char* first, int firstLength, const char* second, int secondLength,
                              unsigned char* a, unsigned char* b, unsigned char* table, int* length);

// Reverses Compress over data of the given length, its first byte the pass count. The result
// lies in a or b; null when the count byte is bad, a pass would pass an area or the result is
// longer than a packet's data.
const unsigned char* Decompress(const unsigned char* data, unsigned length, unsigned char* a, unsigned char* b,
                                unsigned char* table, int* resultLength);

}  // namespace NCommCompression

// One logical channel of the link.
class CCommDataLinkChannel {
public:
    // A number outside 0 to 31 becomes 0.
    CCommDataLinkChannel(CCommDataLink* link, int channel);
    virtual ~CCommDataLinkChannel();
    virtual void ResetChannel() = 0;
    // One packet of this channel carrying data was delivered, in the order sent.
    virtual void DataSent() = 0;
    virtual void DataRecieved(const char* data, int length) = 0;
    virtual bool HasDataToSend() const = 0;
    // Two pieces (the first may be empty), valid until their packet's DataSent.
    virtual void GetDataToSend(const char** first, int* firstLength, const char** second, int* secondLength) = 0;
    virtual void FillDebugStatus(char* buffer, unsigned size) const = 0;

    void Register();
    int GetChannel() const { return m_iChannel; }
    CCommDataLink* GetLink() const { return m_pLink; }

protected:
    CCommDataLinkChannel(const CCommDataLinkChannel&) = delete;
    CCommDataLinkChannel& operator=(const CCommDataLinkChannel&) = delete;

    bool m_fRegistered = false;
    CCommDataLink* m_pLink;
    int m_iChannel;
};

class CCommDataLink : public CCommPhysicalEvH, public CTimeOneShotEvH {
public:
    static constexpr unsigned ciChannels = 32;
    static constexpr unsigned ciSequences = 31;
    static constexpr unsigned ciWindow = 30;
    static constexpr unsigned ciSpecialSequence = 31;
    static constexpr unsigned long ciConfirmTimer = 31;
    static constexpr unsigned long ciPollRetryTimer = 32;
    static constexpr unsigned ciResetRequest = 0x3e0;
    static constexpr unsigned ciResetAcknowledge = 0x3ff;
    static constexpr unsigned ciPoll = 0x3fe;
    // The most data pieces a channel gives for one packet.
    static constexpr unsigned ciMaxData = NCommCompression::ciMaxData;
    static const unsigned long ms_ulTimeoutLengthmsec;
    static const unsigned long ms_ulConfirmTimeoutmsec;

    explicit CCommDataLink(CCommPhysical* physical);
    ~CCommDataLink() override;

    void Register(CCommDataLinkChannel* channel);
    void UnRegister(CCommDataLinkChannel* channel);
    // A channel has new data.
    void DataReadyToSend();

    // From the physical link.
    void DataSent() override;
    void DataAvailable() override;
    // A packet retry timer expired.
    void TimeExpired() override;
    // The confirm timer (31) or the poll retry timer (32) expired.
    bool TimeExpired(unsigned long id);

    // Packets sent and not yet acknowledged.
    unsigned NumBuffered() const { return m_uiNumBuffered; }

    void FillDebugStatus(char* buffer, unsigned size) const;

private:
    struct SPacket {
        const char* m_pFirst;
        int m_iFirst;
        const char* m_pSecond;
        int m_iSecond;
        unsigned m_uiChannel;
        SCommPacketHead m_sHead;
    };

    void NotifyWork();
    bool HandleSendPacket();
    bool HandleRecievedPacket();
    void WriteDataPacket(unsigned sequence);
    // False when the line was busy and the packet is owed instead.
    bool WriteSpecialPacket(unsigned lowBits);
    void Reset();
    void Confirm();
    void Retransmit(bool pollTimer);
    bool LineBusy() const;
    unsigned AckField() const;
    void SetHead(SCommPacketHead& head, unsigned word, const char* a, int aLength, const char* b, int bLength) const;

    bool m_fSending = false;
    int m_uiNumRcv = 0;
    bool m_fLastSpecial = false;
    CCommDataLinkChannel* m_apChannels[ciChannels] = {};
    CTimeOneShot m_acRetryTimers[ciSequences];
    CTimeIDOneShot<CCommDataLink, unsigned long> m_cConfirmTimer;
    CTimeIDOneShot<CCommDataLink, unsigned long> m_cPollRetryTimer;
    std::uint32_t m_uiRetryCount = 0;
    bool m_fWorking = false;
    std::uint16_t m_uiAckExpected = 0;
    std::uint16_t m_uiPacketExpected = 0;
    bool m_fAckSent = true;
    SPacket m_asPackets[ciSequences] = {};
    SCommPacketHead m_sSpecialHead = {};
    std::uint16_t m_uiNextPacket = 0;
    std::uint16_t m_uiNextResend = 0;
    std::uint32_t m_uiNumBuffered = 0;
    std::uint32_t m_uiLastChanel = ciChannels - 1;
    unsigned char m_aucWork[2][NCommCompression::ciWorkSize];
    unsigned char m_aucTable[NCommCompression::ciTableSize];
    // Special packets due while the line was busy, written once it is free (at most one each).
    bool m_fOweResetAck = false;
    bool m_fOwePoll = false;
};
