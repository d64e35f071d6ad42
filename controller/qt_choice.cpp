/*
 * Runs the key loop that the CPU and interconnect tests share, with the step itself left to the
 * caller's run().
 */
#include "controller/qt_choice.h"

#include "foundation/timer.h"
#include "frame/controller_console.h"

using namespace NNamedValues;

EKeyCode ChooseTestStep(CControllerConsole* console, const std::string& text, TFormattedValue<EValue>& choice,
                        const std::function<EKeyCode()>& run)
{
    console->SetLines(text, String(choice.m_tValue, CurrentLanguage()), false);
    for (;;) {
        const EKeyCode key = console->GetKey();
        if (key == eKeyNext) {
            StepOption(choice);
            console->SetLines(text, String(choice.m_tValue, CurrentLanguage()), false);
        } else if (key == eKeyEscape) {
            return key;
        } else if (key == eKeyEnter || key == eKeyFinish) {
            if (choice.m_tValue == choice.m_tMinimum) return eKeyEnter;
            const EKeyCode left = run();
            // On eKeyNone the loop goes on without redrawing, so run()'s last text stays up until
            // NEXT. run() may also have changed the choice through the caller's reference.
            if (left != eKeyNone) return left;
        }
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}
