/*
 * Connects a chain of simulated units to a pseudo-terminal and three FIFOs, and drives it by
 * polling. Construction makes the devices and sets the master descriptor last, so the simulator
 * counts as open only once all of them exist. A polling pass first brings the chain up to the
 * present, then waits without the lock, then feeds it what arrived on the line, the interconnect
 * and the control FIFO. Bytes the chain sends gather in one pending buffer, which is written as
 * far as the line takes them. State and answer files go through the writer, not through direct
 * writes here.
 */
#include "sim/simulator.h"

#include "sim/sim_state.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bounds the bytes waiting for the controller: at 65536 the oldest are dropped, so a late reader
// gets the newest ones.
constexpr std::size_t cuiMaxPending = 1 << 16;
constexpr std::size_t cuiMaxWritesKept = 1 << 20;

// Appends first and trims from the front after, so the log holds the newest 1048576 bytes at most.
void Keep(std::string& log, const char* data, std::size_t size)
{
    log.append(data, size);
    if (log.size() > cuiMaxWritesKept) log.erase(0, log.size() - cuiMaxWritesKept);
}

// The sandbox root exists and is not the machine's own root directory.
bool IsSandboxed()
{
    const std::string& root = NPlatform::Host::Root();
    if (root.empty() || root[0] != '/') return false;
    NPlatform::MakeDirectories(root);
    char real[PATH_MAX];
    // Resolving links and dots first means that a root such as "/tmp/.." or a link to "/" is
    // recognised as the machine's root, which a comparison of the text as given would miss.
    if (!::realpath(root.c_str(), real)) return false;
    return std::strcmp(real, "/") != 0;
}

// Call it straight after the failed call, since a later library call may change errno.
std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

std::string SimMemoryDirectory()
{
    return NPlatform::Path("/sim8537");
}

std::string SimControlPath()
{
    return SimMemoryDirectory() + "/control";
}

std::string SimAnswersPath()
{
    return SimMemoryDirectory() + "/answers";
}

// Works on whole lines: a last line without its line end is left out, as it may still be in the
// middle of being written. The message is everything after the second tab, so "a TAB ok TAB b TAB
// c" gives the line "a", done, and the message "b TAB c". Lines with fewer than two tabs or
// another verdict are skipped.
std::vector<SSimAnswer> ParseSimAnswers(std::string_view bytes)
{
    std::vector<SSimAnswer> answers;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
        const std::string_view line = bytes.substr(start, end - start);
        const std::size_t first = line.find('\t');
        // Without a first tab the second search must not run: npos + 1 wraps to 0 and would search
        // from the start of the line.
        const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view verdict = line.substr(first + 1, second - first - 1);
        if (verdict != "ok" && verdict != "refused") continue;
        answers.push_back({std::string(line.substr(0, first)), verdict == "ok", std::string(line.substr(second + 1))});
    }
    return answers;
}

std::string SimStatePath()
{
    return SimMemoryDirectory() + "/state";
}

// A failure leaves m_szError set and m_iMaster at -1, so the object exists but Poll does nothing.
// Without a sandbox the chain gets an empty memory directory instead of a path under the root.
CSimulator::CSimulator(const std::vector<SSimUnitConfig>& units, const SSimOptions& options)
    : m_sOptions(options),
      m_cChain(units, options, IsSandboxed() ? SimMemoryDirectory() : std::string()),
      m_ulStartUs(NPlatform::MonotonicUs())
{
    m_cChain.SetFileWriter(&m_cWriter);
    // NowUs multiplies by a factor made from this scale and Poll divides by it, so zero or less
    // becomes 1 before either uses it.
    if (m_sOptions.m_dTimeScale <= 0) m_sOptions.m_dTimeScale = 1.0;
    // The platform's clock already runs at the sandbox's scale: the units' own is set against it.
    m_dClockFactor = m_sOptions.m_dTimeScale / NPlatform::Host::TimeScale();
    if (units.empty() || units.size() > CSimChain::cuiMaxUnits) {
        m_szError = "one to six units";
        return;
    }
    if (!IsSandboxed()) {
        m_szError = "the sandbox root is missing or is the machine's root";
        return;
    }
    MakeDevices();
}

