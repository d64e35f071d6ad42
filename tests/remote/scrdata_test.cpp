// Recorded data: tables over the block pool kept as rings, the spare block, heads and copies,
// points cut to their table, and the recording task sampling in virtual time.

#include "platform/host/sandbox.h"
#include "remote/scrctrl.h"
#include "remote/scrdata.h"
#include "remote/scrrec.h"
#include "support/child_process.h"
#include "support/script_waiter.h"
#include "support/step_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/sem.h>
#include <vector>

namespace {

constexpr unsigned char cGuard = 0xA5;
constexpr std::size_t cGuardBytes = 64;

// A block set over memory with guard bytes on both sides.
class CGuardedSet {
public:
    explicit CGuardedSet(CSemaphore& lock, unsigned short blocks = 256)
        : m_uiBytes(CScrRecBlockSet::MemoryBytes(blocks)),
          m_pMemory(new (std::align_val_t(16)) char[m_uiBytes + 2 * cGuardBytes])
    {
        std::memset(m_pMemory, cGuard, m_uiBytes + 2 * cGuardBytes);
        m_pSet = new (&m_storage) CScrRecBlockSet(blocks, lock, Memory());
    }
    ~CGuardedSet()
    {
        m_pSet->~CScrRecBlockSet();
        ::operator delete[](m_pMemory, std::align_val_t(16));
    }
    char* Memory() const { return m_pMemory + cGuardBytes; }
    std::size_t Bytes() const { return m_uiBytes; }
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < cGuardBytes; ++i)
            if (static_cast<unsigned char>(m_pMemory[i]) != cGuard ||
                static_cast<unsigned char>(m_pMemory[cGuardBytes + m_uiBytes + i]) != cGuard)
                return false;
        return true;
    }
    CScrRecBlockSet* operator->() const { return m_pSet; }
    CScrRecBlockSet& operator*() const { return *m_pSet; }

private:
    std::size_t m_uiBytes;
    char* m_pMemory;
    alignas(CScrRecBlockSet) unsigned char m_storage[sizeof(CScrRecBlockSet)];
    CScrRecBlockSet* m_pSet;
};

SScrRecBlockHead HeadOf(const char* block)
{
    SScrRecBlockHead head;
    std::memcpy(&head, block, sizeof head);
    return head;
}

class RecordedDataTest : public ::testing::Test {
protected:
    NPlatform::Host::CVirtualTime m_time;
    CSemaphore m_lock;
    CGuardedSet m_set{m_lock};
    // The lock is free: taken and given back at once.
    bool LockFree()
    {
        const int value = ::semctl(m_lock.Id(), 0, GETVAL);
        return value == 1;
    }
};

TEST_F(RecordedDataTest, OneTableOfTwoSignalsKeepsTheNewest256BlocksAsARing)
{
    m_set->Start();
    m_set->SetNumTables(1);
    m_set->SetupTable(0, 2);
    const float values[2] = {1.0f, 2.0f};
    for (int i = 0; i < 256 * 84; ++i) m_set->AddPoint(0, values, 2);
    EXPECT_EQ(m_set->GetMinBlockNum(0), 0);
    EXPECT_EQ(m_set->GetMaxBlockNum(0), 255);
    EXPECT_EQ(m_set->GetNumPoints(0), 84);
    // Point 21,505 opens block 256 in block 0's slot.
    m_set->AddPoint(0, values, 2);
    EXPECT_EQ(m_set->GetMinBlockNum(0), 1);
    EXPECT_EQ(m_set->GetMaxBlockNum(0), 256);
    EXPECT_EQ(m_set->GetNumPoints(0), 1);
    char* copy = nullptr;
    const unsigned short size = m_set->CopyBlock(0, 256, &copy);
    const std::unique_ptr<char[]> owned(copy);
    ASSERT_EQ(size, CScrRecBlock::CalcSize(2, 1));
    const SScrRecBlockHead head = HeadOf(copy);
    EXPECT_EQ(head.m_usBlock, 256);
    EXPECT_EQ(head.m_usPoints, 1);
    EXPECT_EQ(head.m_usComplete, 0);
    EXPECT_TRUE(m_set.GuardsIntact());
}

