#pragma once
// The console of one unit slot: its three lines under the unit label, the prompts, messages and
// confirmations every operation uses, and the value editors that type into line 2.
//
// Every wait here polls the console beneath and sleeps between polls: the console never blocks
// in a read. Print screen and version are served inside GetKey, so they work during any prompt
// and never end one.

#include "foundation/date_and_time.h"
#include "foundation/formatted_value.h"
#include "foundation/message.h"
#include "foundation/named_values.h"
#include "foundation/tmtimer.h"
#include "frame/am_chain.h"
#include "frame/option_group.h"
#include "frame/virtualconsole.h"

#include <concepts>
#include <string>

// The valve states of a unit as a small plumbing picture: 7 blanks, fill, '-', expansion,
// bypass ('=' open), vent. Arguments in valve order (fill, expansion, vent, bypass).
std::string FormatValves(EValveState fill, EValveState expansion, EValveState vent,
                         EValveState bypass);

namespace NValueEntry {

// The value types whose editor is a number, date or time entry; texts and choices have
// overloads of their own, which these templates must never capture.
template <class T>
concept CEntryValue = std::same_as<T, double> || std::same_as<T, int> ||
                      std::same_as<T, CDate> || std::same_as<T, CTime>;

}  // namespace NValueEntry

class CControllerConsole {
public:
    // Display rows 2 to 4; row 1 is the unit label, kept by the console beneath.
    enum ELine : unsigned { eLine0 = 0, eLine1 = 1, eLine2 = 2 };

    explicit CControllerConsole(CConsoleBase* console);
    virtual ~CControllerConsole();
    CControllerConsole(const CControllerConsole&) = delete;
    CControllerConsole& operator=(const CControllerConsole&) = delete;

    // One key without waiting; eKeyNone when none is waiting, and after print screen and
    // version, which are served here.
    virtual EKeyCode GetKey();
    // The console beneath: its remote flag, unit label and front-end payloads.
    CConsoleBase* GetConsole() const { return m_pConsole; }
    // True while the front panel is in remote mode (a PC connected).
    bool IsRemote() const { return m_pConsole && m_pConsole->IsRemote(); }

    // Cursor on line 2. Column 0 means no cursor.
    void HideCursor();
    void ShowCursor();
    void SetCursorPosition(int column);
    // After an editor returns: 1 when nothing was typed (or the entry was cleared last).
    int GetCursorPosition() const { return m_iCursorColumn; }

    // Stores the line (padded to 20 when shorter) and hands it on; no refresh, cursor kept.
    void WriteLine(ELine line, const std::string& text, bool mark);
    void SetLine(ELine line, const std::string& text, bool mark);
    // Lines 1 and 2; line 0 is left alone.
    void SetLines(const std::string& line1, const std::string& line2, bool mark);
    void SetLines(const std::string& line0, const std::string& line1, const std::string& line2,
                  bool mark);
    void SetLineWithContext(const std::string& context, ELine line, const std::string& text,
                            bool mark);
    void Clear();
    // Overwrites the stored line from position on; a position past the line's end pads it.
    void Replace(ELine line, std::string text, unsigned position);
    const std::string& GetStoredLine(ELine line) const { return m_aszLine[line > eLine2 ? eLine2 : line]; }

    void SetMessage(const CMessage& message, bool mark);
    void SetMessageWithContext(const std::string& context, const CMessage& message, bool mark);
    // Shows the message for 5 s or until a key, which is used up.
    void SetMessageAndWait(const CMessage& message);

    // eKeyEnter, eKeyFinish or eKeyEscape; no time-out.
    EKeyCode ConfirmStartOperation(NNamedValues::EValue operation, const std::string& context);
    // True when ENTER came within 5 s.
    bool ConfirmCancelOperation(NNamedValues::EValue operation);

    void Beep(int count);
    // Beeps when it never beeped before or more than interval ms have passed since it did.
    void BeepAtInterval(CTimeInterval interval, int count);

    void SetValveLine(EValveState fill, EValveState expansion, EValveState vent,
                      EValveState bypass);
    void SetLineWithValves(EValveState fill, EValveState expansion, EValveState vent,
                           EValveState bypass, ELine line, const std::string& text, bool mark);
    void SetLinesWithValves(EValveState fill, EValveState expansion, EValveState vent,
                            EValveState bypass, const std::string& line1,
                            const std::string& line2, bool mark);

