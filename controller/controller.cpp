#include "controller/controller.h"

#include "analysis/analyzer.h"
#include "foundation/message_queue.h"
#include "foundation/units.h"
#include "frame/controller_console.h"
#include "platform/platform.h"
#include "remote/logh.h"
#include "settings/setup_options.h"

#include <unistd.h>

namespace {

constexpr NNamedValues::EValue ceTemperature = static_cast<NNamedValues::EValue>(100);
constexpr NNamedValues::EValue cePressure = static_cast<NNamedValues::EValue>(101);

std::string Text(int id)
{
    return NNamedValues::String(static_cast<NNamedValues::EValue>(id), NNamedValues::CurrentLanguage());
}

bool AnyMessageWaits()
{
    const CMessageQueue& queue = CMessageQueue::Instance();
    return queue.GetMessageCount(CMessageQueue::eQueueErrors) > 0 ||
           queue.GetMessageCount(CMessageQueue::eQueueOutputErrors) > 0;
}

}  // namespace

CController::CController(CControllerConsole* console, CAnalyzer* analyzer, ILogHandler* log,
                         int uiPid, CConsoleBase* label)
    : m_pConsole(console),
      m_pAnalyzer(analyzer),
      m_pLog(log),
      m_pLabel(label),
      m_iUIPid(uiPid),
      m_tIdleItem(cePressure, ceTemperature, cePressure, 0),
      m_cTimer(2.0, 0.4, 0.0),
      m_fMessageOnScreen(false)
{
    m_pAnalyzer->LoadCalibrationData(m_pConsole);
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    SSetupOptions::Instance().m_sCalibrationData.SetNominalCellVolume(unit->GetChamberVolume());
    if (m_pLabel != nullptr) m_pLabel->SetUnitString(m_pAnalyzer->GetSerialNumber(), unit->GetChamberVolume());
    CheckForReset();
}

void CController::CheckForReset()
{
    const std::string marker = NPlatform::Path("/var/opt/lib/zdx_reset");
    if (::access(marker.c_str(), F_OK) != 0) return;
    ::unlink(marker.c_str());
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors,
                                         CMessage(static_cast<NNamedValues::EValue>(4700)));
}

void CController::Initialize()
{
    m_pConsole->SetLinesWithValves(m_pAnalyzer->GetValveState(eValveFill),
                                   m_pAnalyzer->GetValveState(eValveExpansion),
                                   m_pAnalyzer->GetValveState(eValveVent),
                                   m_pAnalyzer->GetValveState(eValveBypass),
                                   NNamedValues::VersionString(NNamedValues::CurrentLanguage()),
                                   Text(1300), false);
    m_pAnalyzer->ReleasePressure();
}

void CController::StartInputLoop()
{
    for (;;) ProcessAKey();
}

void CController::ProcessAKey()
{
    const EKeyCode key = m_pConsole->GetKey();
    if (key != eKeyNone) Dispatch(key);
    if (!m_pLabel || !m_pLabel->IsRemote()) {
        if (key != eKeyNone || !m_fMessageOnScreen) {
            m_fMessageOnScreen = false;
            m_pAnalyzer->GetAMControl()->SetBusyLEDState(eLEDOff);
            CMessageQueue::Instance().GoToFirstMessage();
            UpdateIdleDisplay();
        }
    }
    m_cTimer.Sleep();
}

void CController::Dispatch(EKeyCode key)
{
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    CMessageQueue& queue = CMessageQueue::Instance();
    const int code = static_cast<int>(key);
    if (code >= eKeyOpenValve && code < eKeyOpenValve + 4) {
        unit->OpenValve(static_cast<EValve>(code - eKeyOpenValve), true);
    } else if (code >= eKeyCloseValve && code < eKeyCloseValve + 4) {
        unit->CloseValve(static_cast<EValve>(code - eKeyCloseValve), true);
    } else if (key == eKeyCloseAllValves) {
        unit->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, true);
    } else if (key == eKeyBusyLEDBlink) {
        unit->SetBusyLEDState(eLEDBlink);
    } else if (key == eKeyBusyLEDOn) {
        unit->SetBusyLEDState(eLEDOn);
    } else if (key == eKeyBusyLEDOff) {
        unit->SetBusyLEDState(eLEDOff);
    } else if (key == eKeyNext || key == eKeyClear) {
        if (key == eKeyClear && !queue.OffEnd()) queue.ClearCurrentMessage();
        else queue.GoToNextMessage();
        if (!queue.OffEnd() && queue.GetCurrentMessage() != nullptr) {
            m_pConsole->SetMessage(*queue.GetCurrentMessage(), false);
            m_fMessageOnScreen = true;
            return;
        }
    } else if (key == eKeySetup) {
        EditSetup();
    } else if (key == eKeyResetPressureCalibration) {
        unit->ResetPressureCalibration();
    } else if (key == eKeyClearMessageQueue) {
        queue.Clear();
    } else if (key != eKeyNone) {
        m_pConsole->Beep(1);
    }
    if (key == eKeyNext || key == eKeyClear) m_fMessageOnScreen = false;
}

void CController::EditSetup()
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
    ClearFrontEndMessages();
}

void CController::ClearFrontEndMessages() { m_pLog->ClearMessages(); }

void CController::UpdateIdleDisplay()
{
    const bool mark = AnyMessageWaits();
    m_pConsole->SetLineWithValves(m_pAnalyzer->GetValveState(eValveFill),
                                  m_pAnalyzer->GetValveState(eValveExpansion),
                                  m_pAnalyzer->GetValveState(eValveVent),
                                  m_pAnalyzer->GetValveState(eValveBypass),
                                  CControllerConsole::eLine1, Text(1000), mark);
    if (m_cTimer.IsExpired())
        m_tIdleItem.SetValue(m_tIdleItem.GetValue() == cePressure ? ceTemperature : cePressure);
    if (m_tIdleItem.GetValue() == cePressure) ShowCurrentPressure(false);
    else ShowCurrentTemperature();
}

void CController::ShowCurrentPressure(bool wide) const
{
    if (m_pAnalyzer->IsPressureOutOfRange()) {
        m_pConsole->SetLines(Text(3702), "Pressure overrange", AnyMessageWaits());
        return;
    }
    const DPressure pressure(m_pAnalyzer->GetAMControl()->GetPressure(false));
    m_pConsole->SetLine(CControllerConsole::eLine2, "P = " + pressure.GetValueString(true, wide ? 1 : 0), false);
}

void CController::ShowCurrentTemperature() const
{
    if (m_pAnalyzer->IsTemperatureOutOfRange()) {
        m_pConsole->SetLines(Text(3702), "Temp. overrange", AnyMessageWaits());
        return;
    }
    const DTemperature temperature(m_pAnalyzer->GetAMControl()->GetTemperature());
    m_pConsole->SetLine(CControllerConsole::eLine2, "T = " + temperature.GetValueString(true, 0), false);
}
