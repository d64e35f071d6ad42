/*
 * Lets a technician switch the unit's LEDs and valves and watch its sensors through a text line
 * with a choice under it. EditOption sorts the item: LEDs go to EditLEDs, valves to EditValve, and
 * the two readings to ShowReadings. Both editors give RunChoices a callback that waits for keys in
 * EditSubMenu and acts on ENTER. The cycling flag and its timer belong to EditOption and are
 * passed down by reference, so a cycling valve goes on toggling in whichever key loop is waiting,
 * from one EditValve call to the next.
 */
#include "controller/qt_analysis_test.h"

#include "analysis/analyzer.h"
#include "foundation/units.h"
#include "frame/controller_console.h"

using namespace NNamedValues;

namespace {

constexpr double cdKeyPauseS = 0.2;
constexpr double cdValveRoundPauseS = 0.1;

std::string Text(EValue id) { return String(id, CurrentLanguage()); }

// Brings a value outside its own range back to the nearest bound, so that the text shown belongs
// to one of the offered choices.
EValue Held(const TFormattedValue<EValue>& choice)
{
    return std::max(choice.m_tMinimum, std::min(choice.m_tValue, choice.m_tMaximum));
}

void SetLEDs(CAMControlBase* unit, int mode, ELEDState state)
{
    // Mode 1 passes only this test and mode 2 only the next one; mode 3 passes both and sets the
    // two LEDs alike.
    if (mode != 2) unit->SetBusyLEDState(state);
    if (mode != 1) unit->SetPowerLEDState(state);
}

// The sub-choice an LED choice starts at: the one that changes the LED as it stands.
TFormattedValue<EValue> LEDSubChoice(EValue choice, CAMControlBase* unit, int mode)
{
    // In mode 3 the power LED's state stands for both LEDs.
    const ELEDState state = mode == 1 ? unit->GetBusyLEDState() : unit->GetPowerLEDState();
    if (choice == eQTLEDOnOff) return {state == eLEDOn ? eQTOff : eQTOn, eQTOn, eQTOff};
    return {state == eLEDBlink ? eQTStopBlink : eQTBlink, eQTBlink, eQTStopBlink};
}

// Offers first what changes the present state: eQTClose for an open valve, eQTStopCycle for a
// cycling one. The last two members of each result are the bounds of the pair.
TFormattedValue<EValue> ValveSubChoice(EValue choice, CAnalyzer* analyzer, EValve valve, bool cycling)
{
    if (choice == eQTValveOpenClose)
        return {analyzer->GetValveState(valve) == eValveOpen ? eQTClose : eQTOpen, eQTOpen, eQTClose};
    return {cycling ? eQTStopCycle : eQTCycle, eQTCycle, eQTStopCycle};
}

// The top level of an LED or valve item: the choice shown, NEXT steps into the sub-choices
// (subChoices runs them all and leaves the choice back at the first), idle runs on every round
// without a key. ENTER and finish store the choice and return; ESCAPE returns.
template <class FSubChoices, class FIdle>
EKeyCode RunChoices(CControllerConsole* console, const std::string& text, TFormattedValue<EValue>& choice,
                    FSubChoices subChoices, FIdle idle)
{
    // The walk uses a copy, so ESCAPE leaves the caller's choice as it was.
    TFormattedValue<EValue> shown = choice;
    console->SetLines(text, Text(Held(shown)), false);
    for (;;) {
        const EKeyCode key = console->GetKey();
        if (key == eKeyEnter || key == eKeyFinish) {
            choice = shown;
            return key;
        }
        if (key == eKeyEscape) return key;
        if (key != eKeyNext) {
            if (key == eKeyNone) idle();
            CTimer::SleepFor(cdKeyPauseS);
            continue;
        }
        StepOption(shown);
        // One NEXT at the top visits all the later choices in turn, because subChoices returns
        // only on the NEXT that leaves its sub-menu. The loop relies on StepOption wrapping from
        // the maximum to the minimum; without that it would not end.
        while (shown.m_tValue != shown.m_tMinimum) {
            subChoices(shown.m_tValue);
            StepOption(shown);
        }
        console->SetLines(text, Text(shown.m_tValue), false);
    }
}

EKeyCode ShowReadings(CControllerConsole* console, const std::string& text, bool pressure, CAnalyzer* analyzer)
{
    CAMControlBase* unit = analyzer->GetAMControl();
    auto read = [&] { return pressure ? double(unit->GetPressure(true)) : double(unit->GetTemperature()); };
    auto line = [&](double older, double newer) {
        if (pressure) return "o:" + DPressure(older).GetValueString(false) + " n:" + DPressure(newer).GetValueString(true);
        return "o: " + DTemperature(older).GetValueString(false) + " n: " + DTemperature(newer).GetValueString(true);
    };
    // Two readings are taken at once so that both columns hold a value before the timer first
    // expires.
    double older = read();
    double newer = read();
    std::string shown = line(older, newer);
    CTimer timer(2.0, 0.2, 0);
    timer.Reset();
    for (;;) {
        if (timer.IsExpired()) {
            // The newer reading moves to the older column: after 20 and 21, a reading of 22 shows
            // 21 as o and 22 as n.
            older = newer;
            newer = read();
            shown = line(older, newer);
        }
        // ENTER is the one key that ends the display; after anything else Edit is simply called
        // again.
        if (console->Edit(text, shown) == eKeyEnter) return eKeyEnter;
        timer.Sleep();
    }
}

}  // namespace

