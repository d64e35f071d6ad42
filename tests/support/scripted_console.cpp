/*
 * Simulates a console from prepared lists: Type and Key queue key codes, At queues steps, and
 * GetKey, which the tested code polls, runs the due steps and then hands out at most one due key.
 * NowMs measures these times from construction. The output calls change the stored lines, label
 * and cursor or add to the beep list, for the test to read afterwards.
 */
#include "support/scripted_console.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::size_t ciWidth = 20;

struct SKeyName {
    const char* m_szName;
    int m_iCode;
};

constexpr SKeyName s_asKeyNames[] = {
    {"ENTER", eKeyEnter}, {"FINISH", eKeyFinish},       {"ESC", eKeyEscape},
    {"NEXT", eKeyNext},   {"CLEAR", eKeyClear},         {"BS", eKeyBackspace},
    {"DEL", 127},         {"PRTSC", eKeyPrintScreen},   {"VERSION", eKeyVersion},
    {"NONE", eKeyNone},
};

// Cuts or pads with spaces to exactly 20 characters.
std::string Fit(const std::string& text)
{
    std::string line = text.substr(0, ciWidth);
    line.resize(ciWidth, ' ');
    return line;
}

}  // namespace

// Turns the notation into codes in one pass: "A{13}" gives 65 and 13. A '{' outside a name opens
// one, so the character itself has to be written {123}.
std::vector<int> ParseKeys(const std::string& keys)
{
    std::vector<int> codes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            codes.push_back(static_cast<unsigned char>(keys[i]));
            continue;
        }
        const std::size_t end = keys.find('}', i);
        if (end == std::string::npos) throw std::invalid_argument("unclosed key name: " + keys);
        const std::string name = keys.substr(i + 1, end - i - 1);
        int code = -1;
        for (const SKeyName& key : s_asKeyNames) {
            if (name == key.m_szName) code = key.m_iCode;
        }
        if (code < 0) {
            char* rest = nullptr;
            const long number = std::strtol(name.c_str(), &rest, 10);
            // An empty name needs its own test, since strtol reads it as 0 and leaves nothing
            // over; "12x" fails on the rest and 256 on the range.
            if (name.empty() || *rest != '\0' || number < 0 || number > 255)
                throw std::invalid_argument("unknown key name: " + name);
            code = static_cast<int>(number);
        }
        codes.push_back(code);
        i = end;
    }
    return codes;
}

CScriptedConsole::CScriptedConsole() : m_uiStartMs(NPlatform::MonotonicMs())
{
    for (std::string& line : m_aszLines) line = std::string(ciWidth, ' ');
}

void CScriptedConsole::Type(const std::string& keys, std::uint32_t atMs)
{
    for (int code : ParseKeys(keys)) Key(code, atMs);
}

void CScriptedConsole::Key(int code, std::uint32_t atMs)
{
    m_asKeys.push_back({atMs, code});
}

void CScriptedConsole::At(std::uint32_t atMs, std::function<void()> step)
{
    m_asSteps.push_back({atMs, std::move(step), false});
}

std::uint32_t CScriptedConsole::NowMs() const
{
    return NPlatform::MonotonicMs() - m_uiStartMs;
}

int CScriptedConsole::Buzzes() const
{
    int buzzes = 0;
    for (const SBeep& beep : m_asBeeps) {
        if (beep.m_iCount > 0) buzzes += beep.m_iCount;
    }
    return buzzes;
}

EKeyCode CScriptedConsole::GetKey()
{
    ++m_iPolls;
    m_fArrived = false;
    // Taken once before the steps, so a step that moves the clock on does not make a later key due
    // in this poll.
    const std::uint32_t now = NowMs();
    for (SStep& step : m_asSteps) {
        if (!step.m_fDone && step.m_uiAtMs <= now) {
            // Marked first, so a step that polls the console itself is not started again.
            step.m_fDone = true;
            step.m_fnStep();
        }
    }
    // Just the front of the queue is looked at: a key for 100 ms queued behind one for 500 waits
    // until that one has gone.
    if (m_uiNextKey >= m_asKeys.size() || m_asKeys[m_uiNextKey].m_uiAtMs > now) return eKeyNone;
    m_uiLastKeyMs = now;
    m_fArrived = true;
    return static_cast<EKeyCode>(m_asKeys[m_uiNextKey++].m_iCode);
}

void CScriptedConsole::SetUnitString(const std::string& serial, int volume)
{
    char label[64];
    // Both forms come to 20 columns for a five-character serial, as with 750 (" 750cm3") and 1500
    // ("  1.50L").
    if (volume < 1000)
        std::snprintf(label, sizeof label, "Unit  SN%-5s%4dcm3", serial.c_str(), volume);
    else
        std::snprintf(label, sizeof label, "Unit  SN%-5s%6.2fL", serial.c_str(), volume / 1000.0);
    SetTopLine(label);
}

std::string CScriptedConsole::GetLine(unsigned line) const
{
    return line < 3 ? m_aszLines[line] : std::string(ciWidth, ' ');
}

void CScriptedConsole::SetLine(unsigned line, const std::string& text)
{
    if (line < 3) m_aszLines[line] = Fit(text);
}

void CScriptedConsole::SetTopLine(const std::string& text)
{
    m_szLabel = text.substr(0, ciWidth);
}

void CScriptedConsole::ShowCursor(unsigned line, unsigned column)
{
    m_fCursorVisible = true;
    m_uiCursorLine = line;
    m_uiCursorColumn = column;
}

void CScriptedConsole::Beep(int count)
{
    m_asBeeps.push_back({NowMs(), count});
    if (m_fnOnBeep) m_fnOnBeep(count);
}
