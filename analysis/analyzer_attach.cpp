// The unit's attachment at the slot's start: its serial number, its calibration, its setup and
// data sets, and a chamber brought to a safe state.
#include "analysis/analyzer.h"

#include "analysis/collected_data.h"
#include "foundation/filesystem.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <sstream>

namespace {

NNamedValues::EValue Text(int id) { return static_cast<NNamedValues::EValue>(id); }

std::string TextOf(int id) { return NNamedValues::String(Text(id), NNamedValues::CurrentLanguage()); }

// A data file's run is told by its fixed name: the two calibration runs have theirs, every other
// file is an analysis.
CCollectedData::EAnalysisType TypeOfDataFile(const CDataDirectory& directory, const std::string& path)
{
    if (path == directory.OffsetCalibrationFilePath()) return CCollectedData::eOffsetCalibration;
    if (path == directory.SlopeCalibrationFilePath()) return CCollectedData::eSlopeCalibration;
    return CCollectedData::eAnalysis;
}

// The n-th newest data set of the unit; an empty analysis set when there is no such file.
CCollectedData* LoadRecentDataSet(const std::string& serial, int n)
{
    const std::string model = CAnalyzer::s_szModel;
    if (TrimSpaces(serial).empty()) return new CCollectedData(model, serial, 10, CCollectedData::eAnalysis);
    const CDataDirectory directory(model, serial);
    const std::string path = directory.RecentFilePath(n);
    CCollectedData* data = new CCollectedData(
        model, serial, 10, path.empty() ? CCollectedData::eAnalysis : TypeOfDataFile(directory, path));
    if (!path.empty()) data->LoadDataFile(path);
    return data;
}

// The operations a data file carries while they run; any other value is no trace of a run.
bool IsFiledOperation(NOperation::EOperation operation)
{
    return operation == NOperation::eAnalysis || operation == NOperation::eCalibration1 ||
           operation == NOperation::eCalibration2 || operation == NOperation::eRepeat;
}

bool IsInsertIndex(int insert) { return insert >= 0 && insert <= 2; }

}  // namespace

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
    // Every name made from a serial number goes through the directory, which keeps it one plain
    // file name of its own; a blank serial names no file and asks nothing.
    CCalibrationDirectory directory(s_szModel, m_pAMControl->GetUnitNumber());
    const bool named = !TrimSpaces(serial).empty();
    bool loaded = false;
    if (named && directory.FileExists(serial)) {
        loaded = m_pAMControl->ReadCalibrationFile(serial);
    } else if (named && directory.UnitLinkExists()) {
        const std::string target = directory.GetUnitLinkTarget();
        const std::string previous = target.substr(target.rfind('/') + 1);
        if (!TrimSpaces(previous).empty() && directory.FileExists(previous) &&
            !IsNewAM(console, serial, previous) && m_pAMControl->ReadCalibrationFile(previous)) {
            // The known unit under a new serial number: it gets its old one back. Its setup is
            // not loaded yet, so nothing of the settings is saved here.
            m_pAMControl->SetSerialNumber(previous);
            loaded = true;
        }
    }
    if (!loaded) loaded = m_pAMControl->LoadAMCalibration();
    if (!loaded) {
        const CError error(NNamedValues::eErrHardware, NNamedValues::eCalibrationCouldNotBeRead, "", false);
        CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, error);
        m_pLogHandler->SendLogMessage(eLogCalibrationNotRead,
                                      static_cast<unsigned short>(m_pAMControl->GetUnitNumber()));
        console->Beep(1);
        console->SetLine(CControllerConsole::eLine0, TextOf(3712), false);
        TFormattedValue<NNamedValues::EValue> answer(NNamedValues::eNo, NNamedValues::eNo, NNamedValues::eYes, 0);
        console->Edit(TextOf(NNamedValues::eResetPressureCalQuery), &answer, false, false);
        // Without a calibration the slot must not measure: it stays out of service for good.
        if (answer.GetValue() != NNamedValues::eYes)
            for (;;) console->SetMessageAndWait(error);
        m_pAMControl->ResetPressureCalibration();
        m_pAMControl->ResetTemperatureCalibration();
        console->SetMessageAndWait(CMessage(NNamedValues::ePressureCalResetToNominal));
    }
    directory.UpdateUnitLink(m_pAMControl->GetSerialNumber(false));
    SSetupOptions::SetPressureDependentTypes(m_pAMControl->IsHighPressure());
    LoadVolumeCalibration(SSetupOptions::Instance().m_sCalibrationData);
    return true;
}

