// The unit-level steps every operation is built from: fills with their top-ups, equilibration,
// the waits in which the operator's keys are served, the pressure limits and the valve helpers.
// Every pause and time-out is a CTimer, so the platform's virtual time covers each one.
#include "analysis/analyzer.h"

#include "analysis/collected_data.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "foundation/numsmths.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

namespace {

constexpr double cdStandardMaximumPressure = 20.5;
// A fill aims a little below its target, and holds once it stays above that.
constexpr double cdFillShare = 0.9995;
constexpr double cdFillLimitS = 300.0;
constexpr double cdFillPollS = 0.5;
constexpr int ciDropChecks = 10;
constexpr double cdDropCheckS = 0.2;
// Readings of an equilibration: one a second, smoothed over nine.
constexpr double cdSampleS = 1.0;
constexpr double cdKeyPollS = 0.1;
constexpr unsigned short cusSmoothSide = 4;
constexpr unsigned short cusSmoothOrder = 2;
constexpr long clSmoothWindow = 2 * cusSmoothSide + 1;
constexpr long clMostSamples = 999;
// The bypass opens once the pressure is this close to where it comes to rest.
constexpr double cdBypassMargin = 0.3;
constexpr double cdValveRefreshS = 0.2;
// The equilibrations: without a result (zeroing, vent, purge hold), P1 and P2.
constexpr NNamedValues::EValue ceEquilibrate = static_cast<NNamedValues::EValue>(1402);
constexpr NNamedValues::EValue ceEquilibrateP1 = static_cast<NNamedValues::EValue>(1403);
constexpr NNamedValues::EValue ceEquilibrateP2 = static_cast<NNamedValues::EValue>(1404);

const SAnalysisParametersSetup& AnalysisSetup()
{
    return SSetupOptions::Instance().m_sAnalysisParameters;
}

// The unit's count for a fill target: false when the scale, the target or the count make no
// count the unit can take (a damaged calibration or setting), so that nothing is sent.
bool FillCount(double target, double scale, std::int32_t offset, std::int32_t* count)
{
    if (!std::isfinite(target) || !std::isfinite(scale) || !(scale > 0.0)) return false;
    const double counts = std::trunc(target * cdFillShare / scale) + static_cast<double>(offset);
    if (!(counts >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          counts <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return false;
    *count = static_cast<std::int32_t>(counts);
    return true;
}

}  // namespace

bool CAnalyzer::Fill(CControllerConsole* console, double target, bool throughExpansion)
{
    m_pAnalysisInfo->m_iSubPhase = 0;
    std::int32_t count = 0;
    if (!FillCount(target, m_pAMControl->GetPressureScale(), m_pAMControl->GetPressureOffset(), &count)) {
        ShowError(console, NNamedValues::eFillFailure, eLogFillFailure);
        return false;
    }
    const EValveState expansion = throughExpansion ? eValveOpen : eValveClosed;
    SOperation operation;
    operation.m_aeStartValves[eValveFill] = eValveOpen;
    operation.m_aeStartValves[eValveExpansion] = expansion;
    operation.m_iOperation = '2';
    operation.m_lParameter = count;
    operation.m_aeEndValves[eValveExpansion] = expansion;
    m_pAMControl->DoOperation(operation, false);

    CTimer fillTimer(cdFillLimitS, cdFillPollS, 0.0);
    for (;;) {
        if (m_pAMControl->IsOperationFinished())
            return throughExpansion || CheckForPressureDrop(console, target, fillTimer);
        if (!CheckAnswering(console)) {
            StopFill();
            return false;
        }
        if (IsPressureOutOfRange(m_pAMControl->GetPressure(true))) {
            StopFill();
            ShowError(console, NNamedValues::eOverrange, eLogOverrange);
            return false;
        }
        if (!Wait(console, cdFillPollS)) {
            StopFill();
            return false;
        }
        if (!CheckFillTime(console, fillTimer)) return false;
    }
}

void CAnalyzer::StopFill()
{
    m_pAMControl->CancelOperation();
    m_pAMControl->CloseValve(eValveFill, false);
}

bool CAnalyzer::CheckFillTime(CControllerConsole* console, CTimer& fillTimer)
{
    ShowRealtimeMessage(console, NAction::eFill, static_cast<int>(fillTimer.Elapsed() / 1000));
    if (!fillTimer.IsExpired()) return true;
    StopFill();
    ShowError(console, NNamedValues::eFillFailure, eLogFillFailure);
    return false;
}

bool CAnalyzer::CheckForPressureDrop(CControllerConsole* console, double target, CTimer& fillTimer)
{
    for (;;) {
        for (int check = 0; check < ciDropChecks; ++check) {
            if (!Wait(console, cdDropCheckS)) return false;
            if (!CheckFillTime(console, fillTimer)) return false;
        }
        if (!CheckAnswering(console)) return false;
        const double pressure = m_pAMControl->GetPressure(true);
        if (IsPressureOutOfRange(pressure)) {
            ShowError(console, NNamedValues::eOverrange, eLogOverrange);
            return false;
        }
        if (pressure > target * cdFillShare) return true;
        // Top it up with a pulse of the fill valve.
        m_pAMControl->OpenValve(eValveFill, false);
        m_pAMControl->CloseValve(eValveFill, false);
    }
}

bool CAnalyzer::Equilibrate(CControllerConsole* console, NNamedValues::EValue action, double* result)
{
    const SAnalysisParametersSetup& setup = AnalysisSetup();
    const bool fixedInterval =
        result != nullptr && setup.m_tP1P2EndBy.m_tValue == NNamedValues::eEndByFixedInterval;
    // Held within its limits: below ten the first full window still holds the reading taken as
    // the equilibration began, before the unit's status showed a valve just opened.
    const long interval = setup.m_iIntervalTime.Held();
    // A set interval is always reached: in that mode the limit lies one window beyond it.
    const long mostSamples = fixedInterval ? interval + clSmoothWindow : clMostSamples;

    AveragePressures(true);
    CTimer sampleTimer(cdSampleS, cdKeyPollS, 0.0);
    CNumSmoothSG smoother(static_cast<unsigned short>(clSmoothWindow), cusSmoothOrder);
    smoother.SetCoeff(cusSmoothSide, cusSmoothSide, cusSmoothOrder);
    long samples = 0;
    long silentWaits = 0;
    std::uint32_t lastReading = 0;
    for (;;) {
        if (!m_pAMControl->IsAnswering() && m_eAction == NAction::eTermination) {
            // The closing vent waits for a unit that stopped answering (its valves were set;
            // its readings are stale) as long as an equilibration may take, then says so: the
            // cell may still hold its pressure. ESCAPE ends the wait sooner.
            if (silentWaits >= clMostSamples) {
                CheckAnswering(console);
                return EndEquilibration(false);
            }
            if (!Wait(console, sampleTimer)) return EndEquilibration(false);
            sampleTimer.Reset();
            ++silentWaits;
            continue;
        }
        if (!CheckAnswering(console)) return EndEquilibration(false);
        const double pressure = m_pAMControl->GetPressure(true);
        // Read after the pressure: a poll between the two then leaves a reading out rather than
        // counting one twice.
        const std::uint32_t reading = m_pAMControl->GetPressureReadings();
        // The closing vent is what brings an overrange down: there it is no failure, or a run
        // that failed on an overrange would leave the chamber under that pressure.
        if (IsPressureOutOfRange(pressure) && m_eAction != NAction::eTermination) {
            ShowError(console, NNamedValues::eOverrange, eLogOverrange);
            AveragePressures(false);
            return false;
        }
        CondOpenBypassValve(pressure, action);
        // A busy chain polls a unit less often than once a second: the status then still holds
        // the reading taken before, and the same reading twice would look like a pressure at
        // rest. Only readings the unit has given since count; the others wait for the next.
        const bool fresh = samples == 0 || reading != lastReading;
        lastReading = reading;
        if (fresh) {
            smoother.AddPoint(pressure);
            TraceEquilibration(action, pressure);
        }

        if (fresh && smoother.IsFull()) {
            if (fixedInterval) {
                if (samples >= interval) {
                    *result = smoother.Smooth();
                    AveragePressures(false);
                    return true;
                }
            } else {
                const double rate =
                    60.0 * std::max(std::fabs(smoother.Deriv1()), 2.0 * std::fabs(smoother.Deriv2()));
                const double targetRate = setup.m_dEquilibrationRate.m_tValue;
                m_pAnalysisInfo->m_flCurrentRate = static_cast<float>(rate);
                m_pAnalysisInfo->m_flTargetRate = static_cast<float>(targetRate);
                m_pAnalysisInfo->m_iEquilibrating = 1;
                if (rate < targetRate) {
                    if (result) *result = smoother.Smooth();
                    return EndEquilibration(true);
                }
            }
        }

        if (!Wait(console, sampleTimer)) return EndEquilibration(false);
        sampleTimer.Reset();
        ++samples;
        ShowRealtimeMessage(console, static_cast<NAction::EAction>(action), static_cast<int>(samples));
        if (samples >= mostSamples) {
            m_pAnalysisInfo->m_iEquilibrating = 0;
            ShowError(console, NNamedValues::eEqFailure, eLogEquilibrationFailure);
            AveragePressures(false);
            return false;
        }
    }
}

bool CAnalyzer::EndEquilibration(bool reached)
{
    m_pAnalysisInfo->m_iEquilibrating = 0;
    AveragePressures(false);
    return reached;
}

void CAnalyzer::TraceEquilibration(NNamedValues::EValue action, double pressure)
{
    // The conditioning run (no cycle counted yet: -1) leaves no trace.
    if (!m_pCurrentData || m_pCurrentData->Cycles() < 0) return;
    const unsigned long set = static_cast<unsigned long>(m_pCurrentData->Cycles());
    if (action == ceEquilibrateP1 && m_sParameters.m_fTraceP1Equilibration)
        m_pAnalysisInfo->m_cP1Trace.AddEquilibrationPoint(set, static_cast<float>(pressure));
    else if (action == ceEquilibrateP2 && m_sParameters.m_fTraceP2Equilibration)
        m_pAnalysisInfo->m_cP2Trace.AddEquilibrationPoint(set, static_cast<float>(pressure));
}

bool CAnalyzer::CheckAnswering(CControllerConsole* console)
{
    if (m_pAMControl->IsAnswering()) return true;
    std::string detail;
    if (m_eOperation == NOperation::eAnalysis || m_eOperation == NOperation::eCalibration1 ||
        m_eOperation == NOperation::eCalibration2) {
        std::ostringstream progress;
        FormatProgress(progress, m_pCurrentData ? m_pCurrentData->Cycles() : 0,
                       AnalysisSetup().m_iCycleCount.m_tValue, false);
        detail = progress.str() + " " +
                 NNamedValues::String(NNamedValues::eCompleted, NNamedValues::CurrentLanguage());
    }
    const CError error(NNamedValues::eErrHardware, NNamedValues::eNotResponding, detail, true);
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, error);
    console->SetMessageAndWait(error);
    return false;
}

void CAnalyzer::CondOpenBypassValve(double pressure, NNamedValues::EValue action)
{
    if (!HasBypassValve() || m_pAMControl->IsOpen(eValveBypass)) return;
    double reference = 0.0;
    if (action == ceEquilibrateP2) {
        if (!m_pCurrentData || m_pCurrentData->Cycles() <= 0) return;
        reference = m_pCurrentData->P2(-1);
    } else if (action != ceEquilibrate) {
        return;
    }
    if (pressure - reference < cdBypassMargin) m_pAMControl->OpenValve(eValveBypass, false);
}

bool CAnalyzer::Wait(CControllerConsole* console, CTimer& timer)
{
    for (;;) {
        if (timer.IsExpired()) return true;
        m_pAnalysisInfo->m_iWaiting = 1;
        m_pAnalysisInfo->m_ulSeconds = m_cRunTimer.Elapsed() / 1000;
        timer.Sleep();
        switch (const EKeyCode key = console->GetKey()) {
        case eKeyTransmit:
        case eKeyPrint:
            if (!HasDataToReport()) {
                console->SetMessageAndWait(
                    CError(NNamedValues::eErrData, NNamedValues::eNoDataToCompute, "", false));
            } else if (key == eKeyTransmit) {
                Transmit(console);
            } else {
                Print(console);
            }
            break;
        case eKeyEscape:
            // The closing phase ends at once; elsewhere the operator confirms.
            if (m_eAction == NAction::eTermination) return false;
            if (console->ConfirmCancelOperation(GetContext())) return false;
            break;
        case eKeyNone:
            break;
        default:
            console->Beep(1);
            break;
        }
    }
}

bool CAnalyzer::Wait(CControllerConsole* console, double seconds)
{
    CTimer timer(seconds, cdKeyPollS, 0.0);
    return Wait(console, timer);
}

void CAnalyzer::WaitAndUpdateValves(CControllerConsole* console, double seconds) const
{
    CTimer timer(seconds, cdValveRefreshS, 0.0);
    for (;;) {
        ShowValveStates(console);
        if (timer.IsExpired()) return;
        timer.Sleep();
    }
}

void CAnalyzer::ShowValveStates(CControllerConsole* console) const
{
    console->SetValveLine(GetValveState(eValveFill), GetValveState(eValveExpansion),
                          GetValveState(eValveVent), GetValveState(eValveBypass));
}

EValveState CAnalyzer::GetValveState(EValve valve) const
{
    if (valve == eValveBypass && !HasBypassValve()) return eValveClosed;
    return m_pAMControl->GetValveState(valve);
}

bool CAnalyzer::HasBypassValve() const
{
    return SSetupOptions::Instance().m_sCalibrationData.HasLargeCell() || m_pAMControl->IsHighPressure();
}

double CAnalyzer::GetMaximumPressure() const
{
    return m_pAMControl->IsHighPressure() ? cdHighMaximumPressure : cdStandardMaximumPressure;
}

bool CAnalyzer::IsPressureOutOfRange(double pressure) const
{
    return pressure > GetMaximumPressure();
}

void CAnalyzer::ToggleValve(EValve valve)
{
    if (m_pAMControl->IsOpen(valve))
        m_pAMControl->CloseValve(valve, false);
    else
        m_pAMControl->OpenValve(valve, false);
}

void CAnalyzer::AveragePressures(bool on)
{
    m_pAMControl->AveragePressures(on);
}

void CAnalyzer::SetReversePlumbed(bool reversed)
{
    m_pAMControl->SetReversePlumbed(reversed);
    SSetupOptions::Instance().m_sCalibrationData.m_fReversedPlumbing = reversed;
}
