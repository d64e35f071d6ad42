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
