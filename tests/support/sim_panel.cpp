/*
 * Decodes what the system writes to the display in a background thread and lets the test wait for
 * results. The thread pumps the display under the mutex and signals the condition variable when
 * bytes came; the waiting methods recheck their condition under that mutex. Keypad calls don't
 * take it.
 */
#include "support/sim_panel.h"

#include <chrono>
#include <poll.h>
#include <thread>

CSimulatedPanel::CSimulatedPanel()
{
    // The thread serves the display alone, so it runs even if the keypad failed to open.
    if (m_cDisplay.IsOpen()) m_cThread = std::thread([this] { Run(); });
}

CSimulatedPanel::~CSimulatedPanel()
{
    m_fStop = true;
    if (m_cThread.joinable()) m_cThread.join();
}

std::string CSimulatedPanel::Error() const
{
    if (!m_cDisplay.IsOpen()) return "display: " + m_cDisplay.Error();
    if (!m_cKeypad.IsOpen()) return "keypad: " + m_cKeypad.Error();
    return "";
}

std::unique_lock<std::mutex> CSimulatedPanel::Still() const
{
    std::unique_lock<std::mutex> lock(m_cMutex);
    // Without a thread the flag would never be set, so that case passes at once instead of waiting
    // for ever.
    m_cChanged.wait(lock, [this] { return m_fRunning || !m_cThread.joinable(); });
    return lock;
}

void CSimulatedPanel::Run()
{
    {
        const std::lock_guard<std::mutex> lock(m_cMutex);
        m_fRunning = true;
    }
    m_cChanged.notify_all();
    while (!m_fStop) {
        // Polls without the mutex, so readers aren't blocked while the line is quiet. The 20 ms
        // limit is also how soon a stop request is noticed.
        pollfd pfd{m_cDisplay.Master(), POLLIN, 0};
        ::poll(&pfd, 1, 20);
        std::lock_guard<std::mutex> lock(m_cMutex);
        if (m_cDisplay.Pump() > 0) m_cChanged.notify_all();
    }
}

SSimPicture CSimulatedPanel::Picture() const
{
    std::lock_guard<std::mutex> lock(m_cMutex);
    return m_cDisplay.Picture();
}

SSimDisplayCounts CSimulatedPanel::Counts() const
{
    std::lock_guard<std::mutex> lock(m_cMutex);
    return m_cDisplay.Counts();
}

bool CSimulatedPanel::WaitForPicture(const std::function<bool(const SSimPicture&)>& test, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_cMutex);
    // The test runs with the mutex held, so it must not call Picture, Counts or another locking
    // method. It is tried before the first wait, so a picture that already fits returns at once.
    return m_cChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return test(m_cDisplay.Picture()); });
}

bool CSimulatedPanel::WaitForRow(int row, const std::string& text, int timeoutMs) const
{
    return WaitForPicture([&](const SSimPicture& p) { return p.Row(row) == text; }, timeoutMs);
}

bool CSimulatedPanel::Sync(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_cMutex);
    // Marks run from 1 and wrap from 255 to 0, so each differs from the one before and an old mark
    // can't satisfy the wait.
    const unsigned char mark = ++m_ucNextMark;
    if (!m_cDisplay.WriteMark(mark)) return false;
    // The wait releases the mutex, which the thread needs to read the mark.
    return m_cChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_cDisplay.Decoder().LastMark() == mark; });
}

std::string CSimulatedPanel::Render() const
{
    std::lock_guard<std::mutex> lock(m_cMutex);
    const SSimDisplayCounts& c = m_cDisplay.Counts();
    return RenderPicture(m_cDisplay.Picture()) + "inits " + std::to_string(c.m_ulInits) + ", clears " +
           std::to_string(c.m_ulClears) + ", bytes " + std::to_string(c.m_ulBytes) + ", malformed " +
           std::to_string(c.m_ulMalformed) + ", out of range " + std::to_string(c.m_ulOutOfRange) +
           ", clipped " + std::to_string(c.m_ulClipped) + "\n";
}

bool CSimulatedPanel::WaitKeysPending(int n, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits for equality, so a count that has passed n only ends by time-out unless keys are read.
    // The condition is tested before the clock, so a time-out of 0 still checks once.
    while (m_cKeypad.Pending() != n) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
