// The operator's calibration of the pressure transducer and the temperature sensor, the reset
// of the pressure calibration, the manual valve mode and the setup menu.
#include "controller/controller.h"

#include "analysis/analyzer.h"
#include "foundation/message.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "foundation/units.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

namespace {

// Manual mode redraws about five times a second.
constexpr double cdManualPause = 0.2;

std::string Text(NNamedValues::EValue id) { return NNamedValues::String(id, NNamedValues::CurrentLanguage()); }

bool EndsEntry(EKeyCode key) { return key == eKeyEnter || key == eKeyFinish; }

// The pressure entry of a calibration takes the high range's limits and formats; however the
// dialog ends, the pressures leave with those of the unit's range as it then stands, which a
// successful calibration may have switched.
class CPressureRangeGuard {
public:
    explicit CPressureRangeGuard(const CAMControlBase& unit) : m_rUnit(unit) { SSetupOptions::SetPressureTypes(true); }
    ~CPressureRangeGuard() { SSetupOptions::SetPressureTypes(m_rUnit.IsHighPressure()); }
    CPressureRangeGuard(const CPressureRangeGuard&) = delete;
    CPressureRangeGuard& operator=(const CPressureRangeGuard&) = delete;

private:
    const CAMControlBase& m_rUnit;
};

// Manual mode averages the unit's pressures while it runs; however it ends, the fill valve is
// closed and the averaging off. The other valves stay as the operator left them.
class CManualModeGuard {
public:
    explicit CManualModeGuard(CAnalyzer& analyzer) : m_rAnalyzer(analyzer) { m_rAnalyzer.AveragePressures(true); }
    ~CManualModeGuard()
    {
        m_rAnalyzer.GetAMControl()->CloseValve(eValveFill, false);
        m_rAnalyzer.AveragePressures(false);
    }
    CManualModeGuard(const CManualModeGuard&) = delete;
    CManualModeGuard& operator=(const CManualModeGuard&) = delete;

private:
    CAnalyzer& m_rAnalyzer;
};

}  // namespace

void CController::CalibratePressure()
{
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    for (EValve valve : {eValveFill, eValveExpansion, eValveVent, eValveBypass}) unit->CloseValve(valve, false);
    m_pConsole->SetLine(CControllerConsole::eLine0, Text(NNamedValues::eCalibratePressure), false);
    const CPressureRangeGuard range(*unit);
    for (;;) {
        // Each attempt offers the present reading, also after a refusal.
        DPressure entry = m_pAnalyzer->GetCalibrationPressure();
        const EKeyCode key = m_pConsole->Edit(Text(NNamedValues::ePressureLabel), &entry, false);
        if (key == eKeyEscape) return;
        if (!EndsEntry(key)) continue;
        if (m_pAnalyzer->SetCalibrationPressure(entry)) return;
        m_pConsole->SetMessageAndWait(CError(NNamedValues::eErrUser, NNamedValues::eScaleFromNominal, "", false));
    }
}

void CController::CalibrateTemperature()
{
    m_pConsole->SetLine(CControllerConsole::eLine0, Text(NNamedValues::eCalibrateTemperature), false);
    // Read once: after a refusal the operator sees the value last entered.
    DEnteredTemperature entry(m_pAnalyzer->GetAMControl()->GetTemperature());
    for (;;) {
        const EKeyCode key = m_pConsole->Edit(Text(NNamedValues::eTemperatureLabel), &entry, false);
        if (key == eKeyEscape) return;
        if (!EndsEntry(key)) continue;
        if (m_pAnalyzer->SetCalibrationTemperature(entry)) return;
        m_pConsole->SetMessageAndWait(
            CError(NNamedValues::eErrCalibration, NNamedValues::eTemperatureCalibrationFailed, "", false));
    }
}

void CController::ResetPressureCalibration()
{
    TFormattedValue<NNamedValues::EValue> answer(NNamedValues::eNo, NNamedValues::eNo, NNamedValues::eYes, 0);
    m_pConsole->Edit(Text(NNamedValues::eResetPressureCalQuery), &answer, false, false);
    if (answer.GetValue() != NNamedValues::eYes) return;
    m_pAnalyzer->GetAMControl()->ResetPressureCalibration();
    m_pConsole->SetMessageAndWait(CMessage(NNamedValues::ePressureCalResetToNominal));
}

void CController::EnterManualMode()
{
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    const CManualModeGuard manual(*m_pAnalyzer);
    for (;;) {
        m_pConsole->SetValveLine(m_pAnalyzer->GetValveState(eValveFill), m_pAnalyzer->GetValveState(eValveExpansion),
                                 m_pAnalyzer->GetValveState(eValveVent), m_pAnalyzer->GetValveState(eValveBypass));
        ShowCurrentPressure(true);
        // The overrange and the not-responding message take both lines.
        if (!m_pAnalyzer->IsPressureOutOfRange() && unit->IsAnswering())
            m_pConsole->SetLine(CControllerConsole::eLine1, Text(NNamedValues::eIdleManual), false);
        switch (static_cast<int>(m_pConsole->GetKey())) {
        case '7': m_pAnalyzer->ToggleValve(eValveFill); break;
        case '8': m_pAnalyzer->ToggleValve(eValveExpansion); break;
        case '9': m_pAnalyzer->ToggleValve(eValveVent); break;
        case '5': m_pAnalyzer->ToggleValve(eValveBypass); break;
        case eKeyNone: break;
        case eKeyFinish:
        case eKeyEscape: return;
        default: m_pConsole->Beep(1); break;
        }
        CTimer::SleepFor(cdManualPause);
    }
}

void CController::SetUp()
{
    SSetupOptions& setup = SSetupOptions::Instance();
    m_pAnalyzer->LoadVolumeCalibration(setup.m_sCalibrationData);
    if (setup.Edit(m_pConsole, m_pAnalyzer->GetAMControl()->GetChamberVolume()))
        m_pAnalyzer->SaveVolumeCalibration(setup.m_sCalibrationData);
}
