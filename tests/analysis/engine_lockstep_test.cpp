// The engine end to end on simulated units, in lockstep with the frozen clock: the slot's unit
// link, status block, module pipe and chain server in this process, the units unpaced. Every
// reading is the units' state at the virtual now, so a run of many virtual minutes takes
// seconds and repeats exactly.
#include "lockstep_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>


TEST_F(LockstepTest, ADefaultAnalysisOfFiveCm3RunsItsTenMinutesInSeconds)
{
    Attach(SimUnitConfig(10, "5101"));
    Slot().SetSample(5.0, 0);
    const auto start = std::chrono::steady_clock::now();
    Analyzer().Analyze(m_pConsole.get());
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("default analysis: %.0f virtual s in %.2f real s\n", VirtualSeconds(), realSeconds);

    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    const CCollectedData& data = *Analyzer().GetCurrentData();
    EXPECT_EQ(data.Cycles(), 10);
    EXPECT_NEAR(MeanVolume(data), 5.0, 0.01);
    EXPECT_EQ(m_records.Live().Points(), 10);
    EXPECT_GT(VirtualSeconds(), 600.0);
    EXPECT_TRUE(m_log.Codes().empty());
    EXPECT_EQ(EndBeeps(), 1);
    EXPECT_EQ(Analyzer().GetOperation(), NOperation::eNone);
    // Ten purges (fill and hold), the conditioning cycle and ten cycles.
    std::vector<std::string> operations;
    for (const std::string& frame : Slot().Commands())
        if (frame.rfind("0DOP", 0) == 0) operations.push_back(frame);
    EXPECT_EQ(Count(operations, "0DOP1,2,"), 21);
    EXPECT_EQ(Count(operations, "0DOP6,1,10000,0"), 10);
    EXPECT_EQ(operations.size(), 31u);
    // The data file, ended.
    const std::string file = CDataDirectory(CAnalyzer::s_szModel, "5101").RecentFilePath(0);
    ASSERT_FALSE(file.empty());
    CCollectedData stored("8537", "5101", 10, CCollectedData::eAnalysis);
    stored.LoadDataFile(file);
    EXPECT_EQ(stored.Cycles(), 10);
    EXPECT_EQ(stored.Operation(), NOperation::eNone);
    // The HTML report of the run.
    const std::string html = CHTMLDirectory(CAnalyzer::s_szModel, "5101").RecentFilePath(0);
    ASSERT_FALSE(html.empty());
    EXPECT_NE(ReadRealFile(html).find("<pre>"), std::string::npos);
    // Vented at the end.
    Sim().WithUnit(0, [](CSimUnit& unit) {
        EXPECT_NEAR(unit.Gas().GaugeA(), 0.0, 0.01);
        EXPECT_NEAR(unit.Gas().GaugeB(), 0.0, 0.01);
    });
}

struct SFaultRow {
    const char* m_szName;
    std::function<void(SSimUnitConfig&, SSimFaults&, SAnalysisParametersSetup&)> m_fnSetup;
    ELogMessage m_eCode;
    double m_dAtLeastSeconds;
};

class LockstepFaultTest : public LockstepTest, public ::testing::WithParamInterface<SFaultRow> {};

