/*
 * Makes a temporary root directory with simulated devices, runs the unit simulator and the program
 * as child processes in it, and takes everything down again. The constructor sets up the root and
 * the simulator, then Start forks the program with a pipe as its standard input, which Type writes
 * to. AwaitPanel reads the simulated display, and Control writes to the simulator's FIFO. Process
 * ids of zero or less mean that nothing is running, and both Stop and the destructor rely on that.
 */
#include "support/instrument.h"

#include "platform/host/sandbox.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Cuts the last two parts off the path of the running test: /b/tests/t gives /b/tests, then /b. If
// the link cannot be read, the path is empty and stays so through both cuts.
std::string BuildDir()
{
    char self[PATH_MAX] = {};
    // readlink adds no terminating null, so the string takes its length from n.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    path = path.substr(0, path.rfind('/'));      // .../tests
    return path.substr(0, path.rfind('/'));      // the build tree
}

// Sends the signal to our child and reaps it; one that has not ended within the time is
// killed. True when it ended on the signal in time.
bool EndChild(pid_t pid, int signal, std::chrono::seconds limit)
{
    ::kill(pid, signal);
    const Clock::time_point end = Clock::now() + limit;
    while (Clock::now() < end) {
        const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
        // An error other than an interruption, such as ECHILD for a child already reaped, also
        // counts as ended; otherwise the loop would run to the limit for nothing.
        if (got == pid || (got < 0 && errno != EINTR)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    const std::vector<int> children = NPlatform::Host::ChildProcesses(parent);
    return std::vector<pid_t>(children.begin(), children.end());
}

std::map<pid_t, int> AwaitEnds(const std::vector<pid_t>& pids)
{
    std::map<pid_t, int> ends;
    // ECHILD pauses 10 ms before the next try, so 1000 tries give a process about 10 s to become
    // ours; an interrupted wait is repeated at once.
    for (pid_t pid : pids) {
        int status = 0;
        pid_t got;
        // A grandchild is ours to wait for once its parent has gone.
        for (int tries = 0; (got = ::waitpid(pid, &status, 0)) < 0 && tries < 1000; ++tries)
            if (errno == ECHILD) ::usleep(10000);
        // A process ended by SIGTERM (15) gives 143, one that returned 3 gives 3, and one still
        // not ours gives -ECHILD.
        ends[pid] = got != pid ? -errno : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    return ends;
}


CInstrument::CInstrument(int units, bool pace, bool trace, const std::vector<std::string>& simOptions)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorvel8537-instrument.XXXXXX";
    m_szRoot = ::mkdtemp(pattern) ? pattern : "";
    NPlatform::Host::SetRoot(m_szRoot);
    NPlatform::Host::MakeBoardTree();
    m_pDisplay = new CSimDisplay;
    m_pKeypad = new CSimKeypad;
    m_pExternal = new CSimPty("/dev/ttyAM0");
    // Without units no simulator is started: m_iSim stays -1, and the chain port and the
    // interconnect FIFOs are made here instead.
    if (units == 0) {
        m_pSilentChain = new CSimPty("/dev/ttyAM1");
        for (const char* fifo : {"/dev/interconnect_in", "/dev/interconnect_out"})
            ::mkfifo((m_szRoot + fifo).c_str(), 0600);
        return;
    }
    std::vector<std::string> argv = {BuildDir() + "/tools/sim8537", "--root", m_szRoot, "--units",
                                     std::to_string(units)};
    if (pace) argv.push_back("--pace");
    if (trace) argv.push_back("--trace");
    // The caller's options come after the ones set here.
    argv.insert(argv.end(), simOptions.begin(), simOptions.end());
    m_iSim = Spawn(argv, -1, trace ? TracePath() : "");
    // The simulator runs on its own, so wait until its chain port appears, for at most 100 steps
    // of 100 ms, about 10 s.
    for (int tenth = 0; tenth < 100 && ::access((m_szRoot + "/dev/ttyAM1").c_str(), F_OK) != 0; ++tenth)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

CInstrument::~CInstrument()
{
    // The program goes first, while the simulator and the devices it talks to are still there.
    Stop();
    if (m_iSim > 0) EndChild(m_iSim, SIGTERM, std::chrono::seconds(30));
    delete m_pSilentChain;
    delete m_pExternal;
    delete m_pKeypad;
    delete m_pDisplay;
    // An empty root means that no directory was made, so there is nothing to remove.
    if (!m_szRoot.empty()) std::system(("rm -rf '" + m_szRoot + "'").c_str());
}

// The time counts from just before the fork and is checked about every millisecond. A pipe that
// cannot be made also gives 0.
double CInstrument::Start(std::size_t children)
{
    int input[2];
    if (::pipe(input) != 0) return 0;
    const Clock::time_point start = Clock::now();
    m_iMain = Spawn({BuildDir() + "/quorvel8537"}, input[0]);
    ::close(input[0]);
    // Keeping the write end open also keeps the program from seeing the end of its input until
    // Stop closes it.
    m_iInput = input[1];
    while (Clock::now() - start < std::chrono::seconds(120)) {
        if (ChildrenOf(m_iMain).size() >= children)
            return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

bool CInstrument::AwaitPanel(const std::string& label, const std::string& line, int seconds)
{
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        m_pDisplay->Pump();
        const SSimPicture& picture = m_pDisplay->Picture();
        bool shown = false;
        // rfind with position 0 can match only at the start of the row, so this is a prefix test,
        // and an empty label or line fits whatever is shown.
        for (int row = 1; row < 4; ++row) shown = shown || picture.Row(row).rfind(line, 0) == 0;
        if (shown && picture.Row(0).rfind(label, 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// With the eight children Start expects by default this gives nine entries; otherwise the length
// follows the children found now.
std::vector<pid_t> CInstrument::Nine() const
{
    std::vector<pid_t> nine = ChildrenOf(m_iMain);
    nine.insert(nine.begin(), m_iMain);
    return nine;
}

bool CInstrument::Control(const std::string& line) const
{
    // Without O_NONBLOCK, opening a FIFO that nobody reads would block the test; with it the open
    // fails and the caller gets false.
    const int fd = ::open((m_szRoot + "/sim8537/control").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = line + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

bool CInstrument::Type(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the rest is sent in further rounds. On
        // false, some bytes may already have gone.
        const ssize_t n = ::write(m_iInput, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CInstrument::Stop()
{
    if (m_iMain <= 0) return true;
    // The children are listed before the signal, because once main has gone they can no longer be
    // found through it.
    const std::vector<pid_t> nine = Nine();
    // The program's shut-down takes a second or two; a hung one must not hold the test.
    const bool ended = EndChild(m_iMain, SIGTERM, std::chrono::seconds(60));
    // A zombie still answers kill with signal 0, so each round also tries to reap the process in
    // case the test has inherited it. Each one gets about 5 s.
    for (pid_t pid : nine)
        for (int tenth = 0; tenth < 50 && ::kill(pid, 0) == 0; ++tenth) {
            ::waitpid(pid, nullptr, WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    ::close(m_iInput);
    // Makes a second Stop, such as the destructor's, return at once.
    m_iMain = -1;
    return ended;
}

// Returns the child's id, or -1 when the fork failed. execv comes back only on failure, and the
// child then ends with 127. A negative input leaves standard input as inherited.
pid_t CInstrument::Spawn(const std::vector<std::string>& argv, int input, const std::string& output)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (input >= 0) ::dup2(input, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        // Appended, so that a reader may cut the file while it grows.
        const int out = output.empty() ? null : ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(null, 2);
        ::setenv("QUORVEL_SANDBOX", m_szRoot.c_str(), 1);
        // The pointers lead into argv's strings, which live until execv replaces the process;
        // execv needs the null pointer as the end mark.
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}