TEST_F(RecordedDataTest, TableCountIsCutTo128AndAnEqualCountChangesNothing)
{
    m_set->Start();
    m_set->SetNumTables(200);
    EXPECT_EQ(m_set->GetNumTables(), 128);
    m_set->SetupTable(127, 1);
    const float value = 5.0f;
    // Table 127 has two blocks: the third opens in the first's slot.
    const unsigned short perBlock = (1024 - 12) / 8;
    for (int i = 0; i < 2 * perBlock + 1; ++i) m_set->AddPoint(127, &value, 1);
    EXPECT_EQ(m_set->GetMinBlockNum(127), 1);
    EXPECT_EQ(m_set->GetMaxBlockNum(127), 2);
    EXPECT_EQ(m_set->GetBlock(127, 2), m_set->GetBlock(127, 0));
    m_set->ClearChanged();
    m_set->SetNumTables(128);
    EXPECT_FALSE(m_set->IsChanged());
    EXPECT_EQ(m_set->GetMaxBlockNum(127), 2);
}

TEST_F(RecordedDataTest, DoneCompletesEveryNewestBlockPartialOnesToo)
{
    m_set->Start();
    m_set->SetNumTables(3);
    m_set->SetupTable(0, 2);
    m_set->SetupTable(1, 1);
    const float values[2] = {1, 2};
    for (int i = 0; i < 90; ++i) m_set->AddPoint(0, values, 2);
    m_set->AddPoint(1, values, 1);
    m_set->Done();
    for (unsigned short table : {0, 1}) {
        SCOPED_TRACE(table);
        const CScrRecBlock* newest = m_set->GetBlock(table, m_set->GetMaxBlockNum(table));
        EXPECT_EQ(newest->Head().m_usComplete, 1);
    }
    EXPECT_EQ(m_set->GetNumPoints(0), 6);
    // After the end points go nowhere.
    m_set->AddPoint(1, values, 1);
    EXPECT_EQ(m_set->GetNumPoints(1), 1);
    EXPECT_TRUE(LockFree());
}

TEST_F(RecordedDataTest, SetupTableTakesOnlyADeclaredTableNotInUseAndAPointThatFits)
{
    m_set->Start();
    m_set->SetNumTables(2);
    const float values[3] = {1, 2, 3};
    struct SCase {
        const char* m_pName;
        unsigned short m_usTable;
        unsigned short m_usSignals;
        unsigned short m_usExpected;
    };
    const SCase cases[] = {
        {"undeclared", 2, 2, 0},
        {"253 signals", 0, 253, 0},
        {"252 signals", 0, 252, 252},
        {"again before a point", 0, 3, 3},
        {"second table", 1, 1, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_pName);
        m_set->SetupTable(c.m_usTable, c.m_usSignals);
        EXPECT_EQ(m_set->GetSignals(c.m_usTable), c.m_usExpected);
    }
    // In use: the layout stays.
    m_set->AddPoint(0, values, 3);
    m_set->SetupTable(0, 1);
    EXPECT_EQ(m_set->GetSignals(0), 3);

    // 252 signals: one point per block, and every block completes.
    CGuardedSet wide(m_lock, 4);
    wide->Start();
    wide->SetNumTables(1);
    wide->SetupTable(0, 252);
    std::vector<float> many(300, 7.0f);
    for (int i = 0; i < 5; ++i) wide->AddPoint(0, many.data(), 300);
    EXPECT_EQ(wide->GetMaxBlockNum(0), 4);
    EXPECT_EQ(wide->GetMinBlockNum(0), 1);
    EXPECT_EQ(wide->GetNumPoints(0), 1);
    char* copy = nullptr;
    EXPECT_EQ(wide->CopyBlock(0, 4, &copy), 12 + 253 * 4);
    delete[] copy;
    EXPECT_TRUE(wide.GuardsIntact());
}

