/*
 * Keeps 32 event flags in one word, read and changed under a borrowed lock that has to outlive the
 * group. RetrieveMS takes matching flags out, and otherwise lets the waiter handle events until
 * some appear or the wait returns false.
 */
#include "foundation/eventgroup.h"

#include "foundation/tmtimer.h"

CEventGroup::CEventGroup(CSemaphore& lock)
    : m_uiFlags(0), m_pLock(&lock), m_pWaiter(nullptr)
{
}

void CEventGroup::SetFlags(unsigned long bits)
{
    m_pLock->Obtain();
    m_uiFlags |= static_cast<std::uint32_t>(bits);
    m_pLock->Release();
}

void CEventGroup::ClearFlags(unsigned long bits)
{
    m_pLock->Obtain();
    m_uiFlags &= ~static_cast<std::uint32_t>(bits);
    m_pLock->Release();
}

bool CEventGroup::WaitHandleEvents(unsigned long ms)
{
    // With no waiter, RetrieveMS looks once and gives up, whatever its timeout.
    return m_pWaiter ? m_pWaiter->WaitHandleEvents(ms) : false;
}

bool CEventGroup::RetrieveMS(unsigned long mask, unsigned long* found, unsigned long timeoutMs)
{
    // The flag word and the board's unsigned long are 32 bits; the host's wider one is cut to
    // match, so that all ones still means no limit.
    const std::uint32_t uiMask = static_cast<std::uint32_t>(mask);
    const std::uint32_t uiTimeout = static_cast<std::uint32_t>(timeoutMs);
    unsigned long dummy = 0;
    if (!found) found = &dummy;
    CTimeTimer timer;
    timer.Reset();
    for (;;) {
        m_pLock->Obtain();
        const std::uint32_t uiFound = m_uiFlags & uiMask;
        if (uiFound != 0) {
            // Cleared under the same lock as the look, so no two callers take the same setting.
            m_uiFlags &= ~uiFound;
            m_pLock->Release();
            *found = uiFound;
            return true;
        }
        m_pLock->Release();
        *found = 0;
        const std::uint32_t uiElapsed = timer.Elapsed();
        // 200 ms into a 500 ms wait leaves 300; past the limit it is 0, not a wrapped, huge
        // number.
        const std::uint32_t uiRemaining = uiElapsed < uiTimeout ? uiTimeout - uiElapsed : 0;
        if (!WaitHandleEvents(uiRemaining)) return false;
    }
}
