// Restricted access and the calibration transfer by stick: not offered yet.
#include "controller/controller.h"

#include "frame/controller_console.h"

void CController::EnterRestrictedMode() { m_pConsole->Beep(1); }

void CController::CopyCalibrationToStick() { m_pConsole->Beep(1); }

void CController::LoadCalibrationFromStick() { m_pConsole->Beep(1); }
