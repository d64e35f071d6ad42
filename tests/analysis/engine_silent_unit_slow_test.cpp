// A unit that falls silent in the middle of an equilibration, on simulated units in lockstep:
// its status block keeps the last readings, which look perfectly steady. The run must fail
// with "not responding" rather than take them as an equilibrium, and the chamber is vented once
// the unit answers again. Slow: each poll of a silent unit waits out the line's time-outs.
#include "lockstep_fixture.h"

TEST_F(LockstepTest, AUnitFallingSilentMidEquilibrationFailsTheRunAndIsVentedLater)
{
    Attach(SimUnitConfig(10, "5105"));
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 3;
    Slot().SetSample(5.0, 0);
    SSharedAnalysisInfo& live = m_records.Live();
    // Silent during the second cycle's P1; answering again once the error is queued.
    double silentAt = -1.0;
    double answersAt = -1.0;
    Slot().WhenTrue([&] { return live.m_iSubPhase == 1 && live.Points() == 1; },
                    [&] {
                        SSimFaults faults;
                        faults.m_fSilent = true;
                        Sim().SetFaults(0, faults);
                        silentAt = VirtualSeconds();
                    });
    Slot().WhenTrue([] { return CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors) > 0; },
                    [&] {
                        Sim().SetFaults(0, {});
                        answersAt = VirtualSeconds();
                    });

    EXPECT_FALSE(Analyzer().RunAnalysis(m_pConsole.get(), NOperation::eAnalysis));
    ASSERT_GE(silentAt, 0.0);
    ASSERT_GT(answersAt, silentAt);
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 1);
    EXPECT_EQ(live.Points(), 1);
    EXPECT_TRUE(m_log.Codes().empty());
    EXPECT_TRUE(Slot().Console().Showed("HW_ERR:not respond"));
    EXPECT_EQ(EndBeeps(), 1);
    Sim().WithUnit(0, [](CSimUnit& unit) {
        EXPECT_NEAR(unit.Gas().GaugeA(), 0.0, 0.01);
        EXPECT_NEAR(unit.Gas().GaugeB(), 0.0, 0.01);
    });
}
