/*
 * Collects a run's cycles in five parallel vectors and works out volumes, densities and specific
 * gravities from them on request. The cycle count is the shared state: AddDataPoint raises it
 * together with the vectors, and single-cycle reads go through FixIndex, which checks the index
 * against both. Results are not stored; a computation first copies the current calibration volumes
 * into the calculator, so a changed calibration also applies to cycles already taken. The run
 * precision settings are copied when the analysis begins and must be there before
 * UpdateRunPrecision is called.
 */
#include "analysis/collected_data.h"

#include "foundation/named_values_mapper.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <cmath>

namespace {

SAnalysisParametersSetup const& AnalysisSetup()
{
    return SSetupOptions::Instance().m_sAnalysisParameters;
}

SCalibrationDataSetup const& CalibrationSetup()
{
    return SSetupOptions::Instance().m_sCalibrationData;
}

// Empty vectors with room for a whole run.
template <class T>
void Preallocate(CNumVector<T>& vector)
{
    vector.Resize(CCollectedData::ciMaxCycles);
    vector.Resize(0);
}

}  // namespace

CCollectedData::CCollectedData(std::string const& model, std::string const& serial,
                               int chamberVolume, EAnalysisType type)
    : m_szModel(model),
      m_szSerialNumber(serial),
      m_iChamberVolume(chamberVolume),
      m_eType(type),
      m_iPurges(AnalysisSetup().m_iPurgeCount),
      m_eEndBy(AnalysisSetup().m_tP1P2EndBy),
      m_dEquilibrationRate(AnalysisSetup().m_dEquilibrationRate),
      m_iInterval(AnalysisSetup().m_iIntervalTime),
      m_fUseRunPrecision(false),
      m_dRunPrecisionTolerance(0.0),
      m_fRunPrecisionReached(false),
      m_iCycles(0),
      m_dEndTemperature(0.0),
      m_eOperation(NOperation::eNone)
{
    Preallocate(m_adP1);
    Preallocate(m_adP2);
    Preallocate(m_adTemperature);
    Preallocate(m_aulElapsedTime);
    Preallocate(m_afExcluded);
    LoadCalculator();
}

// Both tables must hold the insert, because callers index either one after this single check. With
// two cell volumes and three expansion volumes, insert 2 is refused.
bool CCollectedData::IsInsertValid() const
{
    return m_sParameters.m_iInsert >= 0 && m_sParameters.m_iInsert <= 2 &&
           static_cast<unsigned>(m_sParameters.m_iInsert) <
               CalibrationSetup().m_aCellVolumes.GetCount() &&
           static_cast<unsigned>(m_sParameters.m_iInsert) <
               CalibrationSetup().m_aExpansionVolumes.GetCount();
}

double CCollectedData::InsertCellVolume() const
{
    return IsInsertValid() ? CalibrationSetup().m_aCellVolumes[m_sParameters.m_iInsert].m_tValue
                           : 0.0;
}

double CCollectedData::InsertExpansionVolume() const
{
    return IsInsertValid()
               ? CalibrationSetup().m_aExpansionVolumes[m_sParameters.m_iInsert].m_tValue
               : 0.0;
}

// Plumbing, sample mass and cup volume reach the calculator only here, as the computations refresh
// just the two calibration volumes. After a change to m_sParameters this must run again, or the
// calculator keeps the old mass and cup.
void CCollectedData::LoadCalculator()
{
    m_Calculator.m_dCellVolume = InsertCellVolume();
    m_Calculator.m_dExpansionVolume = InsertExpansionVolume();
    m_Calculator.m_fReversePlumbed = CalibrationSetup().m_fReversedPlumbing;
    m_Calculator.m_dSampleMass = m_sParameters.m_dSampleMass.m_tValue;
    m_Calculator.m_dCupVolume = m_sParameters.GetCupVolume();
}

void CCollectedData::SetAnalysisParameters(SAnalysisParameters const& parameters)
{
    m_sParameters = parameters;
    LoadCalculator();
}

// The precision settings are copied, so a setup change during the run does not move its tolerance.
// Stored cycles are left as they are.
void CCollectedData::SetBeginningOfAnalysis(NOperation::EOperation operation)
{
    m_fUseRunPrecision = AnalysisSetup().m_tUseRunPrecision.m_tValue == NNamedValues::eYes;
    m_dRunPrecisionTolerance = AnalysisSetup().m_dRunPrecisionTolerance.m_tValue;
    m_StartTime.SetToNow();
    m_StartDate.SetToNow();
    m_eOperation = operation;
}

