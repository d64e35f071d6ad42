// The calibration values that move between the unit and its calibration settings.
#include "analysis/analyzer.h"

#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "frame/controller_console.h"
#include "remote/logh.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A calibration point above this pressure (psig) is one of the high-pressure range.
constexpr double cdHighRangeThreshold = 20.5;
// The unit's sensor reads nothing sound above this temperature (degrees Celsius).
constexpr double cdHighestTemperature = 99.9;

// The index goes straight into vectors of three elements, so -1 or 3 has to be stopped here before
// any subscript.
bool IsInsertIndex(int insert) { return insert >= 0 && insert <= 2; }

// The finiteness test is needed beside the comparison, because positive infinity would pass ">
// 0.0" alone. NaN and 0 are refused too.
bool IsPlausibleVolume(double volume) { return std::isfinite(volume) && volume > 0.0; }

// A run whose cycles are all excluded, or whose pressures give no sound volume, would put
// volumes of 0 or worse into the settings, and from there into the unit and the setup file.
bool IsSoundCalibration(int insert, const CNumDistribution& cell, const CNumDistribution& expansion)
{
    // The order counts: the mean of the cell volumes is asked for only once at least one cycle has
    // gone into it.
    return IsInsertIndex(insert) && cell.Count() > 0 && IsPlausibleVolume(cell.Ave()) &&
           IsPlausibleVolume(expansion.Ave());
}

CError NoDataToCompute()
{
    return CError(NNamedValues::eErrCalibration, NNamedValues::eNoDataToCompute, "", false);
}

// A reference into the shared setup: what callers write takes effect in memory at once, but
// reaches the setup file only through a later save.
SCalibrationDataSetup& CalibrationSettings() { return SSetupOptions::Instance().m_sCalibrationData; }

// A setup file may have held fewer inserts; every insert has its element.
void KeepThreeInserts(SCalibrationDataSetup& calibration)
{
    // A braced list needs one pointer type, so the cell and the expansion vectors go through
    // separate loops. A vector that already has three or more elements is left as it is, which
    // lets every writer call this first.
    for (auto* vector : {&calibration.m_aCellVolumes, &calibration.m_aCellVolumesBeforeEmptyRun,
                         &calibration.m_aCellVolumesBeforeStandardRun}) {
        if (vector->GetCount() < 3) vector->Resize(3);
    }
    for (auto* vector : {&calibration.m_aExpansionVolumes, &calibration.m_aExpansionVolumesBeforeEmptyRun,
                         &calibration.m_aExpansionVolumesBeforeStandardRun}) {
        if (vector->GetCount() < 3) vector->Resize(3);
    }
    if (calibration.m_aStandardVolumes.GetCount() < 3) calibration.m_aStandardVolumes.Resize(3);
}

}  // namespace

bool CAnalyzer::SetCalibrationTemperature(DEnteredTemperature const& temperature)
{
    return m_pAMControl->CalibrateTemperature(static_cast<float>(temperature.m_tValue));
}

// The unit is switched to the range of the point before it calibrates, and put back to its former
// range if it refuses. The threshold itself belongs to the low range: 20.5 psig is low, 20.6 is
// high. The pressure types follow only after success, so they stay in step with the unit.
bool CAnalyzer::SetCalibrationPressure(DPressure const& pressure)
{
    const bool wasHigh = m_pAMControl->IsHighPressure();
    const bool high = pressure.m_tValue > cdHighRangeThreshold;
    m_pAMControl->SetHighPressure(high);
    if (m_pAMControl->CalibratePressure(static_cast<float>(pressure.m_tValue))) {
        SSetupOptions::SetPressureDependentTypes(high);
        return true;
    }
    m_pAMControl->SetHighPressure(wasHigh);
    return false;
}

