/*
 * Checks the two calibration reports, for the empty chamber and for the calibration standard, and
 * the texts that name a chamber insert. Data passes through three objects: a run, a calculator
 * given the run's address, and a report given the calculator's address, so they are declared in
 * that order and destroyed in reverse. The calibration report also takes a companion run, which
 * may be null. Output is compared with stored files, or with literal text where there is little of
 * it.
 */
#include "reports/calibration_report.h"
#include "report_fixture.h"

namespace {

class CalibrationReportTest : public ReportTest {};

TEST_F(CalibrationReportTest, ZeroReportOfInsertZero)
{
    CCollectedData const run = EmptyChamberRun();
    CCalibrationCalculator const calculator(10, 0.0, 0.0, &run);
    CZeroCellVolumeReport report(&calculator);
    EXPECT_EQ(Printed(report, false), Expected("zero_paginated.txt"));
    // Its record holds nothing of its own, and an empty-chamber run has no common header.
    EXPECT_EQ(Sent(report), "\x1a");
}

TEST_F(CalibrationReportTest, CalibrationReportOfTheMediumCellInsert)
{
    CCollectedData const run = StandardRun();
    CCalibrationCalculator const calculator = StandardCalculator(run);
    CCalibrationReport report(nullptr, &calculator);
    EXPECT_EQ(Printed(report, false), Expected("calibration_paginated.txt"));
}

// Cell and expansion volumes are instrument volumes: cm3 under inches too.
TEST_F(CalibrationReportTest, InchesStillPrintCm3)
{
    // The same expected files as in the two tests above are used, so any conversion to cubic
    // inches would show as a difference.
    CUnitChoices units;
    units.m_eSampleSizeUnit = NNamedValues::eSampleSizeUnitIn;
    CCollectedData const run = StandardRun();
    CCalibrationCalculator const calculator = StandardCalculator(run);
    CCalibrationReport report(nullptr, &calculator);
    EXPECT_EQ(Printed(report, false), Expected("calibration_paginated.txt"));
    CCollectedData const empty = EmptyChamberRun();
    CCalibrationCalculator const zero(10, 0.0, 0.0, &empty);
    CZeroCellVolumeReport zeroReport(&zero);
    EXPECT_EQ(Printed(zeroReport, false), Expected("zero_paginated.txt"));
}

TEST_F(CalibrationReportTest, RecordWithShortOrNoCompanion)
{
    CCollectedData const run = StandardRun();
    CCollectedData const companion = EmptyChamberRun(2);
    CCalibrationCalculator const calculator = StandardCalculator(run);
    // Both record formats are tried with a short companion and with none, since the record has to
    // cope with values the companion lacks.
    struct {
        CCollectedData const* companion;
        NNamedValues::EValue format;
        char const* fixture;
    } const cases[] = {
        {&companion, NNamedValues::eFormatSingleColumn, "calibration_single_column_short_companion.rec"},
        {&companion, NNamedValues::eFormatSpreadsheet, "calibration_spreadsheet_short_companion.rec"},
        {nullptr, NNamedValues::eFormatSingleColumn, "calibration_single_column_no_companion.rec"},
        {nullptr, NNamedValues::eFormatSpreadsheet, "calibration_spreadsheet_no_companion.rec"},
    };
    for (auto const& c : cases) {
        // The format is shared state, so it is set anew for each case before the record is sent.
        SetFormat(c.format);
        CCalibrationReport report(c.companion, &calculator);
        EXPECT_EQ(Sent(report), Expected(c.fixture)) << c.fixture;
    }
}

TEST_F(CalibrationReportTest, NoDataCases)
{
    std::string const noData = "No collected data to report, or all cycles excluded.";
    CCollectedData allExcluded = StandardRun();
    for (int i = 0; i < 3; ++i) allExcluded.SetExcluded(i, true);
    CCollectedData const empty = EmptyChamberRun();
    // The list type is spelled out because the two addresses differ in constness, and a plain
    // braced list could not deduce one type. The empty-chamber run has cycles, yet to the
    // calibration report it counts as no data.
    for (CCollectedData const* run : std::initializer_list<CCollectedData const*>{&allExcluded, &empty}) {
        CCalibrationCalculator const calculator = StandardCalculator(*run);
        CCalibrationReport report(nullptr, &calculator);
        EXPECT_EQ(Printed(report, false), noData + "\n\f");
        EXPECT_EQ(Sent(report), noData + "\r\n\x1a");
    }
    CCalibrationCalculator const excluded(10, 0.0, 0.0, &allExcluded);
    CZeroCellVolumeReport zero(&excluded);
    // Continuous printing ends with the message's line feed; the paginated case above adds a form
    // feed.
    EXPECT_EQ(Printed(zero, true), noData + "\n");
    // A calculator without a run is allowed, and its report gives the message too.
    CCalibrationCalculator const nothing(10, 0.0, 0.0, nullptr);
    CZeroCellVolumeReport none(&nothing);
    EXPECT_EQ(Sent(none), noData + "\r\n\x1a");
}

TEST_F(CalibrationReportTest, RunningRunHasNoEndValues)
{
    CCollectedData run = StandardRun();
    // The run has an end time and a temperature, but while its operation is a calibration step
    // both must stay blank.
    run.SetOperation(NOperation::eCalibration2);
    CCalibrationCalculator const calculator = StandardCalculator(run);
    CCalibrationReport report(nullptr, &calculator);
    std::string const printed = Printed(report, true);
    // The label and 27 spaces make 40 columns, the width of the left-hand column, so the padding
    // stays although the value is missing.
    EXPECT_NE(printed.find("Started: 15/03/26  10:00:00             Completed: \n"
                           "Temperature: " + std::string(27, ' ') + "\n"),
              std::string::npos)
        << printed;
}

TEST(ChamberInsertText, OnlyWhereTheCellSizeNamesOne)
{
    // An insert has a name only for chamber sizes 1, 10, 100 and 2000, and size 1 names just its
    // first. Any other pair here falls back to the bare number, even -1.
    struct {
        int chamber;
        int insert;
        char const* text;
    } const cases[] = {
        {1, 1, "0.1 cm3"},   {1, 2, "2"},         {10, 1, "3.5 cm3"}, {10, 2, "1.0 cm3"},
        {100, 1, "35 cm3"},  {100, 2, "10 cm3"},  {2000, 1, "Large"}, {2000, 2, "Small"},
        {50, 1, "1"},        {50, 2, "2"},        {10, 3, "3"},       {10, -1, "-1"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ChamberInsertText(c.chamber, c.insert), c.text) << c.chamber << " " << c.insert;
    }
}

}  // namespace
