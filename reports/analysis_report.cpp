/*
 * Turns one analysis run into a printed report and a serial listing. The kind chosen at
 * construction decides whether density or specific gravity stands in the printed title, heading,
 * rows and averages. The run is held by pointer and may be null; the output methods then write
 * less or nothing. Cell and expansion volumes come from the run's calculator, which is refreshed
 * with UpdateCalibrationVolumes() before they are read. Derived reports change parts of the output
 * through the virtual methods.
 */
#include "reports/analysis_report.h"

#include "analysis/collected_data.h"
#include "foundation/units.h"

namespace {

std::string Text(NNamedValues::EValue value)
{
    return NNamedValues::String(value, NNamedValues::eCurrentLanguage);
}

// The blank is written even when the value is empty, so the temperature line of an unfinished run
// still shows its label.
std::string Labelled(NNamedValues::EValue label, std::string const& value)
{
    return Text(label) + ' ' + value;
}

}  // namespace

// The range test relies on the enumerators running without a gap from eVolume to eSpecificGravity,
// 102 to 104: kind 104 is kept, 105 becomes eDensity. The pointer is kept without ownership, so
// the run has to outlive the report.
CAnalysisReport::CAnalysisReport(CCollectedData const* data, NNamedValues::EValue kind)
    : m_pData(data),
      m_eKind(kind >= NNamedValues::eVolume && kind <= NNamedValues::eSpecificGravity
                  ? kind
                  : NNamedValues::eDensity)
{
}

CCollectedData const* CAnalysisReport::Data() const { return m_pData; }

// Goes through the virtual Data(), so a derived report that supplies another run is judged by that
// one. A run without an included cycle counts as no data, even if cycles were recorded.
bool CAnalysisReport::HasData() const
{
    CCollectedData const* data = Data();
    return data != nullptr && data->IncludedCycles() > 0;
}

std::string CAnalysisReport::Title() const
{
    return Text(IsSpecificGravity() ? NNamedValues::eSpecificGravityAndVolumeReport
                                    : NNamedValues::eDensityAndVolumeReport);
}

std::string CAnalysisReport::SerialNumber() const
{
    return m_pData != nullptr ? m_pData->SerialNumber() : std::string();
}

std::string CAnalysisReport::ColumnHeading() const
{
    return Text(IsSpecificGravity() ? NNamedValues::eHeadingSpecificGravity
                                    : NNamedValues::eHeadingDensity);
}

void CAnalysisReport::PrintTitleBlock(std::ostream& os)
{
    CReport::PrintTitleBlock(os);
    if (m_pData == nullptr) {
        return;
    }
    // The line end goes before the text and is skipped along with an empty description, so unused
    // descriptions leave no blank lines.
    for (std::string const* description : {&m_pData->Parameters().m_szDescription1.m_tValue,
                                           &m_pData->Parameters().m_szDescription2.m_tValue}) {
        if (!description->empty()) {
            os << Newline(1) << Centered(*description);
        }
    }
}

void CAnalysisReport::PrintAnalysisInformation(std::ostream& os)
{
    if (m_pData == nullptr) {
        return;
    }
    CCollectedData const& data = *m_pData;
    SAnalysisParameters const& parameters = data.Parameters();
    // No operation in progress means the run has finished; until then the end temperature is left
    // blank below.
    bool const ended = data.Operation() == NOperation::eNone;
    os << TwoColumn(Labelled(NNamedValues::eSampleIDLabel, parameters.m_szSampleID.m_tValue),
                    Labelled(NNamedValues::eStartedLabel,
                             data.StartDate().GetValueString() + "  " +
                                 data.StartTime().GetValueString(true, true)))
       << Newline(1);
    os << TwoColumn(Labelled(NNamedValues::eSampleMassLabel,
                             parameters.m_dSampleMass.GetValueString(true, 0)),
                    EndTime(m_pData))
       << Newline(1);
    os << TwoColumn(Labelled(NNamedValues::eTemperatureLabel,
                             ended ? DTemperature(data.EndTemperature()).GetValueString(true, 0)
                                   : std::string()),
                    CupMass(m_pData))
       << Newline(1);
    os << TwoColumn(Labelled(NNamedValues::eNumberOfPurgesLabel,
                             data.Purges().GetValueString(false, 0)),
                    EndingCondition())
       << Newline(1);
    // The unit's calibration of the moment for the run's insert; a damaged file's insert
    // outside 0 to 2 leaves the calculator's volumes at 0 and never indexes the settings.
    data.UpdateCalibrationVolumes();
    os << TwoColumn(Labelled(NNamedValues::eCellVolumeLabel,
                             DCellVolume(data.Calculator().m_dCellVolume).GetValueString(true, 0)),
                    Labelled(NNamedValues::eExpansionVolumeLabel,
                             DExpansionVolume(data.Calculator().m_dExpansionVolume)
                                 .GetValueString(true, 0)));
}

