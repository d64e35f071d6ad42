// The engine end to end on simulated units, in lockstep with the frozen clock: the slot's unit
// link, status block, module pipe and chain server in this process, the units unpaced. Every
// reading is the units' state at the virtual now, so a run of many virtual minutes takes
// seconds and repeats exactly.
#include "analysis/collected_data.h"
#include "foundation/filesystem.h"
#include "platform/platform.h"
#include "support/engine_fixture.h"
#include "support/lockstep_slot.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Slot 0 of a simulated chain with its analyzer, the settings bound and at their defaults.
class LockstepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BoundCommonSettings();
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        SSetupOptions::Instance().SetDefaults();
        CMessageQueue::Instance().Clear();
    }
    void TearDown() override
    {
        m_pAnalyzer.reset();
        m_pConsole.reset();
        m_pSlot.reset();
        SSetupOptions::Instance().SetDefaults();
        CMessageQueue::Instance().Clear();
    }

    // The unit attached as a slot process attaches it: serial number, calibration, setup.
    void Attach(const SSimUnitConfig& unit)
    {
        m_pSlot = std::make_unique<CLockstepSlot>(std::vector<SSimUnitConfig>{unit});
        ASSERT_TRUE(m_pSlot->IsReady()) << m_pSlot->Sim().Error();
        m_pConsole = std::make_unique<CControllerConsole>(&m_pSlot->Console());
        m_pAnalyzer = std::make_unique<CAnalyzer>(m_pSlot.get(), &m_records.Live(), &m_records.Cal1(),
                                                  &m_records.Cal2(), &m_log);
        ASSERT_TRUE(m_pAnalyzer->LoadCalibrationData(m_pConsole.get()));
        m_pAnalyzer->LoadDataSetsFromDisk();
        m_ulStartUs = NPlatform::MonotonicUs();
    }

    CAnalyzer& Analyzer() { return *m_pAnalyzer; }
    CLockstepSlot& Slot() { return *m_pSlot; }
    CSimulatedChain& Sim() { return m_pSlot->Sim(); }
    SAnalysisParametersSetup& AnalysisSetup() { return SSetupOptions::Instance().m_sAnalysisParameters; }
    double VirtualSeconds() const { return static_cast<double>(NPlatform::MonotonicUs() - m_ulStartUs) / 1e6; }
    int EndBeeps() const
    {
        int n = 0;
        for (const CScriptedConsole::SBeep& beep : m_pSlot->Console().m_asBeeps) n += beep.m_iCount == 3;
        return n;
    }

    CSandbox m_sandbox;
    // The external port's far end: applying the setup sets the port.
    CScriptedLine m_external{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime m_time;
    std::uint64_t m_ulStartUs = NPlatform::MonotonicUs();
    CSlotRecords m_records;
    CRecordingLog m_log;
    std::unique_ptr<CLockstepSlot> m_pSlot;
    std::unique_ptr<CControllerConsole> m_pConsole;
    std::unique_ptr<CAnalyzer> m_pAnalyzer;
};

// The mean volume of the run's included cycles.
double MeanVolume(const CCollectedData& data) { return data.VolumeDistribution().Ave(); }

int Count(const std::vector<std::string>& frames, const std::string& prefix)
{
    int n = 0;
    for (const std::string& frame : frames) n += frame.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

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
