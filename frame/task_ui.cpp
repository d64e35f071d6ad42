#include "frame/task_ui.h"

#include "foundation/pipe_write.h"
#include "foundation/tm1shot.h"
#include "frame/bootctrl.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

volatile std::sig_atomic_t g_fTaskChainInitDone = 0;
volatile std::sig_atomic_t g_fCOMPortFree = 1;

void TaskChainInitDone(int)
{
    g_fTaskChainInitDone = 1;
}

void TaskCOMPort(int)
{
    g_fCOMPortFree = !g_fCOMPortFree;
}

namespace {

constexpr std::size_t cuiReadSize = 32;
constexpr unsigned cuiLabelLength = 20;
// Terminal bytes of the remote services' codes (valves, lamps, answers, front-end and script
// commands): from a terminal they would start a command with typed bytes as its payload.
constexpr unsigned char cucFirstReserved = 128;
constexpr unsigned char cucLastReserved = 150;

// The terminal inputs as found, for the restore at the process's end. Written only outside
// signal handlers; an entry is complete before it is marked used.
struct SSavedInput {
    int m_iFD;
    int m_iFlags;
    bool m_fHasSettings;
    termios m_sSettings;
    volatile std::sig_atomic_t m_fUsed;
};
constexpr int ciSavedInputs = 4;
SSavedInput s_asSaved[ciSavedInputs];

void Restore(const SSavedInput& saved)
{
    if (saved.m_fHasSettings) ::tcsetattr(saved.m_iFD, TCSANOW, &saved.m_sSettings);
    if (saved.m_iFlags >= 0) ::fcntl(saved.m_iFD, F_SETFL, saved.m_iFlags);
}

void Remember(int fd, int flags, bool hasSettings, const termios& settings)
{
    for (SSavedInput& saved : s_asSaved) {
        if (saved.m_fUsed) continue;
        saved.m_iFD = fd;
        saved.m_iFlags = flags;
        saved.m_fHasSettings = hasSettings;
        saved.m_sSettings = settings;
        saved.m_fUsed = 1;
        return;
    }
}

void Forget(int fd)
{
    for (SSavedInput& saved : s_asSaved) {
        if (saved.m_fUsed && saved.m_iFD == fd) saved.m_fUsed = 0;
    }
}

std::string_view LabelOf(const STaskUIScreenData& screen)
{
    return std::string_view(screen.m_szLabel, ::strnlen(screen.m_szLabel, cuiLabelLength));
}

}  // namespace

void RestoreTerminalInputs()
{
    for (const SSavedInput& saved : s_asSaved) {
        if (saved.m_fUsed) Restore(saved);
    }
}

CInputStream::CInputStream(int fd, CPhysicalScreen& display, bool owned)
    : m_iFD(fd), m_fOwned(owned), m_rDisplay(display), m_fWatched(fd >= 0)
{
    if (fd < 0) return;
    m_iFlags = ::fcntl(fd, F_GETFL);
    if (m_iFlags >= 0) ::fcntl(fd, F_SETFL, m_iFlags & ~O_NONBLOCK);
    m_fHasSettings = ::tcgetattr(fd, &m_sSettings) == 0;
    Remember(fd, m_iFlags, m_fHasSettings, m_sSettings);
    if (!m_fHasSettings) return;
    termios raw = m_sSettings;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ISTRIP | INLCR | ICRNL | IUCLC | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
    raw.c_cc[4] = 5;
    raw.c_cc[5] = 2;
    ::tcsetattr(fd, TCSAFLUSH, &raw);
}

CInputStream::~CInputStream()
{
    if (m_iFD < 0) return;
    Restore(SSavedInput{m_iFD, m_iFlags, m_fHasSettings, m_sSettings, 1});
    Forget(m_iFD);
    if (m_fOwned) ::close(m_iFD);
}

void CInputStream::SetSlotPipes(const STaskUIData* slots, int count)
{
    m_pSlots = slots;
    m_iSlotCount = count;
}

