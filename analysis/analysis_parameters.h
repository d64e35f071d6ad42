#pragma once
// The parameters of one analysis: who the sample is, its masses, the cup, the calibration
// standard, the chamber insert, the method, the foam geometry and the pressures of the
// compressibility and fracture methods. A plain value: copied and assigned whole (formatted
// values with their limits, formats and units), never shared. Nothing here checks a value:
// limits apply where a value is edited.

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "foundation/units.h"

#include <cstdint>

struct SAnalysisParameters {
    SAnalysisParameters();
    SAnalysisParameters(const SAnalysisParameters&) = default;
    SAnalysisParameters& operator=(const SAnalysisParameters&) = default;
    ~SAnalysisParameters() = default;

    // The defaults of a fresh set, but the calibration-standard volume stays as it is.
    void SetDefaults();

    // Cup mass over cup density in cm3; 0 for a cup density of 0.
    double GetCupVolume() const;

    SZDescription m_szSampleID;
    SZDescription m_szDescription1;
    SZDescription m_szDescription2;
    DMass m_dSampleMass;
    DMass m_dCupMass;
    DDensity m_dCupDensity;
    DCalibrationVolume m_dStandardVolume;
    int m_iInsert;  // chamber insert, 0 to 2
    TFormattedValue<NNamedValues::EValue> m_eMethod;        // 4200 .. 4205
    TFormattedValue<NNamedValues::EValue> m_eShape;         // 4400 .. 4402
    TFormattedValue<NNamedValues::EValue> m_eVolumeMode;    // 4300, 4301
    TFormattedValue<NNamedValues::EValue> m_eCellMeasure;   // 4500, 4501
    DLength m_dEdgeLength;
    DLength m_dCylinderDiameter;
    DLength m_dCylinderHeight;
    DLength m_dLongestEdge;
    DLength m_dShortestEdge;
    DLength m_dRemainingEdge;
    TFormattedValue<int> m_iPieces;
    TFormattedValue<int> m_iCubeSkins;
    TFormattedValue<int> m_iCylinderSkins;
    TFormattedValue<int> m_iSmallSkins;
    TFormattedValue<int> m_iLargeSkins;
    TFormattedValue<int> m_iRemainingSkins;
    DGeometricVolume m_dGeometricVolume;
    DArea m_dActiveArea;
    DLength m_dChordLength;
    DLength m_dCellDiameter;
    DPressure m_dInitialPressure;     // method D
    DPressure m_dPressureIncrement;   // method D
    DPressure m_dFinalPressure;       // method D
    DPressure m_dLowPressure;         // method E
    DPressure m_dFracturePressure;    // method E
    // Equilibration traces: only a remote start sets them; off and 0 otherwise.
    bool m_fTraceP1Equilibration = false;
    std::uint32_t m_ulP1TraceValue = 0;
    std::uint32_t m_ulP1TraceSets = 0;
    bool m_fTraceP2Equilibration = false;
    std::uint32_t m_ulP2TraceValue = 0;
    std::uint32_t m_ulP2TraceSets = 0;
};
