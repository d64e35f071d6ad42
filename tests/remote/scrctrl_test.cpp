// The script control's waits in virtual time: timed, external and data waits with skip,
// suspend, resume, cancel and continue arriving at set times, the process events, and the
// entry points that the user-interface process calls.

#include "platform/host/sandbox.h"
#include "remote/scrctrl.h"
#include "support/script_waiter.h"
#include "support/step_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes the observer calls by name in the order they come, so a test can compare the whole
// sequence and see a missing or repeated call.
class CRecordingControlMon : public CScrControlMon {
public:
    void OnSuspend(CScrControl*) override { m_asCalls.push_back("suspend"); }
    void OnResume(CScrControl*) override { m_asCalls.push_back("resume"); }
    void OnCancel(CScrControl*) override { m_asCalls.push_back("cancel"); }
    std::vector<std::string> m_asCalls;
};

// The control, event group, process and waiter come from the rig. Actions given to m_waiter.At()
// run when its virtual time reaches them, during a wait; a test therefore schedules its events
// first and then calls the wait.
class ScriptControlTest : public ::testing::Test, protected SScriptRig {
protected:
    void SetUp() override
    {
        // The observer is added before each test, and pauses recorded by earlier code are cleared
        // so that a test can check that none were made.
        m_control.Add(&m_mon);
        NPlatform::Host::ClearRecordedPauses();
    }
    // The pending bits among the mask, taken (the waiter is not asked).
    unsigned long Pending(unsigned long mask)
    {
        // With the waiter detached, taking the bits neither moves virtual time nor runs a
        // scheduled action. It is put back before returning because later waits depend on it.
        m_events.SetWaiter(nullptr);
        unsigned long found = 0;
        m_events.RetrieveMS(mask, &found, 0);
        m_events.SetWaiter(&m_waiter);
        return found;
    }

    CRecordingControlMon m_mon;
};

using Calls = std::vector<std::string>;
constexpr unsigned long cAll = 0xFFFFFFFFul;

TEST_F(ScriptControlTest, TimedWaitEndsAtItsTimeOrAtSkipOrCancel)
{
    // m_pEvent is the control's entry point called at m_uiAt, or null when nothing interrupts the
    // wait. m_uiEnd is the virtual time at which the wait must return.
    struct SCase {
        const char* m_pName;
        void (CScrControl::*m_pEvent)();
        std::uint32_t m_uiAt;
        unsigned m_uiResult;
        std::uint32_t m_uiEnd;
    };
    const SCase cases[] = {
        {"nothing", nullptr, 0, CScrControl::eWaitNormal, 10000},
        {"skip", &CScrControl::OnSkip, 3000, CScrControl::eWaitSkip, 3000},
        {"cancel", &CScrControl::OnCancel, 3000, CScrControl::eWaitCancel, 3000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_pName);
        // Sets the virtual clock back to 0; the end times in the table are absolute.
        m_waiter.Restart();
        if (c.m_pEvent) m_waiter.At(c.m_uiAt, [this, &c] { (m_control.*c.m_pEvent)(); });
        EXPECT_EQ(m_control.Wait(CTimeInterval(10000)), c.m_uiResult);
        EXPECT_EQ(m_waiter.Now(), c.m_uiEnd);
    }
    // No real pause: all of it went through the event group.
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
}

// The wait runs 4000 ms before the suspension and has 6000 left. Resumed at 34000, it ends at
// 40000; the 30000 ms between do not count.
TEST_F(ScriptControlTest, SuspendHoldsTheWaitAndTheTimeSuspendedDoesNotCount)
{
    bool seenSuspended = false;
    m_waiter.At(4000, [this] { m_control.OnSuspend(); });
    // The changed flag is cleared in the middle of the suspension, so finding it set after the
    // wait shows that the resume set it. The second suspend must leave no further entry in the
    // observer's list.
    m_waiter.At(20000, [this, &seenSuspended] {
        seenSuspended = m_control.IsSuspended() && m_control.IsChanged();
        m_control.ClearChanged();
        // Suspend while suspended is ignored.
        m_control.OnSuspend();
    });
    m_waiter.At(34000, [this] { m_control.OnResume(); });
    EXPECT_EQ(m_control.Wait(CTimeInterval(10000)), CScrControl::eWaitNormal);
    EXPECT_EQ(m_waiter.Now(), 40000u);
    EXPECT_TRUE(seenSuspended);
    EXPECT_FALSE(m_control.IsSuspended());
    EXPECT_TRUE(m_control.IsChanged());
    EXPECT_EQ(m_mon.m_asCalls, (Calls{"suspend", "resume"}));
    EXPECT_EQ(Pending(cAll), 0ul);

    // Resume while running is ignored.
    m_control.OnResume();
    EXPECT_EQ(Pending(cAll), 0ul);
}

