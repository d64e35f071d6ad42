// The dialogs that start a unit's operations: Analyze, the Calibrate and Zero menus.
#include "controller/controller.h"

#include "analysis/analysis_parameters.h"
#include "frame/controller_console.h"

void CController::Analyze() { m_pConsole->Beep(1); }

void CController::Calibrate() { m_pConsole->Beep(1); }

void CController::CalibrateVolume() { m_pConsole->Beep(1); }

void CController::StartVolumeCalibration(SAnalysisParameters&) { m_pConsole->Beep(1); }

void CController::ZeroPressureOrVolume() { m_pConsole->Beep(1); }

void CController::ZeroVolume() { m_pConsole->Beep(1); }

void CController::ZeroPressure() { m_pConsole->Beep(1); }

bool CController::ChamberVolumesArePositive(ESampleCup) const { return false; }

bool CController::EditBrintokParameters(SAnalysisParameters&) { return false; }

bool CController::EditParameter(NNamedValues::EValue, ESampleCup*, const SAnalysisParameters&)
{
    return false;
}