    // Value editors. Each returns the key that ended the entry, or eKeyNone after an error
    // message (the value then stays as it was). A display-only entry has no cursor, returns
    // NEXT and ignores character keys.
    template <NValueEntry::CEntryValue T>
    EKeyCode Edit(const std::string& prompt, TFormattedValue<T>* value, bool displayOnly);
    EKeyCode Edit(const std::string& prompt, TFormattedValue<std::string>* value,
                  bool displayOnly);
    // A code: line 2, the mirror and a print screen show '*' for each typed character, and
    // line 2 is blank once the entry ends. The value gets the typed text.
    EKeyCode EditCode(const std::string& prompt, TFormattedValue<std::string>* value);

    // Choice and group editors: prompt on line 1, the choice on line 2 (a group walk puts its
    // title on line 0). Keys are polled, 0.2 s apart after a key that does not end the edit.
    // A prompt and a text; one poll. Keys that mean nothing here beep.
    EKeyCode Edit(const std::string& prompt, const std::string& text);
    // An item with its mark ('*' in column 20); NEXT toggles it, unless locked.
    EKeyCode Edit(const std::string& prompt, const std::string& text, bool* mark, bool locked);
    // NEXT steps, '1'.. choose; with passOther a key that chooses nothing is returned unstored.
    EKeyCode Edit(const std::string& prompt, TFormattedValue<NNamedValues::EValue>* choice,
                  bool locked, bool passOther);
    // The insert names follow the nominal cell volume; an index outside the list becomes 0.
    EKeyCode EditSampleCup(const std::string& prompt, ESampleCup* insert, int nominalCellVolume);
    // No/Yes; Yes with fewer than 5 cycles is refused (eKeyNone, the option as it was).
    EKeyCode EditRunPrecision(const std::string& prompt,
                              TFormattedValue<NNamedValues::EValue>* option, int cycles);
    EKeyCode EditOptionGroup(CEditor& editor);
    EKeyCode EditQltyTestGroup(CQualityTestEditor& editor);
    // The printer filter the shared printer link names.
    EKeyCode EditPrinterDriver(const std::string& prompt);

    // Entry primitives on line 2.
    // The character a key types, or 0 when the entry refuses it.
    char ProcessCharacter(char key) const;
    // False: refused (the caller beeps).
    bool InsertCharacter(char key);
    // False: nothing to delete (the caller beeps).
    bool DeleteCharacter();
    void AdvanceCursor();
    void ClearEntry();
    bool EntryIsEmpty() const;
    // Numbers: false for an empty entry. Dates, times and texts: always true.
    bool GetValue(double* value) const;
    bool GetValue(int* value) const;
    bool GetValue(CDate* value) const;
    bool GetValue(CTime* value) const;
    bool GetValue(std::string* value) const;

private:
    template <class T>
    EKeyCode SubEdit(const std::string& prompt, TFormattedValue<T>* value, bool displayOnly);
    template <class T>
    EKeyCode AcceptEntry(TFormattedValue<T>* value, EKeyCode key, const std::string& startLine);
    template <class T>
    EKeyCode AcceptNumber(TFormattedValue<T>* value, EKeyCode key, const std::string& startLine);
    // Hands the shown 20 characters of line 2 to the console and refreshes.
    void ShowEntry();
    // The entry's width, never negative.
    std::size_t EntryWidth() const;
    void PrintScreen() const;
    // Line 2 as it may be shown: under a code entry, '*' for each typed character.
    std::string ShownEntryLine() const;
    void PrintVersion() const;

    CConsoleBase* m_pConsole;
    SFormat m_sFormat;
    std::string m_aszLine[3];
    int m_iCursorColumn;
    int m_iDecimalPointColumn;
    int m_iWindowOffset;
    bool m_fTextMode;
    bool m_fMasked = false;
    // Under a code entry: how many characters from the line's start were typed.
    std::size_t m_uiTyped = 0;
    CTimeTimer m_tBeepTimer;
};
