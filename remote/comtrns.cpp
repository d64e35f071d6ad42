/*
 * Splits messages into packets for the link and joins received packets into messages. SendMessage
 * queues an item in a ring, GetDataToSend hands out its packets, and DataSent retires the oldest
 * item once all of its packets are acknowledged. DataRecieved rebuilds one message at a time, in
 * memory from GetMemory or piece by piece through NextPacketRecieved, and ends with
 * MessageRecieved. ResetChannel hands back what is queued and drops a half-received message.
 */
#include "remote/comtrns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CCommTransport::CCommTransport(CCommDataLink* link, int channel) : CCommDataLinkChannel(link, channel)
{
    Register();
}

CCommTransport::~CCommTransport() = default;

void CCommTransport::MessageSent(unsigned char, const char*, unsigned long) {}
void CCommTransport::MessageReset(unsigned char, const char*, unsigned long) {}
const char* CCommTransport::GetNextPacket(unsigned char, unsigned long)
{
    return nullptr;
}
void CCommTransport::DiscardPacket(unsigned char, const char*) {}
char* CCommTransport::GetMemory(unsigned char, unsigned long)
{
    return nullptr;
}
void CCommTransport::MessageRecieved(unsigned char, char*, unsigned long) {}
void CCommTransport::DiscardMemory(unsigned char, char*, unsigned long) {}
void CCommTransport::NextPacketRecieved(unsigned char, const char*, unsigned long) {}

// Only the pointer is queued: the body must stay valid and unchanged until MessageSent or
// MessageReset hands it back.
bool CCommTransport::SendMessage(unsigned char id, const char* body, unsigned long size)
{
    // Every body is handed whole; asking for it packet by packet is not served.
    if (IsSendQueueFull() || size > 0xFFFFFFFFul || (size > 0 && !body)) return false;
    SQueueItem& item = m_asQueue[m_uiNextQueueItem];
    item.m_ucID = id;
    item.m_uiSize = static_cast<std::uint32_t>(size);
    item.m_aucHead[0] = id;
    for (int i = 0; i < 4; ++i) item.m_aucHead[1 + i] = static_cast<unsigned char>((size >> (8 * i)) & 0xFF);
    item.m_pBody = body;
    // -1 marks the header as not yet taken, so even an empty message has something to send.
    item.m_iSent = -1;
    item.m_uiUnacknowledged = 0;
    m_uiNextQueueItem = (m_uiNextQueueItem + 1) % ciQueueEntries;
    if (m_pLink) m_pLink->DataReadyToSend();
    return true;
}

bool CCommTransport::IsSendQueueFull() const
{
    return SendQueueRoom() == 0;
}

bool CCommTransport::IsSendQueueEmpty() const
{
    return m_uiNextQueueItem == m_uiCurrentItem;
}

unsigned CCommTransport::SendQueueRoom() const
{
    // Adding ciQueueEntries keeps the difference from wrapping: next 1 and current ciQueueEntries
    // - 1 give 2. Equal indexes mean empty, so ciMaxQueued must stay below ciQueueEntries.
    const unsigned queued = (m_uiNextQueueItem + ciQueueEntries - m_uiCurrentItem) % ciQueueEntries;
    return ciMaxQueued - queued;
}

bool CCommTransport::HasBytesLeft(const SQueueItem& item) const
{
    return item.m_iSent < 0 || static_cast<std::uint32_t>(item.m_iSent) < item.m_uiSize;
}

bool CCommTransport::HasDataToSend() const
{
    // The current item may be handed out in full and only await acknowledgement, so later ones are
    // checked too.
    for (unsigned i = m_uiCurrentItem; i != m_uiNextQueueItem; i = (i + 1) % ciQueueEntries) {
        if (HasBytesLeft(m_asQueue[i])) return true;
    }
    return false;
}

// Hands out one packet per call. A body of 2 * ciPacketBody + 10 bytes goes as 5 + ciPacketBody,
// then ciPacketBody, then 10 bytes.
void CCommTransport::GetDataToSend(const char** first, int* firstLength, const char** second, int* secondLength)
{
    *first = nullptr;
    *firstLength = 0;
    *second = nullptr;
    *secondLength = 0;
    for (unsigned i = m_uiCurrentItem; i != m_uiNextQueueItem; i = (i + 1) % ciQueueEntries) {
        SQueueItem& item = m_asQueue[i];
        if (!HasBytesLeft(item)) continue;
        if (item.m_iSent < 0) {
            *first = reinterpret_cast<const char*>(item.m_aucHead);
            *firstLength = item.m_uiSize > ciPacketBody ? 5 : 1;
            item.m_iSent = 0;
        }
        const std::uint32_t sent = static_cast<std::uint32_t>(item.m_iSent);
        const std::uint32_t piece = std::min<std::uint32_t>(item.m_uiSize - sent, ciPacketBody);
        if (piece > 0) {
            *second = item.m_pBody + sent;
            *secondLength = static_cast<int>(piece);
        }
        item.m_iSent = static_cast<std::int32_t>(sent + piece);
        ++item.m_uiUnacknowledged;
        return;
    }
}

