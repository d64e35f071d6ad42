// The log ring: reserving over old records, numbering, confirming and clearing, and the
// front-end records that the unit's analyzer and controller write through it.

#include "remote/scr8537m.h"
#include "remote/scrlogm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Exercises a ring of numbered log records kept in a fixed buffer, then the handler that writes
// front-end messages into such a ring. A test reserves space with GetNextLog, fills the record in
// place, publishes it with StoreNextLog, and then takes a copy with CopyData, whose first argument
// also confirms records up to a number. The copy is walked by the length field of each record, and
// the numbers found are compared with what the ring reports as its oldest and next. The ring tests
// build a fresh ring over the fixture's lock and, except where the ring allocates its own, the
// fixture's buffer.
struct SCopied {
    unsigned short m_usBytes;
    std::vector<unsigned short> m_ausNumbers;
};

class LogRingTest : public ::testing::Test {
protected:
    // Stores one record of that many values, its code the value count; its values count up.
    unsigned short Add(CScrLogMonitor& ring, unsigned short values, unsigned short code = 0)
    {
        // A successful reservation holds the ring's lock until StoreNextLog, so nothing between
        // the two may call GetNextLog again. A null return holds nothing and needs no store.
        SScrLogRecord* record = ring.GetNextLog(values);
        EXPECT_NE(record, nullptr);
        if (record == nullptr) return 0;
        EXPECT_EQ(record->m_usLength, 16 + 4 * values);
        record->m_ulTime = 0;
        record->m_usCode = code;
        record->m_usKind = SScrLogRecord::cusKindScript;
        record->m_usCount = 1;
        for (unsigned short i = 0; i < values; ++i) {
            const std::uint32_t word = i;
            std::memcpy(record->Values() + 4 * i, &word, 4);
        }
        // Must be read before the store: until then the next number is the one this record will
        // carry, afterwards it belongs to the record after it.
        const unsigned short number = ring.GetNextNumber();
        ring.StoreNextLog();
        return number;
    }

    // Copies the ring out (confirming up to k) and walks the copy by its length fields.
    SCopied Copy(CScrLogMonitor& ring, unsigned short k)
    {
        // CopyData allocates the array and leaves it to the caller to delete. An empty ring still
        // gives a non-null pointer, with a size of 0.
        char* data = nullptr;
        SCopied copied{ring.CopyData(k, &data), {}};
        std::unique_ptr<char[]> owner(data);
        EXPECT_NE(data, nullptr);
        unsigned offset = 0;
        while (offset < copied.m_usBytes) {
            SScrLogRecord head;
            std::memcpy(&head, data + offset, sizeof head);
            EXPECT_GE(head.m_usLength, 16);
            // A length below the 16-byte header is corrupt, and a length of 0 would keep the walk
            // at the same offset for ever.
            if (head.m_usLength < 16) break;
            copied.m_ausNumbers.push_back(head.m_usNumber);
            offset += head.m_usLength;
        }
        EXPECT_EQ(offset, copied.m_usBytes);
        return copied;
    }

    CSemaphore m_lock;
    // Aligned to 4 because records are filled through a record pointer into these bytes, and their
    // lengths, 16 + 4 * values, are multiples of 4. Several tests give the ring a smaller size so
    // that it wraps early.
    alignas(4) char m_acBuffer[16384];
};

TEST_F(LogRingTest, AFullRingTakesTheNextRecordAtItsStartAndDropsTwo)
{
    CScrLogMonitor ring(m_lock, m_acBuffer, sizeof m_acBuffer);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_TRUE(ring.IsChanged());
    // 1024 records of 16 bytes fill the 16384 bytes exactly, so the next one has to overwrite.
    for (int i = 0; i < 1024; ++i) Add(ring, 0);
    EXPECT_EQ(ring.GetOldestNumber(), 0);
    EXPECT_EQ(Copy(ring, 0).m_usBytes, 16384);

    ring.ClearChanged();
    EXPECT_EQ(Add(ring, 0), 1024);
    EXPECT_TRUE(ring.IsChanged());
    // Records 0 and 1 are gone although the new one needs the space of one; 2 to 1024 remain,
    // which is 1023 records.
    EXPECT_EQ(ring.GetOldestNumber(), 2);
    const SCopied copied = Copy(ring, 0);
    ASSERT_EQ(copied.m_ausNumbers.size(), 1023u);
    EXPECT_EQ(copied.m_ausNumbers.front(), 2);
    EXPECT_EQ(copied.m_ausNumbers.back(), 1024);
    // The newest record sits at the buffer's start.
    SScrLogRecord head;
    std::memcpy(&head, m_acBuffer, sizeof head);
    EXPECT_EQ(head.m_usNumber, 1024);
}

