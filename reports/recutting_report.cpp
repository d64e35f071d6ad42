/*
 * Prints two volume runs of a foam sample as two tables followed by a summary, and sends both in
 * one record. PrintBody sets the order and moves m_pCurrent from the first run to the second
 * between the tables; PrintTabularData reads the run through Data() and so follows that switch.
 * The summary combines the means of both runs and therefore needs an included cycle in the repeat.
 */
#include "reports/recutting_report.h"

#include "analysis/collected_data.h"
#include "foundation/units.h"

namespace {

constexpr char ccFormFeed = '\x0c';
// The second run starts a page when fewer lines than these are left.
constexpr int ciLinesBeforeSecondRun = 5;
constexpr int ciRunSeparatorWidth = 35;

std::string Text(NNamedValues::EValue value)
{
    return NNamedValues::String(value, NNamedValues::eCurrentLanguage);
}

std::string Volume(double value, bool withUnit)
{
    return DVolume(value).GetValueString(withUnit, 0);
}

// Without a run the mean is 0, so ClosedVolume gives a number even when there is no repeat.
// HasMeasuredRepeat has to be asked before that number is used.
double MeanVolume(CCollectedData const* data)
{
    return data != nullptr ? data->VolumeDistribution().Ave() : 0.0;
}

}  // namespace

CBrintokMethodBReport::CBrintokMethodBReport(CCollectedData const* first,
                                             CCollectedData const* second)
    : CBrintokReport(first), m_pSecond(second), m_pCurrent(first)
{
}

CCollectedData const* CBrintokMethodBReport::Data() const { return m_pCurrent; }

std::string CBrintokMethodBReport::Subtitle() const { return Text(NNamedValues::eMethodBReport); }

std::string CBrintokMethodBReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingMethodB);
}

// Must equal the number of SummaryLine entries that PrintSummaryData writes.
int CBrintokMethodBReport::NumberOfSummaryItems() const { return 6; }

bool CBrintokMethodBReport::HasMeasuredRepeat() const
{
    return m_pSecond != nullptr && m_pSecond->IncludedCycles() > 0;
}

double CBrintokMethodBReport::ClosedVolume() const
{
    // With means of 10 before and 8 after the cut the result is (10 - 8) + 10 = 12.
    double const first = MeanVolume(m_pData);
    return (first - MeanVolume(m_pSecond)) + first;
}

void CBrintokMethodBReport::PrintAnalysisInformation(std::ostream& os)
{
    PrintFoamInformation(os, m_pData, m_pSecond);
}

void CBrintokMethodBReport::PrintBody(std::ostream& os)
{
    os << Centered(Text(NNamedValues::eAnalysisPriorToRecutting)) << Newline(1);
    PrintSeparator(os, ciRunSeparatorWidth);
    PrintDataTable(os);
    // Without a recorded cycle in the repeat the body ends after the first table, before its
    // statistics.
    if (m_pSecond == nullptr || m_pSecond->Cycles() <= 0) {
        return;
    }
    os << Newline(2);
    PrintStatistics(os);
    if (!m_fContinuous && m_iLineNumber + ciLinesBeforeSecondRun > ciLastLineBeforeBreak) {
        os << ccFormFeed;
        StartPage(os);
    } else {
        os << Newline(2);
    }
    // Has to come after the first run's statistics and before the second table, which would
    // otherwise show the first run again. It is not set back, so one object serves one printing.
    m_pCurrent = m_pSecond;
    os << Centered(Text(NNamedValues::eRepeatAnalysisAfterRecutting)) << Newline(1);
    PrintSeparator(os, ciRunSeparatorWidth);
    PrintDataTable(os);
    // A repeat whose cycles are all excluded measured nothing to sum up.
    if (!HasMeasuredRepeat()) {
        return;
    }
    os << Newline(2);
    PrintStatistics(os);
    PrintSummary(os, true);
}

void CBrintokMethodBReport::PrintTabularData(std::ostream& os)
{
    CCollectedData const* data = Data();
    // A null run and a zero or negative count all end here, before the mean is asked for.
    int const n = data != nullptr && data->Cycles() > 0 ? data->Cycles() : 0;
    if (n == 0) {
        return;
    }
    double const mean = data->VolumeDistribution().Ave();
    for (int i = 0; i < n; ++i) {
        double const volume = data->Volume(i);
        std::string const row = ' ' + CycleNumber(i, data->IsExcluded(i)) + Space(6) +
                                DPressure(data->P1(i)).GetValueString(false, 1) + Space(5) +
                                DPressure(data->P2(i)).GetValueString(false, 1) + Space(5) +
                                Volume(volume, false) + Space(5) + Volume(volume - mean, false) +
                                Space(4) + CTime(data->ElapsedTime(i)).GetValueString(false, true);
        os << row << Newline(1);
        CheckForPageBreak(os, n - i - 1);
    }
}

void CBrintokMethodBReport::PrintSummaryData(std::ostream& os)
{
    if (Data() == nullptr || Data()->Cycles() <= 0) {
        return;
    }
    double const closed = ClosedVolume();
    double const open = GeometricVolume() - closed;
    auto const percent = [](double value) { return DPercentage(value, -99.99, 99.99).GetValueString(true, 0); };
    os << SummaryLine(NNamedValues::eOpenCellVolumeLabel, Volume(open, true))
       << SummaryLine(NNamedValues::eOpenCellPercentageLabel, percent(PercentOfGeometric(open)))
       << SummaryLine(NNamedValues::eResinClosedCellVolumeLabel, Volume(closed, true))
       << SummaryLine(NNamedValues::eResinClosedCellPercentageLabel,
                      percent(PercentOfGeometric(closed)))
       << SummaryLine(NNamedValues::eResinVolumeLabel, Volume(ResinVolume(), true))
       << SummaryLine(NNamedValues::eResinVolumePercentageLabel, percent(ResinPercent()));
}

void CBrintokMethodBReport::SendSerialData(std::ostream& os)
{
    CBrintokReport::SendSerialData(os);
    if (m_pSecond == nullptr) {
        return;
    }
    os << Line(m_pSecond->Cycles() > 0 ? m_pSecond->Cycles() : 0);
    // The run is passed in because Data() gives the first one until PrintBody has switched.
    SendSerialDataTable(os, m_pSecond);
}

void CBrintokMethodBReport::SendBrintokSerialData(std::ostream& os)
{
    // A receiver gets all five fields or none of them.
    if (Data() == nullptr || Data()->Cycles() <= 0 || !HasMeasuredRepeat()) {
        return;
    }
    CNumDistribution const first = m_pData->VolumeDistribution();
    CNumDistribution const second = m_pSecond->VolumeDistribution();
    os << Line(first.Ave()) << Line(first.StdDev()) << Line(second.Ave()) << Line(second.StdDev())
       << Line(PercentOfGeometric(GeometricVolume() - ClosedVolume()));
}
