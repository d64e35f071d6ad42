/*
 * Checks the stopwatch CTimeTimer, the periodic CTimer and the one-shot timers, nearly all on a
 * virtual clock that stands still until a test or a requested pause moves it, which makes exact
 * expectations possible. One-shot timers do not fire by themselves when time passes: a test starts
 * them, advances the clock and then calls CTimeOneShot::Tick, which calls the handlers of those
 * that are due. Several tests first place the clock just before the point where the 32-bit
 * millisecond count wraps.
 */
#include "foundation/tm1shot.h"
#include "foundation/timer.h"
#include "foundation/tmtimer.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include <vector>

namespace {

void AdvanceMs(long long ms)
{
    // The host clock counts in microseconds.
    NPlatform::Host::AdvanceMonotonic(ms * 1000);
}

// Moves the clock so that Now() is the given number of ms short of the 2^32 wrap.
void PlaceBeforeWrap(std::uint32_t msBefore)
{
    const std::uint32_t now = CTimeTimer::Now();
    // Unsigned arithmetic makes this 2^32 - msBefore: for 10 it is 4294967286.
    const std::uint32_t target = 0u - msBefore;
    // The difference is taken modulo 2^32, so the clock moves forward even if Now() is already
    // past the target.
    AdvanceMs(static_cast<std::uint32_t>(target - now));
}

}  // namespace

namespace {

// The clock stands still in these tests: only AdvanceMs and the pauses asked for move it.
class VirtualTimeTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the virtual time lasts for one
    // test and ends with it.
    NPlatform::Host::CVirtualTime m_time;
};
using TimeTimer = VirtualTimeTest;
using Timer = VirtualTimeTest;
using TimeOneShot = VirtualTimeTest;
using TimeIDOneShot = VirtualTimeTest;

using NPlatform::Host::EPause;
using NPlatform::Host::SPause;

}  // namespace

TEST_F(TimeTimer, ElapsedAcrossWrapAndSuspension)
{
    PlaceBeforeWrap(10);
    CTimeTimer t;
    t.Reset();
    // The count runs from 4294967286 through the wrap to 15; only a difference taken modulo 2^32
    // gives 25.
    AdvanceMs(25);
    EXPECT_EQ(25u, t.Elapsed());

    t.Suspend();
    AdvanceMs(500);
    EXPECT_EQ(25u, t.Elapsed());
    t.Suspend();  // a second suspend keeps the first time
    AdvanceMs(5);
    t.Resume();
    EXPECT_EQ(25u, t.Elapsed());
    // Only these 5 ms count on top of the 25, as the 505 ms spent suspended are left out: 30 in
    // all.
    AdvanceMs(5);
    t.Resume();  // not suspended: nothing
    EXPECT_FALSE(t.IsSuspended());
    EXPECT_EQ(30u, t.Elapsed());
}

TEST_F(TimeTimer, SettingTheWallClockDoesNotMoveIt)
{
    CTimeTimer t;
    t.Reset();
    NPlatform::Host::SetClockOffset(3600);
    EXPECT_EQ(0u, t.Elapsed());
    NPlatform::Host::SetClockOffset(-7200);
    EXPECT_EQ(0u, t.Elapsed());
    // Leaves the wall clock without an offset for whatever runs next.
    NPlatform::Host::SetClockOffset(0);
}

TEST_F(Timer, SleepPeriodFractionAndExpiryOncePerPeriod)
{
    CTimer t(1.0, 0.4, 0.25);
    t.Sleep();
    // The 300 ms match 1.0 s * 0.4 * (1 - 0.25).
    EXPECT_EQ(300u, t.SleptTotal());
    EXPECT_EQ(300u, t.Elapsed());
    EXPECT_EQ((std::vector<SPause>{{EPause::eSleep, 300000u}}), NPlatform::Host::RecordedPauses());

    EXPECT_FALSE(t.IsExpired());
    // 300 ms slept and 700 more complete the period of 1.0 s.
    AdvanceMs(700);
    EXPECT_TRUE(t.IsExpired());
    EXPECT_FALSE(t.IsExpired());  // restarted on report
    EXPECT_EQ(0u, t.SleptTotal());
}

