// Pressure and temperature calibration, manual mode and the settings editor.
#include "controller/controller.h"

#include "analysis/analyzer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

void CController::CalibratePressure() { m_pConsole->Beep(1); }

void CController::CalibrateTemperature() { m_pConsole->Beep(1); }

void CController::ResetPressureCalibration() { m_pConsole->Beep(1); }

void CController::EnterManualMode() { m_pConsole->Beep(1); }

void CController::SetUp()
{
    // The menu edits the volumes the unit holds: read them first, send them back when kept.
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    SSetupOptions& setup = SSetupOptions::Instance();
    m_pAnalyzer->LoadVolumeCalibration(setup.m_sCalibrationData);
    if (setup.Edit(m_pConsole, unit->GetChamberVolume())) {
        const SCalibrationDataSetup& calibration = setup.m_sCalibrationData;
        for (unsigned insert = 0; insert < 3; ++insert)
            unit->SetVolumeCalibration(static_cast<int>(insert),
                                       static_cast<float>(calibration.m_aCellVolumes[insert].m_tValue),
                                       static_cast<float>(calibration.m_aExpansionVolumes[insert].m_tValue));
        setup.Save(CAnalyzer::s_szModel, m_pAnalyzer->GetSerialNumber());
    }
}