// Also cleans up after a construction that failed halfway: a path is recorded only once its device
// is in place, and descriptors start at -1, so what is unset is skipped.
CSimulator::~CSimulator()
{
    if (!m_szLink.empty()) {
        char target[PATH_MAX];
        // readlink writes no terminating zero, hence the string built from n. The link is removed
        // only while it still names this simulator's slave; one started later may have replaced it
        // with its own.
        const ssize_t n = ::readlink(m_szLink.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_szSlave) ::unlink(m_szLink.c_str());
    }
    if (!m_szInPath.empty()) ::unlink(m_szInPath.c_str());
    if (!m_szOutPath.empty()) ::unlink(m_szOutPath.c_str());
    if (!m_szControlPath.empty()) ::unlink(m_szControlPath.c_str());
    for (int fd : {m_iMaster, m_iSlaveHold, m_iIn, m_iOut, m_iControl}) {
        if (fd >= 0) ::close(fd);
    }
}

// Takes over a FIFO that is already there and refuses anything else at that path. lstat does not
// follow links, so even a link to a FIFO is refused.
bool CSimulator::MakeFifo(const std::string& path, int& fd)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            m_szError = path + " exists and is no FIFO";
            return false;
        }
    } else if (::mkfifo(path.c_str(), 0666) != 0) {
        m_szError = Errno("mkfifo " + path);
        return false;
    }
    // Read-write, so that the FIFO never reads as ended while the controller has it closed.
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_szError = Errno("open " + path);
        return false;
    }
    return true;
}

// Order matters: the master stays in a local variable until the end, and each failure before that
// closes it. The slave, link and FIFOs made so far are held in members and are left to the
// destructor.
bool CSimulator::MakeDevices()
{
    const std::string dir = NPlatform::Path("/dev");
    NPlatform::MakeDirectories(dir);
    char real[PATH_MAX];
    // A separate check from that of the root: a root that is fine in itself may still hold a "dev"
    // that links to the machine's own.
    if (!::realpath(dir.c_str(), real) || std::strcmp(real, "/dev") == 0) {
        m_szError = "refusing " + dir + ": it is the machine's /dev";
        return false;
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        m_szError = Errno("posix_openpt");
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    char name[128];
    // The slave can be opened only after it is granted and unlocked, so this comes before the open
    // below.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        m_szError = Errno("pseudo-terminal");
        ::close(master);
        return false;
    }
    m_szSlave = name;
    // With no slave open, Linux reports a hang-up on the master, and ppoll would then return at
    // once on each pass instead of waiting.
    m_iSlaveHold = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iSlaveHold < 0) {
        m_szError = Errno("open " + m_szSlave);
        ::close(master);
        return false;
    }
    // Raw and silent until the controller sets its own line: no echo back into the chain.
    termios t;
    if (::tcgetattr(m_iSlaveHold, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_iSlaveHold, TCSANOW, &t);
    }
    const std::string link = NPlatform::Path("/dev/ttyAM1");
    struct stat st;
    // lstat sees the link itself, so one whose pseudo-terminal is long gone is found too; stat
    // would report it as absent and symlink would then fail.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            m_szError = link + " exists and is no link";
            ::close(master);
            return false;
        }
        ::unlink(link.c_str());  // left by a simulator that did not end cleanly
    }
    if (::symlink(m_szSlave.c_str(), link.c_str()) != 0) {
        m_szError = Errno("symlink " + link);
        ::close(master);
        return false;
    }
    m_szLink = link;
    if (!MakeFifo(NPlatform::Path("/dev/interconnect_in"), m_iIn)) {
        ::close(master);
        return false;
    }
    m_szInPath = NPlatform::Path("/dev/interconnect_in");
    // Opened read-write like the others, this end needs no reader to be present; a non-blocking
    // open for writing alone would fail until the controller had opened its side.
    if (!MakeFifo(NPlatform::Path("/dev/interconnect_out"), m_iOut)) {
        ::close(master);
        return false;
    }
    m_szOutPath = NPlatform::Path("/dev/interconnect_out");
    NPlatform::MakeDirectories(SimMemoryDirectory());
    if (!MakeFifo(SimControlPath(), m_iControl)) {
        ::close(master);
        return false;
    }
    m_szControlPath = SimControlPath();
    // The answers of an earlier run are not this one's.
    ::unlink(SimAnswersPath().c_str());
    // From here on IsOpen() is true, so this comes after the last step that can fail.
    m_iMaster = master;
    return true;
}

std::uint64_t CSimulator::NowUs() const
{
    // The platform clock may be moved back by a test; the simulated time never goes back.
    const std::uint64_t now = NPlatform::MonotonicUs();
    // A clock before the start counts as no time elapsed; the unsigned subtraction would otherwise
    // wrap to a huge value.
    const double elapsed = static_cast<double>(now > m_ulStartUs ? now - m_ulStartUs : 0);
    // With a time scale of 10 and a sandbox clock already running at 2, the factor is 5: 3 s on
    // the platform clock are 15 s for the units.
    return static_cast<std::uint64_t>(elapsed * m_dClockFactor);
}

