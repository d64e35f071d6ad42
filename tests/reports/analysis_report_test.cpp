/*
 * Compares the printed analysis report and its serial record with stored texts, or with short
 * strings where only one line matters. Each test builds a data set, hands its address to a report
 * and reads the result through the fixture's helpers, as pages, as continuous text or as the
 * record sent. The unit and format settings are shared state outside the report, so a test changes
 * them before the call that is to see them. Running, excluded, missing, very long and extreme data
 * are covered beside the normal case.
 */
#include "reports/analysis_report.h"
#include "report_fixture.h"
#include "support/comma_locale.h"

#include <algorithm>
#include <iomanip>

namespace {

class AnalysisReportTest : public ReportTest {};

TEST_F(AnalysisReportTest, ThreeCyclesPaginatedAndContinuous)
{
    CCollectedData const data = Analysis();
    // One report object prints both ways, so the first printing must leave nothing behind that
    // changes the second.
    CAnalysisReport report(&data, NNamedValues::eDensity);
    EXPECT_EQ(Printed(report, false), Expected("analysis_density_paginated.txt"));
    EXPECT_EQ(Printed(report, true), Expected("analysis_density_continuous.txt"));
}

TEST_F(AnalysisReportTest, EndTimeCupMassAndEnding)
{
    CCollectedData const ended = Analysis();
    CCollectedData const running = Analysis(false);
    SAnalysisParameters noCup = SampleParameters();
    // A cup mass of 0 counts as no cup: the text is then empty, not a line showing 0.0000 g.
    noCup.m_dCupMass.m_tValue = 0.0;
    CCollectedData withoutCup = Analysis();
    withoutCup.SetAnalysisParameters(noCup);
    EXPECT_EQ(EndTime(&ended), "Completed: 14/03/26  09:16:34");
    EXPECT_EQ(EndTime(&running), "Completed: ");
    EXPECT_EQ(EndTime(nullptr), "Completed: ");
    EXPECT_EQ(CupMass(&ended), "Cup Mass:   1.5000 g");
    EXPECT_EQ(CupMass(&withoutCup), "");
    EXPECT_EQ(CupMass(nullptr), "");
    CAnalysisReport report(&ended, NNamedValues::eDensity);
    EXPECT_EQ(report.EndingCondition(), "Equilibration Rate: 0.0050 psig/min");
    // The data set's rate follows the common unit choice of the moment.
    BoundCommonSettings().m_tPressureUnit = NNamedValues::ePressureUnitKPag;
    // The report was built before the unit changed, so the conversion has to happen in this call:
    // 0.0050 psig/min times 6.8948 is 0.0345 kPag/min.
    EXPECT_EQ(report.EndingCondition(), "Equilibration Rate:  0.0345 kPag/min");
}

// As at start-up, when the newest data file is reported.
TEST_F(AnalysisReportTest, ReadFromItsDataFile)
{
    std::stringstream file;
    Analysis().WriteDataFile(file);
    // The second argument is left empty here, yet the pages must equal those of the set that was
    // never saved, so whatever they show has to survive the trip through the file.
    CCollectedData data("8537", "", 10, CCollectedData::eAnalysis);
    ASSERT_TRUE(data.ReadDataFile(file));
    CAnalysisReport report(&data, NNamedValues::eDensity);
    EXPECT_EQ(Printed(report, false), Expected("analysis_density_paginated.txt"));
}

// The kind arrives as a plain number cast to the enumeration. Of the values tried only 104 gives
// the gravity report; the others, 0 included, fall back to the density report.
TEST_F(AnalysisReportTest, KindsPickTheVariant)
{
    CCollectedData const data = Analysis();
    struct {
        int kind;
        char const* fixture;
    } const cases[] = {
        {0, "analysis_density_paginated.txt"},
        {102, "analysis_density_paginated.txt"},
        {103, "analysis_density_paginated.txt"},
        {104, "analysis_gravity_paginated.txt"},
        {105, "analysis_density_paginated.txt"},
    };
    for (auto const& c : cases) {
        CAnalysisReport report(&data, static_cast<NNamedValues::EValue>(c.kind));
        EXPECT_EQ(Printed(report, false), Expected(c.fixture)) << c.kind;
    }
}

TEST_F(AnalysisReportTest, IntervalTimeInPlaceOfTheRate)
{
    Settings().m_sAnalysisParameters.m_tP1P2EndBy.m_tValue = NNamedValues::eEndByFixedInterval;
    CCollectedData const data = Analysis();
    CAnalysisReport report(&data, NNamedValues::eDensity);
    std::string expected = Expected("analysis_density_continuous.txt");
    std::string const rate = "Equilibration Rate: 0.0050 psig/min";
    // Only this line may differ from the report with a rate. If the stored text lost the rate
    // line, find would return npos and replace would throw, so the test cannot pass unnoticed.
    expected.replace(expected.find(rate), rate.size(), "Interval time:    60 s");
    EXPECT_EQ(Printed(report, true), expected);
}

TEST_F(AnalysisReportTest, RecordInBothFormats)
{
    CCollectedData const data = Analysis();
    CAnalysisReport report(&data, NNamedValues::eSpecificGravity);
    EXPECT_EQ(Sent(report), Expected("analysis_single_column.rec"));
    // The format changes between two sendings of the same report, so it has to be looked up when
    // sending, not when the report is built.
    SetFormat(NNamedValues::eFormatSpreadsheet);
    EXPECT_EQ(Sent(report), Expected("analysis_spreadsheet.rec"));
    // Neither the target's flags nor the global locale change a field.
    CGlobalLocale const comma(CommaLocale());
    // The global locale is set before the stream is made, because a new stream takes the locale
    // current at that moment. The stream therefore brings a decimal comma, one decimal and plus
    // signs, and the record must still match the stored text.
    std::ostringstream os;
    os << std::fixed << std::setprecision(1) << std::showpos;
    report.SendSerialTransmission(os);
    EXPECT_EQ(os.str(), Expected("analysis_spreadsheet.rec"));
}

TEST_F(AnalysisReportTest, RunningAnalysisHasNoEndStamps)
{
    CCollectedData const data = Analysis(false);
    CAnalysisReport report(&data, NNamedValues::eDensity);
    std::string const printed = Printed(report, true);
    EXPECT_NE(printed.find("Sample Mass:  12.0000 g                 Completed: \n"),
              std::string::npos);
    // The missing temperature is filled with blanks, so the cup mass beside it keeps its column.
    EXPECT_NE(printed.find("\nTemperature: " + std::string(27, ' ') + "Cup Mass:"), std::string::npos);
    std::string const record = Sent(report);
    // In the record the missing values keep their lines, as two empty strings and a 0, so the
    // fields after them stay at the same position.
    EXPECT_NE(record.find("\"09:15:00\"\r\n\"\"\r\n\"\"\r\n0\r\n\"Batch 42"), std::string::npos)
        << record;
}

TEST_F(AnalysisReportTest, NoData)
{
    CCollectedData allExcluded = Analysis();
    for (int i = 0; i < 3; ++i) allExcluded.SetExcluded(i, true);
    CCollectedData const none("8537", "40217", 10, CCollectedData::eAnalysis);
    // The list type is spelled out because nullptr and the two addresses have different types,
    // from which none could be deduced.
    for (CCollectedData const* data : std::initializer_list<CCollectedData const*>{nullptr, &allExcluded, &none}) {
        CAnalysisReport report(data, NNamedValues::eDensity);
        // All three cases give the same sentence, but the ending depends on the output: a form
        // feed after a page, nothing more in continuous text, and CR LF with a closing 0x1a in the
        // record.
        EXPECT_EQ(Printed(report, false),
                  "No collected data to report, or all cycles excluded.\n\f");
        EXPECT_EQ(Printed(report, true), "No collected data to report, or all cycles excluded.\n");
        EXPECT_EQ(Sent(report), "No collected data to report, or all cycles excluded.\r\n\x1a");
    }
}

// 60 cycles: the table goes on on page 2, which repeats header, title, information and
// heading; statistics follow on the page the table ends on.
TEST_F(AnalysisReportTest, SixtyCyclesOverTwoPages)
{
    // Identical cycles give identical rows, so rows can be counted by their text. The volume of
    // 6.0000 turns the 12.0000 g sample into a density of 2.0000, both deviations are 0, and the
    // time of 1000 prints as 0:00:01.
    std::vector<SCycle> cycles(60, SCycle{18, 8, 20, 1000, false});
    CCollectedData const data = Run(CCollectedData::eAnalysis, SampleParameters(), cycles,
                                    "14/03/26", "09:15:00", "09:16:34", 20.4);
    CAnalysisReport report(&data, NNamedValues::eDensity);
    std::string const printed = Printed(report, false);
    ASSERT_EQ(std::count(printed.begin(), printed.end(), '\f'), 2);
    std::string const page1 = printed.substr(0, printed.find('\f'));
    // Leaves out both form feeds, the one that ends page 1 and the one that ends the report.
    std::string const page2 = printed.substr(page1.size() + 1, printed.size() - page1.size() - 2);
    std::string const row = "      6.0000     0.0000     2.0000     0.0000    0:00:01      20.0\n";
    auto const rows = [&row](std::string const& page) {
        std::size_t n = 0;
        for (std::size_t at = page.find(row); at != std::string::npos; at = page.find(row, at + 1)) ++n;
        return n;
    };
    // Page 1: the rows start on line 24 (header 7 lines, title block with its description 4
    // and two empty, information 5 and two empty, heading 3); row 33 ends line 56.
    EXPECT_EQ(rows(page1), 33u);
    // The remaining rows, 60 - 33 = 27; none is lost or printed twice at the page break.
    EXPECT_EQ(rows(page2), 27u);
    std::string const heading = "   ------  --------   ---------   -------   ---------  --------  -----------\n";
    // Everything from the top of page 1 through the rule under the column titles must open page 2
    // again, with the page number as the only difference.
    std::string const repeated = page1.substr(0, page1.find(heading) + heading.size());
    std::string expected = repeated;
    expected.replace(expected.find("Page 1"), 6, "Page 2");
    EXPECT_EQ(page2.substr(0, expected.size()), expected);
    EXPECT_NE(page2.find("Average Volume:"), std::string::npos);
    EXPECT_EQ(page1.find("Average Volume:"), std::string::npos);
}

// Texts far longer than a line, a line break inside a description, an insert number out of range
// and huge readings must all come through both outputs. The value 4000000000 fits an unsigned
// 32-bit integer but not a signed one.
TEST_F(AnalysisReportTest, HostileTextsNeverCrash)
{
    SAnalysisParameters p = SampleParameters();
    p.m_szSampleID.m_tValue = std::string(300, 'S');
    p.m_szDescription1.m_tValue = std::string(200, 'D') + "\nsecond line";
    p.m_szDescription2.m_tValue = std::string(75, 'E');
    p.m_iInsert = 7;
    CCollectedData const data = Run(CCollectedData::eAnalysis, p,
                                    {{1e300, 1, 20, 1000, false}, {18, 8, 1e9, 4000000000u, false}},
                                    "14/03/26", "09:15:00", "09:16:34", 20.4);
    CAnalysisReport report(&data, NNamedValues::eDensity);
    std::string const printed = Printed(report, true);
    // 75 characters still print on one line of their own, neither cut nor wrapped.
    EXPECT_NE(printed.find("\n" + std::string(75, 'E') + "\n"), std::string::npos);
    // An insert outside 0 to 2 prints the calculator's volumes, never the settings'.
    EXPECT_NE(printed.find("Cell Volume:   0.0000 cm3"), std::string::npos);
    std::string const record = Sent(report);
    // The record carries the 300-character ID in full, and its closing 0x1a still follows at the
    // end.
    EXPECT_NE(record.find("\"" + std::string(300, 'S') + "\"\r\n"), std::string::npos);
    EXPECT_EQ(record.back(), '\x1a');
}

}  // namespace
