/*
 * Carries the messages of several channels over one physical link in numbered packets, with
 * acknowledgement, retry and compression. Calls from the channels and the physical link lead to
 * NotifyWork, which takes received packets first and then writes one frame at a time while the
 * line is free. Packets sent but not confirmed lie between m_uiAckExpected and m_uiNextPacket. An
 * acknowledgement confirms them or, on a reliable link, the end of writing. A time-out can go back
 * to the oldest of them and write all from there again; a reset starts the numbering anew.
 */
#include "remote/comdlink.h"

#include "remote/comcrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- Compression -------------------------------------------------------------------------

namespace NCommCompression {
namespace {

// Each byte is shifted out after four steps, so the hash depends on the last four bytes only. The
// mask keeps it within 0 to 255, the range used as table index.
unsigned NextHash(unsigned hash, unsigned char c)
{
    return ((hash << 2) ^ c) & 0xFFu;
}

}  // namespace

// The table remembers which byte last followed each hash. A byte guessed right costs one flag bit,
// any other is copied and learned. Each group of eight has its flag byte in front: eight zero
// bytes become the single byte 0xFF, as the cleared table guesses 0. Returns the length, or -1
// when the output is full.
int CompressPass(const unsigned char* in, unsigned length, unsigned char* out, unsigned outSize, unsigned char* table)
{
    std::memset(table, 0, ciTableSize);
    unsigned hash = 0;
    unsigned written = 0;
    for (unsigned group = 0; group < length; group += 8) {
        if (written >= outSize) return -1;
        // The flag's place is kept free now and filled at the group's end, when all its bits are
        // known.
        const unsigned flagAt = written++;
        unsigned char flag = 0;
        for (unsigned i = 0; i < 8 && group + i < length; ++i) {
            const unsigned char c = in[group + i];
            if (table[hash] == c) {
                flag = static_cast<unsigned char>(flag | (1u << i));
            } else {
                table[hash] = c;
                if (written >= outSize) return -1;
                out[written++] = c;
            }
            hash = NextHash(hash, c);
        }
        out[flagAt] = flag;
    }
    return static_cast<int>(written);
}

// Repeats the guesses of CompressPass, so clearing, hashing and learning must stay the same in
// both. The original length is not stored: the end is a clear flag bit, or the end of a group,
// with no input left. For the input 0x00 'A', the first clear bit takes 'A' and the second finds
// nothing more, so the result is one byte.
int DecompressPass(const unsigned char* in, unsigned length, unsigned char* out, unsigned outSize,
                   unsigned char* table)
{
    std::memset(table, 0, ciTableSize);
    if (length == 0) return 0;
    unsigned hash = 0;
    unsigned written = 0;
    unsigned read = 0;
    // One more than the bytes not yet read while a group is being decoded: its flag byte is
    // counted at its end.
    unsigned count = length;
    for (;;) {
        const unsigned char flag = in[read++];
        for (unsigned i = 0; i < 8; ++i) {
            unsigned char c;
            if (flag & (1u << i)) {
                c = table[hash];
            } else {
                if (--count == 0) return static_cast<int>(written);
                c = in[read++];
                table[hash] = c;
            }
            // A guessed byte uses up no input, so only this check limits how far a small input can
            // grow.
            if (written >= outSize) return -1;
            out[written++] = c;
            hash = NextHash(hash, c);
        }
        if (--count == 0) return static_cast<int>(written);
    }
}

// Joins both pieces and compresses the result again and again while that makes it shorter. The
// result lies in one of the two work buffers, so it holds only until they are used again. Null
// when the pieces do not fit.
const unsigned char* Compress(const char* first, int firstLength, const char* second, int secondLength,
                              unsigned char* a, unsigned char* b, unsigned char* table, int* length)
{
    const unsigned lengths[2] = {static_cast<unsigned>(std::max(firstLength, 0)),
                                 static_cast<unsigned>(std::max(secondLength, 0))};
    unsigned size = lengths[0] + lengths[1];
    // One byte more than the data, for the pass count in front.
    if (size + 1 > ciWorkSize) return nullptr;
    if (lengths[0] > 0) std::memcpy(a + 1, first, lengths[0]);
    if (lengths[1] > 0) std::memcpy(a + 1 + lengths[0], second, lengths[1]);
    unsigned char* current = a;
    unsigned char* other = b;
    unsigned passes = 0;
    while (passes < ciMaxPasses && size > 0) {
        const int n = CompressPass(current + 1, size, other + 1, ciWorkSize - 1, table);
        // A pass that saves nothing is dropped: the buffers are not swapped, so current still
        // holds the shorter form.
        if (n < 0 || static_cast<unsigned>(n) >= size) break;
        std::swap(current, other);
        size = static_cast<unsigned>(n);
        ++passes;
    }
    // Zero passes is a valid result: the plain data follows, one byte longer in all. Position 0
    // was kept free in both buffers for this count.
    current[0] = static_cast<unsigned char>(passes);
    *length = static_cast<int>(size + 1);
    return current;
}

const unsigned char* Decompress(const unsigned char* data, unsigned length, unsigned char* a, unsigned char* b,
                                unsigned char* table, int* resultLength)
{
    // The count has to fit the low four bits; a larger one means the data did not come from
    // Compress.
    if (length == 0 || (data[0] & 0xF0u) != 0) return nullptr;
    const unsigned passes = data[0];
    unsigned size = length - 1;
    if (size > ciWorkSize) return nullptr;
    const unsigned char* input = data + 1;
    unsigned char* output = a;
    if (passes == 0) {
        if (size > 0) std::memcpy(a, input, size);
        // Without a pass the data is still copied, so the result lies in a work buffer in every
        // case and not in the caller's input.
        input = a;
    }
    for (unsigned pass = 0; pass < passes; ++pass) {
        const int n = DecompressPass(input, size, output, ciWorkSize, table);
        if (n < 0) return nullptr;
        input = output;
        size = static_cast<unsigned>(n);
        // The next pass reads what this one wrote, so the two buffers take turns and no pass
        // writes over its own input.
        output = output == a ? b : a;
    }
    if (size > ciMaxData) return nullptr;
    *resultLength = static_cast<int>(size);
    return input;
}

}  // namespace NCommCompression

