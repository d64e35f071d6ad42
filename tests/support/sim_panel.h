#pragma once
// The simulated front panel for a test: the display on /dev/lcd and the keypad on /dev/kpd of
// the test's sandbox, the display decoded by a thread of the test process.
//
// Construct inside the test's sandbox (after CSandbox has set the root) and before the system's
// display opens /dev/lcd; destruction stops the thread and removes both links.
//
//   CSandbox sandbox;
//   CSimulatedPanel panel;
//   CPhysicalScreen screen(6);
//   ASSERT_TRUE(panel.WaitForRow(0, "  QuorvelII 8537 V2."));
//   panel.Press('A');
//
// Under fork: a forked child may use the devices, not this object; fork while Still() is held.

#include "sim/sim_display.h"
#include "sim/sim_keypad.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CSimulatedPanel {
public:
    CSimulatedPanel();
    ~CSimulatedPanel();
    CSimulatedPanel(const CSimulatedPanel&) = delete;
    CSimulatedPanel& operator=(const CSimulatedPanel&) = delete;

    bool IsRunning() const { return m_cDisplay.IsOpen() && m_cKeypad.IsOpen(); }
    std::string Error() const;

    SSimPicture Picture() const;
    SSimDisplayCounts Counts() const;
    // Waits until the picture satisfies the test, at most timeoutMs; false on time-out.
    bool WaitForPicture(const std::function<bool(const SSimPicture&)>& test, int timeoutMs = 20000) const;
    bool WaitForRow(int row, const std::string& text, int timeoutMs = 20000) const;
    // Returns once the display has read everything written to it before this call (in this
    // process or any other that has finished its write); false on time-out.
    bool Sync(int timeoutMs = 20000);
    // The picture and the counts as the terminal renderer draws them, for failure messages.
    std::string Render() const;

    bool Press(char key) { return m_cKeypad.Press(key); }
    bool Type(const std::string& keys) { return m_cKeypad.Type(keys); }
    // Waits until exactly n typed keys wait unread (so that one read takes them all).
    bool WaitKeysPending(int n, int timeoutMs = 20000) const;
    // Holds the display's thread, started, outside its reads for as long as the lock returned
    // is held: a child forked meanwhile inherits no lock of a thread's start or of a system call
    // under way (under qemu-arm the emulator's own).
    std::unique_lock<std::mutex> Still() const;

private:
    void Run();

    CSimDisplay m_cDisplay;
    CSimKeypad m_cKeypad;
    mutable std::mutex m_cMutex;
    mutable std::condition_variable m_cChanged;
    unsigned char m_ucNextMark = 0;
    bool m_fRunning = false;  // the thread has started
    std::atomic<bool> m_fStop{false};
    std::thread m_cThread;
};
