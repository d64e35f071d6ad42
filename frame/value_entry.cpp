// The value editors of the controller console: the entry buffer on line 2 with its cursor,
// decimal point and 20-column window, and the editors of numbers, dates, times and texts.

#include "foundation/timer.h"
#include "frame/controller_console.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace {

constexpr int ciWindowWidth = 20;
// The terminal's delete key, handled as BACKSPACE.
constexpr int ciKeyDelete = 127;
// The pause after every key the editor handled.
constexpr double cdKeyPause = 0.2;

bool IsPrintable(char c)
{
    const auto uc = static_cast<unsigned char>(c);
    return uc >= 32 && uc <= 126;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first character that is not a blank, as strtod and strtol skip them.
const char* SkipBlanks(const char* first, const char* last)
{
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r'))) {
        ++first;
    }
    return first;
}

// The entry and display format of a value: for numbers the one of the active unit.
template <class T>
SFormat EntryFormat(const TFormattedValue<T>& value)
{
    // In the alternate unit a number takes that unit's own format, so the typing rules match the
    // text shown.
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int>) {
        return value.IsAlternateUnitActive() ? value.GetFormat2() : value.GetFormat();
    } else {
        return value.GetFormat();
    }
}

template <class T>
std::string StartText(const TFormattedValue<T>& value)
{
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int>) {
        std::string text = value.Format(value.ConvertUnits(value.m_tValue), 0);
        if (!value.m_szUnit.empty()) {
            text.append(static_cast<std::size_t>(std::max(value.m_iBlanks, 0)), ' ');
            text += value.GetUnit();
        }
        return text;
    } else if constexpr (std::is_same_v<T, std::string>) {
        const std::size_t end = value.m_tValue.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : value.m_tValue.substr(0, end + 1);
    } else {
        return value.GetValueString();
    }
}

}  // namespace

// Returns the character to store for a key, or 0 to refuse it.
char CControllerConsole::ProcessCharacter(char key) const
{
    // Control codes, delete and every byte from 128 up (remote and front-end codes, Latin-1)
    // are refused, whatever the signedness of char.
    if (!IsPrintable(key)) {
        return 0;
    }
    if (key == '.') {
        // An entry with decimals takes one point and refuses a second while m_iDecimalPointColumn
        // is set. With precision 0 the point key stands for the format's entry character each
        // time.
        if (m_sFormat.m_iPrecision != 0 && m_iDecimalPointColumn != 0) {
            return 0;
        }
        return m_sFormat.m_chEntryCharacter;
    }
    // Letters pass in text mode with precision 0; a text format with another precision falls
    // through to the digit test.
    if (m_sFormat.m_iPrecision == 0 && m_fTextMode) {
        return key;
    }
    return IsDigit(key) ? key : 0;
}

// A negative width counts as 0, since the cast would otherwise turn it into a huge length.
std::size_t CControllerConsole::EntryWidth() const
{
    return static_cast<std::size_t>(std::max(m_sFormat.m_iWidth, 0));
}

// The stored line keeps the real characters; this copy gets the stars, one for each position up to
// m_uiTyped.
std::string CControllerConsole::ShownEntryLine() const
{
    std::string line = m_aszLine[eLine2];
    if (m_fMasked) {
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = i < m_uiTyped ? '*' : ' ';
    }
    return line;
}

void CControllerConsole::ShowEntry()
{
    const std::string line = ShownEntryLine();
    const auto offset = static_cast<std::size_t>(m_iWindowOffset);
    // substr throws when its start lies past the end, so such an offset gives an empty row
    // instead.
    m_pConsole->SetLine(eLine2, offset < line.size() ? line.substr(offset, ciWindowWidth)
                                                     : std::string());
    m_pConsole->UpdateDisplay();
}

// Stores one character at the cursor; false means the key was refused, and SubEdit beeps.
// Positions count from 1 as window offset plus cursor column: offset 5 and column 20 address
// line[24].
bool CControllerConsole::InsertCharacter(char key)
{
    if (m_iCursorColumn <= 0) {
        return false;
    }
    // The first character typed replaces the shown value, even when it is refused.
    if (m_iCursorColumn == 1) {
        ClearEntry();
    }
    // The key is judged after ClearEntry has reset the decimal point column, so a point typed
    // first is accepted even when the replaced value had one.
    const char c = ProcessCharacter(key);
    if (c == 0) {
        return false;
    }
    if (key == '.' && m_sFormat.m_iPrecision != 0) {
        m_iDecimalPointColumn = m_iCursorColumn;
    }
    std::string& line = m_aszLine[eLine2];
    const auto position = static_cast<std::size_t>(m_iWindowOffset + m_iCursorColumn);
    // An entry ends at its width; one without a width (no real value has none) at the window,
    // so that no stream of keys grows the line without bound.
    if (position > std::max<std::size_t>(EntryWidth(), ciWindowWidth)) {
        return false;
    }
    // The line grows only when the typing position lies past its end.
    if (line.size() < position) {
        line.resize(position, ' ');
    }
    line[position - 1] = c;
    m_uiTyped = position;
    // The cursor moves before the line is drawn, because AdvanceCursor may shift the window that
    // ShowEntry cuts out.
    AdvanceCursor();
    ShowEntry();
    return true;
}

