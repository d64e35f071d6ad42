/*
 * Prints and sends the results of foam runs, with one class per method on a shared base. The base
 * takes the run's foam record at construction and derives the geometric volume, resin volume and
 * percentages from it. PrintBody() fixes the order: cycle table, statistics, then a summary
 * between dashed lines. The method classes supply rows, summary and serial fields: A and C share
 * helpers and differ in whether cut cells are taken off, D works with slopes against pressure, and
 * E with the change between the first and third cycles.
 */
#include "reports/brintok_report.h"

#include "analysis/collected_data.h"
#include "foundation/units.h"
#include "settings/setup_options.h"

namespace {

constexpr char ccFormFeed = '\x0c';
// Below this a geometric volume counts as none: the percentages on it are 0.
constexpr double cdSmallestGeometricVolume = 1e-09;
constexpr double cdPercentLimit = 99.99;
// Method E's rows put P1 after this many characters.
constexpr std::size_t cuiPhaseColumn = 28;

std::string Text(NNamedValues::EValue value)
{
    return NNamedValues::String(value, NNamedValues::eCurrentLanguage);
}

std::string Labelled(NNamedValues::EValue label, std::string const& value)
{
    return Text(label) + ' ' + value;
}

std::string Percent(double value, bool withUnit)
{
    return DPercentage(value, -cdPercentLimit, cdPercentLimit).GetValueString(withUnit, 0);
}

std::string Volume(double value, bool withUnit)
{
    return DVolume(value).GetValueString(withUnit, 0);
}

// Pressures in the tables: one character wider and one decimal more than their own format.
std::string TablePressure(double value)
{
    return DPressure(value).GetValueString(false, 1);
}

std::string Elapsed(CCollectedData const& data, int i)
{
    return CTime(data.ElapsedTime(i)).GetValueString(false, true);
}

SAnalysisParametersSetup const& AnalysisSetup()
{
    return SSetupOptions::Instance().m_sAnalysisParameters;
}

CNumDistribution Volumes(CCollectedData const* data)
{
    return data != nullptr ? data->VolumeDistribution() : CNumDistribution();
}

// Counts excluded cycles too. A missing run and a negative count both give 0, so a result above 0
// also proves that the run is there.
int RecordedCycles(CCollectedData const* data)
{
    return data != nullptr && data->Cycles() > 0 ? data->Cycles() : 0;
}

}  // namespace

// The kind eVolume keeps the inherited IsSpecificGravity() false. The foam record is fetched once,
// here, and belongs to the report from then on.
CBrintokReport::CBrintokReport(CCollectedData const* data)
    : CAnalysisReport(data, NNamedValues::eVolume),
      m_pBrintok(data != nullptr ? data->GetBrintokCalculator() : nullptr)
{
}

CBrintokReport::~CBrintokReport() = default;

std::string CBrintokReport::Version() const { return Text(NNamedValues::eVersionBrintok); }

std::string CBrintokReport::Title() const { return Text(NNamedValues::eCorrectedVolumeReport); }

// Must equal the number of lines PrintSummaryData() writes, since PrintSummary() uses it to see
// whether the block fits on the page. Methods A and C write four lines, D two for each of two
// pressures.
int CBrintokReport::NumberOfSummaryItems() const { return 4; }

// The static empty record is shared by reports that have none of their own, so the calculations
// below can read fields without a null check.
CCalcBrintok const& CBrintokReport::Record() const
{
    static CCalcBrintok const s_none;
    return m_pBrintok ? *m_pBrintok : s_none;
}

// A sample mass of 3 with a resin density of 1.2 gives 2.5. The test on the density prevents a
// division by zero.
double CBrintokReport::ResinVolume() const
{
    CCalcBrintok const& record = Record();
    return record.m_dResinDensity > 0.0 ? record.m_dSampleMass / record.m_dResinDensity : 0.0;
}

// With a geometric volume of 50, a value of 2 gives 4. A negative geometric volume also falls
// below the limit and gives 0.
double CBrintokReport::PercentOfGeometric(double value) const
{
    double const g = GeometricVolume();
    return g < cdSmallestGeometricVolume ? 0.0 : 100.0 * value / g;
}

