// Figures of the user-interface loop: an idle pass's processor time and display bytes, a changed
// line's refresh, and the passes until a key is in the shown slot's pipe.

#include "frame/task_ui.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// One user-interface process's objects in this process, slot 0 registered and shown.
struct SBench {
    SBench()
    {
        slots.WriteLabel(0, "Unit 1");
        ui = std::make_unique<CTaskUI>(slots.Data(), slots.Count(), terminal.Slave());
        ui->RunPass(0);
        panel.Sync();
    }
    unsigned long DisplayBytes()
    {
        panel.Sync();
        return panel.Counts().m_ulBytes;
    }

    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulatedPanel panel;
    CTestTerminal terminal;
    CUISlots slots;
    std::unique_ptr<CTaskUI> ui;
};

void BM_IdlePass(benchmark::State& state)
{
    SBench b;
    const unsigned long before = b.DisplayBytes();
    for (auto _ : state) b.ui->RunPass(0);
    state.counters["display_bytes"] = static_cast<double>(b.DisplayBytes() - before);
}
BENCHMARK(BM_IdlePass);

void BM_ChangedLineRefresh(benchmark::State& state)
{
    SBench b;
    const bool cursor = state.range(0) != 0;
    STaskUIScreenData& screen = b.slots.Screen(0);
    screen.m_fCursorVisible = cursor;
    screen.m_iCursorPosition = 2 * 256 + 4;
    b.ui->Display().CheckUpdateScreen();
    const unsigned long before = b.DisplayBytes();
    unsigned long refreshes = 0;
    for (auto _ : state) {
        b.slots.WriteLine(0, 1, refreshes % 2 ? "odd line" : "even line");
        b.ui->Display().CheckUpdateScreen();
        ++refreshes;
        // Let the simulated display keep up, outside the measured time.
        if (refreshes % 64 == 0) {
            state.PauseTiming();
            b.panel.Sync();
            state.ResumeTiming();
        }
    }
    state.counters["bytes_per_refresh"] = static_cast<double>(b.DisplayBytes() - before) / static_cast<double>(refreshes);
}
BENCHMARK(BM_ChangedLineRefresh)->Arg(0)->Arg(1);

void BM_PassesUntilKeyInPipe(benchmark::State& state)
{
    SBench b;
    const bool keypad = state.range(0) != 0;
    unsigned long passes = 0, keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (keypad) {
            b.panel.Type("5");
            b.panel.WaitKeysPending(1);
        } else {
            b.terminal.Type("5");
            b.terminal.WaitPending(1);
        }
        state.ResumeTiming();
        std::string got;
        while (got.empty()) {
            b.ui->RunPass(10);
            ++passes;
            got = b.slots.Drain(0);
        }
        ++keys;
    }
    state.counters["passes_per_key"] = static_cast<double>(passes) / static_cast<double>(keys);
}
BENCHMARK(BM_PassesUntilKeyInPipe)->Arg(0)->Arg(1)->ArgName("keypad");

}  // namespace

BENCHMARK_MAIN();
