#pragma once
// Records of the remote operation service. The start record also crosses a slot's screen pipe
// as it stands, from the service to the slot's controller.

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CComOperTypes {
public:
    static constexpr int ciUnits = 6;

    // The parameters of a remote analysis or calibration run. The foam fields count only for a
    // method other than 0. Pressures psig, masses g, densities g/cm3, lengths cm, volumes cm3.
    struct SStartAnalysis {
        std::uint8_t ucInsert;  // 0 to 2
        std::uint8_t aucUnused[3];
        float flSampleMass;
        float flCupMass;
        float flCupDensity;
        std::int32_t iVolumeMode;  // 0 compute, 1 entered
        float flGeometricVolume;
        float flActiveArea;  // cm2
        std::int32_t iShape;  // 0 cube, 1 cylinder, 2 rectangular solid
        float flEdgeLength;
        float flCylinderDiameter;
        float flCylinderHeight;
        float flLongestEdge;
        float flShortestEdge;
        float flRemainingEdge;
        std::int32_t iPieces;
        std::int32_t iCellMeasure;  // 0 chord length, 1 cell diameter
        float flChordLength;
        float flCellDiameter;
        std::int32_t iCubeSkins;
        std::int32_t iCylinderSkins;
        std::int32_t iLargeSkins;
        std::int32_t iSmallSkins;
        std::int32_t iRemainingSkins;
        std::int32_t iPurges;
        float flPurgeFillPressure;
        std::int32_t iCycles;
        float flCycleFillPressure;
        std::int32_t iEndBy;  // 0 equilibration, else a fixed interval
        float flEquilibrationRate;  // psig per minute
        float flIntervalTime;  // s, the integer part counts
        std::int32_t iUseRunPrecision;  // 0 no, else yes
        float flPercentFullScale;
        std::int32_t iTraceP1Equilibration;  // 0 no, else record the P1 curves
        std::uint32_t ulP1TraceValue;
        std::uint32_t ulP1Reserved;
        std::uint32_t ulP1TraceSets;  // readings kept per curve
        std::int32_t iTraceP2Equilibration;
        std::uint32_t ulP2TraceValue;
        std::uint32_t ulP2Reserved;
        std::uint32_t ulP2TraceSets;
        std::int32_t iMethod;  // 0 standard, 1 to 5 "A" to "E"; others keep the method
        float flResinDensity;
        float flInitialPressure;  // method D
        float flPressureIncrement;  // method D
        float flFinalPressure;  // method D
        float flLowPressure;  // method E
        float flFracturePressure;  // method E
    };

    // One chamber insert's volumes in a unit's calibration as the PC sees it.
    struct SInsertCalibration {
        float m_flCellVolume;
        std::uint32_t m_ulCellVolumeTime;
        float m_flExpansionVolume;
        std::uint32_t m_ulExpansionVolumeTime;
        float m_flStandardVolume;
        std::uint32_t m_aulUnused[2];
    };

    // A unit's calibration as the PC sees it; times are those the values were set.
    struct SCalibration {
        float m_flPressureOffset;  // the unit's whole-number offset
        std::uint32_t m_ulPressureOffsetTime;
        float m_flPressureScale;
        std::uint32_t m_ulPressureScaleTime;
        float m_flTemperatureOffset;  // the unit's whole-number offset
        std::uint32_t m_ulTemperatureOffsetTime;
        SInsertCalibration m_asInserts[3];
    };

    // Remote states of a unit in the state report.
    enum ERemoteState : std::int32_t {
        eRemoteIdle = 0,
        eRemoteRunning = 1,
        eRemoteEnded = 2,
        eRemoteCancelled = 3,
    };

    // One unit in the state report: the live record's operation state block, with the log
    // numbers, the remote state and the point counts in the words the live record leaves.
    struct SUnitState {
        std::int32_t m_iMode;
        std::int32_t m_iPhase;
        std::int32_t m_iSubPhase;
        std::int32_t m_iWaiting;
        std::uint32_t m_ulSeconds;
        std::int32_t m_iResultValid;
        float m_flDensity;
        float m_flDensityStdDev;
        std::int32_t m_iCounterValid;
        std::int32_t m_iCounter;
        std::int32_t m_iCounterTotal;
        std::int32_t m_iEquilibrating;
        float m_flCurrentRate;
        float m_flTargetRate;
        std::uint32_t m_ulOldestLog;  // 0 without a log monitor
        std::uint32_t m_ulNextLog;    // 0 without a log monitor
        std::int32_t m_iRemoteState;  // an ERemoteState
        std::uint32_t m_ulPoints;
        std::uint32_t m_ulRepeatPoints;
        std::uint32_t m_ulPointsAgain;
        std::int32_t m_iChangeCount;
        std::int32_t m_iPrompt;
    };

    // Reply 100: only the first m_ulUnits records are filled.
    struct SOperationState {
        std::uint32_t m_ulUnits;
        SUnitState m_asUnits[ciUnits];
    };
};