// A resin volume of 2.5 in a geometric volume of 50 gives 5. The guard is looser than in
// PercentOfGeometric(): a geometric volume of 5e-10 gives 0 there but is still divided by here.
double CBrintokReport::ResinPercent() const
{
    double const g = GeometricVolume();
    return g > 0.0 ? 100.0 * ResinVolume() / g : 0.0;
}

// Takes the measured volume, and on request the cut cells, off the geometric volume. With 50, 10
// and 2 that is 100 x 38 / 50 = 76, or 80 without cut cells. The cast yields null for a missing
// record or one of another method, and the cut cells then count as 0.
double CBrintokReport::OpenCellPercent(double volume, bool withCutCells) const
{
    auto const* methodA = dynamic_cast<CCalcBrintokMethodA const*>(m_pBrintok.get());
    double const cutCells = withCutCells && methodA != nullptr ? methodA->m_dCutCellVolume : 0.0;
    return PercentOfGeometric(GeometricVolume() - volume - cutCells);
}

std::string CBrintokReport::Indent(NNamedValues::EValue label)
{
    return Space(8) + Text(label);
}

std::string CBrintokReport::SummaryLine(NNamedValues::EValue label, std::string const& value)
{
    return Indent(label) + ' ' + value + Newline(1);
}

// Integer division sets the start: 59 dashes begin 29 columns left of the centre. The test on n
// keeps a negative count from turning into a huge unsigned length.
void CBrintokReport::PrintSeparator(std::ostream& os, int n)
{
    os << Space(NReports::ciCentreColumn - n / 2) << std::string(n > 0 ? static_cast<std::size_t>(n) : 0u, '-')
       << Newline(1);
}

// Start and end may come from other runs than Data(); a null for either leaves the start or the
// temperature blank. The last line is left open for the caller to continue.
void CBrintokReport::PrintFoamInformation(std::ostream& os, CCollectedData const* started,
                                          CCollectedData const* ended)
{
    CCollectedData const* data = Data();
    if (data == nullptr) {
        return;
    }
    SAnalysisParameters const& parameters = data->Parameters();
    std::string start;
    if (started != nullptr) {
        start = started->StartDate().GetValueString() + "  " +
                started->StartTime().GetValueString(true, true);
    }
    bool const hasEnded = ended != nullptr && ended->Operation() == NOperation::eNone;
    os << TwoColumn(Labelled(NNamedValues::eSampleIDLabel, parameters.m_szSampleID.m_tValue),
                    Labelled(NNamedValues::eStartedLabel, start))
       << Newline(1);
    os << TwoColumn(Labelled(NNamedValues::eSampleMassLabel,
                             parameters.m_dSampleMass.GetValueString(true, 0)),
                    EndTime(ended))
       << Newline(1);
    os << TwoColumn(Labelled(NNamedValues::eTemperatureLabel,
                             hasEnded ? DTemperature(ended->EndTemperature()).GetValueString(true, 0)
                                      : std::string()),
                    Labelled(NNamedValues::eGeometricVolumeLabel,
                             DGeometricVolume(GeometricVolume()).GetValueString(true, 0)))
       << Newline(1);
    os << TwoColumn(Labelled(NNamedValues::eNumberOfPurgesLabel,
                             data->Purges().GetValueString(false, 0)),
                    EndingCondition())
       << Newline(1);
    // The calibration of the moment for the run's insert; 0 for an insert outside 0 to 2, so
    // that a damaged file never indexes the settings.
    data->UpdateCalibrationVolumes();
    os << TwoColumn(Labelled(NNamedValues::eCellVolumeLabel,
                             Volume(data->Calculator().m_dCellVolume, true)),
                    Labelled(NNamedValues::eExpansionVolumeLabel,
                             Volume(data->Calculator().m_dExpansionVolume, true)))
       << Newline(1);
    // Read from the setup options when printing, not from the record whose density ResinVolume()
    // divides by.
    os << TwoColumn(Labelled(NNamedValues::eResinDensityLabel,
                             AnalysisSetup().m_dResinDensity.GetValueString(true, 0)),
                    std::string());
}

void CBrintokReport::PrintAnalysisInformation(std::ostream& os)
{
    PrintFoamInformation(os, Data(), Data());
}

