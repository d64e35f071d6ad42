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
    long long m_llMadeNs = 0;  // when it was asked: the machine's calendar time, nanoseconds
};

std::vector<SCommandRecord> RecordedCommands();
void ClearRecordedCommands();

// The stand-in of the command with this base name (lpr, sendmail, ...) returns the status;
// 0 makes it succeed again.
void SetCommandStatus(const std::string& name, int status);
// What the stand-in writes to its standard output.
void SetCommandOutput(const std::string& name, const std::string& output);

// Whether SyncToStorage reaches the disk (the default). Fuzz targets replace files thousands of
// times a second and turn it off: a sync then succeeds at once. This process only.
void SetStorageSyncs(bool on);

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

// The run's time scale: program seconds per real second while the clock runs (default 1). The
// monotonic clock runs that much faster, and every pause and input wait takes its length
// divided by it; the wall clock stays the machine's. Taken at start from $QUORVEL_TIME_SCALE
// (a positive number up to 1000; anything else ends the program with status 2) and shared
// with forked children; SetTimeScale is for a test's process, before it forks or times.
double TimeScale();
void SetTimeScale(double scale);
// The scale of the text, or 0 when it is none.
double ParseTimeScale(const char* text);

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
// Also records the pauses taken in real time, while the clock runs (lengths as asked, not as
// taken), without the hooks: a run in real time can then be set against the waits it asked for.
void RecordRealPauses(bool on);
// Runs after each recorded pause, on the thread that paused, with the clock already moved on
// (e.g. to step simulated units in lockstep). An empty function removes it.
void SetPauseHook(std::function<void()> hook);
// Runs before each pause that will be recorded, on the thread that pauses, with the clock not
// yet moved (e.g. to let simulated units take what was sent at the time it was sent). A pause
// inside it runs it again: it must allow for that. An empty function removes it.
void SetBeforePauseHook(std::function<void()> hook);

// The input waits (NPlatform::WaitReadable) asked for while the clock was frozen: the time-out
// and whether input came. They took real time and did not move the clock.
struct SInputWait {
    std::uint64_t m_ullTimeoutUs;
    bool m_fReady;
    bool operator==(const SInputWait&) const = default;
};
std::vector<SInputWait> RecordedInputWaits();
void ClearRecordedInputWaits();

// Freezes the clock for its lifetime with an empty record and no hooks; afterwards the clock
// runs again from the real one (offsets reset) and the record and hooks are cleared.
class CVirtualTime {
public:
    CVirtualTime()
    {
        ResetMonotonic();
        ClearRecordedPauses();
        ClearRecordedInputWaits();
        SetPauseHook({});
        SetBeforePauseHook({});
        FreezeMonotonic(true);
    }
    ~CVirtualTime()
    {
        SetPauseHook({});
        SetBeforePauseHook({});
        ResetMonotonic();
        ClearRecordedPauses();
        ClearRecordedInputWaits();
    }
    CVirtualTime(const CVirtualTime&) = delete;
    CVirtualTime& operator=(const CVirtualTime&) = delete;
};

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
    long long m_llMadeNs = 0;  // when it was taken: the machine's calendar time, nanoseconds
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

// The loopback port that the last OpenServerSocket of this type and board port got, in any
// process of the sandbox; -1 when none was opened.
int ServerPort(int type, int boardPort);
// The same in the sandbox at another root (a program run on it, seen from outside).
int ServerPort(const std::string& root, int type, int boardPort);

// The simulated USB stick: a real directory standing in for its file system on the device at the
// fixed path. While it is in, the sandbox's /dev/sda and the device exist, and a mount of that
// device as "vfat" on /mnt/usb makes /mnt/usb a link to the directory (EBUSY while mounted,
// EINVAL for another device or type, ENOENT without a device); an unmount puts an empty
// directory back (EINVAL when nothing is mounted). Each call is recorded as a command
// ({"mount", device, mount point, type, "MS_SYNCHRONOUS"|"0"}, {"umount", mount point,
// "MNT_FORCE"|"0"}), and SetCommandStatus("mount"|"umount", e) fails it with e. Shared by forked
// processes and other programs on the same root.
void InsertStick(const std::string& realDirectory, const std::string& fixedDevice = "/dev/sda1");
void RemoveStick();
bool StickInserted();

// Makes this process behave as the board would towards the unit application stand-in (false),
// or as the host build does (true, the default).
void SetUnitsSimulated(bool simulated);

}  // namespace NPlatform::Host

namespace NPlatform::Host {

// The n-th call from now of the creation kind fails with the error (n = 1: the next one); 0
// makes them succeed again. Counted in this process only.
enum class ECreation { eFork, ePipe, eSegment, eAttach };
void FailNthCreation(ECreation kind, int n, int error = 0);

}  // namespace NPlatform::Host

namespace NPlatform::Host {

// Lays out the board's directories under the sandbox root with a first configuration: eth0
// static at 192.168.77.101 / 255.255.254.0 (and ifconfig's stand-in reporting it), a mail-relay
// file, a boot-loader version file and the access codes (owner only). Files already there are
// kept. False when the tree could not be made.
bool MakeBoardTree();

// What MakeBoardTree writes first.
constexpr const char* cszBoardAddress = "192.168.77.101";
constexpr const char* cszBoardMask = "255.255.254.0";
constexpr const char* cszBoardBroadcast = "192.168.77.255";
constexpr const char* cszBootLoaderVersion = "8537 BOOT V1.03";
// The access codes of the service and quality-test modes.
constexpr const char* cszServiceCode = "295-318-276";
constexpr const char* cszQualityTestCode = "42-93-58";

}  // namespace NPlatform::Host

namespace NPlatform::Host {

// The live (not ended) children of a process, from /proc, in the order they were forked.
std::vector<int> ChildProcesses(int parent);
// The live processes of a process group, from /proc.
std::vector<int> GroupProcesses(int group);
// A /proc file read whole with plain reads (a stream throws when its process ends meanwhile);
// empty when it cannot be read.
std::string ReadProcFile(const std::string& path);

// The System V objects of this namespace as /proc/sysvipc lists them.
enum class ESysVTable { eSemaphores, eSharedMemory };

struct SSysVObject {
    long m_lKey = 0;
    int m_iId = -1;
    // 0 where unknown: the tables give no creator for semaphore sets, and their last operation
    // is asked of the kernel (SysVObjects), not read from the table.
    int m_iCreator = 0;
    int m_iLastOperation = 0;
    long long m_llCreatedS = 0;  // the last change of its permissions, which creation is
};

// The objects of a table as the kernel prints it: the heading names the columns, each line
// after it one object. Lines that are not whole (too few fields, a field not a number, one
// out of range) are left out.
std::vector<SSysVObject> ParseSysVTable(const std::string& text, ESysVTable table);
// The objects of the table of this namespace now; a semaphore set's last operation is that
// of its first semaphore.
std::vector<SSysVObject> SysVObjects(ESysVTable table);
// Removes the object; false when it is gone already or may not be removed.
bool RemoveSysVObject(ESysVTable table, int id);

}  // namespace NPlatform::Host
