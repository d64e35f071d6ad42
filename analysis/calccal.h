#pragma once
// Calibration results of an empty-chamber or calibration-standard run: per cycle, the cell
// volume, expansion volume and scale factor that would have made the cycle measure exactly the
// known volume, and the zero offset the empty chamber shows; with their statistics over the
// included cycles. Computed on demand from the data set, which must outlive the calculator.

#include "analysis/calcquor.h"
#include "foundation/numdist.h"

class CCollectedData;

// The volume calculator set up from explicitly given calibration volumes.
class CCalculateCalibration : public CCalcQuorvelCore {
public:
    CCalculateCalibration(double cellVolume, double expansionVolume, bool reversePlumbed,
                          double cupVolume)
        : CCalcQuorvelCore(cellVolume, expansionVolume, reversePlumbed, 0.0, cupVolume)
    {
    }
};

class CCalibrationCalculator {
public:
    // The int is not used (callers pass the nominal chamber volume). A null data set has no
    // cycles.
    CCalibrationCalculator(int, double standardVolume, double cupVolume,
                           CCollectedData const* data);

    void SetCupVolume(double cupVolume) { m_dCupVolume = cupVolume; }
    // The run the values are computed from (may be null) and the standard's volume in cm3.
    CCollectedData const* Data() const { return m_pData; }
    double StandardVolume() const { return m_dStandardVolume; }

    double CellVolume(int i) const;
    double ExpansionVolume(int i) const;
    double ScaleFactor(int i) const;
    double Offset(int i) const;

    CNumDistribution CellVolumeStatistics() const;
    CNumDistribution ExpansionVolumeStatistics() const;
    CNumDistribution ScaleFactorStatistics() const;
    CNumDistribution OffsetStatistics() const;

private:
    double m_dStandardVolume;
    double m_dInitialCupVolume;
    double m_dCupVolume;
    CCollectedData const* m_pData;
    bool m_fReversePlumbed;

public:
    // Offsets the user supplies, returned while m_fComputeOffsets is false.
    CNumDistribution m_cStoredOffsetStatistics;
    bool m_fComputeOffsets;

private:
    int Type() const;
    double Cell() const;
    double Expansion() const;
    double Measured(int i) const;
    double Scale(int i) const;
    template <class F>
    CNumDistribution Statistics(F value) const;
};
