/*
 * Packs records one after another into a buffer and starts again at its front when the next one
 * does not fit before the end. GetNextLog takes the lock and makes room, the caller fills the
 * record, and StoreNextLog numbers it and lets go. CopyData drops what the reader has confirmed
 * and hands out the rest, which stays in the ring until it is confirmed, cleared or overwritten.
 */
#include "remote/scrlogm.h"

#include <cstring>

CScrLogMonitor::CScrLogMonitor(CSemaphore& lock, char* buffer, unsigned short size)
    : m_pBuffer(buffer),
      m_usSize(size),
      m_fOwnsBuffer(buffer == nullptr),
      m_usOldest(0),
      m_usWrite(0),
      m_usWrap(size),
      m_usOldestNumber(0),
      m_usNextNumber(0),
      m_pLock(&lock),
      m_fChanged(true)
{
    if (m_fOwnsBuffer) m_pBuffer = new char[size];
}

CScrLogMonitor::~CScrLogMonitor()
{
    if (m_fOwnsBuffer) delete[] m_pBuffer;
}

void CScrLogMonitor::DropOldest()
{
    m_usOldest = static_cast<unsigned short>(m_usOldest + At(m_usOldest)->m_usLength);
    // The records past the write position end at the wrap mark; the rest start at the front.
    if (m_usOldest > m_usWrite && m_usOldest >= m_usWrap) m_usOldest = 0;
    m_usOldestNumber = IsEmpty() ? m_usNextNumber : At(m_usOldest)->m_usNumber;
    m_fChanged = true;
}

unsigned CScrLogMonitor::Held() const
{
    if (m_usOldest <= m_usWrite) return static_cast<unsigned>(m_usWrite - m_usOldest);
    return static_cast<unsigned>(m_usWrap - m_usOldest) + m_usWrite;
}

SScrLogRecord* CScrLogMonitor::GetNextLog(unsigned short values)
{
    const unsigned length = sizeof(SScrLogRecord) + 4u * values;
    // The write position never catches up with the oldest record: one record is less than the ring.
    if (length >= m_usSize) return nullptr;
    m_pLock->Obtain();
    if (m_usWrite + length <= m_usSize) {
        while (m_usOldest > m_usWrite && static_cast<unsigned>(m_usOldest - m_usWrite) <= length) DropOldest();
    } else {
        // Past the end: the records still beyond the write position go first, then the ring
        // continues at the start.
        while (m_usOldest > m_usWrite) DropOldest();
        if (IsEmpty()) {
            m_usOldest = 0;
        } else {
            // With 64 bytes and three 20-byte records the mark goes to 60, the records at 0 and 20
            // are dropped, and the new one takes bytes 0 to 19.
            m_usWrap = m_usWrite;
            while (!IsEmpty() && m_usOldest <= length) DropOldest();
            if (IsEmpty()) m_usOldest = 0;
        }
        m_usWrite = 0;
    }
    SScrLogRecord* record = At(m_usWrite);
    record->m_usLength = static_cast<std::uint16_t>(length);
    return record;
}

void CScrLogMonitor::StoreNextLog()
{
    SScrLogRecord* record = At(m_usWrite);
    record->m_usNumber = m_usNextNumber;
    // Must come before the write position moves, while an empty ring can still be recognised.
    if (IsEmpty()) m_usOldestNumber = m_usNextNumber;
    ++m_usNextNumber;
    m_usWrite = static_cast<unsigned short>(m_usWrite + record->m_usLength);
    m_fChanged = true;
    m_pLock->Release();
}

void CScrLogMonitor::RemoveLogsUpTo(unsigned short k)
{
    // The 16-bit differences survive the number wrap: with oldest 65534, next 3 and k = 1, 3 of
    // the 5 records go. A k before the oldest gives a large difference and removes nothing.
    const unsigned short ahead = static_cast<unsigned short>(k - m_usOldestNumber);
    const unsigned short held = static_cast<unsigned short>(m_usNextNumber - m_usOldestNumber);
    if (ahead == 0 || ahead >= held) return;
    for (unsigned short i = 0; i < ahead && !IsEmpty(); ++i) DropOldest();
}

unsigned short CScrLogMonitor::CopyData(unsigned short k, char** out)
{
    m_pLock->Obtain();
    RemoveLogsUpTo(k);
    const unsigned total = Held();
    // An empty ring still gives a buffer, of length zero, that the caller must free.
    char* copy = new char[total];
    unsigned done = 0;
    if (m_usOldest > m_usWrite) {
        std::memcpy(copy, m_pBuffer + m_usOldest, static_cast<std::size_t>(m_usWrap - m_usOldest));
        done = static_cast<unsigned>(m_usWrap - m_usOldest);
        std::memcpy(copy + done, m_pBuffer, m_usWrite);
    } else {
        std::memcpy(copy, m_pBuffer + m_usOldest, total);
    }
    m_pLock->Release();
    *out = copy;
    return static_cast<unsigned short>(total);
}

void CScrLogMonitor::ClearAllMessages()
{
    m_pLock->Obtain();
    m_usOldest = m_usWrite;
    m_usOldestNumber = m_usNextNumber;
    m_fChanged = true;
    m_pLock->Release();
}
