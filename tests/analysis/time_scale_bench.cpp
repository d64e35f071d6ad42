// The default analysis (10 purges, the conditioning cycle, 10 cycles) of one unit at time scales
// 10 and 20 (tests/analysis/scaled_runs.h): the wall time set against the engine's own waits
// divided by the scale, and the volume's error in % of the 10 cm3 cell. A run that broke, or a
// volume beyond its bound, fails the benchmark.
#include "scaled_runs_bench.h"

namespace {

using namespace NScaledRuns;

void BM_DefaultAnalysisAtScale(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    std::vector<SRunFigures> figures;
    SScenario scenario;
    scenario.m_dScale = scale;
    scenario.m_iPurges = 10;
    scenario.m_iCycles = 10;
    for (auto _ : state) {
        if (!RunAtScale(state, scenario, figures)) return;
    }
    const SRunFigures& f = figures[0];
    const double ownS = f.m_dOwnWaitsS / scale;
    const double allS = (f.m_dOwnWaitsS + f.m_dLineWaitsS) / scale;
    state.counters["wall_s"] = f.m_dWallS;
    state.counters["own_waits_s"] = f.m_dOwnWaitsS;
    state.counters["line_waits_s"] = f.m_dLineWaitsS;
    state.counters["ratio"] = ownS > 0.0 ? f.m_dWallS / ownS : 0.0;
    state.counters["error_pct_cell"] = ErrorPercentOfCell(f);
    state.counters["cycles"] = f.m_iCycles;
    std::printf("scale %.0f: %.2f s wall; own waits %.1f program s (%.2f s at the scale), ratio %.4f; "
                "with the line waits %.2f s, ratio %.4f; volume %.5f cm3, error %.5f %% of the cell, "
                "%d cycles, %d log codes\n",
                scale, f.m_dWallS, f.m_dOwnWaitsS, ownS, ownS > 0.0 ? f.m_dWallS / ownS : 0.0, allS,
                allS > 0.0 ? f.m_dWallS / allS : 0.0, f.m_dVolume, ErrorPercentOfCell(f), f.m_iCycles,
                f.m_iLogCodes);
    if (const std::string beyond = VolumeBeyondBound(figures); !beyond.empty()) state.SkipWithError(beyond.c_str());
}
BENCHMARK(BM_DefaultAnalysisAtScale)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