// The count itself is the marker: at -1 the loops over cycles do nothing and FixIndex refuses
// every index. A count already reached is lost, so this belongs before the first cycle.
void CCollectedData::DoDummyRun() { m_iCycles = -1; }

void CCollectedData::SetLastTimeToNow()
{
    m_LastTime.SetToNow();
    m_LastDate.SetToNow();
}

void CCollectedData::SetLastTime(CDate const& date, CTime const& time)
{
    m_LastDate = date;
    m_LastTime = time;
}

void CCollectedData::SetStartTime(CDate const& date, CTime const& time)
{
    m_StartDate = date;
    m_StartTime = time;
}

void CCollectedData::AddDataPoint(double p1, double p2, double temperature,
                                  CTimeInterval elapsed)
{
    // The discarded point still updates the last time; the count goes from -1 to 0, so the
    // following point is stored as cycle 0.
    if (m_iCycles < 0) {
        m_iCycles = 0;
        SetLastTimeToNow();
        return;
    }
    if (m_iCycles >= ciMaxCycles) {
        return;
    }
    // All five vectors get the same length, since FixIndex needs the index in each of them. With 4
    // cycles stored, n is 5 and the point lands at index 4; leftovers beyond the new length are
    // cut.
    const unsigned int n = static_cast<unsigned int>(m_iCycles) + 1;
    m_adP1.Resize(n);
    m_adP2.Resize(n);
    m_adTemperature.Resize(n);
    m_aulElapsedTime.Resize(n);
    m_afExcluded.Resize(n);
    m_adP1[n - 1] = p1;
    m_adP2[n - 1] = p2;
    m_adTemperature[n - 1] = temperature;
    m_aulElapsedTime[n - 1] = elapsed.Ms();
    m_afExcluded[n - 1] = false;
    m_iCycles = static_cast<int>(n);
    SetLastTimeToNow();
}

double CCollectedData::RunPrecisionLimit() const
{
    // The tolerance is a percentage of the cell volume: 0.05 with a 10 cm3 cell gives 0.005 cm3.
    return m_dRunPrecisionTolerance * InsertCellVolume() / 100.0;
}

// The run is precise when the last five volumes all lie within the limit of the newest one; a
// difference equal to the limit passes. m_fUseRunPrecision is not consulted, so acting on the
// result is the caller's choice.
void CCollectedData::UpdateRunPrecision()
{
    m_fRunPrecisionReached = false;
    if (m_iCycles <= 4) {
        return;
    }
    // Cycles before the last five are excluded even when the precision is then not reached. With 8
    // cycles, 0 to 2 are excluded and 3 to 7 are compared with 7.
    for (int i = 0; i < m_iCycles - 5; ++i) m_afExcluded[i] = true;
    const double dLimit = RunPrecisionLimit();
    const double dLast = Volume(m_iCycles - 1);
    for (int i = m_iCycles - 5; i < m_iCycles; ++i) {
        if (std::fabs(Volume(i) - dLast) > dLimit) {
            return;
        }
    }
    m_fRunPrecisionReached = true;
}

void CCollectedData::MapNamedParameters()
{
    using namespace NCompatibilityNamedValues;
    NNamedValues::MapNamedValue(m_sParameters.m_eMethod, eMethodBase);
    NNamedValues::MapNamedValue(m_sParameters.m_eVolumeMode, eVolumeModeBase);
    NNamedValues::MapNamedValue(m_sParameters.m_eShape, eShapeBase);
    NNamedValues::MapNamedValue(m_sParameters.m_eCellMeasure, eCellMeasureBase);
    NNamedValues::MapNamedValue(m_eEndBy, eEndByBase);
    // The mapper works on an EValue, so the operation passes through a local copy and is cast
    // back.
    NNamedValues::EValue eOperation = static_cast<NNamedValues::EValue>(m_eOperation);
    NNamedValues::MapNamedValue(eOperation, NNamedValues::eOperationAnalysis, eOperationBase);
    m_eOperation = static_cast<NOperation::EOperation>(eOperation);
}

// The caller's index is rewritten, so that after P1(-1) has checked it, the same variable reads
// the last element. In an empty run -1 stays -1 and is refused.
bool CCollectedData::FixIndex(int& i) const
{
    if (i == -1) i = m_iCycles - 1;
    return i >= 0 && i < m_iCycles && static_cast<unsigned>(i) < m_adP1.GetCount() &&
           static_cast<unsigned>(i) < m_adP2.GetCount() &&
           static_cast<unsigned>(i) < m_adTemperature.GetCount() &&
           static_cast<unsigned>(i) < m_aulElapsedTime.GetCount() &&
           static_cast<unsigned>(i) < m_afExcluded.GetCount();
}