// A suspended wait still reacts to cancel. It returns at 6000 without waiting for a resume, the
// observer gets no resume call, and the control is no longer suspended afterwards.
TEST_F(ScriptControlTest, CancelWhileSuspendedEndsAtOnceWithoutResume)
{
    m_waiter.At(4000, [this] { m_control.OnSuspend(); });
    m_waiter.At(6000, [this] { m_control.OnCancel(); });
    EXPECT_EQ(m_control.Wait(CTimeInterval(10000)), CScrControl::eWaitCancel);
    EXPECT_EQ(m_waiter.Now(), 6000u);
    EXPECT_EQ(m_mon.m_asCalls, (Calls{"suspend", "cancel"}));
    EXPECT_FALSE(m_control.IsSuspended());
}

TEST_F(ScriptControlTest, SkipAndCancelInOneTakeGiveCancelAndLeaveSkipSet)
{
    // The bits are set before the wait begins, so it returns at time 0. Cancel wins over skip and
    // only cancel is used up; skip remains for whoever waits next.
    m_events.SetFlags(CScrControl::culSkip | CScrControl::culCancel | 0x1);
    EXPECT_EQ(m_control.Wait(CTimeInterval(10000)), CScrControl::eWaitCancel);
    EXPECT_EQ(m_waiter.Now(), 0u);
    // Bits outside the wait's masks are not taken at all.
    EXPECT_EQ(Pending(cAll), CScrControl::culSkip | 0x1);
}

// The first mask gives eWaitNormal and the second eWaitEvent. When bits of both arrive together,
// the second decides the result.
TEST_F(ScriptControlTest, EventWaitTellsReportedFromConsumedBitsAndTimeOut)
{
    m_waiter.At(1000, [this] { m_events.SetFlags(0x1); });
    EXPECT_EQ(m_control.Wait(0x1, 0x2, CTimeInterval(5000)), CScrControl::eWaitNormal);
    m_waiter.At(2000, [this] { m_events.SetFlags(0x3); });
    EXPECT_EQ(m_control.Wait(0x1, 0x2, CTimeInterval(5000)), CScrControl::eWaitEvent);
    // Both bits were taken by the wait before; one left over would end this wait at once. It
    // starts at 2000 and runs its full 5000, hence 7000.
    EXPECT_EQ(m_control.Wait(0x1, 0x2, CTimeInterval(5000)), CScrControl::eWaitTimeout);
    EXPECT_EQ(m_waiter.Now(), 7000u);
}

