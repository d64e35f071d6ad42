/*
 * Converts each pressure pair of a run back into a volume with the current calibration, then
 * corrects that calibration by what was measured: an offset run by the volume read, a slope run by
 * the ratio of standard to measured volume. No computed result is cached, so every call reads the
 * run again.
 */
#include "analysis/calccal.h"

#include "analysis/collected_data.h"
#include "settings/setup_options.h"

// The plumbing direction is copied from the settings here, so an existing calculator doesn't
// notice a later change there.
CCalibrationCalculator::CCalibrationCalculator(int, double standardVolume, double cupVolume,
                                               CCollectedData const* data)
    : m_dStandardVolume(standardVolume),
      m_dInitialCupVolume(cupVolume),
      m_dCupVolume(cupVolume),
      m_pData(data),
      m_fReversePlumbed(SSetupOptions::Instance().m_sCalibrationData.m_fReversedPlumbing),
      m_fComputeOffsets(true)
{
}

int CCalibrationCalculator::Type() const { return m_pData ? m_pData->Type() : 0; }

double CCalibrationCalculator::Cell() const
{
    return m_pData ? m_pData->Calculator().m_dCellVolume : 0.0;
}

double CCalibrationCalculator::Expansion() const
{
    return m_pData ? m_pData->Calculator().m_dExpansionVolume : 0.0;
}

double CCalibrationCalculator::Measured(int i) const
{
    if (!m_pData) return 0.0;
    // Uses the initial cup volume, so SetCupVolume doesn't alter what a cycle measured; CellVolume
    // brings in the new one.
    const CCalculateCalibration c(Cell(), Expansion(), m_fReversePlumbed, m_dInitialCupVolume);
    return c.Volume(m_pData->P1(i), m_pData->P2(i));
}

double CCalibrationCalculator::Scale(int i) const
{
    const double m = Measured(i);
    // A standard of 10 measured as 8 gives 1.25. A cycle without a measured expansion gives 0
    // here, not a division by zero.
    return m == 0.0 ? 0.0 : m_dStandardVolume / m;
}

double CCalibrationCalculator::CellVolume(int i) const
{
    const double k = m_dCupVolume;
    const double k0 = m_dInitialCupVolume;
    switch (Type()) {
    case CCollectedData::eOffsetCalibration:
        // With both cup volumes 2, cell 12 and reading 0.05, this gives 2 + 11.95 - 2 = 11.95.
        return (k + (Cell() - Measured(i))) - k0;
    case CCollectedData::eSlopeCalibration:
        // Only the cell volume beyond the cup is scaled: cell 12, both cups 2 and factor 1.01 give
        // 2 + 12.1 - 2 = 12.1.
        return (k + (Scale(i) * (Cell() - k0) + k0)) - k0;
    default:
        return k - k0;
    }
}

double CCalibrationCalculator::ExpansionVolume(int i) const
{
    return Type() == CCollectedData::eSlopeCalibration ? Scale(i) * Expansion() : Expansion();
}

double CCalibrationCalculator::ScaleFactor(int i) const
{
    return Type() == CCollectedData::eSlopeCalibration ? Scale(i) : 1.0;
}

double CCalibrationCalculator::Offset(int i) const
{
    if (!m_pData) return 0.0;
    const CCalculateCalibration c(Cell(), Expansion(), m_fReversePlumbed,
                                  m_pData->Parameters().GetCupVolume());
    // The offset is what must be added to reach zero, so a reading of 0.02 yields -0.02.
    return -c.Volume(m_pData->P1(i), m_pData->P2(i));
}

template <class F>
CNumDistribution CCalibrationCalculator::Statistics(F value) const
{
    CNumDistribution cResult;
    const int n = m_pData ? m_pData->Cycles() : 0;
    for (int i = 0; i < n; ++i) {
        if (!m_pData->IsExcluded(i)) cResult.Add(value(i));
    }
    return cResult;
}

CNumDistribution CCalibrationCalculator::CellVolumeStatistics() const
{
    return Statistics([this](int i) { return CellVolume(i); });
}

CNumDistribution CCalibrationCalculator::ExpansionVolumeStatistics() const
{
    return Statistics([this](int i) { return ExpansionVolume(i); });
}

CNumDistribution CCalibrationCalculator::ScaleFactorStatistics() const
{
    return Statistics([this](int i) { return ScaleFactor(i); });
}

CNumDistribution CCalibrationCalculator::OffsetStatistics() const
{
    if (!m_fComputeOffsets) return m_cStoredOffsetStatistics;
    return Statistics([this](int i) { return Offset(i); });
}
