// The chain process's service against simulated units paced at 19200 baud: how soon a command
// shows in the unit status block, how often each unit is refreshed, and what the process costs
// while the units are idle. Each against the bare chain requests that the line requires.
#include "frame/am_chain.h"
#include "frame/am_ipc.h"
#include "frame/am_ipc_service.h"
#include "foundation/timer.h"
#include "support/chain_process.h"
#include "support/sandbox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double cdByteS = 10.0 / 19200.0;

SSimOptions Paced()
{
    SSimOptions options;
    options.m_fPacing = true;
    return options;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The seven gets of a full status poll, made bare; false when one went unanswered (each
// within the chain's own reply wait).
bool BarePoll(CAMChain& chain, int unit)
{
    char serial[6];
    SConfiguration configuration;
    EStatus status;
    EValveState v[4];
    SLEDs leds;
    long raw = 0;
    return chain.GetSerialNumber(unit, serial, 5) && chain.GetConfiguration(unit, configuration) &&
           chain.GetStatus(unit, status) && chain.GetValves(unit, v[0], v[1], v[2], v[3]) &&
           chain.GetLEDs(unit, leds) && chain.GetPressure(unit, raw) && chain.GetTemperature(unit, raw);
}

// Waits until each unit had a full poll (its last get, "GTT") since its frames were cleared,
// at most WaitUntil's limit; the polls of each. The first unit without one, or -1.
int AwaitEveryUnitPolled(const CSimulatedChain& sim, int units, std::vector<double>& polls)
{
    polls.assign(static_cast<std::size_t>(units), 0.0);
    WaitUntil([&] {
        for (int i = 0; i < units; ++i) {
            const std::vector<std::string> frames = sim.ReceivedFrames(i);
            polls[static_cast<std::size_t>(i)] =
                static_cast<double>(std::count(frames.begin(), frames.end(), std::to_string(i) + "GTT"));
        }
        return std::count(polls.begin(), polls.end(), 0.0) == 0;
    });
    const auto unpolled = std::find(polls.begin(), polls.end(), 0.0);
    return unpolled == polls.end() ? -1 : static_cast<int>(unpolled - polls.begin());
}

// Every unit of the blocks answered the service's first poll; otherwise the state's error says
// which did not.
bool ServiceAnswered(benchmark::State& state, const CSharedRecords<SAMStatus>& blocks, int units)
{
    for (int i = 0; i < units; ++i) {
        if (!AnsweredFirstPoll(blocks[i])) {
            state.SkipWithError(("unit " + std::to_string(i) + " did not answer the service's first poll").c_str());
            return false;
        }
    }
    return true;
}

// One command of the module pipe: its message, the bare chain request with its pause, and the
// block showing its effect.
struct SCommand {
    std::int32_t m_iCode;
    std::function<std::string(int)> m_fnPayload;
    std::function<void(CAMChain&, int)> m_fnBare;
    double m_dPauseS;
    std::function<bool(const SAMStatus&, int)> m_fnShows;
};

const SCommand& CommandOf(std::int32_t code)
{
    static const SCommand cCommands[] = {
        {'3', [](int i) { return std::string(1, (i & 1) ? '5' : 'A'); },
         [](CAMChain& c, int i) {
             c.SetValves(0, (i & 1) ? eValveOpen : eValveClosed, (i & 1) ? eValveClosed : eValveOpen,
                         (i & 1) ? eValveOpen : eValveClosed, (i & 1) ? eValveClosed : eValveOpen);
         },
         0.01, [](const SAMStatus& b, int i) { return b.m_aeValves[0] == ((i & 1) ? eValveOpen : eValveClosed); }},
        {'5',
         [](int i) {
             const ELEDState state = (i & 1) ? eLEDBlink : eLEDOn;
             return std::string(reinterpret_cast<const char*>(&state), 4);
         },
         [](CAMChain& c, int i) {
             SLEDs leds{(i & 1) ? eLEDBlink : eLEDOn, eLEDOff};
             c.SetLEDs(0, leds);
         },
         0.01, [](const SAMStatus& b, int i) { return b.m_ePowerLED == ((i & 1) ? eLEDBlink : eLEDOn); }},
        {'1',
         [](int i) {
             const std::int32_t volume = 20 + (i & 1);
             return std::string(reinterpret_cast<const char*>(&volume), 4);
         },
         [](CAMChain& c, int i) {
             SConfiguration configuration{20 + (i & 1), '0'};
             c.SetConfiguration(0, configuration);
         },
         0.1, [](const SAMStatus& b, int i) { return b.m_iChamberVolume == 20 + (i & 1); }},
    };
    for (const SCommand& c : cCommands) {
        if (c.m_iCode == code) return c;
    }
    return cCommands[0];
}

void Send(const CModulePipe& pipe, std::int32_t code, const std::string& payload)
{
    std::string message(reinterpret_cast<const char*>(&code), 4);
    message += payload;
    [[maybe_unused]] const ssize_t written = ::write(pipe.Write(), message.data(), message.size());
}

// Arg: the command code. Arg 1: written right after the unit took the last get of an idle poll,
// or (0) at a random moment.
void BM_CommandToStatusBlock(benchmark::State& state)
{
    const std::int32_t code = static_cast<std::int32_t>(state.range(0));
    const bool afterPoll = state.range(1) != 0;
    const SCommand& command = CommandOf(code);
    CSandbox sandbox;
    SChainLine line({SimUnitConfig(10, "1234")}, Paced());
    if (!line.IsReady()) {
        state.SkipWithError(line.m_sim.Error().c_str());
        return;
    }
    // The line's own cost: the request, its pause, the seven gets, and the reply of the get that
    // the command has to wait out ("0GTT" and a 7-digit reading).
    Clock::duration bare{};
    const int bareRuns = 5;
    for (int i = 0; i < bareRuns; ++i) {
        const auto start = Clock::now();
        command.m_fnBare(line.m_chain, i);
        CTimer::SleepFor(command.m_dPauseS);
        const bool answered = BarePoll(line.m_chain, 0);
        bare += Clock::now() - start;
        if (!answered) {
            state.SkipWithError("the unit did not answer a bare poll");
            return;
        }
    }
    const double lastReplyS = static_cast<double>(std::strlen("0GTT1493680;")) * cdByteS;
    const double bareS = Seconds(bare) / bareRuns + (afterPoll ? lastReplyS : 0.0);

    CSharedRecords<SAMStatus> blocks(1);
    CModulePipe pipe;
    CServedUnits server(blocks, {&pipe});
    SAMStatus& block = blocks[0];
    if (!ServiceAnswered(state, blocks, 1)) return;
    std::mt19937 random(8537);
    Clock::duration spent{};
    int i = 0;
    for (auto _ : state) {
        ++i;
        if (afterPoll) {
            // The last get of an idle poll has just been taken.
            line.m_sim.ClearReceivedFrames(0);
            const bool polled = WaitUntil(
                [&] {
                    const std::vector<std::string> frames = line.m_sim.ReceivedFrames(0);
                    return !frames.empty() && frames.back() == "0GTT";
                },
                30.0, std::chrono::microseconds(100));
            if (!polled) {
                state.SkipWithError("the service's idle poll did not reach its last get");
                return;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 80000));
        }
        const auto start = Clock::now();
        Send(pipe, code, command.m_fnPayload(i));
        const bool shown =
            WaitUntil([&] { return command.m_fnShows(block, i); }, 30.0, std::chrono::microseconds(50));
        spent += Clock::now() - start;
        if (!shown) {
            state.SkipWithError(("command '" + std::string(1, static_cast<char>(code)) + "' of iteration " +
                                 std::to_string(i) + " did not show in the status block within 30 s")
                                    .c_str());
            return;
        }
    }
    const double latencyS = Seconds(spent) / static_cast<double>(state.iterations());
    state.counters["latency_ms"] = latencyS * 1000.0;
    if (afterPoll) {
        state.counters["bare_ms"] = bareS * 1000.0;
        state.counters["ratio"] = latencyS / bareS;
    }
}
BENCHMARK(BM_CommandToStatusBlock)
    ->Args({'3', 1})
    ->Args({'5', 1})
    ->Args({'1', 1})
    ->Args({'3', 0})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

std::vector<SSimUnitConfig> SixUnits()
{
    std::vector<SSimUnitConfig> units;
    for (int i = 0; i < 6; ++i) units.push_back(SimUnitConfig(10, "300" + std::to_string(i)));
    return units;
}

// Per unit, the time between two of its full polls while all six are idle.
void BM_RefreshPeriodOfSixUnits(benchmark::State& state)
{
    CSandbox sandbox;
    SChainLine line(SixUnits(), Paced());
    if (!line.IsReady()) {
        state.SkipWithError(line.m_sim.Error().c_str());
        return;
    }
    line.m_chain.SetNumDevices(6);
    for (int i = 0; i < 6; ++i) {
        if (!line.m_chain.Query(i)) {
            state.SkipWithError(("unit " + std::to_string(i) + " did not answer its query").c_str());
            return;
        }
    }
    const auto bareStart = Clock::now();
    bool answered = true;
    for (int i = 0; i < 6; ++i) answered = BarePoll(line.m_chain, i) && answered;
    const double bareS = Seconds(Clock::now() - bareStart);
    if (!answered) {
        state.SkipWithError("a unit did not answer a bare poll");
        return;
    }

    CSharedRecords<SAMStatus> blocks(6);
    std::vector<std::unique_ptr<CModulePipe>> pipes;
    std::vector<const CModulePipe*> ends;
    for (int i = 0; i < 6; ++i) {
        pipes.push_back(std::make_unique<CModulePipe>());
        ends.push_back(pipes.back().get());
    }
    CServedUnits server(blocks, ends);
    if (!ServiceAnswered(state, blocks, 6)) return;
    double periodS = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) line.m_sim.ClearReceivedFrames(i);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The window lasts on until every unit had a poll in it: a period is a figure only then.
        std::vector<double> polls;
        const int unpolled = AwaitEveryUnitPolled(line.m_sim, 6, polls);
        const double windowS = Seconds(Clock::now() - start);
        if (unpolled >= 0) {
            state.SkipWithError(("unit " + std::to_string(unpolled) + " was not polled in " +
                                 std::to_string(static_cast<int>(windowS)) + " s")
                                    .c_str());
            return;
        }
        periodS = windowS / (std::accumulate(polls.begin(), polls.end(), 0.0) / 6.0);
    }
    state.counters["period_ms"] = periodS * 1000.0;
    state.counters["bare_six_polls_ms"] = bareS * 1000.0;
    state.counters["ratio"] = periodS / bareS;
}
BENCHMARK(BM_RefreshPeriodOfSixUnits)->Iterations(1)->Unit(benchmark::kMillisecond);