// ---- Channels ----------------------------------------------------------------------------

CCommDataLinkChannel::CCommDataLinkChannel(CCommDataLink* link, int channel)
    : m_pLink(link), m_iChannel(channel >= 0 && channel < static_cast<int>(CCommDataLink::ciChannels) ? channel : 0)
{
}

// Calls the link if the channel was registered, so the link must still exist then: destroy
// channels before their link.
CCommDataLinkChannel::~CCommDataLinkChannel()
{
    if (m_fRegistered && m_pLink) m_pLink->UnRegister(this);
}

void CCommDataLinkChannel::Register()
{
    if (m_pLink) m_pLink->Register(this);
    m_fRegistered = true;
}

// ---- The link ----------------------------------------------------------------------------

const unsigned long CCommDataLink::ms_ulTimeoutLengthmsec = 2000;
// Time from the end of a written frame until the link polls; the end of each further frame starts
// it again.
const unsigned long CCommDataLink::ms_ulConfirmTimeoutmsec = 5000;

namespace {

unsigned Next(unsigned sequence)
{
    return (sequence + 1) % CCommDataLink::ciSequences;
}

const CCommCRC s_cCRC;

}  // namespace

// The state is set by Reset before the physical link gets to know this object, so no event can
// meet unset counters.
CCommDataLink::CCommDataLink(CCommPhysical* physical) : CCommPhysicalEvH(physical)
{
    for (CTimeOneShot& timer : m_acRetryTimers) timer.SetHandler(this);
    m_cConfirmTimer.SetOwner(this);
    m_cConfirmTimer.SetID(ciConfirmTimer);
    m_cPollRetryTimer.SetOwner(this);
    m_cPollRetryTimer.SetID(ciPollRetryTimer);
    Reset();
    CCommPhysicalEvH::Register();
}

// A timer still running would call into the destroyed object.
CCommDataLink::~CCommDataLink()
{
    for (CTimeOneShot& timer : m_acRetryTimers) timer.Stop();
    m_cConfirmTimer.Stop();
    m_cPollRetryTimer.Stop();
}

void CCommDataLink::Register(CCommDataLinkChannel* channel)
{
    // The last channel to register for a number takes it over.
    if (channel) m_apChannels[channel->GetChannel()] = channel;
}