void CBrintokReport::PrintBody(std::ostream& os)
{
    PrintDataTable(os);
    os << Newline(2);
    // Taken after the two line ends, so that a later difference comes from the statistics alone.
    // Method E prints none; the number then stays put and PrintSummary() leaves out a second gap.
    int const before = m_iLineNumber;
    PrintStatistics(os);
    PrintSummary(os, m_iLineNumber > before);
}

void CBrintokReport::PrintVolumeStatistics(std::ostream& os)
{
    CNumDistribution const volumes = Volumes(Data());
    os << TwoColumn(Labelled(NNamedValues::eAverageVolumeLabel, Volume(volumes.Ave(), true)),
                    Text(NNamedValues::eStandardDeviationLabel) + Volume(volumes.StdDev(), true))
       << Newline(1);
}

// Leaves out the density line that the base version adds after the volume line.
void CBrintokReport::PrintStatistics(std::ostream& os) { PrintVolumeStatistics(os); }

void CBrintokReport::PrintSummary(std::ostream& os, bool blankLines)
{
    int const n = NumberOfSummaryItems();
    // The block needs its items plus two dashed lines, so with 4 items it moves to a new page when
    // fewer than 6 lines remain before the limit. Continuous output skips this test. On a new page
    // the gap before the block is dropped.
    if (!m_fContinuous && m_iLineNumber + n + 2 > ciLastLineBeforeBreak) {
        os << ccFormFeed;
        StartPage(os);
    } else if (blankLines) {
        os << Newline(2);
    }
    PrintSeparator(os, 59);
    PrintSummaryData(os);
    PrintSeparator(os, 59);
}

// Open cells are worked out from the mean volume, and closed cells as 100 minus that: 76 open
// leaves 24 closed. Without a geometric volume, open cells are 0 and closed cells 100.
void CBrintokReport::PrintOpenCellSummary(std::ostream& os, bool withCutCells)
{
    double const openCells = OpenCellPercent(Volumes(Data()).Ave(), withCutCells);
    os << SummaryLine(NNamedValues::eResinVolumeLabel, Volume(ResinVolume(), true))
       << SummaryLine(NNamedValues::eResinVolumePercentageLabel, Percent(ResinPercent(), true))
       << SummaryLine(NNamedValues::eOpenCellPercentageLabel, Percent(openCells, true))
       << SummaryLine(NNamedValues::eResinClosedCellPercentageLabel,
                      Percent(100.0 - openCells, true));
}

// Writes five lines, the two zeros holding places that have no value here. Methods D and E also
// pad their groups with zeros to five.
void CBrintokReport::SendOpenCellFields(std::ostream& os, bool withCutCells)
{
    CNumDistribution const volumes = Volumes(Data());
    os << Line(volumes.Ave()) << Line(volumes.StdDev()) << Line(0.0) << Line(0.0)
       << Line(OpenCellPercent(volumes.Ave(), withCutCells));
}

void CBrintokReport::PrintOpenCellRows(std::ostream& os, bool withCutCells)
{
    CCollectedData const* data = Data();
    int const n = RecordedCycles(data);
    // Covers a missing run as well, so data is not null from here on.
    if (n == 0) {
        return;
    }
    double const mean = data->VolumeDistribution().Ave();
    for (int i = 0; i < n; ++i) {
        double const volume = data->Volume(i);
        double const openCells = OpenCellPercent(volume, withCutCells);
        std::string row = ' ' + CycleNumber(i, data->IsExcluded(i)) + Space(3) +
                          TablePressure(data->P1(i)) + Space(2) + TablePressure(data->P2(i)) +
                          Space(2) + Volume(volume, false) + Space(3) +
                          Volume(volume - mean, false) + Space(2) + Percent(openCells, false) +
                          Space(4) + Percent(100.0 - openCells, false) + Space(4) +
                          Elapsed(*data, i);
        os << row << Newline(1);
        CheckForPageBreak(os, n - i - 1);
    }
}

void CBrintokReport::SendSerialHeader(std::ostream& os)
{
    // Checked here too: the base method returns silently without a run, and the two lines added
    // below would otherwise be sent alone.
    if (Data() == nullptr) {
        return;
    }
    CAnalysisReport::SendSerialHeader(os);
    os << Line(AnalysisSetup().m_dResinDensity.m_tValue) << Line(GeometricVolume());
}

