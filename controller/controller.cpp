/*
 * Runs one unit slot's operator loop: each pass reads a key, dispatches it to a dialog or unit
 * command, then redraws the idle screen and sleeps. Messages viewed with Next or CLEAR stay on the
 * screen through a flag that Dispatch sets and a later pass drops. The idle screen alternates
 * pressure and temperature, but shows a silent unit or an overrange instead of a number. Commands
 * from the PC arrive as keys too, with their data fetched from the console beneath. The
 * calibration-standard volumes are republished along the way, so the constructor and any output
 * pointer must be set up before the loop starts.
 */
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

// The two values must stay consecutive: UpdateIdleDisplay steps from one to the other by adding 1
// and uses them as the range of the idle item.
constexpr NNamedValues::EValue ceTemperature = NNamedValues::EValue(100);
constexpr NNamedValues::EValue cePressure = NNamedValues::EValue(101);
// The overrange and silent-unit messages beep at most this often while they last.
constexpr int ciReadingBeepMs = 10000;

std::string Text(NNamedValues::EValue id) { return NNamedValues::String(id, NNamedValues::CurrentLanguage()); }

// The idle label's mark: errors of operations and outputs wait. The last results alone do not.
bool ErrorsWait()
{
    const CMessageQueue& queue = CMessageQueue::Instance();
    return queue.GetMessageCount(CMessageQueue::eQueueErrors) > 0 ||
           queue.GetMessageCount(CMessageQueue::eQueueOutputErrors) > 0;
}

bool AnyMessageWaits()
{
    // Passed along with a message that stands in for a reading, so here waiting results count too,
    // unlike the idle label's mark.
    return ErrorsWait() || CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueData) > 0;
}

// Keys that clear the PC's messages after their action, however their dialog ended.
bool ClearsFrontEndMessages(EKeyCode key)
{
    return key == eKeyAnalyze || key == eKeyCalibrate || key == eKeyPrint || key == eKeyReview ||
           key == eKeySetup;
}

}  // namespace

CController::CController(CControllerConsole* console, CAnalyzer* analyzer, ILogHandler* log, int uiPid)
    : m_tIdleItem(cePressure, ceTemperature, cePressure, 0),
      m_pConsole(console),
      m_pAnalyzer(analyzer),
      m_pLog(log),
      m_cTimer(2.0, 0.4, 0.0),
      m_fMessageOnScreen(false),
      m_iUIPid(uiPid)
{
    // The calibration is loaded before the chamber volume is read, because this is the slot's
    // first access to the unit and the nominal volume and label below both depend on it.
    m_pAnalyzer->LoadCalibrationData(m_pConsole);
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    SSetupOptions::Instance().m_sCalibrationData.SetNominalCellVolume(unit->GetChamberVolume());
    // Without a console beneath there is nowhere to put the label, and it is skipped.
    if (CConsoleBase* base = ConsoleBase()) base->SetUnitString(m_pAnalyzer->GetSerialNumber(), unit->GetChamberVolume());
    CheckForReset();
}

CConsoleBase* CController::ConsoleBase() const { return m_pConsole->GetConsole(); }

bool CheckForReset()
{
    // Removing the file is both the test and the claim. A separate check for existence would let
    // two slots see the same marker and both queue the notice. Any failure of the unlink, a
    // missing file included, counts as no reset.
    const std::string marker = NPlatform::Path("/var/opt/lib/zdx_reset");
    // Every slot starts at once: only the unlink that succeeded has seen the marker.
    if (::unlink(marker.c_str()) != 0) return false;
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors,
                                         CMessage(NNamedValues::eResetToFactoryDefaults));
    return true;
}

void CController::Initialize()
{
    // The screen is drawn before the release begins, so the initialization phase is already shown
    // while the pressure goes down.
    m_pConsole->SetLinesWithValves(m_pAnalyzer->GetValveState(eValveFill),
                                   m_pAnalyzer->GetValveState(eValveExpansion),
                                   m_pAnalyzer->GetValveState(eValveVent),
                                   m_pAnalyzer->GetValveState(eValveBypass),
                                   NNamedValues::VersionString(NNamedValues::CurrentLanguage()),
                                   Text(NNamedValues::ePhaseInitialization), false);
    m_pAnalyzer->ReleasePressure(m_pConsole, 30.0, true);
}

