/*
 * Gives a slot's process its keys and display through a pipe and a shared screen mirror. GetKey
 * waits for one byte in short slices, running the one-shot timers between them, and HandleByte
 * turns it into a key, first reading the payload that some codes carry. Payloads are kept in
 * members, which the GetFrontEnd getters return once the matching key has arrived. Display calls
 * write straight into the mirror. Script commands and the clearing of the message queue are
 * handled on the spot and yield eKeyNone.
 */
#include "frame/virtualconsole.h"

#include "foundation/debug.h"
#include "foundation/fdio.h"
#include "foundation/message_queue.h"
#include "foundation/timer.h"
#include "foundation/tm1shot.h"
#include "frame/interconnect.h"
#include "frame/screen_mirror.h"
#include "platform/platform.h"
#include "remote/scrpipecmd.h"
#include "remote/scrsysarm.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Longest wait between two calls of CTimeOneShot::Tick, in milliseconds.
constexpr int ciSliceMs = 100;
constexpr unsigned cuiLineLength = 20;

}  // namespace

CVirtualConsole::CVirtualConsole(int screenPipe, STaskUIScreenData* screen, CScrSystemArm& scripts,
                                 bool applyScriptCommands)
    : m_iScreenPipe(screenPipe), m_pScreen(screen), m_rScripts(scripts), m_fApplyScriptCommands(applyScriptCommands)
{
    // Writing the label is what makes the front panel take the slot on.
    SetTopLine("Unit                ");
}

// Returns true when a byte can be read, false once ms have passed or poll fails. The time must not
// be negative, as it is compared unsigned.
bool CVirtualConsole::WaitReadable(int ms)
{
    // Unsigned subtraction keeps the elapsed time right when the counter wraps: from 4294967290 to
    // 4 is 10 ms.
    const std::uint32_t start = NPlatform::MonotonicMs();
    int left = ms;
    for (;;) {
        // poll ignores a negative descriptor and just waits; an ended pipe would make it return at
        // once each time.
        pollfd pfd{m_fPipeEnded ? -1 : m_iScreenPipe, POLLIN, 0};
        const int n = ::poll(&pfd, 1, NPlatform::RealWaitMs(left));
        // Tested before the pipe's end, so bytes left behind by the last writer are still read.
        if (n > 0 && (pfd.revents & POLLIN)) return true;
        if (n > 0) {
            // Every writer is gone and nothing is left: from now on the waits only keep time.
            m_fPipeEnded = true;
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
        // Neither a signal nor the pipe's end cuts a slice short.
        const std::uint32_t spent = NPlatform::MonotonicMs() - start;
        if (spent >= static_cast<std::uint32_t>(ms)) return false;
        left = ms - static_cast<int>(spent);
    }
}

// A wait of 250 ms runs as slices of 100, 100 and 50. With 0 the timers still run once and the
// pipe is polled once.
EKeyCode CVirtualConsole::GetKey(int ms)
{
    // A negative time would make poll wait without end.
    ms = std::max(ms, 0);
    bool readable;
    for (;;) {
        CTimeOneShot::Tick();
        readable = WaitReadable(std::min(ms, ciSliceMs));
        ms -= ciSliceMs;
        if (readable || ms < 0) break;
    }
    unsigned char code = 0;
    ssize_t n = 0;
    if (readable) {
        while ((n = ::read(m_iScreenPipe, &code, 1)) < 0 && errno == EINTR) {
        }
    }
    if (n != 1) {
        m_fArrived = false;
        return eKeyNone;
    }
    // Set before the byte is handled, so that WaitHandleEvents also counts bytes that yield
    // eKeyNone.
    m_fArrived = true;
    return HandleByte(code);
}

EKeyCode CVirtualConsole::GetKey()
{
    return GetKey(0);
}

// A payload is taken whole or not at all; one cut short by the pipe's end leaves the stored one.
template <typename T>
static bool ReadPart(int fd, T& part)
{
    return ReadFull(fd, &part, sizeof part);
}

// Returns the key once its whole payload is in, otherwise eKeyNone.
EKeyCode CVirtualConsole::HandleByte(unsigned char code)
{
    const EKeyCode key = static_cast<EKeyCode>(code);
    const int fd = m_iScreenPipe;
    switch (key) {
    case eKeyStartFrontEndAnalysis: {
        CComOperTypes::SStartAnalysis start;
        if (!ReadPart(fd, start)) break;
        m_sFrontEndAnalysis = start;
        return key;
    }
    case eKeyStartFrontEndZeroVolume: {
        CComOperTypes::SStartAnalysis start;
        signed char insert;
        if (!ReadPart(fd, start) || !ReadPart(fd, insert)) break;
        m_sFrontEndAnalysis = start;
        m_cFrontEndInsert = insert;
        return key;
    }
    case eKeyStartFrontEndVolumeScale: {
        CComOperTypes::SStartAnalysis start;
        float volume;
        signed char insert;
        // The parts are read in the order they are sent, and stored after the last one has
        // arrived, so the parameters, volume and insert belong together.
        if (!ReadPart(fd, start) || !ReadPart(fd, volume) || !ReadPart(fd, insert)) break;
        m_sFrontEndAnalysis = start;
        m_flFrontEndReferenceVolume = volume;
        m_cFrontEndInsert = insert;
        return key;
    }
    case eKeyCalibrateTemperatureOffset: {
        float temperature;
        if (!ReadPart(fd, temperature)) break;
        m_flFrontEndTemperature = temperature;
        return key;
    }
    case eKeyCalibratePressureScale: {
        float pressure;
        if (!ReadPart(fd, pressure)) break;
        m_flFrontEndPressure = pressure;
        return key;
    }
    case eKeySetAMCalibration: {
        SCalibrationData data;
        if (!ReadPart(fd, data)) break;
        m_sFrontEndAMCalData = data;
        return key;
    }
    case eKeyScriptCommand:
        if (m_fApplyScriptCommands) {
            m_rScripts.ReadPipeCommand(fd);
        } else {
            // The command is read even when it is not applied; its bytes would otherwise be taken
            // for keys.
            SScrPipeCommand dropped;
            ReadScrPipeCommand(fd, dropped);
        }
        break;
    case eKeyClearMessageQueue:
        CMessageQueue::Instance().Clear();
        break;
    default:
        return key;
    }
    return eKeyNone;
}

// Both forms fill the 20 columns when the serial has at most five characters: 999 gives " 999cm3"
// and 1500 gives "  1.50L". SetTopLine cuts off anything longer.
void CVirtualConsole::SetUnitString(const std::string& serial, int volume)
{
    char text[64];
    if (volume < 1000)
        std::snprintf(text, sizeof text, "Unit  SN%-5s%4dcm3", serial.c_str(), volume);
    else
        std::snprintf(text, sizeof text, "Unit  SN%-5s%6.2fL", serial.c_str(), volume / 1000.0);
    SetTopLine(text);
}

std::string CVirtualConsole::GetUnitString() const
{
    return GetTopLine();
}

std::string CVirtualConsole::GetLine(unsigned line) const
{
    if (line > 2) ZdxAssertFailed(10, __FILE__, __LINE__);
    // The rows have no terminator, so the length is given.
    return std::string(m_pScreen->m_aszLines[line], cuiLineLength);
}

void CVirtualConsole::SetLine(unsigned line, const std::string& text)
{
    if (line > 2) ZdxAssertFailed(10, __FILE__, __LINE__);
    char* row = m_pScreen->m_aszLines[line];
    const std::size_t n = std::min<std::size_t>(text.size(), cuiLineLength);
    std::memcpy(row, text.data(), n);
    // Blanks up to the full width remove what a longer earlier text left.
    std::memset(row + n, ' ', cuiLineLength - n);
}

std::string CVirtualConsole::GetTopLine() const
{
    // Bounded: the mirror is shared memory and need not hold a terminator.
    const char* label = m_pScreen->m_szLabel;
    return std::string(label, ::strnlen(label, cuiLineLength));
}

void CVirtualConsole::SetTopLine(const std::string& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), cuiLineLength);
    std::memcpy(m_pScreen->m_szLabel, text.data(), n);
    // A full label of 20 characters puts the terminator at index 20.
    m_pScreen->m_szLabel[n] = '\0';
}