TEST_F(Timer, WaitsAskForTheirLengthAndNegativeOnesForNothing)
{
    const std::uint64_t start = NPlatform::MonotonicUs();
    CTimer::BusyWaitMs(10);
    CTimer::BusyWaitUs(250);
    CTimer::SleepFor(0.15);
    CTimer::SleepFor(-5.0);
    CTimer::SleepFor(0.0);
    CTimer::BusyWaitUs(-1);
    CTimer::BusyWaitMs(0);
    // A third argument above 1 would make the sleep negative, 0.4 * (1 - 2.0) = -0.4 s, so nothing
    // may be slept or recorded.
    CTimer negative(1.0, 0.4, 2.0);
    negative.Sleep();
    EXPECT_EQ(0u, negative.SleptTotal());
    EXPECT_EQ((std::vector<SPause>{{EPause::eBusyWait, 10000u},
                                   {EPause::eBusyWait, 250u},
                                   {EPause::eSleep, 150000u}}),
              NPlatform::Host::RecordedPauses());
    // 10000 + 250 + 150000 us: the clock moves by just the three recorded pauses.
    EXPECT_EQ(160250u, NPlatform::MonotonicUs() - start);
}

TEST(TimerInRealTime, APauseTakesAtLeastItsLengthAndIsNotRecorded)
{
    // This test has no fixture and runs on the real clock; clearing first makes sure that a pause
    // found at the end could only come from here.
    NPlatform::Host::ClearRecordedPauses();
    const std::uint64_t start = NPlatform::MonotonicUs();
    CTimer::BusyWaitMs(2);
    CTimer::SleepFor(0.003);
    // Only a lower bound: a loaded machine may take longer.
    EXPECT_GE(NPlatform::MonotonicUs() - start, 5000u);
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
}

namespace {

// Notes its number in a shared list on expiry, so that tests can check the firing order. m_pOrder
// must be set before the timer can fire, as it is used unchecked.
struct SRecorder : CTimeOneShotEvH {
    std::vector<int>* m_pOrder = nullptr;
    int m_iId = 0;
    CTimeOneShot* m_pRestart = nullptr;
    int m_iRestarts = 0;
    void TimeExpired() override
    {
        m_pOrder->push_back(m_iId);
        // The count is tested before it is lowered, so m_iRestarts = 2 gives two restarts and
        // three firings in all.
        if (m_pRestart && m_iRestarts-- > 0) m_pRestart->Start(0);
    }
};

struct SOwner {
    std::vector<unsigned long> m_aulIds;
    void TimeExpired(unsigned long id) { m_aulIds.push_back(id); }
};

}  // namespace

TEST_F(TimeOneShot, FiresInExpiryOrderLastStartedFirstOnTies)
{
    std::vector<int> order;
    SRecorder r[4];
    CTimeOneShot t[4];
    for (int i = 0; i < 4; ++i) {
        r[i].m_pOrder = &order;
        r[i].m_iId = i;
        t[i].SetHandler(&r[i]);
    }
    t[0].Start(50);
    t[1].Start(20);
    t[2].Start(50);
    t[3].Start(20);
    // No time has passed since the starts, so this tick must fire nothing.
    CTimeOneShot::Tick();
    EXPECT_TRUE(order.empty());
    AdvanceMs(20);
    CTimeOneShot::Tick();
    // Timers 1 and 3 are both due at 20 ms; 3 was started later and comes first. The same rule
    // puts 2 before 0 at 50 ms.
    EXPECT_EQ((std::vector<int>{3, 1}), order);
    AdvanceMs(30);
    CTimeOneShot::Tick();
    EXPECT_EQ((std::vector<int>{3, 1, 2, 0}), order);
    for (auto& x : t) EXPECT_FALSE(x.IsRunning());
}

TEST_F(TimeOneShot, OrderHoldsAcrossClockWrap)
{
    PlaceBeforeWrap(5);
    std::vector<int> order;
    SRecorder r[2];
    CTimeOneShot t[2];
    for (int i = 0; i < 2; ++i) {
        r[i].m_pOrder = &order;
        r[i].m_iId = i;
        t[i].SetHandler(&r[i]);
    }
    // With the clock at 2^32 - 5, this one is due at count 25 and the next at 2^32 - 3. Comparing
    // the plain numbers would fire them the wrong way round.
    t[0].Start(30);  // expires after the wrap
    t[1].Start(2);   // before it
    AdvanceMs(40);
    CTimeOneShot::Tick();
    EXPECT_EQ((std::vector<int>{1, 0}), order);
}