TEST_F(ScriptControlTest, ExternalWaitCountsItsStartAndEndAndEndsByItsEvent)
{
    // An event ends the wait at 1000. The row without one must be timed, since nothing else would
    // end its wait, and it returns at 3000.
    struct SCase {
        const char* m_pName;
        void (CScrControl::*m_pEvent)();
        bool m_fTimed;
        unsigned m_uiResult;
    };
    const SCase cases[] = {
        {"continue", &CScrControl::OnContinueExternal, false, CScrControl::eWaitNormal},
        {"skip", &CScrControl::OnSkip, false, CScrControl::eWaitSkip},
        {"cancel", &CScrControl::OnCancel, false, CScrControl::eWaitCancel},
        {"timed out", nullptr, true, CScrControl::eWaitTimeout},
        {"timed continue", &CScrControl::OnContinueExternal, true, CScrControl::eWaitNormal},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_pName);
        // A continue from before the wait does not count.
        m_control.OnContinueExternal();
        m_waiter.Restart();
        // The counter goes up once when the wait starts and once when it ends, so a reader can
        // tell that a wait came and went between two looks. The sums are cast back to unsigned
        // short because the counter wraps: 65535 + 1 has to compare as 0.
        const unsigned short before = m_control.GetExternalWaitCounter();
        bool seen = false;
        // Looks at the control from inside the wait, halfway to the event, because the active flag
        // is off again by the time the call returns.
        m_waiter.At(500, [&] {
            seen = m_control.IsExternalWaitActive() && m_control.GetExternalWaitKind() == 4 &&
                   m_control.GetExternalWaitId() == 77 &&
                   m_control.GetExternalWaitCounter() == static_cast<unsigned short>(before + 1);
        });
        if (c.m_pEvent) m_waiter.At(1000, [this, &c] { (m_control.*c.m_pEvent)(); });
        const unsigned result = c.m_fTimed ? m_control.WaitExternal(4, 77, CTimeInterval(3000))
                                           : m_control.WaitExternal(4, 77);
        EXPECT_EQ(result, c.m_uiResult);
        EXPECT_EQ(m_waiter.Now(), c.m_pEvent ? 1000u : 3000u);
        EXPECT_TRUE(seen);
        EXPECT_FALSE(m_control.IsExternalWaitActive());
        EXPECT_EQ(m_control.GetExternalWaitCounter(), static_cast<unsigned short>(before + 2));
    }
}

// Neither suspend nor resume ends an external wait; it goes on until the continue at 2500.
TEST_F(ScriptControlTest, ExternalWaitGoesOnAfterASuspension)
{
    m_waiter.At(1000, [this] { m_control.OnSuspend(); });
    m_waiter.At(2000, [this] { m_control.OnResume(); });
    m_waiter.At(2500, [this] { m_control.OnContinueExternal(); });
    EXPECT_EQ(m_control.WaitExternal(1, 2), CScrControl::eWaitNormal);
    EXPECT_EQ(m_waiter.Now(), 2500u);
    EXPECT_EQ(m_mon.m_asCalls, (Calls{"suspend", "resume"}));
}

TEST_F(ScriptControlTest, DataWaitGivesTheValueOrEndsBySkipOrCancel)
{
    // The two expected values differ on skip and cancel: the float stays at the -1 it had before
    // the call, while the double is set to 0.
    struct SCase {
        const char* m_pName;
        int m_iEvent;  // 0 value, 1 skip, 2 cancel
        unsigned m_uiResult;
        float m_flValue;
        double m_dbValue;
    };
    const SCase cases[] = {
        {"value", 0, CScrControl::eWaitNormal, 2.5f, 2.5},
        {"skip", 1, CScrControl::eWaitSkip, -1.0f, 0.0},
        {"cancel", 2, CScrControl::eWaitCancel, -1.0f, 0.0},
    };
    for (const SCase& c : cases) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.m_pName) + (wide ? " double" : " float"));
            const unsigned short before = m_control.GetDataWaitCounter();
            bool seen = false;
            // The clock is not restarted between these cases, so times are given from Now(). The
            // look comes at 500 and the event at 1000 after the start of each wait.
            m_waiter.At(m_waiter.Now() + 500, [&] {
                seen = m_control.IsDataWaitActive() && m_control.GetDataId() == 9 &&
                       m_control.GetDataWaitCounter() == static_cast<unsigned short>(before + 1);
            });
            m_waiter.At(m_waiter.Now() + 1000, [this, &c] {
                // 2.5 has an exact form in both float and double, so the results can be compared
                // for equality.
                if (c.m_iEvent == 0) m_control.OnContinueExternalData(2.5f);
                else if (c.m_iEvent == 1) m_control.OnSkip();
                else m_control.OnCancel();
            });
            float narrow = -1.0f;
            double broad = -1.0;
            const unsigned result = wide ? m_control.WaitExternalData(9, &broad)
                                         : m_control.WaitExternalData(9, &narrow);
            EXPECT_EQ(result, c.m_uiResult);
            if (wide) EXPECT_EQ(broad, c.m_dbValue);
            else EXPECT_EQ(narrow, c.m_flValue);
            EXPECT_TRUE(seen);
            EXPECT_FALSE(m_control.IsDataWaitActive());
            EXPECT_EQ(m_control.GetDataWaitCounter(), static_cast<unsigned short>(before + 2));
        }
    }
}