void CCommDataLink::UnRegister(CCommDataLinkChannel* channel)
{
    // The slot is cleared only if it still holds this channel; another one may have taken the
    // number since.
    if (channel && m_apChannels[channel->GetChannel()] == channel) m_apChannels[channel->GetChannel()] = nullptr;
}

void CCommDataLink::DataReadyToSend()
{
    NotifyWork();
}

void CCommDataLink::DataAvailable()
{
    // Only a hint for the loop: HandleRecievedPacket sets it to 0 when the physical link has no
    // packet, so a count too high cannot keep the loop running.
    ++m_uiNumRcv;
    NotifyWork();
}

// m_fSending covers a frame of the current session. Reset clears it, so the physical link is asked
// as well about a frame that it is still writing.
bool CCommDataLink::LineBusy() const
{
    return m_fSending || m_pPhysical->IsSendPending();
}

// Names the last packet taken in order, one before the expected, wrapping from 0 to ciSequences -
// 1.
unsigned CCommDataLink::AckField() const
{
    return m_uiPacketExpected == 0 ? ciSequences - 1 : m_uiPacketExpected - 1u;
}

void CCommDataLink::NotifyWork()
{
    // Calls from inside the loop (the physical link's callbacks, a channel's new data) are
    // picked up by its next step.
    if (m_fWorking) return;
    m_fWorking = true;
    for (;;) {
        bool worked = false;
        while (m_uiNumRcv > 0) worked = HandleRecievedPacket() || worked;
        // After a frame is written the line is normally busy, so the loop ends here and DataSent
        // starts it again.
        if (!LineBusy() && HandleSendPacket()) worked = true;
        if (!worked) break;
    }
    m_fWorking = false;
}

// Writes at most one frame and returns true when it dealt with something. The order matters: an
// owed reset answer goes before all else, and resends go before new data, because a receiver like
// this one takes packets only in sequence.
bool CCommDataLink::HandleSendPacket()
{
    // Nobody to take it: queued messages wait for the next PC, whose reset hands them back.
    if (!m_pPhysical->IsConnected()) return false;
    if (m_fOweResetAck) {
        m_fOweResetAck = false;
        WriteSpecialPacket(ciResetAcknowledge);
        return true;
    }
    if (m_fOwePoll) {
        m_fOwePoll = false;
        WriteSpecialPacket(ciPoll);
        return true;
    }
    // The two are equal when nothing waits to be resent; Retransmit moves m_uiNextResend back to
    // open the gap.
    if (m_uiNextResend != m_uiNextPacket) {
        const unsigned sequence = m_uiNextResend;
        m_uiNextResend = static_cast<std::uint16_t>(Next(sequence));
        WriteDataPacket(sequence);
        return true;
    }
    if (m_uiNumBuffered < ciWindow) {
        // The search starts after the channel served last, so a busy channel cannot shut out the
        // others; the last one gets its turn again at k = ciChannels.
        for (unsigned k = 1; k <= ciChannels; ++k) {
            const unsigned number = (m_uiLastChanel + k) % ciChannels;
            CCommDataLinkChannel* channel = m_apChannels[number];
            if (!channel || !channel->HasDataToSend()) continue;
            const unsigned sequence = m_uiNextPacket;
            SPacket& entry = m_asPackets[sequence];
            entry = SPacket{};
            // The entry keeps the channel's pointers, not copies. A retry reads them again, so the
            // channel must leave its data unchanged until DataSent or ResetChannel is called.
            channel->GetDataToSend(&entry.m_pFirst, &entry.m_iFirst, &entry.m_pSecond, &entry.m_iSecond);
            entry.m_iFirst = entry.m_pFirst ? std::max(entry.m_iFirst, 0) : 0;
            entry.m_iSecond = entry.m_pSecond ? std::max(entry.m_iSecond, 0) : 0;
            entry.m_uiChannel = number;
            m_uiNextPacket = static_cast<std::uint16_t>(Next(sequence));
            // Kept equal to m_uiNextPacket, or the new packet would at once look like one to be
            // resent.
            m_uiNextResend = m_uiNextPacket;
            ++m_uiNumBuffered;
            m_uiLastChanel = number;
            WriteDataPacket(sequence);
            return true;
        }
    }
    if (!m_fAckSent) {
        // An acknowledgement alone carries the next sequence number without using it up, and has
        // no data, so the receiver does not count it as a packet.
        WriteSpecialPacket(AckField() | (static_cast<unsigned>(m_uiNextPacket) << 5));
        return true;
    }
    return false;
}

