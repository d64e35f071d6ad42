// The whole instrument on this machine: the program against six simulated units paced at 19200
// baud, the simulated display attached. Start-up time to the units-found signal (the sixth
// unit-slot process), the nine processes' processor share while idle, and their memory.
#include "platform/host/sandbox.h"
#include "sim/sim_display.h"
#include "sim/sim_keypad.h"
#include "sim/sim_pty.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string BuildDir()
{
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    path = path.substr(0, path.rfind('/'));      // .../tests
    return path.substr(0, path.rfind('/'));      // the build tree
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    const std::vector<int> children = NPlatform::Host::ChildProcesses(parent);
    return std::vector<pid_t>(children.begin(), children.end());
}

// utime + stime in clock ticks.
long long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::atoll(field.c_str());
        if (index == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

long long PssKiB(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(LLONG_MAX, '\n');
    }
    return 0;
}

class CInstrument {
public:
    CInstrument()
    {
        char pattern[] = "/tmp/quorvel8537-bench.XXXXXX";
        m_szRoot = ::mkdtemp(pattern) ? pattern : "";
        NPlatform::Host::SetRoot(m_szRoot);
        NPlatform::Host::MakeBoardTree();
        m_pDisplay = new CSimDisplay;
        m_pKeypad = new CSimKeypad;
        m_pExternal = new CSimPty("/dev/ttyAM0");
        m_iSim = Spawn({BuildDir() + "/tools/sim8537", "--root", m_szRoot, "--units", "6", "--pace"}, -1);
        for (int tenth = 0; tenth < 100 && ::access((m_szRoot + "/dev/ttyAM1").c_str(), F_OK) != 0; ++tenth)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~CInstrument()
    {
        Stop();
        if (m_iSim > 0) {
            ::kill(m_iSim, SIGTERM);
            ::waitpid(m_iSim, nullptr, 0);
        }
        delete m_pExternal;
        delete m_pKeypad;
        delete m_pDisplay;
        if (!m_szRoot.empty()) std::system(("rm -rf '" + m_szRoot + "'").c_str());
    }

    // Starts the program; seconds until its sixth unit-slot process is there (0 on a time-out).
    double Start()
    {
        int input[2];
        if (::pipe(input) != 0) return 0;
        const Clock::time_point start = Clock::now();
        m_iMain = Spawn({BuildDir() + "/quorvel8537"}, input[0]);
        ::close(input[0]);
        m_iInput = input[1];
        while (Clock::now() - start < std::chrono::seconds(120)) {
            if (ChildrenOf(m_iMain).size() >= 8) return std::chrono::duration<double>(Clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
    // Waits until the panel shows an idle screen.
    bool AwaitIdle()
    {
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(120)) {
            m_pDisplay->Pump();
            if (m_pDisplay->Picture().Row(2).rfind("Reload", 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::vector<pid_t> Nine() const
    {
        std::vector<pid_t> nine = ChildrenOf(m_iMain);
        nine.insert(nine.begin(), m_iMain);
        return nine;
    }
    void Stop()
    {
        if (m_iMain <= 0) return;
        const std::vector<pid_t> nine = Nine();
        ::kill(m_iMain, SIGTERM);
        ::waitpid(m_iMain, nullptr, 0);
        for (pid_t pid : nine)
            for (int tenth = 0; tenth < 50 && ::kill(pid, 0) == 0; ++tenth)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(m_iInput);
        m_iMain = -1;
    }
    void Pump() { m_pDisplay->Pump(); }

private:
    pid_t Spawn(const std::vector<std::string>& argv, int input)
    {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (input >= 0) ::dup2(input, 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("QUORVEL_SANDBOX", m_szRoot.c_str(), 1);
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return pid;
    }

    std::string m_szRoot;
    CSimDisplay* m_pDisplay = nullptr;
    CSimKeypad* m_pKeypad = nullptr;
    CSimPty* m_pExternal = nullptr;
    pid_t m_iSim = -1;
    pid_t m_iMain = -1;
    int m_iInput = -1;
};

void BM_Instrument(benchmark::State& state)
{
    for (auto _ : state) {
        CInstrument instrument;
        // The first start loads the units' application; the measured one finds it current.
        instrument.Start();
        instrument.AwaitIdle();
        instrument.Stop();
        const double startS = instrument.Start();
        // The start-up's own pauses: five 150 ms pauses after "EXE".
        const double pausesS = 5 * 0.150;
        state.counters["startup_s"] = startS;
        state.counters["startup_pauses_s"] = pausesS;
        state.counters["startup_ratio"] = pausesS > 0 ? startS / pausesS : 0;
        if (!instrument.AwaitIdle()) {
            state.SkipWithError("no idle screen");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const std::vector<pid_t> nine = instrument.Nine();
        std::vector<long long> before;
        for (pid_t pid : nine) before.push_back(CpuTicks(pid));
        const Clock::time_point start = Clock::now();
        const double windowS = static_cast<double>(state.range(0));
        while (Clock::now() - start < std::chrono::duration<double>(windowS)) {
            instrument.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const double spentS = std::chrono::duration<double>(Clock::now() - start).count();
        const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
        double total = 0;
        long long pss = 0;
        for (std::size_t index = 0; index < nine.size(); ++index) {
            const double share = (CpuTicks(nine[index]) - before[index]) / tick / spentS * 100.0;
            total += share;
            state.counters["cpu_pct_" + std::to_string(index)] = share;
            pss += PssKiB(nine[index]);
        }
        state.counters["cpu_pct_nine"] = total;
        state.counters["pss_MB_nine"] = static_cast<double>(pss) / 1024.0;
        state.counters["processes"] = static_cast<double>(nine.size());
    }
}
BENCHMARK(BM_Instrument)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
