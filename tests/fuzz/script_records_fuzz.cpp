// A byte-coded run of what the PC and a script can cause on a unit's log ring and recorded
// data, both over memory with guard bytes: log records of 0 to 3 values, copies and confirms
// of the log, clearing it, table counts and layouts, points with any number of values, the
// script's start and end, and block copies. Every log copy walks by its lengths to its exact end
// with consecutive numbers, every block copy is at most a block and its head gives its size,
// and the guard bytes stay as they were.
#include "foundation/semaphore.h"
#include "remote/scrdata.h"
#include "remote/scrlogm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/sem.h>

namespace {

constexpr std::size_t cGuardBytes = 64;
constexpr unsigned char cGuard = 0xC3;
constexpr unsigned short cLogSize = 1024;
constexpr unsigned short cBlocks = 16;

void Check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "script_records: %s\n", what);
    std::abort();
}

// Memory with guards on both sides.
struct SGuarded {
    explicit SGuarded(std::size_t bytes) : m_uiBytes(bytes), m_pAll(new (std::align_val_t(16)) char[bytes + 2 * cGuardBytes]) {}
    ~SGuarded() { ::operator delete[](m_pAll, std::align_val_t(16)); }
    void Fill() { std::memset(m_pAll, cGuard, m_uiBytes + 2 * cGuardBytes); }
    char* Memory() const { return m_pAll + cGuardBytes; }
    bool Intact() const
    {
        for (std::size_t i = 0; i < cGuardBytes; ++i)
            if (static_cast<unsigned char>(m_pAll[i]) != cGuard ||
                static_cast<unsigned char>(m_pAll[cGuardBytes + m_uiBytes + i]) != cGuard)
                return false;
        return true;
    }
    std::size_t m_uiBytes;
    char* m_pAll;
};

// Reads the input front to back; 0 past its end.
class CReader {
public:
    CReader(const std::uint8_t* data, std::size_t size) : m_pData(data), m_uiSize(size) {}
    bool More() const { return m_uiPos < m_uiSize; }
    std::uint8_t Byte() { return m_uiPos < m_uiSize ? m_pData[m_uiPos++] : 0; }
    std::uint16_t Word()
    {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_uiSize;
    std::size_t m_uiPos = 0;
};

void CheckLogCopy(const char* copy, unsigned short size)
{
    std::size_t pos = 0;
    bool first = true;
    std::uint16_t expected = 0;
    while (pos < size) {
        Check(size - pos >= sizeof(SScrLogRecord), "a log copy ends inside a record head");
        SScrLogRecord head;
        std::memcpy(&head, copy + pos, sizeof head);
        Check(head.m_usLength >= sizeof head && (head.m_usLength - sizeof head) % 4 == 0,
              "a log record with a bad length");
        Check(head.m_usLength <= size - pos, "a log record runs past its copy");
        Check(first || head.m_usNumber == expected, "log record numbers not consecutive");
        expected = static_cast<std::uint16_t>(head.m_usNumber + 1);
        first = false;
        pos += head.m_usLength;
    }
    Check(pos == size, "a log copy does not end at its last record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSemaphore lock;
    static SGuarded logMemory(cLogSize);
    static SGuarded pool(CScrRecBlockSet::MemoryBytes(cBlocks));
    logMemory.Fill();
    pool.Fill();
    {
        CScrLogMonitor log(lock, logMemory.Memory(), cLogSize);
        CScrRecBlockSet set(cBlocks, lock, pool.Memory());
        float values[300];
        for (int i = 0; i < 300; ++i) values[i] = static_cast<float>(i);

        CReader in(data, size);
        while (in.More()) {
            switch (in.Byte() % 10) {
            case 0: {
                const unsigned short count = in.Byte() % 4;
                SScrLogRecord* record = log.GetNextLog(count);
                Check(record != nullptr, "no room for a small record");
                record->m_ulTime = 0;
                record->m_usCode = in.Byte();
                record->m_usKind = SScrLogRecord::cusKindScript;
                record->m_usCount = 1;
                std::memset(record->Values(), 0x11, 4u * count);
                log.StoreNextLog();
                break;
            }
            case 1: {
                char* copy = nullptr;
                const unsigned short bytes = log.CopyData(in.Word(), &copy);
                const std::unique_ptr<char[]> owned(copy);
                CheckLogCopy(copy, bytes);
                break;
            }
            case 2:
                log.ClearAllMessages();
                break;
            case 3:
                set.SetNumTables(in.Byte());
                break;
            case 4: {
                const unsigned short table = in.Byte() % 130;
                set.SetupTable(table, in.Word() % 300);
                break;
            }
            case 5: {
                const unsigned short table = in.Byte() % 130;
                set.AddPoint(table, values, static_cast<unsigned short>(in.Word() % 300));
                break;
            }
            case 6:
                set.Done();
                break;
            case 7:
                set.Start();
                break;
            case 8: {
                const unsigned short table = in.Byte() % 130;
                char* copy = nullptr;
                const unsigned short bytes = set.CopyBlock(table, in.Word(), &copy);
                const std::unique_ptr<char[]> owned(copy);
                Check(bytes >= sizeof(SScrRecBlockHead) && bytes <= CScrRecBlock::cusBlockSize,
                      "a block copy of a bad size");
                SScrRecBlockHead head;
                std::memcpy(&head, copy, sizeof head);
                Check(CScrRecBlock::CalcSize(head.m_usSignals, head.m_usPoints) == bytes,
                      "a block's head does not give its size");
                break;
            }
            default: {
                // Many points at once, so that blocks fill and rings turn.
                const unsigned short table = in.Byte() % 130;
                const unsigned count = in.Byte();
                for (unsigned i = 0; i < count * 2u; ++i) set.AddPoint(table, values, 3);
                break;
            }
            }
            Check(logMemory.Intact() && pool.Intact(), "guard bytes overwritten");
            Check(::semctl(lock.Id(), 0, GETVAL) == 1, "the lock left taken");
        }
    }
    Check(logMemory.Intact() && pool.Intact(), "guard bytes overwritten at the end");
    return 0;
}