void CCommDataLink::SetHead(SCommPacketHead& head, unsigned word, const char* a, int aLength, const char* b,
                            int bLength) const
{
    head.m_aucWord[0] = static_cast<unsigned char>(word & 0xFF);
    head.m_aucWord[1] = static_cast<unsigned char>((word >> 8) & 0xFF);
    unsigned short crc = 0;
    // A reliable link carries 0 in the CRC field, and the receiving side does not check it there.
    // Otherwise the CRC runs over the word and then both pieces as one text.
    if (!m_pPhysical->IsReliable()) {
        crc = s_cCRC(reinterpret_cast<const char*>(head.m_aucWord), 2, 0);
        if (aLength > 0) crc = s_cCRC(a, static_cast<unsigned>(aLength), crc);
        if (bLength > 0) crc = s_cCRC(b, static_cast<unsigned>(bLength), crc);
    }
    head.m_aucCRC[0] = static_cast<unsigned char>(crc & 0xFF);
    head.m_aucCRC[1] = static_cast<unsigned char>(crc >> 8);
}

void CCommDataLink::WriteDataPacket(unsigned sequence)
{
    SPacket& entry = m_asPackets[sequence];
    // The word holds the acknowledgement in bits 0 to 4, the sequence in 5 to 9, the channel in 10
    // to 14, and in bit 15 whether the data is compressed. It is built anew for each retry, so a
    // resent packet carries the current acknowledgement.
    unsigned word = AckField() | (sequence << 5) | (entry.m_uiChannel << 10);
    const char* a = entry.m_pFirst;
    int aLength = entry.m_iFirst;
    const char* b = entry.m_pSecond;
    int bLength = entry.m_iSecond;
    // Only the length of the second piece decides. When Compress returns null, the packet goes out
    // as it is, without bit 15.
    if (!m_pPhysical->IsFast() && bLength > 128) {
        // The entry keeps the channel's own pieces: a retry compresses again.
        int length = 0;
        const unsigned char* packed = NCommCompression::Compress(a, aLength, b, bLength, m_aucWork[0], m_aucWork[1],
                                                                 m_aucTable, &length);
        if (packed) {
            word |= 0x8000u;
            a = reinterpret_cast<const char*>(packed);
            aLength = length;
            b = nullptr;
            bLength = 0;
        }
    }
    SetHead(entry.m_sHead, word, a, aLength, b, bLength);
    // Every data packet carries the acknowledgement, so none is owed any more.
    m_fAckSent = true;
    // Set before Send, since a DataSent that came while the flag is clear would be taken for an
    // old frame's.
    m_fSending = true;
    m_acRetryTimers[sequence].Start(ms_ulTimeoutLengthmsec);
    m_cConfirmTimer.Stop();
    m_fLastSpecial = false;
    // After a refused Send the retry timer started above still runs and brings the packet round
    // again.
    if (!m_pPhysical->Send(reinterpret_cast<const char*>(&entry.m_sHead), sizeof entry.m_sHead, a, aLength, b, bLength))
        m_fSending = false;
}

bool CCommDataLink::WriteSpecialPacket(unsigned lowBits)
{
    const bool poll = lowBits == ciPoll;
    const bool acknowledge = (lowBits >> 5) != ciSpecialSequence;
    if (LineBusy()) {
        // Never over a frame being written: owed, and written once the line is free.
        if (lowBits == ciResetAcknowledge) m_fOweResetAck = true;
        else if (poll) m_fOwePoll = true;
        // A plain acknowledgement needs no note: m_fAckSent stays false, and HandleSendPacket
        // tries again.
        return false;
    }
    if (acknowledge) m_fAckSent = true;
    SetHead(m_sSpecialHead, lowBits & 0x3FFu, nullptr, 0, nullptr, 0);
    m_fSending = true;
    if (poll) {
        m_cConfirmTimer.Stop();
        // Watches over the writing of the poll only; DataSent stops it and starts the confirm
        // timer in its place.
        m_cPollRetryTimer.Start(ms_ulTimeoutLengthmsec);
    }
    m_fLastSpecial = true;
    if (!m_pPhysical->Send(reinterpret_cast<const char*>(&m_sSpecialHead), sizeof m_sSpecialHead, nullptr, 0, nullptr, 0))
        m_fSending = false;
    return true;
}

