/*
 * Checks the printed text and the serial records of the foam reports for methods A, C, D and E,
 * against stored expected files and against figures worked out by hand. A test builds a run with
 * the foam fixture or reads one from a data file, passes its address to a report, and compares
 * what Printed or Sent returns. Printed with false gives pages ended by form feeds, with true one
 * continuous text. Settings, pressure unit and record format are shared state outside the run, so
 * a test sets them before the output they are to affect. Runs are declared before their reports
 * and so outlive them.
 */
#include "reports/brintok_report.h"
#include "foam_fixture.h"
#include "support/comma_locale.h"

#include <algorithm>
#include <iomanip>
#include <memory>

namespace {

class BrintokReportTest : public FoamReportTest {
protected:
    // The line that starts with the text, without its line end; empty when there is none.
    static std::string LineStarting(std::string const& text, std::string const& start)
    {
        // The leading line feed ties the match to the start of a line, so a label in the
        // right-hand column is not found; neither is the very first line of the text.
        std::size_t const at = text.find('\n' + start);
        if (at == std::string::npos) {
            return std::string();
        }
        // Without a closing line feed end is npos, the length becomes huge, and substr cuts it at
        // the end of the text.
        std::size_t const end = text.find('\n', at + 1);
        return text.substr(at + 1, end - at - 1);
    }
};

TEST_F(BrintokReportTest, MethodAPaginatedAndContinuous)
{
    CCollectedData const data = MethodA();
    CBrintokMethodAReport report(&data);
    EXPECT_EQ(Printed(report, false), Expected("foam_a_paginated.txt"));
    EXPECT_EQ(Printed(report, true), Expected("foam_a_continuous.txt"));
    // The right-hand column has to begin at offset 40, whatever the width of the value on its
    // left.
    std::string const line = LineStarting(Printed(report, true), "Resin Density:");
    // substr throws when its start lies beyond the end, so a missing or short line has to stop the
    // test here.
    ASSERT_GE(line.size(), 40u);
    EXPECT_EQ(line.substr(40, 12), "Active Area:");
}

// The setup's cell measure of the moment, not the run's: the run's diameter 0.2903 over
// 1.4515 on 20 cm2 gives 4 cm3 of cut cells, so 100 (8 - 3 - 4) / 8 = 12.5% open cells.
TEST_F(BrintokReportTest, MethodAWithTheCellDiameter)
{
    // SetUp chose the chord length. The run carries both measures, and chord 0.114 would give 2
    // cm3 of cut cells and 100 (8 - 3 - 2) / 8 = 37.5%, so the 12.50% below shows which one was
    // used.
    Settings().m_sAnalysisParameters.m_tMeasureCellBy.m_tValue = NNamedValues::eMeasureCellDiameter;
    CCollectedData const data = MethodA();
    CBrintokMethodAReport report(&data);
    std::string const printed = Printed(report, true);
    EXPECT_NE(printed.find("\nCell Diameter: 0.2903 cm\nNumber of Skins: 1\n"), std::string::npos);
    EXPECT_EQ(printed.find("Chord Length:"), std::string::npos);
    EXPECT_NE(printed.find("        Open Cell Percentage:  12.50%\n"
                           "        Resin + Closed Cell Percentage:  87.50%\n"),
              std::string::npos);
}

// With a geometric volume of 5 cm3 and a mean of 3 the open cells come to 100 (5 - 3) / 5 = 40%.
TEST_F(BrintokReportTest, MethodC)
{
    CCollectedData const data = MethodC();
    CBrintokMethodCReport report(&data);
    EXPECT_EQ(Printed(report, false), Expected("foam_c_paginated.txt"));
}

// Geometric volumes and resin densities that leave nothing to divide by, and a measured
// volume far above the geometric one.
TEST_F(BrintokReportTest, MethodCSummaryEdges)
{
    // The resin volume is mass over density, 0.6 / 1.2 = 0.5 cm3, and 0 when the density is 0. A
    // geometric volume of 0 gives 0% for both shares that divide by it, and the last line is 100
    // less the open cells. With 1 cm3 against a measured 3, 100 (1 - 3) / 1 = -200% and 300% are
    // printed as they come, not cut to 0 and 100.
    struct {
        double geometric;
        double resinDensity;
        char const* summary;
    } const cases[] = {
        {0.0, 1.2,
         "        Resin Volume:   0.5000 cm3\n"
         "        Resin Volume Percentage:   0.00%\n"
         "        Open Cell Percentage:   0.00%\n"
         "        Resin + Closed Cell Percentage: 100.00%\n"},
        {5.0, 0.0,
         "        Resin Volume:   0.0000 cm3\n"
         "        Resin Volume Percentage:   0.00%\n"
         "        Open Cell Percentage:  40.00%\n"},
        {1.0, 1.2,
         "        Resin Volume:   0.5000 cm3\n"
         "        Resin Volume Percentage:  50.00%\n"
         "        Open Cell Percentage: -200.00%\n"
         "        Resin + Closed Cell Percentage: 300.00%\n"},
    };
    for (auto const& c : cases) {
        // The density comes from the settings, not from the run's parameters, so each case sets it
        // before its run and report are made.
        Settings().m_sAnalysisParameters.m_dResinDensity.m_tValue = c.resinDensity;
        CCollectedData const data = MethodC(c.geometric);
        CBrintokMethodCReport report(&data);
        std::string const printed = Printed(report, true);
        EXPECT_NE(printed.find(c.summary), std::string::npos) << c.geometric << '\n' << printed;
    }
}

TEST_F(BrintokReportTest, MethodDInBothPressureUnits)
{
    CCollectedData const data = MethodD();
    CBrintokMethodDReport report(&data);
    EXPECT_EQ(Printed(report, false), Expected("foam_d_paginated.txt"));
    // Slopes of -0.02 and -0.0338117 cm3/psi and their percentages of 5 cm3, per kPa.
    BoundCommonSettings().m_tPressureUnit = NNamedValues::ePressureUnitKPag;
    // The same report has already printed in psi. The second printing must take up the new unit,
    // so nothing converted may be kept from the first. Here -0.02 / 6.894757 = -0.0029 cm3 per
    // kPa, and over 5 cm3 that is -0.06%.
    std::string const printed = Printed(report, true);
    EXPECT_NE(printed.find("        Avg. Vol. Change per Unit Increase of P1:  -0.0029 cm3/kPag\n"
                           "        % Change Compared to Geometric Volume: -0.06 %/kPag\n"
                           "        Avg. Vol. Change per Unit Increase of P2:  -0.0049 cm3/kPag\n"
                           "        % Change Compared to Geometric Volume: -0.10 %/kPag\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("      Cycle#            kPag                kPag                cm3\n"),
              std::string::npos);
    // First table row: a P1 of 2 psi is 2 x 6.894757 = 13.790 kPa.
    EXPECT_NE(printed.find(std::string(9, ' ') + "1" + std::string(14, ' ') + "13.790"), std::string::npos) << printed;
}

TEST_F(BrintokReportTest, MethodE)
{
    CCollectedData const data = MethodE();
    CBrintokMethodEReport report(&data);
    EXPECT_EQ(Printed(report, false), Expected("foam_e_paginated.txt"));
    // Two cycles leave the low one and the excluded high one; the second low-pressure cycle is cut
    // off, so one included cycle remains.
    CCollectedData const short_ = MethodE(2);
    CBrintokMethodEReport two(&short_);
    EXPECT_EQ(Printed(two, true), Expected("foam_e_two_cycles.txt"));
    EXPECT_EQ(Sent(two), Expected("foam_e_two_cycles.rec"));
}

// The summary's 4 lines and its 2 dashed lines fit after line 50, not after 51: 22 cycles
// end the statistics on line 50, 23 on line 51.
TEST_F(BrintokReportTest, SummaryStartsAPageWhenItDoesNotFit)
{
    for (int cycles : {22, 23}) {
        SAnalysisParameters const p = FoamParameters(NNamedValues::eMethodC, "Foam-C");
        CCollectedData const data = Run(CCollectedData::eAnalysis, p, Cycles(cycles), "16/03/26",
                                        "11:00:00", "11:30:00", 20.6);
        CBrintokMethodCReport report(&data);
        std::string const paginated = Printed(report, false);
        // A paginated report also ends with a form feed, so the count equals the number of pages.
        auto const feeds = std::count(paginated.begin(), paginated.end(), '\f');
        EXPECT_EQ(feeds, cycles == 22 ? 1 : 2) << cycles;
        // The dashed line opens the summary, so its place tells where the summary went.
        std::string const separator = std::string(8, ' ') + std::string(59, '-') + '\n';
        std::string const pageTwo = "\f\n\n\n\n" + std::string(70, ' ') + "Page 2\n\n\n";
        std::size_t const second = paginated.find(pageTwo);
        if (cycles == 23) {
            ASSERT_NE(second, std::string::npos);
            std::string const titles = "Method \"C\"; No Correction for Cut Cells\n\n\n";
            // Page one bears the same title, so the search begins at page two.
            std::size_t const title = paginated.find(titles, second);
            ASSERT_NE(title, std::string::npos);
            // The summary must follow the title directly; a table heading repeated between them
            // would fail here.
            EXPECT_EQ(paginated.substr(title + titles.size(), separator.size()), separator);
        } else {
            EXPECT_EQ(second, std::string::npos);
        }
        // Continuous output has no page to fill: both cycle counts give two blank lines and then
        // the summary.
        std::string const continuous = Printed(report, true);
        EXPECT_EQ(continuous.find('\f'), std::string::npos) << cycles;
        EXPECT_NE(continuous.find("\n\n\n" + separator), std::string::npos) << cycles;
    }
}

TEST_F(BrintokReportTest, RecordsInBothFormats)
{
    CCollectedData const a = MethodA();
    CBrintokMethodAReport reportA(&a);
    EXPECT_EQ(Sent(reportA), Expected("foam_a_single_column.rec"));
    CCollectedData const d = MethodD();
    CBrintokMethodDReport reportD(&d);
    EXPECT_EQ(Sent(reportD), Expected("foam_d_single_column.rec"));
    CCollectedData const e = MethodE();
    CBrintokMethodEReport reportE(&e);
    EXPECT_EQ(Sent(reportE), Expected("foam_e_single_column.rec"));
    // reportA was built and sent as a single column before this; its next record must follow the
    // format now set.
    SetFormat(NNamedValues::eFormatSpreadsheet);
    EXPECT_EQ(Sent(reportA), Expected("foam_a_spreadsheet.rec"));
    // Neither the target's flags nor the global locale change a field.
    CGlobalLocale const comma(CommaLocale());
    // A stream takes the global locale when it is constructed, so it has to be made after the
    // comma locale is in force.
    std::ostringstream os;
    // If these flags reached the fields, 3.5 would come out as +3.5 and longer fractions would be
    // cut to one decimal.
    os << std::fixed << std::setprecision(1) << std::showpos;
    reportA.SendSerialTransmission(os);
    EXPECT_EQ(os.str(), Expected("foam_a_spreadsheet.rec"));
}

// A damaged file's insert 7: the information shows no volumes and the settings are not read
// past their three inserts.
TEST_F(BrintokReportTest, InsertOutsideTheChamberInserts)
{
    SAnalysisParameters p = FoamParameters(NNamedValues::eMethodC, "Foam-C");
    p.m_iInsert = 7;
    // The run goes through a data file so that the odd insert number arrives the way a damaged
    // file would bring it.
    std::stringstream file;
    Run(CCollectedData::eAnalysis, p, OpenCellCycles(), "16/03/26", "11:00:00", "11:01:40", 20.6)
        .WriteDataFile(file);
    CCollectedData data("8537", "", 10, CCollectedData::eAnalysis);
    ASSERT_TRUE(data.ReadDataFile(file));
    // The reader must keep the 7 as it stands; otherwise the checks below would be passed or
    // failed by an ordinary insert.
    ASSERT_EQ(data.Parameters().m_iInsert, 7);
    CBrintokMethodCReport report(&data);
    std::string const printed = Printed(report, true);
    EXPECT_NE(printed.find("Cell Volume:   0.0000 cm3               Expansion Volume:   0.0000 cm3\n"),
              std::string::npos)
        << printed;
    // The two zeros stand where the volumes go, just ahead of the resin density 1.2 and the
    // geometric volume 5.
    EXPECT_NE(Sent(report).find("\r\n0\r\n0\r\n1.2\r\n5\r\n"), std::string::npos);
}

// As at start-up, when the newest data file is reported.
TEST_F(BrintokReportTest, ReadFromTheirDataFiles)
{
    // The expected files are those of the runs built in memory, so a change to a fixture run needs
    // the same change in its data file.
    CCollectedData const a = FromDataFile("foam-a");
    CCollectedData const c = FromDataFile("foam-c");
    CCollectedData const d = FromDataFile("foam-d");
    CCollectedData const e = FromDataFile("foam-e");
    CBrintokMethodAReport reportA(&a);
    CBrintokMethodCReport reportC(&c);
    CBrintokMethodDReport reportD(&d);
    CBrintokMethodEReport reportE(&e);
    EXPECT_EQ(Printed(reportA, false), Expected("foam_a_paginated.txt"));
    EXPECT_EQ(Printed(reportC, false), Expected("foam_c_paginated.txt"));
    EXPECT_EQ(Printed(reportD, false), Expected("foam_d_paginated.txt"));
    EXPECT_EQ(Printed(reportE, false), Expected("foam_e_paginated.txt"));
}

// Each report owns its run's record: deleted through the frame's pointer, it frees it.
TEST_F(BrintokReportTest, DeletedThroughTheFrame)
{
    CCollectedData const data = MethodA();
    // Held as a CReport, the object is destroyed through its base class, which needs a virtual
    // destructor there.
    std::unique_ptr<CReport> report = std::make_unique<CBrintokMethodAReport>(&data);
    EXPECT_EQ(Printed(*report, true), Expected("foam_a_continuous.txt"));
    report.reset();
}

// A run with all cycles excluded and no run at all give the same message; the printed page closes
// it with a form feed, the record with \x1a.
TEST_F(BrintokReportTest, NoIncludedCycleIsNoData)
{
    CCollectedData data = MethodC();
    for (int i = 0; i < data.Cycles(); ++i) data.SetExcluded(i, true);
    CBrintokMethodCReport report(&data);
    EXPECT_EQ(Printed(report, false), "No collected data to report, or all cycles excluded.\n\f");
    CBrintokMethodAReport none(nullptr);
    EXPECT_EQ(Sent(none), "No collected data to report, or all cycles excluded.\r\n\x1a");
}

}  // namespace
