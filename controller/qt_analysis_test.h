#pragma once
// The "Analysis Test" group of the quality-test menu: the unit's two LEDs, its temperature and
// pressure readings and its four valves, each item left only with "Next".

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/am_chain.h"
#include "frame/option_group.h"
#include "frame/virtualconsole.h"

#include <string>

class CAnalyzer;
class CControllerConsole;

struct SQTAnalysisTest : public CQualityTestEditor {
    explicit SQTAnalysisTest(CAnalyzer* analyzer);

    NNamedValues::EValue GetFirstOption() const override { return NNamedValues::eQTStatusLED; }
    NNamedValues::EValue GetLastOption() const override { return NNamedValues::eQTBypassValve; }
    TFormattedValue<NNamedValues::EValue>& IncrementOption(TFormattedValue<NNamedValues::EValue>& option) override;
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option, CControllerConsole* console) override;
    std::string Title() const override;

    // mode: 1 the status (busy) LED, 2 the power LED, 3 both.
    static EKeyCode EditLEDs(CControllerConsole* console, const std::string& text,
                             TFormattedValue<NNamedValues::EValue>& choice, CAnalyzer* analyzer, int mode);
    static EKeyCode EditValve(CControllerConsole* console, const std::string& text,
                              TFormattedValue<NNamedValues::EValue>& choice, CAnalyzer* analyzer, EValve valve,
                              bool& cycling, CTimer& timer);
    // One sub-choice; while no key comes and cycling is on, the valve toggles as the timer expires.
    static EKeyCode EditSubMenu(CControllerConsole* console, const std::string& text,
                                TFormattedValue<NNamedValues::EValue>& choice, CAnalyzer* analyzer, EValve valve,
                                bool& cycling, CTimer& timer);

    TFormattedValue<NNamedValues::EValue> m_tOption;
    CAnalyzer* m_pAnalyzer;
};
