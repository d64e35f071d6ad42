/*
 * Stands in for a physical link by keeping each accepted packet and holding it pending until its
 * completion is reported. One packet can be pending at a time: Send sets the flag, CompleteSend
 * clears it and tells the layer above. In the other direction, Deliver copies a packet into a
 * receive slot and announces its size.
 */
#include "support/recording_physical.h"

#include "remote/comcrc.h"

#include <cstring>

bool CRecordingPhysical::Send(const char* a, int aLength, const char* b, int bLength, const char* c, int cLength)
{
    if (m_fPending || !m_fConnected) {
        ++m_ulRefused;
        return false;
    }
    std::string packet;
    if (aLength > 0) packet.append(a, static_cast<std::size_t>(aLength));
    if (bLength > 0) packet.append(b, static_cast<std::size_t>(bLength));
    if (cLength > 0) packet.append(c, static_cast<std::size_t>(cLength));
    m_aszWritten.push_back(packet);
    m_fPending = true;
    m_fBegun = false;
    // Completes only after the packet is marked pending, as CompleteSend does nothing otherwise;
    // the notification then runs before Send returns.
    if (m_fAutoComplete) CompleteSend();
    return true;
}

void CRecordingPhysical::ResetSend()
{
    if (!m_fBegun) m_fPending = false;
}

bool CRecordingPhysical::CompleteSend()
{
    if (!m_fPending) return false;
    // Cleared before the notification, so that a handler that sends its next packet from inside it
    // is not refused.
    m_fPending = false;
    m_fBegun = false;
    NotifyDataSent();
    return true;
}

std::vector<unsigned> CRecordingPhysical::HeadWords() const
{
    std::vector<unsigned> words;
    for (const std::string& p : m_aszWritten) {
        // The head word is bytes 2 and 3, low byte first: 0x34 0x12 gives 0x1234. A packet too
        // short for one gives 0xFFFFFFFF, which no 16-bit word can equal.
        words.push_back(p.size() < 4 ? 0xFFFFFFFFu
                                     : static_cast<unsigned char>(p[2]) | (static_cast<unsigned char>(p[3]) << 8));
    }
    return words;
}

bool CRecordingPhysical::Deliver(const std::string& packet)
{
    if (packet.size() > ciSlotData) return false;
    char* slot = GetRecieveBuff();
    if (!slot) return false;
    if (!packet.empty()) std::memcpy(slot, packet.data(), packet.size());
    NotifyDataAvailable(static_cast<int>(packet.size()));
    return true;
}

namespace {

std::string Packet(unsigned headWord, const std::string& data, bool checked)
{
    std::string p(4, '\0');
    p[2] = static_cast<char>(headWord & 0xFF);
    p[3] = static_cast<char>((headWord >> 8) & 0xFF);
    p += data;
    if (checked) {
        // The CRC starts at byte 2, so it covers the head word and data but not its own two bytes.
        const unsigned short crc = CCommCRC()(p.data() + 2, static_cast<unsigned>(p.size() - 2), 0);
        p[0] = static_cast<char>(crc & 0xFF);
        p[1] = static_cast<char>(crc >> 8);
    }
    return p;
}

}  // namespace

std::string ReliablePacket(unsigned headWord, const std::string& data)
{
    return Packet(headWord, data, false);
}

std::string CheckedPacket(unsigned headWord, const std::string& data)
{
    return Packet(headWord, data, true);
}