void CVirtualConsole::ShowCursor(unsigned line, unsigned column)
{
    m_pScreen->m_fCursorVisible = true;
    m_pScreen->m_iCursorPosition = static_cast<int>(line * 256 + column);
}

void CVirtualConsole::HideCursor()
{
    m_pScreen->m_fCursorVisible = false;
}

void CVirtualConsole::Beep(int count)
{
    if (count <= 0) return;
    CInterconnect interconnect;
    interconnect.Buzzer();
    // The pause comes before each further beep, so three beeps have two pauses and none follows
    // the last.
    for (int i = 1; i < count; ++i) {
        CTimer::SleepFor(0.5);
        interconnect.Buzzer();
    }
}

// Refers to the stored parameters, which a later GetKey can overwrite; copy them to keep them.
const CComOperTypes::SStartAnalysis& CVirtualConsole::GetFrontEndAnalysisParameters() const
{
    return m_sFrontEndAnalysis;
}

signed char CVirtualConsole::GetFrontEndInsert() const
{
    return m_cFrontEndInsert;
}

float CVirtualConsole::GetFrontEndReferenceVolume() const
{
    return m_flFrontEndReferenceVolume;
}

float CVirtualConsole::GetFrontEndTemperature() const
{
    return m_flFrontEndTemperature;
}

float CVirtualConsole::GetFrontEndPressure() const
{
    return m_flFrontEndPressure;
}

const SCalibrationData& CVirtualConsole::GetFrontEndAMCalData() const
{
    return m_sFrontEndAMCalData;
}

bool CVirtualConsole::IsRemote() const
{
    return m_pScreen->m_fRemote;
}

// Tells whether a byte arrived within the time; the key itself is not returned.
bool CVirtualConsole::WaitHandleEvents(unsigned long ms)
{
    m_fArrived = false;
    // A larger value would not fit the int that GetKey takes.
    const int wait = ms > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
    GetKey(wait);
    return m_fArrived;
}
