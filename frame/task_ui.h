#pragma once
// The user-interface process and the per-slot block it shares with the slot's process.

#include "analysis/analysis_info.h"
#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "frame/screen_mirror.h"
#include "remote/scrlogm.h"
#include "remote/scrsysarm.h"

#include <cstring>

struct SAMStatus;

// One shared-memory block per unit slot, built in place before the processes fork. Its parts
// hold plain pointers into the block (the log ring, the event group's semaphore, the script
// system's event group), valid in every process because the block is attached once, before the
// forks. Destroying it tears down, in this order, the script system, the log monitor and the
// semaphore.
struct STaskUIShared {
    static constexpr unsigned short cusLogBufferSize = 1024;
    // The three analysis records.
    enum EAnalysisInfo { eLiveInfo = 0, eEmptyChamberInfo = 1, eStandardInfo = 2 };

    STaskUIShared()
        : m_acAnalysisInfo(),
          m_cSemaphore(),
          // No console has claimed the slot: empty label; not in remote mode; cursor at 0.
          m_cScreen(),
          m_cLogMonitor(m_cSemaphore, m_acLogBuffer, cusLogBufferSize),
          m_cEvents(m_cSemaphore),
          m_cScriptSystem(m_cEvents, 1),
          m_aflStandardVolumes()
    {
        std::memset(m_cScreen.m_aszLines, ' ', sizeof m_cScreen.m_aszLines);
    }
    STaskUIShared(const STaskUIShared&) = delete;
    STaskUIShared& operator=(const STaskUIShared&) = delete;

    // The live operation, the last empty-chamber run, the last calibration-standard run.
    SSharedAnalysisInfo m_acAnalysisInfo[3];
    // Guards the log monitor and the event group.
    CSemaphore m_cSemaphore;
    STaskUIScreenData m_cScreen;
    // Carries the slot's start record for the PC's operation service.
    CScrLogMonitor m_cLogMonitor;
    alignas(4) char m_acLogBuffer[cusLogBufferSize];
    // The slot's script control events; the slot's process becomes the waiter.
    CEventGroup m_cEvents;
    CScrSystemArm m_cScriptSystem;
    // The calibration-standard volumes of the three inserts the slot's process uses now, for
    // the PC's calibration read.
    float m_aflStandardVolumes[3];
};

// GCC and Clang give the offsets of this non-standard-layout record as laid out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SSharedAnalysisInfo, m_cP1Trace) == sizeof(SSharedCollectedData));
static_assert(offsetof(STaskUIShared, m_acAnalysisInfo) == 0);
static_assert(offsetof(STaskUIShared, m_cSemaphore) == 3 * sizeof(SSharedAnalysisInfo));
static_assert(offsetof(STaskUIShared, m_cScreen) == offsetof(STaskUIShared, m_cSemaphore) + sizeof(CSemaphore));
static_assert(offsetof(STaskUIShared, m_cLogMonitor) > offsetof(STaskUIShared, m_cScreen));
static_assert(offsetof(STaskUIShared, m_acLogBuffer) > offsetof(STaskUIShared, m_cLogMonitor));
static_assert(offsetof(STaskUIShared, m_cEvents) == offsetof(STaskUIShared, m_acLogBuffer) + 1024);
static_assert(offsetof(STaskUIShared, m_cScriptSystem) > offsetof(STaskUIShared, m_cEvents));
static_assert(offsetof(STaskUIShared, m_aflStandardVolumes) ==
              offsetof(STaskUIShared, m_cScriptSystem) + sizeof(CScrSystemArm));
#pragma GCC diagnostic pop

// What the user-interface process gets of each slot.
struct STaskUIData {
    STaskUIShared* m_pShared;
    // Write end of the slot's screen pipe (non-blocking).
    int m_iScreenPipeWrite;
    SAMStatus* m_pAMStatus;
};
static_assert(offsetof(STaskUIData, m_pShared) == 0);
static_assert(offsetof(STaskUIData, m_iScreenPipeWrite) == sizeof(void*));
static_assert(offsetof(STaskUIData, m_pAMStatus) == 2 * sizeof(void*));
static_assert(sizeof(STaskUIData) == 3 * sizeof(void*));

// ---- The user-interface process ----------------------------------------------------------

#include "frame/physicalkeypad.h"
#include "frame/physicalscreen.h"
#include "frame/ready_wait.h"
#include "remote/cominitm.h"
#include "remote/commanum.h"
#include "remote/comoperm.h"
#include "remote/comdlink.h"
#include "remote/comphys.h"
#include "remote/comstartm.h"
#include "remote/scrcommtm.h"

