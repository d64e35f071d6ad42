#pragma once
// Host build only: the sandbox that stands in for the board. Tests and the simulated units use
// this; the system's code never does.

#include <string>
#include <vector>

namespace NPlatform::Host {

// Every fixed absolute path resolves under this root. Default: $QUORVEL_SANDBOX, else
// /tmp/quorvel-8537.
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
// Stops the monotonic clock, so that only AdvanceMonotonic moves it (no waits may run meanwhile).
void FreezeMonotonic(bool frozen);

// The loopback port that the last OpenServerSocket of this type and board port got, in any
// process of the sandbox; -1 when none was opened.
int ServerPort(int type, int boardPort);

}  // namespace NPlatform::Host
