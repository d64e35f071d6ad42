/*
 * Paces polling loops: expiry is measured on a millisecond stopwatch, while the slept total adds
 * up the requested periods, not measured ones. Both restart together, on request or when expiry is
 * reported.
 */
#include "foundation/timer.h"

#include "platform/platform.h"

#include <cmath>

// For example, a sleepS of 0.5 with a fraction of 0.2 sleeps 0.4 s at a time.
CTimer::CTimer(double timeoutS, double sleepS, double fraction)
    : m_uiTimeout(static_cast<std::uint32_t>(timeoutS * 1000.0)), m_dSleep(sleepS - sleepS * fraction)
{
    Reset();
}

void CTimer::Reset()
{
    m_uiSlept = 0;
    m_timer.Reset();
}

bool CTimer::IsExpired()
{
    if (m_timer.Elapsed() < m_uiTimeout) return false;
    Reset();
    return true;
}

void CTimer::Sleep()
{
    // A negative period (a fraction above 1) sleeps nothing and adds nothing.
    if (!(m_dSleep > 0.0)) return;
    SleepFor(m_dSleep);
    m_uiSlept += static_cast<std::uint32_t>(m_dSleep * 1000.0);
}

void CTimer::SleepFor(double s)
{
    // Written as a negation so that NaN is turned away too.
    if (!(s > 0.0)) return;
    NPlatform::SleepUs(static_cast<std::uint64_t>(std::llround(s * 1000000.0)));
}

void CTimer::BusyWaitUs(int n)
{
    if (n <= 0) return;
    NPlatform::BusyWaitUs(static_cast<std::uint64_t>(n));
}

void CTimer::BusyWaitMs(int n)
{
    if (n <= 0) return;
    NPlatform::BusyWaitUs(1000u * static_cast<std::uint64_t>(n));
}