void CController::StartInputLoop()
{
    for (;;) ProcessAKey();
}

void CController::ProcessAKey()
{
    // The PC's operation service marks the live record busy once its start command is in the
    // pipe. Read before the key: when it reads busy and the pass finds no byte at all, the
    // command was dropped (by a dialog that read it), and the record would read busy for ever.
    PublishStandardVolumes();
    // This must be sampled before GetKey. Read afterwards, a start announced between the two calls
    // would look like one whose command never came, and would be dropped although its bytes are
    // still on the way.
    const bool startAnnounced = m_pAnalyzer->LiveOperation() != NOperation::eNone;
    const EKeyCode key = m_pConsole->GetKey();
    const CConsoleBase* base = ConsoleBase();
    if (startAnnounced && !(base != nullptr && base->ByteArrived())) m_pAnalyzer->DropAnnouncedStart();
    // Next or CLEAR has just shown a message: the next key is read at once.
    if (Dispatch(key)) return;
    // A message being read stays, and so does the queue position; the pass still sleeps, or
    // the loop would take the whole processor while the operator reads.
    const bool keepMessage = key == eKeyNone && m_fMessageOnScreen;
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    // In remote operation the idle screen is not drawn and the busy light is left alone; the pass
    // only refreshes the readings.
    if (m_pConsole->IsRemote()) {
        // Keeps the scaled readings in the status block current for the remote services.
        unit->GetPressure(true);
        unit->GetTemperature();
    } else if (!keepMessage) {
        // Reached when a key other than Next or CLEAR came in, when those found nothing to show,
        // or when no message was up. The message is given up, the blinking that a dialog started
        // ends, and the queue is rewound for the next viewing.
        m_fMessageOnScreen = false;
        unit->SetBusyLEDState(eLEDOff);
        CMessageQueue::Instance().GoToFirstMessage();
        UpdateIdleDisplay();
    }
    m_cTimer.Sleep();
}

// Returns true only from the Next and CLEAR case. Every other key returns false, so the caller
// finishes its pass with the idle screen and the pause.
bool CController::Dispatch(EKeyCode key)
{
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    switch (key) {
    case eKeyAnalyze: Analyze(); break;
    case eKeyRestricted: EnterRestrictedMode(); break;
    case eKeyNext:
    case eKeyClear:
        // When no message is left to show, the case falls out with false and the same pass brings
        // the idle screen back.
        if (key == eKeyNext ? ViewNextMessage() : ClearCurrentMessage()) {
            m_fMessageOnScreen = true;
            return true;
        }
        break;
    case eKeyCalibrate: Calibrate(); break;
    case eKeyPrint: m_pAnalyzer->Print(m_pConsole); break;
    case eKeyReview: m_pAnalyzer->Review(m_pConsole); break;
    case eKeyTransmit: m_pAnalyzer->Transmit(m_pConsole); break;
    case eKeySetup: SetUp(); break;
    case eKeyManual: EnterManualMode(); break;
    case eKeyZero: ZeroPressureOrVolume(); break;
    case eKeyCloseAllValves: unit->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false); break;
    case eKeyBusyLEDBlink: unit->SetBusyLEDState(eLEDBlink); break;
    case eKeyBusyLEDOn: unit->SetBusyLEDState(eLEDOn); break;
    case eKeyBusyLEDOff: unit->SetBusyLEDState(eLEDOff); break;
    case eKeyStartFrontEndAnalysis:
    case eKeyStartFrontEndZeroVolume:
    case eKeyStartFrontEndVolumeScale:
    case eKeyCalibrateTemperatureOffset:
    case eKeyCalibratePressureScale:
    case eKeyResetPressureCalibration:
    case eKeySetAMCalibration: RunFrontEndCommand(key); break;
    case eKeyClearMessageQueue:  // the console has emptied the queues already
    case eKeyNone: break;
    default:
        // The four key codes after each base map onto the valves by their offset, so eKeyOpenValve
        // + 2 opens EValve(2). Both key groups must stay four consecutive codes in the order of
        // EValve. A key outside both groups only beeps.
        if (key >= eKeyOpenValve && key < eKeyOpenValve + 4)
            unit->OpenValve(EValve(key - eKeyOpenValve), false);
        else if (key >= eKeyCloseValve && key < eKeyCloseValve + 4)
            unit->CloseValve(EValve(key - eKeyCloseValve), false);
        else
            m_pConsole->Beep(1);
        break;
    }
    // Runs after the operation has returned, so messages sent to the PC while it ran are cleared
    // as well.
    if (ClearsFrontEndMessages(key)) ClearFrontEndMessages();
    return false;
}

