/*
 * Checks how CReport arranges pages around a table, using a small report whose rows are just
 * numbered lines. The expected output is put together from PageHeader, the title block, the
 * heading and Rows, so each test states which pieces appear and where a form feed falls. Paginated
 * and continuous printing are compared on the same rows. The limit for a page break is tried from
 * both sides.
 */
#include "reports/report.h"
#include "support/unit_choices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace {

// A report of its own rows, showing how the frame lays out pages around them.
class CRowsReport : public CReport {
public:
    CRowsReport(int rows, std::string subtitle = std::string())
        : m_iRows(rows), m_szSubtitle(std::move(subtitle))
    {
    }

    CCollectedData const* Data() const override { return nullptr; }
    // Zero rows stands for a report without data, which prints a single message instead of a page.
    bool HasData() const override { return m_iRows > 0; }
    std::string Title() const override { return "Test Title"; }
    std::string Subtitle() const override { return m_szSubtitle; }
    std::string SerialNumber() const override { return "S1"; }
    // Two lines with a unit token: psig is one character longer than [P], so it takes the blank
    // before it and the text reads Rowpsig.
    std::string ColumnHeading() const override { return "  Row [P]\n  ---"; }
    void PrintAnalysisInformation(std::ostream& os) override { os << "Info"; }
    void PrintTabularData(std::ostream& os) override
    {
        for (int row = 1; row <= m_iRows; ++row) {
            os << "row " << row << Newline(1);
            // Gets the number of rows still to come, 0 after the last one; the frame needs it to
            // decide whether a break is worthwhile.
            CheckForPageBreak(os, m_iRows - row);
        }
    }
    void PrintStatistics(std::ostream& os) override { os << "Stats" << Newline(1); }
    void SendSerialHeader(std::ostream&) override {}
    void SendSerialData(std::ostream&) override {}

private:
    int m_iRows;
    std::string m_szSubtitle;
};

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// Written from the page layout: four empty lines, the page line ending in column 76, two
// empty lines, the centred title block, two empty lines.
std::string PageHeader(int page)
{
    std::string const pageText = "Page " + std::to_string(page);
    // Page 1 has six characters, so 70 blanks precede it and it ends in column 76.
    return "\n\n\n\n" + Blanks(76 - pageText.size()) + pageText + "\n\n\n";
}

std::string const cszTitleBlock = Blanks(27) + "QuorvelII 8537 V2.01\n" + Blanks(29) +
                                  "Serial Number: S1\n" + Blanks(32) + "Test Title\n\n\n";
std::string const cszInformationAndHeading = "Info\n\n\n  Rowpsig\n  ---\n";

// Both ends are included, so Rows(40, 43) is four lines.
std::string Rows(int first, int last)
{
    std::string rows;
    for (int row = first; row <= last; ++row) {
        rows += "row " + std::to_string(row) + "\n";
    }
    return rows;
}

std::string Printed(CReport& report, bool continuous)
{
    std::ostringstream os;
    report.Print(os, continuous);
    return os.str();
}

TEST(ReportFrame, PaginatedAndContinuousPages)
{
    CUnitChoices choices;
    CRowsReport report(2);
    std::string const body = cszTitleBlock + cszInformationAndHeading + Rows(1, 2) + "\n\nStats\n";
    // Only paginated output has the page line and the closing form feed; the body between them is
    // the same in both modes.
    EXPECT_EQ(Printed(report, false), PageHeader(1) + body + "\f");
    EXPECT_EQ(report.PageNumber(), 1);
    EXPECT_EQ(Printed(report, true), body);
    EXPECT_TRUE(report.IsContinuous());
}

TEST(ReportFrame, SubtitleFollowsTheTitle)
{
    CUnitChoices choices;
    CRowsReport report(1, "Sub");
    std::string const titleBlock = Blanks(27) + "QuorvelII 8537 V2.01\n" + Blanks(29) +
                                   "Serial Number: S1\n" + Blanks(32) + "Test Title\n" +
                                   Blanks(36) + "Sub\n\n\n";
    EXPECT_EQ(Printed(report, true), titleBlock + cszInformationAndHeading + Rows(1, 1) +
                                         "\n\nStats\n");
}

TEST(ReportFrame, PageBreaksOnlyWithMoreThanThreeRowsToCome)
{
    CUnitChoices choices;
    // Rows start on line 18; after row 39 the line number is 57, past the page.
    CRowsReport threeLeft(42);
    // After row 39 the page is full, but 42 - 39 = 3 rows remain, so they run on below the page's
    // end.
    EXPECT_EQ(Printed(threeLeft, false), PageHeader(1) + cszTitleBlock + cszInformationAndHeading +
                                             Rows(1, 42) + "\n\nStats\n\f");

    // One row more leaves 43 - 39 = 4, and the break comes: the second page repeats title,
    // information and heading before row 40.
    CRowsReport fourLeft(43);
    EXPECT_EQ(Printed(fourLeft, false),
              PageHeader(1) + cszTitleBlock + cszInformationAndHeading + Rows(1, 39) + "\f" +
                  PageHeader(2) + cszTitleBlock + cszInformationAndHeading + Rows(40, 43) +
                  "\n\nStats\n\f");
    EXPECT_EQ(fourLeft.PageNumber(), 2);

    // Continuous text has no page structure however long the table.
    CRowsReport longTable(200);
    EXPECT_EQ(Printed(longTable, true),
              cszTitleBlock + cszInformationAndHeading + Rows(1, 200) + "\n\nStats\n");
}

TEST(ReportFrame, NoDataIsOneLine)
{
    CRowsReport report(0);
    std::string const text = "No collected data to report, or all cycles excluded.\n";
    // The form feed still ends the paginated form, though no page header comes before the message.
    EXPECT_EQ(Printed(report, false), text + "\f");
    EXPECT_EQ(Printed(report, true), text);
}

TEST(ReportFrame, HeadingLinesAreCounted)
{
    CUnitChoices choices;
    CRowsReport report(1);
    std::ostringstream os;
    int const before = report.LineNumber();
    report.PrintColumnHeading(os);
    // One line end inside the heading and one after it.
    EXPECT_EQ(report.LineNumber(), before + 2);
    // Zero or negative counts give no text and must leave the line number alone, or page breaks
    // would drift.
    EXPECT_EQ(report.Newline(0), "");
    EXPECT_EQ(report.Newline(-3), "");
    EXPECT_EQ(report.LineNumber(), before + 2);
}

}  // namespace