TEST_P(LockstepFaultTest, FailsWithItsCodeAndVents)
{
    const SFaultRow& row = GetParam();
    SSimUnitConfig unit = SimUnitConfig(10, "5102");
    SSimFaults faults;
    SAnalysisParametersSetup setup;
    setup.m_iPurgeCount.m_tValue = 0;
    setup.m_iCycleCount.m_tValue = 1;
    row.m_fnSetup(unit, faults, setup);
    Attach(unit);
    // The setup as the unit's file left it, then the row's.
    AnalysisSetup().m_iPurgeCount = setup.m_iPurgeCount;
    AnalysisSetup().m_iCycleCount = setup.m_iCycleCount;
    AnalysisSetup().m_dCycleFillPressure.m_tValue = setup.m_dCycleFillPressure.m_tValue;
    Sim().SetFaults(0, faults);
    Slot().SetSample(2.0, 0);
    EXPECT_FALSE(Analyzer().RunAnalysis(m_pConsole.get(), NOperation::eAnalysis));
    EXPECT_EQ(m_log.Codes(), std::vector<ELogMessage>{row.m_eCode});
    EXPECT_GE(VirtualSeconds(), row.m_dAtLeastSeconds);
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 0);
    EXPECT_EQ(EndBeeps(), 1);
    Sim().WithUnit(0, [](CSimUnit& u) { EXPECT_LT(u.Gas().GaugeA(), 0.05); });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LockstepFaultTest,
    ::testing::Values(
        SFaultRow{"LowSupply", [](SSimUnitConfig&, SSimFaults& f, SAnalysisParametersSetup&) { f.m_fSupplyLow = true; },
                  eLogFillFailure, 300.0},
        SFaultRow{"Leak", [](SSimUnitConfig&, SSimFaults& f, SAnalysisParametersSetup&) { f.m_dLeakPerMinute = 0.001; }, eLogEquilibrationFailure,
                  999.0},
        SFaultRow{"TransducerOffset1500",
                  [](SSimUnitConfig& u, SSimFaults&, SAnalysisParametersSetup&) { u.m_sGas.m_lTransducerOffset = 1500; },
                  eLogUnderrange, 0.0},
        SFaultRow{"Supply25Fill22",
                  [](SSimUnitConfig& u, SSimFaults&, SAnalysisParametersSetup& s) {
                      u.m_sGas.m_dSupplyPsig = 25.0;
                      s.m_dCycleFillPressure.m_tValue = 22.0;
                  },
                  eLogOverrange, 0.0}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(LockstepTest, AReversedUnitPurgesThroughItsExpansionVolume)
{
    SSimUnitConfig unit = SimUnitConfig(10, "5103");
    unit.m_sGas.m_fReversePlumbed = true;
    unit.m_sMemory.m_iSpecialBits = SimSpecialBitsWithPlumbing(unit.m_sMemory.m_iSpecialBits, true);
    Attach(unit);
    EXPECT_TRUE(SSetupOptions::Instance().m_sCalibrationData.m_fReversedPlumbing);
    AnalysisSetup().m_iPurgeCount.m_tValue = 2;
    AnalysisSetup().m_iCycleCount.m_tValue = 2;
    Slot().SetSample(5.0, 0);
    EXPECT_TRUE(Analyzer().RunAnalysis(m_pConsole.get(), NOperation::eAnalysis));

    std::vector<std::string> operations;
    for (const std::string& frame : Slot().Commands())
        if (frame.rfind("0DOP", 0) == 0) operations.push_back(frame.substr(0, 8) + frame.substr(frame.rfind(',')));
    // Purge fills with the expansion valve open at both ends, then the conditioning and two
    // cycles through the fill valve alone.
    EXPECT_EQ(operations, (std::vector<std::string>{"0DOP3,2,,2", "0DOP6,1,,0", "0DOP3,2,,2", "0DOP6,1,,0",
                                                    "0DOP1,2,,0", "0DOP1,2,,0", "0DOP1,2,,0"}));
    EXPECT_NEAR(MeanVolume(*Analyzer().GetCurrentData()), 5.0, 0.01);
    EXPECT_TRUE(m_log.Codes().empty());
}

TEST_F(LockstepTest, ALargeUnitRunsNoConditioningAndOpensItsBypass)
{
    Attach(SimUnitConfig(2000, "5104"));
    ASSERT_TRUE(Analyzer().HasBypassValve());
    AnalysisSetup().m_iPurgeCount.m_tValue = 1;
    AnalysisSetup().m_iCycleCount.m_tValue = 1;
    EXPECT_TRUE(Analyzer().RunAnalysis(m_pConsole.get(), NOperation::eAnalysis));

    int fills = 0;
    int holds = 0;
    bool bypassOpened = false;
    for (const std::string& frame : Slot().Commands()) {
        fills += frame.rfind("0DOP1,2,", 0) == 0 || frame.rfind("0DOP3,2,", 0) == 0;
        holds += frame == "0DOP6,1,20000,0";
        // A valve frame's digit holds the bypass as its 8.
        if (frame.rfind("0STV", 0) == 0 && frame.size() == 5)
            bypassOpened = bypassOpened || (std::stoi(frame.substr(4), nullptr, 16) & 8) != 0;
    }
    EXPECT_EQ(fills, 2);  // the purge's and the one cycle's
    EXPECT_EQ(holds, 1);
    EXPECT_TRUE(bypassOpened);
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 1);
    EXPECT_TRUE(m_log.Codes().empty());
}

TEST_F(LockstepTest, AFixedIntervalBelowItsLimitRunsAndIsRecordedAsTheLeastOne)
{
    Attach(SimUnitConfig(10, "5191"));
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 1;
    AnalysisSetup().m_tP1P2EndBy.m_tValue = NNamedValues::eEndByFixedInterval;
    AnalysisSetup().m_iIntervalTime.m_tValue = 4;
    Slot().SetSample(2.0, 0);
    Analyzer().Analyze(m_pConsole.get());
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    const CCollectedData& data = *Analyzer().GetCurrentData();
    ASSERT_EQ(data.Cycles(), 1);
    EXPECT_EQ(data.Interval().m_tValue, 10);
    EXPECT_EQ(AnalysisSetup().m_iIntervalTime.m_tValue, 10);
    // Held to ten, the pressures come six seconds in: the heat of the fill is nearly gone.
    EXPECT_NEAR(MeanVolume(data), 2.0, 0.02);
    EXPECT_TRUE(m_log.Codes().empty());
}
