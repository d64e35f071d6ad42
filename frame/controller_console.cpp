/*
 * Keeps the text of a unit slot's three lines and passes each change to the console beneath, which
 * does the drawing. Text goes through WriteLine, which stores and hands on without a refresh; the
 * public setters build on it and refresh once after their last line. Keys come in through GetKey,
 * which serves the two print keys itself, so the waiting loops see them as no key. The stored
 * lines are also the source for a print screen, so text sent past WriteLine would be absent from
 * it.
 */
#include "frame/controller_console.h"

#include "foundation/timer.h"
#include "frame/serial_transmit.h"

#include <ostream>

using NNamedValues::eCurrentLanguage;

namespace {

const std::string s_szBlankLine(20, ' ');

// Must stay equal to the length of s_szBlankLine, which Clear and the constructor use as a full
// line.
constexpr std::size_t ciLineWidth = 20;

std::string Text(NNamedValues::EValue id)
{
    return NNamedValues::String(id, eCurrentLanguage);
}

char ValveChar(EValveState state, char open, char closed)
{
    return state == eValveOpen ? open : closed;
}

// One record of the transmission port: the text in double quotes, then CR LF.
void WriteRecord(std::ostream& os, const std::string& text)
{
    os << '"' << text << "\"\r\n";
}

}  // namespace

// The bypass is the last argument but is drawn before the vent. With fill and bypass open and the
// other two closed, the picture after the blanks is O-X=X. It has 12 characters, which WriteLine
// pads to the line width.
std::string FormatValves(EValveState fill, EValveState expansion, EValveState vent,
                         EValveState bypass)
{
    std::string text(7, ' ');
    text += ValveChar(fill, 'O', 'X');
    text += '-';
    text += ValveChar(expansion, 'O', 'X');
    text += ValveChar(bypass, '=', '-');
    text += ValveChar(vent, 'O', 'X');
    return text;
}

// The console pointer is not owned: it is not deleted here and must stay valid as long as this
// object is used.
CControllerConsole::CControllerConsole(CConsoleBase* console)
    : m_pConsole(console), m_sFormat{0, 0, '\0'},
      m_aszLine{std::string(), s_szBlankLine, s_szBlankLine}, m_iCursorColumn(0),
      m_iDecimalPointColumn(0), m_iWindowOffset(0), m_fTextMode(false)
{
    m_tBeepTimer.Reset();
    // A suspended timer is the sign for "never beeped" that BeepAtInterval looks for.
    m_tBeepTimer.Suspend();
}

CControllerConsole::~CControllerConsole() = default;

EKeyCode CControllerConsole::GetKey()
{
    // Keeps the low byte, so that a key code that arrived as a negative number compares as 0 to
    // 255: -2 becomes 254.
    const int key = static_cast<int>(m_pConsole->GetKey()) & 0xff;
    if (key == eKeyPrintScreen) {
        PrintScreen();
        return eKeyNone;
    }
    if (key == eKeyVersion) {
        PrintVersion();
        return eKeyNone;
    }
    return static_cast<EKeyCode>(key);
}

void CControllerConsole::PrintScreen() const
{
    CSerialTransmit job;
    std::ostream& os = job.OutputStream();
    WriteRecord(os, m_pConsole->GetUnitString());
    WriteRecord(os, m_aszLine[eLine0]);
    WriteRecord(os, m_aszLine[eLine1]);
    WriteRecord(os, ShownEntryLine());
    // A full queue drops the print; the job's destructor removes its file.
    static_cast<void>(job.Spool());
}

void CControllerConsole::PrintVersion() const
{
    CSerialTransmit job;
    WriteRecord(job.OutputStream(), NNamedValues::VersionString(eCurrentLanguage));
    static_cast<void>(job.Spool());
}

// Also forgets the column, so a later ShowCursor shows nothing until SetCursorPosition has been
// called again.
void CControllerConsole::HideCursor()
{
    m_iCursorColumn = 0;
    m_pConsole->HideCursor();
}

void CControllerConsole::ShowCursor()
{
    // Column 0 is no cursor: never hand the mirror a column before the line.
    if (m_iCursorColumn <= 0) {
        m_pConsole->HideCursor();
        return;
    }
    // Columns count from 1 here and from 0 in the console beneath: column 1 is passed as 0.
    m_pConsole->ShowCursor(eLine2, static_cast<unsigned>(m_iCursorColumn - 1));
}

void CControllerConsole::SetCursorPosition(int column)
{
    m_iCursorColumn = column;
}

// Text longer than 20 characters is stored and handed on whole; it is not cut here.
void CControllerConsole::WriteLine(ELine line, const std::string& text, bool mark)
{
    // ELine is unsigned, so this one comparison covers every value outside the three lines.
    if (line > eLine2) {
        return;
    }
    std::string& stored = m_aszLine[line];
    stored = text;
    if (stored.size() < ciLineWidth) {
        stored.resize(ciLineWidth, ' ');
    }
    if (mark) {
        // The line has at least 20 characters by now, so the index is valid. A character of the
        // text in column 20 is overwritten.
        stored[ciLineWidth - 1] = '*';
    }
    m_pConsole->SetLine(line, stored);
}

// Hides the cursor as well, so an editor that wants one must set and show it after the line.
void CControllerConsole::SetLine(ELine line, const std::string& text, bool mark)
{
    WriteLine(line, text, mark);
    HideCursor();
    m_pConsole->UpdateDisplay();
}