SQTAnalysisTest::SQTAnalysisTest(CAnalyzer* analyzer)
    : m_tOption(eQTStatusLED, eQTStatusLED, eQTBypassValve), m_pAnalyzer(analyzer)
{
}

TFormattedValue<EValue>& SQTAnalysisTest::IncrementOption(TFormattedValue<EValue>& option)
{
    return StepOption(option);
}

std::string SQTAnalysisTest::Title() const { return Text(eQTAnalysisTest); }

EKeyCode SQTAnalysisTest::EditOption(TFormattedValue<EValue> const& option, CControllerConsole* console)
{
    const EValue item = option.m_tValue;
    if (item < eQTStatusLED || item > eQTBypassValve) return eKeyNone;
    const std::string text = Text(item);
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    if (item <= eQTBothLEDs) {
        // Relies on the order of the enumerators: the items from eQTStatusLED up to eQTBothLEDs
        // give modes 1, 2 and 3.
        const int mode = item - eQTStatusLED + 1;
        if (item == eQTStatusLED) unit->SetBusyLEDState(eLEDOff);
        for (;;) {
            TFormattedValue<EValue> choice(eQTLEDNext, eQTLEDNext, eQTLEDBlink);
            // Only ENTER on eQTLEDNext leaves. ESCAPE and finish also return with that choice, but
            // the key differs, so the menu starts afresh.
            if (EditLEDs(console, text, choice, m_pAnalyzer, mode) == eKeyEnter && choice.m_tValue == eQTLEDNext) break;
            CTimer::SleepFor(cdKeyPauseS);
        }
        // Whatever was tried, the tested LEDs are left in a fixed state: busy off, power on.
        if (mode != 2) unit->SetBusyLEDState(eLEDOff);
        if (mode != 1) unit->SetPowerLEDState(eLEDOn);
        return eKeyEnter;
    }
    if (item == eQTTemperatureSensorValue || item == eQTTransducerValue)
        return ShowReadings(console, text, item == eQTTransducerValue, m_pAnalyzer);
    // The valve items must follow eQTFillValve in the same order as the EValve values, or the menu
    // text would name one valve and the code would drive another.
    const EValve valve = EValve(item - eQTFillValve);
    // Declared outside the loop so that a valve set cycling is still cycling when ESCAPE starts a
    // new round.
    bool cycling = false;
    CTimer timer(1.0, 0.1, 0);
    timer.Reset();
    for (;;) {
        TFormattedValue<EValue> choice(eQTValveNext, eQTValveNext, eQTValveCycle);
        if (EditValve(console, text, choice, m_pAnalyzer, valve, cycling, timer) == eKeyEnter &&
            choice.m_tValue == eQTValveNext)
            break;
        CTimer::SleepFor(cdValveRoundPauseS);
    }
    return eKeyEnter;
}

