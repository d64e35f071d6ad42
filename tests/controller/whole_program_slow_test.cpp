// The built program against one simulated unit running ten times faster than real time: an
// analysis at the front panel, from Analyze to the result and back to the idle screen, with a
// sample placed through the units' control FIFO. Real time is the point here: the run's time is
// printed and must hold at least the fixed pressure intervals its setup asks for, and the
// volume shown must be the sample placed.
#include "analysis/analyzer.h"
#include "frame/virtualconsole.h"
#include "settings/settings_fixture.h"
#include "support/instrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a text anywhere on the panel's three lower rows; every picture seen is kept.
bool AwaitText(CInstrument& instrument, const std::string& text, std::vector<std::string>& seen, int seconds)
{
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        instrument.Pump();
        const SSimPicture& picture = instrument.Picture();
        const std::string rows = picture.Row(1) + "|" + picture.Row(2) + "|" + picture.Row(3);
        if (seen.empty() || seen.back() != rows) seen.push_back(rows);
        if (rows.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

TEST(WholeProgramTest, AnAnalysisAtTheFrontPanelRunsToItsResultAndBackToReload)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    CInstrument instrument(1, true, false, {"--time-scale", "10"});
    // The unit's setup before the program starts: no purge, one cycle, the density shown, and
    // each pressure taken after a fixed interval.
    constexpr int ciIntervalS = 10;
    BoundCommonSettings();
    // Saving applies the common settings to the external port: the instrument's.
    ASSERT_TRUE(CIOSerial::ReopenDevice(0));
    SSetupOptions& settings = SSetupOptions::Instance();
    settings.SetDefaults();
    // The volumes the simulated unit has and holds: the nominal ones of its 10 cm3 cell.
    settings.m_sCalibrationData.ResetNominalVolumes(10, true);
    settings.m_sAnalysisParameters.m_iPurgeCount.m_tValue = 0;
    settings.m_sAnalysisParameters.m_iCycleCount.m_tValue = 1;
    settings.m_sAnalysisParameters.m_tP1P2EndBy.m_tValue = NNamedValues::eEndByFixedInterval;
    settings.m_sAnalysisParameters.m_iIntervalTime.m_tValue = ciIntervalS;
    settings.m_sReportOptions.m_tDisplayMode.m_tValue = NNamedValues::eDensity;
    settings.Save(CAnalyzer::s_szModel, "1001");

    ASSERT_GT(instrument.Start(8), 0.0);
    std::vector<std::string> seen;
    ASSERT_TRUE(AwaitText(instrument, "Reload", seen, 300));
    constexpr double cdSample = 2.0;
    ASSERT_TRUE(instrument.Control("sample 1 2"));

    ASSERT_TRUE(instrument.Type(std::string(1, static_cast<char>(eKeyAnalyze))));
    ASSERT_TRUE(AwaitText(instrument, "Sample Mass:", seen, 30));
    ASSERT_TRUE(instrument.Type("2.5000\r"));
    ASSERT_TRUE(AwaitText(instrument, "[ENTER] to start.", seen, 30));
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(instrument.Type("\r"));
    ASSERT_TRUE(AwaitText(instrument, "Dn[1]=", seen, 600));
    ASSERT_TRUE(AwaitText(instrument, "Reload", seen, 120));
    const double tookS = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("the run took %.1f s (its two pressures at least %d s each)\n", tookS, ciIntervalS);
    EXPECT_GE(tookS, 2.0 * ciIntervalS);

    // The cycle's volume and the density of the mass typed in it, as the panel showed them.
    double volume = 0;
    double density = 0;
    for (const std::string& rows : seen) {
        const std::size_t v = rows.find("V[1]=");
        const std::size_t d = rows.find("Dn[1]=");
        if (v != std::string::npos) volume = std::stod(rows.substr(v + 5));
        if (d != std::string::npos) density = std::stod(rows.substr(d + 6));
    }
    std::printf("shown: V[1] = %.4f cm3, Dn[1] = %.4f g/cm3\n", volume, density);
    ASSERT_GT(volume, 0.0);
    // The unit's true volumes are the nominal ones: the placed sample is what it must show.
    EXPECT_NEAR(volume, cdSample, cdSample * 0.002);
    EXPECT_NEAR(density, 2.5 / volume, 0.0002);
    if (HasFailure())
        for (const std::string& rows : seen) std::printf("  %s\n", rows.c_str());
    instrument.Stop();
}
