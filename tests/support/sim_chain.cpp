/*
 * Runs a CSimulator in a thread of its own and gives the test a view of it from outside. Reads of
 * a unit copy their result out under the simulator's mutex, and changes to a unit go through
 * WithUnit, which holds the same mutex. Changes to a unit's memory then wait in FlushFiles, after
 * the mutex is free again. Chains whose thread has started also stand in a shared registry,
 * through which ForkWhileUnitsStill can halt them all before it forks.
 */
#include "support/sim_chain.h"

#include "sim/simulator.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The chains whose thread runs, for a fork that must find each of them still.
struct SLiveChains {
    // Held across the fork too, so no chain enters or leaves the list meanwhile. It is taken
    // before the simulators' own locks.
    std::mutex m_mutex;
    std::vector<CSimulatedChain*> m_apChains;
};

SLiveChains& LiveChains()
{
    // Built at the first call, which the language makes safe between threads, so it exists
    // whenever the first chain registers.
    static SLiveChains s_chains;
    return s_chains;
}

}  // namespace

CSimulatedChain::CSimulatedChain(const std::vector<SSimUnitConfig>& units, const SSimOptions& options)
    : m_pSimulator(std::make_unique<CSimulator>(units, options))
{
    // Without its devices a chain gets no thread and no registry entry; the destructor copes with
    // both being absent.
    if (!m_pSimulator->IsOpen()) return;
    m_cThread = std::thread([this] {
        m_fLooping = true;
        m_pSimulator->Run(m_fStop);
    });
    // Until the thread has started, it may hold the allocator's locks at any moment.
    while (!m_fLooping) std::this_thread::yield();
    // Registered only once the thread is looping, so a fork never has to wait for a thread still
    // starting.
    const std::lock_guard<std::mutex> lock(LiveChains().m_mutex);
    LiveChains().m_apChains.push_back(this);
}

CSimulatedChain::~CSimulatedChain()
{
    {
        // Leaves the registry before stopping: a fork under way finishes first, and a later one no
        // longer touches this simulator. The scope ends the lock before the join, so other chains
        // are not held up by it.
        const std::lock_guard<std::mutex> lock(LiveChains().m_mutex);
        std::vector<CSimulatedChain*>& chains = LiveChains().m_apChains;
        chains.erase(std::remove(chains.begin(), chains.end(), this), chains.end());
    }
    // The thread uses the simulator and this flag, so it must be joined before the members go.
    m_fStop = true;
    if (m_cThread.joinable()) m_cThread.join();
}

pid_t ForkWhileUnitsStill()
{
    const std::lock_guard<std::mutex> registry(LiveChains().m_mutex);
    // Keeps the locks past the loop until the function returns. Parent and child each have their
    // own copy of this vector, so each releases its own locks.
    std::vector<std::unique_lock<std::mutex>> still;
    for (CSimulatedChain* chain : LiveChains().m_apChains) {
        // Two locks per chain, the units' first and then the file writer's: with two chains, four
        // are held at the fork.
        still.emplace_back(chain->m_pSimulator->Mutex());
        still.push_back(chain->m_pSimulator->FilesStill());
    }
    return ::fork();
}

bool CSimulatedChain::IsRunning() const
{
    return m_pSimulator->IsOpen();
}

std::string CSimulatedChain::Error() const
{
    return m_pSimulator->Error();
}

int CSimulatedChain::UnitCount() const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().UnitCount();
}

SSimNonVolatile CSimulatedChain::Memory(int position) const
{
    // The returned copy is complete before the lock is released, so it can't mix two moments of
    // the unit.
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().Unit(position).Memory();
}

void CSimulatedChain::SetMemory(int position, const SSimNonVolatile& memory)
{
    WithUnit(position, [&](CSimUnit& unit) { unit.SetMemory(memory); });
    FlushFiles();
}

void CSimulatedChain::FlushFiles()
{
    m_pSimulator->FlushFiles();
}

std::size_t CSimulatedChain::FilesQueued() const
{
    return m_pSimulator->FilesQueued();
}

SSimVolatile CSimulatedChain::State(int position) const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().Unit(position).State();
}

SSimFaults CSimulatedChain::Faults(int position) const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().Unit(position).Faults();
}

void CSimulatedChain::SetFaults(int position, const SSimFaults& faults)
{
    WithUnit(position, [&](CSimUnit& unit) { unit.SetFaults(faults); });
}

std::vector<std::string> CSimulatedChain::ReceivedFrames(int position) const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().Unit(position).ReceivedFrames();
}

void CSimulatedChain::ClearReceivedFrames(int position)
{
    WithUnit(position, [](CSimUnit& unit) { unit.ClearReceivedFrames(); });
}

std::vector<std::string> CSimulatedChain::TakeReceivedFrames(int position)
{
    std::vector<std::string> frames;
    WithUnit(position, [&](CSimUnit& unit) {
        frames = unit.ReceivedFrames();
        unit.ClearReceivedFrames();
    });
    return frames;
}

std::vector<std::string> CSimulatedChain::BootCommands(int position) const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().Unit(position).BootCommands();
}

unsigned CSimulatedChain::BuzzCount() const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->Chain().BuzzCount();
}

std::string CSimulatedChain::LineWrites() const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->LineWrites();
}

std::string CSimulatedChain::InterconnectWrites() const
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    return m_pSimulator->InterconnectWrites();
}

void CSimulatedChain::ClearWrites()
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    m_pSimulator->ClearWrites();
}

void CSimulatedChain::InjectToController(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    m_pSimulator->InjectToController(bytes);
}

void CSimulatedChain::WithUnit(int position, const std::function<void(CSimUnit&)>& action)
{
    // The mutex is not recursive: an action that calls a locking method of this chain, such as
    // State or SetFaults, would block on itself.
    std::lock_guard<std::mutex> lock(m_pSimulator->Mutex());
    action(m_pSimulator->Chain().Unit(position));
}

void CSimulatedChain::SetSample(int position, double cm3, int insert)
{
    WithUnit(position, [&](CSimUnit& unit) { unit.Gas().SetSample(cm3, insert); });
}

void CSimulatedChain::SetReversePlumbed(int position, bool reversed)
{
    // Gas and memory change under one lock, so the unit never runs with the two disagreeing. The
    // memory is edited as a copy and set back whole, which keeps its other fields.
    WithUnit(position, [&](CSimUnit& unit) {
        unit.Gas().SetReversePlumbed(reversed);
        SSimNonVolatile memory = unit.Memory();
        memory.m_iSpecialBits = SimSpecialBitsWithPlumbing(memory.m_iSpecialBits, reversed);
        unit.SetMemory(memory);
    });
    FlushFiles();
}

std::uint64_t CSimulatedChain::NowUs() const
{
    return m_pSimulator->NowUs();
}
