#pragma once
// The chain process: the only owner of the unit chain.

#include <cstddef>

struct SAMStatus;

// What the chain process gets of each slot.
struct STaskChainModule {
    // Read end of the slot's module pipe.
    int m_iModulePipeRead;
    SAMStatus* m_pAMStatus;
};
static_assert(offsetof(STaskChainModule, m_iModulePipeRead) == 0);
static_assert(offsetof(STaskChainModule, m_pAMStatus) == sizeof(void*));
static_assert(sizeof(STaskChainModule) == 2 * sizeof(void*));

class CAMChain;
class CAMIPCService;
class CConsoleBase;
struct STaskControlData;

// How the search for the units ended.
struct SChainDiscovery {
    int m_iUnits = 0;
    // At least one unit, and no download failed.
    bool m_fAllWell = true;
    // A unit of another model: its message is shown and the process goes no further.
    bool m_fOtherModel = false;
};

// Looks for the units position by position, loads the unit application into those that need it,
// and shows what happens on the console (the last screen stays). The chain's unit count is the
// number found.
SChainDiscovery DiscoverUnits(CAMChain& chain, CConsoleBase& console, int slots);
// SIGUSR2 to the user-interface process when units were found; SIGUSR1 to the start-up process
// when all went well (the console is discarded in between). A pid of 0 or below is never
// signalled: it would reach a whole process group.
void SignalUIProcess(const SChainDiscovery& outcome, int uiPid);
void SignalMainProcess(const SChainDiscovery& outcome, int mainPid);
// A server for each unit found, in order, until one no longer answers; the slots from the unit
// count on are marked absent and stay closed.
void StartService(CAMIPCService& service, const STaskChainModule* modules, int units, int slots);

// The chain process's body; never returns.
[[noreturn]] void TaskChain(const STaskChainModule* modules, const STaskControlData& control, int slots,
                            int mainPid, int uiPid);
