#pragma once
// The engine's state as named values: the operation running on a unit and its phases. Data
// sets and data files hold the operation, and the status line shows both, so the values are
// the named-value ids.

#include "foundation/named_values.h"

namespace NOperation {

enum EOperation : std::int32_t {
    eNone = NNamedValues::eOperationNone,                  // 1100
    eAnalysis = NNamedValues::eOperationAnalysis,          // 1101 "Anls"
    eCalibration1 = NNamedValues::eOperationCalibration1,  // 1102 "Cal1", empty chamber
    eCalibration2 = NNamedValues::eOperationCalibration2,  // 1103 "Cal2", standard
    eZero = NNamedValues::eOperationZero,                  // 1104
    eRepeat = NNamedValues::eOperationRepeat,              // 1105 "Rpt"
};

inline constexpr bool IsOperation(std::int32_t value) { return value >= eNone && value <= eRepeat; }

}  // namespace NOperation

namespace NAction {

enum EAction : std::int32_t {
    eInitialization = NNamedValues::ePhaseInitialization,  // 1300
    ePurge = NNamedValues::ePhasePurge,
    eCycle = NNamedValues::ePhaseCycle,
    eTermination = NNamedValues::ePhaseTermination,
    eZero = NNamedValues::ePhaseZero,  // 1304
    eFill = NNamedValues::eActionFill,  // 1400
    eWait = NNamedValues::eActionWait,
    eEquilibrate = NNamedValues::eActionEquilibrate,  // 1402: no result (zeroing, vent, purge hold)
    eEquilibrateP1 = NNamedValues::eActionEquilibrateP1,  // 1403
    eEquilibrateP2 = NNamedValues::eActionEquilibrateP2,  // 1404
    eReports = NNamedValues::eActionReports,  // 1405
};

}  // namespace NAction
