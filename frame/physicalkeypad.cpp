/*
 * Turns the characters of the keypad device into key codes and writes them, like the commands
 * other code requests by slot, to one pipe per slot. The caller's select loop uses MaxFD() and
 * InitFDSet() before the wait and ProcessChars() after it. The current mode decides how each
 * character is read, and the current slot which pipe gets the key; both carry over from one read
 * to the next. Keys and commands alike leave through Write(), which reports false for a slot
 * without a pipe.
 */
#include "frame/physicalkeypad.h"

#include "foundation/debug.h"
#include "foundation/pipe_write.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t cuiReadSize = 32;

// Builds a command of its code and payload parts in one buffer, for one write.
class CCommand {
public:
    explicit CCommand(EKeyCode code) { m_acData[m_uiSize++] = static_cast<char>(code); }
    // The part's bytes are copied as they lie in memory, with no padding between parts, so the
    // argument's type fixes the length sent: a float adds four bytes, a signed char one. Passing
    // another type would change the command's layout for the reader.
    template <typename T>
    CCommand& operator<<(const T& part)
    {
        if (m_uiSize + sizeof part > sizeof m_acData) ZdxAssertFailed(10, __FILE__, __LINE__);
        std::memcpy(m_acData + m_uiSize, &part, sizeof part);
        m_uiSize += sizeof part;
        return *this;
    }
    const char* Data() const { return m_acData; }
    std::size_t Size() const { return m_uiSize; }

private:
    // Room for the volume-scale command: code, start record, one float and the insert byte. Any
    // command with a larger payload needs this size raised, or it runs into the check above.
    char m_acData[1 + sizeof(CComOperTypes::SStartAnalysis) + sizeof(float) + 1];
    std::size_t m_uiSize = 0;
};

}  // namespace

