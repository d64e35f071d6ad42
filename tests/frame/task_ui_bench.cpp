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
#include <optional>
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
    // What keeps the loop's figures from being the shown slot's, or empty: the panel or the
    // terminal missing, or slot 0 not on the display.
    std::string Broken() const
    {
        if (!panel.IsRunning()) return "no simulated panel: " + panel.Error();
        if (!terminal.IsOpen()) return "no terminal";
        if (panel.Picture().Row(0).rfind("Unit 1", 0) != 0) return "slot 0 not shown: \"" + panel.Picture().Row(0) + "\"";
        return {};
    }
    // The bytes the display took so far; none when it did not read them all within its wait.
    std::optional<unsigned long> DisplayBytes()
    {
        if (!panel.Sync()) return std::nullopt;
        return panel.Counts().m_ulBytes;
    }
    // The same once the shown slot is on the display; otherwise the state's error says why not.
    std::optional<unsigned long> ShownBytes(benchmark::State& state)
    {
        const std::optional<unsigned long> bytes = DisplayBytes();
        const std::string broken = bytes ? Broken() : "the display did not keep up";
        if (broken.empty()) return bytes;
        state.SkipWithError(broken.c_str());
        return std::nullopt;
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
    const std::optional<unsigned long> before = b.ShownBytes(state);
    if (!before) return;
    for (auto _ : state) b.ui->RunPass(0);
    const std::optional<unsigned long> after = b.DisplayBytes();
    if (!after) {
        state.SkipWithError("the display did not keep up");
        return;
    }
    state.counters["display_bytes"] = static_cast<double>(*after - *before);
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
    const std::optional<unsigned long> before = b.ShownBytes(state);
    if (!before) return;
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
    // The bytes counted are a refresh's only when the display shows the line last written.
    const std::optional<unsigned long> after = b.DisplayBytes();
    const std::string last = refreshes % 2 ? "even line" : "odd line";
    if (!after || b.panel.Picture().Row(2).rfind(last, 0) != 0) {
        state.SkipWithError(("the display does not show the changed line: \"" + b.panel.Picture().Row(2) + "\"").c_str());
        return;
    }
    state.counters["bytes_per_refresh"] = static_cast<double>(*after - *before) / static_cast<double>(refreshes);
}
BENCHMARK(BM_ChangedLineRefresh)->Arg(0)->Arg(1);

void BM_PassesUntilKeyInPipe(benchmark::State& state)
{
    SBench b;
    if (const std::string broken = b.Broken(); !broken.empty()) {
        state.SkipWithError(broken.c_str());
        return;
    }
    const bool keypad = state.range(0) != 0;
    // A key waiting unread is taken within a pass or two; far more means it is lost.
    constexpr unsigned long culMostPasses = 100;
    unsigned long passes = 0, keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool typed = keypad ? b.panel.Type("5") && b.panel.WaitKeysPending(1)
                                  : b.terminal.Type("5") && b.terminal.WaitPending(1);
        state.ResumeTiming();
        if (!typed) {
            state.SkipWithError("the key did not wait unread for the loop");
            return;
        }
        std::string got;
        for (unsigned long these = 0; got.empty() && these < culMostPasses; ++these) {
            b.ui->RunPass(10);
            ++passes;
            got = b.slots.Drain(0);
        }
        if (got != "5") {
            state.SkipWithError(("the key's pipe got \"" + got + "\" within " + std::to_string(culMostPasses) +
                                 " passes, not \"5\"")
                                    .c_str());
            return;
        }
        ++keys;
    }
    state.counters["passes_per_key"] = static_cast<double>(passes) / static_cast<double>(keys);
}
BENCHMARK(BM_PassesUntilKeyInPipe)->Arg(0)->Arg(1)->ArgName("keypad");

}  // namespace
