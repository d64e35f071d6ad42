/*
 * Prints two kinds of volume calibration run and sends the record of the second kind. Both classes
 * reach the run through their calculator, so a null calculator becomes a null run, for which the
 * print and send operations write nothing. The frame in CReport asks HasData first, then calls
 * those operations in its own order and counts the lines through Newline. The helpers at the top
 * keep the shared lines and the volume format alike in both reports.
 */
#include "reports/calibration_report.h"

#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "foundation/units.h"
#include "settings/setup_options.h"

namespace {

std::string Text(NNamedValues::EValue value)
{
    return NNamedValues::String(value, NNamedValues::eCurrentLanguage);
}

// A calibration volume in cm3 whatever the sample-size unit: the headings say cm3.
std::string Volume(double value, bool withUnit = true)
{
    DGlobalVolume volume(value);
    volume.m_pSelectedUnit = nullptr;
    return volume.GetValueString(withUnit, 0);
}

std::string StatisticsLine(std::string const& left, double deviation, bool withUnit = true)
{
    return TwoColumn(left, Text(NNamedValues::eStandardDeviationLabel) + Volume(deviation, withUnit));
}

// Turns a missing calculator into a missing run, so callers need one null test. A non-null result
// also proves that the calculator pointer may be used.
CCollectedData const* RunOf(CCalibrationCalculator const* calculator)
{
    return calculator != nullptr ? calculator->Data() : nullptr;
}

std::string SerialNumberOf(CCalibrationCalculator const* calculator)
{
    CCollectedData const* run = RunOf(calculator);
    return run != nullptr ? run->SerialNumber() : std::string();
}

bool HasIncludedCycles(CCollectedData const* run)
{
    return run != nullptr && run->IncludedCycles() > 0;
}

// The start, end and temperature lines both reports open with.
void PrintRunTimes(std::ostream& os, CReport& report, CCollectedData const& run)
{
    // An operation of eNone marks a finished run. Until then nothing follows the temperature
    // label, and EndTime leaves out its date and time by the same test.
    bool const ended = run.Operation() == NOperation::eNone;
    os << TwoColumn(Text(NNamedValues::eStartedLabel) + ' ' + run.StartDate().GetValueString() +
                        "  " + run.StartTime().GetValueString(true, true),
                    EndTime(&run))
       << report.Newline(1);
    os << TwoColumn(Text(NNamedValues::eTemperatureLabel) + ' ' +
                        (ended ? DTemperature(run.EndTemperature()).GetValueString(true, 0)
                               : std::string()),
                    CupMass(&run))
       << report.Newline(1);
}

// The purge line and, for a run with an insert, the insert line; no line end after the last.
void PrintPurgesAndInsert(std::ostream& os, CReport& report, CCollectedData const& run)
{
    // The last line stays open because the frame writes Newline(3) after the analysis information,
    // on the first page and after a page break alike.
    os << TwoColumn(Text(NNamedValues::eNumberOfPurgesLabel) + ' ' +
                        SSetupOptions::Instance().m_sAnalysisParameters.m_iPurgeCount.GetValueString(
                            false, 0),
                    report.EndingCondition());
    int const insert = run.Parameters().m_iInsert;
    if (insert != 0) {
        os << report.Newline(1) << Text(NNamedValues::eChamberInsertLabel) << ' '
           << ChamberInsertText(run.ChamberVolume(), insert);
    }
}

}  // namespace

std::string ChamberInsertText(int chamberVolume, int insert)
{
    // The name is found by arithmetic: insert is added to the base enumerator of the cell size, so
    // the enumerators of the names must follow their base in insert order without gaps. Volume 10
    // with insert 2 gives the text of eMediumCellInsertNone + 2.
    int base = 0;
    int inserts = 0;
    switch (chamberVolume) {
    case 1:
        base = NNamedValues::eSmallCellInsertNone;
        inserts = 1;
        break;
    case 10:
        base = NNamedValues::eMediumCellInsertNone;
        inserts = 2;
        break;
    case 100:
        base = NNamedValues::eLargeCellInsertNone;
        inserts = 2;
        break;
    case 2000:
        base = NNamedValues::eZeroTypeNone;
        inserts = 2;
        break;
    default:
        break;
    }
    // The upper limit depends on the size: insert 2 has a name in a cell of 10 but prints as "2"
    // in a cell of 1. An unlisted volume leaves the limit at 0, so its inserts print as numbers.
    if (insert >= 1 && insert <= inserts) {
        return Text(static_cast<NNamedValues::EValue>(base + insert));
    }
    return std::to_string(insert);
}

CZeroCellVolumeReport::CZeroCellVolumeReport(CCalibrationCalculator const* calculator)
    : m_pCalculator(calculator)
{
}

