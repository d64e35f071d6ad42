#pragma once
// One run of one unit: an analysis (or a repeat after recutting), an empty-chamber calibration
// run or a calibration-standard run. Keeps the unit's identity, the setup values of the run, its
// parameters and up to 999 cycles of P1, P2, temperature, elapsed time and an exclusion flag;
// computes volumes, densities and specific gravities always with the unit's calibration of the
// moment. Used by its unit's process alone.

#include "analysis/analysis_parameters.h"
#include "analysis/calcquor.h"
#include "analysis/operations.h"
#include "foundation/date_and_time.h"
#include "foundation/numdist.h"
#include "foundation/numvect.h"
#include "foundation/tmtimer.h"
#include "foundation/units.h"

#include "analysis/calcfoam.h"

#include <istream>
#include <ostream>
#include <string>

// The first line's label of a data file.
inline constexpr const char* cszVersionLabel = "Collected Data Version";

class CCollectedData {
public:
    enum EAnalysisType : int {
        eAnalysis = 1,
        eOffsetCalibration = 2,
        eSlopeCalibration = 3,
    };

    // The most cycles a run stores, as the cycle setting and the live record allow.
    static constexpr int ciMaxCycles = 999;

    CCollectedData(std::string const& model, std::string const& serial, int chamberVolume,
                   EAnalysisType type);
    CCollectedData(const CCollectedData&) = default;
    CCollectedData& operator=(const CCollectedData&) = default;
    ~CCollectedData() = default;

    // Loads the calculator from the parameters and the calibration setup, then keeps them.
    void SetAnalysisParameters(SAnalysisParameters const& parameters);
    void SetBeginningOfAnalysis(NOperation::EOperation operation);
    // The next point is discarded.
    void DoDummyRun();
    // Stores one cycle; past 999 cycles nothing is stored.
    void AddDataPoint(double p1, double p2, double temperature, CTimeInterval elapsed);
    void UpdateRunPrecision();
    // Converts the choices of a file in the old numbering.
    void MapNamedParameters();

    // -1 is the last cycle; false for an index outside the stored cycles.
    bool FixIndex(int& i) const;
    double P1(int i) const;
    double P2(int i) const;
    double Temperature(int i) const;
    CTimeInterval ElapsedTime(int i) const;
    bool IsExcluded(int i) const;

    double Volume(int i) const;
    double Density(int i) const;
    double SpecificGravity(int i) const;
    // The calculator's cell and expansion volumes from the calibration setup of the moment;
    // 0 for an insert outside 0 to 2.
    void UpdateCalibrationVolumes() const;
    // False for an insert outside 0 to 2 (only a damaged file holds one): such a run computes
    // nothing, and calibrations and reports refuse it.
    bool IsInsertValid() const;

    int IncludedCycles() const;
    CNumVector<double> Volumes() const;
    CNumVector<double> Densities() const;
    CNumVector<double> SpecificGravities() const;
    CNumDistribution VolumeDistribution() const;
    CNumDistribution DensityDistribution() const;
    CNumDistribution SpecificGravityDistribution() const;
    NNamedValues::EValue AnalysisMethod() const { return m_sParameters.m_eMethod.m_tValue; }
    // A new foam record for the run's method (the caller deletes it); null for the standard
    // method and any number outside the foam methods.
    CCalcBrintok* GetBrintokCalculator() const;

    // The data file (version 0 is the current one, 3; 1 and 2 leave out the cup lines). Any
    // failure keeps the old file and is not reported.
    void SaveDataFile(std::string const& path, int version = 0) const;
    // A calibration run's fixed file; else, for a new file, one named after the sample (then
    // pruned to the five newest), or the file this set was saved to or read from.
    void SaveDataFile(bool fNewFile, int version = 0) const;
    void WriteDataFile(std::ostream& out, int version = 0) const;
    void LoadDataFile(std::string const& path);
    // The n-th newest file of the unit's data directory; nothing without a serial number.
    void LoadDataFile(int n);
    // Reads as far as the file is sound; afterwards the cycle count never exceeds a vector's
    // length, nor 999. False when the version line is damaged (nothing is read).
    bool ReadDataFile(std::istream& in);
    // The path this set was last saved to or read from.
    std::string const& FilePath() const { return m_szFilePath; }

