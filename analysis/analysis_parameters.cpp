/*
 * Builds the default parameter set of an analysis, restores those defaults between runs and
 * derives the cup volume from mass and density.
 */
#include "analysis/analysis_parameters.h"

namespace {

TFormattedValue<int> Count(int maximum, int width)
{
    return TFormattedValue<int>(1, 0, maximum, width, 0, std::string());
}

}  // namespace

// The sample texts are default-constructed and the trace fields take their in-class initial
// values. A fresh set has cup mass 0 and density 2.7, so its cup volume is 0.
SAnalysisParameters::SAnalysisParameters()
    : m_dSampleMass(0.0),
      m_dCupMass(0.0),
      m_dCupDensity(2.7),
      m_dStandardVolume(1.0),
      m_iInsert(0),
      m_eMethod(NNamedValues::eMethodStandard, NNamedValues::eMethodStandard, NNamedValues::eMethodE),
      m_eShape(NNamedValues::eShapeCube, NNamedValues::eShapeCube,
               NNamedValues::eShapeRectangularSolid),
      m_eVolumeMode(NNamedValues::eVolumeCompute, NNamedValues::eVolumeCompute,
                    NNamedValues::eVolumeUserComputed),
      m_eCellMeasure(NNamedValues::eMeasureChordLength, NNamedValues::eMeasureChordLength,
                     NNamedValues::eMeasureCellDiameter),
      m_dEdgeLength(2.54),
      m_dCylinderDiameter(2.54),
      m_dCylinderHeight(2.54),
      m_dLongestEdge(2.54),
      m_dShortestEdge(2.54),
      m_dRemainingEdge(2.54),
      m_iPieces(Count(99, 2)),
      m_iCubeSkins(Count(6, 1)),
      m_iCylinderSkins(Count(2, 1)),
      m_iSmallSkins(Count(2, 1)),
      m_iLargeSkins(Count(2, 1)),
      m_iRemainingSkins(Count(2, 1)),
      m_dGeometricVolume(50.0),
      m_dActiveArea(10.0),
      m_dChordLength(0.1),
      m_dCellDiameter(0.1),
      m_dInitialPressure(2.0),
      m_dPressureIncrement(10.0),
      m_dFinalPressure(15.0),
      m_dLowPressure(2.0),
      m_dFracturePressure(10.0)
{
}

void SAnalysisParameters::SetDefaults()
{
    // Taken before the assignment below, which replaces every field. The whole object is kept, not
    // just its number.
    const DCalibrationVolume dStandardVolume = m_dStandardVolume;
    *this = SAnalysisParameters();
    m_dStandardVolume = dStandardVolume;
}

double SAnalysisParameters::GetCupVolume() const
{
    // Only an exact 0 is caught, to avoid the division. A mass of 5.4 at density 2.7 gives 2.0.
    if (m_dCupDensity.m_tValue == 0.0) {
        return 0.0;
    }
    return m_dCupMass.m_tValue / m_dCupDensity.m_tValue;
}
