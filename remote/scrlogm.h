#pragma once
// A ring of numbered variable-length log records over a fixed buffer, shared by two processes
// under a semaphore: the unit's process writes records, the PC's script channel copies and
// confirms them. Positions are offsets into the buffer, numbers count modulo 65536.

#include "foundation/semaphore.h"

#include <cstddef>
#include <cstdint>

// The head of a log record; the record's 4-byte values follow it.
struct SScrLogRecord {
    // 16 + 4 x the number of values.
    std::uint16_t m_usLength;
    // Given when the record is stored.
    std::uint16_t m_usNumber;
    // Milliseconds since the script started; 0 outside scripts.
    std::uint32_t m_ulTime;
    std::uint16_t m_usCode;
    std::uint16_t m_usKind;
    std::uint16_t m_usCount;
    std::uint16_t m_usReserved;

    // Record kinds.
    static constexpr std::uint16_t cusKindScript = 1;
    static constexpr std::uint16_t cusKindStart = 6;
    static constexpr std::uint16_t cusKindFrontEnd = 7;

    unsigned char* Values() { return reinterpret_cast<unsigned char*>(this + 1); }
};
static_assert(sizeof(SScrLogRecord) == 16);
static_assert(offsetof(SScrLogRecord, m_usNumber) == 2);
static_assert(offsetof(SScrLogRecord, m_ulTime) == 4);
static_assert(offsetof(SScrLogRecord, m_usCode) == 8);
static_assert(offsetof(SScrLogRecord, m_usKind) == 10);
static_assert(offsetof(SScrLogRecord, m_usCount) == 12);

class CScrLogMonitor {
public:
    // An empty ring over the buffer (4-byte aligned), numbering from 0. A null buffer makes the
    // monitor allocate one of that size itself.
    CScrLogMonitor(CSemaphore& lock, char* buffer, unsigned short size);
    // Frees the buffer only when it allocated it; one in shared memory is left alone.
    ~CScrLogMonitor();
    CScrLogMonitor(const CScrLogMonitor&) = delete;
    CScrLogMonitor& operator=(const CScrLogMonitor&) = delete;

    // Takes the lock and reserves the next record with room for that many 4-byte values,
    // dropping the oldest records it would overwrite; the length is filled in. The lock stays
    // taken until StoreNextLog. A record that could never fit in the ring gives null, the lock
    // not taken.
    SScrLogRecord* GetNextLog(unsigned short values);
    // Numbers and commits the reserved record, marks the ring changed, releases the lock.
    void StoreNextLog();

    // Caller holds the lock: removes the records numbered before k, when k lies after the
    // oldest number and before the next number; otherwise nothing.
    void RemoveLogsUpTo(unsigned short k);
    // Under the lock: removes the records before k as above, then copies every remaining record,
    // oldest first, into a new buffer for the caller (delete[]); returns its byte count.
    unsigned short CopyData(unsigned short k, char** out);
    // Under the lock: removes every record; numbering goes on.
    void ClearAllMessages();

    unsigned short GetOldestNumber() const { return m_usOldestNumber; }
    unsigned short GetNextNumber() const { return m_usNextNumber; }
    bool IsEmpty() const { return m_usOldest == m_usWrite; }
    bool IsChanged() const { return m_fChanged; }
    void ClearChanged() { m_fChanged = false; }
    unsigned short Size() const { return m_usSize; }

private:
    SScrLogRecord* At(unsigned short position) const
    {
        return reinterpret_cast<SScrLogRecord*>(m_pBuffer + position);
    }
    // Drops the oldest record.
    void DropOldest();
    // Bytes held between the oldest record and the write position.
    unsigned Held() const;

    char* m_pBuffer;
    unsigned short m_usSize;
    bool m_fOwnsBuffer;
    unsigned short m_usOldest;
    unsigned short m_usWrite;
    // Where the records stop before the ring continues at the buffer's start.
    unsigned short m_usWrap;
    unsigned short m_usOldestNumber;
    unsigned short m_usNextNumber;
    CSemaphore* m_pLock;
    bool m_fChanged;
};