void CController::RunFrontEndCommand(EKeyCode key)
{
    const CConsoleBase* base = ConsoleBase();
    if (base == nullptr) return;
    // The whole parameter set goes in first. The zero and scale cases then set the insert on top
    // of it; in the other order the set could overwrite that insert.
    if (key == eKeyStartFrontEndAnalysis || key == eKeyStartFrontEndZeroVolume || key == eKeyStartFrontEndVolumeScale)
        m_pAnalyzer->SetFrontEndAnalysisParameters(base->GetFrontEndAnalysisParameters());
    const auto insert = static_cast<unsigned char>(base->GetFrontEndInsert());
    switch (key) {
    case eKeyStartFrontEndAnalysis: m_pAnalyzer->Analyze(m_pConsole); break;
    case eKeyStartFrontEndZeroVolume:
        m_pAnalyzer->SetInsert(insert);
        m_pAnalyzer->ZeroVolume(m_pConsole);
        break;
    case eKeyStartFrontEndVolumeScale:
        // The reference volume is filed under its insert before that insert is selected and the
        // calibration starts, since the operation itself is given only the console.
        m_pAnalyzer->SetReferenceVolume(base->GetFrontEndReferenceVolume(), insert);
        m_pAnalyzer->SetInsert(insert);
        m_pAnalyzer->CalibrateVolumeScale(m_pConsole);
        break;
    case eKeyCalibrateTemperatureOffset:
        m_pAnalyzer->SetCalibrationTemperature(DEnteredTemperature(base->GetFrontEndTemperature()));
        break;
    case eKeyCalibratePressureScale: m_pAnalyzer->SetCalibrationPressure(DPressure(base->GetFrontEndPressure())); break;
    case eKeyResetPressureCalibration: m_pAnalyzer->GetAMControl()->ResetPressureCalibration(); break;
    case eKeySetAMCalibration: m_pAnalyzer->SetAMCalibration(base->GetFrontEndAMCalData()); break;
    default: break;
    }
    // A command may have changed a standard volume; publishing here shows it without waiting for
    // the next pass of the loop.
    PublishStandardVolumes();
}

void CController::UpdateIdleDisplay()
{
    m_pConsole->SetLineWithValves(m_pAnalyzer->GetValveState(eValveFill),
                                  m_pAnalyzer->GetValveState(eValveExpansion),
                                  m_pAnalyzer->GetValveState(eValveVent),
                                  m_pAnalyzer->GetValveState(eValveBypass),
                                  CControllerConsole::eLine1, Text(NNamedValues::eIdleReload), ErrorsWait());
    // On expiry the item moves on and wraps at the maximum: 100 (temperature) becomes 101
    // (pressure), and 101 goes back to 100. Between expiries the same reading is refreshed on
    // every pass.
    if (m_cTimer.IsExpired())
        m_tIdleItem.SetValue(m_tIdleItem.GetValue() == m_tIdleItem.GetMaximum()
                                 ? m_tIdleItem.GetMinimum()
                                 : NNamedValues::EValue(m_tIdleItem.GetValue() + 1));
    if (m_tIdleItem.GetValue() == cePressure) ShowCurrentPressure(false);
    else ShowCurrentTemperature();
}