// A negative count gives an empty table, and the slot checks then refuse every slot. Slots hold -1
// until SetOutputPipe() names their pipe. If the device cannot be opened, only the keypad's own
// input is absent; commands by slot still work.
CPhysicalKeyPad::CPhysicalKeyPad(CPhysicalScreen& screen, int count)
    : m_rScreen(screen), m_aiPipes(static_cast<std::size_t>(std::max(count, 0)), -1), m_iCount(count)
{
    m_iDevice = ::open(NPlatform::Path("/dev/kpd").c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

// Closes the device only; the pipe descriptors set by SetOutputPipe() are left open.
CPhysicalKeyPad::~CPhysicalKeyPad()
{
    if (m_iDevice >= 0) ::close(m_iDevice);
}

void CPhysicalKeyPad::SetOutputPipe(int slot, int fd)
{
    if (slot < 0 || slot >= m_iCount) return;
    m_aiPipes[static_cast<std::size_t>(slot)] = fd;
}

int CPhysicalKeyPad::MaxFD(int fd) const
{
    return std::max(fd, m_iDevice);
}

void CPhysicalKeyPad::InitFDSet(fd_set* read) const
{
    if (m_iDevice >= 0) FD_SET(m_iDevice, read);
}

void CPhysicalKeyPad::ProcessChars(fd_set* ready, bool discard)
{
    if (m_iDevice < 0 || !FD_ISSET(m_iDevice, ready)) return;
    char chars[cuiReadSize];
    ssize_t n;
    // The descriptor is opened without O_NONBLOCK, so the read relies on the ready set to keep it
    // from waiting; an interrupted read is simply repeated.
    while ((n = ::read(m_iDevice, chars, sizeof chars)) < 0 && errno == EINTR) {
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        // Ended or broken: watching it on would wake every wait at once.
        ::close(m_iDevice);
        m_iDevice = -1;
        return;
    }
    // Discarded characters are still read, or the device would stay ready; the mode and the
    // current slot do not change.
    if (discard) return;
    // The mode is looked up again for each character because the one before may have changed it:
    // A, C, 2 in a single read enters function mode, then select mode, then picks slot 1.
    for (ssize_t i = 0; i < n; ++i) {
        switch (m_iMode) {
        case eModeFunction:
            ProcessCharFcn(chars[i]);
            break;
        case eModeSelect:
            ProcessCharSelect(chars[i]);
            break;
        default:
            ProcessCharStd(chars[i]);
            break;
        }
    }
}

void CPhysicalKeyPad::ProcessCharStd(char c)
{
    switch (c) {
    case 'A':
        m_iMode = eModeFunction;
        m_rScreen.SetModeMark(CPhysicalScreen::eModeDisplayFunction);
        return;
    case 'C':
        PressKey(m_iCurrentSlot, eKeyNext);
        return;
    case 'E':
        PressKey(m_iCurrentSlot, eKeyEnter);
        return;
    case 'S':
        PressKey(m_iCurrentSlot, eKeyFinish);
        return;
    case 'X':
        PressKey(m_iCurrentSlot, eKeyClear);
        return;
    default:
        PressKey(m_iCurrentSlot, static_cast<EKeyCode>(static_cast<unsigned char>(c)));
        return;
    }
}

void CPhysicalKeyPad::ProcessCharFcn(char c)
{
    static const struct {
        char m_cChar;
        EKeyCode m_eKey;
    } s_asFunction[] = {
        {'E', eKeyRestricted}, {'S', eKeyFinish},    {'X', eKeyEscape}, {'.', eKeyCalibrate},
        {'0', eKeyZero},       {'1', eKeyManual},    {'2', eKeySetup},  {'3', eKeyTransmit},
        {'4', eKeyAnalyze},    {'5', eKeyReview},    {'6', eKeyPrint},  {'7', EKeyCode('7')},
        {'8', EKeyCode('8')},  {'9', EKeyCode('9')},
    };
    // This key leads on to select mode instead of sending a code, so it must return before the
    // fall back to standard mode below.
    if (c == 'C') {
        m_iMode = eModeSelect;
        m_rScreen.SetModeMark(CPhysicalScreen::eModeDisplaySelect);
        return;
    }
    for (const auto& entry : s_asFunction) {
        if (entry.m_cChar == c) {
            PressKey(m_iCurrentSlot, entry.m_eKey);
            break;
        }
    }
    // Function mode lasts for one key. A character missing from the table, such as a second A,
    // sends nothing and just ends the mode.
    BackToStandard();
}

void CPhysicalKeyPad::ProcessCharSelect(char c)
{
    if (c >= '1' && c <= '9') {
        const int slot = c - '1';
        // The slot changes only together with the client shown, so keys go to the slot on display.
        // Key 1 means slot 0 and key 9 slot 8; a refused digit leaves both as they were.
        if (m_rScreen.IsDisplayIndexValid(static_cast<unsigned>(slot))) {
            m_rScreen.ShowClient(slot);
            m_iCurrentSlot = slot;
        }
    }
    BackToStandard();
}

void CPhysicalKeyPad::BackToStandard()
{
    m_iMode = eModeStandard;
    m_rScreen.SetModeMark(CPhysicalScreen::eModeDisplayNormal);
}

int CPhysicalKeyPad::PipeOf(int slot) const
{
    // A negative slot from the PC must not index before the table.
    if (slot < 0 || slot >= m_iCount) return -1;
    return m_aiPipes[static_cast<std::size_t>(slot)];
}

bool CPhysicalKeyPad::Write(int slot, const void* data, std::size_t size)
{
    const int fd = PipeOf(slot);
    if (fd < 0) return false;
    return WritePipeCommand(fd, data, size);
}

bool CPhysicalKeyPad::PressKey(int slot, EKeyCode key)
{
    // EKeyCode has a one-byte underlying type, so the address of the key is the address of the
    // complete command.
    return Write(slot, &key, 1);
}

// Gathers the codes, at most 16, so that the whole sequence is handed to the pipe in one write.
bool CPhysicalKeyPad::PressKeys(int slot, std::initializer_list<EKeyCode> keys)
{
    unsigned char codes[16];
    if (keys.size() > sizeof codes) ZdxAssertFailed(10, __FILE__, __LINE__);
    std::size_t n = 0;
    for (const EKeyCode key : keys) codes[n++] = static_cast<unsigned char>(key);
    return Write(slot, codes, n);
}

bool CPhysicalKeyPad::StartFrontEndAnalysis(int slot, const CComOperTypes::SStartAnalysis& start)
{
    CCommand command(eKeyStartFrontEndAnalysis);
    command << start;
    return Write(slot, command.Data(), command.Size());
}

bool CPhysicalKeyPad::StartFrontEndZeroVolume(int slot, const CComOperTypes::SStartAnalysis& start, signed char insert)
{
    // The parts follow the code in the order the reader must take them, here the start record and
    // then the insert; the volume-scale command puts the volume between the two.
    CCommand command(eKeyStartFrontEndZeroVolume);
    command << start << insert;
    return Write(slot, command.Data(), command.Size());
}

bool CPhysicalKeyPad::StartFrontEndVolumeScale(int slot, const CComOperTypes::SStartAnalysis& start, float volume,
                                               signed char insert)
{
    CCommand command(eKeyStartFrontEndVolumeScale);
    command << start << volume << insert;
    return Write(slot, command.Data(), command.Size());
}

bool CPhysicalKeyPad::CalibrateTemperatureOffset(int slot, float temperature)
{
    CCommand command(eKeyCalibrateTemperatureOffset);
    command << temperature;
    return Write(slot, command.Data(), command.Size());
}

bool CPhysicalKeyPad::CalibratePressureScale(int slot, float pressure)
{
    CCommand command(eKeyCalibratePressureScale);
    command << pressure;
    return Write(slot, command.Data(), command.Size());
}

bool CPhysicalKeyPad::ResetPressureCalibration(int slot)
{
    return PressKey(slot, eKeyResetPressureCalibration);
}

bool CPhysicalKeyPad::SetAMCalibration(int slot, const SCalibrationData& data)
{
    CCommand command(eKeySetAMCalibration);
    // The buffer is not sized from this record, so if SCalibrationData grows, only the run-time
    // check in CCommand notices that it no longer fits.
    command << data;
    return Write(slot, command.Data(), command.Size());
}

bool CPhysicalKeyPad::ClearMessageQueue(int slot)
{
    return PressKey(slot, eKeyClearMessageQueue);
}