EKeyCode SQTAnalysisTest::EditLEDs(CControllerConsole* console, const std::string& text,
                                   TFormattedValue<EValue>& choice, CAnalyzer* analyzer, int mode)
{
    CAMControlBase* unit = analyzer->GetAMControl();
    // EditSubMenu wants a valve, a flag and a timer. With the flag false throughout, it touches
    // neither eValveFill nor the timer.
    bool cycling = false;
    CTimer timer(1.0, 0.1, 0);
    auto subChoices = [&](EValue shown) {
        TFormattedValue<EValue> sub = LEDSubChoice(shown, unit, mode);
        for (;;) {
            const EKeyCode key = EditSubMenu(console, text, sub, analyzer, eValveFill, cycling, timer);
            if (key == eKeyNext) return;
            // ESCAPE and finish do nothing inside a sub-choice; the same one is shown again.
            if (key != eKeyEnter) continue;
            switch (sub.m_tValue) {
            // After each action the opposite is put on display, so pressing ENTER repeatedly
            // switches back and forth.
            case eQTOn: SetLEDs(unit, mode, eLEDOn); sub.m_tValue = eQTOff; break;
            case eQTOff: SetLEDs(unit, mode, eLEDOff); sub.m_tValue = eQTOn; break;
            case eQTBlink: SetLEDs(unit, mode, eLEDBlink); sub.m_tValue = eQTStopBlink; break;
            // Stopping the blink turns the LED off; it does not bring back the state from before.
            default: SetLEDs(unit, mode, eLEDOff); sub.m_tValue = eQTBlink; break;
            }
        }
    };
    return RunChoices(console, text, choice, subChoices, [] {});
}

EKeyCode SQTAnalysisTest::EditValve(CControllerConsole* console, const std::string& text,
                                    TFormattedValue<EValue>& choice, CAnalyzer* analyzer, EValve valve,
                                    bool& cycling, CTimer& timer)
{
    CAMControlBase* unit = analyzer->GetAMControl();
    auto subChoices = [&](EValue shown) {
        TFormattedValue<EValue> sub = ValveSubChoice(shown, analyzer, valve, cycling);
        for (;;) {
            const EKeyCode key = EditSubMenu(console, text, sub, analyzer, valve, cycling, timer);
            if (key == eKeyNext) return;
            if (key != eKeyEnter) continue;
            switch (sub.m_tValue) {
            case eQTOpen:
                // Cycling ends before the valve is moved by hand, otherwise the next expiry would
                // toggle it away from the state just chosen.
                cycling = false;
                unit->OpenValve(valve, false);
                sub.m_tValue = eQTClose;
                break;
            case eQTClose:
                cycling = false;
                unit->CloseValve(valve, false);
                sub.m_tValue = eQTOpen;
                break;
            case eQTCycle:
                sub.m_tValue = eQTStopCycle;
                // The first toggle comes at once and the timer starts from there, so the next one
                // waits a full period. A valve already cycling is not toggled out of step.
                if (!cycling) {
                    cycling = true;
                    analyzer->ToggleValve(valve);
                    timer.Reset();
                }
                break;
            default:
                sub.m_tValue = eQTCycle;
                cycling = false;
                break;
            }
        }
    };
    // Keeps the valve cycling while the top level waits for a key; EditSubMenu does the same while
    // a sub-choice is shown.
    return RunChoices(console, text, choice, subChoices, [&] {
        if (cycling && timer.IsExpired()) analyzer->ToggleValve(valve);
    });
}

EKeyCode SQTAnalysisTest::EditSubMenu(CControllerConsole* console, const std::string& text,
                                      TFormattedValue<EValue>& choice, CAnalyzer* analyzer, EValve valve,
                                      bool& cycling, CTimer& timer)
{
    console->SetLines(text, Text(Held(choice)), false);
    for (;;) {
        const EKeyCode key = console->GetKey();
        if (key == eKeyEnter || key == eKeyFinish || key == eKeyNext || key == eKeyEscape) return key;
        // Toggling happens only in a round without a key, so a pressed key is dealt with first.
        if (key == eKeyNone && cycling && timer.IsExpired()) analyzer->ToggleValve(valve);
        CTimer::SleepFor(cdKeyPauseS);
    }
}
