#include "analysis/analyzer.h"

#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "remote/logh.h"
#include "settings/setup_options.h"

CAnalyzer::CAnalyzer(CAMControlBase* unit, SSharedAnalysisInfo* live,
                     SSharedAnalysisInfo* emptyChamberRun, SSharedAnalysisInfo* standardRun,
                     ILogHandler* log)
    : m_pUnit(unit),
      m_pLive(live),
      m_pEmptyChamberRun(emptyChamberRun),
      m_pStandardRun(standardRun),
      m_pLog(log),
      m_sStart()
{
}

CAnalyzer::~CAnalyzer() = default;

std::string CAnalyzer::ReadSerialNumber() const
{
    // A reading is taken once two in a row agree; the fifth is taken as it is.
    std::string previous;
    for (int reading = 1;; ++reading) {
        const std::string serial = m_pUnit->GetSerialNumber(true);
        if ((!previous.empty() && serial == previous) || reading == 5) return serial;
        previous = serial;
        CTimer::SleepFor(0.5);
    }
}

bool CAnalyzer::LoadCalibrationData(CControllerConsole* console)
{
    const std::string serial = ReadSerialNumber();
    bool loaded = !serial.empty() && m_pUnit->ReadCalibrationFile(serial);
    if (!loaded) loaded = m_pUnit->LoadAMCalibration();
    if (!loaded) {
        m_pLog->SendLogMessage(eLogCalibrationNotRead,
                               static_cast<unsigned short>(m_pUnit->GetUnitNumber()));
        console->Beep(1);
        console->SetLines(NNamedValues::String(static_cast<NNamedValues::EValue>(3712),
                                               NNamedValues::CurrentLanguage()),
                          "", false);
        return false;
    }
    SSetupOptions::SetPressureDependentTypes(m_pUnit->IsHighPressure());
    LoadVolumeCalibration();
    return true;
}

bool CAnalyzer::IsNewAM(CControllerConsole* console, const std::string& serialNumber,
                        const std::string& previousSerialNumber)
{
    const std::string prompt =
        NNamedValues::String(static_cast<NNamedValues::EValue>(3804), NNamedValues::CurrentLanguage()) +
        serialNumber + "?";
    m_pUnit->SetSerialNumberQuery(previousSerialNumber);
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
    m_pUnit->UnsetSerialNumberQuery();
    return answer;
}

void CAnalyzer::LoadVolumeCalibration()
{
    SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
    if (calibration.m_aCellVolumes.GetCount() < 3) calibration.m_aCellVolumes.Resize(3);
    if (calibration.m_aExpansionVolumes.GetCount() < 3) calibration.m_aExpansionVolumes.Resize(3);
    for (unsigned insert = 0; insert < 3; ++insert) {
        calibration.m_aCellVolumes[insert].m_tValue = m_pUnit->GetCellVolume(static_cast<int>(insert));
        calibration.m_aExpansionVolumes[insert].m_tValue =
            m_pUnit->GetExpansionVolume(static_cast<int>(insert));
    }
}

void CAnalyzer::LoadDataSetsFromDisk()
{
    SSetupOptions& setup = SSetupOptions::Instance();
    const std::string serial = m_pUnit->GetSerialNumber(false);
    setup.Load(s_szModel, serial);
    SCalibrationDataSetup& calibration = setup.m_sCalibrationData;
    calibration.ResetNominalVolumes(m_pUnit->GetChamberVolume(), false);
    const int reversed = m_pUnit->IsReversePlumbed();
    if (reversed == 2)
        m_pUnit->SetReversePlumbed(calibration.DefaultReversedPlumbing());
    else
        calibration.m_fReversedPlumbing = reversed == 1;
    calibration.ResetNominalVolumes(m_pUnit->GetChamberVolume(), false);
    setup.Save(s_szModel, serial, 0);
}

void CAnalyzer::ReleasePressure()
{
    m_pUnit->SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, true);
}

void CAnalyzer::SetFrontEndAnalysisParameters(const CComOperTypes::SStartAnalysis& parameters)
{
    m_sStart = parameters;
}

std::string CAnalyzer::GetSerialNumber() const { return m_pUnit->GetSerialNumber(false); }

EValveState CAnalyzer::GetValveState(EValve valve) const { return m_pUnit->GetValveState(valve); }

bool CAnalyzer::IsPressureOutOfRange() const
{
    const DPressure pressure(m_pUnit->GetPressure(false));
    return pressure.m_tValue > pressure.GetMaximum();
}

bool CAnalyzer::IsTemperatureOutOfRange() const
{
    const double celsius = m_pUnit->GetTemperature();
    return celsius < -10.0 || celsius > 60.0;
}