void CAnalyzer::SaveVolumeCalibration(SCalibrationDataSetup const& calibration) const
{
    // Limits the loop to inserts that have both volumes: with two cell volumes and three expansion
    // volumes, only inserts 0 and 1 are written to the unit.
    const unsigned count = std::min({3u, calibration.m_aCellVolumes.GetCount(),
                                     calibration.m_aExpansionVolumes.GetCount()});
    for (unsigned insert = 0; insert < count; ++insert) {
        m_pAMControl->SetVolumeCalibration(static_cast<int>(insert),
                                           static_cast<float>(calibration.m_aCellVolumes[insert].m_tValue),
                                           static_cast<float>(calibration.m_aExpansionVolumes[insert].m_tValue));
    }
    // The file is written from the shared setup, not from the argument, so the two agree only when
    // the caller passes the shared settings.
    SSetupOptions::Instance().SaveCalibration(s_szModel, GetSerialNumber());
}

void CAnalyzer::SetNominalCellVolumes(int nominalVolume)
{
    m_pAMControl->SetChamberVolume(nominalVolume);
    KeepThreeInserts(CalibrationSettings());
    CalibrationSettings().ResetNominalVolumes(nominalVolume, true);
    SaveVolumeCalibration(CalibrationSettings());
}

// Only the upper end is tested, and 99.9 itself still counts as in range.
bool CAnalyzer::IsTemperatureOutOfRange() const
{
    return m_pAMControl->GetTemperature() > cdHighestTemperature;
}

DPressure CAnalyzer::GetCalibrationPressure() const
{
    // The operator's entry of the calibration point may then reach the high range's top.
    DPressure::ms_tMaximum = cdHighMaximumPressure;
    // The limit is a static of the type, so it is raised before the value is built and stays
    // raised after the return.
    return DPressure(m_pAMControl->GetPressure(false));
}

bool CAnalyzer::IsPressureOutOfRange() const
{
    return IsPressureOutOfRange(m_pAMControl->GetPressure(false));
}

// The volume goes to the settings of the given insert and also to the current parameters, from
// which the next volume calibration takes it. Both change in memory only; another insert number
// changes neither.
void CAnalyzer::SetReferenceVolume(float volume, unsigned char insert)
{
    if (!IsInsertIndex(insert)) return;
    KeepThreeInserts(CalibrationSettings());
    CalibrationSettings().m_aStandardVolumes[insert] = DCalibrationVolume(volume);
    m_sParameters.m_dStandardVolume.m_tValue = volume;
}

void CAnalyzer::UpdateVolumeCalibration() { UpdateVolumeCalibration(m_sParameters); }

void CAnalyzer::UpdateVolumeCalibration(const SAnalysisParameters& parameters)
{
    // The operation must still be set when this runs: anything other than the first calibration is
    // handled as the standard run.
    const bool emptyChamberRun = m_eOperation == NOperation::eCalibration1;
    // Done before the calculator is built, since that works on the same data set.
    if (m_pCurrentData) m_pCurrentData->UpdateCalibrationVolumes();
    const CCalibrationCalculator calculator(m_pAMControl->GetChamberVolume(),
                                            parameters.m_dStandardVolume.m_tValue,
                                            parameters.GetCupVolume(), m_pCurrentData);
    const CNumDistribution cell = calculator.CellVolumeStatistics();
    const CNumDistribution expansion = calculator.ExpansionVolumeStatistics();
    if (emptyChamberRun) m_cOffsetStatistics = calculator.OffsetStatistics();

    const int insert = parameters.m_iInsert;
    // A refused run leaves the settings, the unit and the file as they were; only the offset
    // statistics of an empty-chamber run have changed by then.
    if (!m_pCurrentData || !m_pCurrentData->IsInsertValid() || !IsSoundCalibration(insert, cell, expansion)) {
        CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, NoDataToCompute());
        return;
    }
    SCalibrationDataSetup& settings = CalibrationSettings();
    KeepThreeInserts(settings);
    const unsigned i = static_cast<unsigned>(insert);
    // The old volumes must be kept before they are overwritten. With a cell volume of 12.0, an
    // empty run giving 12.1 keeps 12.0 as its earlier value; a standard run then giving 12.05
    // keeps 12.1.
    if (emptyChamberRun) {
        settings.m_aCellVolumesBeforeEmptyRun[i] = settings.m_aCellVolumes[i];
        settings.m_aExpansionVolumesBeforeEmptyRun[i] = settings.m_aExpansionVolumes[i];
    } else {
        settings.m_aCellVolumesBeforeStandardRun[i] = settings.m_aCellVolumes[i];
        settings.m_aExpansionVolumesBeforeStandardRun[i] = settings.m_aExpansionVolumes[i];
    }
    settings.m_aCellVolumes[i] = DCellVolume(cell.Ave());
    settings.m_aExpansionVolumes[i] = DExpansionVolume(expansion.Ave());
    SaveVolumeCalibration(settings);
}