// Closes the entry when its width or its decimals are used up. With width 8 and precision 2,
// typing 12.34 puts the point in column 3 and the 4 in column 5; 5 - 3 equals 2, so the cursor is
// hidden.
void CControllerConsole::AdvanceCursor()
{
    if (m_iWindowOffset + m_iCursorColumn == m_sFormat.m_iWidth) {
        HideCursor();
    } else if (m_iDecimalPointColumn != 0 &&
               m_iCursorColumn - m_iDecimalPointColumn == m_sFormat.m_iPrecision) {
        HideCursor();
    } else if (m_iCursorColumn >= ciWindowWidth) {
        // At the right edge the text scrolls and the cursor stays in column 20: after the 20th
        // character of a 30-wide entry the window shows positions 2 to 21.
        ++m_iWindowOffset;
    } else {
        ++m_iCursorColumn;
        ShowCursor();
    }
}

// Undoes AdvanceCursor by one step and blanks the position reached. A scrolled window moves back
// first, with the cursor kept in its column.
bool CControllerConsole::DeleteCharacter()
{
    std::string& line = m_aszLine[eLine2];
    if (m_iCursorColumn >= 2) {
        if (m_iWindowOffset != 0) {
            --m_iWindowOffset;
        } else {
            --m_iCursorColumn;
        }
    } else {
        // Nothing typed yet, or the entry closed: edit the shown value from its end.
        const std::size_t width = std::min(EntryWidth(), line.size());
        // The search ends at the entry width, so text beyond it is not taken for part of the
        // entry. Width 0 is kept apart because width - 1 would wrap around.
        const std::size_t last = line.find_last_not_of(' ', width == 0 ? 0 : width - 1);
        if (width != 0 && last != std::string::npos) {
            const int column = static_cast<int>(last) + 1;
            // A value ending at position 25 gives offset 5 and column 20, so its end is in view.
            m_iWindowOffset = std::max(column - ciWindowWidth, 0);
            m_iCursorColumn = column - m_iWindowOffset;
        }
    }
    if (m_iCursorColumn <= 0) {
        return false;
    }
    const auto position = static_cast<std::size_t>(m_iWindowOffset + m_iCursorColumn);
    if (line.size() < position) {
        line.resize(position, ' ');
    }
    line[position - 1] = ' ';
    m_uiTyped = position - 1;
    // With the point erased, ProcessCharacter accepts a new one.
    if (m_iCursorColumn == m_iDecimalPointColumn) {
        m_iDecimalPointColumn = 0;
    }
    ShowCursor();
    ShowEntry();
    return true;
}

// Blanks the entry's own width and leaves what follows it on the line. The cursor returns to
// column 1, where the next character typed starts a new entry.
void CControllerConsole::ClearEntry()
{
    std::string line = m_aszLine[eLine2];
    const std::size_t width = EntryWidth();
    // The fill below needs at least width characters to write into.
    if (line.size() < width) {
        line.resize(width, ' ');
    }
    std::fill_n(line.begin(), width, ' ');
    m_uiTyped = 0;
    WriteLine(eLine2, line, false);
    m_iCursorColumn = 1;
    m_iWindowOffset = 0;
    m_iDecimalPointColumn = 0;
    ShowCursor();
    m_pConsole->UpdateDisplay();
}

// Looks at the entry's width alone, so a unit shown behind it does not make a blank entry count as
// filled. With width 0 the entry is empty.
bool CControllerConsole::EntryIsEmpty() const
{
    const std::string& line = m_aszLine[eLine2];
    const std::size_t width = std::min(EntryWidth(), line.size());
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(width),
                       [](char c) { return c == ' '; });
}

