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

// A job the lpr stand-in accepted: the queue (the -P value), the arguments between the program
// and the file, the file's path (empty for standard input) and its bytes at the call. Without
// a status set it keeps the job (deleting the file under -r, as lpr does); with a status set,
// or a file it cannot read, it keeps and deletes nothing and returns non-zero. Jobs of forked
// processes are seen.
struct SPrintJob {
    std::string m_szQueue;
    std::vector<std::string> m_aszOptions;
    std::string m_szPath;
    std::string m_szContent;
};
std::vector<SPrintJob> RecordedPrintJobs();
void ClearRecordedPrintJobs();

// What the ifup and ifdown stand-ins found at each call: the sandbox's /etc/network/interfaces.
struct SInterfacesRecord {
    std::string m_szCommand;  // "ifup" or "ifdown"
    bool m_fPresent = false;
    std::string m_szContent;
};
std::vector<SInterfacesRecord> RecordedInterfacesFiles();
void ClearRecordedInterfacesFiles();

// The modem lines ReadModemLines reports for the port at that fixed path, once it could open
// the port; a negative value forgets them, and the port's own lines are asked again.
void SetModemLines(const std::string& fixedPath, int bits);

}  // namespace NPlatform::Host