// Counts against the oldest item, so acknowledgements must come in the order the packets were
// taken.
void CCommTransport::DataSent()
{
    if (IsSendQueueEmpty()) return;
    SQueueItem& item = m_asQueue[m_uiCurrentItem];
    if (item.m_uiUnacknowledged == 0) return;
    if (--item.m_uiUnacknowledged > 0 || HasBytesLeft(item)) return;
    // Copied because the slot is free once the index moves, and MessageSent may queue new
    // messages.
    const SQueueItem done = item;
    m_uiCurrentItem = (m_uiCurrentItem + 1) % ciQueueEntries;
    MessageSent(done.m_ucID, done.m_pBody, done.m_uiSize);
}

void CCommTransport::DataRecieved(const char* data, int length)
{
    if (!data || length <= 0) return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    std::uint32_t rest = static_cast<std::uint32_t>(length);
    if (!m_fRecieving) {
        m_RcvHeader.uiID = bytes[0];
        ++bytes;
        --rest;
        // A long message's first packet carries 4 size bytes and a full ciPacketBody, so it always
        // exceeds this limit; a short message's length is its size.
        if (rest <= ciPacketBody) {
            m_RcvHeader.uiSize = rest;
        } else {
            m_RcvHeader.uiSize = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                 (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                 (static_cast<std::uint32_t>(bytes[3]) << 24);
            bytes += 4;
            rest -= 4;
        }
        m_uiRecieved = 0;
        m_fRecieving = true;
        // An oversized message is still counted to its end, so its later packets are not taken for
        // new messages.
        m_fRcvDropped = m_RcvHeader.uiSize > ciMaxMessageSize;
        m_pRcvBody = m_RcvHeader.uiSize > 0 && !m_fRcvDropped ? GetMemory(m_RcvHeader.uiID, m_RcvHeader.uiSize)
                                                              : nullptr;
    }
    const unsigned char id = m_RcvHeader.uiID;
    // m_uiRecieved never passes the announced size, so this cannot wrap. With 10 announced and 8
    // received, a packet of 5 is too long.
    if (rest > m_RcvHeader.uiSize - m_uiRecieved) {
        // More than announced: its buffer would overflow, and nothing says where the next
        // message starts but a new packet.
        AbandonReceived();
        return;
    }
    if (rest > 0 && !m_fRcvDropped) {
        if (m_pRcvBody) std::memcpy(m_pRcvBody + m_uiRecieved, bytes, rest);
        else NextPacketRecieved(id, reinterpret_cast<const char*>(bytes), rest);
    }
    m_uiRecieved += rest;
    if (m_uiRecieved < m_RcvHeader.uiSize) return;
    char* body = m_pRcvBody;
    const bool dropped = m_fRcvDropped;
    // Cleared before the callback, so a channel reset from within MessageRecieved does not discard
    // the body just handed over.
    m_fRecieving = false;
    m_fRcvDropped = false;
    m_pRcvBody = nullptr;
    if (!dropped) MessageRecieved(id, body, m_RcvHeader.uiSize);
}

void CCommTransport::AbandonReceived()
{
    char* body = m_pRcvBody;
    const bool wasReceiving = m_fRecieving;
    m_fRecieving = false;
    m_fRcvDropped = false;
    m_pRcvBody = nullptr;
    // A message taken in pieces has no body here, so its service is not told.
    if (wasReceiving && body) DiscardMemory(m_RcvHeader.uiID, body, m_RcvHeader.uiSize);
}

void CCommTransport::ResetChannel()
{
    // Only what was queued before: a service may queue anew from MessageReset.
    const unsigned end = m_uiNextQueueItem;
    while (m_uiCurrentItem != end) {
        // Copied and stepped over first, since MessageReset may queue into the freed slot.
        const SQueueItem item = m_asQueue[m_uiCurrentItem];
        m_uiCurrentItem = (m_uiCurrentItem + 1) % ciQueueEntries;
        MessageReset(item.m_ucID, item.m_pBody, item.m_uiSize);
    }
    AbandonReceived();
}

void CCommTransport::FillDebugStatus(char* buffer, unsigned size) const
{
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "channel %d: %u queued, receiving %d (%lu of %lu)", m_iChannel,
                  ciMaxQueued - SendQueueRoom(), m_fRecieving ? 1 : 0, static_cast<unsigned long>(m_uiRecieved),
                  static_cast<unsigned long>(m_RcvHeader.uiSize));
}
