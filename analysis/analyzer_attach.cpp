// The unit's attachment at the slot's start: its serial number, its calibration, its setup and
// data sets, and a chamber brought to a safe state.
#include "analysis/analyzer.h"

#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

std::string CAnalyzer::ReadSerialNumber() const
{
    // A reading is taken once two in a row agree; the fifth is taken as it is.
    std::string previous;
    for (int reading = 1;; ++reading) {
        const std::string serial = m_pAMControl->GetSerialNumber(true);
        if ((!previous.empty() && serial == previous) || reading == 5) return serial;
        previous = serial;
        CTimer::SleepFor(0.5);
    }
}

bool CAnalyzer::LoadCalibrationData(CControllerConsole* console)
{
    const std::string serial = ReadSerialNumber();
    bool loaded = !serial.empty() && m_pAMControl->ReadCalibrationFile(serial);
    if (!loaded) loaded = m_pAMControl->LoadAMCalibration();
    if (!loaded) {
        m_pLogHandler->SendLogMessage(eLogCalibrationNotRead,
                                      static_cast<unsigned short>(m_pAMControl->GetUnitNumber()));
        console->Beep(1);
        console->SetLines(NNamedValues::String(static_cast<NNamedValues::EValue>(3712),
                                               NNamedValues::CurrentLanguage()),
                          "", false);
        return false;
    }
    SSetupOptions::SetPressureDependentTypes(m_pAMControl->IsHighPressure());
    LoadVolumeCalibration(SSetupOptions::Instance().m_sCalibrationData);
    return true;
}

bool CAnalyzer::IsNewAM(CControllerConsole* console, const std::string& serialNumber,
                        const std::string& previousSerialNumber)
{
    const std::string prompt =
        NNamedValues::String(static_cast<NNamedValues::EValue>(3804), NNamedValues::CurrentLanguage()) +
        serialNumber + "?";
    m_pAMControl->SetSerialNumberQuery(previousSerialNumber);
    bool answer = false;
    for (;;) {
        console->Beep(1);
        console->SetLines(prompt, answer ? "Yes" : "No", false);
        const EKeyCode key = console->GetKey();
        if (key == eKeyEnter || key == eKeyFinish) break;
        if (key == eKeyRemoteYes || key == eKeyRemoteNo) {
            answer = key == eKeyRemoteYes;
            break;
        }
        if (key == eKeyNext) answer = !answer;
        CTimer::SleepFor(0.2);
    }
    m_pAMControl->UnsetSerialNumberQuery();
    return answer;
}

void CAnalyzer::LoadDataSetsFromDisk()
{
    SSetupOptions& setup = SSetupOptions::Instance();
    const std::string serial = m_pAMControl->GetSerialNumber(false);
    setup.Load(s_szModel, serial);
    SCalibrationDataSetup& calibration = setup.m_sCalibrationData;
    calibration.ResetNominalVolumes(m_pAMControl->GetChamberVolume(), false);
    const int reversed = m_pAMControl->IsReversePlumbed();
    if (reversed == 2)
        m_pAMControl->SetReversePlumbed(calibration.DefaultReversedPlumbing());
    else
        calibration.m_fReversedPlumbing = reversed == 1;
    calibration.ResetNominalVolumes(m_pAMControl->GetChamberVolume(), false);
    setup.Save(s_szModel, serial, 0);
}

void CAnalyzer::ReleasePressure()
{
    m_pAMControl->SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, true);
}

void CAnalyzer::ReleasePressure(CControllerConsole*, double, bool) { ReleasePressure(); }

std::string CAnalyzer::GetSerialNumber() const { return m_pAMControl->GetSerialNumber(false); }

void CAnalyzer::SetSerialNumber(const std::string& serialNumber)
{
    m_pAMControl->SetSerialNumber(serialNumber);
    SSetupOptions::Instance().Save(s_szModel, serialNumber, 0);
}
