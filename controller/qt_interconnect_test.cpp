/*
 * Tests the keypad, the character display and its pixels, each until the technician presses ENTER.
 * EditOption offers the choices and DoInterconnectTest starts the item's test through
 * ChooseTestStep. Each test returns eKeyEnter, which passes back up through both, so finishing a
 * test also leaves the item; ESCAPE among the choices only starts them again.
 */
#include "controller/qt_interconnect_test.h"

#include "controller/qt_choice.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "frame/virtualconsole.h"

using namespace NNamedValues;

namespace {

constexpr double cdDisplayStepS = 0.5;
constexpr std::size_t ciLineWidth = 20;
// The keypad test's entry keeps this many characters before it is cut back to one line.
constexpr std::size_t ciKeypadEntryRoom = 320;

std::string Text(EValue id) { return String(id, CurrentLanguage()); }

// Gives the tail that fits on one line: of 25 characters the first 5 are dropped.
std::string LastLine(const std::string& text)
{
    return text.size() <= ciLineWidth ? text : text.substr(text.size() - ciLineWidth);
}

}  // namespace

char SQTInterconnectTest::KeyCharacter(int key)
{
    // Keys listed in the table show their own character; any other key code is taken as the
    // character itself.
    for (const SKeyCharacter& entry : casKeyCharacters)
        if (entry.m_iKey == key) return entry.m_chShown;
    return static_cast<char>(key);
}

SQTInterconnectTest::SQTInterconnectTest(CAnalyzer* analyzer)
    : m_tOption(eQTKeypad, eQTKeypad, eQTPixel), m_pAnalyzer(analyzer)
{
}

std::string SQTInterconnectTest::Title() const { return Text(eQTInterconnectTest); }

EKeyCode SQTInterconnectTest::EditOption(TFormattedValue<EValue> const& option, CControllerConsole* console)
{
    if (option.m_tValue < eQTKeypad || option.m_tValue > eQTPixel) return eKeyNone;
    for (;;) {
        // All three items share the serial test's pair of choices, one to leave and one to start.
        TFormattedValue<EValue> choice(eQTSerialNext, eQTSerialNext, eQTSerialTest);
        if (DoInterconnectTest(console, Text(option.m_tValue), choice, m_pAnalyzer, option.m_tValue) == eKeyEnter)
            return eKeyEnter;
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}

EKeyCode SQTInterconnectTest::DoInterconnectTest(CControllerConsole* console, const std::string& text,
                                                 TFormattedValue<EValue>& choice, CAnalyzer*, EValue item)
{
    return ChooseTestStep(console, text, choice, [&] {
        switch (item) {
        case eQTKeypad: return DoTestKeypad(console, text);
        case eQTDisplay: return DoTestDisplay(console, text);
        default: return DoTestPixel(console);
        }
    });
}

EKeyCode SQTInterconnectTest::DoTestKeypad(CControllerConsole* console, const std::string& text)
{
    std::string entry;
    // The entry grows to 321 characters before it is cut, so with one more reserved than the limit
    // the text need not be reallocated.
    entry.reserve(ciKeypadEntryRoom + 1);
    console->SetLines(text, entry, false);
    console->SetCursorPosition(1);
    console->ShowCursor();
    for (;;) {
        const EKeyCode key = console->GetKey();
        if (key == eKeyEnter) {
            console->HideCursor();
            return eKeyEnter;
        }
        if (key != eKeyNone) {
            entry += KeyCharacter(key);
            if (entry.size() > ciKeypadEntryRoom) entry = LastLine(entry);
            const std::string shown = LastLine(entry);
            console->SetLines(text, shown, false);
            // The cursor stands after the last character, at column 6 after five keys. From 20
            // characters on it stays at column 20 while the text scrolls left.
            console->SetCursorPosition(entry.size() < ciLineWidth ? static_cast<int>(entry.size()) + 1
                                                                  : static_cast<int>(ciLineWidth));
            console->ShowCursor();
        }
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}

EKeyCode SQTInterconnectTest::DoTestDisplay(CControllerConsole* console, const std::string& text)
{
    std::string shown;
    int code = ' ';
    while (console->GetKey() != eKeyEnter) {
        shown += static_cast<char>(code);
        shown = LastLine(shown);
        console->SetLines(text, shown, false);
        CTimer::SleepFor(cdDisplayStepS);
        // Runs through the codes 32 to 127 and starts again, one every half second, so a full
        // round of 96 takes at least 48 seconds.
        code = code >= 127 ? ' ' : code + 1;
    }
    return eKeyEnter;
}

EKeyCode SQTInterconnectTest::DoTestPixel(CControllerConsole* console)
{
    CConsoleBase* base = console->GetConsole();
    const std::string full(ciLineWidth, static_cast<char>(255));
    // The top line and the three lines below are saved before anything is overwritten, so the
    // screen can be put back afterwards.
    const std::string top = base->GetTopLine();
    const std::string lines[3] = {base->GetLine(0), base->GetLine(1), base->GetLine(2)};
    base->SetTopLine(full);
    for (unsigned line = 0; line < 3; ++line) base->SetLine(line, full);
    // The display is updated once all four lines are set, here and again after they are restored.
    base->UpdateDisplay();
    while (console->GetKey() != eKeyEnter) CTimer::SleepFor(cdDisplayStepS);
    for (unsigned line = 0; line < 3; ++line) base->SetLine(line, lines[line]);
    base->SetTopLine(top);
    base->UpdateDisplay();
    return eKeyEnter;
}
