// The console's editors of choices (named values, inserts, marks, printer filters) and the walk
// through a group of options.

#include "foundation/message.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "frame/printer.h"

#include <algorithm>
#include <iterator>
#include <list>

using namespace NNamedValues;

namespace {

// The pause after a key that does not end an editor, and after an empty poll.
constexpr double cdKeyPause = 0.2;
// An id beyond every option's, so that the walk's cursor never wraps.
constexpr EValue ceBeyondAllOptions = static_cast<EValue>(4703);

void Pause() { CTimer::SleepFor(cdKeyPause); }

std::string Text(EValue value) { return String(value, eCurrentLanguage); }

// Steps to the next id and wraps from the maximum to the minimum. With a range of 40 to 42, 41
// gives 42 and 42 gives 40. The comparison is >=, so a value already above the range comes back to
// the minimum instead of climbing further.
EValue NextChoice(const TFormattedValue<EValue>& choice)
{
    return choice.m_tValue >= choice.m_tMaximum ? choice.m_tMinimum
                                                : static_cast<EValue>(choice.m_tValue + 1);
}

// The inserts a cell size offers, as a list of consecutive ids.
struct SInsertList {
    int m_iNominalCellVolume;
    EValue m_eFirst;
    EValue m_eLast;
};

// Each row must name ids that follow one another without a gap, because EditSampleCup turns an
// insert index into an id by adding it to the first one. A cell volume without a row offers a
// single choice.
constexpr SInsertList casInsertLists[] = {
    {1, eSmallCellInsertNone, eSmallCellInsert0_1},
    {10, eMediumCellInsertNone, eMediumCellInsert1_0},
    {100, eLargeCellInsertNone, eLargeCellInsert10},
    {2000, eZeroTypeNone, eZeroTypeSmall},
};

// Shows the group's title, then edits one option after another, with the option's id as the
// cursor. ENTER moves on, while FINISH and ESCAPE leave the walk at once with that key. After any
// other key the cursor stays and the same option is edited again; this is how an option is
// repeated when its editor returns eKeyNone for a refused value.
template <class TGroup>
EKeyCode WalkGroup(CControllerConsole& console, TGroup& group)
{
    console.SetLine(CControllerConsole::eLine0, group.Title(), false);
    TFormattedValue<EValue> option(group.GetFirstOption(), group.GetFirstOption(),
                                   ceBeyondAllOptions);
    for (;;) {
        const EKeyCode key = group.EditOption(option, &console);
        switch (key) {
        case eKeyFinish:
        case eKeyEscape:
            return key;
        case eKeyEnter:
            // Tested before the increment, so that the cursor does not run past the last option.
            if (option.m_tValue == group.GetLastOption()) return eKeyEnter;
            group.IncrementOption(option);
            break;
        default:
            break;
        }
    }
}

}  // namespace

// Draws both lines and polls once, so a caller that waits for a key must call it in a loop and
// gets eKeyNone when none is there. A key that beeps is still returned.
EKeyCode CControllerConsole::Edit(const std::string& prompt, const std::string& text)
{
    m_iWindowOffset = 0;
    SetLines(prompt, text, false);
    const EKeyCode key = GetKey();
    if (key == eKeyNext || key == eKeyFinish || key == eKeyClear || key == eKeyEscape) Beep(1);
    return key;
}

// The mark is changed in the caller's variable as soon as NEXT is pressed, and the call returns
// then. An ESCAPE in a later call therefore does not undo it. A locked item ignores NEXT and other
// character keys without a beep.
EKeyCode CControllerConsole::Edit(const std::string& prompt, const std::string& text, bool* mark,
                                  bool locked)
{
    m_iWindowOffset = 0;
    SetLine(eLine1, prompt, *mark);
    SetLine(eLine2, text, false);
    for (;;) {
        const EKeyCode key = GetKey();
        switch (key) {
        case eKeyEnter:
        case eKeyFinish:
        case eKeyEscape:
            return key;
        case eKeyNext:
            if (!locked) {
                *mark = !*mark;
                SetLine(eLine1, prompt, *mark);
                return key;
            }
            break;
        case eKeyNone:
            break;
        default:
            if (!locked) Beep(1);
            break;
        }
        Pause();
    }
}

// Works on a copy, so ESCAPE leaves the caller's choice as it was; ENTER and FINISH store the
// copy, even when locked.
EKeyCode CControllerConsole::Edit(const std::string& prompt, TFormattedValue<EValue>* choice,
                                  bool locked, bool passOther)
{
    m_iWindowOffset = 0;
    TFormattedValue<EValue> value = *choice;
    // Text needs an id from the list. The clamped value is also what ENTER stores: with a range of
    // 40 to 42, a choice of 0 is shown and stored as 40. The minimum must not exceed the maximum.
    value.m_tValue = std::clamp(value.m_tValue, value.m_tMinimum, value.m_tMaximum);
    SetLines(prompt, Text(value.m_tValue), false);
    for (;;) {
        const EKeyCode key = GetKey();
        switch (key) {
        case eKeyEnter:
        case eKeyFinish:
            *choice = value;
            return key;
        case eKeyEscape:
            return key;
        case eKeyNone:
            break;
        case eKeyNext:
            if (locked) continue;
            value.m_tValue = NextChoice(value);
            SetLine(eLine2, Text(value.m_tValue), false);
            break;
        default:
            if (locked) break;
            // The key '1' stands for the minimum. With a range of 40 to 42 the bound is '1' + 2,
            // so '1' to '3' are taken and '3' gives 40 + 2 = 42; '4' falls through to the branches
            // below.
            if (key > '0' && key <= '1' + (value.m_tMaximum - value.m_tMinimum)) {
                value.m_tValue = static_cast<EValue>(value.m_tMinimum + (key - '1'));
                SetLine(eLine2, Text(value.m_tValue), false);
            } else if (passOther) {
                // The copy is dropped here, so steps made with NEXT before this key are lost to
                // the caller.
                return key;
            } else {
                Beep(1);
            }
            break;
        }
        Pause();
    }
}

