/*
 * Turns the bits of one event group into the results that a script's waits return. The entry
 * points set bits; Take fetches them and picks the one that decides, WaitNoSuspend makes one round
 * of this, and Wait repeats rounds across the suspensions held in WaitResume. External and data
 * waits also publish their counter, id and active flag through NScrShared and then raise the
 * changed flag for the status reader. SetActive empties the event word when a script becomes
 * active, so that bits left from before do not reach its waits.
 */
#include "remote/scrctrl.h"

namespace {

// Lies outside EWaitResult, so Take's callers can tell it apart; they turn it into 0 or 1 before
// returning.
constexpr unsigned cuiOnlyWanted = 0xFF;

}  // namespace

CScrControl::CScrControl(CScrProcess* process, CEventGroup& events)
    : m_pEvents(&events), m_pProcess(process)
{
    if (m_pProcess) m_pProcess->Add(this);
}

CScrControl::~CScrControl()
{
    if (m_pProcess) m_pProcess->Remove(this);
}

void CScrControl::OnReset(CScrProcess*)
{
    SetActive(false);
}

void CScrControl::OnStart(CScrProcess*)
{
    SetActive(true);
}

void CScrControl::OnTerminate(CScrProcess*)
{
    // A pending cancel must not end the terminating section's waits.
    ClearEvents();
}

void CScrControl::ClearEvents()
{
    m_pEvents->ClearFlags(0xFFFFFFFFul);
}

void CScrControl::SetActive(bool active)
{
    if (active && !IsActive()) ClearEvents();
    NScrShared::Store(m_fActive, active);
}

void CScrControl::Add(CScrControlMon* observer)
{
    if (!observer) return;
    // The observer takes the first free of the five slots; with none free it is not registered.
    // Added twice, it is called twice, and Remove clears both slots.
    for (CScrControlMon*& slot : m_apObservers)
        if (!slot) {
            slot = observer;
            return;
        }
}

void CScrControl::Remove(CScrControlMon* observer)
{
    for (CScrControlMon*& slot : m_apObservers)
        if (slot == observer) slot = nullptr;
}

void CScrControl::OnSkip()
{
    m_pEvents->SetFlags(culSkip);
}

void CScrControl::OnSuspend()
{
    // A suspend bit set during a suspension would outlast the resume and hold the script again.
    if (!IsSuspended()) m_pEvents->SetFlags(culSuspend);
}

void CScrControl::OnResume()
{
    // With no suspension to end, the bit would stay in the word and end the next one at once.
    if (IsSuspended()) m_pEvents->SetFlags(culResume);
}

void CScrControl::OnContinueExternal()
{
    m_pEvents->SetFlags(culContinue);
}

void CScrControl::OnContinueExternalData(float value)
{
    // Stored before the bit; the group's lock orders the two for the waiting process.
    NScrShared::Store(m_flReceived, value);
    m_pEvents->SetFlags(culContinue);
}

void CScrControl::OnCancel()
{
    // The bit is set last, so a wait that it ends finds the observers told and the process already
    // cancelled.
    Notify([this](CScrControlMon* o) { o->OnCancel(this); });
    if (m_pProcess) m_pProcess->CancelScript();
    m_pEvents->SetFlags(culCancel);
}

unsigned CScrControl::Take(unsigned long wanted, std::uint32_t time, unsigned long* found)
{
    // The control bits are waited for even when wanted is 0, so a plain timed wait also ends on a
    // skip or cancel.
    constexpr unsigned long control = culCancel | culSuspend | culSkip;
    *found = 0;
    if (!m_pEvents->RetrieveMS(wanted | control, found, time)) return eWaitTimeout;
    unsigned long decided = 0;
    unsigned result = cuiOnlyWanted;
    if (*found & culCancel) {
        decided = culCancel;
        result = eWaitCancel;
    } else if (*found & culSuspend) {
        decided = culSuspend;
        result = eWaitSuspended;
    } else if (*found & culSkip) {
        decided = culSkip;
        result = eWaitSkip;
    }
    // Skip and continue together give 0x11000000: skip decides, and 0x10000000 is set again.
    // Without this, an event taken along with a suspend would be gone after the resume.
    if (decided != 0 && (*found & ~decided) != 0) m_pEvents->SetFlags(*found & ~decided);
    return result;
}

unsigned CScrControl::WaitNoSuspend(unsigned long consumed, unsigned long reported,
                                    CTimeInterval time, CTimeInterval* left)
{
    CTimeTimer timer;
    timer.Reset();
    unsigned long found = 0;
    const unsigned result = Take(consumed | reported, time, &found);
    // Measured before the script is held, so the suspension itself is not counted: of 500 ms, a
    // suspend after 120 leaves 380.
    if (result == eWaitSuspended && left) {
        const std::uint32_t spent = timer.Elapsed();
        *left = spent < time.Ms() ? time.Ms() - spent : 1u;
    }
    if (result != cuiOnlyWanted) return result;
    // When bits of both masks came in one take, the reported one decides.
    return (found & reported) ? eWaitEvent : eWaitNormal;
}

unsigned CScrControl::WaitNoSuspend(CTimeInterval time, CTimeInterval* left)
{
    const unsigned result = WaitNoSuspend(0, 0, time, left);
    return result == eWaitTimeout ? eWaitNormal : result;
}

