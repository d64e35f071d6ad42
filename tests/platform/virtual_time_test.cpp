/*
 * Checks the virtual clock that replaces real waiting in tests. While a CVirtualTime object lives,
 * sleeping and busy waiting move a frozen monotonic clock on at once and are recorded, with hooks
 * called before and after. Threads and forked children move the same clock, so elapsed time is
 * measured from a start value read in the test. Two tests run without the fixture to check real
 * pauses.
 */
#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using NPlatform::Host::EPause;
using NPlatform::Host::SPause;

namespace {

// Constructing the member freezes the clock for each test, and destroying it lets the clock run
// again.
class VirtualTime : public ::testing::Test {
protected:
    NPlatform::Host::CVirtualTime m_time;
};

}  // namespace

TEST_F(VirtualTime, PausesMoveTheFrozenClockAndAreRecordedInOrder)
{
    const std::uint64_t start = NPlatform::MonotonicUs();
    // An hour of pauses takes no real time.
    NPlatform::SleepUs(3600ull * 1000000u);
    NPlatform::BusyWaitUs(1500);
    NPlatform::SleepUs(0);
    NPlatform::BusyWaitUs(0);
    EXPECT_EQ(3600ull * 1000000u + 1500u, NPlatform::MonotonicUs() - start);
    // Four pauses give two entries: those of length 0 are not recorded.
    EXPECT_EQ((std::vector<SPause>{{EPause::eSleep, 3600ull * 1000000u}, {EPause::eBusyWait, 1500u}}),
              NPlatform::Host::RecordedPauses());
    EXPECT_EQ((std::vector<std::uint64_t>{3600ull * 1000000u, 1500u}),
              NPlatform::Host::RecordedPauseLengths());
    EXPECT_EQ(3600ull * 1000000u + 1500u, NPlatform::Host::RecordedPauseTotalUs());

    NPlatform::Host::ClearRecordedPauses();
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
    // Advancing by hand is no pause.
    NPlatform::Host::AdvanceMonotonic(10);
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
}

TEST(RealPauses, AreRecordedOnlyWhenAskedAndRunNoHook)
{
    ASSERT_FALSE(NPlatform::Host::MonotonicFrozen());
    NPlatform::Host::ClearRecordedPauses();
    int hooks = 0;
    NPlatform::Host::SetPauseHook([&] { ++hooks; });
    NPlatform::SleepUs(1);
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
    // Only the pauses between the two RecordRealPauses calls count, giving 20 and 3; the 1 before,
    // the 1 after and the 0 are left out.
    NPlatform::Host::RecordRealPauses(true);
    NPlatform::SleepUs(20);
    NPlatform::BusyWaitUs(3);
    NPlatform::SleepUs(0);
    NPlatform::Host::RecordRealPauses(false);
    NPlatform::SleepUs(1);
    // The hook holds a reference to a local variable, so it has to be removed before the test
    // returns.
    NPlatform::Host::SetPauseHook({});
    EXPECT_EQ((std::vector<SPause>{{EPause::eSleep, 20u}, {EPause::eBusyWait, 3u}}),
              NPlatform::Host::RecordedPauses());
    EXPECT_EQ(hooks, 0);
    NPlatform::Host::ClearRecordedPauses();
}

TEST_F(VirtualTime, TheHookRunsAfterEachPauseWithTheClockMovedOn)
{
    std::vector<std::uint64_t> seen;
    const std::uint64_t start = NPlatform::MonotonicUs();
    NPlatform::Host::SetPauseHook([&] {
        // The clock already includes the pause that has just run, so pauses of 100 and 20 are seen
        // as 100 and 120.
        seen.push_back(NPlatform::MonotonicUs() - start);
        // A hook may itself look at the record.
        EXPECT_EQ(seen.size(), NPlatform::Host::RecordedPauses().size());
    });
    NPlatform::BusyWaitUs(100);
    NPlatform::SleepUs(20);
    EXPECT_EQ((std::vector<std::uint64_t>{100, 120}), seen);

    NPlatform::Host::SetPauseHook({});
    NPlatform::SleepUs(5);
    EXPECT_EQ(2u, seen.size());
}

TEST_F(VirtualTime, TheBeforeHookRunsWithTheClockNotYetMovedAndAPauseInsideItNests)
{
    std::vector<std::uint64_t> before;
    std::vector<std::uint64_t> after;
    const std::uint64_t start = NPlatform::MonotonicUs();
    bool inside = false;
    NPlatform::Host::SetBeforePauseHook([&] {
        before.push_back(NPlatform::MonotonicUs() - start);
        // The pause below calls this hook again, and without this return it would recurse without
        // end. The outer pause of 100 runs the hook at 0, the inner pause moves the clock to 7 and
        // ends first, then the outer one ends at 107, which gives the order and the lengths
        // checked below.
        if (inside) return;
        inside = true;
        NPlatform::SleepUs(7);  // recorded before the pause that ran the hook
        inside = false;
    });
    NPlatform::Host::SetPauseHook([&] { after.push_back(NPlatform::MonotonicUs() - start); });
    NPlatform::SleepUs(100);
    EXPECT_EQ((std::vector<std::uint64_t>{0, 0}), before);
    EXPECT_EQ((std::vector<std::uint64_t>{7, 107}), after);
    EXPECT_EQ((std::vector<std::uint64_t>{7, 100}), NPlatform::Host::RecordedPauseLengths());

    NPlatform::Host::SetBeforePauseHook({});
    NPlatform::SleepUs(5);
    EXPECT_EQ(2u, before.size());
}

TEST_F(VirtualTime, PausesOfSeveralThreadsAllCount)
{
    const std::uint64_t start = NPlatform::MonotonicUs();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) NPlatform::BusyWaitUs(3);
        });
    }
    for (std::thread& t : threads) t.join();
    // 4 threads with 1000 pauses of 3 make 12000, so an update lost between threads would show.
    EXPECT_EQ(12000u, NPlatform::MonotonicUs() - start);
    EXPECT_EQ(4000u, NPlatform::Host::RecordedPauses().size());
}

TEST_F(VirtualTime, AForkedChildMovesTheSharedClockAndKeepsItsOwnRecord)
{
    const std::uint64_t start = NPlatform::MonotonicUs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's record holds this one pause and the parent's stays empty, yet the parent's
        // clock shows the 40000 that passed here.
        NPlatform::SleepUs(40000);
        ::_exit(NPlatform::Host::RecordedPauses().size() == 1 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(40000u, NPlatform::MonotonicUs() - start);
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
}

TEST(RealTime, AfterTheFreezeTheClockRunsAndPausesAreRealAgain)
{
    {
        // The end of this block destroys the object, which unfreezes the clock and empties the
        // record.
        NPlatform::Host::CVirtualTime time;
        NPlatform::SleepUs(5000000);
        EXPECT_TRUE(NPlatform::Host::MonotonicFrozen());
    }
    EXPECT_FALSE(NPlatform::Host::MonotonicFrozen());
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
    const std::uint64_t start = NPlatform::MonotonicUs();
    NPlatform::BusyWaitUs(2000);
    NPlatform::SleepUs(2000);
    // Only lower bounds: a loaded machine may take longer.
    EXPECT_GE(NPlatform::MonotonicUs() - start, 4000u);
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
}