// Keeps the argument of each call, which checks both how often the hook was called and what it was
// given.
class CCountingCancel : public CScrControlCancel {
public:
    void CancelAction(unsigned long argument) override { m_aulCalls.push_back(argument); }
    std::vector<unsigned long> m_aulCalls;
};

// Here skip and cancel do not end the wait. They are remembered while it goes on to an event bit
// or the time-out, and then affect the result.
TEST_F(ScriptControlTest, EventWaitRunsThroughSkipsAndCancelsAndTellsTheHookOnce)
{
    struct SCase {
        const char* m_pName;
        std::vector<unsigned long> m_aulBits;  // set at 1000, 2000, ...
        unsigned m_uiResult;
        std::size_t m_uiHookCalls;
    };
    // A remembered skip replaces the normal result but gives way to a reported bit, while a
    // remembered cancel wins over both a reported bit and the time-out. Two cancels still call the
    // hook once.
    const SCase cases[] = {
        {"reported", {0x2}, CScrControl::eWaitEvent, 0},
        {"consumed", {0x1}, CScrControl::eWaitNormal, 0},
        {"timed out", {}, CScrControl::eWaitTimeout, 0},
        {"skip then consumed", {CScrControl::culSkip, 0x1}, CScrControl::eWaitSkip, 0},
        {"skip then reported", {CScrControl::culSkip, 0x2}, CScrControl::eWaitEvent, 0},
        {"two cancels then reported", {CScrControl::culCancel, CScrControl::culCancel, 0x2},
         CScrControl::eWaitCancel, 1},
        {"cancel then time-out", {CScrControl::culCancel}, CScrControl::eWaitCancel, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_pName);
        m_waiter.Restart();
        std::uint32_t at = 1000;
        for (unsigned long bits : c.m_aulBits) {
            // The bits are captured by value because the action runs later, inside the wait, when
            // this loop is over.
            m_waiter.At(at, [this, bits] { m_events.SetFlags(bits); });
            at += 1000;
        }
        CCountingCancel hook;
        EXPECT_EQ(m_control.WaitEvent(0x1, 0x2, CTimeInterval(5000), &hook, 42), c.m_uiResult);
        // The parentheses matter: they make m_uiHookCalls copies of 42, whereas braces would make
        // a list of the two numbers.
        EXPECT_EQ(hook.m_aulCalls, std::vector<unsigned long>(c.m_uiHookCalls, 42));
    }
}

// A script whose microsteps wait: microstep 0 waits 1 s and records the result, microstep 1
// cancels without waiting (the cancel stays pending).
std::vector<unsigned> g_results;
// The lambdas capture nothing, so the wait results leave them through the global g_results, which
// the test clears before it starts the script.
const CScrProcess::TMicrostep g_waitSteps[] = {
    [](const unsigned char*, unsigned short, CScrControl* c) { g_results.push_back(c->Wait(CTimeInterval(1000))); },
    [](const unsigned char*, unsigned short, CScrControl* c) { c->OnCancel(); },
};

