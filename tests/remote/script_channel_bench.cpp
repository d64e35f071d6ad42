// Figures of the script channel: passes of the user-interface loop to deliver a 64 KiB script
// to a unit that reads at once, the longest pass against its 10 ms wait when the unit never
// reads (real time), processor time of one status round of six channels with 128 changing
// tables each against the 100 ms between rounds, and the cost of six idle channels per pass.
#include "frame/task_ui.h"
#include "platform/host/sandbox.h"
#include "remote/scrcommtm.h"
#include "support/recording_physical.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct SUI {
    explicit SUI(bool virtualTime)
    {
        if (virtualTime) time.emplace();
        slots.WriteLabel(0, "Unit 1");
        ui = std::make_unique<CTaskUI>(slots.Data(), slots.Count(), terminal.Slave());
        ui->RunPass(0);
    }
    void Download(std::size_t size)
    {
        CScrCommTransportMass& channel = ui->ScriptChannel(0);
        char* body = channel.GetMemory(3, size);
        std::memset(body, 's', size);
        channel.MessageRecieved(3, body, size);
    }
    CSandbox sandbox;
    std::optional<NPlatform::Host::CVirtualTime> time;
    CSimulatedPanel panel;
    CTestTerminal terminal;
    CUISlots slots;
    std::unique_ptr<CTaskUI> ui;
};

void BM_DeliveryReaderAtOnce(benchmark::State& state)
{
    SUI b(true);
    const std::size_t script = CScrSystemArm::cuiMaxScriptLength;
    unsigned long passes = 0, rounds = 0, most = 0;
    for (auto _ : state) {
        b.Download(script);
        std::size_t read = b.slots.Drain(0).size();
        unsigned long these = 0;
        while (read < script + 6 && these < 100) {
            b.ui->RunPass(0);
            ++these;
            read += b.slots.Drain(0).size();
        }
        // The script and its 6-byte command, all of it: otherwise the passes count no delivery.
        if (read != script + 6) {
            state.SkipWithError(("the unit read " + std::to_string(read) + " of " + std::to_string(script + 6) +
                                 " bytes in " + std::to_string(these) + " passes")
                                    .c_str());
            return;
        }
        passes += these;
        most = std::max(most, these);
        ++rounds;
    }
    state.counters["run_passes_mean"] = static_cast<double>(passes) / static_cast<double>(rounds);
    state.counters["run_passes_most"] = static_cast<double>(most);
}
BENCHMARK(BM_DeliveryReaderAtOnce);

void BM_LongestPassReaderNever(benchmark::State& state)
{
    SUI b(false);
    b.Download(CScrSystemArm::cuiMaxScriptLength);
    double longest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.ui->RunPass(10);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
    }
    // The passes ran against a full pipe only while some of the script was still held.
    const unsigned long left = b.ui->ScriptChannel(0).GetStream().ScriptLeft();
    if (left == 0) {
        state.SkipWithError("the whole script went into the pipe: no pass met a unit that does not read");
        return;
    }
    state.counters["longest_pass_over_wait"] = longest / 10.0;
    state.counters["script_left_bytes"] = static_cast<double>(left);
}
BENCHMARK(BM_LongestPassReaderNever)->Iterations(100);

double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_StatusRoundSixChannels(benchmark::State& state)
{
    CSandbox sandbox;
    CRecordingPhysical physical;
    CCommDataLink link(&physical);
    physical.Deliver(ReliablePacket(0x3e0));
    std::vector<std::unique_ptr<CSemaphore>> locks;
    std::vector<std::unique_ptr<CEventGroup>> events;
    std::vector<std::unique_ptr<CScrSystemArm>> systems;
    std::vector<std::unique_ptr<CScrCommTransportMass>> channels;
    int pipe[2] = {-1, -1};
    for (int i = 0; i < 6; ++i) {
        locks.push_back(std::make_unique<CSemaphore>());
        events.push_back(std::make_unique<CEventGroup>(*locks.back()));
        systems.push_back(std::make_unique<CScrSystemArm>(*events.back(), 1));
        CScrRecData& data = systems.back()->GetRecData();
        data.Start();
        data.SetNumTables(128);
        for (unsigned short t = 0; t < 128; ++t) data.SetupTable(t, 2);
        channels.push_back(std::make_unique<CScrCommTransportMass>(&link, static_cast<unsigned short>(4 + i),
                                                                   *systems.back(), '\x95', pipe[1]));
    }
    const float values[2] = {1.0f, 2.0f};
    // A round that sent fewer than six whole statuses measured less than it says.
    const auto sentAll = [&] {
        std::size_t bytes = 0;
        for (const std::string& packet : physical.Written()) bytes += packet.size();
        return bytes >= channels.size() * sizeof(CScrCommTransportMass::SStatusRecord) &&
               std::all_of(channels.begin(), channels.end(),
                           [](const auto& c) { return c->GetStatusRecord().m_sStatus.m_usTables == 128; });
    };
    double cpu = 0;
    unsigned long rounds = 0;
    for (auto _ : state) {
        // The units' side: a record and a point in every table.
        state.PauseTiming();
        for (auto& system : systems) {
            SScrLogRecord* r = system->GetLogMonitor().GetNextLog(2);
            r->m_ulTime = 0;
            r->m_usCode = 14;
            r->m_usKind = 1;
            r->m_usCount = 1;
            system->GetLogMonitor().StoreNextLog();
            for (unsigned short t = 0; t < 128; ++t) system->GetRecData().AddPoint(t, values, 2);
        }
        physical.ClearWritten();
        state.ResumeTiming();
        const double start = CpuSeconds();
        for (auto& channel : channels) channel->CheckStatus();
        cpu += CpuSeconds() - start;
        ++rounds;
        state.PauseTiming();
        const bool sent = sentAll();
        state.ResumeTiming();
        if (!sent) {
            state.SkipWithError(("round " + std::to_string(rounds) + " did not send the six channels' statuses").c_str());
            return;
        }
    }
    state.counters["round_cpu_over_100ms"] = cpu / static_cast<double>(rounds) / 0.1;
    state.counters["status_bytes"] = static_cast<double>(sizeof(CScrCommTransportMass::SStatusRecord));
}
BENCHMARK(BM_StatusRoundSixChannels);

void BM_SixIdleChannelsPerPass(benchmark::State& state)
{
    SUI b(true);
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) b.ui->ScriptChannel(i).Pump();
    }
    bool idle = true;
    for (int i = 0; i < 6; ++i) idle = idle && b.ui->ScriptChannel(i).GetStream().IsIdle();
    // An idle stream returns before any system call: the cost is an idle pass's only then.
    if (!idle) {
        state.SkipWithError("a channel's stream was not idle");
        return;
    }
    state.counters["idle_streams"] = 6;
}
BENCHMARK(BM_SixIdleChannelsPerPass);

}  // namespace
