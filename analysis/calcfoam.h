#pragma once
// What the foam methods need beside the measured volumes: the sample's geometric volume (from
// its shape or entered), its mass, the resin density, the dimensions, and for method A the cut
// surface and the volume of the cells opened by cutting. A data set hands one out; the caller
// owns it and deletes it through the base.

#include "foundation/numvect.h"

class CCalcBrintok {
public:
    virtual ~CCalcBrintok() = default;

    double m_dGeometricVolume = 0.0;
    double m_dSampleMass = 0.0;
    double m_dResinDensity = 0.0;
    int m_iPieces = 0;
    double m_dEdgeLength = 0.0;
    double m_dCylinderDiameter = 0.0;
    double m_dCylinderHeight = 0.0;
    double m_dLongestEdge = 0.0;
    double m_dShortestEdge = 0.0;
    double m_dRemainingEdge = 0.0;
};

class CCalcBrintokMethodA : public CCalcBrintok {
public:
    double m_dCutArea = 0.0;
    double m_dCutCellVolume = 0.0;
};

class CCalcBrintokMethodD : public CCalcBrintok {
public:
    // The mean slope of volume against pressure over the included cycles, in cm3 per unit of
    // the pressure passed.
    double AverageVolumeChange(const CNumVector<double>& volumes, const CNumVector<double>& pressures,
                               const CNumVector<bool>& excluded) const;
    double AverageVolumeChange(const CNumVector<double>& volumes, const CNumVector<double>& pressures,
                               const CNumVector<unsigned char>& excluded) const;
};