// Read as strtod reads, but always with a decimal point whatever the process's locale.
bool CControllerConsole::GetValue(double* value) const
{
    if (EntryIsEmpty()) {
        return false;
    }
    const std::string& line = m_aszLine[eLine2];
    const char* last = line.data() + line.size();
    const char* first = SkipBlanks(line.data(), last);
    bool negative = false;
    // from_chars does not accept a leading plus sign, so the sign is taken off here and applied at
    // the end. Reading stops at the first character that cannot belong to the number, such as the
    // blank before a unit.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double read = 0;
    const std::from_chars_result result = std::from_chars(first, last, read);
    if (result.ec == std::errc::invalid_argument) {
        read = 0;
    } else if (result.ec == std::errc::result_out_of_range) {
        // from_chars stores nothing for a number too large for a double; HUGE_VAL takes its place,
        // for the limit check in AcceptNumber to judge.
        read = HUGE_VAL;
    }
    *value = negative ? -read : read;
    return true;
}

bool CControllerConsole::GetValue(int* value) const
{
    if (EntryIsEmpty()) {
        return false;
    }
    const std::string& line = m_aszLine[eLine2];
    const char* last = line.data() + line.size();
    const char* first = SkipBlanks(line.data(), last);
    if (first != last && *first == '+') {
        ++first;
    }
    int read = 0;
    const std::from_chars_result result = std::from_chars(first, last, read, 10);
    if (result.ec == std::errc::invalid_argument) {
        read = 0;
    } else if (result.ec == std::errc::result_out_of_range) {
        // An overflowing entry is held at the nearest end of int, so 99999999999 reads as INT_MAX.
        // The pointer still stands on the minus sign, if there is one, since from_chars leaves it
        // where it was.
        read = *first == '-' ? INT_MIN : INT_MAX;
    }
    *value = read;
    return true;
}

// Returns true for unusable text as well; AcceptEntry checks the date itself.
bool CControllerConsole::GetValue(CDate* value) const
{
    *value = CDate(m_aszLine[eLine2]);
    return true;
}

bool CControllerConsole::GetValue(CTime* value) const
{
    *value = CTime(m_aszLine[eLine2]);
    return true;
}

bool CControllerConsole::GetValue(std::string* value) const
{
    *value = m_aszLine[eLine2];
    return true;
}

template <NValueEntry::CEntryValue T>
EKeyCode CControllerConsole::Edit(const std::string& prompt, TFormattedValue<T>* value,
                                  bool displayOnly)
{
    m_fTextMode = false;
    return SubEdit(prompt, value, displayOnly);
}

EKeyCode CControllerConsole::Edit(const std::string& prompt, TFormattedValue<std::string>* value,
                                  bool displayOnly)
{
    m_fTextMode = true;
    return SubEdit(prompt, value, displayOnly);
}

// Edits a local, initially empty entry, so the caller's value changes only on ENTER or FINISH and
// an earlier code is not shown.
EKeyCode CControllerConsole::EditCode(const std::string& prompt, TFormattedValue<std::string>* value)
{
    m_fTextMode = true;
    m_fMasked = true;
    m_uiTyped = 0;
    // Masked also if the value came with a text: none of it counts as typed.
    TFormattedValue<std::string> entry(std::string(), value->GetFormat().m_iWidth,
                                       value->GetFormat().m_iPrecision,
                                       value->GetFormat().m_chEntryCharacter);
    const EKeyCode key = SubEdit(prompt, &entry, false);
    if (key == eKeyEnter || key == eKeyFinish) value->m_tValue = entry.m_tValue;
    m_fMasked = false;
    m_uiTyped = 0;
    WriteLine(eLine2, std::string(), false);
    HideCursor();
    m_pConsole->UpdateDisplay();
    return key;
}