    // Getters.
    std::string const& Model() const { return m_szModel; }
    std::string const& SerialNumber() const { return m_szSerialNumber; }
    int ChamberVolume() const { return m_iChamberVolume; }
    EAnalysisType Type() const { return m_eType; }
    IPurgeCount const& Purges() const { return m_iPurges; }
    TFormattedValue<NNamedValues::EValue> const& EndBy() const { return m_eEndBy; }
    DEquilibrationRate const& EquilibrationRate() const { return m_dEquilibrationRate; }
    IIntervalSeconds const& Interval() const { return m_iInterval; }
    SAnalysisParameters const& Parameters() const { return m_sParameters; }
    bool UseRunPrecision() const { return m_fUseRunPrecision; }
    double RunPrecisionTolerance() const { return m_dRunPrecisionTolerance; }
    bool RunPrecisionReached() const { return m_fRunPrecisionReached; }
    // The limit of the run precision in cm3; 0 for an insert outside 0 to 2.
    double RunPrecisionLimit() const;
    int Cycles() const { return m_iCycles; }
    CNumVector<double> const& P1Vector() const { return m_adP1; }
    CNumVector<double> const& P2Vector() const { return m_adP2; }
    CNumVector<double> const& TemperatureVector() const { return m_adTemperature; }
    CNumVector<unsigned long> const& ElapsedTimeVector() const { return m_aulElapsedTime; }
    CNumVector<bool> const& ExcludedVector() const { return m_afExcluded; }
    CTime const& StartTime() const { return m_StartTime; }
    CDate const& StartDate() const { return m_StartDate; }
    CTime const& LastTime() const { return m_LastTime; }
    CDate const& LastDate() const { return m_LastDate; }
    double EndTemperature() const { return m_dEndTemperature; }
    NOperation::EOperation Operation() const { return m_eOperation; }
    // The calculator as the last computation left it (its current cell and expansion volumes).
    CCalcQuorvel const& Calculator() const { return m_Calculator; }

    // What the engine writes at a run's end and the review writes.
    void SetOperation(NOperation::EOperation operation) { m_eOperation = operation; }
    void SetEndTemperature(double temperature) { m_dEndTemperature = temperature; }
    void SetLastTimeToNow();
    void SetLastTime(CDate const& date, CTime const& time);
    void SetStartTime(CDate const& date, CTime const& time);
    // Flags beyond the stored cycles are ignored; cycles beyond the flags keep theirs.
    void SetExclusionFlags(CNumVector<bool> const& flags);
    void SetExcluded(int i, bool excluded);

private:
    void LoadCalculator();
    CNumDistribution CycleStatistics(CNumVector<double> values) const;
    double InsertCellVolume() const;
    double InsertExpansionVolume() const;

    std::string m_szModel;
    std::string m_szSerialNumber;
    int m_iChamberVolume;
    EAnalysisType m_eType;
    IPurgeCount m_iPurges;
    TFormattedValue<NNamedValues::EValue> m_eEndBy;
    DEquilibrationRate m_dEquilibrationRate;
    IIntervalSeconds m_iInterval;
    SAnalysisParameters m_sParameters;
    bool m_fUseRunPrecision;
    double m_dRunPrecisionTolerance;
    bool m_fRunPrecisionReached;
    mutable CCalcQuorvel m_Calculator;
    CNumVector<double> m_adP1;
    CNumVector<double> m_adP2;
    CNumVector<double> m_adTemperature;
    CNumVector<unsigned long> m_aulElapsedTime;
    CNumVector<bool> m_afExcluded;
    int m_iCycles;
    CTime m_StartTime;
    CDate m_StartDate;
    CTime m_LastTime;
    CDate m_LastDate;
    double m_dEndTemperature;
    NOperation::EOperation m_eOperation;
    // Where the run's own file is, so that later saves never take another run's file.
    mutable std::string m_szFilePath;
};

// Whether a unit's previous data set is the run before a recutting, the first run of a method-B
// pair: only an analysis of method B is. Any other set (a standard analysis, a calibration run,
// whatever file was second-newest at start-up) counts as none.
bool IsRunBeforeRecutting(CCollectedData const* previous);
