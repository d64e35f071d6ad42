#pragma once
// The seam to the controller board. The system's code names the board's fixed paths, clocks and
// commands as the board knows them and reaches them only through these functions.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace NPlatform {

// Where a fixed absolute path of the system (/dev/..., /var/opt/lib/..., /etc/...) really is.
std::string Path(const std::string& fixedPath);

// True when the device or file at the fixed path is there.
bool DevicePresent(const std::string& fixedPath);

// The wall clock: dates, file times and time stamps.
timespec WallClock();
time_t WallTime();

// Sets the wall clock to the given calendar seconds; false when the system refused.
bool SetWallClock(time_t seconds);

// A clock that setting the date does not move: stopwatches, time-outs and one-shot timers.
std::uint32_t MonotonicMs();
std::uint64_t MonotonicUs();

// Runs a program with an argument vector (no shell); argv[0] is the program's fixed path.
// The optional input is written to its standard input; the optional output receives its
// standard output. Returns the exit status, or -1 when the program could not be run.
int RunCommand(const std::vector<std::string>& argv, const std::string* input = nullptr,
               std::string* output = nullptr);

// Fixed pauses. Every wait of a set length goes through these, never straight to the system, so
// that the host build can run them in virtual time. SleepUs gives the processor up; BusyWaitUs
// holds it (pauses of a few milliseconds that must not be stretched by the scheduler).
void SleepUs(std::uint64_t us);
void BusyWaitUs(std::uint64_t us);

// Waits up to the time-out, in real time, until the descriptor has input; true when it has.
// Waits for a peer are never virtual (the peer runs in real time), but the host build records
// the time-outs asked for while the clock is frozen.
bool WaitReadable(int fd, std::uint64_t timeoutUs);

// The real time-out, in milliseconds, of a wait the program asks for in its own milliseconds,
// for the few waits that call the system directly (poll, epoll_wait). The same on the board; a
// negative time-out (wait for ever) and 0 stay as they are.
int RealWaitMs(int programMs);

// True on the controller board itself, where the fixed paths are the devices; false in a
// sandbox, where a missing device is not yet made rather than broken.
bool OnBoard();

// Flushes what was written through the descriptor (a file's data, or a directory's entries) to
// storage, as a file replaced whole needs around its rename. True when it reached storage.
bool SyncToStorage(int fd);

// Makes every missing directory along a real path (as Path() gives it, or one of the machine's
// own that the host build uses), the last part included; MakeParentDirectories stops before the
// last part. Parts that exist are left as they are. False when a part could not be made.
bool MakeDirectories(const std::string& realPath);
bool MakeParentDirectories(const std::string& realPath);

// Reads the modem-line bits (TIOCM_*) of the serial port at the fixed path: opens it read-only,
// without waiting and without becoming its controlling terminal, asks, closes. False when a
// step fails.
bool ReadModemLines(const std::string& fixedPath, int& bits);

// Opens a socket of the type (SOCK_STREAM or SOCK_DGRAM) bound to the board's port; a stream
// socket gets SO_REUSEADDR and is left for the caller to listen on. The board binds any local
// address. The host binds 127.0.0.1 on a free port instead and records it in the sandbox
// (NPlatform::Host::ServerPort). Returns the descriptor, or -1.
int OpenServerSocket(int type, int boardPort);

// Mounts the device at the fixed path on the fixed mount point (mount data empty) and takes it
// off again. 0 or the error number. The host build never really mounts: its USB stick is a
// directory standing in (NPlatform::Host::InsertStick).
int Mount(const std::string& fixedDevice, const std::string& fixedMountPoint, const std::string& fsType,
          unsigned long flags);
int Unmount(const std::string& fixedMountPoint, int flags);

// True where the analyzer units are simulated (the host build): only there may the stand-in of
// the unit application be loaded into a unit.
bool UnitsAreSimulated();

}  // namespace NPlatform

#include <cstddef>

namespace NPlatform {

// Process, pipe and shared-memory creation as the system's processes are built. The host build
// can be told to fail the n-th call of each (NPlatform::Host::FailNthCreation).
// As fork(): 0 in the child, the child's id in the parent, -1 with errno set.
int Fork();
// As pipe(): fds[0] reads, fds[1] writes; false with errno set.
bool MakePipe(int fds[2]);
// A new private System V segment of the size, owner read and write only; -1 with errno set.
int CreateSharedSegment(std::size_t size);
// Attaches a segment; null with errno set.
void* AttachSharedSegment(int id);
// Marks a segment for removal (freed once the last process detaches) and detaches it here.
void RemoveSharedSegment(int id, void* attached);

}  // namespace NPlatform
