#pragma once
// Event flags shared by processes, guarded by a semaphore, with a timed wait for any of a set of
// them. The wait itself is done by the one process that waits on the group, which serves its
// input meanwhile (input through which flags get set).

#include "foundation/semaphore.h"

#include <cstdint>

class CEventGroupArmImp {
public:
    // Waits up to ms milliseconds while serving the process's input; true as soon as some input
    // was handled, false when the time ran out without any. 2^31 or more means no limit.
    virtual bool WaitHandleEvents(unsigned long ms) = 0;

protected:
    ~CEventGroupArmImp() = default;
};

class CEventGroup {
public:
    explicit CEventGroup(CSemaphore& lock);
    CEventGroup(const CEventGroup&) = delete;
    CEventGroup& operator=(const CEventGroup&) = delete;

    // Set once by the process that waits on the group; it points into that process's memory.
    void SetWaiter(CEventGroupArmImp* waiter) { m_pWaiter = waiter; }

    void SetFlags(unsigned long bits);
    // Clears the bits under the lock; never calls the waiter, which could handle input (and
    // with it set flags) in the middle of the clear.
    void ClearFlags(unsigned long bits);
    // False at once when there is no waiter.
    bool WaitHandleEvents(unsigned long ms);
    // Waits until a flag of the mask is set, up to the time-out (all ones: until it comes).
    // True with the flags found, which are cleared; false with 0 on time-out.
    bool RetrieveMS(unsigned long mask, unsigned long* found, unsigned long timeoutMs);

private:
    std::uint32_t m_uiFlags;
    CSemaphore* m_pLock;
    CEventGroupArmImp* m_pWaiter;
};