TEST_F(RecordedDataTest, PointsForNoTableGoToTheSpareAndExtraValuesAreCut)
{
    m_set->Start();
    m_set->SetNumTables(2);
    // Table 1 of 128 blocks, set up with 3 signals; table 0 declared but not set up.
    m_set->SetupTable(1, 3);
    const float five[5] = {1, 2, 3, 4, 5};
    struct SCase {
        const char* m_pName;
        unsigned short m_usTable;
        unsigned short m_usWritten;
    };
    for (const SCase& c : {SCase{"undeclared", 5, 0}, SCase{"not set up", 0, 0}, SCase{"3 signals", 1, 3}}) {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(m_set->AddPoint(c.m_usTable, five, 5), c.m_usWritten);
        EXPECT_TRUE(LockFree());
    }
    EXPECT_EQ(m_set->GetNumPoints(0), 0);
    EXPECT_EQ(m_set->GetNumPoints(1), 1);
    // The point holds the time and three values; the next point's place is untouched.
    const CScrRecBlock* block = m_set->GetBlock(1, 0);
    float stored[4];
    std::memcpy(stored, block->GetPoint(0) + 4, sizeof stored);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(stored[2], 3);
    EXPECT_EQ(static_cast<unsigned char>(block->GetPoint(1)[0]), cGuard);
    // The spare keeps an empty head.
    const SScrRecBlockHead spare = m_set->GetSpare()->Head();
    EXPECT_EQ(spare.m_usPoints, 0);
    EXPECT_EQ(spare.m_usSignals, 0);
    unsigned short slots = 99;
    m_set->GetNextPoint(7, &slots);
    EXPECT_EQ(slots, 0);
    m_set->StoreNextPoint(7);
    EXPECT_TRUE(LockFree());
    EXPECT_TRUE(m_set.GuardsIntact());
}

// A table of an earlier layout leaves its head in the block: a table not set up since must not
// take points under it.
TEST_F(RecordedDataTest, AStaleHeadIsNeverWrittenUnder)
{
    m_set->Start();
    m_set->SetNumTables(1);
    m_set->SetupTable(0, 1);
    const float value = 1;
    for (int i = 0; i < 10; ++i) m_set->AddPoint(0, &value, 1);
    m_set->SetNumTables(2);
    EXPECT_EQ(m_set->AddPoint(0, &value, 1), 0);
    EXPECT_EQ(m_set->GetNumPoints(0), 0);
    EXPECT_EQ(m_set->GetBlock(0, 0)->Head().m_usPoints, 10);
    // And setting it up is not refused by that head.
    m_set->SetupTable(0, 2);
    EXPECT_EQ(m_set->GetSignals(0), 2);
    EXPECT_EQ(m_set->GetBlock(0, 0)->Head().m_usPoints, 0);
}

TEST_F(RecordedDataTest, CopiesHaveTheirHeadsSizeAndViewsStayInTheMemory)
{
    m_set->Start();
    m_set->SetNumTables(4);
    m_set->SetupTable(2, 5);
    const float values[5] = {};
    for (int i = 0; i < 3; ++i) m_set->AddPoint(2, values, 5);
    struct SCase {
        unsigned short m_usTable;
        unsigned short m_usBlock;
        unsigned short m_usSize;
    };
    for (const SCase c : {SCase{2, 0, 12 + 3 * 24}, SCase{2, 64, 12 + 3 * 24}, SCase{9, 0, 12},
                          SCase{0, 0, 12}}) {
        SCOPED_TRACE(c.m_usTable);
        char* copy = nullptr;
        EXPECT_EQ(m_set->CopyBlock(c.m_usTable, c.m_usBlock, &copy), c.m_usSize);
        ASSERT_NE(copy, nullptr);
        const SScrRecBlockHead head = HeadOf(copy);
        EXPECT_EQ(CScrRecBlock::CalcSize(head.m_usSignals, head.m_usPoints), c.m_usSize);
        delete[] copy;
    }
    for (unsigned short t = 0; t < 4; ++t)
        for (unsigned short b = 0; b < 64; ++b) {
            const char* data = m_set->GetBlock(t, b)->Data();
            ASSERT_GE(data, m_set.Memory());
            ASSERT_LE(data + 1024, m_set.Memory() + m_set.Bytes());
        }
}

