#include "foundation/timer.h"

#include "platform/platform.h"

#include <cerrno>
#include <time.h>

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
    if (!(s > 0.0)) return;
    const auto us = static_cast<unsigned long long>(s * 1000000.0);
    timespec left{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
    // A signal must not cut a pause short.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void CTimer::BusyWaitUs(int n)
{
    if (n <= 0) return;
    const std::uint64_t start = NPlatform::MonotonicUs();
    while (NPlatform::MonotonicUs() - start < static_cast<std::uint64_t>(n)) {
    }
}

void CTimer::BusyWaitMs(int n)
{
    if (n <= 0) return;
    BusyWaitUs(1000 * n);
}