bool CAnalyzer::IsNewAM(CControllerConsole* console, const std::string& serialNumber,
                        const std::string& previousSerialNumber)
{
    const std::string prompt = TextOf(3804) + serialNumber + "?";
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
    const CSetupDirectory setupDirectory(s_szModel, serial);
    const bool known = !setupDirectory.SetupFileName().empty() &&
                       setupDirectory.FileExists(setupDirectory.SetupFileName());
    setup.Load(s_szModel, serial);
    SCalibrationDataSetup& calibration = setup.m_sCalibrationData;
    // A unit new to this controller brings its own volumes: the defaults of a missing setup
    // would otherwise become nominal ones.
    if (!known) LoadVolumeCalibration(calibration);
    calibration.ResetNominalVolumes(m_pAMControl->GetChamberVolume(), false);
    const int reversed = m_pAMControl->IsReversePlumbed();
    if (reversed == 2)
        m_pAMControl->SetReversePlumbed(calibration.DefaultReversedPlumbing());
    else
        calibration.m_fReversedPlumbing = reversed == 1;
    calibration.ResetNominalVolumes(m_pAMControl->GetChamberVolume(), false);
    setup.Save(s_szModel, serial, 0);

    delete m_pCurrentData;
    m_pCurrentData = LoadRecentDataSet(serial, 0);
    delete m_pPreviousData;
    m_pPreviousData = LoadRecentDataSet(serial, 1);
}

void CAnalyzer::ReleasePressure()
{
    m_pAMControl->SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, true);
}

void CAnalyzer::ReleasePressure(CControllerConsole* console, double valveTimeout, bool retryUntilConfirmed)
{
    if (m_pCurrentData && IsFiledOperation(m_pCurrentData->Operation())) {
        RecoverInterruptedRun(console);
        return;
    }
    for (;;) {
        m_pAMControl->SetValves(eValveClosed, eValveOpen, eValveOpen, eValveOpen, false);
        CTimer timer(valveTimeout, 0.2, 0.0);
        bool open = false;
        for (;;) {
            timer.Sleep();
            ShowValveStates(console);
            open = m_pAMControl->IsOpen(eValveExpansion) && m_pAMControl->IsOpen(eValveVent);
            if (open || timer.IsExpired()) break;
        }
        if (open) break;
        console->SetMessage(CMessage(Text(3803), Text(3900)), false);
        m_pLogHandler->SendLogMessage(eLogValveFailure);
        EKeyCode key = eKeyNone;
        do {
            ShowValveStates(console);
            CTimer::SleepFor(0.2);
            console->BeepAtInterval(CTimeInterval(10000), 1);
            key = console->GetKey();
        } while (key != eKeyEnter && retryUntilConfirmed);
        if (key != eKeyEnter) break;
        console->SetMessage(CMessage(NNamedValues::VersionString(NNamedValues::CurrentLanguage()), TextOf(1300)),
                            false);
        if (!retryUntilConfirmed) break;
    }
    WaitAndUpdateValves(console, 5.0);
    m_pAMControl->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
}

void CAnalyzer::RecoverInterruptedRun(CControllerConsole* console)
{
    const NOperation::EOperation operation = m_pCurrentData->Operation();
    const int total = std::clamp(SSetupOptions::Instance().m_sAnalysisParameters.m_iCycleCount.m_tValue, 1, 999);
    std::ostringstream detail;
    FormatProgress(detail, m_pCurrentData->Cycles(), total, false);
    detail << ' ' << TextOf(4010);
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors,
                                         CError(Text(3700), Text(3802), detail.str(), false));
    m_pLogHandler->SendLogMessage(eLogPowerFail);

    // The run is closed with its own parameters, as a failed run keeps them; an insert that
    // names none of the three keeps the analyzer's own.
    SAnalysisParameters parameters = m_pCurrentData->Parameters();
    if (!IsInsertIndex(parameters.m_iInsert)) parameters.m_iInsert = m_sParameters.m_iInsert;
    SetAnalysisParameters(parameters);

    SetOperation(operation);
    m_fRecoveringRun = true;
    Terminate(console);
    m_fRecoveringRun = false;
    // A first run of a recut analysis waits for its repeat, which never comes after a restart.
    SetOperation(NOperation::eNone);
}

std::string CAnalyzer::GetSerialNumber() const { return m_pAMControl->GetSerialNumber(false); }

void CAnalyzer::SetSerialNumber(const std::string& serialNumber)
{
    m_pAMControl->SetSerialNumber(serialNumber);
    SSetupOptions::Instance().Save(s_szModel, serialNumber, 0);
}
