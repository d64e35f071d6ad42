// The simulated analyzer units as a program of their own: a chain of units on the sandbox's
// /dev/ttyAM1 and interconnect FIFOs, until SIGINT or SIGTERM.
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "sim/sim_text.h"
#include "sim/simulator.h"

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

void Usage()
{
    std::fprintf(stderr,
                 "usage: sim8537 [--root DIR] [--units N] [--chamber CM3] [--high-pressure]\n"
                 "               [--serials S1,S2,...] [--sample CM3] [--reverse|--normal]\n"
                 "               [--pace] [--noise] [--time-scale X] [--trace]\n"
                 "  --root        sandbox root (default $QUORVEL_SANDBOX, else /tmp/quorvel-8537)\n"
                 "  --units       units on the chain, 1 to 6 (default 1)\n"
                 "  --chamber     nominal cell volume of every unit (default 10)\n"
                 "  --serials     serial numbers in chain order (default 1001, 1002, ...)\n"
                 "  --sample      sample volume in every cell (default 0)\n"
                 "  --pace        every byte takes its 19200-baud line time\n"
                 "  --noise       conversion noise and temperature drift\n"
                 "  --time-scale  simulated seconds per real second (default 1)\n"
                 "  --trace       every byte on the line, both ways, to standard output\n"
                 "Memory files persist in <root>/sim8537/.\n");
}

bool ParseDouble(const char* text, double& value)
{
    float f = 0;
    if (!NSimText::ParseFloat(text, f)) return false;
    value = f;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int units = 1;
    long chamber = 10;
    bool highPressure = false;
    double sample = 0.0;
    int plumbing = -1;  // -1 the chamber's default, 0 normal, 1 reversed
    std::vector<std::string> serials;
    SSimOptions options;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        if (arg == "--root" && next && *next) {
            std::string root = next;
            if (root[0] != '/') {
                char cwd[4096];
                if (!::getcwd(cwd, sizeof cwd)) return 1;
                root = std::string(cwd) + "/" + root;
            }
            NPlatform::Host::SetRoot(root);
            ++i;
        } else if (arg == "--units" && next && NSimText::ParseLong(next, number) && number >= 1 && number <= 6) {
            units = static_cast<int>(number);
            ++i;
        } else if (arg == "--chamber" && next && NSimText::ParseLong(next, chamber) && chamber > 0) {
            ++i;
        } else if (arg == "--serials" && next) {
            for (std::string_view s : NSimText::Split(next, ',')) serials.emplace_back(s);
            ++i;
        } else if (arg == "--sample" && next && ParseDouble(next, sample) && sample >= 0) {
            ++i;
        } else if (arg == "--time-scale" && next && ParseDouble(next, options.m_dTimeScale) &&
                   options.m_dTimeScale > 0) {
            ++i;
        } else if (arg == "--high-pressure") {
            highPressure = true;
        } else if (arg == "--reverse" || arg == "--normal") {
            plumbing = arg == "--reverse" ? 1 : 0;
        } else if (arg == "--pace") {
            options.m_fPacing = true;
        } else if (arg == "--noise") {
            options.m_fNoise = true;
        } else if (arg == "--trace") {
            trace = true;
        } else {
            Usage();
            return 2;
        }
    }
    std::vector<SSimUnitConfig> configs;
    for (int i = 0; i < units; ++i) {
        const std::string serial = i < static_cast<int>(serials.size()) ? serials[i] : std::to_string(1001 + i);
        SSimUnitConfig config = SimUnitConfig(static_cast<int>(chamber), serial, highPressure);
        config.m_sGas.m_dSampleVolume = sample;
        if (plumbing >= 0) config.m_sGas.m_fReversePlumbed = plumbing == 1;
        configs.push_back(config);
    }
    CSimulator simulator(configs, options);
    if (!simulator.IsOpen()) {
        std::fprintf(stderr, "sim8537: %s\n", simulator.Error().c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("sim8537: %d unit(s) on %s (%s), interconnect %s and %s\n", units,
                NPlatform::Path("/dev/ttyAM1").c_str(), simulator.SlaveName().c_str(),
                NPlatform::Path("/dev/interconnect_in").c_str(), NPlatform::Path("/dev/interconnect_out").c_str());
    std::fflush(stdout);
    if (trace) simulator.SetTrace(stdout);
    simulator.Run(s_fStop);
    return 0;
}
