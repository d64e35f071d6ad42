/*
 * Builds the runs the report tests print, and captures what the reports write. SetUp puts the
 * shared settings and two calibrations in a known state after the base class has done its part.
 * Run then turns a list of SCycle rows into collected data with fixed dates, and Analysis,
 * EmptyChamberRun and StandardRun each supply it with rows whose volumes work out to round
 * figures. Printed and Sent return a report's output as a string, to be compared with the text
 * Expected reads from disk.
 */
#pragma once
// Data sets for the report tests, built with chosen pressures, temperatures, times and
// calibration, with fixed time stamps, and the hand-written expected texts beside them.

#include "analysis/analysis_fixture.h"
#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "reports/report.h"
#include "support/unit_choices.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// One measuring cycle as Run takes it, in the order of the brace lists below.
struct SCycle {
    double m_dP1;
    double m_dP2;
    double m_dTemperature;
    // Milliseconds since the start: the 93999 of the last analysis cycle lies just inside the 94
    // seconds between 09:15:00 and 09:16:34.
    unsigned m_uiElapsedMs;
    bool m_fExcluded;
};

class ReportTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first so that the values below are the last ones written.
        AnalysisTest::SetUp();
        SSetupOptions::SetCellDependentTypes(eSmallCell);
        SSetupOptions::SetPressureDependentTypes(false);
        SAnalysisParametersSetup& analysis = Settings().m_sAnalysisParameters;
        analysis.m_iPurgeCount.m_tValue = 5;
        analysis.m_tP1P2EndBy.m_tValue = NNamedValues::eEndByEquilibrate;
        analysis.m_dEquilibrationRate.m_tValue = 0.005;
        analysis.m_iIntervalTime.m_tValue = 60;
        analysis.m_dRunPrecisionTolerance.m_tValue = 0.1;
        Settings().m_sReportOptions.m_tTransmissionFormat.m_tValue =
            NNamedValues::eFormatSingleColumn;
        // Arguments are the insert, the cell volume and the expansion volume. The cycle pressures
        // further down are chosen to fit these two pairs, so changing them changes the expected
        // texts.
        SetCalibration(0, 10.0, 5.0);
        SetCalibration(1, 8.0, 4.0);
    }

    static void SetFormat(NNamedValues::EValue format)
    {
        Settings().m_sReportOptions.m_tTransmissionFormat.m_tValue = format;
    }

    // A run of the 10 cm3 unit 40217 with the given cycles, begun and ended at fixed times.
    static CCollectedData Run(CCollectedData::EAnalysisType type, SAnalysisParameters const& p,
                              std::vector<SCycle> const& cycles, char const* date,
                              char const* start, char const* end, double endTemperature,
                              bool ended = true)
    {
        CCollectedData data("8537", "40217", 10, type);
        data.SetAnalysisParameters(p);
        // Any type other than eAnalysis starts as eCalibration1, for the offset and the slope run
        // alike.
        data.SetBeginningOfAnalysis(type == CCollectedData::eAnalysis ? NOperation::eAnalysis
                                                                     : NOperation::eCalibration1);
        data.SetStartTime(CDate(date), CTime(start));
        for (SCycle const& c : cycles) {
            data.AddDataPoint(c.m_dP1, c.m_dP2, c.m_dTemperature, CTimeInterval(c.m_uiElapsedMs));
            // Cycles() - 1 is the index of the cycle just added, so this has to follow
            // AddDataPoint.
            data.SetExcluded(data.Cycles() - 1, c.m_fExcluded);
        }
        data.SetLastTime(CDate(date), CTime(end));
        // An unfinished run still gets its last time; it lacks only the end temperature and the
        // return to eNone.
        if (ended) {
            data.SetEndTemperature(endTemperature);
            data.SetOperation(NOperation::eNone);
        }
        return data;
    }

    static SAnalysisParameters SampleParameters()
    {
        SAnalysisParameters p;
        p.m_szSampleID.m_tValue = "Quartz-7";
        p.m_szDescription1.m_tValue = "Batch 42";
        p.m_dSampleMass.m_tValue = 12.0;
        p.m_dCupMass.m_tValue = 1.5;
        p.m_dCupDensity.m_tValue = 0.0;
        return p;
    }

    // The analysis of the fixtures: three cycles of 7, 6 and 5.5 cm3, the first excluded.
    static CCollectedData Analysis(bool ended = true)
    {
        // With cell 10 and expansion 5 the volume is 10 - 5 / (P1 / P2 - 1): 16 over 6 gives 7, 18
        // over 8 gives 6, 19 over 9 gives 5.5.
        return Run(CCollectedData::eAnalysis, SampleParameters(),
                   {{16, 6, 20, 30000, true}, {18, 8, 21, 61500, false}, {19, 9, 20, 93999, false}},
                   "14/03/26", "09:15:00", "09:16:34", 20.4, ended);
    }

    // The empty-chamber run (insert 0) and the standard run (insert 1, a 3 cm3 standard).
    static CCollectedData EmptyChamberRun(int cycles = 3)
    {
        // 15 over 10 gives 10 - 5 / 0.5 = 0, an empty chamber; the other two fall about 0.02 to
        // either side.
        std::vector<SCycle> all{{15, 10, 21, 60000, false},
                                {15.01, 10, 21, 120000, false},
                                {14.99, 10, 21, 180000, false}};
        // Fewer than three drops cycles from the end; more than three would append cycles of
        // zeros.
        all.resize(static_cast<std::size_t>(cycles));
        return Run(CCollectedData::eOffsetCalibration, SAnalysisParameters(), all, "15/03/26",
                   "09:40:00", "09:44:30", 21.0);
    }
    static CCollectedData StandardRun()
    {
        SAnalysisParameters p;
        // Insert 1 has cell 8 and expansion 4, so 18 over 10 gives 8 - 4 / 0.8 = 3, the volume of
        // the standard.
        p.m_iInsert = 1;
        p.m_dStandardVolume.m_tValue = 3.0;
        return Run(CCollectedData::eSlopeCalibration, p,
                   {{18, 10, 21, 60000, false}, {18.1, 10, 21, 120000, false},
                    {17.9, 10, 21, 180000, false}},
                   "15/03/26", "10:00:00", "10:04:10", 21.5);
    }
    // The calculator of a standard run with the offsets stored at the end of the empty run.
    static CCalibrationCalculator StandardCalculator(CCollectedData const& run)
    {
        // The address of run is handed over, so the run should outlive the calculator.
        CCalibrationCalculator calculator(10, run.Parameters().m_dStandardVolume.m_tValue,
                                          run.Parameters().GetCupVolume(), &run);
        calculator.m_cStoredOffsetStatistics.Add(0.0012);
        calculator.m_cStoredOffsetStatistics.Add(0.0018);
        calculator.m_fComputeOffsets = false;
        return calculator;
    }

    static std::string Printed(CReport& report, bool continuous)
    {
        std::ostringstream os;
        report.Print(os, continuous);
        return os.str();
    }
    static std::string Sent(CReport& report)
    {
        std::ostringstream os;
        report.SendSerialTransmission(os);
        return os.str();
    }

    static std::string Expected(std::string const& name)
    {
        // Binary mode keeps carriage returns and form feeds as they stand in the file.
        std::ifstream in(std::string(QUORVEL_TEST_SOURCE_DIR) + "/reports/expected/" + name,
                         std::ios::binary);
        // A function that returns a value cannot use ASSERT; after a failed open the failure is
        // recorded and the result is empty.
        EXPECT_TRUE(in) << name;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
