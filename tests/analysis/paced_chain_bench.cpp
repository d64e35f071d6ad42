// How far the time scale may go while the chain's line keeps its real time: N paced units
// calibrated and analysed at once (three cycles each, tests/analysis/scaled_runs.h) at scale S;
// the worst volume error in % of the 10 cm3 cell, within 0.01 % where the chain still serves.
#include "scaled_runs.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace NScaledRuns;

void BM_PacedChainAtScale(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    const double scale = static_cast<double>(state.range(1));
    std::vector<SRunFigures> figures;
    for (auto _ : state) {
        if (!RunAtScale(state, units, scale, 0, 3, 3, figures)) return;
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
                units, scale, volumes.c_str(), worst, wall, codes, worst <= 0.01 ? "" : "  (beyond 0.01 %)");
}
// By default the largest scale the run command allows one and three paced units; the whole
// sweep, which takes the better part of an hour, with QUORVEL_BENCH_SWEEP=1.
int Register()
{
    const char* sweep = std::getenv("QUORVEL_BENCH_SWEEP");
    auto* bench = benchmark::RegisterBenchmark("BM_PacedChainAtScale", BM_PacedChainAtScale);
    if (sweep && std::string(sweep) == "1") {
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

BENCHMARK_MAIN();
