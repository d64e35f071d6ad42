#pragma once
// The waiter of a script control's event group on the frozen clock (NPlatform::Host::
// CVirtualTime must be alive): it moves the clock on in 100 ms slices, or to the next test step
// when that comes first, runs the process's one-shot timers before each slice as the unit's
// console does, and runs the test's steps at their virtual times (setting events, calling entry
// points). It returns true when a step ran, as the console does when a pipe byte came.
//
//   CScriptWaiter waiter;
//   events.SetWaiter(&waiter);
//   waiter.At(3000, [&] { control.OnSkip(); });
//   control.Wait(10000);   // returns 3 at waiter.Now() == 3000

#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "platform/host/sandbox.h"
#include "remote/scrctrl.h"
#include "remote/scrprcs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CScriptWaiter : public CEventGroupArmImp {
public:
    static constexpr std::uint32_t cuiSlice = 100;

    // Virtual time counts from here (and from each Restart).
    CScriptWaiter();
    void Restart();

    // The step runs once the virtual time reaches ms; steps of one time run in their order.
    void At(std::uint32_t ms, std::function<void()> step);
    // Milliseconds of virtual time since the start.
    std::uint32_t Now() const;
    std::size_t StepsLeft() const { return m_asSteps.size(); }
    // Calls and slices so far.
    std::size_t Calls() const { return m_uiCalls; }

    // A wait without limit with no step left ends false: nothing could ever come.
    bool WaitHandleEvents(unsigned long ms) override;

private:
    struct SStep {
        std::uint32_t m_uiAt;
        std::function<void()> m_fnStep;
    };
    bool RunDue();

    std::uint32_t m_uiStart = 0;
    std::vector<SStep> m_asSteps;
    std::size_t m_uiCalls = 0;
};

// A unit's script process and control on an event group served by a CScriptWaiter, in virtual
// time (the process is given the control, as the unit's script system does).
struct SScriptRig {
    SScriptRig()
    {
        m_events.SetWaiter(&m_waiter);
        m_process.SetControl(&m_control);
    }
    SScriptRig(const SScriptRig&) = delete;
    SScriptRig& operator=(const SScriptRig&) = delete;

    NPlatform::Host::CVirtualTime m_time;
    CSemaphore m_lock;
    CEventGroup m_events{m_lock};
    CScrProcess m_process{1};
    CScrControl m_control{&m_process, m_events};
    CScriptWaiter m_waiter;
};