TEST_F(LogRingTest, RecordsOfMixedLengthsKeepTheNewestInOrderAcrossManyWraps)
{
    // Since 7 and 40 share no factor, the value counts run through 0 to 39, giving records of 16
    // to 172 bytes. The wrap point thus keeps falling at different places in the 1000 bytes.
    CScrLogMonitor ring(m_lock, m_acBuffer, 1000);
    unsigned short last = 0;
    for (int i = 0; i < 5000; ++i) {
        const unsigned short values = static_cast<unsigned short>((i * 7) % 40);
        last = Add(ring, values);
        const SCopied copied = Copy(ring, 0);
        ASSERT_FALSE(copied.m_ausNumbers.empty());
        ASSERT_EQ(copied.m_ausNumbers.back(), last);
        ASSERT_LT(copied.m_usBytes, 1000);
        EXPECT_EQ(copied.m_ausNumbers.front(), ring.GetOldestNumber());
        for (std::size_t k = 1; k < copied.m_ausNumbers.size(); ++k)
            ASSERT_EQ(static_cast<unsigned short>(copied.m_ausNumbers[k - 1] + 1),
                      copied.m_ausNumbers[k]);
    }
}

TEST_F(LogRingTest, CopyConfirmsOnlyANumberInsideTheStoredRange)
{
    struct SCase {
        const char* m_szWhat;
        unsigned short m_usConfirm;
        unsigned short m_usFirstLeft;
    };
    // Records 0 to 9 stored.
    const SCase cases[] = {
        {"a stored record", 4, 4},
        {"the newest", 9, 9},
        {"the oldest", 0, 0},
        {"the next number", 10, 0},
        {"beyond the next", 200, 0},
        {"before the oldest (modulo)", 65535, 0},
    };
    // Confirming n releases the records before n and keeps n itself: 4 leaves 4 to 9, six records.
    // A number outside 0 to 9 releases nothing, and 65535 must not be taken for a number below 0.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        CScrLogMonitor ring(m_lock, m_acBuffer, sizeof m_acBuffer);
        for (int i = 0; i < 10; ++i) Add(ring, 2);
        const SCopied copied = Copy(ring, c.m_usConfirm);
        ASSERT_FALSE(copied.m_ausNumbers.empty());
        EXPECT_EQ(copied.m_ausNumbers.front(), c.m_usFirstLeft);
        EXPECT_EQ(copied.m_ausNumbers.size(), 10u - c.m_usFirstLeft);
        EXPECT_EQ(ring.GetOldestNumber(), c.m_usFirstLeft);
    }
}

TEST_F(LogRingTest, ClearingEmptiesTheRingAndNumberingGoesOn)
{
    CScrLogMonitor ring(m_lock, m_acBuffer, sizeof m_acBuffer);
    for (int i = 0; i < 3; ++i) Add(ring, 1);
    ring.ClearAllMessages();
    EXPECT_TRUE(ring.IsEmpty());
    // With nothing stored, the oldest number equals the next one, here 3.
    EXPECT_EQ(ring.GetOldestNumber(), 3);
    EXPECT_EQ(Copy(ring, 0).m_usBytes, 0);
    EXPECT_EQ(Add(ring, 0), 3);
    const SCopied copied = Copy(ring, 0);
    ASSERT_EQ(copied.m_ausNumbers.size(), 1u);
    EXPECT_EQ(copied.m_ausNumbers[0], 3);
}

TEST_F(LogRingTest, NumbersWrapAt65536AndConfirmingAcrossTheWrapWorks)
{
    CScrLogMonitor ring(m_lock, m_acBuffer, 256);
    // The ring has room for 16 such records, so it has wrapped many times by now and ends with
    // 65533 as its newest.
    for (int i = 0; i < 65534; ++i) Add(ring, 0);
    for (int i = 0; i < 4; ++i) Add(ring, 0);  // 65534, 65535, 0, 1
    const SCopied all = Copy(ring, 65534);
    EXPECT_EQ(all.m_ausNumbers, (std::vector<unsigned short>{65534, 65535, 0, 1}));
    // Confirming 0 releases 65534 and 65535, which are older despite being larger; a plain
    // comparison of the numbers would get this wrong.
    const SCopied rest = Copy(ring, 0);
    EXPECT_EQ(rest.m_ausNumbers, (std::vector<unsigned short>{0, 1}));
}

