#pragma once
// Records that travel on a slot's module pipe and sit in its unit status block. Binary layouts:
// 4-byte fields, the controller's byte order, IEEE single-precision floats.

#include "frame/am_chain.h"

#include <cstddef>
#include <cstdint>

// One unit operation: start valve states, the operation character and its parameter, end
// valve states.
struct SOperation {
    EValveState m_aeStartValves[4] = {eValveClosed, eValveClosed, eValveClosed, eValveClosed};
    int m_iOperation = 0;
    std::int32_t m_lParameter = 0;
    EValveState m_aeEndValves[4] = {eValveClosed, eValveClosed, eValveClosed, eValveClosed};
};
static_assert(sizeof(SOperation) == 40);
static_assert(offsetof(SOperation, m_iOperation) == 16);
static_assert(offsetof(SOperation, m_lParameter) == 20);
static_assert(offsetof(SOperation, m_aeEndValves) == 24);

// A unit's calibration as the unit stores it; offsets are raw counts, times seconds since 1970.
// The three further words are carried unchanged but never exchanged with the unit.
struct SCalibrationData {
    std::int32_t m_lPressureOffset = 0;
    std::int32_t m_lPressureOffsetTime = 0;
    float m_flPressureScale = 0.0f;
    std::int32_t m_lPressureScaleTime = 0;
    std::int32_t m_lTemperatureOffset = 0;
    std::int32_t m_lTemperatureOffsetTime = 0;
    float m_aflCellVolume[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t m_alCellVolumeTime[3] = {0, 0, 0};
    float m_aflExpansionVolume[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t m_alExpansionVolumeTime[3] = {0, 0, 0};
    std::int32_t m_alFurther[3] = {0, 0, 0};
};
static_assert(sizeof(SCalibrationData) == 84);
static_assert(sizeof(float) == 4);
static_assert(offsetof(SCalibrationData, m_flPressureScale) == 8);
static_assert(offsetof(SCalibrationData, m_aflCellVolume) == 24);
static_assert(offsetof(SCalibrationData, m_alCellVolumeTime) == 36);
static_assert(offsetof(SCalibrationData, m_aflExpansionVolume) == 48);
static_assert(offsetof(SCalibrationData, m_alExpansionVolumeTime) == 60);
static_assert(offsetof(SCalibrationData, m_alFurther) == 72);
