/*
 * Keeps the running timers in one doubly linked list sorted by expiry, so that a tick need only
 * look at the head. Start computes the expiry and links the timer in; Tick calls OnTimer on each
 * due head, which must unlink itself or the loop would not move on. It does so before telling the
 * handler, so the handler may start the timer again.
 */
#include "foundation/tm1shot.h"

CTimeOneShot* CTimeOneShot::ms_pcHead = nullptr;

namespace {

// Signed difference keeps the order right across the wrap of the clock.
std::int32_t Diff(std::uint32_t a, std::uint32_t b)
{
    // For example, 5 - 0xFFFFFFFB gives 10, so a time just past the wrap still counts as later.
    // This holds for times less than 2^31 ms apart.
    return static_cast<std::int32_t>(a - b);
}

}  // namespace

CTimeOneShot::CTimeOneShot()
{
    m_timer.Reset();
}

CTimeOneShot::~CTimeOneShot()
{
    // The list must not keep a pointer to a destroyed timer.
    Stop();
}

void CTimeOneShot::OnTimer()
{
    Stop();
    if (m_pHandler) m_pHandler->TimeExpired();
}

bool CTimeOneShot::HasHandler() const
{
    return m_pHandler != nullptr;
}

void CTimeOneShot::Start(CTimeInterval ms)
{
    Stop();
    m_iState = eRunning;
    m_uiInterval = ms;
    m_timer.Reset();
    m_uiExpiry = CTimeTimer::Now() + ms;
    LinkIn();
}

void CTimeOneShot::LinkIn()
{
    CTimeOneShot* prev = nullptr;
    CTimeOneShot* next = ms_pcHead;
    // Stops at the first equal expiry, so a new timer goes ahead of those due at the same moment.
    while (next && Diff(next->m_uiExpiry, m_uiExpiry) < 0) {
        prev = next;
        next = next->m_pNext;
    }
    m_pPrev = prev;
    m_pNext = next;
    if (prev) prev->m_pNext = this;
    else ms_pcHead = this;
    if (next) next->m_pPrev = this;
}

void CTimeOneShot::Stop()
{
    // A timer outside the list has null links and is not the head, so stopping it again leaves the
    // list alone.
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    else if (ms_pcHead == this) ms_pcHead = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = nullptr;
    m_pNext = nullptr;
    m_iState = eStopped;
}

void CTimeOneShot::Forget()
{
    m_pPrev = nullptr;
    m_pNext = nullptr;
    m_iState = eStopped;
}

void CTimeOneShot::Suspend()
{
    if (m_iState != eRunning) return;
    const std::uint32_t elapsed = m_timer.Elapsed();
    // With 500 ms set and 200 gone, 300 remain for Resume; an overdue timer keeps 0 and is due at
    // once.
    m_uiInterval = elapsed < m_uiInterval ? m_uiInterval - elapsed : 0;
    Stop();
    m_iState = eSuspended;
}

void CTimeOneShot::Resume()
{
    if (m_iState != eSuspended) return;
    Start(m_uiInterval);
}

void CTimeOneShot::Tick()
{
    // Run on every 10 ms pass of the user-interface loop, mostly with nothing armed.
    if (!ms_pcHead) return;
    // One reading serves the whole pass, so a timer its handler restarts for 1 ms or more waits
    // for a later tick.
    const std::uint32_t now = CTimeTimer::Now();
    while (ms_pcHead && Diff(now, ms_pcHead->m_uiExpiry) >= 0) ms_pcHead->OnTimer();
}
