// How far the time scale may go while the chain's line keeps its real time: N paced units
// calibrated and analysed at once (three cycles each, tests/analysis/scaled_runs.h) at scale S;
// the worst volume error in % of the 10 cm3 cell, within its bound where the chain still serves.
// By default a run that broke, or a volume beyond its bound, fails the benchmark; the sweep
// reports how far off the volumes go where the chain no longer serves: there they are a figure.
#include "scaled_runs_bench.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace NScaledRuns;

bool IsSweep()
{
    const char* sweep = std::getenv("QUORVEL_BENCH_SWEEP");
    return sweep && std::string(sweep) == "1";
}

void BM_PacedChainAtScale(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    const double scale = static_cast<double>(state.range(1));
    std::vector<SRunFigures> figures;
    const bool sweep = IsSweep();
    SScenario scenario;
    scenario.m_iUnits = units;
    scenario.m_dScale = scale;
    for (auto _ : state) {
        if (!RunAtScale(state, scenario, figures)) return;
    }
    double worst = 0.0;
    double wall = 0.0;
    int codes = 0;
    std::string volumes;
    for (const SRunFigures& f : figures) {
        char text[32];
        std::snprintf(text, sizeof text, " %.5f", f.m_dVolume);
        volumes += text;
        worst = std::max(worst, ErrorPercentOfCell(f));
        wall = std::max(wall, f.m_dWallS);
        codes += f.m_iLogCodes;
    }
    state.counters["worst_error_pct_cell"] = worst;
    state.counters["wall_s"] = wall;
    std::printf("%d paced units at scale %.0f: volumes%s cm3, worst error %.5f %% of the cell, %.1f s wall, "
                "%d log codes%s\n",
                units, scale, volumes.c_str(), worst, wall, codes,
                worst <= cdMostErrorPercentOfCell ? "" : "  (beyond its bound)");
    if (const std::string beyond = VolumeBeyondBound(figures); !sweep && !beyond.empty())
        state.SkipWithError(beyond.c_str());
}
// By default the largest scale the run command allows one and three paced units; the whole
// sweep, which takes about an hour and a half, with QUORVEL_BENCH_SWEEP=1.
int Register()
{
    auto* bench = benchmark::RegisterBenchmark("BM_PacedChainAtScale", BM_PacedChainAtScale);
    if (IsSweep()) {
        bench->Args({1, 4})->Args({1, 10})->Args({1, 20});
        bench->ArgsProduct({{2, 3}, {3, 5, 10}})->ArgsProduct({{4, 5}, {2, 3}});
        bench->ArgsProduct({{6}, {1, 2, 3, 4, 5, 10}});
    } else {
        bench->Args({1, 20})->Args({3, 3});
    }
    bench->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
    return 0;
}
[[maybe_unused]] const int g_iRegistered = Register();

}  // namespace
