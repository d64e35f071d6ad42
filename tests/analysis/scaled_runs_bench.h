#pragma once
// The scaled runs as benchmarks: a scenario that broke is the benchmark's error.
#include "scaled_runs.h"

#include <benchmark/benchmark.h>

namespace NScaledRuns {

// The benchmark's form: false with the state's error set when the scenario broke.
inline bool RunAtScale(benchmark::State& state, const SScenario& scenario, std::vector<SRunFigures>& out)
{
    const std::string reason = RunScenario(scenario, out);
    if (!reason.empty()) state.SkipWithError(reason.c_str());
    return reason.empty();
}

}  // namespace NScaledRuns
