// A short analysis in real time against a simulated unit paced at 19200 baud, with the engine
// (the unit-slot process) and the chain process each in a forked child, as on the board. The
// run's wall time is set against the waits the engine asked for, each as asked (the platform's
// record of the pauses, kept with the clock running): its own waits and the unit link's waits
// for the line. The engine's processor time per second of the run shows that no wait spins.
#include "scaled_runs.h"

#include <benchmark/benchmark.h>

namespace {

// What the engine's child reports, in a shared mapping.
struct SRunFigures {
    int m_iState = 0;  // 0 running, 1 done, -1 broken (the reason says why)
    int m_iCycles = 0;
    int m_iLogCodes = 0;
    double m_dWallS = 0.0;
    double m_dOwnWaitsS = 0.0;
    double m_dLineWaitsS = 0.0;
    double m_dCPUS = 0.0;
    char m_acReason[200] = {};
};

// The engine's side: the slot's unit link over the pipe and status block, and one analysis.
void RunEngine(CSharedRecords<SAMStatus>& blocks, const CModulePipe& pipe, CSlotRecords& records,
               SRunFigures& figures)
{
    NScaledRuns::SBenchEngine engine(0, blocks, pipe, records);
    if (!engine.Load()) {
        NScaledRuns::SetReason(figures.m_acReason, "the unit's calibration could not be loaded");
        figures.m_iState = -1;
        return;
    }
    SSetupOptions& setup = SSetupOptions::Instance();
    setup.m_sAnalysisParameters.m_iPurgeCount.m_tValue = 0;
    setup.m_sAnalysisParameters.m_iCycleCount.m_tValue = 1;

    const NScaledRuns::SAnalysisTimes times = engine.Analyze();
    figures.m_dWallS = times.m_dWallS;
    figures.m_dOwnWaitsS = times.m_dOwnWaitsS;
    figures.m_dLineWaitsS = times.m_dLineWaitsS;
    figures.m_dCPUS = times.m_dCPUS;
    const CCollectedData* data = engine.m_cAnalyzer.GetCurrentData();
    figures.m_iCycles = data ? data->Cycles() : -1;
    figures.m_iLogCodes = static_cast<int>(engine.m_cLog.Codes().size());
    if (figures.m_iCycles < 1) {
        NScaledRuns::SetReason(figures.m_acReason, "the analysis ended without its cycle: " +
                                                       NScaledRuns::QueuedMessages());
        figures.m_iState = -1;
        return;
    }
    figures.m_iState = 1;
}

// The conditioning cycle and one cycle of a 5 cm3 sample, no purge, outputs off.
void BM_ShortAnalysisInRealTime(benchmark::State& state)
{
    NScaledRuns::CBenchSettings settings;
    if (!settings.Open()) {
        state.SkipWithError("the external port did not open");
        return;
    }
    SSimOptions options;
    options.m_fPacing = true;
    SChainLine line({SimUnitConfig(10, "5190")}, options);
    if (!line.IsReady()) {
        state.SkipWithError(line.m_sim.Error().c_str());
        return;
    }
    line.m_sim.SetSample(0, 5.0, 0);
    CSlotRecords records;
    CSharedMapping mapping(sizeof(SRunFigures));
    SRunFigures& figures = *new (mapping.Address()) SRunFigures;

    for (auto _ : state) {
        CSharedRecords<SAMStatus> blocks(1);
        CModulePipe pipe;
        CServedUnits server(blocks, {&pipe});
        // The service's first poll of the unit has ended.
        if (!AnsweredFirstPoll(blocks[0])) {
            state.SkipWithError("the unit did not answer the first poll");
            return;
        }
        figures = SRunFigures{};
        CChildProcess engine([&] { RunEngine(blocks, pipe, records, figures); });
        // The conditioning cycle and one cycle.
        const double limitS = NScaledRuns::StepLimitS(0, 1, 1.0, 1);
        if (!WaitUntil([&] { return figures.m_iState != 0; }, limitS)) {
            state.SkipWithError(("the analysis did not end within " + std::to_string(static_cast<int>(limitS)) +
                                 " s")
                                    .c_str());
            return;
        }
        if (figures.m_iState < 0) {
            state.SkipWithError(figures.m_acReason);
            return;
        }
        engine.Stop();
        server.Stop();
    }
    const double askedS = figures.m_dOwnWaitsS + figures.m_dLineWaitsS;
    state.counters["wall_s"] = figures.m_dWallS;
    state.counters["own_waits_s"] = figures.m_dOwnWaitsS;
    state.counters["line_waits_s"] = figures.m_dLineWaitsS;
    state.counters["ratio"] = askedS > 0.0 ? figures.m_dWallS / askedS : 0.0;
    state.counters["slot_cpu_share"] = figures.m_dWallS > 0.0 ? figures.m_dCPUS / figures.m_dWallS : 0.0;
    state.counters["cycles"] = figures.m_iCycles;
    state.counters["log_codes"] = figures.m_iLogCodes;
    std::printf("short analysis: %.2f s wall, %.2f s own waits + %.2f s line waits asked, ratio %.4f, "
                "slot process %.3f s CPU (%.3f %% of a core), %d cycles\n",
                figures.m_dWallS, figures.m_dOwnWaitsS, figures.m_dLineWaitsS,
                askedS > 0.0 ? figures.m_dWallS / askedS : 0.0, figures.m_dCPUS,
                figures.m_dWallS > 0.0 ? 100.0 * figures.m_dCPUS / figures.m_dWallS : 0.0, figures.m_iCycles);
}
BENCHMARK(BM_ShortAnalysisInRealTime)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
