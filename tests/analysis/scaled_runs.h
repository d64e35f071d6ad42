#pragma once
// Analyses in real time at a time scale, for the benchmarks: the program's waits and the
// simulated units both run that many times faster, the chain's line keeps its real 19200 baud.
// Each engine (unit-slot process) and the chain process run in forked children, as on the
// board. Each unit is first calibrated (an empty cell, then a 5 cm3 standard), as an operator
// would, then a 2.5 cm3 sample is analysed. The set-up and the engine's timed analysis serve
// the real-time benchmark of one short analysis too.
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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace NScaledRuns {

// The unit link's own wait for the unit (CAMControl::Wait).
constexpr std::uint64_t cullLineWaitUs = 10000;
// Calibrated with a 5 cm3 standard, as an operator would, then a sample of 2.5 cm3 measured.
constexpr double cdStandard = 5.0;
constexpr double cdSample = 2.5;
constexpr double cdCell = 10.0;

struct SRunFigures {
    int m_iState = 0;  // 0 running, 1 done, -1 the unit's calibration could not be loaded
    // The steps, each begun by the parent once the cell holds what it needs: 1 the empty cell's
    // run (the child sets 2 when done), 3 the standard's (4), 5 the analysis.
    int m_iStep = 0;
    int m_iCycles = 0;
    int m_iLogCodes = 0;
    double m_dWallS = 0.0;
    double m_dOwnWaitsS = 0.0;
    double m_dLineWaitsS = 0.0;
    double m_dVolume = 0.0;
};

// A benchmark's fresh sandbox, the external port open on a scripted line, the settings bound
// and at their defaults.
class CBenchSettings {
public:
    // False with the state's error set when the external port did not open.
    bool Open(benchmark::State& state)
    {
        BoundCommonSettings();
        if (!CIOSerial::ReopenDevice(0)) {
            state.SkipWithError("the external port did not open");
            return false;
        }
        SSetupOptions::Instance().SetDefaults();
        CMessageQueue::Instance().Clear();
        return true;
    }

private:
    CSandbox m_cSandbox;
    CScriptedLine m_cExternal{"/dev/ttyAM0"};
};

// This process's user and system time from /proc.
inline double ProcessCPUSeconds()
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

// One analysis's wall time, the waits it asked for (its own and the unit link's for the line)
// and the processor time it took.
struct SAnalysisTimes {
    double m_dWallS = 0.0;
    double m_dOwnWaitsS = 0.0;
    double m_dLineWaitsS = 0.0;
    double m_dCPUS = 0.0;
};

// A slot's engine as in its unit-slot process: the unit link over the pipe and status block,
// the analyzer on the slot's records.
struct SBenchEngine {
    SBenchEngine(int position, CSharedRecords<SAMStatus>& blocks, const CModulePipe& pipe, CSlotRecords& records)
        : m_cUnit(position, pipe.Write(), blocks[position]),
          m_cAnalyzer(&m_cUnit, &records.Live(), &records.Cal1(), &records.Cal2(), &m_cLog)
    {
    }
    // The calibration and data sets loaded, the analysis's outputs off; false when the
    // calibration could not be loaded.
    bool Load()
    {
        if (!m_cAnalyzer.LoadCalibrationData(&m_cConsole)) return false;
        m_cAnalyzer.LoadDataSetsFromDisk();
        SSetupOptions& setup = SSetupOptions::Instance();
        setup.m_sReportOptions.m_tPrintReport.m_tValue = static_cast<NNamedValues::EValue>(0);
        setup.m_sReportOptions.m_tTransmitReport.m_tValue = static_cast<NNamedValues::EValue>(0);
        setup.m_sReportOptions.m_tEMailReport.m_tValue = static_cast<NNamedValues::EValue>(0);
        return true;
    }
    // One analysis, with the platform's record of the pauses kept while it runs.
    SAnalysisTimes Analyze()
    {
        SAnalysisTimes times;
        NPlatform::Host::ClearRecordedPauses();
        NPlatform::Host::RecordRealPauses(true);
        const double cpu = ProcessCPUSeconds();
        const auto start = std::chrono::steady_clock::now();
        m_cAnalyzer.Analyze(&m_cConsole);
        times.m_dWallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        times.m_dCPUS = ProcessCPUSeconds() - cpu;
        NPlatform::Host::RecordRealPauses(false);
        for (const NPlatform::Host::SPause& pause : NPlatform::Host::RecordedPauses()) {
            double& sum = pause.m_ullUs == cullLineWaitUs ? times.m_dLineWaitsS : times.m_dOwnWaitsS;
            sum += static_cast<double>(pause.m_ullUs) / 1e6;
        }
        return times;
    }

    CAMControl m_cUnit;
    CTriggerConsole m_cScreen;
    CControllerConsole m_cConsole{&m_cScreen};
    CRecordingLog m_cLog;
    CAnalyzer m_cAnalyzer;
};

inline void RunEngine(int position, CSharedRecords<SAMStatus>& blocks, const CModulePipe& pipe, CSlotRecords& records,
               SRunFigures& figures, int purges, int cycles, int calibrationCycles)
{
    SBenchEngine engine(position, blocks, pipe, records);
    if (!engine.Load()) {
        figures.m_iState = -1;
        return;
    }
    CAnalyzer& analyzer = engine.m_cAnalyzer;
    CControllerConsole& console = engine.m_cConsole;
    SSetupOptions& setup = SSetupOptions::Instance();
    // The calibration runs short: without noise more cycles would give the same volumes.
    setup.m_sAnalysisParameters.m_iPurgeCount.m_tValue = 0;
    setup.m_sAnalysisParameters.m_iCycleCount.m_tValue = calibrationCycles;
    const auto step = [&](int begun) {
        WaitUntil([&] { return figures.m_iStep >= begun; }, 3600.0);
    };
    step(1);
    analyzer.ZeroVolume(&console);
    figures.m_iStep = 2;
    step(3);
    analyzer.SetReferenceVolume(static_cast<float>(cdStandard), 0);
    analyzer.CalibrateVolumeScale(&console);
    figures.m_iStep = 4;
    step(5);
    setup.m_sAnalysisParameters.m_iPurgeCount.m_tValue = purges;
    setup.m_sAnalysisParameters.m_iCycleCount.m_tValue = cycles;

    const SAnalysisTimes times = engine.Analyze();
    figures.m_dWallS = times.m_dWallS;
    figures.m_dOwnWaitsS = times.m_dOwnWaitsS;
    figures.m_dLineWaitsS = times.m_dLineWaitsS;
    const CCollectedData* data = analyzer.GetCurrentData();
    figures.m_iCycles = data ? data->Cycles() : -1;
    if (data) {
        const CNumVector<double> volumes = data->Volumes();
        double sum = 0.0;
        for (unsigned i = 0; i < volumes.GetCount(); ++i) sum += volumes[i];
        figures.m_dVolume = volumes.GetCount() > 0 ? sum / volumes.GetCount() : 0.0;
    }
    figures.m_iLogCodes = static_cast<int>(engine.m_cLog.Codes().size());
    figures.m_iState = 1;
}

// The process runs at the scale while it lives; its children, forked meanwhile, too.
struct SScaled {
    explicit SScaled(double scale) { NPlatform::Host::SetTimeScale(scale); }
    ~SScaled() { NPlatform::Host::SetTimeScale(1.0); }
};

// units analyses at once at the scale; false with the state's error set when one did not end.
inline bool RunAtScale(benchmark::State& state, int units, double scale, int purges, int cycles,
                       int calibrationCycles, std::vector<SRunFigures>& out)
{
    const SScaled scaled(scale);
    CBenchSettings settings;
    if (!settings.Open(state)) return false;
    SSimOptions options;
    options.m_fPacing = true;
    options.m_dTimeScale = scale;
    std::vector<SSimUnitConfig> configs;
    for (int i = 0; i < units; ++i) configs.push_back(SimUnitConfig(10, std::to_string(5191 + i)));
    SChainLine line(configs, options);
    if (!line.IsReady()) {
        state.SkipWithError(line.m_sim.Error().c_str());
        return false;
    }
    std::vector<std::unique_ptr<CSlotRecords>> records;
    std::vector<std::unique_ptr<CSharedMapping>> mappings;
    std::vector<std::unique_ptr<CModulePipe>> pipes;
    std::vector<const CModulePipe*> served;
    std::vector<SRunFigures*> figures;
    for (int i = 0; i < units; ++i) {
        records.push_back(std::make_unique<CSlotRecords>());
        mappings.push_back(std::make_unique<CSharedMapping>(sizeof(SRunFigures)));
        figures.push_back(new (mappings.back()->Address()) SRunFigures);
        pipes.push_back(std::make_unique<CModulePipe>());
        served.push_back(pipes.back().get());
    }
    CSharedRecords<SAMStatus> blocks(units);
    CServedUnits server(blocks, served);
    for (int i = 0; i < units; ++i) {
        // The service's first poll of the unit has ended; a unit that did not answer it in time
        // is not served (nor those after it).
        if (!WaitUntil([&] { return blocks[i].m_iState != eAMUnknown; }, 600.0) || blocks[i].m_iState != eAMPresent) {
            state.SkipWithError(("unit " + std::to_string(i + 1) + " did not answer the first poll").c_str());
            server.Stop();
            return false;
        }
    }
    std::vector<std::unique_ptr<CChildProcess>> engines;
    for (int i = 0; i < units; ++i) {
        engines.push_back(std::make_unique<CChildProcess>(
            [&, i] { RunEngine(i, blocks, *pipes[i], *records[i], *figures[i], purges, cycles, calibrationCycles); }));
    }
    // Each step once every engine has ended the one before.
    const auto steps = [&](int done, double sample, int next) {
        for (int i = 0; i < units; ++i) {
            if (!WaitUntil([&] { return figures[i]->m_iStep >= done || figures[i]->m_iState != 0; }, 3600.0)) return;
        }
        for (int i = 0; i < units; ++i) line.m_sim.SetSample(i, sample, 0);
        for (SRunFigures* f : figures) f->m_iStep = next;
    };
    steps(0, 0.0, 1);
    steps(2, cdStandard, 3);
    steps(4, cdSample, 5);
    bool ended = true;
    for (int i = 0; i < units; ++i) {
        ended = WaitUntil([&] { return figures[i]->m_iState != 0; }, 3600.0) && figures[i]->m_iState > 0 && ended;
    }
    out.clear();
    for (const SRunFigures* f : figures) out.push_back(*f);
    for (auto& engine : engines) engine->Stop();
    server.Stop();
    if (!ended) state.SkipWithError("an analysis did not end");
    return ended;
}

inline double ErrorPercentOfCell(const SRunFigures& f)
{
    return 100.0 * std::fabs(f.m_dVolume - cdSample) / cdCell;
}

}  // namespace NScaledRuns
