#pragma once
#include "foundation/tmtimer.h"

#include <cstdint>

// A polling timer for loops that work, sleep a fixed period and give up after a time-out.
class CTimer {
public:
    // The sleep period is sleepS less the given fraction of it.
    CTimer(double timeoutS, double sleepS, double fraction);

    void Reset();
    // True once per time-out period: reports expiry and restarts.
    bool IsExpired();
    void Sleep();
    std::uint32_t Elapsed() const { return m_timer.Elapsed(); }
    std::uint32_t SleptTotal() const { return m_uiSlept; }

    static void SleepFor(double s);
    // Short pauses of the unit's boot-loader dialogue; they hold the processor.
    static void BusyWaitUs(int n);
    static void BusyWaitMs(int n);

private:
    CTimeTimer m_timer;
    std::uint32_t m_uiTimeout;
    double m_dSleep;
    std::uint32_t m_uiSlept = 0;
};
