#include "reports/recutting_report.h"
#include "foam_fixture.h"

#include <algorithm>

namespace {

class RecuttingReportTest : public FoamReportTest {
protected:
    // A report is used once: its current run moves on while it prints.
    static std::string PrintedPair(CCollectedData const* first, CCollectedData const* second,
                                   bool continuous)
    {
        CBrintokMethodBReport report(first, second);
        return Printed(report, continuous);
    }
    static std::string SentPair(CCollectedData const* first, CCollectedData const* second)
    {
        CBrintokMethodBReport report(first, second);
        return Sent(report);
    }
    static std::string const& RepeatTitle()
    {
        static std::string const s_title =
            std::string(22, ' ') + "Repeat Analysis After Recutting\n";
        return s_title;
    }
};

// g = 5, V1 = 3, V2 = 2.8: C = 3.2, open cells 1.8 cm3, 36% and 64%.
TEST_F(RecuttingReportTest, BothRunsPaginatedAndContinuous)
{
    CCollectedData const first = FirstCut();
    CCollectedData const second = Recut();
    EXPECT_EQ(PrintedPair(&first, &second, false), Expected("recut_paginated.txt"));
    EXPECT_EQ(PrintedPair(&first, &second, true), Expected("recut_continuous.txt"));
    EXPECT_EQ(SentPair(&first, &second), Expected("recut_single_column.rec"));
}

TEST_F(RecuttingReportTest, ReadFromTheirDataFiles)
{
    CCollectedData const first = FromDataFile("foam-b1");
    CCollectedData const second = FromDataFile("foam-b2");
    EXPECT_EQ(PrintedPair(&first, &second, false), Expected("recut_paginated.txt"));
}

// Before the repeat: the first table alone, "Completed:" empty; a repeat without cycles still
// sends its count.
TEST_F(RecuttingReportTest, TheFirstRunAlone)
{
    CCollectedData const first = FirstCut();
    CCollectedData const empty = Recut({});
    EXPECT_EQ(PrintedPair(&first, nullptr, false), Expected("recut_first_only.txt"));
    EXPECT_EQ(SentPair(&first, nullptr), Expected("recut_first_only.rec"));
    std::string const printed = PrintedPair(&first, &empty, false);
    EXPECT_EQ(printed.find("Repeat Analysis"), std::string::npos);
    EXPECT_EQ(printed.find("Average Volume:"), std::string::npos);
    std::string const table = "   3       11.5000      6.5000       3.5000       0.5000      0:01:33\n";
    ASSERT_GE(printed.size(), table.size() + 1);
    EXPECT_EQ(printed.substr(printed.size() - table.size() - 1), table + '\f');
    EXPECT_EQ(SentPair(&first, &empty), Expected("recut_empty_second.rec"));
}

// A first run of 21 cycles ends its statistics on line 52: the repeat starts a page; with 20
// on line 51 it follows on the same page.
TEST_F(RecuttingReportTest, RepeatStartsAPageWhenFewLinesAreLeft)
{
    CCollectedData const second = Recut();
    for (int cycles : {20, 21}) {
        SAnalysisParameters p = FirstCut().Parameters();
        CCollectedData const first = Run(CCollectedData::eAnalysis, p, Cycles(cycles), "16/03/26",
                                         "14:00:00", "14:30:00", 20.6);
        std::string const paginated = PrintedPair(&first, &second, false);
        std::size_t const repeat = paginated.find(RepeatTitle());
        ASSERT_NE(repeat, std::string::npos) << cycles;
        std::string const pageStart = "Lot 12\n\n\n";
        std::string const sameSheet = "cm3\n\n\n";
        std::string const& before = cycles == 21 ? pageStart : sameSheet;
        EXPECT_EQ(paginated.substr(repeat - before.size(), before.size()), before) << cycles;
        if (cycles == 21) {
            EXPECT_NE(paginated.find("\f\n\n\n\n" + std::string(70, ' ') + "Page 2\n"), std::string::npos);
        }
        std::string const continuous = PrintedPair(&first, &second, true);
        EXPECT_EQ(continuous.find('\f'), std::string::npos);
        EXPECT_NE(continuous.find("cm3\n\n\n" + RepeatTitle()), std::string::npos) << cycles;
    }
}

// Ten cycles first leave room for nine rows of the repeat; the page after them repeats the
// information with the repeat's sample, mass and purges, and the first run's start.
TEST_F(RecuttingReportTest, PageBreakInTheRepeatShowsTheRepeat)
{
    CCollectedData const first = Run(CCollectedData::eAnalysis, FirstCut().Parameters(),
                                     Cycles(10), "16/03/26", "14:00:00", "14:30:00", 20.6);
    CCollectedData const second = Recut(Cycles(13, 2.8));
    std::string const paginated = PrintedPair(&first, &second, false);
    std::size_t const pageTwo = paginated.find("Page 2\n");
    ASSERT_NE(pageTwo, std::string::npos);
    std::string const rest = paginated.substr(pageTwo);
    EXPECT_NE(rest.find("\nSample ID: Foam-B2                      Started: 16/03/26  14:00:00\n"
                        "Sample Mass:   0.5500 g                 Completed: 17/03/26  09:01:20\n"
                        "Temperature: 20.9 \xB0" "C"),
              std::string::npos)
        << rest;
    EXPECT_LT(paginated.find("Sample ID: Foam-B1"), pageTwo);
    // Rows 10 to 13 follow the heading on the new page.
    EXPECT_NE(rest.find("--------\n  10 "), std::string::npos) << rest;
}

// A repeat whose cycles are all excluded measured nothing: its table is shown with its marks,
// but no statistics, summary or summary fields come of it.
TEST_F(RecuttingReportTest, RepeatWithoutIncludedCycles)
{
    CCollectedData const first = FirstCut();
    CCollectedData const second = Recut({{12.7, 7.7, 20.8, 40000, true}, {11.7, 6.7, 20.9, 80000, true}});
    std::string const printed = PrintedPair(&first, &second, true);
    std::size_t const repeat = printed.find(RepeatTitle());
    ASSERT_NE(repeat, std::string::npos);
    std::string const after = printed.substr(repeat);
    EXPECT_NE(after.find("\n   1*      12.7000"), std::string::npos) << after;
    EXPECT_NE(after.find("\n   2*      11.7000"), std::string::npos);
    EXPECT_EQ(after.find("Average Volume:"), std::string::npos);
    EXPECT_EQ(printed.find("Open Cell"), std::string::npos);
    std::string const record = SentPair(&first, &second);
    std::string const withoutFields = Expected("recut_single_column.rec");
    // Same header; the five summary fields are left out, the repeat's table is sent.
    EXPECT_EQ(record.find("3\r\n0.5\r\n2.8"), std::string::npos);
    EXPECT_NE(record.find("\r\n5\r\n3\r\n0\r\n0.1\r\n10\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\r\n2\r\n12.7\r\n11.7\r\n7.7\r\n6.7\r\n0\r\n0\r\n40\r\n80\r\n"), std::string::npos);
    EXPECT_EQ(record.substr(0, 200), withoutFields.substr(0, 200));
}

TEST_F(RecuttingReportTest, FirstRunWithoutIncludedCyclesIsNoData)
{
    CCollectedData first = FirstCut();
    for (int i = 0; i < first.Cycles(); ++i) first.SetExcluded(i, true);
    CCollectedData const second = Recut();
    EXPECT_EQ(PrintedPair(&first, &second, true),
              "No collected data to report, or all cycles excluded.\n");
    EXPECT_EQ(PrintedPair(nullptr, &second, true),
              "No collected data to report, or all cycles excluded.\n");
}

}  // namespace
