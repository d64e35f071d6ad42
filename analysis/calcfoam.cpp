/*
 * Prepares the inputs of the foam evaluation. The data set's method picks the record type, its
 * volume mode and shape fill in the geometry, and the global setup adds the resin density and the
 * way cells are measured. For method D, the record also derives a compressibility slope from
 * volumes and pressures passed to it later.
 */
#include "analysis/calcfoam.h"

#include "analysis/collected_data.h"
#include "settings/setup_options.h"

#include <algorithm>

double CCalcBrintokMethodD::AverageVolumeChange(const CNumVector<double>& volumes,
                                                const CNumVector<double>& pressures,
                                                const CNumVector<bool>& excluded) const
{
    // The three vectors may differ in length; only cycles present in all of them count.
    const unsigned int n =
        std::min({volumes.GetCount(), pressures.GetCount(), excluded.GetCount()});
    unsigned int i = 0;
    while (i < n && excluded[i]) ++i;
    // Also covers empty input and a run with every cycle excluded, where i has reached n.
    if (i + 1 >= n) return 0.0;
    double sum = 0.0;
    int count = 0;
    for (unsigned int j = i + 1; j < n; ++j) {
        // A cycle at the same pressure would divide by zero. It is passed over and i stays put, so
        // the next slope still starts from the last cycle used.
        if (excluded[j] || pressures[j] == pressures[i]) continue;
        // Volumes 10, 9.9, 9.7 at pressures 1, 2, 3 give slopes -0.1 and -0.2, mean -0.15. Each
        // slope has equal weight, however wide its pressure step.
        sum += (volumes[i] - volumes[j]) / (pressures[i] - pressures[j]);
        ++count;
        i = j;
    }
    return count > 0 ? sum / count : 0.0;
}

double CCalcBrintokMethodD::AverageVolumeChange(const CNumVector<double>& volumes,
                                                const CNumVector<double>& pressures,
                                                const CNumVector<unsigned char>& excluded) const
{
    return AverageVolumeChange(volumes, pressures, ToBool(excluded));
}

// Returns a new record that the caller must delete, or null when the method is none of A to E. In
// a volume mode other than the two handled below, geometric volume and cut area stay 0.
CCalcBrintok* CCollectedData::GetBrintokCalculator() const
{
    using namespace NNamedValues;
    const SAnalysisParameters& p = m_sParameters;
    const EValue eMethod = p.m_eMethod.m_tValue;
    // Second, typed pointer to the same object, set only for method A, so the cut-surface fields
    // can be filled at the end without a cast.
    CCalcBrintokMethodA* pA = nullptr;
    CCalcBrintok* pRecord = nullptr;
    switch (eMethod) {
    case eMethodA:
        pRecord = pA = new CCalcBrintokMethodA;
        break;
    case eMethodD:
        pRecord = new CCalcBrintokMethodD;
        break;
    case eMethodB:
    case eMethodC:
    case eMethodE:
        pRecord = new CCalcBrintok;
        break;
    default:
        return nullptr;
    }
    pRecord->m_dSampleMass = p.m_dSampleMass.m_tValue;
    double dCutArea = 0.0;
    if (p.m_eVolumeMode.m_tValue == eVolumeUserComputed) {
        // An entered volume comes with an entered area; the piece count and dimensions in the
        // record keep their zeros.
        pRecord->m_dGeometricVolume = p.m_dGeometricVolume.m_tValue;
        dCutArea = p.m_dActiveArea.m_tValue;
    } else if (p.m_eVolumeMode.m_tValue == eVolumeCompute) {
        const int n = p.m_iPieces.m_tValue;
        switch (p.m_eShape.m_tValue) {
        case eShapeCube: {
            const double l = p.m_dEdgeLength.m_tValue;
            pRecord->m_dGeometricVolume = l * l * l * n;
            pRecord->m_iPieces = n;
            pRecord->m_dEdgeLength = l;
            // Skins are faces that don't count as cut, given per piece. Edge 2, one skin and 3
            // pieces give 4 * 5 * 3 = 60, with a volume of 24.
            dCutArea = l * l * (6 - p.m_iCubeSkins.m_tValue) * n;
            break;
        }
        case eShapeCylinder: {
            const double d = p.m_dCylinderDiameter.m_tValue;
            const double h = p.m_dCylinderHeight.m_tValue;
            pRecord->m_dGeometricVolume = 0.7853981633974483 * d * d * h * n;
            pRecord->m_iPieces = n;
            pRecord->m_dCylinderDiameter = d;
            pRecord->m_dCylinderHeight = h;
            // Skins reduce only the two end faces; the curved side always counts as cut. The first
            // factor is pi/4, as the diameter is used, not the radius.
            dCutArea = (0.7853981633974483 * d * d * (2 - p.m_iCylinderSkins.m_tValue) +
                        3.141592653589793 * d * h) *
                       n;
            break;
        }
        case eShapeRectangularSolid: {
            const double a = p.m_dLongestEdge.m_tValue;
            const double b = p.m_dShortestEdge.m_tValue;
            const double c = p.m_dRemainingEdge.m_tValue;
            pRecord->m_dGeometricVolume = a * b * c * n;
            pRecord->m_iPieces = n;
            pRecord->m_dLongestEdge = a;
            pRecord->m_dShortestEdge = b;
            pRecord->m_dRemainingEdge = c;
            // Each pair of opposite faces has its own skin count. Edges 5, 2, 3 with skins 1, 0, 2
            // give 15 * 1 + 6 * 2 + 10 * 0 = 27 per piece.
            dCutArea = (a * c * (2 - p.m_iLargeSkins.m_tValue) +
                        b * c * (2 - p.m_iSmallSkins.m_tValue) +
                        a * b * (2 - p.m_iRemainingSkins.m_tValue)) *
                       n;
            break;
        }
        default:
            break;
        }
    }
    const SAnalysisParametersSetup& setup = SSetupOptions::Instance().m_sAnalysisParameters;
    pRecord->m_dResinDensity = setup.m_dResinDensity.m_tValue;
    if (pA != nullptr) {
        // Known: the setup's cell measure counts, not the data set's own copy.
        pA->m_dCutArea = dCutArea;
        // The cell size itself still comes from the data set: area 60 and chord 0.038 give 60 *
        // 0.038 / 1.14 = 2. With any other measure the cut cell volume stays 0.
        if (setup.m_tMeasureCellBy.m_tValue == eMeasureChordLength) {
            pA->m_dCutCellVolume = dCutArea * p.m_dChordLength.m_tValue / 1.14;
        } else if (setup.m_tMeasureCellBy.m_tValue == eMeasureCellDiameter) {
            pA->m_dCutCellVolume = dCutArea * p.m_dCellDiameter.m_tValue / 1.4515;
        }
    }
    return pRecord;
}
