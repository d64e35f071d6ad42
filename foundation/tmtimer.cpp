/*
 * Elapsed time is the unsigned difference of two clock readings, which stays right across a wrap
 * of the clock.
 */
#include "foundation/tmtimer.h"

#include "platform/platform.h"

std::uint32_t CTimeTimer::Now()
{
    return NPlatform::MonotonicMs();
}

void CTimeTimer::Reset()
{
    m_uiStart = Now();
    m_fSuspended = false;
}

std::uint32_t CTimeTimer::Elapsed() const
{
    return (m_fSuspended ? m_uiSuspendTime : Now()) - m_uiStart;
}

void CTimeTimer::Suspend()
{
    if (m_fSuspended) return;
    m_uiSuspendTime = Now();
    m_fSuspended = true;
}

void CTimeTimer::Resume()
{
    if (!m_fSuspended) return;
    // Moves the start past the pause: start 100, suspended at 150 and resumed at 400 gives 350, so
    // 50 ms remain elapsed.
    m_uiStart += Now() - m_uiSuspendTime;
    m_fSuspended = false;
}
