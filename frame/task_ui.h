#pragma once
// The user-interface process and the per-slot block it shares with the slot's process.

#include "analysis/analysis_info.h"
#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "frame/screen_mirror.h"
#include "remote/scrlogm.h"
#include "remote/scrsysarm.h"

#include <cstring>

struct SAMStatus;

// One shared-memory block per unit slot, built in place before the processes fork. Its parts
// hold plain pointers into the block (the log ring, the event group's semaphore, the script
// system's event group), valid in every process because the block is attached once, before the
// forks. Destroying it tears down, in this order, the script system, the log monitor and the
// semaphore.
struct STaskUIShared {
    static constexpr unsigned short cusLogBufferSize = 1024;
    // The three analysis records.
    enum EAnalysisInfo { eLiveInfo = 0, eEmptyChamberInfo = 1, eStandardInfo = 2 };

    STaskUIShared()
        : m_acAnalysisInfo(),
          m_cSemaphore(),
          // No console has claimed the slot: empty label; not in remote mode; cursor at 0.
          m_cScreen(),
          m_cLogMonitor(m_cSemaphore, m_acLogBuffer, cusLogBufferSize),
          m_cEvents(m_cSemaphore),
          m_cScriptSystem(m_cEvents, 1)
    {
        std::memset(m_cScreen.m_aszLines, ' ', sizeof m_cScreen.m_aszLines);
    }
    STaskUIShared(const STaskUIShared&) = delete;
    STaskUIShared& operator=(const STaskUIShared&) = delete;

    // The live operation, the last empty-chamber run, the last calibration-standard run.
    SSharedAnalysisInfo m_acAnalysisInfo[3];
    // Guards the log monitor and the event group.
    CSemaphore m_cSemaphore;
    STaskUIScreenData m_cScreen;
    // Carries the slot's start record for the PC's operation service.
    CScrLogMonitor m_cLogMonitor;
    alignas(4) char m_acLogBuffer[cusLogBufferSize];
    // The slot's script control events; the slot's process becomes the waiter.
    CEventGroup m_cEvents;
    CScrSystemArm m_cScriptSystem;
};

// GCC and Clang give the offsets of this non-standard-layout record as laid out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SSharedAnalysisInfo, m_cP1Trace) == sizeof(SSharedCollectedData));
static_assert(offsetof(STaskUIShared, m_acAnalysisInfo) == 0);
static_assert(offsetof(STaskUIShared, m_cSemaphore) == 3 * sizeof(SSharedAnalysisInfo));
static_assert(offsetof(STaskUIShared, m_cScreen) == offsetof(STaskUIShared, m_cSemaphore) + sizeof(CSemaphore));
static_assert(offsetof(STaskUIShared, m_cLogMonitor) > offsetof(STaskUIShared, m_cScreen));
static_assert(offsetof(STaskUIShared, m_acLogBuffer) > offsetof(STaskUIShared, m_cLogMonitor));
static_assert(offsetof(STaskUIShared, m_cEvents) == offsetof(STaskUIShared, m_acLogBuffer) + 1024);
static_assert(offsetof(STaskUIShared, m_cScriptSystem) > offsetof(STaskUIShared, m_cEvents));
#pragma GCC diagnostic pop

// What the user-interface process gets of each slot.
struct STaskUIData {
    STaskUIShared* m_pShared;
    // Write end of the slot's screen pipe (non-blocking).
    int m_iScreenPipeWrite;
    SAMStatus* m_pAMStatus;
};
static_assert(offsetof(STaskUIData, m_pShared) == 0);
static_assert(offsetof(STaskUIData, m_iScreenPipeWrite) == sizeof(void*));
static_assert(offsetof(STaskUIData, m_pAMStatus) == 2 * sizeof(void*));
static_assert(sizeof(STaskUIData) == 3 * sizeof(void*));
