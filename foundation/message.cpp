/*
 * Builds the two display lines of an operator message from named value ids or from ready strings.
 * Each constructor defined here passes its text through SplitMessage, directly or by delegation,
 * so one set of newline rules decides what lands on which line. Ids are turned into text while the
 * object is being built, so a message keeps the language it was made in even if the current
 * language changes afterwards. CError adds a joined category prefix and a stored beep flag, which
 * its override of Beep returns in place of the base answer.
 */
#include "foundation/message.h"

using NNamedValues::eCurrentLanguage;

// The text itself may hold a newline, so a single id can fill both lines:
// ePressureCalResetToNominal in English gives "Pressure calibration" and "reset to nominal".
CMessage::CMessage(NNamedValues::EValue id)
{
    SplitMessage(NNamedValues::String(id, eCurrentLanguage));
}

// Both ids are looked up first and then handed to the string constructor, so the newline rules
// described there hold for id pairs too.
CMessage::CMessage(NNamedValues::EValue first, NNamedValues::EValue second)
    : CMessage(NNamedValues::String(first, eCurrentLanguage),
               NNamedValues::String(second, eCurrentLanguage))
{
}

// The two strings are not stored as they are: they are joined and split again, so a newline inside
// either one moves the boundary between the lines.
CMessage::CMessage(const std::string& first, const std::string& second)
{
    SplitMessage(first + '\n' + second);
}

void CMessage::SplitMessage(const std::string& text)
{
    const std::size_t first = text.find('\n');
    if (first == std::string::npos) {
        m_szLine1 = text;
        // Needed when a message is split a second time: without it the second line of the earlier
        // text would stay beside the new first line.
        m_szLine2.clear();
        return;
    }
    m_szLine1.assign(text, 0, first);
    const std::size_t last = text.rfind('\n');
    if (last == first)
        m_szLine2.assign(text, first + 1);
    else
        m_szLine2.assign(text, first + 1, last - first - 1);
}

// A plain message asks for no beep. The call is virtual, so a CError reached through a CMessage
// reference answers with its own flag, while a CMessage copied from it answers false here.
bool CMessage::Beep() const
{
    return false;
}

CError::CError(NNamedValues::EValue category, NNamedValues::EValue message,
               const std::string& detail, bool beep)
    : CMessage(NNamedValues::String(category, eCurrentLanguage) +
                   NNamedValues::String(message, eCurrentLanguage),
               detail),
      m_fBeep(beep)
{
}

bool CError::Beep() const
{
    return m_fBeep;
}
