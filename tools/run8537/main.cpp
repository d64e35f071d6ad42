// The instrument in this terminal: starts the program against the sandbox (the simulated units
// must already run there), draws the front panel from the simulated display and sends the
// terminal's keys to the program's standard input as key codes, or, in keypad mode, to the
// simulated keypad. F2 places a sample in the shown unit's cell and F3 cuts the power, both
// through the simulated units' control FIFO (a refused sample is told, as the units answer it).
// A line under the legend names the last output the run sent, numbered as tools/outputs lists.
//   run8537 --root DIR --program PATH --log FILE

#include "foundation/filesystem.h"
#include "platform/host/sandbox.h"
#include "sim/sim_display.h"
#include "sim/sim_keypad.h"
#include "sim/sim_control.h"
#include "sim/sim_pty.h"
#include "sim/run_outputs.h"
#include "sim/sim_state.h"
#include "sim/simulator.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <time.h>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

termios g_sSavedTerminal;
bool g_fTerminalRaw = false;

void RestoreTerminal()
{
    if (!g_fTerminalRaw) return;
    ::tcsetattr(0, TCSANOW, &g_sSavedTerminal);
    const char leave[] = "\033[?25h\033[?1049l";
    (void)!::write(1, leave, sizeof leave - 1);
    g_fTerminalRaw = false;
}

void MakeTerminalRaw()
{
    if (::tcgetattr(0, &g_sSavedTerminal) != 0) return;
    termios raw = g_sSavedTerminal;
    // Every control key reaches us as its code: no signals, no flow control, no literal-next.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(0, TCSANOW, &raw);
    g_fTerminalRaw = true;
    const char enter[] = "\033[?1049h\033[?25l";
    (void)!::write(1, enter, sizeof enter - 1);
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    const std::vector<int> children = NPlatform::Host::ChildProcesses(parent);
    return std::vector<pid_t>(children.begin(), children.end());
}

// Removes the System V objects the run left and says which. In a namespace of our own every
// object is the run's; otherwise only those a process of the run made (segments) or last used
// (semaphores) are known to be.
bool RemoveLeftObjects(bool ownNamespace, const std::vector<pid_t>& run)
{
    using NPlatform::Host::ESysVTable;
    const auto ofRun = [&](int pid) { return std::find(run.begin(), run.end(), static_cast<pid_t>(pid)) != run.end(); };
    bool left = false;
    for (const ESysVTable table : {ESysVTable::eSharedMemory, ESysVTable::eSemaphores}) {
        const bool shared = table == ESysVTable::eSharedMemory;
        for (const NPlatform::Host::SSysVObject& object : NPlatform::Host::SysVObjects(table)) {
            if (!ownNamespace && !ofRun(shared ? object.m_iCreator : object.m_iLastOperation)) continue;
            std::fprintf(stderr, "run8537: %s %d was left; removed\n", shared ? "shared-memory segment" : "semaphore",
                         object.m_iId);
            NPlatform::Host::RemoveSysVObject(table, object.m_iId);
            left = true;
        }
    }
    return left;
}

