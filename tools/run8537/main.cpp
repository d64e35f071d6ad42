// The instrument in this terminal: starts the program against the sandbox (the simulated units
// must already run there), draws the front panel from the simulated display and sends the
// terminal's keys to the program's standard input as key codes, or, in keypad mode, to the
// simulated keypad.
//   run8537 --root DIR --program PATH --log FILE

#include "platform/host/sandbox.h"
#include "sim/sim_display.h"
#include "sim/sim_keypad.h"
#include "sim/sim_pty.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/sem.h>
#include <sys/shm.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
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
// object is the run's; otherwise only segments made by the program's first process are known
// to be.
bool RemoveLeftObjects(bool ownNamespace, pid_t main)
{
    bool left = false;
    std::ifstream shm("/proc/sysvipc/shm");
    std::string line;
    std::getline(shm, line);
    while (std::getline(shm, line)) {
        std::istringstream fields(line);
        long key = 0, perms = 0, size = 0, cpid = 0;
        int id = -1;
        fields >> key >> id >> perms >> size >> cpid;
        if (id < 0 || (!ownNamespace && cpid != main)) continue;
        std::fprintf(stderr, "run8537: shared-memory segment %d was left; removed\n", id);
        ::shmctl(id, IPC_RMID, nullptr);
        left = true;
    }
    if (!ownNamespace) return left;
    std::ifstream sem("/proc/sysvipc/sem");
    std::getline(sem, line);
    while (std::getline(sem, line)) {
        std::istringstream fields(line);
        long key = 0;
        int id = -1;
        fields >> key >> id;
        if (id < 0) continue;
        std::fprintf(stderr, "run8537: semaphore %d was left; removed\n", id);
        ::semctl(id, 0, IPC_RMID);
        left = true;
    }
    return left;
}

bool ProcessGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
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
           "Ctrl-K keypad mode   Ctrl-C or Ctrl-] quits\r\n";
}

void Draw(const SSimPicture& picture, bool keypad)
{
    std::string screen = "\033[H\033[2J";
    std::string panel = RenderPicture(picture);
    for (char c : panel) {
        if (c == '\n') screen += '\r';
        screen += c;
    }
    screen += "\r\n" + Legend(keypad);
    (void)!::write(1, screen.data(), screen.size());
}

// Terminal bytes to key codes for the program's standard input; empty for a dropped key.
std::string KeyCodes(const char* bytes, std::size_t n, std::size_t& used)
{
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    used = 1;
    if (c == 27) {
        // Esc alone is ESCAPE; an escape sequence (arrows, function keys) is dropped whole.
        if (n == 1) return std::string(1, '\033');
        std::size_t end = 1;
        if (bytes[1] == '[' || bytes[1] == 'O') {
            end = 2;
            while (end < n && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
            if (end < n) ++end;
        } else {
            end = 2;
        }
        used = end;
        return {};
    }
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
    int input[2];
    if (::pipe(input) != 0) return 1;
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) return 1;
    ::fcntl(input[1], F_SETFD, FD_CLOEXEC);
    const pid_t main = ::fork();
    if (main == 0) {
        ::dup2(input[0], 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::close(input[0]);
        ::setenv("QUORVEL_SANDBOX", root.c_str(), 1);
        // Not our terminal's session: the program must not take it as its controlling terminal.
        ::setsid();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::signal(SIGPIPE, SIG_IGN);

    MakeTerminalRaw();
    std::atexit(RestoreTerminal);
    bool keypadMode = false;
    bool quit = false;
    SSimPicture shown;
    bool drawn = false;
    std::vector<pid_t> nine;
    while (!quit) {
        pollfd fds[2] = {{0, POLLIN, 0}, {display.Master(), POLLIN, 0}};
        ::poll(fds, 2, 200);
        display.Pump();
        if (!drawn || !(display.Picture() == shown)) {
            shown = display.Picture();
            Draw(shown, keypadMode);
            drawn = true;
        }
        int status = 0;
        if (::waitpid(main, &status, WNOHANG) == main) break;
        if (!(fds[0].revents & POLLIN)) continue;
        char bytes[64];
        const ssize_t got = ::read(0, bytes, sizeof bytes);
        if (got <= 0) break;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const unsigned char c = static_cast<unsigned char>(bytes[at]);
            if (c == 3 || c == 29) {
                quit = true;
                break;
            }
            if (c == 11) {
                keypadMode = !keypadMode;
                Draw(shown, keypadMode);
                ++at;
                continue;
            }
            if (keypadMode) {
                const char key = MapTerminalKey(c);
                if (key != 0) keypad.Press(key);
                ++at;
                continue;
            }
            std::size_t used = 1;
            const std::string codes = KeyCodes(bytes + at, static_cast<std::size_t>(got) - at, used);
            if (!codes.empty()) (void)!::write(input[1], codes.data(), codes.size());
            at += used;
        }
        if (nine.size() < 9) {
            nine = ChildrenOf(main);
            nine.insert(nine.begin(), main);
        }
    }

    // Ends the program as the system around it would, then makes sure the nine are gone.
    std::vector<pid_t> all = ChildrenOf(main);
    all.push_back(main);
    ::kill(main, SIGTERM);
    bool forced = false;
    for (int tenth = 0; tenth < 50; ++tenth) {
        ::waitpid(main, nullptr, WNOHANG);
        bool gone = true;
        for (pid_t pid : all) gone = gone && ProcessGone(pid);
        if (gone) break;
        ::usleep(100000);
    }
    for (pid_t pid : all) {
        ::waitpid(main, nullptr, WNOHANG);
        if (!ProcessGone(pid)) {
            ::kill(pid, SIGKILL);
            forced = true;
        }
    }
    ::waitpid(main, nullptr, 0);
    ::close(input[1]);
    RestoreTerminal();
    if (RemoveLeftObjects(ownNamespace, main)) forced = true;
    if (forced) std::fprintf(stderr, "run8537: processes still there after 5 s were killed\n");
    return forced ? 1 : 0;
}