// A partial write removes just the part taken, so the rest keeps its order for the next call. An
// error ends the loop in the same way as a full line.
void CSimulator::WritePending()
{
    while (!m_szPending.empty()) {
        const ssize_t n = ::write(m_iMaster, m_szPending.data(), m_szPending.size());
        if (n <= 0) break;  // the line is full: later
        m_szPending.erase(0, static_cast<std::size_t>(n));
    }
    // A controller that never reads must not make the simulator grow without bound.
    if (m_szPending.size() > cuiMaxPending) m_szPending.erase(0, m_szPending.size() - cuiMaxPending);
}

// The time printed is the chain's own, so Poll advances the chain before it traces incoming bytes.
// Output of one advance is printed as one line with the time at its end.
void CSimulator::Trace(const char* direction, const char* data, std::size_t size) const
{
    if (!m_pTrace || size == 0) return;
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            // The backslash is escaped as well, as \x5C, so that a real one cannot be taken for
            // the start of an escape.
            text += "\\n";
        } else if (c < 0x20 || c > 0x7E || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    std::fprintf(m_pTrace, "%10.6f %s %s\n", static_cast<double>(m_cChain.TimeUs()) * 1e-6, direction, text.c_str());
    std::fflush(m_pTrace);
}

// Expects the caller to hold the lock. New output goes behind what is still pending, which keeps
// the bytes in the order the chain sent them.
void CSimulator::Process(std::uint64_t nowUs)
{
    std::string out;
    m_cChain.AdvanceTo(nowUs, out);
    Trace("<-", out.data(), out.size());
    m_szPending += out;
    WritePending();
}

// Takes the lock twice, around the work before and after the wait, so that other threads can reach
// the chain while this one sleeps.
void CSimulator::Poll(std::uint64_t maxWaitUs)
{
    if (!IsOpen()) return;
    std::uint64_t waitUs = maxWaitUs;
    {
        std::lock_guard<std::mutex> lock(m_cMutex);
        const std::uint64_t now = NowUs();
        Process(now);
        WriteState();
        const std::uint64_t next = m_cChain.NextEventUs();
        if (next != std::numeric_limits<std::uint64_t>::max()) {
            // The event is in simulated time but ppoll waits in real time: at a time scale of 10,
            // an event 5000 us ahead means a wait of 500 us. An event already due gives 0, and
            // ppoll returns at once.
            const double realUs = static_cast<double>(next > now ? next - now : 0) / m_sOptions.m_dTimeScale;
            waitUs = std::min<std::uint64_t>(waitUs, static_cast<std::uint64_t>(realUs));
        }
        // ppoll is not asked to watch for room on the line, so pending bytes are tried again after
        // 1 ms at the latest.
        if (!m_szPending.empty()) waitUs = std::min<std::uint64_t>(waitUs, 1000);
    }
    pollfd fds[3] = {{m_iMaster, POLLIN, 0}, {m_iIn, POLLIN, 0}, {m_iControl, POLLIN, 0}};
    timespec timeout;
    timeout.tv_sec = static_cast<time_t>(waitUs / 1000000u);
    timeout.tv_nsec = static_cast<long>(waitUs % 1000000u) * 1000;
    // A signal also ends the wait this way; the pass is given up and the next one starts afresh.
    if (::ppoll(fds, 3, &timeout, nullptr) < 0) return;
    std::lock_guard<std::mutex> lock(m_cMutex);
    if (fds[0].revents & POLLIN) {
        char buffer[4096];
        const ssize_t n = ::read(m_iMaster, buffer, sizeof buffer);
        if (n > 0) {
            const std::uint64_t now = NowUs();
            // Output due before these bytes arrived must leave first, so the chain is advanced to
            // the same instant at which it is then given them.
            Process(now);
            Trace("->", buffer, static_cast<std::size_t>(n));
            Keep(m_szLineWrites, buffer, static_cast<std::size_t>(n));
            m_cChain.FromController(buffer, static_cast<std::size_t>(n), now);
        }
    }
    if (fds[1].revents & POLLIN) {
        char buffer[64];
        const ssize_t n = ::read(m_iIn, buffer, sizeof buffer);
        // Taken one at a time, since each byte may have an acknowledge of its own. A failed read
        // gives -1 and the loop does not run.
        for (ssize_t i = 0; i < n; ++i) {
            Process(NowUs());
            Trace("interconnect", buffer + i, 1);
            Keep(m_szInterconnectWrites, buffer + i, 1);
            const char ack = m_cChain.Interconnect(buffer[i]);
            if (ack) [[maybe_unused]] ssize_t w = ::write(m_iOut, &ack, 1);
        }
    }
    if (fds[2].revents & POLLIN) ReadControl();
    Process(NowUs());
}

