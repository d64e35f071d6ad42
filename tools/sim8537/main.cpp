// The simulated analyzer units as a program of their own: a chain of units on the sandbox's
// /dev/ttyAM1 and interconnect FIFOs, until SIGINT, SIGTERM or SIGHUP.
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "sim/sim_options.h"
#include "sim/simulator.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> s_fStop{false};

void OnSignal(int)
{
    s_fStop = true;
}

void Usage(const std::string& error)
{
    std::fprintf(stderr, "sim8537: %s\nusage: sim8537 [options]\n%sMemory files persist in <root>/sim8537/.\n",
                 error.c_str(), SimUsage());
}

}  // namespace

int main(int argc, char** argv)
{
    SSimCommandLine line;
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!ParseSimCommandLine(args, line, error)) {
        // A caller checking its options gives its own usage.
        if (std::find(args.begin(), args.end(), "--check") != args.end()) std::fprintf(stderr, "sim8537: %s\n", error.c_str());
        else Usage(error);
        return 2;
    }
    // The units run at the sandbox's time scale unless told another.
    if (std::find(args.begin(), args.end(), "--time-scale") == args.end())
        line.m_sOptions.m_dTimeScale = NPlatform::Host::TimeScale();
    if (line.m_fCheckOnly) return 0;
    if (!line.m_szRoot.empty()) {
        std::string root = line.m_szRoot;
        if (root[0] != '/') {
            char cwd[4096];
            if (!::getcwd(cwd, sizeof cwd)) return 1;
            root = std::string(cwd) + "/" + root;
        }
        NPlatform::Host::SetRoot(root);
    }
    const int units = line.m_iUnits;
    const bool trace = line.m_fTrace;
    CSimulator simulator(line.Units(), line.m_sOptions);
    if (!simulator.IsOpen()) {
        std::fprintf(stderr, "sim8537: %s\n", simulator.Error().c_str());
        return 1;
    }
    ApplySimFaults(line, simulator.Chain());
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A closed terminal ends the units as a quit does: their FIFOs and links go.
    std::signal(SIGHUP, OnSignal);
    std::printf("sim8537: %d unit(s) on %s (%s), interconnect %s and %s\n", units,
                NPlatform::Path("/dev/ttyAM1").c_str(), simulator.SlaveName().c_str(),
                NPlatform::Path("/dev/interconnect_in").c_str(), NPlatform::Path("/dev/interconnect_out").c_str());
    std::fflush(stdout);
    if (trace) simulator.SetTrace(stdout);
    simulator.Run(s_fStop);
    return 0;
}
