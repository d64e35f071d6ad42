#pragma once
// The live analysis records in a unit slot's shared block: the running (or last) operation with
// its data points and equilibration traces, as the slot's analyzer writes them and the PC's
// operation service reads them. Fixed-size arrays only, no pointers: valid in every process.
//
// The blocks are built in fresh shared memory, which reads zero: the constructors write only
// the fields they name, so the large arrays stay untouched (and cost no memory) until used.

#include <cstddef>
#include <cstdint>

struct SSharedCollectedData {
    static constexpr int ciMaxPoints = 999;
    // The operation named value of "none".
    static constexpr int ciOperationNone = 1100;

    SSharedCollectedData()
    {
        m_eOperation = ciOperationNone;
        m_usPoints = 0;
        m_usRepeatPoints = 0;
        m_iChangeCount = 0;
        m_iPrompt = 0;
    }

    // Running or last operation (an operation named value), 1100 when none.
    int m_eOperation;
    // The operation state block, 22 words copied as a whole by the reader.
    int m_iMode;
    int m_iPhase;
    int m_iSubPhase;
    int m_iWaiting;
    std::uint32_t m_ulSeconds;
    int m_iResultValid;
    float m_flDensity;
    float m_flDensityStdDev;
    int m_iCounterValid;
    int m_iCounter;
    int m_iCounterTotal;
    int m_iEquilibrating;
    float m_flCurrentRate;
    float m_flTargetRate;
    // Not written here; the reader's copy carries its own values in their place.
    int m_aiReserved[6];
    int m_iChangeCount;
    int m_iPrompt;
    // Valid points of an analysis or calibration run, and of a repeat run (at most 999 each;
    // both runs share the arrays from index 0).
    std::uint16_t m_usPoints;
    std::uint16_t m_usRepeatPoints;
    float m_aflP1[ciMaxPoints];
    float m_aflP2[ciMaxPoints];
    float m_aflTemperature[ciMaxPoints];
    std::uint32_t m_aulSeconds[ciMaxPoints];
    std::uint8_t m_afExcluded[ciMaxPoints];
};
static_assert(sizeof(float) == 4);
static_assert(offsetof(SSharedCollectedData, m_iMode) == 4);
static_assert(offsetof(SSharedCollectedData, m_aiReserved) == 4 + 14 * 4);
static_assert(offsetof(SSharedCollectedData, m_iPrompt) == 4 + 21 * 4);
static_assert(offsetof(SSharedCollectedData, m_usPoints) == 92);
static_assert(offsetof(SSharedCollectedData, m_usRepeatPoints) == 94);
static_assert(offsetof(SSharedCollectedData, m_aflP1) == 96);
static_assert(offsetof(SSharedCollectedData, m_aflP2) == 96 + 999 * 4);
static_assert(offsetof(SSharedCollectedData, m_aflTemperature) == 96 + 2 * 999 * 4);
static_assert(offsetof(SSharedCollectedData, m_aulSeconds) == 96 + 3 * 999 * 4);
static_assert(offsetof(SSharedCollectedData, m_afExcluded) == 96 + 4 * 999 * 4);
static_assert(sizeof(SSharedCollectedData) == 17080);

// The pressure readings of each cycle's equilibration. No constructor: fresh shared memory is
// its first state.
struct SSharedEquilibrationInfo {
    static constexpr int ciSets = 999;
    static constexpr int ciRing = 500;

    // Per set (a cycle index), a ring of its last 500 readings.
    float m_aflValues[ciSets][ciRing];
    // Readings ever appended per set; reading k is in ring slot k mod 500.
    std::uint32_t m_aulWritten[ciSets];
    // How many of the most recent readings a reader wants per set, at most 999.
    std::uint32_t m_ulRequested;
};
static_assert(offsetof(SSharedEquilibrationInfo, m_aulWritten) == 999 * 500 * 4);
static_assert(offsetof(SSharedEquilibrationInfo, m_ulRequested) == 999 * 500 * 4 + 999 * 4);
static_assert(sizeof(SSharedEquilibrationInfo) == 999 * 500 * 4 + 999 * 4 + 4);

struct SSharedAnalysisInfo : SSharedCollectedData {
    // The traces keep the zero of fresh shared memory.
    SSharedAnalysisInfo() {}

    SSharedEquilibrationInfo m_cP1Trace;
    SSharedEquilibrationInfo m_cP2Trace;
};
static_assert(sizeof(SSharedAnalysisInfo) ==
              sizeof(SSharedCollectedData) + 2 * sizeof(SSharedEquilibrationInfo));