// The chain process's processor time per second while it serves six idle units, and with no
// unit to serve.
void BM_IdleCPU(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    CSandbox sandbox;
    SChainLine line(SixUnits(), Paced());
    if (!line.IsReady()) {
        state.SkipWithError(line.m_sim.Error().c_str());
        return;
    }
    CSharedRecords<SAMStatus> blocks(6);
    std::vector<std::unique_ptr<CModulePipe>> pipes;
    std::vector<const CModulePipe*> ends;
    for (int i = 0; i < units; ++i) {
        pipes.push_back(std::make_unique<CModulePipe>());
        ends.push_back(pipes.back().get());
    }
    CServedUnits server(blocks, ends);
    if (!ServiceAnswered(state, blocks, units)) return;
    double share = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) line.m_sim.ClearReceivedFrames(i);
        const double cpu = server.CPUSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        share = (server.CPUSeconds() - cpu) / Seconds(Clock::now() - start);
        // The share is the service's only while it ran, and served the units it has.
        if (!server.IsRunning()) {
            state.SkipWithError("the chain process ended");
            return;
        }
        std::vector<double> polls;
        if (const int unpolled = AwaitEveryUnitPolled(line.m_sim, units, polls); unpolled >= 0) {
            state.SkipWithError(("unit " + std::to_string(unpolled) + " was no longer polled").c_str());
            return;
        }
    }
    state.counters["cpu_s_per_s"] = share;
}
BENCHMARK(BM_IdleCPU)->Arg(6)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