// Translates the insert index into an id of the list for this cell volume, lets the choice editor
// work on ids, and translates the result back. For volume 10 and index 1 the editor starts on
// eMediumCellInsertNone + 1, and subtracting eMediumCellInsertNone gives the index again.
EKeyCode CControllerConsole::EditSampleCup(const std::string& prompt, ESampleCup* insert,
                                           int nominalCellVolume)
{
    EValue first = eParityNone;  // "None" alone
    EValue last = eParityNone;
    for (const SInsertList& list : casInsertLists) {
        if (list.m_iNominalCellVolume == nominalCellVolume) {
            first = list.m_eFirst;
            last = list.m_eLast;
        }
    }
    // An index outside the list (also a negative one) starts on the whole cell.
    const int count = last - first + 1;
    const int start = *insert >= 0 && *insert < count ? *insert : 0;
    TFormattedValue<EValue> choice(static_cast<EValue>(first + start), first, last);
    // After ESCAPE the choice still holds its starting id, so the index is written back unchanged,
    // except that one outside the list has become 0.
    const EKeyCode key = Edit(prompt, &choice, false, false);
    *insert = static_cast<ESampleCup>(choice.m_tValue - first);
    return key;
}

// Edits a copy, like the choice editor, but checks the cycles when the entry is accepted, not
// while stepping. Yes can therefore be shown with too few cycles and is refused on ENTER or
// FINISH.
EKeyCode CControllerConsole::EditRunPrecision(const std::string& prompt,
                                              TFormattedValue<EValue>* option, int cycles)
{
    m_iWindowOffset = 0;
    TFormattedValue<EValue> value = *option;
    SetLines(prompt, Text(value.m_tValue), false);
    for (;;) {
        const EKeyCode key = GetKey();
        switch (key) {
        case eKeyEscape:
            return key;
        case eKeyNext:
            value.m_tValue = NextChoice(value);
            SetLine(eLine2, Text(value.m_tValue), false);
            break;
        case eKeyEnter:
        case eKeyFinish:
            // Run precision compares the last five results: Yes needs five cycles. A refused
            // Yes leaves the option as it was.
            if (value.m_tValue == 1 && cycles < 5) {
                SetMessageAndWait(CError(eErrUser, eCyclesMustBeAtLeast5, "", false));
                return eKeyNone;
            }
            *option = value;
            return key;
        case eKeyNone:
            break;
        default:
            // The ids of No and Yes are taken to be 0 and 1: '1' gives 0 and '2' gives 1, whatever
            // the option's minimum is.
            if (key == '1' || key == '2') {
                value.m_tValue = static_cast<EValue>(key - '1');
                SetLine(eLine2, Text(value.m_tValue), false);
            } else {
                Beep(1);
            }
            break;
        }
        Pause();
    }
}

EKeyCode CControllerConsole::EditOptionGroup(CEditor& editor) { return WalkGroup(*this, editor); }

EKeyCode CControllerConsole::EditQltyTestGroup(CQualityTestEditor& editor)
{
    return WalkGroup(*this, editor);
}

EKeyCode CControllerConsole::EditPrinterDriver(const std::string& prompt)
{
    m_iWindowOffset = 0;
    CPrinter printer;
    const std::list<std::string> drivers = printer.GetDrivers();
    if (drivers.empty()) {
        SetMessageAndWait(CError(eErrSystem, eNoPrinterDriversFound, "", false));
        // ENTER, not eKeyNone, because a caller that repeats the option on eKeyNone, as WalkGroup
        // does, would never get past it.
        return eKeyEnter;
    }
    auto shown = std::find(drivers.begin(), drivers.end(), printer.GetCurrentDriver());
    if (shown == drivers.end()) {
        SetMessageAndWait(CError(eErrSystem, ePrinterDriverNotFound, "", false));
        shown = drivers.begin();
    }
    // Drawn after the message about an unknown driver, which used the same two lines.
    SetLines(prompt, *shown, false);
    for (;;) {
        const EKeyCode key = GetKey();
        switch (key) {
        case eKeyEnter:
        case eKeyFinish:
            // A link that could not be made is reported, not shown as done.
            if (!printer.SetDriver(*shown)) {
                SetMessageAndWait(CError(eErrSystem, ePrinterDriverNotFound, "", false));
                return eKeyNone;
            }
            return key;
        case eKeyEscape:
            return key;
        case eKeyNext:
            // The list is not empty at this point, so its beginning is a driver that can be shown.
            if (++shown == drivers.end()) shown = drivers.begin();
            SetLine(eLine2, *shown, false);
            break;
        case eKeyNone:
            break;
        default:
            Beep(1);
            break;
        }
        Pause();
    }
}
