// The fake unit link the engine's tests run on: its chamber model, operation timing and record.
#include "support/fake_unit_link.h"

#include "foundation/timer.h"
#include "platform/host/sandbox.h"

#include <gtest/gtest.h>

namespace {

// Drives the fake link through fills, a purge and valve moves under a virtual clock, and checks
// its pressures, its finish times and its call log. Time moves through the sleeps, so finish times
// and time stamps can be compared exactly.
SOperation FillTo(double psig)
{
    SOperation fill;
    fill.m_aeStartValves[eValveFill] = eValveOpen;
    fill.m_iOperation = '2';
    // The target is scaled by 0.9995, turned into counts with the fraction cut off, and then
    // offset: 18 psig goes out as 17.991 psig, yet the fill is read back as 18.
    fill.m_lParameter = static_cast<std::int32_t>(psig * 0.9995 / CFakeUnitLink::cflScale) +
                        CFakeUnitLink::clOffset;
    return fill;
}

}  // namespace

TEST(FakeUnitLink, FillEndsAtItsTimeThenExpansionBalancesAndVentEmpties)
{
    NPlatform::Host::CVirtualTime time;
    CFakeUnitLink unit;
    unit.SetOperationSeconds([](const SOperation&) { return 3.0; });
    unit.DoOperation(FillTo(18.0), false);
    EXPECT_EQ(unit.GetValveState(eValveFill), eValveOpen);
    CTimer::SleepFor(2.9);
    EXPECT_FALSE(unit.IsOperationFinished());
    EXPECT_NEAR(unit.GetPressure(true), 0.0, 1e-6);
    CTimer::SleepFor(0.1);
    EXPECT_TRUE(unit.IsOperationFinished());
    EXPECT_EQ(unit.GetValveState(eValveFill), eValveClosed);
    EXPECT_NEAR(unit.GetPressure(true), 18.0, 1e-3);
    unit.OpenValve(eValveExpansion, false);
    // The gas spreads from 10 to 15 cm3: 18 * 10 / 15 = 12 psig.
    EXPECT_NEAR(unit.GetPressure(true), 12.0, 1e-3);  // 10 cm3 cell, 5 cm3 expansion volume
    unit.OpenValve(eValveVent, false);
    EXPECT_NEAR(unit.GetPressure(true), 0.0, 1e-6);
}

TEST(FakeUnitLink, PurgeRunsItsHoldAndListsOverrideTheModel)
{
    NPlatform::Host::CVirtualTime time;
    CFakeUnitLink unit;
    SOperation purge;
    purge.m_iOperation = '1';
    // In milliseconds: still running after 9.5 s, finished at 10 s.
    purge.m_lParameter = 10000;
    unit.DoOperation(purge, false);
    CTimer::SleepFor(9.5);
    EXPECT_FALSE(unit.IsOperationFinished());
    CTimer::SleepFor(0.5);
    EXPECT_TRUE(unit.IsOperationFinished());

    unit.QueuePressures({1.0, 2.0});
    unit.SetPressureFunction([](double seconds) { return seconds; });
    EXPECT_FLOAT_EQ(unit.GetPressure(true), 1.0f);
    EXPECT_FLOAT_EQ(unit.GetPressure(true), 2.0f);
    // The two queued values are used up, so the function answers with the clock, 9.5 + 0.5 = 10 s.
    EXPECT_FLOAT_EQ(unit.GetPressure(true), 10.0f);
}

TEST(FakeUnitLink, CallsCarryTheirVirtualTimeAndEndConditionsHold)
{
    NPlatform::Host::CVirtualTime time;
    CFakeUnitLink unit;
    bool release = false;
    unit.SetOperationEnd([&](const CFakeUnitLink&) { return release; });
    unit.DoOperation(FillTo(5.0), false);
    CTimer::SleepFor(5.0);
    // No length of time ends this operation; only the condition, which sees the flag by reference,
    // does.
    EXPECT_FALSE(unit.IsOperationFinished());
    release = true;
    EXPECT_TRUE(unit.IsOperationFinished());
    unit.SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, true);

    const auto calls = unit.CallsNamed("SetValves");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].m_szArguments, "0,1,1,0,wait");
    EXPECT_EQ(calls[0].m_ullUs - unit.CallsNamed("DoOperation")[0].m_ullUs, 5000000u);
    // The finish queries made in between are not listed as commands.
    EXPECT_EQ(unit.Commands(), (std::vector<std::string>{"DoOperation", "SetValves"}));
    unit.SetAnswering(false);
    EXPECT_FALSE(unit.IsAnswering());
}
