#pragma once
// The control of a running script: carries the PC's skip, suspend, resume, cancel and continue
// to the script as bits of the unit's event group, and offers the waits that microsteps use.
// The object lives in the unit's shared block: the unit's process runs the waits, the
// user-interface process sets events through the entry points below and reads the status.
//
// Time is counted only by the platform's clock and waited only through the event group, whose
// waiter (the unit's console) reads the screen pipe meanwhile; nothing here sleeps.
//
// Choices:
// - a skip during a data wait ends it with 3, as in the external wait; the value is not written
//   (the double form leaves its 0);
// - a waiter that can no longer wait (RetrieveMS false without a limit) ends a suspension as a
//   resume would, and an external or data wait with 2: nothing could ever arrive.

#include "foundation/eventgroup.h"
#include "foundation/tmtimer.h"
#include "remote/scrprcs.h"

#include <cstdint>

class CScrControl;
class CScrLogMonitor;
class CScrRecBlockSet;
class CScrRecTask;

// Observer of the control.
class CScrControlMon {
public:
    virtual ~CScrControlMon() = default;
    virtual void OnSuspend(CScrControl*) {}
    virtual void OnResume(CScrControl*) {}
    virtual void OnCancel(CScrControl*) {}
};

// Hook of WaitEvent, called once when a cancel arrives during it.
class CScrControlCancel {
public:
    virtual void CancelAction(unsigned long argument) = 0;

protected:
    ~CScrControlCancel() = default;
};

class CScrControl : public CScrProcessMon {
public:
    static constexpr unsigned long culSkip = 0x01000000;
    static constexpr unsigned long culSuspend = 0x02000000;
    static constexpr unsigned long culResume = 0x04000000;
    static constexpr unsigned long culCancel = 0x08000000;
    static constexpr unsigned long culContinue = 0x10000000;
    // No time limit.
    static constexpr std::uint32_t cuiForever = 0xFFFFFFFFu;

    enum EWaitResult : unsigned {
        eWaitNormal = 0,
        eWaitEvent = 1,
        eWaitTimeout = 2,
        eWaitSkip = 3,
        eWaitSuspended = 4,
        eWaitCancel = 5
    };

    static constexpr unsigned cuiObservers = 5;

    // Registers with the process when one is given; the destructor removes it again.
    CScrControl(CScrProcess* process, CEventGroup& events);
    ~CScrControl() override;
    CScrControl(const CScrControl&) = delete;
    CScrControl& operator=(const CScrControl&) = delete;

    void OnReset(CScrProcess*) override;
    void OnStart(CScrProcess*) override;
    void OnTerminate(CScrProcess*) override;

    // Waits the time: 0 when it has passed, 3 on skip, 5 on cancel; a suspend holds it.
    virtual unsigned Wait(CTimeInterval time);
    // Waits up to the time for a bit of either mask: 1 for one of reported, 0 for only consumed
    // ones, 2 on time-out, 3 on skip, 5 on cancel; time held by a suspend does not count.
    virtual unsigned Wait(unsigned long consumed, unsigned long reported, CTimeInterval time);

    // One round without handling suspend: 4 on suspend, with the time still to go (at least
    // 1 ms) in left.
    unsigned WaitNoSuspend(unsigned long consumed, unsigned long reported, CTimeInterval time,
                           CTimeInterval* left);
    unsigned WaitNoSuspend(CTimeInterval time, CTimeInterval* left);
    // Holds a suspended script until resume (0) or cancel (5).
    unsigned WaitResume();