bool CController::ShowNotAnswering() const
{
    // True tells the caller to skip its reading altogether, so this test has to come before the
    // range checks and before any value is fetched.
    if (m_pAnalyzer->GetAMControl()->IsAnswering()) return false;
    // The status block keeps the last readings of a silent unit: they must not look live.
    m_pConsole->SetMessage(CMessage(Text(NNamedValues::eErrHardware), Text(NNamedValues::eNotResponding)),
                           AnyMessageWaits());
    m_pConsole->BeepAtInterval(CTimeInterval(ciReadingBeepMs), 1);
    return true;
}

void CController::ShowCurrentPressure(bool wide) const
{
    if (ShowNotAnswering()) return;
    // An overrange replaces the number with a message. It is built afresh on each pass and is not
    // added to the queue, so it disappears once the pressure is back in range.
    if (m_pAnalyzer->IsPressureOutOfRange()) {
        m_pConsole->SetMessage(CError(NNamedValues::eErrUser, NNamedValues::ePressureOverrange, "", false),
                               AnyMessageWaits());
        m_pConsole->BeepAtInterval(CTimeInterval(ciReadingBeepMs), 1);
        return;
    }
    const DPressure pressure(m_pAnalyzer->GetAMControl()->GetPressure(false));
    m_pConsole->SetLine(CControllerConsole::eLine2, "P = " + pressure.GetValueString(true, wide ? 1 : 0), false);
}

void CController::ShowCurrentTemperature() const
{
    if (ShowNotAnswering()) return;
    if (m_pAnalyzer->IsTemperatureOutOfRange()) {
        m_pConsole->SetMessage(CError(NNamedValues::eErrUser, NNamedValues::eTemperatureOverrange, "", false),
                               AnyMessageWaits());
        m_pConsole->BeepAtInterval(CTimeInterval(ciReadingBeepMs), 1);
        return;
    }
    const DTemperature temperature(m_pAnalyzer->GetAMControl()->GetTemperature());
    m_pConsole->SetLine(CControllerConsole::eLine2, "T = " + temperature.GetValueString(true, 0), false);
}

bool CController::ViewCurrentMessage() const
{
    const CMessageQueue& queue = CMessageQueue::Instance();
    // OffEnd is asked first, so the current message is fetched only while the position is on one.
    // A null message is treated the same as being past the end.
    const CMessage* message = queue.OffEnd() ? nullptr : queue.GetCurrentMessage();
    if (message == nullptr) return false;
    m_pConsole->SetMessage(*message, false);
    return true;
}

bool CController::ViewNextMessage() const
{
    // The position moves even from the last message; ViewCurrentMessage then returns false and the
    // operator lands on the idle screen.
    CMessageQueue::Instance().GoToNextMessage();
    return ViewCurrentMessage();
}

bool CController::ClearCurrentMessage() const
{
    CMessageQueue& queue = CMessageQueue::Instance();
    // On the idle screen CLEAR shows the first message and deletes nothing.
    if (queue.OffEnd()) return ViewNextMessage();
    // After the deletion the message now at the position is shown, so repeated CLEAR works through
    // the queue until none is left and the result is false.
    queue.ClearCurrentMessage();
    return ViewCurrentMessage();
}

void CController::ClearFrontEndMessages() { m_pLog->ClearMessages(); }

void CController::SetStandardVolumesOut(float* volumes)
{
    // The pointer is kept and written through on every pass of the key loop, so it must stay
    // valid, with room for three floats, until another pointer or null is set.
    m_pStandardVolumes = volumes;
    PublishStandardVolumes();
}

void CController::PublishStandardVolumes() const
{
    if (!m_pStandardVolumes) return;
    const CNumVector<DCalibrationVolume>& standards = SSetupOptions::Instance().m_sCalibrationData.m_aStandardVolumes;
    // All three places are written each time. With two standards in the settings, places 0 and 1
    // get their values and place 2 gets 0, so no old value stays behind.
    for (unsigned i = 0; i < 3; ++i)
        m_pStandardVolumes[i] = i < standards.GetCount() ? static_cast<float>(standards[i].m_tValue) : 0.0f;
}
