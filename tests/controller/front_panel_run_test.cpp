// An operator at the front panel of a simulated unit, in virtual time: keys go through the screen
// pipe as the slot's screen mirror shows each prompt. A volume calibration with a standard, then
// an analysis of a sample of known volume and mass.
#include "analysis/collected_data.h"
#include "controller/controller.h"
#include "support/engine_fixture.h"
#include "support/lockstep_slot.h"
#include "support/pipe_console.h"
#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// What the operator does when a text first shows on the screen, one step after the other.
struct SStep {
    std::string m_szText;
    std::function<void()> m_fnDo;
};

}  // namespace

TEST(FrontPanelRunTest, CalibratedVolumesThenAnAnalysisMeasureTheTrueSample)
{
    CSandbox sandbox;
    CScriptedLine external{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime time;
    BoundCommonSettings();
    ASSERT_TRUE(CIOSerial::ReopenDevice(0));
    SSetupOptions& settings = SSetupOptions::Instance();
    settings.SetDefaults();
    CMessageQueue::Instance().Clear();
    const std::uint64_t startUs = NPlatform::MonotonicUs();

    SSimUnitConfig unit = SimUnitConfig(10, "1234");
    unit.m_sGas.m_adCellVolume[0] = 10.31;
    unit.m_sGas.m_adExpansionVolume[0] = 5.12;
    CLockstepSlot slot({unit});
    ASSERT_TRUE(slot.IsReady()) << slot.Sim().Error();
    CPipeConsole panel;
    ASSERT_TRUE(panel.IsOpen());
    CControllerConsole console(&panel.Console());
    CSlotRecords records;
    CRecordingLog log;
    CAnalyzer analyzer(&slot, &records.Live(), &records.Cal1(), &records.Cal2(), &log);
    CController controller(&console, &analyzer, &log, 0);
    analyzer.LoadDataSetsFromDisk();
    controller.Initialize();

    settings.m_sAnalysisParameters.m_iPurgeCount.m_tValue = 1;
    settings.m_sAnalysisParameters.m_iCycleCount.m_tValue = 3;
    settings.m_sReportOptions.m_tDisplayMode.m_tValue = NNamedValues::eDensity;

    const auto shows = [&](const std::string& text) {
        for (unsigned line = 0; line < 3; ++line)
            if (panel.MirrorLine(line).find(text) != std::string::npos) return true;
        return false;
    };
    const auto type = [&](const std::string& keys) { return [&panel, keys] { EXPECT_TRUE(panel.Write(keys)); }; };
    const std::vector<SStep> steps = {
        {"Calibration Type?", type("\r")},
        {"Volume of Cal Std:", type("3.0000\r")},
        {"[ENTER] to start.", type("\r")},
        {"Insert Cal Std.", [&] {
             slot.SetSample(3.0, 0);
             EXPECT_TRUE(panel.Write("\r"));
         }},
        {"Reload", [&] {
             slot.SetSample(2.0, 0);
             EXPECT_TRUE(panel.Write(std::string(1, static_cast<char>(eKeyAnalyze))));
         }},
        {"Sample Mass:", type("2.5000\r")},
        {"[ENTER] to start.", type("\r")},
        // The average waits in the results queue.
        {"Reload", type(std::string(1, static_cast<char>(eKeyNext)))},
        {"Avg Den", [] {}},
    };
    std::size_t next = 0;
    std::vector<std::string> screens;
    slot.WhenTrue(
        [&] {
            const std::string screen = panel.MirrorLine(1) + "|" + panel.MirrorLine(2);
            if (screens.empty() || screens.back() != screen) screens.push_back(screen);
            if (next < steps.size() && shows(steps[next].m_szText)) steps[next++].m_fnDo();
            return false;
        },
        [] {});

    ASSERT_TRUE(panel.Write(std::string(1, static_cast<char>(eKeyCalibrate))));
    for (int pass = 0; pass < 100 && next < steps.size(); ++pass) controller.ProcessAKey();
    ASSERT_EQ(next, steps.size());

    const auto expectTrue = [](double value, double truth, double tolerance, const char* what) {
        EXPECT_NEAR(value, truth, truth * tolerance) << what;
    };
    const SCalibrationDataSetup& calibration = settings.m_sCalibrationData;
    expectTrue(calibration.m_aCellVolumes[0].m_tValue, 10.31, 0.001, "settings, cell");
    expectTrue(calibration.m_aExpansionVolumes[0].m_tValue, 5.12, 0.001, "settings, expansion");
    expectTrue(slot.Sim().Memory(0).m_sCalibration.m_aflCellVolume[0], 10.31, 0.001, "unit, cell");
    expectTrue(slot.Sim().Memory(0).m_sCalibration.m_aflExpansionVolume[0], 5.12, 0.001, "unit, expansion");

    const CCollectedData* data = analyzer.GetCurrentData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Cycles(), 3);
    EXPECT_EQ(data->Parameters().m_dSampleMass.m_tValue, 2.5);
    expectTrue(data->VolumeDistribution().Ave(), 2.0, 0.002, "sample volume");
    EXPECT_NEAR(data->DensityDistribution().Ave(), 1.25, 1.25 * 0.002);
    // Each cycle's result, then the average, as the operator saw them.
    const auto shown = [&](const std::string& text) {
        for (const std::string& screen : screens)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    };
    for (const char* result : {"V[1]=  2.0000", "V[2]=  2.0000", "V[3]=  2.0000", "Dn[1]= 1.2500",
                               "Dn[2]= 1.2500", "Dn[3]= 1.2500", "Avg Den= 1.2500"})
        EXPECT_TRUE(shown(result)) << result;
    // All of it in virtual time: minutes of the unit's waits, no real ones.
    EXPECT_GT(NPlatform::MonotonicUs() - startUs, 600'000'000u);
}
