#pragma once
// Records that travel on a slot's module pipe and sit in its unit status block. Binary layouts:
// 4-byte fields, the controller's byte order, IEEE single-precision floats.

#include "foundation/semaphore.h"
#include "frame/am_chain.h"

#include <cstddef>
#include <cstdint>

static_assert(sizeof(int) == 4 && sizeof(float) == 4);

namespace Command {
// A module-pipe message is one of these codes, followed at once by the command's payload.
enum ECommand : std::int32_t {
    eSetSerialNumber = '0',       // char[5]: four characters and a NUL
    eSetChamberVolume = '1',      // int32 cm3
    eSetSpecialOption = '2',      // int32 holding the special-bits character
    eSetValves = '3',             // char: hexadecimal digit of the four valve states
    eSetValve = '4',              // SValveOp
    eSetPowerLEDState = '5',      // ELEDState
    eSetBusyLEDState = '6',       // ELEDState
    eDoOperation = '7',           // SOperation
    eCancelOperation = '8',       // nothing
    eAveragePressures = '9',      // bool, one byte
    eSetVolumeCalibration = ':',  // SVolumeCalibration
    eZeroPressureGauge = ';',     // int32 raw counts
    eCalibratePressure = '<',     // float
    eCalibrateTemperature = '=',  // int32 raw counts
    eSetCalibrationData = '>',    // SCalibrationData
};
constexpr std::int32_t ciFirst = eSetSerialNumber;
constexpr std::int32_t ciLast = eSetCalibrationData;
}  // namespace Command
static_assert(sizeof(Command::ECommand) == 4);
static_assert(sizeof(bool) == 1);

// One valve to move.
struct SValveOp {
    EValve m_eValve = eValveFill;
    EValveState m_eState = eValveClosed;
};
static_assert(sizeof(SValveOp) == 8);
static_assert(offsetof(SValveOp, m_eState) == 4);

// The volumes of one chamber insert (0 to 2), in cm3.
struct SVolumeCalibration {
    std::int32_t m_iInsert = 0;
    float m_flCellVolume = 0.0f;
    float m_flExpansionVolume = 0.0f;
};
static_assert(sizeof(SVolumeCalibration) == 12);
static_assert(offsetof(SVolumeCalibration, m_flCellVolume) == 4);
static_assert(offsetof(SVolumeCalibration, m_flExpansionVolume) == 8);

// One unit operation: start valve states, the operation character and its parameter, end
// valve states.
struct SOperation {
    EValveState m_aeStartValves[4] = {eValveClosed, eValveClosed, eValveClosed, eValveClosed};
    std::int32_t m_iOperation = 0;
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
static_assert(offsetof(SCalibrationData, m_lPressureOffsetTime) == 4);
static_assert(offsetof(SCalibrationData, m_flPressureScale) == 8);
static_assert(offsetof(SCalibrationData, m_lPressureScaleTime) == 12);
static_assert(offsetof(SCalibrationData, m_lTemperatureOffset) == 16);
static_assert(offsetof(SCalibrationData, m_lTemperatureOffsetTime) == 20);
static_assert(offsetof(SCalibrationData, m_aflCellVolume) == 24);
static_assert(offsetof(SCalibrationData, m_alCellVolumeTime) == 36);
static_assert(offsetof(SCalibrationData, m_aflExpansionVolume) == 48);
static_assert(offsetof(SCalibrationData, m_alExpansionVolumeTime) == 60);
static_assert(offsetof(SCalibrationData, m_alFurther) == 72);

// Presence of a slot's unit.
enum EAMState : std::int32_t { eAMUnknown = 0, eAMPresent = 1, eAMAbsent = 2 };

// The status of one slot's unit, in shared memory. The chain process fills it from the unit's
// replies; the slot's unit link reads it. Guarded by its semaphore, except the serial-number
// query (and the reads of the remote services).
struct SAMStatus {
    // Free, state unknown, nothing posted. The start-up process takes the semaphore at once, so
    // that the slot stays closed until the chain process has filled the block.
    SAMStatus() = default;
    SAMStatus(const SAMStatus&) = delete;
    SAMStatus& operator=(const SAMStatus&) = delete;

    CSemaphore m_cSemaphore;
    std::int32_t m_iState = eAMUnknown;
    char m_szSerialNumber[8] = {};  // at most 5 characters and a NUL
    std::int32_t m_iChamberVolume = 0;
    std::int32_t m_iSpecialBits = 0;
    std::int32_t m_iStatus = 0;  // EStatus character
    EValveState m_aeValves[4] = {eValveClosed, eValveClosed, eValveClosed, eValveClosed};
    ELEDState m_ePowerLED = eLEDOff;
    ELEDState m_eBusyLED = eLEDOff;
    std::int32_t m_lRawPressure = 0;
    std::int32_t m_lRawTemperature = 0;
    float m_flPressure = 0.0f;
    float m_flTemperature = 0.0f;
    unsigned char m_fOperationQueued = 0;
    char m_szSerialNumberQuery[5] = {};
    unsigned char m_fQueryPosted = 0;
    SCalibrationData m_sCalibration;
    // Full polls in a row in which the unit answered none of the requests: the readings above
    // are stale from the second on.
    std::int32_t m_iMissedPolls = 0;
    // Pressure readings taken in so far (wrapping): while it stands still, the pressure above
    // is the one read before, however often it is read.
    std::uint32_t m_uiPressureReadings = 0;
};
static_assert(sizeof(CSemaphore) == 4);
static_assert(offsetof(SAMStatus, m_iState) == 4);
static_assert(offsetof(SAMStatus, m_szSerialNumber) == 8);
static_assert(offsetof(SAMStatus, m_iChamberVolume) == 16);
static_assert(offsetof(SAMStatus, m_iSpecialBits) == 20);
static_assert(offsetof(SAMStatus, m_iStatus) == 24);
static_assert(offsetof(SAMStatus, m_aeValves) == 28);
static_assert(offsetof(SAMStatus, m_ePowerLED) == 44);
static_assert(offsetof(SAMStatus, m_eBusyLED) == 48);
static_assert(offsetof(SAMStatus, m_lRawPressure) == 52);
static_assert(offsetof(SAMStatus, m_lRawTemperature) == 56);
static_assert(offsetof(SAMStatus, m_flPressure) == 60);
static_assert(offsetof(SAMStatus, m_flTemperature) == 64);
static_assert(offsetof(SAMStatus, m_fOperationQueued) == 68);
static_assert(offsetof(SAMStatus, m_szSerialNumberQuery) == 69);
static_assert(offsetof(SAMStatus, m_fQueryPosted) == 74);
static_assert(offsetof(SAMStatus, m_sCalibration) == 76);
static_assert(offsetof(SAMStatus, m_iMissedPolls) == 160);
static_assert(offsetof(SAMStatus, m_uiPressureReadings) == 164);
static_assert(sizeof(SAMStatus) == 168);
