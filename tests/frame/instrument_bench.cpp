// The whole instrument on this machine: the program against six simulated units paced at 19200
// baud, the simulated display attached. Start-up time to the units-found signal (the sixth
// unit-slot process), the nine processes' processor share while idle, with and without every
// unit viewing a queued message, and their memory.
#include "platform/host/sandbox.h"
#include "support/instrument.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cctype>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using NPlatform::Host::ReadProcFile;

std::string ProcFile(pid_t pid, const char* name)
{
    return ReadProcFile("/proc/" + std::to_string(pid) + "/" + name);
}

// utime + stime in clock ticks; 0 once the process has gone.
long long CpuTicks(pid_t pid)
{
    const std::string text = ProcFile(pid, "stat");
    // The name may hold blanks and parentheses: the fields start after the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::atoll(field.c_str());
        if (index == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// The process is there and has not ended (a zombie has).
bool Running(pid_t pid)
{
    const std::string text = ProcFile(pid, "stat");
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

// Time on a processor in ns as the scheduler counts it (not sampled at ticks).
long long RunNs(pid_t pid)
{
    return std::atoll(ProcFile(pid, "schedstat").c_str());
}

struct SMemory {
    long long m_llPssKiB = 0;       // the whole process
    long long m_llSysVRssKiB = 0;   // its System V shared-memory mappings
    long long m_llSysVPssKiB = 0;
};

long long Field(const std::string& line, const char* key)
{
    return line.rfind(key, 0) == 0 ? std::atoll(line.c_str() + std::string(key).size()) : -1;
}

SMemory Memory(pid_t pid)
{
    SMemory memory;
    std::istringstream rollup(ProcFile(pid, "smaps_rollup"));
    for (std::string line; std::getline(rollup, line);) {
        if (const long long pss = Field(line, "Pss:"); pss >= 0) memory.m_llPssKiB = pss;
    }
    // A mapping's header names its file; the segments show as /SYSV<key>.
    std::istringstream smaps(ProcFile(pid, "smaps"));
    bool sysV = false;
    for (std::string line; std::getline(smaps, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            sysV = line.find(" /SYSV") != std::string::npos;
        } else if (sysV) {
            if (const long long rss = Field(line, "Rss:"); rss >= 0) memory.m_llSysVRssKiB += rss;
            if (const long long pss = Field(line, "Pss:"); pss >= 0) memory.m_llSysVPssKiB += pss;
        }
    }
    return memory;
}

// Line time of the frames the simulator traced, both ways, 10 bits a byte at 19200 baud. A
// frame for or from position k crosses k + 1 links, each unit passing it on whole; the trace
// shows each byte as itself or as \r, \n or \xNN. Discovery ends where the service starts,
// asking position 0 again.
struct SLineTime {
    double m_dControllerS = 0;  // on the controller's own link only
    double m_dAllLinksS = 0;    // on every link the frames cross
};

SLineTime LineTime(const std::string& trace)
{
    std::string stream[2];  // to the units, from them
    std::istringstream lines(trace);
    int firstQueries = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string time, direction;
        if (!(fields >> time >> direction) || (direction != "->" && direction != "<-")) continue;
        if (direction == "->" && line.find("0QRY;") != std::string::npos && ++firstQueries == 2) break;
        std::string& bytes = stream[direction == "->" ? 0 : 1];
        for (std::size_t i = line.find(direction) + direction.size() + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 >= line.size()) {
                bytes += line[i];
            } else if (line[i + 1] == 'x' && i + 3 < line.size()) {
                bytes += static_cast<char>(std::strtol(line.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 3;
            } else {
                bytes += line[i + 1] == 'r' ? '\r' : line[i + 1] == 'n' ? '\n' : line[i + 1];
                ++i;
            }
        }
    }
    constexpr double byteS = 10.0 / 19200.0;
    SLineTime time;
    for (const std::string& bytes : stream) {
        std::size_t begin = 0;
        while (begin < bytes.size()) {
            const std::size_t end = std::min(bytes.find(';', begin), bytes.size() - 1) + 1;
            const char first = bytes[begin];
            const int links = first >= '0' && first <= '5' ? first - '0' + 1 : 1;
            time.m_dControllerS += static_cast<double>(end - begin) * byteS;
            time.m_dAllLinksS += static_cast<double>(end - begin) * byteS * links;
            begin = end;
        }
    }
    return time;
}

std::string FileHead(const std::string& path, off_t size)
{
    std::string text = ReadProcFile(path);
    if (static_cast<off_t>(text.size()) > size) text.resize(static_cast<std::size_t>(size));
    return text;
}

off_t FileSize(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// What a loop that only waits 10 ms per pass, as the user-interface loop does, costs on this
// machine at this time: the floor under that process's share.
class CBareWaitLoop {
public:
    CBareWaitLoop()
        : m_cThread([this] {
              m_iTid = static_cast<pid_t>(::syscall(SYS_gettid));
              m_llStartNs = ThreadRunNs();
              m_tStart = Clock::now();
              while (!m_fStop) {
                  timeval wait{0, 10000};
                  ::select(0, nullptr, nullptr, nullptr, &wait);
              }
              m_dShare = static_cast<double>(ThreadRunNs() - m_llStartNs) * 1e-9 /
                         std::chrono::duration<double>(Clock::now() - m_tStart).count() * 100.0;
          })
    {
    }
    // Its share of one core, in %.
    double Stop()
    {
        m_fStop = true;
        m_cThread.join();
        return m_dShare;
    }

private:
    long long ThreadRunNs() const
    {
        return std::atoll(ReadProcFile("/proc/self/task/" + std::to_string(m_iTid) + "/schedstat").c_str());
    }

    std::atomic<bool> m_fStop{false};
    pid_t m_iTid = 0;
    long long m_llStartNs = 0;
    Clock::time_point m_tStart;
    double m_dShare = 0;
    std::thread m_cThread;
};

// On each unit in turn: Print without a printer queues an output error (both its waits left by
// ESCAPE), and Next shows it, so that every unit's loop runs on with a message on its screen.
bool ViewAMessageOnEveryUnit(CInstrument& instrument, int units)
{
    for (int unit = 1; unit <= units; ++unit) {
        const std::string label = "Unit" + std::to_string(unit);
        if (!instrument.Type(std::string("\t") + static_cast<char>('0' + unit)) ||
            !instrument.AwaitPanel(label, "Reload") || !instrument.Type("\x10") ||
            !instrument.AwaitPanel(label, "Printer") || !instrument.Type("\x1b") ||
            !instrument.AwaitPanel(label, "Queuing") || !instrument.Type("\x1b") ||
            !instrument.AwaitPanel(label, "Reload") || !instrument.Type("\x0e") ||
            !instrument.AwaitPanel(label, "PRT_ERR:"))
            return false;
    }
    return true;
}

// Arguments: the idle window in seconds, and 1 to measure it with every unit viewing a message.
void BM_Instrument(benchmark::State& state)
{
    for (auto _ : state) {
        CInstrument instrument(6, true, true);
        // The first start loads the units' application (some twenty seconds here, more on a
        // loaded machine); the measured one finds it current.
        if (instrument.Start() <= 0.0 || !instrument.AwaitPanel("", "Reload", 180)) {
            state.SkipWithError("the first start did not reach the idle screen");
            break;
        }
        if (!instrument.Stop()) {
            state.SkipWithError("the first start did not end on SIGTERM");
            break;
        }
        ::truncate(instrument.TracePath().c_str(), 0);
        // Start() gives up after two minutes.
        const double startS = instrument.Start();
        if (startS <= 0.0) {
            state.SkipWithError("the program did not start its eight processes");
            break;
        }
        // The start-up's own waits: five 150 ms pauses after "EXE", and the line time of the
        // frames exchanged until the units were found.
        const SLineTime frames = LineTime(FileHead(instrument.TracePath(), FileSize(instrument.TracePath())));
        if (frames.m_dAllLinksS <= 0.0) {
            state.SkipWithError("the trace holds no frame of the start-up");
            break;
        }
        const double waitsS = 5 * 0.150 + frames.m_dAllLinksS;
        state.counters["startup_s"] = startS;
        state.counters["startup_frames_s"] = frames.m_dAllLinksS;
        state.counters["startup_frames_own_link_s"] = frames.m_dControllerS;
        state.counters["startup_waits_s"] = waitsS;
        state.counters["startup_ratio"] = startS / waitsS;
        if (!instrument.AwaitIdle()) {
            state.SkipWithError("no idle screen");
            break;
        }
        if (state.range(1) != 0 && !ViewAMessageOnEveryUnit(instrument, 6)) {
            state.SkipWithError("a unit did not show its queued message");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const std::vector<pid_t> nine = instrument.Nine();
        if (nine.size() != 9) {
            state.SkipWithError(("the program runs " + std::to_string(nine.size()) + " processes, not nine").c_str());
            break;
        }
        std::vector<long long> ticksBefore, nsBefore;
        for (pid_t pid : nine) {
            ticksBefore.push_back(CpuTicks(pid));
            nsBefore.push_back(RunNs(pid));
        }
        CBareWaitLoop bare;
        const Clock::time_point start = Clock::now();
        const double windowS = static_cast<double>(state.range(0));
        while (Clock::now() - start < std::chrono::duration<double>(windowS)) {
            instrument.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const double spentS = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["bare_10ms_loop_pct"] = bare.Stop();
        // The shares are the idle instrument's only if it stayed so: every process there, the
        // screen as it was.
        const auto gone = std::find_if(nine.begin(), nine.end(), [](pid_t pid) { return !Running(pid); });
        if (gone != nine.end()) {
            state.SkipWithError(("process " + std::to_string(gone - nine.begin()) + " ended in the window").c_str());
            break;
        }
        if (!instrument.AwaitPanel("", state.range(1) != 0 ? "PRT_ERR:" : "Reload")) {
            state.SkipWithError(("the screen changed in the window: \"" + instrument.Picture().Row(1) + "\"").c_str());
            break;
        }
        const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
        double total = 0, exact = 0;
        SMemory sum;
        for (std::size_t index = 0; index < nine.size(); ++index) {
            const double share = static_cast<double>(CpuTicks(nine[index]) - ticksBefore[index]) / tick / spentS * 100.0;
            const double run = static_cast<double>(RunNs(nine[index]) - nsBefore[index]) * 1e-9 / spentS * 100.0;
            total += share;
            exact += run;
            state.counters["cpu_pct_" + std::to_string(index)] = share;
            state.counters["run_pct_" + std::to_string(index)] = run;
            const SMemory memory = Memory(nine[index]);
            sum.m_llPssKiB += memory.m_llPssKiB;
            sum.m_llSysVRssKiB += memory.m_llSysVRssKiB;
            sum.m_llSysVPssKiB += memory.m_llSysVPssKiB;
        }
        if (sum.m_llPssKiB <= 0) {
            state.SkipWithError("the processes' memory could not be read");
            break;
        }
        // cpu_pct: utime + stime (sampled at clock ticks); run_pct: the scheduler's own count.
        state.counters["cpu_pct_nine"] = total;
        state.counters["run_pct_nine"] = exact;
        state.counters["pss_MB_nine"] = static_cast<double>(sum.m_llPssKiB) / 1024.0;
        state.counters["sysv_rss_MB_nine"] = static_cast<double>(sum.m_llSysVRssKiB) / 1024.0;
        state.counters["sysv_pss_MB_nine"] = static_cast<double>(sum.m_llSysVPssKiB) / 1024.0;
        state.counters["processes"] = static_cast<double>(nine.size());
    }
}
BENCHMARK(BM_Instrument)->Args({20, 0})->Args({20, 1})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