// Overwrites the cell and expansion volumes in memory with the unit's; the standard volumes and
// those kept from before a run are not reloaded.
void CAnalyzer::LoadVolumeCalibration(SCalibrationDataSetup& calibration) const
{
    KeepThreeInserts(calibration);
    for (unsigned insert = 0; insert < 3; ++insert) {
        calibration.m_aCellVolumes[insert] = DCellVolume(m_pAMControl->GetCellVolume(static_cast<int>(insert)));
        calibration.m_aExpansionVolumes[insert] =
            DExpansionVolume(m_pAMControl->GetExpansionVolume(static_cast<int>(insert)));
    }
}

void CAnalyzer::SetAMCalibration(SCalibrationData const& record)
{
    // The calibration-standard volumes travel as floats in the record's last three words.
    float standards[3];
    // The build stops unless the field has exactly the size of three floats; the copy then takes
    // the bytes as they are, without converting numbers.
    static_assert(sizeof standards == sizeof record.m_alFurther);
    std::memcpy(standards, record.m_alFurther, sizeof standards);
    // One bad value among the nine refuses the whole record, so no insert is updated alone.
    bool plausible = true;
    for (int i = 0; i < 3; ++i) {
        plausible = plausible && IsPlausibleVolume(record.m_aflCellVolume[i]) &&
                    IsPlausibleVolume(record.m_aflExpansionVolume[i]) && IsPlausibleVolume(standards[i]);
    }
    // The settings follow only a record the unit took.
    if (!plausible || !m_pAMControl->SetCalibrationData(record)) {
        // Reached for an implausible record, which is never offered to the unit, and for one the
        // unit turned down.
        m_pLogHandler->SendLogMessage(eLogCalibrationRefused);
        return;
    }
    SCalibrationDataSetup& settings = CalibrationSettings();
    KeepThreeInserts(settings);
    for (unsigned i = 0; i < 3; ++i) {
        settings.m_aCellVolumes[i] = DCellVolume(record.m_aflCellVolume[i]);
        settings.m_aExpansionVolumes[i] = DExpansionVolume(record.m_aflExpansionVolume[i]);
        settings.m_aStandardVolumes[i] = DCalibrationVolume(standards[i]);
    }
    // Only the file is left to write, as the unit has already taken the record.
    SSetupOptions::Instance().SaveCalibration(s_szModel, GetSerialNumber());
}

void CAnalyzer::ApplyReviewedCalibration(CControllerConsole* console,
                                         const CCalibrationCalculator& calculator,
                                         const SAnalysisParameters& working)
{
    const int insert = working.m_iInsert;
    const CNumDistribution cell = calculator.CellVolumeStatistics();
    const CNumDistribution expansion = calculator.ExpansionVolumeStatistics();
    if (IsSoundCalibration(insert, cell, expansion)) {
        SCalibrationDataSetup& settings = CalibrationSettings();
        KeepThreeInserts(settings);
        settings.m_iChamberInsert = insert;
        settings.m_aCellVolumes[static_cast<unsigned>(insert)] = DCellVolume(cell.Ave());
        settings.m_aExpansionVolumes[static_cast<unsigned>(insert)] = DExpansionVolume(expansion.Ave());
    } else {
        const CError error = NoDataToCompute();
        console->SetMessageAndWait(error);
        CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, error);
    }
    // The working parameters are kept even when the volumes were refused, so the run and the
    // analyzer hold the same ones.
    if (m_pCurrentData) m_pCurrentData->SetAnalysisParameters(working);
    m_sParameters = working;
}