void CAnalysisReport::PrintTabularData(std::ostream& os)
{
    if (m_pData == nullptr) {
        return;
    }
    CCollectedData const& data = *m_pData;
    bool const gravity = IsSpecificGravity();
    double const meanVolume = data.VolumeDistribution().Ave();
    double const meanValue = gravity ? data.SpecificGravityDistribution().Ave()
                                     : data.DensityDistribution().Ave();
    auto const valueText = [gravity](double value) {
        return gravity ? DSpecificGravity(value).GetValueString(false, 0)
                       : DDensity(value).GetValueString(false, 0);
    };
    int const n = data.Cycles();
    for (int i = 0; i < n; ++i) {
        double const volume = data.Volume(i);
        double const value = gravity ? data.SpecificGravity(i) : data.Density(i);
        os << "    " << CycleNumber(i, data.IsExcluded(i)) << "   "
           << DCm3Volume(volume).GetValueString(false, 0) << "   "
           << DCm3Volume(volume - meanVolume).GetValueString(false, 0) << "    "
           << valueText(value) << "    " << valueText(value - meanValue) << "  "
           << CTime(data.ElapsedTime(i)).GetValueString(false, true) << "      "
           << DTemperature(data.Temperature(i)).GetValueString(false, 0) << Newline(1);
        // Passes the number of rows still to come: in a run of 5 cycles, 4 after the first row and
        // 0 after the last.
        CheckForPageBreak(os, n - i - 1);
    }
}

void CAnalysisReport::PrintVolumeStatistics(std::ostream& os)
{
    // Without a run the line is still printed, from a default-constructed distribution.
    CNumDistribution const volumes =
        m_pData != nullptr ? m_pData->VolumeDistribution() : CNumDistribution();
    os << TwoColumn(Labelled(NNamedValues::eAverageVolumeLabel,
                             DCm3Volume(volumes.Ave()).GetValueString(true, 0)),
                    Text(NNamedValues::eStandardDeviationLabel) +
                        DCm3Volume(volumes.StdDev()).GetValueString(true, 0))
       << Newline(1);
}

// The volume line goes through a virtual call, so a derived report can change it and keep the
// second line, whose average and deviation come from the distribution that matches the kind.
void CAnalysisReport::PrintStatistics(std::ostream& os)
{
    PrintVolumeStatistics(os);
    if (IsSpecificGravity()) {
        CNumDistribution const values =
            m_pData != nullptr ? m_pData->SpecificGravityDistribution() : CNumDistribution();
        os << TwoColumn(Labelled(NNamedValues::eAverageSpecificGravityLabel,
                                 DSpecificGravity(values.Ave()).GetValueString(false, 0)),
                        Text(NNamedValues::eStandardDeviationLabel) +
                            DSpecificGravity(values.StdDev()).GetValueString(false, 0));
    } else {
        CNumDistribution const values =
            m_pData != nullptr ? m_pData->DensityDistribution() : CNumDistribution();
        os << TwoColumn(Labelled(NNamedValues::eAverageDensityLabel,
                                 DDensity(values.Ave()).GetValueString(true, 0)),
                        Text(NNamedValues::eStandardDeviationLabel) +
                            DDensity(values.StdDev()).GetValueString(true, 0));
    }
    os << Newline(1);
}

// The fields carry no labels, so a receiver has to tell them apart by position; adding or moving
// one shifts those after it. Mass, purges and rate go out as raw values, not as the formatted text
// of the printed report.
void CAnalysisReport::SendSerialHeader(std::ostream& os)
{
    if (m_pData == nullptr) {
        return;
    }
    CCollectedData const& data = *m_pData;
    SAnalysisParameters const& parameters = data.Parameters();
    os << Quote(Pad(parameters.m_szDescription1.m_tValue, 20), true)
       << Quote(Pad(parameters.m_szDescription2.m_tValue, 20), true)
       << Quote(Pad(parameters.m_szSampleID.m_tValue, 20), true)
       << Line(parameters.m_dSampleMass.m_tValue) << Line(data.Purges().m_tValue)
       << Line(data.EquilibrationRate().m_tValue) << Line(InsertNumber(parameters.m_iInsert));
    // Has to come before the two reads below, which would otherwise send whatever volumes the
    // calculator held from earlier.
    data.UpdateCalibrationVolumes();
    os << Line(data.Calculator().m_dCellVolume) << Line(data.Calculator().m_dExpansionVolume);
}

// Sends seven summary lines and then the cycle table. The averages are of volume and density
// whatever the report's kind.
void CAnalysisReport::SendSerialData(std::ostream& os)
{
    if (m_pData == nullptr) {
        return;
    }
    CCollectedData const& data = *m_pData;
    CNumDistribution const volumes = data.VolumeDistribution();
    CNumDistribution const densities = data.DensityDistribution();
    os << Line(volumes.Ave()) << Line(volumes.StdDev()) << Line(densities.Ave())
       << Line(densities.StdDev()) << Line(data.Cycles() > 0 ? data.Cycles() : 0)
       << Line(data.UseRunPrecision() ? 1 : 0) << Line(data.RunPrecisionTolerance());
    SendSerialDataTable(os, m_pData);
}
