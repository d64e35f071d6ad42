// A short analysis in real time against a simulated unit paced at 19200 baud, with the engine
// (the unit-slot process) and the chain process each in a forked child, as on the board. The
// run's wall time is set against the waits the engine asked for, each as asked (the platform's
// record of the pauses, kept with the clock running): its own waits and the unit link's waits
// for the line. The engine's processor time per second of the run shows that no wait spins.
#include "analysis/analyzer.h"
#include "analysis/collected_data.h"
#include "foundation/message_queue.h"
#include "frame/am_control.h"
#include "frame/controller_console.h"
#include "frame/io_serial.h"
#include "platform/host/sandbox.h"
#include "settings/settings_fixture.h"
#include "settings/setup_options.h"
#include "support/chain_process.h"
#include "support/engine_fixture.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"
#include "support/trigger_console.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// The unit link's own wait for the unit (CAMControl::Wait).
constexpr std::uint64_t cullLineWaitUs = 10000;

// What the engine's child reports, in a shared mapping.
struct SRunFigures {
    int m_iState = 0;  // 0 running, 1 done, -1 the unit's calibration could not be loaded
    int m_iCycles = 0;
    int m_iLogCodes = 0;
    double m_dWallS = 0.0;
    double m_dOwnWaitsS = 0.0;
    double m_dLineWaitsS = 0.0;
    double m_dCPUS = 0.0;
};

// This process's user and system time from /proc.
double ProcessCPUSeconds()
{
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file) return 0.0;
    char text[1024] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[read] = '\0';
    // The fields after the command's name, which ends with the last ')': state is field 3,
    // utime 14 and stime 15.
    const char* rest = std::strrchr(text, ')');
    if (!rest) return 0.0;
    unsigned long utime = 0;
    unsigned long stime = 0;
    if (std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0.0;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The engine's side: the slot's unit link over the pipe and status block, and one analysis.
void RunEngine(CSharedRecords<SAMStatus>& blocks, const CModulePipe& pipe, CSlotRecords& records,
               SRunFigures& figures)
{
    CAMControl unit(0, pipe.Write(), blocks[0]);
    CTriggerConsole screen;
    CControllerConsole console(&screen);
    CRecordingLog log;
    CAnalyzer analyzer(&unit, &records.Live(), &records.Cal1(), &records.Cal2(), &log);
    if (!analyzer.LoadCalibrationData(&console)) {
        figures.m_iState = -1;
        return;
    }
    analyzer.LoadDataSetsFromDisk();
    SSetupOptions& setup = SSetupOptions::Instance();
    setup.m_sAnalysisParameters.m_iPurgeCount.m_tValue = 0;
    setup.m_sAnalysisParameters.m_iCycleCount.m_tValue = 1;
    setup.m_sReportOptions.m_tPrintReport.m_tValue = static_cast<NNamedValues::EValue>(0);
    setup.m_sReportOptions.m_tTransmitReport.m_tValue = static_cast<NNamedValues::EValue>(0);
    setup.m_sReportOptions.m_tEMailReport.m_tValue = static_cast<NNamedValues::EValue>(0);

    NPlatform::Host::ClearRecordedPauses();
    NPlatform::Host::RecordRealPauses(true);
    const double cpu = ProcessCPUSeconds();
    const auto start = std::chrono::steady_clock::now();
    analyzer.Analyze(&console);
    figures.m_dWallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.m_dCPUS = ProcessCPUSeconds() - cpu;
    NPlatform::Host::RecordRealPauses(false);

    for (const NPlatform::Host::SPause& pause : NPlatform::Host::RecordedPauses()) {
        double& sum = pause.m_ullUs == cullLineWaitUs ? figures.m_dLineWaitsS : figures.m_dOwnWaitsS;
        sum += static_cast<double>(pause.m_ullUs) / 1e6;
    }
    figures.m_iCycles = analyzer.GetCurrentData() ? analyzer.GetCurrentData()->Cycles() : -1;
    figures.m_iLogCodes = static_cast<int>(log.Codes().size());
    figures.m_iState = 1;
}

// The conditioning cycle and one cycle of a 5 cm3 sample, no purge, outputs off.
void BM_ShortAnalysisInRealTime(benchmark::State& state)
{
    CSandbox sandbox;
    CScriptedLine external{"/dev/ttyAM0"};
    BoundCommonSettings();
    if (!CIOSerial::ReopenDevice(0)) {
        state.SkipWithError("the external port did not open");
        return;
    }
    SSetupOptions::Instance().SetDefaults();
    CMessageQueue::Instance().Clear();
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
        blocks[0].m_cSemaphore.Obtain();
        blocks[0].m_cSemaphore.Release();
        figures = SRunFigures{};
        CChildProcess engine([&] { RunEngine(blocks, pipe, records, figures); });
        if (!WaitUntil([&] { return figures.m_iState != 0; }, 600.0) || figures.m_iState < 0) {
            state.SkipWithError("the analysis did not end");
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

BENCHMARK_MAIN();
