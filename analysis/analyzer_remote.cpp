// A start record from the PC made the analyzer's parameters and the slot's in-memory setup; the
// live record's operation as the PC's service may have written it.
#include "analysis/analyzer.h"

#include "foundation/named_values.h"
#include "foundation/units.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr NNamedValues::EValue Named(int id) { return static_cast<NNamedValues::EValue>(id); }

// The choice the PC's index names, counted from first; other indices keep the choice.
void Choose(TFormattedValue<NNamedValues::EValue>& choice, std::int32_t index, int first, int count)
{
    if (index >= 0 && index < count) choice.SetValue(Named(first + index));
}

// Seconds truncated towards zero; the interval's own hold at use keeps them within its limits.
// A value without an integer part (not a number, infinite) gives none.
bool WholeSeconds(float seconds, int& whole)
{
    if (!std::isfinite(seconds)) return false;
    const double truncated = std::trunc(static_cast<double>(seconds));
    whole = static_cast<int>(std::clamp(truncated, static_cast<double>(std::numeric_limits<int>::min()),
                                        static_cast<double>(std::numeric_limits<int>::max())));
    return true;
}

}  // namespace

void CAnalyzer::SetFrontEndAnalysisParameters(const CComOperTypes::SStartAnalysis& start)
{
    SSetupOptions& setup = SSetupOptions::Instance();
    SAnalysisParametersSetup& analysis = setup.m_sAnalysisParameters;

    setup.m_sReportOptions.m_tDisplayMode.SetValue(NNamedValues::eDensity);

    m_sParameters.m_dSampleMass.m_tValue = start.flSampleMass;
    m_sParameters.m_dCupMass.m_tValue = start.flCupMass;
    m_sParameters.m_dCupDensity.m_tValue = start.flCupDensity;

    SetInsert(start.ucInsert);
    setup.m_sCalibrationData.m_iChamberInsert = m_sParameters.m_iInsert;

    // The counts come whole, limits included: the sequence reads them from the setup.
    analysis.m_iPurgeCount = IPurgeCount(start.iPurges);
    analysis.m_dPurgeFillPressure.m_tValue = start.flPurgeFillPressure;
    // A data set holds at most 999 cycles, and the run ends only when it has stored them all.
    analysis.m_iCycleCount = ICycleCount(std::clamp<std::int32_t>(start.iCycles, 1, 999));

    analysis.m_tP1P2EndBy.SetValue(start.iEndBy == 0 ? NNamedValues::eEndByEquilibrate
                                                     : NNamedValues::eEndByFixedInterval);
    analysis.m_dCycleFillPressure.m_tValue = start.flCycleFillPressure;
    analysis.m_dEquilibrationRate.m_tValue = start.flEquilibrationRate;
    int seconds = 0;
    if (WholeSeconds(start.flIntervalTime, seconds)) analysis.m_iIntervalTime = IIntervalSeconds(seconds);

    analysis.m_tUseRunPrecision = TFormattedValue<NNamedValues::EValue>(
        start.iUseRunPrecision != 0 ? NNamedValues::eYes : NNamedValues::eNo, NNamedValues::eNo,
        NNamedValues::eYes);
    analysis.m_dRunPrecisionTolerance.m_tValue = start.flPercentFullScale;

    Choose(analysis.m_tAnalysisMethod, start.iMethod, NNamedValues::eMethodStandard, 6);
    m_sParameters.m_eMethod.m_tValue = analysis.m_tAnalysisMethod.m_tValue;
    m_sParameters.m_eMethod.m_tMinimum = analysis.m_tAnalysisMethod.m_tMinimum;
    m_sParameters.m_eMethod.m_tMaximum = analysis.m_tAnalysisMethod.m_tMaximum;

    analysis.m_dResinDensity.m_tValue = start.flResinDensity;
    m_sParameters.m_dInitialPressure.m_tValue = start.flInitialPressure;
    m_sParameters.m_dPressureIncrement.m_tValue = start.flPressureIncrement;
    m_sParameters.m_dFinalPressure.m_tValue = start.flFinalPressure;
    m_sParameters.m_dLowPressure.m_tValue = start.flLowPressure;
    m_sParameters.m_dFracturePressure.m_tValue = start.flFracturePressure;

    // A standard analysis keeps the foam sample as it was.
    if (start.iMethod != 0) {
        Choose(m_sParameters.m_eVolumeMode, start.iVolumeMode, NNamedValues::eVolumeCompute, 2);
        Choose(m_sParameters.m_eShape, start.iShape, NNamedValues::eShapeCube, 3);
        Choose(m_sParameters.m_eCellMeasure, start.iCellMeasure, NNamedValues::eMeasureChordLength, 2);
        m_sParameters.m_dEdgeLength.m_tValue = start.flEdgeLength;
        m_sParameters.m_dCylinderDiameter.m_tValue = start.flCylinderDiameter;
        m_sParameters.m_dCylinderHeight.m_tValue = start.flCylinderHeight;
        m_sParameters.m_dLongestEdge.m_tValue = start.flLongestEdge;
        m_sParameters.m_dShortestEdge.m_tValue = start.flShortestEdge;
        m_sParameters.m_dRemainingEdge.m_tValue = start.flRemainingEdge;
        m_sParameters.m_dGeometricVolume.m_tValue = start.flGeometricVolume;
        m_sParameters.m_dActiveArea.m_tValue = start.flActiveArea;
        m_sParameters.m_dChordLength.m_tValue = start.flChordLength;
        m_sParameters.m_dCellDiameter.m_tValue = start.flCellDiameter;
        m_sParameters.m_iPieces.m_tValue = start.iPieces;
        m_sParameters.m_iCubeSkins.m_tValue = start.iCubeSkins;
        m_sParameters.m_iCylinderSkins.m_tValue = start.iCylinderSkins;
        m_sParameters.m_iLargeSkins.m_tValue = start.iLargeSkins;
        m_sParameters.m_iSmallSkins.m_tValue = start.iSmallSkins;
        m_sParameters.m_iRemainingSkins.m_tValue = start.iRemainingSkins;
    }

    // Every remote start begins with empty traces.
    m_sParameters.m_fTraceP1Equilibration = start.iTraceP1Equilibration != 0;
    m_sParameters.m_ulP1TraceValue = start.ulP1TraceValue;
    m_sParameters.m_ulP1TraceSets = start.ulP1TraceSets;
    m_pAnalysisInfo->m_cP1Trace.SetEquilibrationDataSize(start.ulP1TraceSets);
    m_sParameters.m_fTraceP2Equilibration = start.iTraceP2Equilibration != 0;
    m_sParameters.m_ulP2TraceValue = start.ulP2TraceValue;
    m_sParameters.m_ulP2TraceSets = start.ulP2TraceSets;
    m_pAnalysisInfo->m_cP2Trace.SetEquilibrationDataSize(start.ulP2TraceSets);
}

NOperation::EOperation CAnalyzer::LiveOperation() const
{
    return static_cast<NOperation::EOperation>(
        std::atomic_ref<int>(m_pAnalysisInfo->m_eOperation).load(std::memory_order_acquire));
}