// Shows the value and handles keys until one ends the edit. The format is set first because the
// insert, delete and clear steps all work from m_sFormat. The value is written by AcceptEntry
// alone, so ESCAPE leaves it as it was.
template <class T>
EKeyCode CControllerConsole::SubEdit(const std::string& prompt, TFormattedValue<T>* value,
                                     bool displayOnly)
{
    m_sFormat = EntryFormat(*value);
    WriteLine(eLine1, prompt, false);
    WriteLine(eLine2, StartText(*value), false);
    // Read back from the stored line, so that AcceptNumber compares two texts that both went
    // through WriteLine.
    const std::string startLine = m_aszLine[eLine2];
    const std::size_t point = startLine.find('.');
    // Columns count from 1: in "12.50" the point is found at index 2 and kept as column 3.
    m_iDecimalPointColumn = point == std::string::npos ? 0 : static_cast<int>(point) + 1;
    m_iWindowOffset = 0;
    if (displayOnly) {
        // No cursor, also where an earlier entry left one on.
        HideCursor();
    } else {
        m_iCursorColumn = 1;
        ShowCursor();
    }
    m_pConsole->UpdateDisplay();

    for (;;) {
        const EKeyCode key = GetKey();
        switch (static_cast<int>(key)) {
        case eKeyEnter:
        case eKeyFinish:
            // A refused entry ends the edit too: after its message AcceptEntry returns eKeyNone
            // with the value unchanged, and the caller has to handle that key.
            return AcceptEntry(value, key, startLine);
        case eKeyEscape:
            return key;
        case eKeyNext:
            // Without editing, NEXT goes back to the caller; during an edit it deletes like
            // BACKSPACE.
            if (displayOnly) {
                return key;
            }
            if (!DeleteCharacter()) {
                Beep(1);
            }
            break;
        case eKeyBackspace:
        case ciKeyDelete:
            if (!DeleteCharacter()) {
                Beep(1);
            }
            break;
        case eKeyClear:
            ClearEntry();
            break;
        case eKeyNone:
            break;
        default:
            if (displayOnly) {
                continue;
            }
            if (!InsertCharacter(static_cast<char>(key))) {
                Beep(1);
            }
            break;
        }
        // Reached on eKeyNone as well, so a GetKey that returns at once does not make the loop
        // spin.
        CTimer::SleepFor(cdKeyPause);
    }
}

// Checks the entry against the limits in the primary unit, then stores it in that unit. A blank
// entry is accepted and keeps the old value.
template <class T>
EKeyCode CControllerConsole::AcceptNumber(TFormattedValue<T>* value, EKeyCode key,
                                          const std::string& startLine)
{
    T read{};
    if (!GetValue(&read)) {
        return key;
    }
    // The limits of the moment, class-wide ones included, in a copy of plain fields.
    const TFormattedValue<T> limits(*value);
    // Converting 1 yields the factor from the primary to the shown unit: with a factor of 2.0, an
    // entry of 5 is 2.5 in the primary unit. A factor of 0 cannot be divided by and counts as out
    // of range.
    const T factor = limits.ConvertUnits(T{1});
    bool inRange = false;
    if (factor != T{0}) {
        const T primary = read / factor;
        inRange = limits.GetMinimum() <= primary && primary <= limits.GetMaximum();
    }
    if (!inRange) {
        // The message gives the limits in the unit the user typed in.
        const std::string detail = limits.Format(limits.ConvertUnits(limits.GetMinimum()), 0) +
                                   " -> " +
                                   limits.Format(limits.ConvertUnits(limits.GetMaximum()), 0);
        SetMessageAndWait(CError(NNamedValues::eErrUser, NNamedValues::eOutOfRange, detail, false));
        return eKeyNone;
    }
    // An untouched entry keeps the value exactly: the shown text is rounded to the display
    // precision and, in the alternate unit, converted there and back.
    if (m_aszLine[eLine2] != startLine) {
        const T ownFactor = value->ConvertUnits(T{1});
        // A value of 1.23456 shown as 1.23 stays 1.23456 if untouched; reading it back here would
        // make it 1.23.
        value->m_tValue = ownFactor != T{0} ? read / ownFactor : read;
    }
    return key;
}

// Numbers are checked against limits, texts are taken as they stand, and a date or time must be
// both valid and in range before it replaces the value.
template <class T>
EKeyCode CControllerConsole::AcceptEntry(TFormattedValue<T>* value, EKeyCode key,
                                         const std::string& startLine)
{
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int>) {
        return AcceptNumber(value, key, startLine);
    } else if constexpr (std::is_same_v<T, std::string>) {
        GetValue(&value->m_tValue);
        return key;
    } else {
        T read;
        GetValue(&read);
        if (read.IsValid() && read.IsInRange()) {
            value->m_tValue = read;
            return key;
        }
        constexpr NNamedValues::EValue eMessage =
            std::is_same_v<T, CDate> ? NNamedValues::eInvalidDate : NNamedValues::eInvalidTime;
        SetMessageAndWait(CError(NNamedValues::eErrUser, eMessage, std::string(), false));
        return eKeyNone;
    }
}

// The template bodies are in this source file, so each type that other sources edit needs its
// instantiation here. Text has an ordinary overload and needs none.
template EKeyCode CControllerConsole::Edit<double>(const std::string&, TFormattedValue<double>*,
                                                   bool);
template EKeyCode CControllerConsole::Edit<int>(const std::string&, TFormattedValue<int>*, bool);
template EKeyCode CControllerConsole::Edit<CDate>(const std::string&, TFormattedValue<CDate>*,
                                                  bool);
template EKeyCode CControllerConsole::Edit<CTime>(const std::string&, TFormattedValue<CTime>*,
                                                  bool);