#include <csignal>
#include <memory>
#include <sys/select.h>
#include <termios.h>
#include <vector>

// Set by SIGUSR2 from the chain process: from then on each label carries its unit digit.
extern volatile std::sig_atomic_t g_fTaskChainInitDone;
// Toggled by SIGWINCH from a unit-slot process testing the external serial port: the terminal
// inputs are read only while it is set.
extern volatile std::sig_atomic_t g_fCOMPortFree;

void TaskChainInitDone(int);
void TaskCOMPort(int);

// Puts every terminal input's settings and blocking flag back as found. Safe in a signal handler.
void RestoreTerminalInputs();

// A terminal input (standard input, the external serial port): raw, its bytes go to the shown
// slot's screen pipe; TAB and a digit 1-9 show that slot instead.
class CInputStream {
public:
    // Makes the descriptor blocking and its terminal raw; both are put back when it is destroyed
    // (and by RestoreTerminalInputs). An owned descriptor is closed then too.
    CInputStream(int fd, CPhysicalScreen& display, bool owned = false);
    ~CInputStream();
    CInputStream(const CInputStream&) = delete;
    CInputStream& operator=(const CInputStream&) = delete;

    // The screen pipes of the slots, so that bytes after a unit switch go to the slot now shown.
    void SetSlotPipes(const STaskUIData* slots, int count);
    // Left out while the serial-port test runs, and once the input ended or failed.
    void InitFDSet(fd_set* read) const;
    int MaxFD(int fd) const;
    bool CheckFDActivity(fd_set* ready, int pipe, bool remote);

    int GetFD() const { return m_iFD; }
    bool IsWatched() const { return m_fWatched; }

private:
    int m_iFD;
    bool m_fOwned;
    termios m_sSettings{};
    bool m_fHasSettings = false;
    int m_iFlags = -1;
    CPhysicalScreen& m_rDisplay;
    bool m_fTabSeen = false;
    bool m_fWatched;
    const STaskUIData* m_pSlots = nullptr;
    int m_iSlotCount = 0;
};

class CSerialStream : public CInputStream {
public:
    using CInputStream::CInputStream;
};

// Registers the slots whose consoles have written their labels and refreshes the labels.
void CheckForNewClients(const STaskUIData* slots, int count, CPhysicalScreen* display, CComOperBE* operation,
                        CPhysicalKeyPad* keypad, const CCommPhysicalTCP& link);

// The objects of the user-interface process, in the order of their construction, and one pass of
// its loop.
class CTaskUI {
public:
    // stdinFd is the process's standard input (0); tests give another descriptor.
    CTaskUI(const STaskUIData* slots, int count, int stdinFd);
    CTaskUI(const CTaskUI&) = delete;
    CTaskUI& operator=(const CTaskUI&) = delete;

    // Waits at most waitMs for input, routes it, runs the timers, and on every tenth pass copies
    // the shown slot to the display.
    void RunPass(int waitMs);

    CPhysicalScreen& Display() { return m_cDisplay; }
    CInputStream& StdIn() { return m_cStdIn; }
    CPhysicalKeyPad& KeyPad() { return m_cKeyPad; }
    CCommPhysicalTCP& Link() { return m_cLink; }
    CComOperBE& Operation() { return m_cOperation; }
    CScrCommTransportMass& ScriptChannel(int slot) { return *m_apScriptChannels[static_cast<std::size_t>(slot)]; }
    CSerialStream& Serial() { return m_cSerial; }
    unsigned long Passes() const { return m_ulPasses; }

private:
    int TargetPipe() const;

    const STaskUIData* m_pSlots;
    int m_iCount;
    CPhysicalScreen m_cDisplay;
    CInputStream m_cStdIn;
    CPhysicalKeyPad m_cKeyPad;
    CCommPhysicalTCP m_cLink;
    CCommDataLink m_cDataLink;
    CCommStartupMass m_cStartup;
    CComInitBE m_cInit;
    CComOperBE m_cOperation;
    CComManualBE m_cManual;
    std::vector<std::unique_ptr<CScrCommTransportMass>> m_apScriptChannels;
    CSerialStream m_cSerial;
    CReadyWait m_cWait;
    unsigned long m_ulPasses = 0;
};

// The body of the user-interface process; never returns.
[[noreturn]] void TaskUI(const STaskUIData* slots, int count);
