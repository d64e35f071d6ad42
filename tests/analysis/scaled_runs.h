#pragma once
// Analyses in real time at a time scale, for the benchmarks and the harness's own test: the
// program's waits and the simulated units both run that many times faster, the chain's line
// keeps its real 19200 baud.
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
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
// Where the paced chain serves the scale, every volume lies this close to the sample's (sound
// runs, loaded or not, have come within 0.01 %; stale readings were 0.1 % off and more).
constexpr double cdMostErrorPercentOfCell = 0.02;

struct SRunFigures {
    int m_iState = 0;  // 0 running, 1 done, -1 broken (the reason says why)
    // The steps, each begun by the parent once the cell holds what it needs: 1 the empty cell's
    // run (the child sets 2 when done), 3 the standard's (4), 5 the analysis.
    int m_iStep = 0;
    int m_iCycles = 0;
    int m_iLogCodes = 0;
    double m_dWallS = 0.0;
    double m_dOwnWaitsS = 0.0;
    double m_dLineWaitsS = 0.0;
    double m_dVolume = 0.0;
    char m_acReason[200] = {};
};

// The reason, kept within the record's text.
inline void SetReason(char (&text)[200], const std::string& reason)
{
    std::snprintf(text, sizeof text, "%s", reason.c_str());
}

// The errors the engine's process queued for the operator, or that it queued none: the reason a
// run ended short, as the panel would have shown it.
inline std::string QueuedMessages()
{
    CMessageQueue& queue = CMessageQueue::Instance();
    // Queue 0 (operations) comes first, then 1 (outputs); the data warnings after them are no
    // reason.
    int errors = queue.GetMessageCount(CMessageQueue::eQueueErrors) +
                 queue.GetMessageCount(CMessageQueue::eQueueOutputErrors);
    std::string text;
    queue.GoToFirstMessage();
    for (queue.GoToNextMessage(); !queue.OffEnd() && errors-- > 0; queue.GoToNextMessage()) {
        const CMessage* message = queue.GetCurrentMessage();
        if (!message) break;
        if (!text.empty()) text += "; ";
        text += "\"" + message->GetLine1() + "\" / \"" + message->GetLine2() + "\"";
    }
    return text.empty() ? "no error for the operator" : text;
}

// Real seconds within which a run of that many purges and cycles ends at the scale, with room
// for a loaded machine: a purge takes some 15 program seconds, a cycle with its zeroing about
// 100, the closing vent some 20, and each unit more on the paced line adds to the line's share.
// Beyond it the scenario broke.
inline double StepLimitS(int purges, int cycles, double scale, int units)
{
    const double programS = 15.0 * purges + 110.0 * (cycles + 1) + 30.0;
    return 60.0 + 1.5 * programS * (1.0 + 0.25 * (units - 1)) / scale;
}

