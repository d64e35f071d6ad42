// One get round trip on the simulated chain with 19200-baud pacing, in raw frames, against the
// line's own time for the request and the reply bytes: what the simulator adds to the line.
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

void PacedGetRoundTrip(benchmark::State& state)
{
    const int position = static_cast<int>(state.range(0));
    CSandbox sandbox;
    SSimOptions options;
    options.m_fPacing = true;
    CSimulatedChain chain(std::vector<SSimUnitConfig>(static_cast<std::size_t>(position) + 1, SimUnitConfig()), options);
    if (!chain.IsRunning()) {
        state.SkipWithError(chain.Error().c_str());
        return;
    }
    CSimTestLine line;
    if (!line.IsOpen()) {
        state.SkipWithError("the chain's line did not open");
        return;
    }
    const std::string request = std::to_string(position) + "GTP;";
    const std::string expected = std::to_string(position) + "GTP636100;";
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The line's own wait ends a missing reply within 5 s.
        const std::string reply = line.Request(request);
        if (reply != expected) {
            state.SkipWithError((reply.empty() ? "no reply to " + request : "the reply " + reply + " to " + request).c_str());
            break;
        }
    }
    if (state.error_occurred()) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Every link carries the whole request and the whole reply, 10 bits a byte.
    const double lineSeconds = (position + 1) * (request.size() + expected.size()) * 10.0 / 19200.0;
    state.counters["line_ms"] = lineSeconds * 1e3;
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / lineSeconds;
}

}  // namespace

BENCHMARK(PacedGetRoundTrip)->Arg(0)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);
