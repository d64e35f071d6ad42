// The printed reports of a calibration and an analysis on a simulated unit whose true volumes
// are off nominal: the averages they print are the unit's true cell, expansion and sample
// volumes.
#include "lockstep_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr double cdTrueCell = 10.23;
constexpr double cdTrueExpansion = 4.91;
constexpr double cdStandard = 5.0;
constexpr double cdSample = 3.2;

class ReportVolumesTest : public LockstepTest {
protected:
    // The one printed job the operation queued.
    std::string PrintedBy(const std::function<void()>& operation)
    {
        NPlatform::Host::ClearRecordedPrintJobs();
        operation();
        EXPECT_TRUE(m_log.Codes().empty());
        const auto jobs = NPlatform::Host::RecordedPrintJobs();
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? std::string() : jobs[0].m_szContent;
    }
};

// The number after the label on its line of the report; NaN when the label is missing.
double Figure(const std::string& report, const std::string& label)
{
    const std::size_t at = report.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << label << "\" in\n" << report;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::strtod(report.c_str() + at + label.size(), nullptr);
}

}  // namespace

TEST_F(ReportVolumesTest, TheReportsPrintTheUnitsTrueVolumes)
{
    SSimUnitConfig unit = SimUnitConfig(10, "5401");
    unit.m_sGas.m_adCellVolume[0] = cdTrueCell;
    unit.m_sGas.m_adExpansionVolume[0] = cdTrueExpansion;
    Attach(unit);
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 2;
    SSetupOptions::Instance().m_sReportOptions.m_tPrintReport.m_tValue = static_cast<NNamedValues::EValue>(1);
    m_sandbox.WriteFile("/dev/usb/lp0", "");

    Slot().SetSample(0.0, 0);
    const std::string zero = PrintedBy([this] { Analyzer().ZeroVolume(m_pConsole.get()); });
    EXPECT_NE(zero.find("Zero Cell Volume Report"), std::string::npos);
    Analyzer().SetReferenceVolume(static_cast<float>(cdStandard), 0);
    Slot().SetSample(cdStandard, 0);
    const std::string calibration = PrintedBy([this] { Analyzer().CalibrateVolumeScale(m_pConsole.get()); });
    Slot().SetSample(cdSample, 0);
    const std::string analysis = PrintedBy([this] { Analyzer().Analyze(m_pConsole.get()); });

    const double tolerance = cdTrueCell * 0.001;
    const struct {
        const std::string& report;
        const char* label;
        double truth;
    } figures[] = {
        {calibration, "Average Cell Volume:", cdTrueCell},
        {calibration, "Average Expansion Volume:", cdTrueExpansion},
        {analysis, "Average Volume:", cdSample},
    };
    for (const auto& f : figures) {
        const double printed = Figure(f.report, f.label);
        std::printf("%-26s %.4f cm3 (true %.4f, off by %+.4f %% of the cell)\n", f.label, printed, f.truth,
                    (printed - f.truth) / cdTrueCell * 100.0);
        EXPECT_NEAR(printed, f.truth, tolerance) << f.label;
    }
}
