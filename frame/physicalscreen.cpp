/*
 * Draws one slot's screen on the panel and keeps it current by sending only differences. Select
 * does the full redraw and copies the client's mirror into m_sShadow, the record of what the
 * display holds; CheckUpdateScreen then compares a fresh snapshot with that record, sends the
 * changed lines and stores the snapshot. An index without a client stands for the start screen or,
 * in remote mode, the remote screen. Output ends in Send as escape sequences or plain text, and
 * code that writes elsewhere on the display uses RestoreCursor to put a visible cursor back.
 */
#include "frame/physicalscreen.h"

#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char ccEscape = 27;
constexpr unsigned cuiColumns = 20;
const char* const cszNotConnected = "   Not Connected    ";

std::string Padded(const std::string& text)
{
    std::string row = text.substr(0, cuiColumns);
    row.resize(cuiColumns, ' ');
    return row;
}

}  // namespace

CPhysicalScreen::CPhysicalScreen(unsigned count)
    : m_uiCount(count), m_apClients(count, nullptr), m_aszLabels(count)
{
    m_sShadow.m_szLabel[0] = '\0';
    m_sShadow.m_fRemote = false;
    m_iDevice = ::open(NPlatform::Path("/dev/lcd").c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const char init[] = {ccEscape, 'W'};
    Send(init, sizeof init);
    m_iCurrentIndex = 0;
    // The count is one past the last slot, so it matches no client and Select draws the start
    // screen.
    ShowClient(static_cast<int>(count));
}

CPhysicalScreen::~CPhysicalScreen()
{
    if (m_iDevice >= 0) ::close(m_iDevice);
}

bool CPhysicalScreen::IsDisplayIndexValid(unsigned i) const
{
    return i < m_uiCount && m_apClients[i] != nullptr;
}

bool CPhysicalScreen::IsDisplayValid() const
{
    return m_iCurrentIndex >= 0 && IsDisplayIndexValid(static_cast<unsigned>(m_iCurrentIndex));
}

void CPhysicalScreen::AddClient(unsigned i, const std::string& label, STaskUIScreenData* screen)
{
    if (i >= m_uiCount || !screen) return;
    m_apClients[i] = screen;
    m_aszLabels[i] = label;
    // With a valid client on show the newcomer only gets the notice, written into its own mirror,
    // so it appears if that slot is shown before its console rewrites the line.
    if (!IsDisplayValid())
        ShowClient(static_cast<int>(i));
    else
        std::memcpy(screen->m_aszLines[0], cszNotConnected, cuiColumns);
}

void CPhysicalScreen::UpdateClient(unsigned i, std::string_view label)
{
    // Called for every slot on every pass: an unchanged label costs a comparison, nothing more.
    if (!IsDisplayIndexValid(i) || m_aszLabels[i] == label) return;
    m_aszLabels[i] = label;
    if (static_cast<int>(i) != m_iCurrentIndex) return;
    PlaceCursor(0, 0);
    // Padded, so that no characters of a longer label stay behind.
    SendString(Padded(m_aszLabels[i]));
    RestoreCursor();
}

void CPhysicalScreen::ShowClient(int i)
{
    if (i == m_iCurrentIndex) return;
    Select(i);
}

void CPhysicalScreen::Select(int i)
{
    // Remote mode overrides the requested slot with the count, which no client can have, so the
    // remote branch below is taken.
    m_iCurrentIndex = m_fRemoteMode ? static_cast<int>(m_uiCount) : i;
    if (IsDisplayValid()) {
        const unsigned slot = static_cast<unsigned>(m_iCurrentIndex);
        // Drawn from the copy, not the live mirror: a write by the console during the redraw then
        // still differs from the shadow and is sent by the next CheckUpdateScreen.
        m_sShadow = *m_apClients[slot];
        ClearDisplay();
        PlaceCursor(0, 0);
        SendString(m_aszLabels[slot]);
        for (int line = 0; line < 3; ++line) {
            PlaceCursor(line + 1, 0);
            SendString(cuiColumns, m_sShadow.m_aszLines[line]);
        }
        if (m_sShadow.m_fCursorVisible) {
            PlaceCursor((m_sShadow.m_iCursorPosition >> 8) + 1, m_sShadow.m_iCursorPosition & 0xFF);
            ShowCursor();
        } else {
            HideCursor();
        }
    } else if (m_fRemoteMode) {
        ClearDisplay();
        PlaceCursor(1, 0);
        SendString(NNamedValues::String(NNamedValues::eRemoteOperation, NNamedValues::eLanguageEnglish));
        HideCursor();
    } else {
        ClearDisplay();
        PlaceCursor(0, 2);
        SendString(NNamedValues::VersionString(NNamedValues::eLanguageEnglish));
        PlaceCursor(3, 0);
        SendString(NNamedValues::String(NNamedValues::ePhaseInitialization, NNamedValues::eLanguageEnglish));
        HideCursor();
    }
}

void CPhysicalScreen::CheckUpdateScreen()
{
    if (!IsDisplayValid()) return;
    const STaskUIScreenData snapshot = *m_apClients[static_cast<unsigned>(m_iCurrentIndex)];
    for (int line = 0; line < 3; ++line) {
        if (std::memcmp(snapshot.m_aszLines[line], m_sShadow.m_aszLines[line], cuiColumns) == 0) continue;
        HideCursor();
        PlaceCursor(line + 1, 0);
        SendString(cuiColumns, snapshot.m_aszLines[line]);
        // Uses the old shadow, so the cursor may come back at its former place; the checks after
        // the loop correct it.
        RestoreCursor();
    }
    const int position = snapshot.m_iCursorPosition;
    if (!snapshot.m_fCursorVisible && m_sShadow.m_fCursorVisible) {
        HideCursor();
    } else if (snapshot.m_fCursorVisible && !m_sShadow.m_fCursorVisible) {
        PlaceCursor((position >> 8) + 1, position & 0xFF);
        ShowCursor();
    } else if (snapshot.m_fCursorVisible && position != m_sShadow.m_iCursorPosition) {
        PlaceCursor((position >> 8) + 1, position & 0xFF);
    }
    // Last, because RestoreCursor and the cursor checks above need the previous state.
    m_sShadow = snapshot;
}

void CPhysicalScreen::SetRemoteMode(bool on)
{
    // Runs even when the mode stays the same, so clients added since the last call get the flag
    // too.
    for (STaskUIScreenData* client : m_apClients) {
        if (client) client->m_fRemote = on;
    }
    if (on == m_fRemoteMode) return;
    m_fRemoteMode = on;
    // Drawn even when no client is shown, where ShowClient would see nothing to change.
    Select(on ? static_cast<int>(m_uiCount) : 0);
}

void CPhysicalScreen::SetModeMark(EModeDisplay mode)
{
    if (!IsDisplayValid()) return;
    char mark;
    switch (mode) {
    case eModeDisplayNormal: {
        // A label shorter than 20 characters has a blank there.
        const std::string& label = m_aszLabels[static_cast<unsigned>(m_iCurrentIndex)];
        // The mark covers the label's twentieth character, so normal mode puts that back.
        mark = label.size() >= cuiColumns ? label[cuiColumns - 1] : ' ';
        break;
    }
    case eModeDisplayFunction:
        mark = '+';
        break;
    case eModeDisplaySelect:
        mark = '*';
        break;
    default:
        return;
    }
    HideCursor();
    PlaceCursor(0, static_cast<int>(cuiColumns) - 1);
    SendString(1, &mark);
    RestoreCursor();
}

void CPhysicalScreen::Send(const char* data, std::size_t size)
{
    // Not checked: without a display the rest of the system runs on.
    while (size > 0 && m_iDevice >= 0) {
        // A short write goes on with the rest and an interrupted one is repeated; any other
        // failure drops what is left.
        const ssize_t n = ::write(m_iDevice, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void CPhysicalScreen::SendString(const char* text)
{
    Send(text, std::strlen(text));
}

void CPhysicalScreen::SendString(unsigned n, const char* text)
{
    Send(text, n);
}

void CPhysicalScreen::SendString(const std::string& text)
{
    Send(text.data(), text.size());
}

void CPhysicalScreen::PlaceCursor(int row, int column)
{
    // The sequence counts from 1: row 3, column 0 is sent as the bytes 4 and 1.
    const char sequence[] = {ccEscape, 'm', static_cast<char>(row + 1), static_cast<char>(column + 1)};
    Send(sequence, sizeof sequence);
}

void CPhysicalScreen::HideCursor()
{
    const char sequence[] = {ccEscape, 'c'};
    Send(sequence, sizeof sequence);
}

void CPhysicalScreen::ShowCursor()
{
    const char sequence[] = {ccEscape, 'C'};
    Send(sequence, sizeof sequence);
}

void CPhysicalScreen::ClearDisplay()
{
    const char sequence[] = {ccEscape, 'l'};
    Send(sequence, sizeof sequence);
    // Blocks the caller, so every full redraw in Select includes this pause before its first text.
    CTimer::SleepFor(0.1);
}

void CPhysicalScreen::RestoreCursor()
{
    if (!m_sShadow.m_fCursorVisible) return;
    PlaceCursor((m_sShadow.m_iCursorPosition >> 8) + 1, m_sShadow.m_iCursorPosition & 0xFF);
    ShowCursor();
}
