/*
 * Declares the test group that the quality-test menu holds by value and passes to the console's
 * group editor. EditOption is the instance's way in, overriding the base's hook; the tests are
 * static, work on the console they are given and answer with a key code. The instance's state is
 * the option and a borrowed analyzer pointer, both copied when the menu saves and restores itself.
 */
#pragma once
// The "Interconnect Test" group: the front panel's keys, its character set and its pixels,
// through the unit's console.

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "frame/option_group.h"
#include "frame/virtualconsole.h"

#include <string>

class CAnalyzer;
class CControllerConsole;

struct SQTInterconnectTest : public CQualityTestEditor {
    // The character the keypad test shows for a key; any other code stands for itself.
    struct SKeyCharacter {
        int m_iKey;
        char m_chShown;
    };
    // Each letter occurs once in the table: 'C' belongs to calibrate, and clear has 'L'.
    static constexpr SKeyCharacter casKeyCharacters[] = {
        {eKeyAnalyze, 'A'}, {eKeyCalibrate, 'C'}, {eKeyPrint, 'P'}, {eKeyReview, 'R'},
        {eKeyTransmit, 'T'}, {eKeySetup, 'S'},   {eKeyFinish, 'V'}, {eKeyClear, 'L'},
        {eKeyManual, 'M'},  {eKeyZero, 'Z'},     {eKeyEscape, 'E'},
    };
    static char KeyCharacter(int key);

    explicit SQTInterconnectTest(CAnalyzer* analyzer);

    NNamedValues::EValue GetFirstOption() const override { return NNamedValues::eQTKeypad; }
    NNamedValues::EValue GetLastOption() const override { return NNamedValues::eQTPixel; }
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option, CControllerConsole* console) override;
    std::string Title() const override;

    // Being static, it sees no members: the option and the analyzer have to come in as arguments.
    static EKeyCode DoInterconnectTest(CControllerConsole* console, const std::string& text,
                                       TFormattedValue<NNamedValues::EValue>& choice, CAnalyzer* analyzer,
                                       NNamedValues::EValue item);
    static EKeyCode DoTestKeypad(CControllerConsole* console, const std::string& text);
    static EKeyCode DoTestDisplay(CControllerConsole* console, const std::string& text);
    static EKeyCode DoTestPixel(CControllerConsole* console);

    TFormattedValue<NNamedValues::EValue> m_tOption;
    CAnalyzer* m_pAnalyzer;
};
