#pragma once
// Samples registered signals into a table of the recorded data at a fixed interval, driven by
// the process's one-shot timer list (ticked by the unit's console while it waits). Stopped at
// the script's end and reset.
//
// - The signals are read before the point is taken: reading them takes the unit status
//   semaphore, which is never held together with the script system's one.
// - The interval runs from one sample's end to the next; 0 is taken as 1 ms, so that the timer
//   fires once per tick instead of again within it.
// - Identifiers at or above the registered count are not sampled; their slots stay unwritten.

#include "foundation/tm1shot.h"
#include "remote/scrdata.h"
#include "remote/scrprcs.h"

#include <cstdint>
#include <sys/types.h>

class CScrRecTask : public CTimeOneShotEvH, public CScrProcessMon {
public:
    static constexpr unsigned short cusMaxSignals = 64;
    using TSignal = double (*)();

    // Set once before the processes fork.
    static void SetSignals(TSignal* signals, unsigned short count);

    CScrRecTask(CScrProcess* process, CScrRecData* data);
    // Outside the process that started the timer (the object lives in shared memory), the
    // timer is forgotten, not unlinked: its neighbours are that process's.
    ~CScrRecTask() override;
    CScrRecTask(const CScrRecTask&) = delete;
    CScrRecTask& operator=(const CScrRecTask&) = delete;

    // Ignored while recording; otherwise keeps the first min(count, 64) identifiers and takes
    // the first point at the next tick.
    void StartRecord(unsigned short table, const CTimeInterval& interval, unsigned short count,
                     const unsigned short* ids);
    void StopRecord();
    bool IsRecording() const { return m_fRecording; }
    unsigned short GetNumSignals() const { return m_usSignals; }

    void TimeExpired() override;
    void OnReset(CScrProcess*) override { StopRecord(); }
    void OnDone(CScrProcess*) override { StopRecord(); }

private:
    CTimeOneShot m_cTimer;
    CScrProcess* m_pProcess;
    CScrRecData* m_pData;
    unsigned short m_usTable = 0;
    CTimeInterval m_cInterval;
    unsigned short m_usSignals = 0;
    unsigned short m_ausIds[cusMaxSignals] = {};
    bool m_fRecording = false;
    // The process whose timer list holds the timer.
    pid_t m_iTimerOwner = 0;

    static TSignal* ms_pSignals;
    static unsigned short ms_usSignals;
};
