// The scaled runs' harness fails a broken scenario with its reason, long before any time limit
// of the test runner: a unit that stops answering, a cell left without its sample. Real time at
// scale 20, a short calibration and analysis each.
#include "scaled_runs.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace NScaledRuns;

SScenario ShortScenario()
{
    SScenario scenario;
    scenario.m_dScale = 20.0;
    scenario.m_iCycles = 2;
    scenario.m_iCalibrationCycles = 1;
    return scenario;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ScaledRunsTest, AUnitThatStopsAnsweringBreaksTheAnalysisWithWhatTheOperatorWasTold)
{
    SScenario scenario = ShortScenario();
    scenario.m_fnAtAnalysis = [](CSimulatedChain& sim) {
        SSimFaults faults;
        faults.m_fSilent = true;
        sim.SetFaults(0, faults);
    };
    std::vector<SRunFigures> figures;
    const auto start = std::chrono::steady_clock::now();
    const std::string reason = RunScenario(scenario, figures);
    EXPECT_EQ(reason.rfind("unit 1: the analysis ended with 0 of 2 cycles: \"HW_ERR:not responding\"", 0), 0u)
        << reason;
    // The closing vent waits out its 999 program seconds for the unit, some 50 s at the scale.
    EXPECT_LT(SecondsSince(start), StepLimitS(0, 1, 20.0, 1) * 2 + StepLimitS(0, 2, 20.0, 1));
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_LT(figures[0].m_iState, 0);
}

TEST(ScaledRunsTest, AnAnalysisOfAnEmptyCellIsAVolumeBeyondItsBound)
{
    SScenario scenario = ShortScenario();
    scenario.m_dSample = 0.0;
    std::vector<SRunFigures> figures;
    ASSERT_EQ(RunScenario(scenario, figures), "");
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].m_iCycles, 2);
    EXPECT_NEAR(figures[0].m_dVolume, 0.0, 0.01);
    EXPECT_NEAR(ErrorPercentOfCell(figures[0]), 25.0, 0.1);
    const std::string beyond = VolumeBeyondBound(figures);
    EXPECT_EQ(beyond.rfind("unit 1: a volume of ", 0), 0u) << beyond;
    EXPECT_NE(beyond.find("for the 2.50000 cm3 sample"), std::string::npos) << beyond;
}

}  // namespace
