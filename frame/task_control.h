#pragma once
// The unit-slot process: one per slot, running that slot's console, settings, analyzer and
// controller.

#include <cstddef>

struct SAMStatus;
struct SSharedSetup;
struct STaskUIShared;

// What a unit-slot process gets of its slot (the chain process gets the whole array).
struct STaskControlData {
    int m_iSlot;
    // Read end of the slot's screen pipe (blocking).
    int m_iScreenPipeRead;
    // Write end of the slot's module pipe.
    int m_iModulePipeWrite;
    STaskUIShared* m_pShared;
    SAMStatus* m_pAMStatus;
    SSharedSetup* m_pSharedSetup;
};
static_assert(offsetof(STaskControlData, m_iSlot) == 0);
static_assert(offsetof(STaskControlData, m_iScreenPipeRead) == 4);
static_assert(offsetof(STaskControlData, m_iModulePipeWrite) == 8);
static_assert(offsetof(STaskControlData, m_pShared) == (sizeof(void*) == 4 ? 12 : 16));
static_assert(offsetof(STaskControlData, m_pAMStatus) == offsetof(STaskControlData, m_pShared) + sizeof(void*));
static_assert(offsetof(STaskControlData, m_pSharedSetup) == offsetof(STaskControlData, m_pShared) + 2 * sizeof(void*));
static_assert(sizeof(STaskControlData) == offsetof(STaskControlData, m_pShared) + 3 * sizeof(void*));

// The body of a unit-slot process: builds everything that serves the slot's unit, loads the
// unit's calibration and settings and runs the key loop, which never ends.
[[noreturn]] void TaskControl(const STaskControlData& data, int uiPid);