#define QUORVEL_PIN(record, field, offset) \
    static_assert(offsetof(CComOperTypes::record, field) == (offset), #field)

static_assert(std::is_standard_layout_v<CComOperTypes::SStartAnalysis>);
static_assert(std::is_trivially_copyable_v<CComOperTypes::SStartAnalysis>);
static_assert(sizeof(CComOperTypes::SStartAnalysis) == 188);
QUORVEL_PIN(SStartAnalysis, ucInsert, 0);
QUORVEL_PIN(SStartAnalysis, aucUnused, 1);
QUORVEL_PIN(SStartAnalysis, flSampleMass, 4);
QUORVEL_PIN(SStartAnalysis, flCupMass, 8);
QUORVEL_PIN(SStartAnalysis, flCupDensity, 12);
QUORVEL_PIN(SStartAnalysis, iVolumeMode, 16);
QUORVEL_PIN(SStartAnalysis, flGeometricVolume, 20);
QUORVEL_PIN(SStartAnalysis, flActiveArea, 24);
QUORVEL_PIN(SStartAnalysis, iShape, 28);
QUORVEL_PIN(SStartAnalysis, flEdgeLength, 32);
QUORVEL_PIN(SStartAnalysis, flCylinderDiameter, 36);
QUORVEL_PIN(SStartAnalysis, flCylinderHeight, 40);
QUORVEL_PIN(SStartAnalysis, flLongestEdge, 44);
QUORVEL_PIN(SStartAnalysis, flShortestEdge, 48);
QUORVEL_PIN(SStartAnalysis, flRemainingEdge, 52);
QUORVEL_PIN(SStartAnalysis, iPieces, 56);
QUORVEL_PIN(SStartAnalysis, iCellMeasure, 60);
QUORVEL_PIN(SStartAnalysis, flChordLength, 64);
QUORVEL_PIN(SStartAnalysis, flCellDiameter, 68);
QUORVEL_PIN(SStartAnalysis, iCubeSkins, 72);
QUORVEL_PIN(SStartAnalysis, iCylinderSkins, 76);
QUORVEL_PIN(SStartAnalysis, iLargeSkins, 80);
QUORVEL_PIN(SStartAnalysis, iSmallSkins, 84);
QUORVEL_PIN(SStartAnalysis, iRemainingSkins, 88);
QUORVEL_PIN(SStartAnalysis, iPurges, 92);
QUORVEL_PIN(SStartAnalysis, flPurgeFillPressure, 96);
QUORVEL_PIN(SStartAnalysis, iCycles, 100);
QUORVEL_PIN(SStartAnalysis, flCycleFillPressure, 104);
QUORVEL_PIN(SStartAnalysis, iEndBy, 108);
QUORVEL_PIN(SStartAnalysis, flEquilibrationRate, 112);
QUORVEL_PIN(SStartAnalysis, flIntervalTime, 116);
QUORVEL_PIN(SStartAnalysis, iUseRunPrecision, 120);
QUORVEL_PIN(SStartAnalysis, flPercentFullScale, 124);
QUORVEL_PIN(SStartAnalysis, iTraceP1Equilibration, 128);
QUORVEL_PIN(SStartAnalysis, ulP1TraceValue, 132);
QUORVEL_PIN(SStartAnalysis, ulP1Reserved, 136);
QUORVEL_PIN(SStartAnalysis, ulP1TraceSets, 140);
QUORVEL_PIN(SStartAnalysis, iTraceP2Equilibration, 144);
QUORVEL_PIN(SStartAnalysis, ulP2TraceValue, 148);
QUORVEL_PIN(SStartAnalysis, ulP2Reserved, 152);
QUORVEL_PIN(SStartAnalysis, ulP2TraceSets, 156);
QUORVEL_PIN(SStartAnalysis, iMethod, 160);
QUORVEL_PIN(SStartAnalysis, flResinDensity, 164);
QUORVEL_PIN(SStartAnalysis, flInitialPressure, 168);
QUORVEL_PIN(SStartAnalysis, flPressureIncrement, 172);
QUORVEL_PIN(SStartAnalysis, flFinalPressure, 176);
QUORVEL_PIN(SStartAnalysis, flLowPressure, 180);
QUORVEL_PIN(SStartAnalysis, flFracturePressure, 184);

static_assert(std::is_standard_layout_v<CComOperTypes::SCalibration>);
static_assert(std::is_trivially_copyable_v<CComOperTypes::SCalibration>);
static_assert(sizeof(CComOperTypes::SInsertCalibration) == 28);
QUORVEL_PIN(SInsertCalibration, m_flCellVolume, 0);
QUORVEL_PIN(SInsertCalibration, m_ulCellVolumeTime, 4);
QUORVEL_PIN(SInsertCalibration, m_flExpansionVolume, 8);
QUORVEL_PIN(SInsertCalibration, m_ulExpansionVolumeTime, 12);
QUORVEL_PIN(SInsertCalibration, m_flStandardVolume, 16);
QUORVEL_PIN(SInsertCalibration, m_aulUnused, 20);
static_assert(sizeof(CComOperTypes::SCalibration) == 108);
QUORVEL_PIN(SCalibration, m_flPressureOffset, 0);
QUORVEL_PIN(SCalibration, m_ulPressureOffsetTime, 4);
QUORVEL_PIN(SCalibration, m_flPressureScale, 8);
QUORVEL_PIN(SCalibration, m_ulPressureScaleTime, 12);
QUORVEL_PIN(SCalibration, m_flTemperatureOffset, 16);
QUORVEL_PIN(SCalibration, m_ulTemperatureOffsetTime, 20);
QUORVEL_PIN(SCalibration, m_asInserts, 24);

static_assert(std::is_standard_layout_v<CComOperTypes::SOperationState>);
static_assert(std::is_trivially_copyable_v<CComOperTypes::SOperationState>);
static_assert(sizeof(CComOperTypes::SUnitState) == 88);
QUORVEL_PIN(SUnitState, m_iMode, 0);
QUORVEL_PIN(SUnitState, m_iPhase, 4);
QUORVEL_PIN(SUnitState, m_iSubPhase, 8);
QUORVEL_PIN(SUnitState, m_iWaiting, 12);
QUORVEL_PIN(SUnitState, m_ulSeconds, 16);
QUORVEL_PIN(SUnitState, m_iResultValid, 20);
QUORVEL_PIN(SUnitState, m_flDensity, 24);
QUORVEL_PIN(SUnitState, m_flDensityStdDev, 28);
QUORVEL_PIN(SUnitState, m_iCounterValid, 32);
QUORVEL_PIN(SUnitState, m_iCounter, 36);
QUORVEL_PIN(SUnitState, m_iCounterTotal, 40);
QUORVEL_PIN(SUnitState, m_iEquilibrating, 44);
QUORVEL_PIN(SUnitState, m_flCurrentRate, 48);
QUORVEL_PIN(SUnitState, m_flTargetRate, 52);
QUORVEL_PIN(SUnitState, m_ulOldestLog, 56);
QUORVEL_PIN(SUnitState, m_ulNextLog, 60);
QUORVEL_PIN(SUnitState, m_iRemoteState, 64);
QUORVEL_PIN(SUnitState, m_ulPoints, 68);
QUORVEL_PIN(SUnitState, m_ulRepeatPoints, 72);
QUORVEL_PIN(SUnitState, m_ulPointsAgain, 76);
QUORVEL_PIN(SUnitState, m_iChangeCount, 80);
QUORVEL_PIN(SUnitState, m_iPrompt, 84);
static_assert(sizeof(CComOperTypes::SOperationState) == 532);
QUORVEL_PIN(SOperationState, m_asUnits, 4);

#undef QUORVEL_PIN