// Takes one packet and frees it on every path through done. The checks run from size over CRC to
// unpacking, so damaged data does not reach the decompressor on an unreliable link. Returns false
// only when no packet was there.
bool CCommDataLink::HandleRecievedPacket()
{
    if (!m_pPhysical->HasPacket()) {
        m_uiNumRcv = 0;
        return false;
    }
    const char* packet = m_pPhysical->GetPacketBuff();
    const int size = m_pPhysical->GetPacketSize();
    const bool reliable = m_pPhysical->IsReliable();
    const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(packet[i])); };
    const auto done = [&] {
        m_pPhysical->FreePacket();
        if (m_uiNumRcv > 0) --m_uiNumRcv;
        return true;
    };
    // The head alone is four bytes: the CRC, then the word, each low byte first.
    if (size < 4) return done();
    const unsigned word = byte(2) | (byte(3) << 8);
    if (!reliable && s_cCRC(packet + 2, static_cast<unsigned>(size - 2), 0) != (byte(0) | (byte(1) << 8))) return done();
    const char* data = packet + 4;
    int length = size - 4;
    if (word & 0x8000u) {
        int unpacked = 0;
        const unsigned char* result =
            NCommCompression::Decompress(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned>(length),
                                         m_aucWork[0], m_aucWork[1], m_aucTable, &unpacked);
        // Dropped without an acknowledgement, as if it had never come.
        if (!result) return done();
        data = reinterpret_cast<const char*>(result);
        length = unpacked;
    }
    const unsigned low = word & 0x3FFu;
    if (low == ciResetRequest) {
        // The request's own slot is freed below, once; what follows it is the new PC's.
        Reset();
        WriteSpecialPacket(ciResetAcknowledge);
        return done();
    }
    const unsigned sequence = (word >> 5) & 0x1Fu;
    if (low == ciPoll || sequence == ciSpecialSequence) return done();
    if (!reliable) {
        const unsigned ack = word & 0x1Fu;
        // True while the acknowledged number lies among the unconfirmed packets, counted round the
        // wrap. With 3 expected and 6 next, ack 4 gives offset 1 of 3 outstanding, so 3 and 4 are
        // confirmed; then 5 is expected, the offset becomes ciSequences - 1 and the loop ends. An
        // old acknowledgement falls outside in the same way.
        const auto inFlight = [&] {
            const unsigned offset = (ack + ciSequences - m_uiAckExpected) % ciSequences;
            const unsigned outstanding = (m_uiNextPacket + ciSequences - m_uiAckExpected) % ciSequences;
            return ack < ciSequences && offset < outstanding;
        };
        while (inFlight()) Confirm();
    }
    if (sequence == m_uiPacketExpected) {
        if (length > 0) {
            CCommDataLinkChannel* channel = m_apChannels[(word >> 10) & 0x1Fu];
            // The number moves on even when no channel is registered, so data for nobody is
            // acknowledged and does not block the link.
            m_uiPacketExpected = static_cast<std::uint16_t>(Next(m_uiPacketExpected));
            if (!reliable) m_fAckSent = false;
            // The data lies in the packet or in a work buffer, so the channel must use or copy it
            // during the call; the packet is freed right after.
            if (channel) channel->DataRecieved(data, length);
        }
    } else if (!reliable && length > 0) {
        // A duplicate or one out of order: the last acknowledgement goes out again.
        m_fAckSent = false;
    }
    return done();
}

// Releases the oldest unconfirmed packet. The counters change before the channel is told, so new
// data it announces finds the place in the window already free.
void CCommDataLink::Confirm()
{
    if (m_uiNumBuffered == 0) return;
    const SPacket& entry = m_asPackets[m_uiAckExpected];
    m_acRetryTimers[m_uiAckExpected].Stop();
    m_uiAckExpected = static_cast<std::uint16_t>(Next(m_uiAckExpected));
    --m_uiNumBuffered;
    m_uiRetryCount = 0;
    CCommDataLinkChannel* channel = m_apChannels[entry.m_uiChannel];
    if (channel && (entry.m_iFirst > 0 || entry.m_iSecond > 0)) channel->DataSent();
}

