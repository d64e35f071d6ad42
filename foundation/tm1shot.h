#pragma once
#include "foundation/tmtimer.h"

#include <cstdint>

// Handler of a one-shot timer's expiry.
class CTimeOneShotEvH {
public:
    virtual ~CTimeOneShotEvH() = default;
    virtual void TimeExpired() {}
};

// A one-shot millisecond timer in the process's list, fired by the process loop's Tick.
class CTimeOneShot {
public:
    CTimeOneShot();
    virtual ~CTimeOneShot();
    CTimeOneShot(const CTimeOneShot&) = delete;
    CTimeOneShot& operator=(const CTimeOneShot&) = delete;

    virtual void OnTimer();
    virtual bool HasHandler() const;

    void SetHandler(CTimeOneShotEvH* handler) { m_pHandler = handler; }
    void Start(CTimeInterval ms);
    void Stop();
    // Drops the links and the state without touching the neighbours: for a timer in shared
    // memory destroyed outside the process whose list holds it.
    void Forget();
    void Suspend();
    void Resume();
    bool IsRunning() const { return m_iState == eRunning; }

    // Fires every timer that is due.
    static void Tick();

private:
    enum EState { eStopped = 0, eRunning = 1, eSuspended = 2 };

    void LinkIn();

    CTimeOneShotEvH* m_pHandler = nullptr;
    CTimeOneShot* m_pPrev = nullptr;
    CTimeOneShot* m_pNext = nullptr;
    std::uint32_t m_uiExpiry = 0;
    int m_iState = eStopped;
    std::uint32_t m_uiInterval = 0;
    CTimeTimer m_timer;

    static CTimeOneShot* ms_pcHead;
};

// A one-shot timer that calls its owner's TimeExpired with its identifier.
template <class TOwner, class TId>
class CTimeIDOneShot : public CTimeOneShot {
public:
    ~CTimeIDOneShot() override { Stop(); }

    void SetOwner(TOwner* owner) { m_pOwner = owner; }
    void SetID(TId id) { m_id = id; }

    void OnTimer() override
    {
        Stop();
        if (m_pOwner) m_pOwner->TimeExpired(m_id);
    }
    bool HasHandler() const override { return m_pOwner != nullptr; }

private:
    TOwner* m_pOwner = nullptr;
    TId m_id{};
};