double CCollectedData::P1(int i) const { return FixIndex(i) ? m_adP1[i] : 0.0; }
double CCollectedData::P2(int i) const { return FixIndex(i) ? m_adP2[i] : 0.0; }
double CCollectedData::Temperature(int i) const
{
    return FixIndex(i) ? m_adTemperature[i] : 0.0;
}
CTimeInterval CCollectedData::ElapsedTime(int i) const
{
    return FixIndex(i) ? CTimeInterval(static_cast<std::uint32_t>(m_aulElapsedTime[i]))
                       : CTimeInterval(0);
}
bool CCollectedData::IsExcluded(int i) const { return FixIndex(i) && m_afExcluded[i]; }

// Const computations write to the mutable calculator through this, so two threads must not compute
// on one data set at once.
void CCollectedData::UpdateCalibrationVolumes() const
{
    m_Calculator.m_dCellVolume = InsertCellVolume();
    m_Calculator.m_dExpansionVolume = InsertExpansionVolume();
}

double CCollectedData::Volume(int i) const
{
    UpdateCalibrationVolumes();
    if (!IsInsertValid()) return 0.0;
    return m_Calculator.Volume(P1(i), P2(i));
}

// Volume, as the argument, runs first and refreshes the calculator; an invalid insert passes 0 on.
double CCollectedData::Density(int i) const { return m_Calculator.Density(Volume(i)); }

double CCollectedData::SpecificGravity(int i) const
{
    UpdateCalibrationVolumes();
    if (!IsInsertValid()) return 0.0;
    return m_Calculator.SpecificGravity(P1(i), P2(i), Temperature(i));
}

int CCollectedData::IncludedCycles() const
{
    int iCount = 0;
    for (int i = 0; i < m_iCycles; ++i) {
        if (!IsExcluded(i)) ++iCount;
    }
    return iCount;
}

CNumVector<double> CCollectedData::Volumes() const
{
    UpdateCalibrationVolumes();
    CNumVector<double> result = m_Calculator.Volume(m_adP1, m_adP2);
    // Scaling keeps the length, so the results still line up with the cycles.
    if (!IsInsertValid()) result *= 0.0;
    return result;
}

CNumVector<double> CCollectedData::Densities() const
{
    UpdateCalibrationVolumes();
    CNumVector<double> result = m_Calculator.Density(m_adP1, m_adP2);
    if (!IsInsertValid()) result *= 0.0;
    return result;
}

CNumVector<double> CCollectedData::SpecificGravities() const
{
    UpdateCalibrationVolumes();
    CNumVector<double> result = m_Calculator.SpecificGravity(m_adP1, m_adP2, m_adTemperature);
    if (!IsInsertValid()) result *= 0.0;
    return result;
}

// A pending dummy run's -1 is raised to 0 before the cast; as unsigned it would be huge and let
// the whole vector through. The vector is taken by value because it is cut here.
CNumDistribution CCollectedData::CycleStatistics(CNumVector<double> values) const
{
    // Only stored cycles count, whatever the vectors hold beyond them.
    values.Resize(std::min(values.GetCount(), static_cast<unsigned>(std::max(m_iCycles, 0))));
    return CCalcQuorvelCore::Statistics(values, m_afExcluded);
}

CNumDistribution CCollectedData::VolumeDistribution() const { return CycleStatistics(Volumes()); }

CNumDistribution CCollectedData::DensityDistribution() const
{
    return CycleStatistics(Densities());
}

CNumDistribution CCollectedData::SpecificGravityDistribution() const
{
    return CycleStatistics(SpecificGravities());
}

void CCollectedData::SetExclusionFlags(CNumVector<bool> const& flags)
{
    for (int i = 0; i < m_iCycles && static_cast<unsigned>(i) < flags.GetCount() &&
                    static_cast<unsigned>(i) < m_afExcluded.GetCount();
         ++i) {
        m_afExcluded[i] = flags[i];
    }
}

void CCollectedData::SetExcluded(int i, bool excluded)
{
    if (FixIndex(i)) m_afExcluded[i] = excluded;
}

bool IsRunBeforeRecutting(CCollectedData const* previous)
{
    return previous != nullptr && previous->Type() == CCollectedData::eAnalysis &&
           previous->AnalysisMethod() == NNamedValues::eMethodB;
}