// Does not call the base version, because the method's own fields replace its volume and density
// statistics. They go first, before the cycle count, precision settings and table.
void CBrintokReport::SendSerialData(std::ostream& os)
{
    CCollectedData const* data = Data();
    if (data == nullptr) {
        return;
    }
    SendBrintokSerialData(os);
    os << Line(RecordedCycles(data)) << Line(data->UseRunPrecision() ? 1 : 0)
       << Line(data->RunPrecisionTolerance());
    SendSerialDataTable(os, data);
}

// Method A.

std::string CBrintokMethodAReport::Subtitle() const { return Text(NNamedValues::eMethodAReport); }

std::string CBrintokMethodAReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingMethodA);
}

void CBrintokMethodAReport::PrintAnalysisInformation(std::ostream& os)
{
    CCollectedData const* data = Data();
    if (data == nullptr) {
        return;
    }
    PrintFoamInformation(os, data, data);
    auto const* record = dynamic_cast<CCalcBrintokMethodA const*>(m_pBrintok.get());
    SAnalysisParameters const& parameters = data->Parameters();
    // Continues the resin density line that PrintFoamInformation() leaves open. The area is 0 when
    // the run has no method A record.
    os << Labelled(NNamedValues::eActiveAreaLabel,
                   DArea(record != nullptr ? record->m_dCutArea : 0.0).GetValueString(true, 0))
       << Newline(1);
    // The setup decides which dimension is shown; its value comes from the run's parameters.
    if (AnalysisSetup().m_tMeasureCellBy.m_tValue == NNamedValues::eMeasureChordLength) {
        os << Labelled(NNamedValues::eChordLengthLabel,
                       parameters.m_dChordLength.GetValueString(true, 0));
    } else {
        os << Labelled(NNamedValues::eCellDiameterLabel,
                       parameters.m_dCellDiameter.GetValueString(true, 0));
    }
    os << Newline(1);
    os << Labelled(NNamedValues::eNumberOfSkinsLabel, parameters.m_iCubeSkins.GetValueString(false, 0));
}

// The flag has to be the same in rows, summary and serial fields, or their open-cell percentages
// would disagree.
void CBrintokMethodAReport::PrintTabularData(std::ostream& os) { PrintOpenCellRows(os, true); }

void CBrintokMethodAReport::PrintSummaryData(std::ostream& os) { PrintOpenCellSummary(os, true); }

void CBrintokMethodAReport::SendBrintokSerialData(std::ostream& os) { SendOpenCellFields(os, true); }

// Method C: as A, without the cut cells.

std::string CBrintokMethodCReport::Subtitle() const { return Text(NNamedValues::eMethodCReport); }

std::string CBrintokMethodCReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingMethodC);
}

void CBrintokMethodCReport::PrintTabularData(std::ostream& os) { PrintOpenCellRows(os, false); }

void CBrintokMethodCReport::PrintSummaryData(std::ostream& os) { PrintOpenCellSummary(os, false); }

void CBrintokMethodCReport::SendBrintokSerialData(std::ostream& os) { SendOpenCellFields(os, false); }

// Method D.

std::string CBrintokMethodDReport::Subtitle() const { return Text(NNamedValues::eMethodDReport); }

std::string CBrintokMethodDReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingMethodD);
}

// Hands over the run's volumes with one side's pressures and the exclusion flags, and leaves
// dropping cycles to AverageVolumeChange(). Without a run the slope is 0.
double CBrintokMethodDReport::Slope(bool againstP1) const
{
    CCollectedData const* data = Data();
    if (data == nullptr) {
        return 0.0;
    }
    // Any record does: the slope reads nothing of it.
    CCalcBrintokMethodD const slopes;
    return slopes.AverageVolumeChange(data->Volumes(),
                                      againstP1 ? data->P1Vector() : data->P2Vector(),
                                      data->ExcludedVector());
}

void CBrintokMethodDReport::PrintTabularData(std::ostream& os)
{
    CCollectedData const* data = Data();
    int const n = RecordedCycles(data);
    for (int i = 0; i < n; ++i) {
        std::string const row = Space(7) + CycleNumber(i, data->IsExcluded(i)) + Space(12) +
                                TablePressure(data->P1(i)) + Space(13) +
                                TablePressure(data->P2(i)) + Space(12) +
                                Volume(data->Volume(i), false);
        os << row << Newline(1);
        CheckForPageBreak(os, n - i - 1);
    }
}