TEST(RecordBlockTest, AViewWithoutDataTakesNothingUnlessItStandsAlone)
{
    CScrRecBlock view(nullptr, false);
    EXPECT_FALSE(view.WriteHead(1, 2, 3));
    EXPECT_EQ(view.GetPoint(0), nullptr);
    EXPECT_EQ(view.GetMaxPoints(), 0);
    char* copy = reinterpret_cast<char*>(1);
    EXPECT_EQ(view.CopyBlock(&copy), 0);
    EXPECT_EQ(copy, nullptr);
    // Outside a set the owned fallback stays (freed by the view; ASan sees a leak otherwise).
    view.SetData(4, 1, 2);
    ASSERT_NE(view.Data(), nullptr);
    EXPECT_EQ(view.GetMaxPoints(), 84);
    EXPECT_EQ(view.Head().m_usBlock, 4);
}

// The recording task in a script's wait, ticked by the waiter's slices.
class RecordingTaskTest : public ::testing::Test, protected SScriptRig {
protected:
    // The signals take the unit status lock when read: never while the system's lock is held.
    static double Signal0()
    {
        if (::semctl(s_lockId, 0, GETVAL) != 1) ++s_heldWhileSampling;
        return 10.0;
    }
    static double Signal1() { return 20.0; }
    void SetUp() override
    {
        static CScrRecTask::TSignal signals[] = {Signal0, Signal1};
        CScrRecTask::SetSignals(signals, 2);
        s_lockId = m_lock.Id();
        s_heldWhileSampling = 0;
        // The order a unit's system registers them in.
        m_data = std::make_unique<CScrRecData>(&m_process, m_lock, 256, m_memory.get());
        m_task = std::make_unique<CScrRecTask>(&m_process, m_data.get());
        m_control.SetRecData(m_data.get());
        m_control.SetRecTask(m_task.get());
    }
    void TearDown() override
    {
        m_task.reset();
        m_data.reset();
        CScrRecTask::SetSignals(nullptr, 0);
    }
    // Runs a script of one microstep that sets up table 0 with the identifiers, records at the
    // interval and waits the time.
    void Record(std::vector<unsigned short> ids, std::uint32_t interval, std::uint32_t wait)
    {
        s_ids = std::move(ids);
        s_interval = interval;
        s_wait = wait;
        static const CScrProcess::TMicrostep steps[] = {[](const unsigned char*, unsigned short, CScrControl* c) {
            c->GetRecData()->SetNumTables(1);
            c->GetRecData()->SetupTable(0, static_cast<unsigned short>(s_ids.size()));
            c->GetRecTask()->StartRecord(0, s_interval, static_cast<unsigned short>(s_ids.size()), s_ids.data());
            // Ignored while recording.
            c->GetRecTask()->StartRecord(0, 1, 0, nullptr);
            c->Wait(CTimeInterval(s_wait));
        }};
        CScrProcess::SetMicrosteps(steps, 1);
        m_list = CStepList().Micro(0);
        m_process.SetScript(m_list.Data(), m_list.Size(), false);
        m_process.StartScript();
        CScrProcess::SetMicrosteps(nullptr, 0);
    }
    std::vector<std::uint32_t> Times()
    {
        std::vector<std::uint32_t> times;
        for (unsigned short b = m_data->GetMinBlockNum(0); ; ++b) {
            const CScrRecBlock* block = m_data->GetBlock(0, b);
            for (unsigned short i = 0; i < block->Head().m_usPoints; ++i) {
                std::uint32_t t;
                std::memcpy(&t, block->GetPoint(i), 4);
                times.push_back(t);
            }
            if (b == m_data->GetMaxBlockNum(0)) break;
        }
        return times;
    }

    static inline int s_lockId = -1;
    static inline int s_heldWhileSampling = 0;
    static inline std::vector<unsigned short> s_ids;
    static inline std::uint32_t s_interval = 0;
    static inline std::uint32_t s_wait = 0;

    std::unique_ptr<char[]> m_memory{new char[CScrRecBlockSet::MemoryBytes(256)]};
    std::unique_ptr<CScrRecData> m_data;
    std::unique_ptr<CScrRecTask> m_task;
    CStepList m_list;
};