CCollectedData const* CZeroCellVolumeReport::Data() const { return RunOf(m_pCalculator); }

bool CZeroCellVolumeReport::HasData() const { return HasIncludedCycles(Data()); }

std::string CZeroCellVolumeReport::Title() const
{
    return Text(NNamedValues::eZeroCellVolumeReport);
}

std::string CZeroCellVolumeReport::SerialNumber() const { return SerialNumberOf(m_pCalculator); }

std::string CZeroCellVolumeReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingZeroCellVolume);
}

// Runs again on each page that CheckForPageBreak begins, so it must be repeatable and change no
// state but the line count.
void CZeroCellVolumeReport::PrintAnalysisInformation(std::ostream& os)
{
    if (Data() == nullptr) {
        return;
    }
    PrintRunTimes(os, *this, *Data());
    PrintPurgesAndInsert(os, *this, *Data());
}

void CZeroCellVolumeReport::PrintTabularData(std::ostream& os)
{
    CCollectedData const* run = Data();
    if (run == nullptr) {
        return;
    }
    double const mean = m_pCalculator->CellVolumeStatistics().Ave();
    int const n = run->Cycles();
    for (int i = 0; i < n; ++i) {
        double const cell = m_pCalculator->CellVolume(i);
        os << Space(15) << CycleNumber(i, run->IsExcluded(i)) << Space(10) << Volume(cell, false)
           << Space(10) << Volume(cell - mean, false) << Newline(1);
        // Passes the number of rows still to come, 0 after the last one. With 20 cycles, index 4
        // passes 15.
        CheckForPageBreak(os, n - i - 1);
    }
}

void CZeroCellVolumeReport::PrintStatistics(std::ostream& os)
{
    if (m_pCalculator == nullptr) {
        return;
    }
    CNumDistribution const offsets = m_pCalculator->OffsetStatistics();
    CNumDistribution const cells = m_pCalculator->CellVolumeStatistics();
    os << StatisticsLine(Text(NNamedValues::eAverageOffsetLabel) + ' ' + Volume(offsets.Ave()),
                         offsets.StdDev())
       << Newline(1);
    os << StatisticsLine(Text(NNamedValues::eAverageCellVolumeLabel) + ' ' + Volume(cells.Ave()),
                         cells.StdDev())
       << Newline(1);
}

// For a run of type eOffsetCalibration the frame leaves out the common header too, so a record
// with data is then just the end byte.
void CZeroCellVolumeReport::SendSerialHeader(std::ostream&) {}

void CZeroCellVolumeReport::SendSerialData(std::ostream&) {}

// Neither object is owned, so both must outlive the report. A null calculator leaves no run to
// report; a null companion only puts zeros into the record.
CCalibrationReport::CCalibrationReport(CCollectedData const* companion,
                                       CCalibrationCalculator const* calculator)
    : m_pCompanion(companion), m_pCalculator(calculator)
{
}

CCollectedData const* CCalibrationReport::Data() const { return RunOf(m_pCalculator); }

bool CCalibrationReport::HasData() const
{
    // The type test keeps a calculator built over another kind of run from being reported as a
    // calibration; the frame then writes the no-data text.
    CCollectedData const* run = Data();
    return run != nullptr && run->Type() == CCollectedData::eSlopeCalibration &&
           HasIncludedCycles(run);
}

std::string CCalibrationReport::Title() const { return Text(NNamedValues::eCalibrationReport); }

std::string CCalibrationReport::SerialNumber() const { return SerialNumberOf(m_pCalculator); }

std::string CCalibrationReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingCalibration);
}

void CCalibrationReport::PrintAnalysisInformation(std::ostream& os)
{
    if (Data() == nullptr) {
        return;
    }
    PrintRunTimes(os, *this, *Data());
    os << Text(NNamedValues::eVolumeOfCalibrationStandardLabel) << ' '
       << DCalibrationVolume(m_pCalculator->StandardVolume()).GetValueString(true, 0) << Newline(1);
    PrintPurgesAndInsert(os, *this, *Data());
}

void CCalibrationReport::PrintTabularData(std::ostream& os)
{
    CCollectedData const* run = Data();
    if (run == nullptr) {
        return;
    }
    // A run was found, so the calculator is not null here. The means are taken once, before the
    // loop, because each row shows deviations from them: with a mean cell volume of 12.50, a cycle
    // of 12.47 gives -0.03.
    double const meanCell = m_pCalculator->CellVolumeStatistics().Ave();
    double const meanExpansion = m_pCalculator->ExpansionVolumeStatistics().Ave();
    int const n = run->Cycles();
    for (int i = 0; i < n; ++i) {
        double const cell = m_pCalculator->CellVolume(i);
        double const expansion = m_pCalculator->ExpansionVolume(i);
        os << Space(5) << CycleNumber(i, run->IsExcluded(i)) << Space(8) << Volume(cell, false)
           << Space(6) << Volume(cell - meanCell, false) << Space(9) << Volume(expansion, false)
           << Space(6) << Volume(expansion - meanExpansion, false) << Newline(1);
        CheckForPageBreak(os, n - i - 1);
    }
}

