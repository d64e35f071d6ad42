// The host build: a sandbox stands in for the board. Fixed paths live under a root directory,
// the wall clock is the machine's plus an offset, and the board's commands are stand-ins that
// record what they were asked. Nothing here touches the machine's devices, clock or network.
#include "platform/host/sandbox.h"
#include "platform/host/stand_ins.h"
#include "platform/platform.h"
#include "platform/platform_real.h"

#include <atomic>
#include <new>
#include <mutex>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace NPlatform {
namespace {

// The path without ".", "..", repeated or trailing slashes.
std::string Normalised(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// The machine's own directory that the root is or lies in, or empty when the root is safe.
std::string MachineDirectoryOf(const std::string& root)
{
    static const char* const s_aszMachine[] = {"/dev", "/etc", "/var", "/opt", "/mnt", "/usr", "/proc", "/sys"};
    std::vector<std::string> forms = {Normalised(root)};
    // Through links too: the longest part of it that exists, resolved, and the rest.
    std::string existing = forms[0];
    std::string rest;
    char real[PATH_MAX];
    while (!::realpath(existing.c_str(), real) && existing != "/") {
        const std::size_t slash = existing.rfind('/');
        rest = existing.substr(slash) + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    if (existing != "/" || rest.empty()) forms.push_back(Normalised(std::string(real) + rest));
    for (const std::string& form : forms) {
        if (form == "/") return "/";
        for (const char* dir : s_aszMachine) {
            const std::size_t n = std::strlen(dir);
            if (form.compare(0, n, dir) == 0 && (form.size() == n || form[n] == '/')) return dir;
        }
    }
    return std::string();
}

// Every fixed path resolves under the root, so a root on the machine's own directories would
// reach its devices and files: refused, the program ends.
std::string CheckedRoot(const std::string& root)
{
    const std::string dir = MachineDirectoryOf(root);
    if (!dir.empty()) {
        std::fprintf(stderr, "refusing the sandbox root %s: it is the machine's %s\n", root.c_str(), dir.c_str());
        std::exit(2);
    }
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

std::string& RootStore()
{
    static std::string s_szRoot = [] {
        const char* env = std::getenv("QUORVEL_SANDBOX");
        return CheckedRoot((env && *env == '/') ? env : "/tmp/quorvel-8537");
    }();
    return s_szRoot;
}

// One page shared by every process forked after start, so a clock set by one is seen by all.
// Written only by tests and the clock setting; a torn read of the 64-bit word cannot happen on
// the host, and the board has no such offsets.
struct SClockOffsets {
    volatile long m_lWallS;
    volatile long long m_llMonotonicUs;
    volatile long long m_llFrozenUs;  // the scaled reading it stands still at, or 0
    volatile double m_dTimeScale;
};

double ScaleOfEnvironment()
{
    const char* env = std::getenv("QUORVEL_TIME_SCALE");
    if (!env || !*env) return 1.0;
    const double scale = Host::ParseTimeScale(env);
    if (scale == 0.0) {
        std::fprintf(stderr, "refusing the time scale \"%s\": a number above 0, at most 1000\n", env);
        std::exit(2);
    }
    return scale;
}

SClockOffsets* Offsets()
{
    static SClockOffsets* s_pOffsets = [] {
        void* p = ::mmap(nullptr, sizeof(SClockOffsets), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        return new (p) SClockOffsets{0, 0, 0, ScaleOfEnvironment()};
    }();
    return s_pOffsets;
}
// Created before main, and so before any fork.
[[maybe_unused]] SClockOffsets* const s_pOffsetsAtStart = Offsets();
// An unsafe root from the environment ends every program at its start.
[[maybe_unused]] const std::string* const s_pRootAtStart = &RootStore();

std::string ControlDir()
{
    return RootStore() + "/.platform";
}

std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::vector<std::string> SplitEscaped(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return true;
}

bool IsStandIn(const std::string& name)
{
    static const char* const s_aszNames[] = {"lpr",  "sendmail", "ifup", "ifdown", "ifconfig",
                                             "hwclock", "ping", "mount", "umount", "reboot"};
    for (const char* n : s_aszNames) {
        if (name == n) return true;
    }
    return false;
}

void Record(const std::vector<std::string>& argv, const std::string* input)
{
    MakeDirectories(ControlDir());
    std::string line = std::string(input ? "1\t" : "0\t") + std::to_string(Host::StandIns::MadeNs()) + "\t" +
                       (input ? Escape(*input) : std::string());
    for (const std::string& a : argv) line += "\t" + Escape(a);
    line += "\n";
    int fd = ::open((ControlDir() + "/commands.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                    0644);
    if (fd < 0) return;
    // One write per record keeps records of several processes apart.
    [[maybe_unused]] ssize_t w = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// The machine's monotonic clock run at the time scale, from one origin (its zero) in every
// process of the run, so that processes started apart agree.
std::uint64_t ScaledRealUs()
{
    const double scale = Offsets()->m_dTimeScale;
    const std::uint64_t real = Real::MonotonicUs();
    return scale == 1.0 ? real : static_cast<std::uint64_t>(static_cast<double>(real) * scale);
}

std::atomic<bool>& StorageSyncs()
{
    static std::atomic<bool> on{true};
    return on;
}

}  // namespace

std::string Path(const std::string& fixedPath)
{
    // A resolved path is never resolved again: it would nest the root.
    if (fixedPath.empty() || fixedPath[0] != '/') return fixedPath;
    return RootStore() + fixedPath;
}

timespec WallClock()
{
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += Offsets()->m_lWallS;
    return ts;
}

std::uint64_t MonotonicUs()
{
    const long long frozen = Offsets()->m_llFrozenUs;
    const std::uint64_t base = frozen ? static_cast<std::uint64_t>(frozen) : ScaledRealUs();
    return base + static_cast<std::uint64_t>(Offsets()->m_llMonotonicUs);
}

bool SyncToStorage(int fd)
{
    return !StorageSyncs().load() || ::fsync(fd) == 0;
}

bool SetWallClock(time_t seconds)
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    Offsets()->m_lWallS = static_cast<long>(seconds - now.tv_sec);
    return true;
}

int RunCommand(const std::vector<std::string>& argv, const std::string* input, std::string* output)
{
    if (argv.empty()) return -1;
    Record(argv, input);
    const std::string name = BaseName(argv[0]);
    if (!IsStandIn(name)) return -1;
    Host::StandIns::Observe(name);
    std::string text;
    const bool outputSet = ReadFile(ControlDir() + "/output/" + name, text);
    if (output && outputSet) *output += text;
    if (ReadFile(ControlDir() + "/status/" + name, text)) return std::atoi(text.c_str());
    // A ping without an answer set answers as the sandbox's network would.
    if (name == "ping" && !outputSet) return Host::StandIns::Ping(argv, output);
    return Host::StandIns::Run(name, argv, input);
}

namespace Host {

namespace StandIns {

void RecordCommand(const std::vector<std::string>& argv) { Record(argv, nullptr); }

bool ForcedStatus(const std::string& name, int* status)
{
    std::string text;
    if (!ReadFile(ControlDir() + "/status/" + name, text)) return false;
    *status = std::atoi(text.c_str());
    return true;
}

}  // namespace StandIns

void SetStorageSyncs(bool on)
{
    StorageSyncs() = on;
}

void SetRoot(const std::string& root)
{
    RootStore() = CheckedRoot(root);
}

const std::string& Root()
{
    return RootStore();
}

std::vector<SCommandRecord> RecordedCommands()
{
    std::vector<SCommandRecord> records;
    std::ifstream in(ControlDir() + "/commands.log");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = SplitEscaped(line);
        if (fields.size() < 3) continue;
        SCommandRecord r;
        r.m_fHasInput = fields[0] == "1";
        r.m_llMadeNs = std::atoll(fields[1].c_str());
        r.m_szInput = fields[2];
        r.m_aszArgv.assign(fields.begin() + 3, fields.end());
        records.push_back(std::move(r));
    }
    return records;
}

void ClearRecordedCommands()
{
    ::unlink((ControlDir() + "/commands.log").c_str());
}

void SetCommandStatus(const std::string& name, int status)
{
    const std::string dir = ControlDir() + "/status";
    if (status == 0) {
        ::unlink((dir + "/" + name).c_str());
        return;
    }
    MakeDirectories(dir);
    std::ofstream(dir + "/" + name) << status;
}

namespace {

void WriteCommandOutput(const std::string& name, const std::string& output)
{
    const std::string dir = ControlDir() + "/output";
    MakeDirectories(dir);
    // Made anew rather than cut: a file cut and rewritten many times a second makes the file
    // system free and discard its blocks each time. Outputs change between commands, not during.
    const std::string path = dir + "/" + name;
    ::unlink(path.c_str());
    std::ofstream(path, std::ios::binary) << output;
}

std::string FollowsMark(const std::string& name)
{
    return ControlDir() + "/follows/" + name;
}

}  // namespace

void SetCommandOutput(const std::string& name, const std::string& output)
{
    // What a test sets stays until it sets another: the network's stand-ins no longer change it.
    ::unlink(FollowsMark(name).c_str());
    WriteCommandOutput(name, output);
}

namespace StandIns {

void SetFollowingOutput(const std::string& name, const std::string& output)
{
    MakeDirectories(ControlDir() + "/follows");
    std::ofstream(FollowsMark(name)) << "";
    WriteCommandOutput(name, output);
}

bool OutputFollows(const std::string& name)
{
    return ::access(FollowsMark(name).c_str(), F_OK) == 0;
}

}  // namespace StandIns

long ClockOffset()
{
    return Offsets()->m_lWallS;
}

void SetClockOffset(long seconds)
{
    Offsets()->m_lWallS = seconds;
}

void AdvanceMonotonic(long long us)
{
    // Threads that pause at once in virtual time each add their whole pause.
    static std::mutex s_mutex;
    const std::lock_guard<std::mutex> lock(s_mutex);
    Offsets()->m_llMonotonicUs = Offsets()->m_llMonotonicUs + us;
}

void ResetMonotonic()
{
    Offsets()->m_llMonotonicUs = 0;
    Offsets()->m_llFrozenUs = 0;
}

void FreezeMonotonic(bool frozen)
{
    Offsets()->m_llFrozenUs = frozen ? static_cast<long long>(ScaledRealUs()) : 0;
}

bool MonotonicFrozen()
{
    return Offsets()->m_llFrozenUs != 0;
}

double ParseTimeScale(const char* text)
{
    if (!text) return 0.0;
    char* end = nullptr;
    errno = 0;
    const double scale = std::strtod(text, &end);
    // Plain decimal numbers only: no "inf", "nan" or hexadecimal forms.
    for (const char* c = text; c != end; ++c) {
        if (!((*c >= '0' && *c <= '9') || *c == '.' || *c == '+' || *c == 'e' || *c == 'E' || *c == '-')) return 0.0;
    }
    if (end == text || *end != '\0' || errno != 0 || !(scale > 0.0) || scale > 1000.0) return 0.0;
    return scale;
}

double TimeScale()
{
    return Offsets()->m_dTimeScale;
}

void SetTimeScale(double scale)
{
    if (scale > 0.0 && scale <= 1000.0) Offsets()->m_dTimeScale = scale;
}

}  // namespace Host
}  // namespace NPlatform