void CBrintokMethodDReport::PrintSummaryData(std::ostream& os)
{
    // P1 goes before P2, as in the serial fields. The second line of each pair puts the slope
    // against the geometric volume: 0.05 on 50 gives 0.1 percent.
    for (bool const againstP1 : {true, false}) {
        double const slope = Slope(againstP1);
        os << Indent(NNamedValues::eAvgVolumeChangePerUnitIncrease) << (againstP1 ? "P1: " : "P2: ")
           << DCompressibility(slope).GetValueString(true, 0) << Newline(1);
        os << SummaryLine(NNamedValues::ePercentChangeToGeometricVolumeLabel,
                          DPercentCompressibility(PercentOfGeometric(slope)).GetValueString(true, 0));
    }
}

void CBrintokMethodDReport::SendBrintokSerialData(std::ostream& os)
{
    os << Line(Slope(true)) << Line(Slope(false)) << Line(0.0) << Line(0.0) << Line(0.0);
}

// Method E.

std::string CBrintokMethodEReport::Subtitle() const { return Text(NNamedValues::eMethodEReport); }

std::string CBrintokMethodEReport::ColumnHeading() const
{
    return Text(NNamedValues::eHeadingMethodE);
}

int CBrintokMethodEReport::NumberOfSummaryItems() const { return 3; }

// Printing nothing also tells PrintBody() that no further gap is needed before the summary.
void CBrintokMethodEReport::PrintStatistics(std::ostream&) {}

// Reads the run and its third cycle unchecked, so callers must first make sure that
// RecordedCycles() is above 2. A volume of 50.0 followed by 49.2 in the third cycle gives -0.8.
double CBrintokMethodEReport::PhaseChange() const
{
    // The third cycle is at the low pressure again: its change from the first, excluded or not.
    return Data()->Volume(2) - Data()->Volume(0);
}

void CBrintokMethodEReport::PrintTabularData(std::ostream& os)
{
    CCollectedData const* data = Data();
    int const n = RecordedCycles(data);
    for (int i = 0; i < n; ++i) {
        // The exclusion flag is passed as false because this table puts its own star after the
        // phase label. The second cycle gets the higher-pressure label, the others the lower one.
        // A label of 12 characters makes 5 + 3 + 1 + 12 + 1 = 22, so 6 blanks bring P1 to its
        // column.
        std::string row = Space(5) + CycleNumber(i, false).substr(0, 3) + ' ' +
                          Text(i == 1 ? NNamedValues::eHigherP1 : NNamedValues::eLowerP1) +
                          (data->IsExcluded(i) ? '*' : ' ');
        // Measured on the row itself: a longer label still leaves a blank before P1.
        row += row.size() > cuiPhaseColumn ? std::string(1, ' ')
                                           : Space(static_cast<int>(cuiPhaseColumn - row.size()));
        row += TablePressure(data->P1(i)) + Space(11) + TablePressure(data->P2(i)) + Space(9) +
               Volume(data->Volume(i), false);
        os << row << Newline(1);
        CheckForPageBreak(os, n - i - 1);
    }
}

void CBrintokMethodEReport::PrintSummaryData(std::ostream& os)
{
    // The change needs a third cycle; a shorter run, or none, leaves nothing between the dashed
    // lines.
    if (RecordedCycles(Data()) <= 2) {
        return;
    }
    double const change = PhaseChange();
    os << SummaryLine(NNamedValues::eVolumeChangePhases1And3Label, Volume(change, true))
       << SummaryLine(NNamedValues::ePercentGeoVolumeChangePhases1And3Label,
                      Percent(PercentOfGeometric(change), true))
       << SummaryLine(NNamedValues::eResinVolumeOfGeoVolumeLabel, Percent(ResinPercent(), true));
}

void CBrintokMethodEReport::SendBrintokSerialData(std::ostream& os)
{
    // Without a third cycle none of the five fields is sent, not even the zeros.
    if (RecordedCycles(Data()) <= 2) {
        return;
    }
    double const change = PhaseChange();
    os << Line(change) << Line(PercentOfGeometric(change)) << Line(0.0) << Line(0.0) << Line(0.0);
}
