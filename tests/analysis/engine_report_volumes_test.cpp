// The printed reports of a calibration and an analysis on a simulated unit whose true volumes
// are off nominal: the averages they print are the unit's true cell, expansion and sample
// volumes, within 0.1 % of the cell.
#include "lockstep_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace {

// A 10 cm3 unit whose true volumes are off nominal, with and without the chamber insert of 3.5
// cm3 (the insert's own volumes).
struct SVolumesRow {
    const char* m_szName;
    int m_iInsert;
    double m_dTrueCell;
    double m_dTrueExpansion;
    double m_dStandard;
    double m_dSample;
};

const SVolumesRow casVolumesRows[] = {
    {"NoInsert", 0, 10.23, 4.91, 5.0, 3.2},
    {"Insert1", 1, 3.61, 4.87, 2.0, 1.1},
};

class ReportVolumesTest : public LockstepTest {
protected:
    // The operator's choice of insert for the next operation (each ending resets it).
    void UseInsert(int insert)
    {
        SAnalysisParameters parameters = Analyzer().GetAnalysisParameters();
        parameters.m_iInsert = insert;
        Analyzer().SetAnalysisParameters(parameters);
    }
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
    for (const SVolumesRow& row : casVolumesRows) {
        SCOPED_TRACE(row.m_szName);
        SSimUnitConfig unit = SimUnitConfig(10, "5401");
        const int insert = row.m_iInsert;
        unit.m_sGas.m_adCellVolume[insert] = row.m_dTrueCell;
        unit.m_sGas.m_adExpansionVolume[insert] = row.m_dTrueExpansion;
        Attach(unit);
        AnalysisSetup().m_iPurgeCount.m_tValue = 0;
        AnalysisSetup().m_iCycleCount.m_tValue = 2;
        SSetupOptions::Instance().m_sReportOptions.m_tPrintReport.m_tValue = static_cast<NNamedValues::EValue>(1);
        m_sandbox.WriteFile("/dev/usb/lp0", "");

        UseInsert(insert);
        Slot().SetSample(0.0, insert);
        const std::string zero = PrintedBy([this] { Analyzer().ZeroVolume(m_pConsole.get()); });
        EXPECT_NE(zero.find("Zero Cell Volume Report"), std::string::npos);
        UseInsert(insert);
        Analyzer().SetReferenceVolume(static_cast<float>(row.m_dStandard), static_cast<unsigned char>(insert));
        Slot().SetSample(row.m_dStandard, insert);
        const std::string calibration = PrintedBy([this] { Analyzer().CalibrateVolumeScale(m_pConsole.get()); });
        UseInsert(insert);
        Slot().SetSample(row.m_dSample, insert);
        const std::string analysis = PrintedBy([this] { Analyzer().Analyze(m_pConsole.get()); });

        const double tolerance = row.m_dTrueCell * 0.001;
        const struct {
            const std::string& report;
            const char* label;
            double truth;
        } figures[] = {
            {calibration, "Average Cell Volume:", row.m_dTrueCell},
            {calibration, "Average Expansion Volume:", row.m_dTrueExpansion},
            {analysis, "Average Volume:", row.m_dSample},
        };
        for (const auto& f : figures) {
            const double printed = Figure(f.report, f.label);
            std::printf("%s, %-26s %.4f cm3 (true %.4f, off by %+.4f %% of the cell)\n", row.m_szName, f.label,
                        printed, f.truth, (printed - f.truth) / row.m_dTrueCell * 100.0);
            EXPECT_NEAR(printed, f.truth, tolerance) << f.label;
        }
    }
}