unsigned CScrControl::Wait(unsigned long consumed, unsigned long reported, CTimeInterval time)
{
    CTimeInterval remaining = time;
    for (;;) {
        CTimeInterval left = remaining;
        const unsigned result = WaitNoSuspend(consumed, reported, remaining, &left);
        if (result != eWaitSuspended) return result;
        if (WaitResume() == eWaitCancel) return eWaitCancel;
        remaining = left;
    }
}

unsigned CScrControl::Wait(CTimeInterval time)
{
    const unsigned result = Wait(0, 0, time);
    return result == eWaitTimeout ? eWaitNormal : result;
}

unsigned CScrControl::WaitResume()
{
    m_pEvents->ClearFlags(culSuspend);
    NScrShared::Store(m_fSuspended, true);
    SetChanged();
    Notify([this](CScrControlMon* o) { o->OnSuspend(this); });

    unsigned long found = 0;
    // Skip is not in the mask: it stays set during the suspension and ends the wait that goes on
    // after the resume.
    const bool came = m_pEvents->RetrieveMS(culResume | culCancel, &found, cuiForever);

    NScrShared::Store(m_fSuspended, false);
    SetChanged();
    // A cancel wins over a resume taken with it, and the observers then get no OnResume.
    if (came && (found & culCancel)) return eWaitCancel;
    Notify([this](CScrControlMon* o) { o->OnResume(this); });
    return eWaitNormal;
}

void CScrControl::StartExternalWait(unsigned char kind, unsigned short id)
{
    // A continue left from before would end this wait at once. It is cleared before the wait is
    // shown as active, so that an answer to this wait is not cleared with it.
    m_pEvents->ClearFlags(culContinue);
    // The counter steps at the start and at the stop: from 0 it is 1 during the first wait and 2
    // after it. Two waits of the same kind and id thus still differ. After 65535 it goes on at 0.
    NScrShared::Store(m_usExternalCounter, static_cast<std::uint16_t>(m_usExternalCounter + 1));
    NScrShared::Store(m_ucExternalKind, kind);
    NScrShared::Store(m_usExternalId, id);
    NScrShared::Store(m_fExternalActive, true);
    SetChanged();
}

void CScrControl::StopExternalWait()
{
    NScrShared::Store(m_usExternalCounter, static_cast<std::uint16_t>(m_usExternalCounter + 1));
    NScrShared::Store(m_fExternalActive, false);
    SetChanged();
}

unsigned CScrControl::WaitExternal(unsigned char kind, unsigned short id)
{
    return WaitExternal(kind, id, cuiForever);
}

unsigned CScrControl::WaitExternal(unsigned char kind, unsigned short id, CTimeInterval time)
{
    // A wait already opened by StartExternalWait is joined: kind and id are then ignored, a
    // continue that has already come counts, and the wait stays open on return until
    // StopExternalWait is called.
    const bool started = !IsExternalWaitActive();
    if (started) StartExternalWait(kind, id);
    unsigned result;
    for (;;) {
        unsigned long found = 0;
        result = Take(culContinue, time, &found);
        if (result == cuiOnlyWanted) result = eWaitNormal;
        if (result != eWaitSuspended) break;
        if (WaitResume() == eWaitCancel) {
            result = eWaitCancel;
            break;
        }
    }
    if (started) StopExternalWait();
    return result;
}

unsigned CScrControl::WaitExternalData(unsigned short id, float* value)
{
    // A leftover continue would end the wait at once with an earlier value.
    m_pEvents->ClearFlags(culContinue);
    NScrShared::Store(m_usDataId, id);
    NScrShared::Store(m_usDataCounter, static_cast<std::uint16_t>(m_usDataCounter + 1));
    NScrShared::Store(m_fDataActive, true);
    SetChanged();
    unsigned result;
    for (;;) {
        unsigned long found = 0;
        result = Take(culContinue, cuiForever, &found);
        if (result == cuiOnlyWanted) {
            if (value) *value = NScrShared::Load(m_flReceived);
            result = eWaitNormal;
        }
        if (result != eWaitSuspended) break;
        if (WaitResume() == eWaitCancel) {
            result = eWaitCancel;
            break;
        }
    }
    NScrShared::Store(m_usDataCounter, static_cast<std::uint16_t>(m_usDataCounter + 1));
    NScrShared::Store(m_fDataActive, false);
    SetChanged();
    return result;
}

unsigned CScrControl::WaitExternalData(unsigned short id, double* value)
{
    if (value) *value = 0.0;
    float received = 0.0f;
    const unsigned result = WaitExternalData(id, &received);
    if (result == eWaitNormal && value) *value = received;
    return result;
}

unsigned CScrControl::WaitEvent(unsigned long consumed, unsigned long reported,
                                CTimeInterval time, CScrControlCancel* hook,
                                unsigned long argument)
{
    bool cancelled = false;
    bool skipped = false;
    unsigned result;
    for (;;) {
        // Take has already removed the cancel or skip bit that ended a round, so the next round
        // waits for the event again.
        result = Wait(consumed, reported, time);
        if (result == eWaitCancel) {
            if (!cancelled && hook) hook->CancelAction(argument);
            cancelled = true;
        } else if (result == eWaitSkip) {
            skipped = true;
        } else {
            break;
        }
    }
    if (cancelled) return eWaitCancel;
    // An event after a skip gives 1, while only a consumed bit after a skip gives 3. A time-out
    // after a cancel has already returned 5 above.
    if (result == eWaitEvent || result == eWaitTimeout) return result;
    return skipped ? eWaitSkip : eWaitNormal;
}
