// The chain's own cost over the line's: a "GTP" get round trip and a short download against a
// far end paced at 19200 baud, each reported as a ratio to what the line and the pauses require.
#include "frame/am_chain.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/scripted_line.h"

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
    CScriptedLine line;
    line.SetPacing(cuiBaud);
    const std::string request = "0GTP;";
    const std::string reply = "0GTP635813;";
    line.AnswerFrames([&](const std::string& frame) { return frame == request ? reply : std::string(); });
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, "", 0);
    CAMChain chain(msc, 1);

    long raw = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = chain.GetPressure(0, raw);
        spent += Clock::now() - start;
        if (!ok || raw != 635813) {
            state.SkipWithError("no reading");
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
        if (!ok) {
            state.SkipWithError("download failed");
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

BENCHMARK_MAIN();
