#pragma once
// Simulated analyzer units for a test, running beside it in a thread of the test process.
//
// Construct inside the test's sandbox (after CSandbox has set the root): the fixture makes, under
// that root, the pseudo-terminal linked at /dev/ttyAM1 and the FIFOs /dev/interconnect_in and
// /dev/interconnect_out, and runs one to six units on them until it is destroyed; destruction
// stops the thread, removes the link and the FIFOs, and waits for the simulator's file writes.
// The units' memory files (<root>/sim8537/unit_<position>) stay, so a second fixture in the same
// sandbox starts with the memory the first one left (a restart of the simulator).
//
// Every accessor takes the simulator's lock and so sees one consistent state; the units keep
// running between calls. Positions are 0 (next to the controller) to UnitCount() - 1.
//
// Under fork: a forked child (the system's processes under test) may use the devices, but not
// this object; the thread runs in the parent only.
//
//   CSandbox sandbox;
//   CSimulatedChain chain({SimUnitConfig(10, "1234")});
//   ... open NPlatform::Path("/dev/ttyAM1"), write "0GSN;", read "0GSN1234;" ...
//   SSimFaults faults; faults.m_fSilent = true; chain.SetFaults(0, faults);

#include "sim/sim_types.h"
#include "sim/sim_unit.h"

#include <atomic>
#include <sys/types.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CSimulator;

class CSimulatedChain {
public:
    explicit CSimulatedChain(const std::vector<SSimUnitConfig>& units, const SSimOptions& options = {});
    ~CSimulatedChain();
    CSimulatedChain(const CSimulatedChain&) = delete;
    CSimulatedChain& operator=(const CSimulatedChain&) = delete;

    // The devices were made and the units run; otherwise Error() says why not.
    bool IsRunning() const;
    std::string Error() const;
    int UnitCount() const;

    // Non-volatile memory: serial number, chamber volume, special bits, calibration, model,
    // version, application loaded. SetMemory also writes the unit's memory file before it returns.
    SSimNonVolatile Memory(int position) const;
    void SetMemory(int position, const SSimNonVolatile& memory);
    // Running state: mode, status, valves, LEDs, averaging, operation.
    SSimVolatile State(int position) const;
    SSimFaults Faults(int position) const;
    void SetFaults(int position, const SSimFaults& faults);
    // Frames the unit took as its own (without ';'), oldest first.
    std::vector<std::string> ReceivedFrames(int position) const;
    void ClearReceivedFrames(int position);
    // The frames so far, cleared in the same step (none is lost between the two).
    std::vector<std::string> TakeReceivedFrames(int position);
    // What the unit's boot loader took (CSimUnit::BootCommands).
    std::vector<std::string> BootCommands(int position) const;
    // "3" writes seen on the interconnect.
    unsigned BuzzCount() const;
    // Every byte the controller wrote on the line, and every character on the interconnect,
    // since the start or the last ClearWrites (bounded to the last megabyte). A byte shows once
    // the simulator has read it, which it does as soon as it arrives.
    std::string LineWrites() const;
    std::string InterconnectWrites() const;
    void ClearWrites();
    // Puts bytes on the line towards the controller as if a unit had sent them.
    void InjectToController(const std::string& bytes);
    // Another sample (cm3) or insert (0 to 2) in the unit's cell: a change opens the chamber, so
    // both volumes stand at ambient pressure afterwards (CSimGasModel::SetSample).
    void SetSample(int position, double cm3, int insert);
    // The unit plumbed the other way round or back: its gas, and in its memory the
    // reverse-plumbed and direction-known bits together (the memory file written on return).
    void SetReversePlumbed(int position, bool reversed);
    // Anything else of a unit (its gas: sample, insert, supply; its flash) under the lock.
    void WithUnit(int position, const std::function<void(CSimUnit&)>& action);
    // Waits until the simulator's file writes asked for so far are done.
    void FlushFiles();
    // The simulator's file writes not yet taken up by its writer's thread.
    std::size_t FilesQueued() const;
    // Simulated time now, in microseconds since the fixture started.
    std::uint64_t NowUs() const;

private:
    friend pid_t ForkWhileUnitsStill();
    std::unique_ptr<CSimulator> m_pSimulator;
    std::atomic<bool> m_fStop{false};
    std::atomic<bool> m_fLooping{false};
    std::thread m_cThread;
};

// fork() while every simulated chain's thread stands outside its work: started, and either
// waiting for the line or for the simulator's lock, which this holds across the fork; and its
// file writer's thread between two writes, held there. A child forked while one of those
// threads allocated, started or made a system call could inherit a lock held (the allocator's,
// or under qemu-arm the emulator's own), and hang at its first allocation or system call.
pid_t ForkWhileUnitsStill();