TEST_F(TimeOneShot, RestartFromHandlerWithZeroFiresInSameTick)
{
    std::vector<int> order;
    SRecorder r;
    CTimeOneShot t;
    r.m_pOrder = &order;
    r.m_pRestart = &t;
    r.m_iRestarts = 2;
    t.SetHandler(&r);
    t.Start(0);
    // The handler starts its own timer with 0 ms while the tick is running, and the tick must pick
    // it up again: one firing plus two restarts.
    CTimeOneShot::Tick();
    EXPECT_EQ(3u, order.size());
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(TimeOneShot, SuspendAndResume)
{
    std::vector<int> order;
    SRecorder r;
    r.m_pOrder = &order;
    CTimeOneShot t;
    t.SetHandler(&r);

    t.Resume();  // wrong state: nothing
    EXPECT_FALSE(t.IsRunning());

    t.Start(100);
    AdvanceMs(150);
    t.Suspend();  // time already over: 0 left
    EXPECT_FALSE(t.IsRunning());
    // A suspended timer does not fire even though its time is over; the expiry waits for the tick
    // after Resume.
    CTimeOneShot::Tick();
    EXPECT_TRUE(order.empty());
    t.Resume();
    EXPECT_TRUE(t.IsRunning());
    CTimeOneShot::Tick();
    EXPECT_EQ(1u, order.size());

    t.Start(100);
    AdvanceMs(40);
    t.Suspend();
    // Time spent suspended does not use up the remaining 60 ms, so the tick right after Resume
    // finds nothing due.
    AdvanceMs(1000);
    t.Resume();  // about 60 ms left
    CTimeOneShot::Tick();
    EXPECT_EQ(1u, order.size());
    AdvanceMs(70);
    CTimeOneShot::Tick();
    EXPECT_EQ(2u, order.size());
}

TEST_F(TimeOneShot, DestroyedTimerLeavesTheList)
{
    std::vector<int> order;
    SRecorder r;
    r.m_pOrder = &order;
    CTimeOneShot kept;
    kept.SetHandler(&r);
    kept.Start(10);
    {
        CTimeOneShot gone;
        // Destroyed while running and due before the other timer; if it stayed in the list, the
        // tick below would reach an object that no longer exists.
        gone.Start(5);
    }
    AdvanceMs(20);
    CTimeOneShot::Tick();
    EXPECT_EQ(1u, order.size());
}

TEST_F(TimeIDOneShot, CallsOwnerWithIdentifier)
{
    SOwner owner;
    CTimeIDOneShot<SOwner, unsigned long> a, b;
    EXPECT_FALSE(a.HasHandler());
    a.SetOwner(&owner);
    a.SetID(31);
    b.SetOwner(&owner);
    b.SetID(32);
    EXPECT_TRUE(a.HasHandler());
    a.Start(5);
    b.Start(1);
    AdvanceMs(10);
    CTimeOneShot::Tick();
    // Both are due by now, and b, due at 1 ms, comes before a at 5 ms, although a was started
    // first.
    EXPECT_EQ((std::vector<unsigned long>{32, 31}), owner.m_aulIds);
}

TEST_F(TimeOneShot, APauseThatReachesTheExpiryFiresItAtTheNextTick)
{
    SOwner owner;
    CTimeIDOneShot<SOwner, unsigned long> t;
    t.SetOwner(&owner);
    t.SetID(7);
    t.Start(100);
    // Pauses move the virtual clock too: 99 ms leave the timer 1 ms short, and the busy wait then
    // brings it to exactly 100.
    CTimer::SleepFor(0.099);
    CTimeOneShot::Tick();
    EXPECT_TRUE(owner.m_aulIds.empty());
    CTimer::BusyWaitMs(1);
    CTimeOneShot::Tick();
    EXPECT_EQ((std::vector<unsigned long>{7}), owner.m_aulIds);
}

// A timer in shared memory destroyed outside the process whose list holds it must not write
// to its neighbours there: Stop unlinks through them, Forget leaves their bytes as they were.
TEST_F(TimeOneShot, ForgetLeavesTheNeighboursAlone)
{
    for (bool forget : {false, true}) {
        SCOPED_TRACE(forget ? "forget" : "stop");
        // Raw storage lets the test compare the whole object byte by byte, links included.
        alignas(CTimeOneShot) unsigned char place[sizeof(CTimeOneShot)];
        auto* neighbour = new (place) CTimeOneShot;
        CTimeOneShot timer;
        neighbour->Start(10);
        timer.Start(20);
        unsigned char before[sizeof place];
        std::memcpy(before, place, sizeof place);
        if (forget) timer.Forget();
        else timer.Stop();
        EXPECT_FALSE(timer.IsRunning());
        // Stop must have changed the neighbour's bytes and Forget must not, so equality is
        // expected just when forget is true.
        EXPECT_EQ(std::memcmp(before, place, sizeof place) == 0, forget);
        // Put the list right again, as the owning process's own stop would.
        neighbour->Stop();
        timer.Stop();
        // An object made by placement new is not destroyed by itself at the end of the scope.
        neighbour->~CTimeOneShot();
    }
}