void CCalibrationReport::PrintStatistics(std::ostream& os)
{
    if (m_pCalculator == nullptr) {
        return;
    }
    CNumDistribution const offsets = m_pCalculator->OffsetStatistics();
    CNumDistribution const scales = m_pCalculator->ScaleFactorStatistics();
    CNumDistribution const cells = m_pCalculator->CellVolumeStatistics();
    CNumDistribution const expansions = m_pCalculator->ExpansionVolumeStatistics();
    os << StatisticsLine(Text(NNamedValues::eAverageOffsetLabel) + ' ' + Volume(offsets.Ave()),
                         offsets.StdDev())
       << Newline(1);
    // The scale factor is printed without a unit. Volume serves here for the number format alone,
    // so false is passed for the mean and for the deviation.
    os << StatisticsLine(Text(NNamedValues::eAverageScaleFactorLabel) + ' ' +
                             Volume(scales.Ave(), false),
                         scales.StdDev(), false)
       << Newline(1);
    os << StatisticsLine(Text(NNamedValues::eAverageCellVolumeLabel) + ' ' + Volume(cells.Ave()),
                         cells.StdDev())
       << Newline(1);
    os << StatisticsLine(Text(NNamedValues::eAverageExpansionVolumeLabel) + Volume(expansions.Ave()),
                         expansions.StdDev())
       << Newline(1);
}

void CCalibrationReport::SendSerialHeader(std::ostream& os)
{
    CCollectedData const* run = Data();
    if (run == nullptr) {
        return;
    }
    // No labels are sent, so a receiver knows these four fields by their order alone. The insert
    // goes out under the number InsertNumber gives it: a stored 1 is sent as 2.
    os << Line(m_pCalculator->StandardVolume()) << Line(run->Purges().m_tValue)
       << Line(run->EquilibrationRate().m_tValue) << Line(InsertNumber(run->Parameters().m_iInsert));
}

void CCalibrationReport::SendSerialData(std::ostream& os)
{
    CCollectedData const* run = Data();
    if (run == nullptr) {
        return;
    }
    CNumDistribution const cells = m_pCalculator->CellVolumeStatistics();
    CNumDistribution const expansions = m_pCalculator->ExpansionVolumeStatistics();
    // A negative count is sent as 0, and the same n bounds the loops below, so the count sent
    // matches the rows that follow.
    int const n = run->Cycles() > 0 ? run->Cycles() : 0;
    os << Line(cells.Ave()) << Line(cells.StdDev()) << Line(expansions.Ave())
       << Line(expansions.StdDev()) << Line(n);
    // A cycle the companion run does not have counts as 0.
    auto const companionP1 = [this](int i) { return m_pCompanion ? m_pCompanion->P1(i) : 0.0; };
    auto const companionP2 = [this](int i) { return m_pCompanion ? m_pCompanion->P2(i) : 0.0; };
    // One field per line, grouped by quantity: all n values of one before the next begins. For 3
    // cycles that makes 15 lines after the five summary lines. The cell and expansion volumes of
    // single cycles are not sent in this format.
    if (IsSingleColumnFormat()) {
        for (int i = 0; i < n; ++i) os << Line(companionP1(i));
        for (int i = 0; i < n; ++i) os << Line(companionP2(i));
        for (int i = 0; i < n; ++i) os << Line(run->P1(i));
        for (int i = 0; i < n; ++i) os << Line(run->P2(i));
        for (int i = 0; i < n; ++i) os << Line(run->IsExcluded(i) ? 0 : 1);
        return;
    }
    os << "\r\n\r\n\r\n";
    for (int i = 0; i < n; ++i) {
        double const cell = m_pCalculator->CellVolume(i);
        double const expansion = m_pCalculator->ExpansionVolume(i);
        // Rows are numbered from 1, and the flag is 1 for an included cycle, 0 for an excluded
        // one. Line ends the row in place of Column, so no comma trails.
        os << NumberText(i + 1) << ", " << Column(companionP1(i)) << Column(companionP2(i))
           << Column(run->P1(i)) << Column(run->P2(i)) << NumberText(run->IsExcluded(i) ? 0 : 1)
           << ", " << Column(cell) << Column(cell - cells.Ave()) << Column(expansion)
           << Line(expansion - expansions.Ave());
    }
}
