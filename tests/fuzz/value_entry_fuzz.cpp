// Key codes from the screen pipe (keypad, terminal, remote services) typed into the value
// editors. The first byte picks the entry (bits 0-2) and display-only (bit 3); the rest are the
// keys. Print screen and version are left out: they write job files, not the entry.
#include "foundation/units.h"
#include "frame/controller_console.h"
#include "platform/host/sandbox.h"
#include "support/scripted_console.h"
#include "support/unit_choices.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Fault(const char* what)
{
    std::fprintf(stderr, "value entry: %s\n", what);
    std::abort();
}

// Holds after an edit, whatever keys were typed. The stored entry line may be longer than the 20
// characters of the display, up to longest, while the lines shown are exactly 20.
void CheckScreen(const CControllerConsole& console, const CScriptedConsole& screen,
                 std::size_t longest)
{
    const std::string& entry = console.GetStoredLine(CControllerConsole::eLine2);
    if (entry.size() < 20 || entry.size() > longest) Fault("entry line of a wrong length");
    // Position 20, one past the last of columns 0 to 19, is allowed for the console's own cursor;
    // a cursor visible on the screen must stay within column 19, as checked below.
    if (console.GetCursorPosition() < 0 || console.GetCursorPosition() > 20)
        Fault("cursor outside the window");
    for (unsigned line = 0; line < 3; ++line) {
        if (screen.Line(line).size() != 20) Fault("a shown line not 20 characters");
    }
    if (screen.CursorVisible() && (screen.CursorLine() != 2 || screen.CursorColumn() > 19))
        Fault("cursor outside line 2");
}

template <class V>
void RunNumber(CControllerConsole& console, CScriptedConsole& screen, V& value, bool displayOnly)
{
    const auto before = value.m_tValue;
    const EKeyCode key = console.Edit("Value:", &value, displayOnly);
    CheckScreen(console, screen, 40);
    // An unchanged value needs no further check, whichever key ended the edit. Past this point the
    // edit has stored something, which only ENTER or finish may do.
    if (value.m_tValue == before) return;
    if (key != eKeyEnter && key != eKeyFinish) Fault("a value changed without ENTER or finish");
    // Limits are compared in the shown unit; allow for the division back to the primary one.
    const double slack = 1e-9 * (1.0 + std::abs(static_cast<double>(value.GetMaximum())));
    // For a maximum of 100 the slack is 1e-9 * 101, about 0.0000001, so only rounding gets
    // through.
    if (value.m_tValue < value.GetMinimum() - slack || value.m_tValue > value.GetMaximum() + slack)
        Fault("a value stored outside its limits");
}

template <class V>
void RunDateOrTime(CControllerConsole& console, CScriptedConsole& screen, V& value,
                   bool displayOnly)
{
    const auto before = value.m_tValue;
    console.Edit("Value:", &value, displayOnly);
    CheckScreen(console, screen, 20);
    // Either the old value still stands or the new one is both valid and in range. The key that
    // ended the edit is not looked at here, unlike for numbers and texts.
    if (!(value.m_tValue == before) && !(value.m_tValue.IsValid() && value.m_tValue.IsInRange()))
        Fault("an invalid date or time stored");
}

template <class V>
void RunText(CControllerConsole& console, CScriptedConsole& screen, V& value, bool displayOnly)
{
    const std::string before = value.m_tValue;
    const EKeyCode key = console.Edit("Value:", &value, displayOnly);
    const std::size_t width = static_cast<std::size_t>(value.GetFormat().m_iWidth);
    // The limit is the text's own width but at least the display's 20: a width of 15 gives 20, a
    // width of 40 gives 40.
    CheckScreen(console, screen, width > 20 ? width : 20);
    if (value.m_tValue != before && key != eKeyEnter && key != eKeyFinish)
        Fault("a text changed without ENTER or finish");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    NPlatform::Host::CVirtualTime time;
    CUnitChoices units;
    units.m_ePressureUnit = NNamedValues::ePressureUnitKPag;
    CScriptedConsole screen;
    CControllerConsole console(&screen);
    for (std::size_t i = 1; i < size; ++i) {
        const int key = data[i];
        // The two left-out keys become eKeyNone instead of being dropped, so each input byte after
        // the first still queues one key.
        screen.Key(key == eKeyPrintScreen || key == eKeyVersion ? eKeyNone : key);
    }
    // Every editor ends at ESCAPE, so the keys always run out.
    screen.Key(eKeyEscape);

    // A first byte of 11 (binary 1011), for example, has bit 3 set and 3 in its low bits: the date
    // entry, display only.
    const bool displayOnly = (data[0] & 8) != 0;
    DMass mass(12.5);
    DPressure pressure(10);
    ICycleCount cycles(5);
    TFormattedValue<CDate> date(CDate("15/06/25"));
    TFormattedValue<CTime> timeOfDay(CTime(8, 5, 0));
    SZDescription description("Sample");
    SZIPAddress address("192.168.0.1");
    SZEMailAddress mail("someone@example.com");
    // An edit can end, at ENTER for instance, with keys still queued. The same entry is then
    // opened again on the value the last edit left, until the queue is empty.
    while (screen.KeysLeft()) {
        switch (data[0] & 7) {
        case 0: RunNumber(console, screen, mass, displayOnly); break;
        case 1: RunNumber(console, screen, pressure, displayOnly); break;
        case 2: RunNumber(console, screen, cycles, displayOnly); break;
        case 3: RunDateOrTime(console, screen, date, displayOnly); break;
        case 4: RunDateOrTime(console, screen, timeOfDay, displayOnly); break;
        case 5: RunText(console, screen, description, displayOnly); break;
        case 6: RunText(console, screen, address, displayOnly); break;
        // Three bits give 0 to 7, so this case stands for 7 alone.
        default: RunText(console, screen, mail, displayOnly); break;
        }
    }
    return 0;
}
