// The whole instrument on this machine: the program against six simulated units paced at 19200
// baud, the simulated display attached. Start-up time to the units-found signal (the sixth
// unit-slot process), the nine processes' processor share while idle, and their memory.
#include "platform/host/sandbox.h"
#include "support/instrument.h"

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
