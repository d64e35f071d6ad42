// The script engine's speed: steps per second of the interpreter over a long step list, and
// whether periodic recording keeps its interval inside a script's wait on the real console
// (real time, 10 s per case): points recorded against wait time / interval, and their mean
// spacing. The console's 100 ms slice is the floor: the interval runs from one sample's end, so
// at most one slice is lost per point.
#include "frame/screen_pipe.h"
#include "frame/task_ui.h"
#include "frame/virtualconsole.h"
#include "remote/scrctrl.h"
#include "remote/scrdata.h"
#include "remote/scrprcs.h"
#include "remote/scrrec.h"
#include "support/step_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

void NoOp(const unsigned char* p, unsigned short len, CScrControl*)
{
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(len);
}
const CScrProcess::TMicrostep g_noOps[] = {NoOp};

class CStepMon : public CScrProcessMon {
public:
    void OnStep(unsigned short step, CScrProcess*) override { m_ulSteps += step != 0xFFFF; }
    unsigned long m_ulSteps = 0;
};

// 100,000 records: no-op microsteps with 8 parameter bytes and reported steps, in blocks nested
// three deep (each run once); steps is the count of reported steps.
CStepList LongList(unsigned long& steps)
{
    CStepList list;
    list.StepNotify();
    std::size_t records = 1;
    std::uint16_t step = 1;
    while (records + 14 <= 100000) {
        list.Repeat(1).Repeat(1).Repeat(1);
        for (int i = 0; i < 4; ++i) list.MicroBytes(0, 8).Step(step++);
        list.RepeatEnd().RepeatEnd().RepeatEnd();
        records += 14;
    }
    while (records < 100000) {
        list.MicroBytes(0, 8);
        ++records;
    }
    steps = step - 1u;
    return list;
}

void BM_InterpreterSteps(benchmark::State& state)
{
    CScrProcess::SetMicrosteps(g_noOps, 1);
    unsigned long steps = 0;
    CStepList list = LongList(steps);
    CScrProcess process(1);
    CStepMon observers[4];
    for (CStepMon& o : observers) process.Add(&o);
    for (auto _ : state) {
        const bool taken = process.SetScript(list.Data(), list.Size(), false);
        process.StartScript();
        // A run that stopped short measured fewer steps than it counts.
        const bool ran = taken && process.GetState() == CScrProcess::eDone && process.GetHighestStep() == steps;
        process.DoneScript();
        if (!ran) {
            state.SkipWithError(("the script did not run to its end: state " + std::to_string(process.GetState()) +
                                 ", highest step " + std::to_string(process.GetHighestStep()) + " of " +
                                 std::to_string(steps))
                                    .c_str());
            CScrProcess::SetMicrosteps(nullptr, 0);
            return;
        }
    }
    for (const CStepMon& o : observers) {
        if (o.m_ulSteps != steps * static_cast<unsigned long>(state.iterations())) {
            state.SkipWithError("an observer was not told of every step");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
    CScrProcess::SetMicrosteps(nullptr, 0);
}
BENCHMARK(BM_InterpreterSteps)->Unit(benchmark::kMillisecond);

double Pressure() { return 1.0; }
double Temperature() { return 20.0; }
CScrRecTask::TSignal g_signals[] = {Pressure, Temperature};

// One wait of 10 s with recording at the interval, on the console over a real screen pipe.
void BM_RecordingKeepsUp(benchmark::State& state)
{
    const std::uint32_t interval = static_cast<std::uint32_t>(state.range(0));
    constexpr std::uint32_t wait = 10000;
    CScrRecTask::SetSignals(g_signals, 2);
    auto shared = std::make_unique<STaskUIShared>();
    int pipe[2];
    if (!MakeScreenPipe(pipe)) {
        state.SkipWithError("no screen pipe");
        return;
    }
    CVirtualConsole console(pipe[0], &shared->m_cScreen, shared->m_cScriptSystem);
    shared->m_cEvents.SetWaiter(&console);
    auto pool = std::make_unique<char[]>(CScrRecBlockSet::MemoryBytes(256));
    CScrProcess process(1);
    CScrControl control(&process, shared->m_cEvents);
    CScrRecData data(&process, shared->m_cScriptSystem.GetSemaphore(), 256, pool.get());
    CScrRecTask task(&process, &data);
    double points = 0;
    double spacing = 0;
    // No more than one point an interval fits in the wait: the interval runs from a sample's end.
    const std::size_t mostPoints = wait / interval + 1;
    for (auto _ : state) {
        data.Start();
        data.SetNumTables(1);
        data.SetupTable(0, 2);
        const unsigned short ids[2] = {0, 1};
        const auto start = std::chrono::steady_clock::now();
        task.StartRecord(0, interval, 2, ids);
        // Ends at its own time-out: nothing here suspends the script.
        const unsigned waited = control.Wait(CTimeInterval(wait));
        task.StopRecord();
        const auto end = std::chrono::steady_clock::now();
        const double waitedS = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(waitedS);
        // The points' times, across the table's blocks.
        std::vector<std::uint32_t> times;
        for (unsigned short b = data.GetMinBlockNum(0); b <= data.GetMaxBlockNum(0); ++b) {
            const CScrRecBlock* block = data.GetBlock(0, b);
            for (unsigned short i = 0; i < block->Head().m_usPoints; ++i) {
                std::uint32_t t;
                std::memcpy(&t, block->GetPoint(i), 4);
                times.push_back(t);
            }
        }
        data.Done();
        // Within a console slice of its time.
        if (waited != CScrControl::eWaitNormal || waitedS < (wait - 100) / 1000.0) {
            state.SkipWithError(("the wait ended after " + std::to_string(waitedS) + " s with " +
                                 std::to_string(waited))
                                    .c_str());
            break;
        }
        if (times.size() < 2 || times.size() > mostPoints || !std::is_sorted(times.begin(), times.end())) {
            state.SkipWithError(("the recording stored " + std::to_string(times.size()) + " points (at most " +
                                 std::to_string(mostPoints) + ", in order)")
                                    .c_str());
            break;
        }
        points = static_cast<double>(times.size());
        spacing = times.size() > 1 ? static_cast<double>(times.back() - times.front()) / (times.size() - 1) : 0;
    }
    state.counters["points"] = points;
    state.counters["ratio"] = points / (static_cast<double>(wait) / interval);
    state.counters["mean_spacing_ms"] = spacing;
    ::close(pipe[0]);
    ::close(pipe[1]);
    CScrRecTask::SetSignals(nullptr, 0);
}
BENCHMARK(BM_RecordingKeepsUp)->Arg(1000)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
