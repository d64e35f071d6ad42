// The slot on simulated units in lockstep with the frozen clock: readings are the unit's state
// at the virtual now, commands reach the unit at the time they were given, waits end on the
// status, and triggers fire on what the console shows.
#include "support/lockstep_slot.h"

#include "foundation/timer.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NPlatform::Host::CVirtualTime;

struct SPulseRun {
    float m_flAtOnce;
    float m_flAfterPulse;
    float m_flLater;
    std::vector<std::string> m_aszCommands;
};

// A fill-valve pulse of the given length into the closed cell, and what the unit read.
SPulseRun Pulse(double seconds)
{
    CSandbox sandbox;
    CVirtualTime time;
    CLockstepSlot slot({SimUnitConfig(10, "4100")});
    EXPECT_TRUE(slot.IsReady()) << slot.Sim().Error();
    EXPECT_TRUE(slot.LoadAMCalibration());
    SPulseRun run;
    const std::size_t before = slot.Commands().size();
    slot.OpenValve(eValveFill, false);
    // The command is served before the reading: the valve shows open at once.
    EXPECT_EQ(slot.GetValveState(eValveFill), eValveOpen);
    run.m_flAtOnce = slot.GetPressure(true);
    CTimer::SleepFor(seconds);
    slot.CloseValve(eValveFill, false);
    run.m_flAfterPulse = slot.GetPressure(true);
    CTimer::SleepFor(5.0);
    run.m_flLater = slot.GetPressure(true);
    const std::vector<std::string> commands = slot.Commands();
    run.m_aszCommands.assign(commands.begin() + static_cast<long>(before), commands.end());
    return run;
}

}  // namespace

TEST(LockstepSlotTest, ReadingsFollowTheVirtualClockAndRepeatExactly)
{
    const SPulseRun first = Pulse(0.5);
    const SPulseRun again = Pulse(0.5);
    const SPulseRun longer = Pulse(1.0);
    // Equal runs read equal values, to the count.
    EXPECT_EQ(first.m_flAtOnce, again.m_flAtOnce);
    EXPECT_EQ(first.m_flAfterPulse, again.m_flAfterPulse);
    EXPECT_EQ(first.m_flLater, again.m_flLater);
    EXPECT_EQ(first.m_aszCommands, again.m_aszCommands);
    // Gas came in only while the valve stood open, and more in a longer pulse.
    EXPECT_LT(first.m_flAtOnce, 0.5f);
    EXPECT_GT(first.m_flAfterPulse, 1.0f);
    EXPECT_GT(longer.m_flAfterPulse, first.m_flAfterPulse + 1.0f);
    // After the pulse the heat goes and the pressure sags a little.
    EXPECT_LT(first.m_flLater, first.m_flAfterPulse);
    EXPECT_GT(first.m_flLater, first.m_flAfterPulse * 0.9f);
    EXPECT_EQ(first.m_aszCommands, (std::vector<std::string>{"0STV1", "0STV0"}));
}

TEST(LockstepSlotTest, AWaitEndsOnTheStatusWithOnlyTheServersPauses)
{
    CSandbox sandbox;
    CVirtualTime time;
    CLockstepSlot slot({SimUnitConfig(10, "4101")});
    ASSERT_TRUE(slot.IsReady()) << slot.Sim().Error();
    NPlatform::Host::ClearRecordedPauses();

    slot.SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, true);
    EXPECT_EQ(slot.Status().m_aeValves[eValveVent], eValveOpen);
    EXPECT_EQ(slot.Status().m_aeValves[eValveExpansion], eValveOpen);
    // The server's pause after the command, nothing else.
    EXPECT_EQ(NPlatform::Host::RecordedPauseLengths(), (std::vector<std::uint64_t>{10000}));

    // A one-second purge, waited for: the unit link's 10 ms steps until the unit is idle.
    NPlatform::Host::ClearRecordedPauses();
    const std::uint64_t start = NPlatform::MonotonicUs();
    SOperation purge;
    purge.m_aeStartValves[eValveVent] = eValveOpen;
    purge.m_iOperation = '1';
    purge.m_lParameter = 1000;
    slot.DoOperation(purge, true);
    EXPECT_TRUE(slot.IsOperationFinished());
    const std::uint64_t took = NPlatform::MonotonicUs() - start;
    EXPECT_GE(took, 1000000u);
    EXPECT_LE(took, 1100000u);
    EXPECT_EQ(slot.GetValveState(eValveVent), eValveClosed);
}

TEST(LockstepSlotTest, TriggersFireInTheirOrderWhenTheScreenFirstShowsTheirText)
{
    CSandbox sandbox;
    CVirtualTime time;
    CLockstepSlot slot({SimUnitConfig(10, "4102")});
    ASSERT_TRUE(slot.IsReady()) << slot.Sim().Error();
    ASSERT_TRUE(slot.LoadAMCalibration());
    CScriptedConsole& console = slot.Console();
    slot.KeyOnScreen("Cancel?", eKeyEscape);
    slot.KeysOnScreen("Sure?", "{ENTER}1");
    int samples = 0;
    slot.OnScreen("Sample", [&] {
        ++samples;
        slot.SetSample(5.0, 0);
    });

    // "Sure?" shows first, but waits for "Cancel?".
    console.SetLine(1, "Sure?");
    CTimer::SleepFor(0.1);
    EXPECT_EQ(console.GetKey(), eKeyNone);
    console.SetLine(2, "Cancel?");
    // At the key read, without a pause in between: both fire, in order.
    EXPECT_EQ(console.GetKey(), eKeyEscape);
    EXPECT_EQ(console.GetKey(), eKeyEnter);
    EXPECT_EQ(console.GetKey(), '1');
    EXPECT_EQ(slot.TriggersLeft(), 1u);

    // After a pause; once only, and the next reading sees the opened chamber.
    slot.OpenValve(eValveFill, false);
    CTimer::SleepFor(1.0);
    slot.CloseValve(eValveFill, false);
    EXPECT_GT(slot.GetPressure(true), 1.0f);
    console.SetLine(0, "Sample?");
    EXPECT_EQ(samples, 0);
    CTimer::SleepFor(0.1);
    CTimer::SleepFor(0.1);
    EXPECT_EQ(samples, 1);
    EXPECT_NEAR(slot.GetPressure(true), 0.0f, 0.01f);
    slot.Sim().WithUnit(0, [](CSimUnit& unit) { EXPECT_EQ(unit.Gas().Config().m_dSampleVolume, 5.0); });
}