TEST_F(RecordingTaskTest, SamplesAtTheIntervalDuringAWaitAndStopsAtTheEnd)
{
    Record({0, 1}, 500, 10000);
    const std::vector<std::uint32_t> times = Times();
    ASSERT_EQ(times.size(), 20u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 500u) << i;
    float values[2];
    std::memcpy(values, m_data->GetBlock(0, 0)->GetPoint(0) + 4, sizeof values);
    EXPECT_EQ(values[0], 10.0f);
    EXPECT_EQ(values[1], 20.0f);
    EXPECT_EQ(s_heldWhileSampling, 0);
    // Stopped at the script's end: the timer no longer runs and the lock is free.
    EXPECT_FALSE(m_task->IsRecording());
    EXPECT_EQ(::semctl(m_lock.Id(), 0, GETVAL), 1);
    m_process.DoneScript();
    EXPECT_EQ(m_data->GetNumTables(), 0);
}

TEST_F(RecordingTaskTest, UnregisteredIdentifiersAreNotSampled)
{
    // Fill the block with a pattern first, so that an unwritten slot shows.
    std::memset(m_memory.get(), 0x5A, CScrRecBlockSet::MemoryBytes(256));
    m_data = std::make_unique<CScrRecData>(nullptr, m_lock, 256, m_memory.get());
    m_process.Add(m_data.get());
    m_control.SetRecData(m_data.get());
    m_task = std::make_unique<CScrRecTask>(&m_process, m_data.get());
    m_control.SetRecTask(m_task.get());
    Record({0, 1, 7}, 1000, 1000);
    const char* point = m_data->GetBlock(0, 0)->GetPoint(0);
    float values[2];
    std::memcpy(values, point + 4, sizeof values);
    EXPECT_EQ(values[0], 10.0f);
    EXPECT_EQ(values[1], 20.0f);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(static_cast<unsigned char>(point[i]), 0x5A) << i;
    m_process.Remove(m_data.get());
}

TEST_F(RecordingTaskTest, KeepsAtMost64Identifiers)
{
    std::vector<unsigned short> ids(70, 0);
    m_task->StartRecord(0, 1000, 70, ids.data());
    EXPECT_EQ(m_task->GetNumSignals(), 64);
    m_task->StopRecord();
}

// An interval of 0 is one point per tick: the wait still ends.
TEST_F(RecordingTaskTest, IntervalZeroTakesOnePointPerSlice)
{
    Record({0}, 0, 1000);
    EXPECT_EQ(m_waiter.Now(), 1000u);
    EXPECT_EQ(Times().size(), 10u);
}

// The task in shared memory started its timer in a child, between two of the child's timers;
// the parent that destroys it at shut-down must leave that list alone.
TEST_F(RecordingTaskTest, DestroyedOutsideTheProcessOfItsTimer)
{
    struct SShared {
        alignas(CScrRecTask) unsigned char m_task[sizeof(CScrRecTask)];
        alignas(CTimeOneShot) unsigned char m_before[sizeof(CTimeOneShot)];
        alignas(CTimeOneShot) unsigned char m_after[sizeof(CTimeOneShot)];
    };
    void* mapped = ::mmap(nullptr, sizeof(SShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* shared = static_cast<SShared*>(mapped);
    auto* task = new (shared->m_task) CScrRecTask(nullptr, nullptr);
    const int status = RunInChild([shared, task] {
        // Never destroyed: the child ends with them still in its list.
        auto* before = new (shared->m_before) CTimeOneShot;
        auto* after = new (shared->m_after) CTimeOneShot;
        before->Start(0);
        after->Start(5000);
        const unsigned short id = 0;
        task->StartRecord(0, 1000, 1, &id);
        return task->IsRecording() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    SShared copy;
    std::memcpy(&copy, shared, sizeof copy);
    task->~CScrRecTask();
    EXPECT_EQ(std::memcmp(copy.m_before, shared->m_before, sizeof copy.m_before), 0);
    EXPECT_EQ(std::memcmp(copy.m_after, shared->m_after, sizeof copy.m_after), 0);
    ::munmap(mapped, sizeof(SShared));
}

}  // namespace