void CInputStream::InitFDSet(fd_set* read) const
{
    // While the port test runs the bytes wait unread, and an unread input must not wake the wait.
    if (m_fWatched && g_fCOMPortFree) FD_SET(m_iFD, read);
}

int CInputStream::MaxFD(int fd) const
{
    return m_fWatched && m_iFD > fd ? m_iFD : fd;
}

bool CInputStream::CheckFDActivity(fd_set* ready, int pipe, bool remote)
{
    if (!m_fWatched || !FD_ISSET(m_iFD, ready) || !g_fCOMPortFree) return true;
    unsigned char bytes[cuiReadSize];
    ssize_t n;
    while ((n = ::read(m_iFD, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
        // Ended or broken: watched on, it would wake every wait at once.
        m_fWatched = false;
        return true;
    }
    unsigned char kept[cuiReadSize];
    std::size_t count = 0;
    auto flush = [&] {
        if (!remote && count > 0 && pipe >= 0) WritePipeCommand(pipe, kept, count);
        count = 0;
    };
    for (ssize_t i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        if (c == '\t') {
            m_fTabSeen = true;
            continue;
        }
        if (m_fTabSeen) {
            m_fTabSeen = false;
            if (c >= '1' && c <= '9') {
                const int slot = c - '1';
                if (m_rDisplay.IsDisplayIndexValid(static_cast<unsigned>(slot))) {
                    // What follows goes to the slot now shown.
                    flush();
                    m_rDisplay.ShowClient(slot);
                    if (m_pSlots && slot < m_iSlotCount) pipe = m_pSlots[slot].m_iScreenPipeWrite;
                }
                continue;
            }
        }
        if (c >= cucFirstReserved && c <= cucLastReserved) continue;
        kept[count++] = c;
    }
    flush();
    return true;
}

void CheckForNewClients(const STaskUIData* slots, int count, CPhysicalScreen* display, CComOperBE* operation,
                        CPhysicalKeyPad* keypad, const CCommPhysicalTCP& link)
{
    for (int i = 0; i < count; ++i) {
        STaskUIShared* shared = slots[i].m_pShared;
        if (!shared) continue;
        STaskUIScreenData& screen = shared->m_cScreen;
        const std::string_view label = LabelOf(screen);
        // Only over a label's own characters: a shorter label keeps its terminator.
        if (g_fTaskChainInitDone && label.size() >= 5) screen.m_szLabel[4] = static_cast<char>('1' + i);
        const unsigned slot = static_cast<unsigned>(i);
        if (!display->IsDisplayIndexValid(slot)) {
            if (label.empty()) continue;
            keypad->SetOutputPipe(i, slots[i].m_iScreenPipeWrite);
            display->AddClient(slot, std::string(label), &screen);
            operation->SetLogMonitor(static_cast<unsigned char>(i), &shared->m_cLogMonitor);
            display->SetRemoteMode(link.IsConnected());
        } else {
            display->UpdateClient(slot, label);
        }
    }
}

namespace {

int OpenSerialPort()
{
    return ::open(NPlatform::Path("/dev/ttyAM0").c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

CTaskUI::CTaskUI(const STaskUIData* slots, int count, int stdinFd)
    : m_pSlots(slots),
      m_iCount(count),
      m_cDisplay(static_cast<unsigned>(count)),
      m_cStdIn(stdinFd, m_cDisplay),
      m_cKeyPad(m_cDisplay, count),
      m_cLink(),
      m_cDataLink(&m_cLink),
      m_cStartup(&m_cDataLink, false),
      m_cInit(&m_cDataLink, slots),
      m_cOperation(&m_cDataLink, &m_cKeyPad, slots),
      m_cManual(&m_cDataLink, &m_cKeyPad, slots),
      m_cSerial(OpenSerialPort(), m_cDisplay, true)
{
    for (int i = 0; i < count; ++i) {
        // This process is the pipe's one writer, and no writer of it may ever block.
        const int pipe = slots[i].m_iScreenPipeWrite;
        const int flags = ::fcntl(pipe, F_GETFL);
        if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(pipe, F_SETFL, flags | O_NONBLOCK);
        m_apScriptChannels.push_back(std::make_unique<CScrCommTransportMass>(
            &m_cDataLink, static_cast<unsigned short>(i + 4), slots[i].m_pShared->m_cScriptSystem,
            static_cast<char>(CScrSystemArm::cucRoute), slots[i].m_iScreenPipeWrite));
    }
    m_cStdIn.SetSlotPipes(slots, count);
    m_cSerial.SetSlotPipes(slots, count);
}

int CTaskUI::TargetPipe() const
{
    if (!m_cDisplay.IsDisplayValid()) return -1;
    return m_pSlots[m_cDisplay.GetCurrentIndex()].m_iScreenPipeWrite;
}

void CTaskUI::RunPass(int waitMs)
{
    CheckForNewClients(m_pSlots, m_iCount, &m_cDisplay, &m_cOperation, &m_cKeyPad, m_cLink);
    fd_set read, write, except;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&except);
    m_cStdIn.InitFDSet(&read);
    m_cKeyPad.InitFDSet(&read);
    m_cSerial.InitFDSet(&read);
    m_cLink.InitFDSet(&read, &write, &except);
    const int maxFD = m_cLink.MaxFD(m_cSerial.MaxFD(m_cKeyPad.MaxFD(m_cStdIn.MaxFD(-1))));
    int ready = m_cWait.Wait(maxFD, &read, &write, &except, waitMs > 0 ? waitMs : 0);
    // A signal that cut the wait short leaves nothing ready.
    if (ready < 0) ready = 0;
    if (ready > 0) m_cLink.CheckFDActivity(&read, &write, &except);
    // On every pass: a send that found the PC gone (a status report, a retry) ends the
    // connection outside the link's input, and nothing may be ready after it.
    if (m_cLink.IsConnected() != m_cDisplay.IsRemoteMode()) m_cDisplay.SetRemoteMode(m_cLink.IsConnected());
    if (ready > 0) {
        const bool remote = m_cDisplay.IsRemoteMode();
        // Looked up for each input: a unit switch on standard input moves the serial port's bytes too.
        m_cStdIn.CheckFDActivity(&read, TargetPipe(), remote);
        m_cSerial.CheckFDActivity(&read, TargetPipe(), remote);
        m_cKeyPad.ProcessChars(&read, remote);
    }
    // Script commands held for the units' pipes go on as far as the pipes take them, whether
    // a PC is connected or not: no pass ever waits for a unit.
    for (auto& channel : m_apScriptChannels) channel->Pump();
    CTimeOneShot::Tick();
    if (m_ulPasses % 10 == 0) {
        m_cDisplay.CheckUpdateScreen();
        if (m_cLink.IsConnected()) {
            for (auto& channel : m_apScriptChannels) channel->CheckStatus();
        }
    }
    ++m_ulPasses;
}

namespace {

void OnTerminate(int)
{
    RestoreTerminalInputs();
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
}

// Only a SIGWINCH that a process sent toggles; a terminal's resize is no port test.
void OnWindowChange(int signal, siginfo_t* info, void*)
{
    if (info && info->si_code > 0) return;
    TaskCOMPort(signal);
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void TaskUI(const STaskUIData* slots, int count)
{
    Install(SIGUSR2, TaskChainInitDone);
    struct sigaction winch{};
    winch.sa_sigaction = OnWindowChange;
    winch.sa_flags = SA_SIGINFO;
    sigemptyset(&winch.sa_mask);
    ::sigaction(SIGWINCH, &winch, nullptr);
    Install(SIGTERM, OnTerminate);
    std::atexit(RestoreTerminalInputs);

    CTaskUI ui(slots, count, 0);
    CBootControl::InitDone(true);
    for (;;) ui.RunPass(10);
}
