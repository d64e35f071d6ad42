/*
 * Drives waits on virtual time: WaitHandleEvents runs due steps, ticks the one-shot timers and
 * moves the clock on until a step has run or the time is used up. The steps sit in one list sorted
 * by time, which At fills and RunDue empties from the front. Now measures from the last Restart,
 * so step times count from there too.
 */
#include "support/script_waiter.h"

#include "foundation/tm1shot.h"
#include "foundation/tmtimer.h"
#include "platform/host/sandbox.h"

#include <algorithm>

CScriptWaiter::CScriptWaiter()
{
    Restart();
}

void CScriptWaiter::Restart()
{
    m_uiStart = CTimeTimer::Now();
}

void CScriptWaiter::At(std::uint32_t ms, std::function<void()> step)
{
    // Kept in time order, a step after those of its own time.
    auto at = std::upper_bound(m_asSteps.begin(), m_asSteps.end(), ms,
                               [](std::uint32_t t, const SStep& s) { return t < s.m_uiAt; });
    m_asSteps.insert(at, SStep{ms, std::move(step)});
}

std::uint32_t CScriptWaiter::Now() const
{
    return CTimeTimer::Now() - m_uiStart;
}

bool CScriptWaiter::RunDue()
{
    bool ran = false;
    while (!m_asSteps.empty() && m_asSteps.front().m_uiAt <= Now()) {
        // Taken out first: a step may add steps.
        std::function<void()> step = std::move(m_asSteps.front().m_fnStep);
        m_asSteps.erase(m_asSteps.begin());
        step();
        ran = true;
    }
    return ran;
}

bool CScriptWaiter::WaitHandleEvents(unsigned long ms)
{
    ++m_uiCalls;
    const bool forever = static_cast<std::uint32_t>(ms) >= 0x80000000u;
    std::uint32_t remaining = static_cast<std::uint32_t>(ms);
    for (;;) {
        if (RunDue()) return true;
        if (forever ? m_asSteps.empty() : remaining == 0) return false;
        CTimeOneShot::Tick();
        if (RunDue()) return true;
        std::uint32_t slice = forever ? cuiSlice : std::min(cuiSlice, remaining);
        // RunDue has just left the front step later than Now, so the difference is above zero:
        // with 250 ms remaining and a step 30 ms off, the clock moves 30 and lands on it.
        if (!m_asSteps.empty()) slice = std::min(slice, m_asSteps.front().m_uiAt - Now());
        NPlatform::Host::AdvanceMonotonic(static_cast<long long>(slice) * 1000);
        if (!forever) remaining -= slice;
    }
}