    void StartExternalWait(unsigned char kind, unsigned short id);
    void StopExternalWait();
    // The PC's continue: 0, 3 on skip, 5 on cancel, and 2 when the time runs out.
    unsigned WaitExternal(unsigned char kind, unsigned short id);
    unsigned WaitExternal(unsigned char kind, unsigned short id, CTimeInterval time);
    // A value from the PC: 0 with it, 3 on skip, 5 on cancel. The double form starts from 0.
    unsigned WaitExternalData(unsigned short id, float* value);
    unsigned WaitExternalData(unsigned short id, double* value);
    // Runs through skips and cancels until the event or the time-out; the hook hears the first
    // cancel. 5 if a cancel came, else 1 or 2 as the last wait gave, else 3 after a skip, else 0.
    unsigned WaitEvent(unsigned long consumed, unsigned long reported, CTimeInterval time,
                       CScrControlCancel* hook, unsigned long argument);

    // The entry points the user-interface process may call: they touch only the event word and
    // the received value.
    void OnSkip();
    void OnSuspend();
    void OnResume();
    void OnContinueExternal();
    void OnContinueExternalData(float value);
    // For the unit's own process only (the pipe's cancel command): it calls the control's
    // observers and cancels the script, objects of that process.
    void OnCancel();

    // Clears the whole event word without calling the waiter.
    void ClearEvents();
    void SetActive(bool active);

    void Add(CScrControlMon* observer);
    void Remove(CScrControlMon* observer);

    bool IsActive() const { return NScrShared::Load(m_fActive); }
    bool IsSuspended() const { return NScrShared::Load(m_fSuspended); }
    unsigned short GetExternalWaitCounter() const { return NScrShared::Load(m_usExternalCounter); }
    bool IsExternalWaitActive() const { return NScrShared::Load(m_fExternalActive); }
    unsigned char GetExternalWaitKind() const { return NScrShared::Load(m_ucExternalKind); }
    unsigned short GetExternalWaitId() const { return NScrShared::Load(m_usExternalId); }
    unsigned short GetDataWaitCounter() const { return NScrShared::Load(m_usDataCounter); }
    bool IsDataWaitActive() const { return NScrShared::Load(m_fDataActive); }
    unsigned short GetDataId() const { return NScrShared::Load(m_usDataId); }
    bool IsChanged() const { return NScrShared::Load(m_fChanged); }
    void ClearChanged() { NScrShared::Store(m_fChanged, false); }

    CEventGroup& GetEvents() { return *m_pEvents; }
    CScrProcess* GetProcess() const { return m_pProcess; }
    // Linked by the unit's script system, used by the microsteps; null allowed.
    void SetLog(CScrLogMonitor* log) { m_pLog = log; }
    CScrLogMonitor* GetLog() const { return m_pLog; }
    void SetRecData(CScrRecBlockSet* data) { m_pRecData = data; }
    CScrRecBlockSet* GetRecData() const { return m_pRecData; }
    void SetRecTask(CScrRecTask* task) { m_pRecTask = task; }
    CScrRecTask* GetRecTask() const { return m_pRecTask; }

private:
    // Takes the wanted bits within the time and decides by cancel, suspend, skip, in that
    // order; the other bits of the same take are set again, so that none is lost. 2 when none
    // came, 0xFF when only wanted bits came (in found).
    unsigned Take(unsigned long wanted, std::uint32_t time, unsigned long* found);
    void SetChanged() { NScrShared::Store(m_fChanged, true); }
    template <class F>
    void Notify(F f)
    {
        for (CScrControlMon* observer : m_apObservers)
            if (observer) f(observer);
    }

    bool m_fActive = false;
    bool m_fSuspended = false;
    std::uint16_t m_usExternalCounter = 0;
    bool m_fExternalActive = false;
    std::uint8_t m_ucExternalKind = 0;
    std::uint16_t m_usExternalId = 0;
    std::uint16_t m_usDataCounter = 0;
    bool m_fDataActive = false;
    std::uint16_t m_usDataId = 0;
    float m_flReceived = 0.0f;
    CEventGroup* m_pEvents;
    CScrProcess* m_pProcess;
    CScrLogMonitor* m_pLog = nullptr;
    CScrRecBlockSet* m_pRecData = nullptr;
    CScrRecTask* m_pRecTask = nullptr;
    bool m_fChanged = true;
    CScrControlMon* m_apObservers[cuiObservers] = {};
};