TEST_F(LogRingTest, ARecordThatCannotFitIsRefusedWithoutTakingTheLock)
{
    CScrLogMonitor ring(m_lock, m_acBuffer, 64);
    EXPECT_EQ(ring.GetNextLog(12), nullptr);  // 64 bytes: never fits beside the oldest
    EXPECT_NE(ring.GetNextLog(11), nullptr);  // 60 bytes
    // Closes the reservation made above; without it the next Add would wait on the lock.
    ring.StoreNextLog();
    EXPECT_EQ(Add(ring, 11), 1);  // the lock was free again
    EXPECT_EQ(ring.GetOldestNumber(), 1);
}

TEST_F(LogRingTest, AnOwnBufferIsAllocatedAndFreed)
{
    CScrLogMonitor ring(m_lock, nullptr, 512);
    // 100 records of 28 bytes are 2800 bytes, so the allocated 512 are wrapped several times.
    for (int i = 0; i < 100; ++i) Add(ring, 3);
    EXPECT_FALSE(Copy(ring, 0).m_ausNumbers.empty());
}

class FrontEndLogTest : public ::testing::Test {
protected:
    CSemaphore m_lock;
    // Built on m_lock, so it must stay declared after it, and m_pSystem after both.
    CEventGroup m_events{m_lock};
    std::unique_ptr<CScrSystemArm> m_pSystem = std::make_unique<CScrSystemArm>(m_events, 1);
};

TEST_F(FrontEndLogTest, MessagesAreKindSevenRecordsOfSixteenOrTwentyBytes)
{
    CFrontEndLogHandler handler(*m_pSystem);
    ILogHandler& log = handler;
    log.SendLogMessage(eLogFillFailure);
    log.SendLogMessage(eLogCalibrationNotRead, 0xBEEF);
    char* data = nullptr;
    const unsigned short bytes = m_pSystem->GetLogMonitor().CopyData(0, &data);
    std::unique_ptr<char[]> owner(data);
    ASSERT_EQ(bytes, 16 + 20);
    SScrLogRecord first;
    SScrLogRecord second;
    std::memcpy(&first, data, 16);
    std::memcpy(&second, data + 16, 16);
    EXPECT_EQ(first.m_usLength, 16);
    EXPECT_EQ(first.m_usNumber, 0);
    EXPECT_EQ(first.m_ulTime, 0u);
    EXPECT_EQ(first.m_usCode, 1);
    EXPECT_EQ(first.m_usKind, 7);
    EXPECT_EQ(first.m_usCount, 0);
    EXPECT_EQ(second.m_usLength, 20);
    EXPECT_EQ(second.m_usNumber, 1);
    EXPECT_EQ(second.m_usCode, 10);
    EXPECT_EQ(second.m_usKind, 7);
    std::uint32_t value = 0;
    // The value follows the second header: 16 bytes of first record plus 16 of header is offset
    // 32.
    std::memcpy(&value, data + 32, 4);
    EXPECT_EQ(value, 0xBEEFu);

    log.ClearMessages();
    EXPECT_TRUE(m_pSystem->GetLogMonitor().IsEmpty());
    EXPECT_EQ(m_pSystem->GetLogMonitor().GetNextNumber(), 2);
}

TEST_F(FrontEndLogTest, TheScriptHooksKeepTheProcesssUnitLink)
{
    CScrScript8537::Init();
    CScrScript8537 script(*m_pSystem);
    EXPECT_EQ(&script.GetSystem(), m_pSystem.get());
    // The address serves purely as a distinct pointer to compare; it is not dereferenced here.
    auto* unit = reinterpret_cast<CAMControlBase*>(&script);
    script.SetAMControl(unit);
    EXPECT_EQ(CScrScript8537::GetAMControl(), unit);
    // The link is static and outlives this script object, so it is cleared before the test ends.
    script.SetAMControl(nullptr);
    EXPECT_EQ(CScrScript8537::GetAMControl(), nullptr);
}

}  // namespace
