#pragma once
// Option groups walked by the console's group editor: each group of settings (and of the
// quality tests) says which options it has, how the cursor steps between them, how one is
// edited and what the group is called.

#include <cstdint>
#include <string>

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"

class CControllerConsole;

// The system's key code, one byte on the screen pipe (defined with the console).
enum EKeyCode : std::uint8_t;

// The chamber insert in use: 0 the whole cell, 1 and 2 the unit's inserts, the larger first.
enum ESampleCup : int {
    eSampleCupNone = 0,
    eSampleCupLarger = 1,
    eSampleCupSmaller = 2,
};

// The next id of a cursor, its minimum after its maximum.
inline TFormattedValue<NNamedValues::EValue>&
StepOption(TFormattedValue<NNamedValues::EValue>& option)
{
    if (option.m_tValue >= option.m_tMaximum)
        option.m_tValue = option.m_tMinimum;
    else
        option.m_tValue = static_cast<NNamedValues::EValue>(option.m_tValue + 1);
    return option;
}

// Holds no data and has no virtual destructor: the groups are parts of the settings model and
// are never deleted through this interface. The slot order is fixed.
class CEditor {
public:
    // The first and last option ids of the group (may depend on the settings).
    virtual NNamedValues::EValue GetFirstOption() const = 0;
    virtual NNamedValues::EValue GetLastOption() const = 0;

    // Moves the cursor to the next option to show and returns it: by default the next id, the
    // cursor's minimum after its maximum.
    virtual TFormattedValue<NNamedValues::EValue>&
    IncrementOption(TFormattedValue<NNamedValues::EValue>& option)
    {
        return StepOption(option);
    }

    // Edits the option the cursor names; returns the key code that ended the edit, or 255 for
    // an option id the group does not know.
    virtual EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                                 CControllerConsole* console) = 0;

    // The group's title in the current language.
    virtual std::string Title() const = 0;

protected:
    ~CEditor() = default;
};

// A group of the quality-test menu, walked as the option groups are. The slot order is fixed;
// the console touches no data of a group.
class CQualityTestEditor {
public:
    virtual NNamedValues::EValue GetFirstOption() const = 0;
    virtual NNamedValues::EValue GetLastOption() const = 0;

    // The next test id, the minimum after the maximum.
    virtual TFormattedValue<NNamedValues::EValue>&
    IncrementOption(TFormattedValue<NNamedValues::EValue>& option)
    {
        return StepOption(option);
    }

    // Shows and runs the test the cursor names; eKeyNone for an id the group does not hold.
    virtual EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option,
                                 CControllerConsole* console) = 0;

    virtual std::string Title() const = 0;

protected:
    ~CQualityTestEditor() = default;
};