void CCommDataLink::DataSent()
{
    if (!m_fSending) {
        // The end of a frame begun before a reset: nothing of ours to confirm.
        NotifyWork();
        return;
    }
    // A reliable link needs no answer from the other side: the written frame counts as delivered.
    // Special packets have no entry, so they must not confirm one.
    if (m_pPhysical->IsReliable() && !m_fLastSpecial) Confirm();
    if (m_fLastSpecial) m_cPollRetryTimer.Stop();
    m_cConfirmTimer.Start(ms_ulConfirmTimeoutmsec);
    // Cleared only after Confirm, so a channel that announces new data there cannot start a frame
    // too early; the NotifyWork below sends it.
    m_fSending = false;
    NotifyWork();
}

// Comes from the retry timers of the data packets, which share this handler; the confirm and poll
// timers arrive with their id below.
void CCommDataLink::TimeExpired()
{
    Retransmit(false);
}

bool CCommDataLink::TimeExpired(unsigned long id)
{
    // With nobody connected there is no one to poll, and neither timer is started again here.
    if ((id == ciConfirmTimer || id == ciPollRetryTimer) && !m_pPhysical->IsConnected()) return false;
    if (id == ciConfirmTimer) {
        WriteSpecialPacket(ciPoll);
        return true;
    }
    Retransmit(id == ciPollRetryTimer);
    return true;
}

void CCommDataLink::Retransmit(bool pollTimer)
{
    if (m_pPhysical->IsReliable() && m_fSending) {
        // A link that loses nothing is only slow: the frame being written is not written twice.
        if (pollTimer) {
            m_cPollRetryTimer.Start(ms_ulTimeoutLengthmsec);
        } else {
            for (unsigned s = m_uiAckExpected; s != m_uiNextPacket; s = Next(s)) {
                // Timers still running keep their time; only those that ran out are started again,
                // so each unconfirmed packet stays watched.
                if (!m_acRetryTimers[s].IsRunning()) m_acRetryTimers[s].Start(ms_ulTimeoutLengthmsec);
            }
        }
        return;
    }
    // All timers stop, not just the one that ran out, because each packet starts its own again
    // when it is rewritten.
    for (CTimeOneShot& timer : m_acRetryTimers) timer.Stop();
    m_cPollRetryTimer.Stop();
    ++m_uiRetryCount;
    if (m_fLastSpecial) {
        WriteSpecialPacket(ciPoll);
        return;
    }
    m_pPhysical->ResetSend();
    m_fSending = false;
    // Goes back to the oldest unconfirmed packet. With 3, 4 and 5 unconfirmed, all three are
    // written again in that order, even if only 3 was lost.
    m_uiNextResend = m_uiAckExpected;
    NotifyWork();
}

// Puts both directions back to sequence 0 and drops unconfirmed packets without DataSent;
// ResetChannel is how their channels learn of it.
void CCommDataLink::Reset()
{
    m_pPhysical->ResetSend();
    m_fSending = false;
    for (CTimeOneShot& timer : m_acRetryTimers) timer.Stop();
    m_cConfirmTimer.Stop();
    m_cPollRetryTimer.Stop();
    m_fAckSent = true;
    m_uiAckExpected = 0;
    m_uiPacketExpected = 0;
    m_uiNextPacket = 0;
    m_uiNextResend = 0;
    m_uiRetryCount = 0;
    m_uiNumBuffered = 0;
    // The search for data begins one further on, so channel 0 comes first after a reset.
    m_uiLastChanel = ciChannels - 1;
    m_fOwePoll = false;
    m_fOweResetAck = false;
    // Last, so that a channel that announces data from ResetChannel finds the link already in its
    // starting state.
    for (CCommDataLinkChannel* channel : m_apChannels) {
        if (channel) channel->ResetChannel();
    }
}

void CCommDataLink::FillDebugStatus(char* buffer, unsigned size) const
{
    if (!buffer || size == 0) return;
    // A text longer than the buffer is cut off but still ends with a zero.
    std::snprintf(buffer, size, "link: sending %d, waiting %d, ack expected %u, expected %u, next %u, buffered %u",
                  m_fSending ? 1 : 0, m_uiNumRcv, static_cast<unsigned>(m_uiAckExpected),
                  static_cast<unsigned>(m_uiPacketExpected), static_cast<unsigned>(m_uiNextPacket),
                  static_cast<unsigned>(m_uiNumBuffered));
}