void CControllerConsole::SetLines(const std::string& line1, const std::string& line2, bool mark)
{
    WriteLine(eLine1, line1, mark);
    WriteLine(eLine2, line2, false);
    HideCursor();
    m_pConsole->UpdateDisplay();
}

void CControllerConsole::SetLines(const std::string& line0, const std::string& line1,
                                  const std::string& line2, bool mark)
{
    WriteLine(eLine0, line0, false);
    SetLines(line1, line2, mark);
}

void CControllerConsole::SetLineWithContext(const std::string& context, ELine line,
                                            const std::string& text, bool mark)
{
    WriteLine(eLine0, context, false);
    SetLine(line, text, mark);
}

void CControllerConsole::Clear()
{
    SetLines(s_szBlankLine, s_szBlankLine, s_szBlankLine, false);
}

// Works on a copy of the stored line and leaves the cursor alone. Text of 3 characters at position
// 18 ends at 21, so a line of 20 grows by one. A '*' mark already stored stays unless the new text
// covers it.
void CControllerConsole::Replace(ELine line, std::string text, unsigned position)
{
    if (line > eLine2) {
        return;
    }
    std::string stored = m_aszLine[line];
    // A position past the end pads the line with blanks rather than failing.
    const std::size_t end = static_cast<std::size_t>(position) + text.size();
    if (stored.size() < end) {
        stored.resize(end, ' ');
    }
    stored.replace(position, text.size(), text);
    WriteLine(line, stored, false);
    m_pConsole->UpdateDisplay();
}

void CControllerConsole::SetMessage(const CMessage& message, bool mark)
{
    SetLines(message.GetLine1(), message.GetLine2(), mark);
    if (message.Beep()) {
        Beep(1);
    }
}

void CControllerConsole::SetMessageWithContext(const std::string& context,
                                               const CMessage& message, bool mark)
{
    SetLines(context, message.GetLine1(), message.GetLine2(), mark);
    if (message.Beep()) {
        Beep(1);
    }
}

// The key that ends the wait is dropped, so the caller has to poll for a new one. The message
// stays on the lines afterwards, and the caller redraws them.
void CControllerConsole::SetMessageAndWait(const CMessage& message)
{
    SetMessage(message, false);
    CTimer timer(5.0, 0.2, 0.0);
    while (!timer.IsExpired()) {
        if (GetKey() != eKeyNone) {
            return;
        }
        timer.Sleep();
    }
}

EKeyCode CControllerConsole::ConfirmStartOperation(NNamedValues::EValue operation,
                                                   const std::string& context)
{
    if (context.empty()) {
        SetLines(Text(operation), Text(NNamedValues::eEnterToStart),
                 Text(NNamedValues::eEscapeToCancel), false);
    } else {
        // The context takes a line, so the ESCAPE hint gives way; ESCAPE still works.
        SetLines(Text(operation), context, Text(NNamedValues::eEnterToStart), false);
    }
    for (;;) {
        const EKeyCode key = GetKey();
        if (key == eKeyEnter || key == eKeyFinish || key == eKeyEscape) {
            return key;
        }
        if (key != eKeyNone) {
            Beep(1);
        }
        CTimer::SleepFor(0.2);
    }
}

// A key other than ENTER ends the wait at once with false and is used up, just as the time-out
// does. Print keys do not count, since GetKey reports them as no key.
bool CControllerConsole::ConfirmCancelOperation(NNamedValues::EValue operation)
{
    const std::string name = Text(operation);
    SetMessageWithContext(name, CMessage(NNamedValues::eEnterToCancelAutomatic), false);
    CTimer timer(5.0, 0.1, 0.0);
    for (;;) {
        if (timer.IsExpired()) {
            return false;
        }
        const EKeyCode key = GetKey();
        if (key == eKeyEnter) {
            break;
        }
        if (key != eKeyNone) {
            return false;
        }
        timer.Sleep();
    }
    SetMessageWithContext(name, CMessage(NNamedValues::eAutomaticOperationCanceled), false);
    // Holds the message for two seconds; keys are not polled meanwhile.
    CTimer::SleepFor(2.0);
    return true;
}

void CControllerConsole::Beep(int count)
{
    m_pConsole->Beep(count);
    m_pConsole->UpdateDisplay();
}

void CControllerConsole::BeepAtInterval(CTimeInterval interval, int count)
{
    // A call that stays silent does not restart the timer. With an interval of 1000 ms and calls
    // 400, 800 and 1200 ms after a beep, the third one beeps.
    if (!m_tBeepTimer.IsSuspended() && m_tBeepTimer.Elapsed() <= interval.Ms()) {
        return;
    }
    Beep(count);
    m_tBeepTimer.Reset();
}

void CControllerConsole::SetValveLine(EValveState fill, EValveState expansion, EValveState vent,
                                      EValveState bypass)
{
    SetLine(eLine0, FormatValves(fill, expansion, vent, bypass), false);
}

void CControllerConsole::SetLineWithValves(EValveState fill, EValveState expansion,
                                           EValveState vent, EValveState bypass, ELine line,
                                           const std::string& text, bool mark)
{
    // Written without a refresh, so that the picture and the text appear together.
    WriteLine(eLine0, FormatValves(fill, expansion, vent, bypass), false);
    SetLine(line, text, mark);
}

void CControllerConsole::SetLinesWithValves(EValveState fill, EValveState expansion,
                                            EValveState vent, EValveState bypass,
                                            const std::string& line1, const std::string& line2,
                                            bool mark)
{
    SetLines(FormatValves(fill, expansion, vent, bypass), line1, line2, mark);
}