bool ProcessGone(pid_t pid)
{
    // The program's processes that outlive it are ours to reap.
    ::waitpid(pid, nullptr, WNOHANG);
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Set by SIGHUP (the terminal closed) and SIGTERM: the run ends as by Ctrl-C.
volatile std::sig_atomic_t g_iQuitSignal = 0;

void OnQuitSignal(int signal)
{
    g_iQuitSignal = signal;
}

// The processes of a process group, as pids.
std::vector<pid_t> GroupOf(pid_t group)
{
    const std::vector<int> members = NPlatform::Host::GroupProcesses(group);
    return std::vector<pid_t>(members.begin(), members.end());
}

// The guard ends the program when the launcher ends without doing so itself, however that is
// (SIGKILL included): the launcher holds the only write end of the guard's pipe, so the guard's
// read ends when the launcher does. The launcher writes each program's pid (its process group)
// as it starts it, and 0 once it has ended the run itself.
[[noreturn]] void Guard(int watch, bool ownNamespace)
{
    // Not in the terminal's process group: a hang-up or a key meant for the launcher is not ours.
    ::setpgid(0, 0);
    ::prctl(PR_SET_NAME, "run8537-guard");
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    std::int32_t group = 0;
    for (;;) {
        std::int32_t value = 0;
        const ssize_t n = ::read(watch, &value, sizeof value);
        if (n == static_cast<ssize_t>(sizeof value)) {
            group = value;
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    if (group <= 0) ::_exit(0);
    std::vector<pid_t> run = GroupOf(group);
    if (run.empty()) ::_exit(0);
    std::fprintf(stderr, "run8537: the launcher ended; ending the program\n");
    // As the launcher's own quit: the program first, then whatever is left after 5 s.
    ::kill(group, SIGTERM);
    for (int tenth = 0; tenth < 70; ++tenth) {
        const std::vector<pid_t> now = GroupOf(group);
        if (now.empty()) break;
        for (pid_t pid : now) {
            if (std::find(run.begin(), run.end(), pid) == run.end()) run.push_back(pid);
        }
        if (tenth == 50) ::kill(-group, SIGKILL);
        ::usleep(100000);
    }
    RemoveLeftObjects(ownNamespace, run);
    ::_exit(0);
}

// The guard's pipe end to write, or -1 when there is no guard.
int StartGuard(bool ownNamespace, int logFd, pid_t& guard)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    guard = ::fork();
    if (guard == 0) {
        ::close(ends[1]);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::close(0);
        Guard(ends[0], ownNamespace);
    }
    ::close(ends[0]);
    if (guard < 0) {
        ::close(ends[1]);
        return -1;
    }
    return ends[1];
}

void TellGuard(int guardFd, pid_t group)
{
    const std::int32_t value = group;
    if (guardFd >= 0) (void)!::write(guardFd, &value, sizeof value);
}

// Where a run outside a namespace of its own keeps its processes, so that the next run on the
// root can tell its objects from others' should this one end without removing them: the start
// time, then the pids.
std::string RunRecordPath(const std::string& root)
{
    return root + "/.platform/run8537.pids";
}

void WriteRunRecord(const std::string& root, std::time_t started, const std::vector<pid_t>& run)
{
    std::string text = std::to_string(static_cast<long long>(started)) + "\n";
    for (pid_t pid : run) text += std::to_string(pid) + "\n";
    SReplacementOptions options;
    options.m_szTemporarySuffix = ".new";
    options.m_fProcessId = true;
    ::mkdir((root + "/.platform").c_str(), 0755);
    ReplaceFileWhole(RunRecordPath(root), text, options);
}

// The run has ended by the launcher's own hand: the guard has nothing left to do, nor the record.
void EndGuard(const std::string& root, bool ownNamespace, int guardFd, pid_t guard)
{
    if (!ownNamespace) ::unlink(RunRecordPath(root).c_str());
    TellGuard(guardFd, 0);
    if (guardFd >= 0) ::close(guardFd);
    if (guard > 0) ::waitpid(guard, nullptr, 0);
}

// The objects a dead run on this root left: made (segments) or last used (semaphores) by one
// of its processes, which has ended, and not older than the run.
void RemoveObjectsOfDeadRun(const std::string& root)
{
    using NPlatform::Host::ESysVTable;
    std::istringstream record(NPlatform::Host::ReadProcFile(RunRecordPath(root)));
    long long started = 0;
    std::vector<int> run;
    if (!(record >> started)) return;
    for (int pid = 0; record >> pid;) run.push_back(pid);
    for (const ESysVTable table : {ESysVTable::eSharedMemory, ESysVTable::eSemaphores}) {
        const bool shared = table == ESysVTable::eSharedMemory;
        for (const NPlatform::Host::SSysVObject& object : NPlatform::Host::SysVObjects(table)) {
            const int owner = shared ? object.m_iCreator : object.m_iLastOperation;
            if (owner <= 0 || object.m_llCreatedS < started ||
                std::find(run.begin(), run.end(), owner) == run.end() || !ProcessGone(owner))
                continue;
            std::fprintf(stderr, "run8537: %s %d of an ended run removed\n",
                         shared ? "shared-memory segment" : "semaphore", object.m_iId);
            NPlatform::Host::RemoveSysVObject(table, object.m_iId);
        }
    }
    ::unlink(RunRecordPath(root).c_str());
}

// The program in a session of its own, its standard input a pipe from us; the pipe's end to
// write, or -1.
pid_t StartProgram(const std::string& program, const std::string& root, int logFd, int& input)
{
    int ends[2];
    input = -1;
    if (::pipe(ends) != 0) return -1;
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    const pid_t main = ::fork();
    if (main == 0) {
        ::dup2(ends[0], 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::close(ends[0]);
        ::setsid();
        ::setenv("QUORVEL_SANDBOX", root.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[0]);
    if (main < 0) {
        ::close(ends[1]);
        return -1;
    }
    input = ends[1];
    return main;
}

// The shown unit from the panel's top line ("Unit3 SN1003 ..."); 0 when none is shown.
int ShownUnit(const SSimPicture& picture)
{
    const std::string top = picture.Row(0);
    if (top.compare(0, 4, "Unit") != 0 || top[4] < '1' || top[4] > '6') return 0;
    return top[4] - '0';
}

// The answers file's size now: where the answers to lines sent from now on begin.
std::size_t AnswersEnd()
{
    struct stat st;
    return ::stat(SimAnswersPath().c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The simulator's answer to the line sent after the answers file ended at `from`; false when it
// gave none within the time.
bool AwaitAnswer(const std::string& line, std::size_t from, SSimAnswer& answer)
{
    // The simulator takes a control line as soon as it comes; the bound only stops a run whose
    // simulator hangs from hanging the panel too.
    for (int tries = 0; tries < 300; ++tries) {
        std::ifstream in(SimAnswersPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Begun anew meanwhile: every answer in it is newer.
        const std::size_t start = bytes.size() < from ? 0 : from;
        for (const SSimAnswer& a : ParseSimAnswers(std::string_view(bytes).substr(start))) {
            if (a.m_szLine != line) continue;
            answer = a;
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

// One line to the simulated units; empty, or why it did not go.
std::string SendControl(const std::string& line)
{
    // Without a reader (no simulator) the open fails at once rather than waiting for one.
    const int fd = ::open(SimControlPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "the simulated units do not run (" + SimControlPath() + ": " + std::strerror(errno) + ")";
    const std::string text = line + "\n";
    const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(text.size())) return "the simulated units did not take the line";
    return {};
}

enum class EFunctionKey { eNone, eF2, eF3, eF4, eF5, eF6, eOther };

// An escape sequence at the bytes: which key, and its length. Every sequence but F2 and F3 is
// dropped whole.
EFunctionKey FunctionKey(const char* bytes, std::size_t n, std::size_t& used)
{
    used = 1;
    // Esc before anything else is ESCAPE itself, however quickly the next key follows.
    if (n < 2 || bytes[0] != 27 || (bytes[1] != '[' && bytes[1] != 'O')) return EFunctionKey::eNone;
    // The Linux console's function keys are "Esc [ [ letter".
    std::size_t end = n > 2 && bytes[1] == '[' && bytes[2] == '[' ? 3 : 2;
    while (end < n && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
    if (end < n) ++end;
    used = end;
    const std::string sequence(bytes, end);
    // xterm and its kind, VT220 and the Linux console.
    if (sequence == "\033OQ" || sequence == "\033[12~" || sequence == "\033[[B") return EFunctionKey::eF2;
    if (sequence == "\033OR" || sequence == "\033[13~" || sequence == "\033[[C") return EFunctionKey::eF3;
    if (sequence == "\033OS" || sequence == "\033[14~" || sequence == "\033[[D") return EFunctionKey::eF4;
    if (sequence == "\033[15~" || sequence == "\033[[E") return EFunctionKey::eF5;
    if (sequence == "\033[17~") return EFunctionKey::eF6;
    return EFunctionKey::eOther;
}

// The legend under the panel.
std::string Legend(bool keypad)
{
    if (keypad)
        return "KEYPAD MODE (Ctrl-K leaves): A shift, C next, E/Enter enter, S finish, X clear,\r\n"
               "0-9 . entry; A then 4 Analyze, A C 3 shows unit 3.   Ctrl-C or Ctrl-] quits.\r\n";
    return "Enter ENTER  Esc ESCAPE  Backspace delete  0-9 .  TAB 1-6 show unit\r\n"
           "^A Analyze ^B restricted ^D print screen ^N NEXT ^O Calibrate ^P Print ^R Review\r\n"
           "^T Transmit ^U Setup ^V version ^W finish ^X CLEAR ^Y Manual ^Z Zero\r\n"
           "Ctrl-K keypad mode   Ctrl-C or Ctrl-] quits\r\n"
           "In the quality tests' serial test the program reads no terminal keys: use Ctrl-K.\r\n";
}

// The legend's line for the PC link: the client beside this program, on this sandbox.
std::string g_szPCLink;

// Below the legend: the sample entry while it is open, else what the last F2 or F3 did.
std::string g_szStatus;
std::string g_szEntry;
int g_iEntryUnit = 0;  // the unit the entry is for; 0: no entry open
// What the open entry asks for: a sample (F2), a temperature (F5) or a line for the external
// port (F4).
enum class EEntry { eSample, eTemperature, ePortLine };
EEntry g_eEntry = EEntry::eSample;
bool g_fPortEntry = false;
bool g_fStickIn = false;
// The external port: the last line the program sent there, and the state of the shown unit.
std::string g_szPortLine;
std::string g_szPortPartial;
std::string g_szUnitState;

// The last output the run sent, as tools/outputs numbers it; looked at once a second.
std::string g_szLastOutput = "No output sent yet";

bool UpdateLastOutput()
{
    const std::vector<SRunOutput> outputs = NumberedRunOutputs();
    const SRunOutput* newest = NewestRunOutput(outputs);
    const std::string line = newest ? "Last output: " + RunOutputStatus(*newest) + " (tools/outputs lists them)"
                                    : "No output sent yet";
    if (line == g_szLastOutput) return false;
    g_szLastOutput = line;
    return true;
}

std::string BottomLine()
{
    if (g_fPortEntry) return "Line to the external port: " + g_szEntry + "_  Enter sends it with CR, Esc cancels";
    if (g_iEntryUnit == 0) return g_szStatus;
    if (g_eEntry == EEntry::eTemperature)
        return "Temperature of unit " + std::to_string(g_iEntryUnit) + ", C (-10 to 60): " + g_szEntry +
               "_  Enter sets it, Esc cancels";
    return "Sample in unit " + std::to_string(g_iEntryUnit) + ", cm3 (0 empties): " + g_szEntry +
           "_  Enter places, Esc cancels";
}

// The shown unit's line of the simulated units' state file; empty when there is none.
std::string UnitStateLine(int unit)
{
    const int fd = ::open(SimStatePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[2048];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return {};
    for (const SSimUnitState& state : ParseSimState(std::string_view(buffer, static_cast<std::size_t>(n))))
        if (state.m_iUnit == unit) return DescribeSimState(state);
    return {};
}

// What the program sent to the external port: printable text, the last whole line kept.
void TakePortBytes(const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            if (!g_szPortPartial.empty()) g_szPortLine = g_szPortPartial;
            g_szPortPartial.clear();
        } else if (c >= 0x20 && c < 0x7f && g_szPortPartial.size() < 200) {
            g_szPortPartial += static_cast<char>(c);
        }
    }
}

void Draw(const SSimPicture& picture, bool keypad)
{
    std::string screen = "\033[H\033[2J";
    std::string panel = RenderPicture(picture);
    for (char c : panel) {
        if (c == '\n') screen += '\r';
        screen += c;
    }
    screen += "\r\n" + g_szUnitState + "\r\n" + Legend(keypad) + "F2 place a sample in the shown unit   F3 power cut\r\n";
    screen += "F4 a line to the external port   F5 the shown unit's temperature   F6 USB stick (" +
              std::string(g_fStickIn ? "stick in" : "stick out") + ")\r\n";
    screen += "External port: " + g_szPortLine + "\r\n";
    screen += g_szPCLink;
    screen += g_szLastOutput + "\r\n";
    screen += BottomLine();
    (void)!::write(1, screen.data(), screen.size());
}

// A terminal byte to its key code for the program's standard input; empty for a dropped key.
// Escape sequences (arrows, function keys) are taken apart before.
std::string KeyCodes(unsigned char c)
{
    if (c == 27) return std::string(1, '\033');
    if (c == '\r' || c == '\n') return std::string(1, '\r');
    if (c == 127 || c == 8) return std::string(1, '\b');
    if ((c >= '0' && c <= '9') || c == '.' || c == '\t') return std::string(1, static_cast<char>(c));
    switch (c) {
    case 1: case 2: case 4: case 14: case 15: case 16: case 18: case 20: case 21: case 22:
    case 23: case 24: case 25: case 26:
        return std::string(1, static_cast<char>(c));
    default:
        return {};
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root, program, log;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--root") root = argv[i + 1];
        else if (option == "--program") program = argv[i + 1];
        else if (option == "--log") log = argv[i + 1];
    }
    if (root.empty() || program.empty() || log.empty() || root == "/") {
        std::fprintf(stderr, "usage: run8537 --root DIR --program PATH --log FILE\n");
        return 2;
    }
    NPlatform::Host::SetRoot(root);
    {
        const std::string self = argv[0];
        const std::size_t slash = self.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
        g_szPCLink = "PC link: " + dir + "/pc8537 --root " + root + " query\r\n";
    }
    if (!NPlatform::Host::MakeBoardTree()) {
        std::fprintf(stderr, "run8537: cannot lay out the board tree under %s\n", root.c_str());
        return 1;
    }
    CSimDisplay display;
    CSimKeypad keypad;
    // The external serial port (printer, balance, PC line): a terminal nobody talks on.
    CSimPty externalPort("/dev/ttyAM0");
    if (!display.IsOpen() || !keypad.IsOpen()) {
        std::fprintf(stderr, "run8537: front panel: %s %s\n", display.Error().c_str(), keypad.Error().c_str());
        return 1;
    }

    // The run's System V objects in a namespace of their own, where what is left can be seen.
    const bool ownNamespace = ::unshare(CLONE_NEWIPC) == 0;
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) return 1;
    if (!ownNamespace) RemoveObjectsOfDeadRun(root);
    const std::time_t started = std::time(nullptr);
    pid_t guard = -1;
    const int guardFd = StartGuard(ownNamespace, logFd, guard);
    struct sigaction quitAction {};
    quitAction.sa_handler = OnQuitSignal;
    // No restart: the wait for input returns, and the loop sees the signal.
    ::sigaction(SIGHUP, &quitAction, nullptr);
    ::sigaction(SIGTERM, &quitAction, nullptr);
    // The program's processes come to us when it dies first: a power cut reaps them all.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int input = -1;
    // Not our terminal's session: the program must not take it as its controlling terminal.
    // Its processes share its process group, which the power cut kills at once.
    pid_t main = StartProgram(program, root, logFd, input);
    if (main < 0) return 1;
    TellGuard(guardFd, main);
    ::signal(SIGPIPE, SIG_IGN);

    MakeTerminalRaw();
    std::atexit(RestoreTerminal);
    bool keypadMode = false;
    bool quit = false;
    SSimPicture shown;
    bool drawn = false;
    const auto placeSample = [&] {
        const std::string line = "sample " + std::to_string(g_iEntryUnit) + " " + g_szEntry;
        SSimControl control;
        std::string error;
        if (!ParseSimControl(line, control, error)) {
            g_szStatus = "Not a volume: \"" + g_szEntry + "\"";
        } else {
            const std::size_t from = AnswersEnd();
            error = SendControl(line);
            SSimAnswer answer;
            const std::string unit = "unit " + std::to_string(g_iEntryUnit);
            if (error.empty() && !AwaitAnswer(line, from, answer)) error = "the simulated units did not answer";
            g_szStatus = !error.empty()             ? "Nothing placed: " + error
                         : !answer.m_fDone          ? "Refused, nothing placed: " + answer.m_szMessage
                         : control.m_dSample == 0 ? "The cell of " + unit + " emptied"
                                                  : g_szEntry + " cm3 placed in the cell of " + unit;
        }
        g_iEntryUnit = 0;
        g_szEntry.clear();
    };
    const auto setTemperature = [&] {
        const std::string line = "temperature " + std::to_string(g_iEntryUnit) + " " + g_szEntry;
        SSimControl control;
        std::string error;
        if (!ParseSimControl(line, control, error)) {
            g_szStatus = "Not a temperature of -10 to 60 C: \"" + g_szEntry + "\"";
        } else {
            error = SendControl(line);
            g_szStatus = !error.empty() ? "Nothing set: " + error
                                        : "Unit " + std::to_string(g_iEntryUnit) + " at " + g_szEntry + " C";
        }
        g_iEntryUnit = 0;
        g_szEntry.clear();
    };
    const auto sendPortLine = [&] {
        const std::string line = g_szEntry + "\r";
        const bool sent = ::write(externalPort.Master(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
        g_szStatus = sent ? "Sent to the external port: " + g_szEntry : "The external port did not take the line";
        g_fPortEntry = false;
        g_szEntry.clear();
    };
    // The stick is out when the run starts.
    NPlatform::Host::RemoveStick();
    const std::string stickDirectory = root + "/usb-stick";
    const auto powerCut = [&] {
        // Everything of the program at once, as the board loses its power.
        std::vector<pid_t> run = ChildrenOf(main);
        run.push_back(main);
        ::kill(-main, SIGKILL);
        for (pid_t pid : run) ::kill(pid, SIGKILL);
        ::waitpid(main, nullptr, 0);
        while (::waitpid(-main, nullptr, 0) > 0 || errno == EINTR) {
        }
        ::close(input);
        const std::string error = SendControl("power");
        const bool left = RemoveLeftObjects(ownNamespace, run);
        main = StartProgram(program, root, logFd, input);
        TellGuard(guardFd, main);
        g_szStatus = "Power cut: " + std::to_string(run.size()) + " processes killed, " +
                     (error.empty() ? "the units reset" : "the units not reset: " + error) +
                     (left ? ", System V objects removed" : "") + (main < 0 ? "; the program did not start" : "; restarted");
    };
    timespec lastLook{};
    // The program ends by itself after a restart request from the PC: started again, as the
    // board's start-up would, unless it keeps ending.
    std::vector<std::chrono::steady_clock::time_point> ends;
    bool endedForGood = false;
    const auto programEnded = [&](int status) {
        const auto now = std::chrono::steady_clock::now();
        ends.push_back(now);
        ends.erase(std::remove_if(ends.begin(), ends.end(),
                                  [&](auto t) { return now - t > std::chrono::minutes(1); }),
                   ends.end());
        // Its processes follow it; what is still there after 5 s is killed.
        for (int tenth = 0; tenth < 50 && ::kill(-main, 0) == 0; ++tenth) {
            while (::waitpid(-main, nullptr, WNOHANG) > 0) {
            }
            ::usleep(100000);
        }
        ::kill(-main, SIGKILL);
        while (::waitpid(-main, nullptr, 0) > 0 || errno == EINTR) {
        }
        ::close(input);
        input = -1;
        RemoveLeftObjects(ownNamespace, {main});
        const bool app = ::access((root + "/var/opt/lib/zdx_runapp").c_str(), F_OK) == 0;
        const std::string code = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                                   : "signal " + std::to_string(WTERMSIG(status));
        g_szStatus = "The program ended (" + code + "), boot selection: " +
                     (app ? "application" : "boot loader (the board would wait in its boot loader)");
        if (ends.size() >= 3) {
            g_szStatus += "; a third end within a minute: the run stops";
            endedForGood = true;
            main = -1;
            return;
        }
        main = StartProgram(program, root, logFd, input);
        TellGuard(guardFd, main);
        g_szStatus += main < 0 ? "; the program did not start" : "; started again";
    };
    std::time_t recorded = 0;
    while (!quit && main > 0 && g_iQuitSignal == 0) {
        pollfd fds[3] = {{0, POLLIN, 0}, {display.Master(), POLLIN, 0}, {externalPort.Master(), POLLIN, 0}};
        ::poll(fds, 3, 200);
        if (g_iQuitSignal != 0) break;
        if (!ownNamespace && std::time(nullptr) != recorded) {
            recorded = std::time(nullptr);
            std::vector<pid_t> run = ChildrenOf(main);
            run.push_back(main);
            WriteRunRecord(root, started, run);
        }
        display.Pump();
        bool redraw = !drawn || !(display.Picture() == shown);
        if (fds[2].revents & POLLIN) {
            char port[256];
            const ssize_t n = ::read(externalPort.Master(), port, sizeof port);
            const std::string before = g_szPortLine;
            if (n > 0) TakePortBytes(port, static_cast<std::size_t>(n));
            redraw = redraw || g_szPortLine != before;
        }
        if (const std::string state = UnitStateLine(ShownUnit(display.Picture())); state != g_szUnitState) {
            g_szUnitState = state;
            redraw = true;
        }
        // The last output, looked at once a second.
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec != lastLook.tv_sec) {
            lastLook = now;
            redraw = UpdateLastOutput() || redraw;
        }
        if (redraw) {
            shown = display.Picture();
            Draw(shown, keypadMode);
            drawn = true;
        }
        int status = 0;
        if (::waitpid(main, &status, WNOHANG) == main) {
            programEnded(status);
            Draw(shown, keypadMode);
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        char bytes[64];
        const ssize_t got = ::read(0, bytes, sizeof bytes);
        if (got <= 0) break;
        const std::string bottom = BottomLine();
        const bool wasKeypadMode = keypadMode;
        g_szStatus.clear();
        for (std::size_t at = 0; at < static_cast<std::size_t>(got) && main > 0;) {
            const unsigned char c = static_cast<unsigned char>(bytes[at]);
            if (c == 3 || c == 29) {
                quit = true;
                break;
            }
            std::size_t used = 1;
            const EFunctionKey function = FunctionKey(bytes + at, static_cast<std::size_t>(got) - at, used);
            if (g_fPortEntry) {
                // The port's line takes every printable key until Enter or Esc.
                if (c == '\r' || c == '\n') {
                    sendPortLine();
                } else if (c == 27 && function == EFunctionKey::eNone) {
                    g_fPortEntry = false;
                    g_szEntry.clear();
                } else if ((c == 127 || c == 8) && !g_szEntry.empty()) {
                    g_szEntry.pop_back();
                } else if (c >= 0x20 && c < 0x7f && function == EFunctionKey::eNone && g_szEntry.size() < 60) {
                    g_szEntry += static_cast<char>(c);
                }
                at += used;
                continue;
            }
            if (g_iEntryUnit != 0) {
                // The sample or temperature entry takes every key until Enter or Esc.
                const bool temperature = g_eEntry == EEntry::eTemperature;
                if (c == '\r' || c == '\n') {
                    if (temperature) setTemperature();
                    else placeSample();
                } else if (c == 27 && function == EFunctionKey::eNone) {
                    g_iEntryUnit = 0;
                    g_szEntry.clear();
                } else if ((c == 127 || c == 8) && !g_szEntry.empty()) {
                    g_szEntry.pop_back();
                } else if (((c >= '0' && c <= '9') || c == '.' || (temperature && c == '-')) && g_szEntry.size() < 12) {
                    g_szEntry += static_cast<char>(c);
                }
                at += used;
                continue;
            }
            if (function == EFunctionKey::eF2 || function == EFunctionKey::eF5) {
                g_eEntry = function == EFunctionKey::eF2 ? EEntry::eSample : EEntry::eTemperature;
                g_iEntryUnit = ShownUnit(shown);
                if (g_iEntryUnit == 0) g_szStatus = "No unit shown";
            } else if (function == EFunctionKey::eF3) {
                powerCut();
            } else if (function == EFunctionKey::eF4) {
                g_fPortEntry = true;
            } else if (function == EFunctionKey::eF6) {
                g_fStickIn = !g_fStickIn;
                if (g_fStickIn) NPlatform::Host::InsertStick(stickDirectory);
                else NPlatform::Host::RemoveStick();
                g_szStatus = g_fStickIn ? "USB stick in (" + stickDirectory + ")" : "USB stick out";
            }
            if (function != EFunctionKey::eNone) {
                at += used;
                continue;
            }
            if (c == 11) {
                keypadMode = !keypadMode;
                ++at;
                continue;
            }
            if (keypadMode) {
                const char key = MapTerminalKey(c);
                if (key != 0) keypad.Press(key);
                ++at;
                continue;
            }
            const std::string codes = KeyCodes(c);
            if (!codes.empty()) (void)!::write(input, codes.data(), codes.size());
            ++at;
        }
        if (BottomLine() != bottom || keypadMode != wasKeypadMode) Draw(shown, keypadMode);
    }

    if (endedForGood || main < 0) {
        // The program is gone already: only the run's own things are left to end.
        RestoreTerminal();
        EndGuard(root, ownNamespace, guardFd, guard);
        std::fprintf(stderr, "run8537: %s\n", endedForGood ? g_szStatus.c_str() : "the program did not start again");
        return 1;
    }
    // Ends the program as the system around it would, then makes sure the nine are gone.
    std::vector<pid_t> all = ChildrenOf(main);
    all.push_back(main);
    ::kill(main, SIGTERM);
    bool forced = false;
    for (int tenth = 0; tenth < 50; ++tenth) {
        bool gone = true;
        for (pid_t pid : all) gone = gone && ProcessGone(pid);
        if (gone) break;
        ::usleep(100000);
    }
    for (pid_t pid : all) {
        if (!ProcessGone(pid)) {
            ::kill(pid, SIGKILL);
            forced = true;
        }
    }
    ::waitpid(main, nullptr, 0);
    if (input >= 0) ::close(input);
    RestoreTerminal();
    if (RemoveLeftObjects(ownNamespace, all)) forced = true;
    EndGuard(root, ownNamespace, guardFd, guard);
    if (forced) std::fprintf(stderr, "run8537: processes still there after 5 s were killed\n");
    if (g_iQuitSignal != 0) return 128 + g_iQuitSignal;
    return forced ? 1 : 0;
}
