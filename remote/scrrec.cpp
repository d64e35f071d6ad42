/*
 * Each expiry of the one-shot timer reads the chosen signals, writes them as one point of the
 * table and starts the timer again, until StopRecord clears the recording flag. The task observes
 * the script process, whose end or reset stops the recording.
 */
#include "remote/scrrec.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

CScrRecTask::TSignal* CScrRecTask::ms_pSignals = nullptr;
unsigned short CScrRecTask::ms_usSignals = 0;

void CScrRecTask::SetSignals(TSignal* signals, unsigned short count)
{
    ms_pSignals = signals;
    ms_usSignals = signals ? count : 0;
}

CScrRecTask::CScrRecTask(CScrProcess* process, CScrRecData* data) : m_pProcess(process), m_pData(data)
{
    m_cTimer.SetHandler(this);
    if (m_pProcess) m_pProcess->Add(this);
}

CScrRecTask::~CScrRecTask()
{
    if (m_pProcess) m_pProcess->Remove(this);
    if (m_iTimerOwner != ::getpid()) m_cTimer.Forget();
}

void CScrRecTask::StartRecord(unsigned short table, const CTimeInterval& interval, unsigned short count,
                              const unsigned short* ids)
{
    if (m_fRecording) return;
    m_usTable = table;
    m_cInterval = interval;
    m_usSignals = ids ? std::min(count, cusMaxSignals) : 0;
    if (m_usSignals != 0) std::memcpy(m_ausIds, ids, m_usSignals * sizeof(unsigned short));
    m_fRecording = true;
    // Noted at each start, as the recording may be started in another process than the one that
    // built the object.
    m_iTimerOwner = ::getpid();
    m_cTimer.Start(0);
}

void CScrRecTask::StopRecord()
{
    if (!m_fRecording) return;
    // Cleared along with stopping the timer, so an expiry that still arrives neither samples nor
    // restarts it.
    m_fRecording = false;
    m_cTimer.Stop();
}

void CScrRecTask::TimeExpired()
{
    if (!m_fRecording) return;
    // Read before the point is taken: no two locks at once.
    float values[cusMaxSignals];
    bool sampled[cusMaxSignals];
    for (unsigned short i = 0; i < m_usSignals; ++i) {
        // Remembered per signal, so that an unregistered one leaves its slot alone instead of
        // storing the 0.0 placeholder.
        sampled[i] = m_ausIds[i] < ms_usSignals;
        values[i] = sampled[i] ? static_cast<float>(ms_pSignals[m_ausIds[i]]()) : 0.0f;
    }
    if (m_pData) {
        unsigned short slots = 0;
        char* point = m_pData->GetNextPoint(m_usTable, &slots);
        // Signals beyond the table's slots are dropped. Values start 4 bytes into the point, so
        // signal 2 goes to byte 12.
        for (unsigned short i = 0; i < std::min(m_usSignals, slots); ++i)
            if (sampled[i]) std::memcpy(point + 4 + 4 * i, &values[i], sizeof(float));
        m_pData->StoreNextPoint(m_usTable);
    }
    m_cTimer.Start(std::max<std::uint32_t>(m_cInterval.Ms(), 1));
}