void CSimulator::ReadControl()
{
    // What waits in the FIFO, but no more than its size in one pass: a writer that never stops
    // must not hold the line up.
    for (int reads = 0; reads < 128; ++reads) {
        // 128 reads of 512 bytes make 65536, the usual capacity of a Linux FIFO.
        char buffer[512];
        const ssize_t n = ::read(m_iControl, buffer, sizeof buffer);
        if (n <= 0) return;
        HandleControl(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

// Runs inside Poll's lock. Blank lines pass silently and overlong ones are reported on stderr
// alone; the others also get one answer line, whether carried out or refused.
void CSimulator::HandleControl(std::string_view bytes)
{
    for (const CSimControlLines::SLine& line : m_cControlLines.Feed(bytes)) {
        if (line.m_fTooLong) {
            std::fprintf(stderr, "sim8537: control: a line of more than %zu characters ignored\n", cuiMaxSimControlLine);
            continue;
        }
        if (line.m_szText.find_first_not_of(" \t") == std::string::npos) continue;
        SSimControl control;
        std::string message;
        if (!ParseSimControl(line.m_szText, control, message)) {
            std::fprintf(stderr, "sim8537: control: %s, ignored\n", message.c_str());
            Answer(line.m_szText, false, message);
            continue;
        }
        // The units' gas up to now before it changes.
        Process(NowUs());
        const bool done = ApplySimControl(control, m_cChain, message);
        // The units' bytes in flight went with their power.
        if (done && control.m_eKind == SSimControl::EKind::ePower) m_szPending.clear();
        std::fprintf(stderr, "sim8537: control: %s%s\n", message.c_str(), done ? "" : ", ignored");
        Answer(line.m_szText, done, message);
    }
}

// Keeps the format that ParseSimAnswers reads: a line "a TAB b" is stored as "a b", so its tab
// cannot pass for the one before the verdict.
void CSimulator::Answer(const std::string& line, bool done, const std::string& message)
{
    std::string text;
    // A tab or line end of the line given must not make another field or line.
    for (char c : line) text += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    text += std::string(done ? "\tok\t" : "\trefused\t") + message + "\n";
    m_cWriter.Append(SimAnswersPath(), std::move(text), cuiMaxSimAnswers);
}

void CSimulator::WriteState()
{
    // Only the sandbox's simulator keeps a state file, and not more than five times a second.
    if (m_iControl < 0) return;
    const std::uint64_t now = NPlatform::MonotonicUs();
    // Zero stands for nothing written yet. If the clock was moved back, the unsigned difference
    // wraps to a large value, so the state is written at once and not held up until the clock
    // catches up.
    if (m_ulStateWrittenUs != 0 && now - m_ulStateWrittenUs < 200000) return;
    std::vector<SSimUnitState> units;
    for (int i = 0; i < m_cChain.UnitCount(); ++i) {
        const CSimUnit& unit = m_cChain.Unit(i);
        SSimUnitState state;
        // Units are counted from 0 in the chain but from 1 in the state file.
        state.m_iUnit = i + 1;
        for (int v = 0; v < 4; ++v) state.m_aiValves[v] = unit.PhysicalValves()[v];
        state.m_cPower = unit.State().m_cPowerLED;
        state.m_cBusy = unit.State().m_cBusyLED;
        state.m_dGaugePsig = unit.Gas().GaugeA();
        state.m_dGasCelsius = unit.Gas().GasKelvinA() - 273.15;
        units.push_back(state);
    }
    const std::string text = FormatSimState(units);
    // Set even when the text turns out unchanged, so the limit covers the gathering and formatting
    // too, not just the write.
    m_ulStateWrittenUs = now;
    if (text == m_szStateWritten) return;
    m_cWriter.Replace(SimStatePath(), text);
    m_szStateWritten = text;
}

void CSimulator::ClearWrites()
{
    m_szLineWrites.clear();
    m_szInterconnectWrites.clear();
}

// Queues behind bytes already pending and bypasses the chain, so no unit sees them. Needs the lock
// while another thread polls, as both change the pending buffer.
void CSimulator::InjectToController(const std::string& bytes)
{
    if (!IsOpen()) return;
    Trace("<-", bytes.data(), bytes.size());
    m_szPending += bytes;
    WritePending();
}

// Since stop is checked between passes, the 10 ms limit on the wait is also about how long an idle
// simulator takes to notice it.
void CSimulator::Run(const std::atomic<bool>& stop)
{
    while (!stop.load()) Poll(10000);
}