TEST_F(ScriptControlTest, ProcessEventsClearOldEventsAndTheTerminatingSectionsCancel)
{
    // The table is set on the class, not on one process, so the test takes it away again at its
    // end.
    CScrProcess::SetMicrosteps(g_waitSteps, 2);
    g_results.clear();
    // Left from before the start: cleared by it.
    m_events.SetFlags(CScrControl::culSkip | CScrControl::culCancel);
    CStepList list;
    // The first step waits to 1000, the second cancels and the third is passed over. The step
    // after Terminate() still runs and waits to 2000, which gives two results and a cancelled
    // state.
    list.Micro(0).Micro(1).Micro(0).Terminate().Micro(0);
    const std::size_t calls = m_waiter.Calls();
    m_process.SetScript(list.Data(), list.Size(), false);
    m_process.StartScript();
    // The first wait ran its time; the cancel passed over the second; the terminating
    // section's wait was not ended by the pending cancel.
    EXPECT_EQ(g_results, (std::vector<unsigned>{CScrControl::eWaitNormal, CScrControl::eWaitNormal}));
    EXPECT_EQ(m_process.GetState(), CScrProcess::eCancelled);
    EXPECT_EQ(m_waiter.Now(), 2000u);
    // Reaching the end of the steps does not make the control inactive; DoneScript() does.
    EXPECT_TRUE(m_control.IsActive());
    m_process.DoneScript();
    EXPECT_FALSE(m_control.IsActive());
    EXPECT_GT(m_waiter.Calls(), calls);

    // Clearing never asks the waiter (which could carry out a script command meanwhile).
    const std::size_t before = m_waiter.Calls();
    m_events.SetFlags(CScrControl::culSkip);
    m_control.ClearEvents();
    // OnTerminate() is called directly, with the control active, to show that its clearing too
    // leaves the waiter alone.
    m_control.SetActive(true);
    m_control.OnTerminate(&m_process);
    EXPECT_EQ(m_waiter.Calls(), before);
    EXPECT_EQ(Pending(cAll), 0ul);
    CScrProcess::SetMicrosteps(nullptr, 0);
}

// What the user-interface process may call: it touches only the event word and the value, never
// the observers of the control or the process, and never waits.
TEST_F(ScriptControlTest, EntryPointsOfTheOtherProcessOnlySetEvents)
{
    // Observes both the control and the process, and fails the test on any call. ADD_FAILURE()
    // does not stop the test, so several wrong calls would each be reported.
    struct SFailingMon : CScrControlMon, CScrProcessMon {
        void OnSuspend(CScrControl*) override { ADD_FAILURE() << "OnSuspend"; }
        void OnResume(CScrControl*) override { ADD_FAILURE() << "OnResume"; }
        void OnCancel(CScrControl*) override { ADD_FAILURE() << "OnCancel"; }
        void OnReset(CScrProcess*) override { ADD_FAILURE() << "OnReset"; }
        void OnStart(CScrProcess*) override { ADD_FAILURE() << "OnStart"; }
        void OnTerminate(CScrProcess*) override { ADD_FAILURE() << "OnTerminate"; }
        void OnDone(CScrProcess*) override { ADD_FAILURE() << "OnDone"; }
        void OnStep(unsigned short, CScrProcess*) override { ADD_FAILURE() << "OnStep"; }
    } failing;
    m_control.Remove(&m_mon);
    m_control.Add(&failing);
    m_process.Add(&failing);
    const std::size_t calls = m_waiter.Calls();
    m_control.ClearChanged();

    // Outside a wait, OnSuspend() only sets its bit and the control does not count as suspended
    // yet. That is why the resume that follows adds nothing to the pending bits.
    m_control.OnSkip();
    m_control.OnSuspend();
    m_control.OnResume();  // not suspended: nothing
    m_control.OnContinueExternal();
    EXPECT_EQ(Pending(cAll), CScrControl::culSkip | CScrControl::culSuspend | CScrControl::culContinue);
    // The data entry point sets the same continue bit as the plain one; the value itself is kept
    // apart from the event word.
    m_control.OnContinueExternalData(7.25f);
    EXPECT_EQ(Pending(cAll), CScrControl::culContinue);

    // Pending() detaches the waiter, so its own polls do not add to this count.
    EXPECT_EQ(m_waiter.Calls(), calls);
    EXPECT_FALSE(m_control.IsChanged());
    EXPECT_EQ(m_process.GetState(), CScrProcess::eIdle);
    // The observer is a local object and has to be removed before it goes out of scope; the wait
    // below must not reach it either.
    m_process.Remove(&failing);
    m_control.Remove(&failing);

    // The value is the one the data wait then gives.
    m_control.OnContinueExternalData(7.25f);
    // This continue carries no value. The wait ends by it and gives 7.25, so clearing the old
    // event at the start leaves the stored value in place.
    m_waiter.At(100, [this] { m_control.OnContinueExternal(); });
    float value = 0;
    // The continue from before the wait is cleared at its start; the one at 100 ms ends it.
    EXPECT_EQ(m_control.WaitExternalData(1, &value), CScrControl::eWaitNormal);
    EXPECT_EQ(value, 7.25f);
}

}  // namespace
