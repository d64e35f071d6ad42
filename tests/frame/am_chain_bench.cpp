// The chain's own cost over the line's, each reported as a ratio to what the line and the pauses
// require: a "GTP" get round trip against a simulated unit paced at 19200 baud, and the download
// of a short image into a scripted boot loader paced the same way.
#include "frame/am_chain.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/scripted_line.h"
#include "support/sim_chain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr unsigned cuiBaud = 19200;
constexpr double cdByteS = 10.0 / cuiBaud;
using Clock = std::chrono::steady_clock;

double PerIteration(Clock::duration spent, const benchmark::State& state)
{
    const double iterations = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    return std::chrono::duration<double>(spent).count() / iterations;
}

void BM_GetPressureRoundTrip(benchmark::State& state)
{
    CSandbox sandbox;
    SSimOptions options;
    options.m_fPacing = true;
    CSimulatedChain sim({SimUnitConfig(10, "1234")}, options);
    if (!sim.IsRunning()) {
        state.SkipWithError(sim.Error().c_str());
        return;
    }
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, "", 0);
    CAMChain chain(msc, 1);
    const std::string request = "0GTP;";
    long first = 0;
    // Each get ends within the chain's own reply wait.
    if (!chain.GetPressure(0, first)) {
        state.SkipWithError("the unit did not answer the first GTP");
        return;
    }
    // The reply's length follows from the reading: the address digit, the letters, the digits, ';'.
    const std::string reply = "0GTP" + std::to_string(first) + ";";

    long raw = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = chain.GetPressure(0, raw);
        spent += Clock::now() - start;
        if (!ok || std::to_string(raw).size() != std::to_string(first).size()) {
            state.SkipWithError(ok ? ("the reading " + std::to_string(raw) + " after " + std::to_string(first)).c_str()
                                   : "a GTP went unanswered");
            break;
        }
    }
    const double lineS = static_cast<double>(request.size() + reply.size()) * cdByteS;
    state.counters["line_ms"] = lineS * 1000.0;
    // Wall time of a round trip over the line's time for its bytes.
    state.counters["x_line"] = PerIteration(spent, state) / lineS;
}
BENCHMARK(BM_GetPressureRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pauses the download itself takes: 1 ms after each character, 10 ms more before each
// record's acknowledge instead of the 1 ms, and 10 ms before the final one.
double DownloadPausesS(const std::string& hex)
{
    double pauses = 0.0;
    for (std::size_t i = 0; i < hex.size(); ++i) pauses += (i + 1 < hex.size() && hex[i + 1] == ':') ? 0.010 : 0.001;
    return pauses + 0.010;
}

void BM_Download(benchmark::State& state)
{
    CSandbox sandbox;
    const std::string hex = MakeHexImage(static_cast<int>(state.range(0)));
    CScriptedLine line;
    line.SetPacing(cuiBaud);
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, hex.c_str(), static_cast<unsigned>(hex.size()));
    const int records = static_cast<int>(state.range(0)) + 1;
    Clock::duration spent{};

    for (auto _ : state) {
        state.PauseTiming();
        CScriptedBootLoader loader;
        line.SetResponder(loader.Responder());
        port.WriteString("L");
        state.ResumeTiming();
        const auto start = Clock::now();
        const bool ok = msc.SendHex();
        spent += Clock::now() - start;
        // Each acknowledge is awaited within the port's character wait.
        if (!ok || !loader.LoadComplete() || loader.RecordsLoaded() != records) {
            state.SkipWithError(("the download ended after " + std::to_string(loader.RecordsLoaded()) + " of " +
                                 std::to_string(records) + " records")
                                    .c_str());
            break;
        }
    }
    const double pausesS = DownloadPausesS(hex);
    const double lineS = static_cast<double>(hex.size() + static_cast<std::size_t>(records)) * cdByteS;
    state.counters["pauses_s"] = pausesS;
    state.counters["line_s"] = lineS;
    state.counters["x_pauses_line"] = PerIteration(spent, state) / (pausesS + lineS);
    state.counters["x_pauses"] = PerIteration(spent, state) / pausesS;
}
BENCHMARK(BM_Download)->Arg(40)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