// A benchmark's fresh sandbox, the external port open on a scripted line, the settings bound
// and at their defaults.
class CBenchSettings {
public:
    // False when the external port did not open.
    bool Open()
    {
        BoundCommonSettings();
        if (!CIOSerial::ReopenDevice(0)) return false;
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

// The run that the engine's analyzer ended last stored cycles cycles (or more): otherwise the
// figures say which run broke and why, and false.
inline bool RunStored(const CAnalyzer& analyzer, CCollectedData::EAnalysisType type, int cycles, const char* run,
                      SRunFigures& figures)
{
    const CCollectedData* data = analyzer.GetCurrentData();
    const int stored = data && data->Type() == type ? data->Cycles() : -1;
    if (stored >= cycles) return true;
    SetReason(figures.m_acReason, std::string(run) + " ended with " + std::to_string(std::max(stored, 0)) + " of " +
                                      std::to_string(cycles) + " cycles: " + QueuedMessages());
    figures.m_iState = -1;
    return false;
}

inline void RunEngine(int position, CSharedRecords<SAMStatus>& blocks, const CModulePipe& pipe, CSlotRecords& records,
               SRunFigures& figures, int purges, int cycles, int calibrationCycles, double stepLimitS)
{
    SBenchEngine engine(position, blocks, pipe, records);
    if (!engine.Load()) {
        SetReason(figures.m_acReason, "the unit's calibration could not be loaded");
        figures.m_iState = -1;
        return;
    }
    CAnalyzer& analyzer = engine.m_cAnalyzer;
    CControllerConsole& console = engine.m_cConsole;
    SSetupOptions& setup = SSetupOptions::Instance();
    // The calibration runs short: without noise more cycles would give the same volumes.
    setup.m_sAnalysisParameters.m_iPurgeCount.m_tValue = 0;
    setup.m_sAnalysisParameters.m_iCycleCount.m_tValue = calibrationCycles;
    // The parent gives up on a step long before this; the child must not outlive it.
    const auto step = [&](int begun) { return WaitUntil([&] { return figures.m_iStep >= begun; }, 2.0 * stepLimitS); };
    if (!step(1)) return;
    analyzer.ZeroVolume(&console);
    if (!RunStored(analyzer, CCollectedData::eOffsetCalibration, calibrationCycles, "the empty cell's calibration run",
                   figures))
        return;
    figures.m_iStep = 2;
    if (!step(3)) return;
    analyzer.SetReferenceVolume(static_cast<float>(cdStandard), 0);
    analyzer.CalibrateVolumeScale(&console);
    if (!RunStored(analyzer, CCollectedData::eSlopeCalibration, calibrationCycles, "the standard's calibration run",
                   figures))
        return;
    figures.m_iStep = 4;
    if (!step(5)) return;
    setup.m_sAnalysisParameters.m_iPurgeCount.m_tValue = purges;
    setup.m_sAnalysisParameters.m_iCycleCount.m_tValue = cycles;

    const SAnalysisTimes times = engine.Analyze();
    figures.m_dWallS = times.m_dWallS;
    figures.m_dOwnWaitsS = times.m_dOwnWaitsS;
    figures.m_dLineWaitsS = times.m_dLineWaitsS;
    figures.m_iLogCodes = static_cast<int>(engine.m_cLog.Codes().size());
    const CCollectedData* data = analyzer.GetCurrentData();
    figures.m_iCycles = data ? data->Cycles() : -1;
    if (data) {
        const CNumVector<double> volumes = data->Volumes();
        double sum = 0.0;
        for (unsigned i = 0; i < volumes.GetCount(); ++i) sum += volumes[i];
        figures.m_dVolume = volumes.GetCount() > 0 ? sum / volumes.GetCount() : 0.0;
    }
    if (!RunStored(analyzer, CCollectedData::eAnalysis, cycles, "the analysis", figures)) return;
    figures.m_iState = 1;
}

// The process runs at the scale while it lives; its children, forked meanwhile, too.
struct SScaled {
    explicit SScaled(double scale) { NPlatform::Host::SetTimeScale(scale); }
    ~SScaled() { NPlatform::Host::SetTimeScale(1.0); }
};

// A unit's status block's count of polls missed in a row, read without its lock (a figure
// for the reason only).
inline int MissedPolls(const SAMStatus& status)
{
    return std::atomic_ref<const std::int32_t>(status.m_iMissedPolls).load(std::memory_order_relaxed);
}

// What a scenario runs: its units calibrated and a sample analysed, all at once, at the scale.
struct SScenario {
    int m_iUnits = 1;
    double m_dScale = 1.0;
    int m_iPurges = 0;
    int m_iCycles = 3;
    int m_iCalibrationCycles = 3;
    // What the cells hold for the analysis (0: no sample placed); the action runs as the
    // analyses begin (a fault of the units, say).
    double m_dSample = cdSample;
    std::function<void(CSimulatedChain&)> m_fnAtAnalysis;
};

// Runs the scenario; the reason it broke (a unit that did not answer, a run that ended short
// with what the engine told the operator, a step that did not end within what it needs), empty
// when every run stored its cycles. The figures are the units' as far as they came.
inline std::string RunScenario(const SScenario& scenario, std::vector<SRunFigures>& out)
{
    const int units = scenario.m_iUnits;
    const double scale = scenario.m_dScale;
    const int purges = scenario.m_iPurges;
    const int cycles = scenario.m_iCycles;
    const int calibrationCycles = scenario.m_iCalibrationCycles;
    const SScaled scaled(scale);
    CBenchSettings settings;
    if (!settings.Open()) return "the external port did not open";
    SSimOptions options;
    options.m_fPacing = true;
    options.m_dTimeScale = scale;
    std::vector<SSimUnitConfig> configs;
    for (int i = 0; i < units; ++i) configs.push_back(SimUnitConfig(10, std::to_string(5191 + i)));
    SChainLine line(configs, options);
    if (!line.IsReady()) return line.m_sim.Error();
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
    std::vector<int> mostMissed(static_cast<std::size_t>(units), 0);
    const auto watch = [&] {
        for (int i = 0; i < units; ++i) mostMissed[i] = std::max(mostMissed[i], MissedPolls(blocks[i]));
    };
    const auto fail = [&](const std::string& reason) {
        out.clear();
        for (const SRunFigures* f : figures) out.push_back(*f);
        server.Stop();
        return reason;
    };
    for (int i = 0; i < units; ++i) {
        // The service's first poll of the unit has ended (a query and a status poll, some
        // seconds of the program's); a unit that did not answer it in time is not served (nor
        // those after it).
        if (!AnsweredFirstPoll(blocks[i]))
            return fail("unit " + std::to_string(i + 1) + " did not answer the first poll");
    }
    const double calibrationLimitS = StepLimitS(0, calibrationCycles, scale, units);
    const double analysisLimitS = StepLimitS(purges, cycles, scale, units);
    std::vector<std::unique_ptr<CChildProcess>> engines;
    for (int i = 0; i < units; ++i) {
        engines.push_back(std::make_unique<CChildProcess>([&, i] {
            RunEngine(i, blocks, *pipes[i], *records[i], *figures[i], purges, cycles, calibrationCycles,
                      std::max(calibrationLimitS, analysisLimitS));
        }));
    }
    // A step's reason to stop: a unit's run broke, or the step did not end in time; how far
    // the unit's run had come and how many polls it had missed at most tell where.
    const auto broken = [&](const char* run, int done, double limitS) -> std::string {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitS);
        for (int i = 0; i < units; ++i) {
            const bool ended = WaitUntil(
                [&] {
                    watch();
                    return figures[i]->m_iStep >= done || figures[i]->m_iState != 0 ||
                           std::chrono::steady_clock::now() > end;
                },
                limitS + 1.0);
            const std::string unit = "unit " + std::to_string(i + 1) + ": ";
            const std::string missed = " (at most " + std::to_string(mostMissed[i]) + " polls missed in a row)";
            if (figures[i]->m_iState < 0) return unit + figures[i]->m_acReason + missed;
            if (!ended || (figures[i]->m_iStep < done && figures[i]->m_iState == 0)) {
                const SSharedAnalysisInfo& live = records[i]->Live();
                char where[120];
                std::snprintf(where, sizeof where, " (phase %d, sub-phase %d, %u points, %u s into the run)",
                              live.m_iPhase, live.m_iSubPhase, static_cast<unsigned>(live.Points()),
                              static_cast<unsigned>(live.m_ulSeconds));
                char limit[24];
                std::snprintf(limit, sizeof limit, "%.0f", limitS);
                return unit + run + " did not end within " + limit + " s" + where + missed;
            }
        }
        return {};
    };
    // Each step once every engine has ended the one before.
    const auto steps = [&](const char* run, int done, double limitS, double sample, int next) -> std::string {
        if (done > 0) {
            if (std::string reason = broken(run, done, limitS); !reason.empty()) return reason;
        }
        for (int i = 0; i < units; ++i) line.m_sim.SetSample(i, sample, 0);
        for (SRunFigures* f : figures) f->m_iStep = next;
        return {};
    };
    std::string reason = steps("", 0, 0.0, 0.0, 1);
    if (reason.empty()) reason = steps("the empty cell's calibration run", 2, calibrationLimitS, cdStandard, 3);
    if (reason.empty()) reason = steps("the standard's calibration run", 4, calibrationLimitS, scenario.m_dSample, 5);
    if (reason.empty() && scenario.m_fnAtAnalysis) scenario.m_fnAtAnalysis(line.m_sim);
    if (reason.empty()) reason = broken("the analysis", 6, analysisLimitS);
    for (auto& engine : engines) engine->Stop();
    return fail(reason);
}

inline double ErrorPercentOfCell(const SRunFigures& f)
{
    return 100.0 * std::fabs(f.m_dVolume - cdSample) / cdCell;
}

// The first unit whose volume lies beyond the bound, as a reason; empty when none does.
inline std::string VolumeBeyondBound(const std::vector<SRunFigures>& figures)
{
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const double error = ErrorPercentOfCell(figures[i]);
        if (error <= cdMostErrorPercentOfCell) continue;
        char text[160];
        std::snprintf(text, sizeof text,
                      "unit %zu: a volume of %.5f cm3 for the %.5f cm3 sample, %.5f %% of the cell off", i + 1,
                      figures[i].m_dVolume, cdSample, error);
        return text;
    }
    return {};
}

}  // namespace NScaledRuns
