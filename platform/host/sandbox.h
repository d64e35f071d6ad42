#pragma once
// Host build only: the sandbox that stands in for the board. Tests and the simulated units use
// this; the system's code never does.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NPlatform::Host {

// Every fixed absolute path resolves under this root. Default: $QUORVEL_SANDBOX, else
// /tmp/quorvel-8537. A root of "/" or on the machine's /dev, /etc, /var, /opt, /mnt, /usr, /proc
// or /sys (also through a link) is refused: the program says so and exits with status 2.
void SetRoot(const std::string& root);
const std::string& Root();

// What a command stand-in was asked.
struct SCommandRecord {
    std::vector<std::string> m_aszArgv;
    bool m_fHasInput = false;
    std::string m_szInput;
};

std::vector<SCommandRecord> RecordedCommands();
void ClearRecordedCommands();

// The stand-in of the command with this base name (lpr, sendmail, ...) returns the status;
// 0 makes it succeed again.
void SetCommandStatus(const std::string& name, int status);
// What the stand-in writes to its standard output.
void SetCommandOutput(const std::string& name, const std::string& output);

// Seconds the sandbox's wall clock runs ahead of the machine's; shared by forked processes.
long ClockOffset();
void SetClockOffset(long seconds);

// Moves the monotonic clock on (tests of wrap and expiry without waiting); shared like the
// wall-clock offset.
void AdvanceMonotonic(long long us);
void ResetMonotonic();
// Stops the monotonic clock, so that only AdvanceMonotonic and the pauses move it.
void FreezeMonotonic(bool frozen);
bool MonotonicFrozen();

// Virtual time. While the monotonic clock is frozen, a pause the code asks for
// (NPlatform::SleepUs and BusyWaitUs, and so CTimer::SleepFor, BusyWaitUs, BusyWaitMs) takes no
// real time: it moves the frozen clock on by its length, is recorded, and then runs the pause
// hook. Stopwatches and one-shot timers count that clock, so they run on by the same step (a
// one-shot timer fires at the next Tick after the pauses that reach its expiry). Waits for
// input (select on a line or pipe) still take real time. Unfrozen, pauses are real and not
// recorded. The record and the hook belong to this process; the clock is shared with forked
// children.
enum class EPause { eSleep, eBusyWait };
struct SPause {
    EPause m_eKind;
    std::uint64_t m_ullUs;
    bool operator==(const SPause&) const = default;
};
std::vector<SPause> RecordedPauses();
// The recorded pauses' lengths in microseconds, in order, and their sum.
std::vector<std::uint64_t> RecordedPauseLengths();
std::uint64_t RecordedPauseTotalUs();
void ClearRecordedPauses();
// Runs after each recorded pause, on the thread that paused, with the clock already moved on
// (e.g. to step simulated units in lockstep). An empty function removes it.
void SetPauseHook(std::function<void()> hook);

// The input waits (NPlatform::WaitReadable) asked for while the clock was frozen: the time-out
// and whether input came. They took real time and did not move the clock.
struct SInputWait {
    std::uint64_t m_ullTimeoutUs;
    bool m_fReady;
    bool operator==(const SInputWait&) const = default;
};
std::vector<SInputWait> RecordedInputWaits();
void ClearRecordedInputWaits();

// Freezes the clock for its lifetime with an empty record and no hook; afterwards the clock
// runs again from the real one (offsets reset) and the record and hook are cleared.
class CVirtualTime {
public:
    CVirtualTime()
    {
        ResetMonotonic();
        ClearRecordedPauses();
        ClearRecordedInputWaits();
        SetPauseHook({});
        FreezeMonotonic(true);
    }
    ~CVirtualTime()
    {
        SetPauseHook({});
        ResetMonotonic();
        ClearRecordedPauses();
        ClearRecordedInputWaits();
    }
    CVirtualTime(const CVirtualTime&) = delete;
    CVirtualTime& operator=(const CVirtualTime&) = delete;
};

// The loopback port that the last OpenServerSocket of this type and board port got, in any
// process of the sandbox; -1 when none was opened.
int ServerPort(int type, int boardPort);

}  // namespace NPlatform::Host
