#pragma once
// The start-up process: the shared resources it makes before the first fork, the children it
// starts and the shut-down. Each step is a function of its own so that a test can run it in a
// process of its own, with stand-in process bodies.

#include "frame/am_ipc.h"
#include "frame/shared_setup.h"
#include "frame/task_chain.h"
#include "frame/task_control.h"
#include "frame/task_ui.h"

#include <sys/types.h>

constexpr int ciSlotCount = 6;

// What main makes before the first fork; -1 and null mark what is not made.
struct SSharedResources {
    struct SSlot {
        int m_aiScreenPipe[2] = {-1, -1};
        int m_aiModulePipe[2] = {-1, -1};
        int m_iSharedSegment = -1;
        STaskUIShared* m_pShared = nullptr;
        int m_iStatusSegment = -1;
        SAMStatus* m_pStatus = nullptr;
    };

    int m_iSetupSegment = -1;
    SSharedSetup* m_pSetup = nullptr;
    SSlot m_asSlots[ciSlotCount];
    STaskUIData m_asUIData[ciSlotCount] = {};
    STaskControlData m_asControlData[ciSlotCount] = {};
    STaskChainModule m_asModules[ciSlotCount] = {};
};

// Creates the common settings block, then per slot the screen pipe, the module pipe, the
// user-interface block and the unit status block (taken), fills the records handed to the
// processes and initialises the script vocabulary. On a failure it says why on standard
// output, removes whatever it made and returns false.
bool CreateSharedResources(SSharedResources& resources);

// Destroys the per-slot blocks, removes their segments and then the common settings block's;
// closes the pipes. Safe on a partly made set.
void RemoveSharedResources(SSharedResources& resources);

// The process bodies main starts; tests give stand-ins.
struct SProcessBodies {
    void (*m_pfnTaskUI)(const STaskUIData* data, int count);
    void (*m_pfnTaskChain)(const STaskChainModule* modules, const STaskControlData& first,
                           int count, int mainPid, int uiPid);
    void (*m_pfnTaskControl)(const STaskControlData& data, int uiPid);
};

// The children main has started, in the order of their start.
class CChildren {
public:
    static constexpr int ciMaximum = 2 + ciSlotCount;

    // Flushes standard output, forks and runs the body in the child, which never comes back
    // from here. The child's id, or -1 (nothing recorded) when the fork failed.
    template <typename Body>
    pid_t Start(Body body);
    // Reaps the children that have ended (without waiting); true when any had.
    bool ReapEnded();
    // SIGTERM, once, to each started child that has not ended.
    void SignalOthers();

    int Count() const { return m_iCount; }
    pid_t Pid(int index) const { return m_asChildren[index].m_iPid; }
    bool Ended(int index) const { return m_asChildren[index].m_fEnded; }

private:
    [[noreturn]] static void RunChild(void (*body)(void*), void* context);

    struct SChild {
        pid_t m_iPid = 0;
        bool m_fEnded = false;
        bool m_fSignalled = false;
    };
    SChild m_asChildren[ciMaximum];
    int m_iCount = 0;

    pid_t Fork(void (*body)(void*), void* context);
};

template <typename Body>
pid_t CChildren::Start(Body body)
{
    return Fork([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

// main's signal handling: SIGUSR1 (units found), SIGCHLD (a child ended) and SIGTERM, SIGINT and
// SIGHUP (end the program) only set flags. The signals stay blocked except while main waits, so
// none is lost between testing the flags and sleeping.
void InstallStartupSignals();
// Puts back the signal mask and dispositions main had before; each child calls it first.
void RestoreStartupSignals();
// Sleeps until the units are found (with the first argument) or the program must end; true
// when the units were found and nothing has ended.
bool WaitForUnits();
// Sleeps until a child ends or the program must end.
void WaitForEnd();

// The whole start-up process: steps 1 to 11 and the shut-down. 0 after a shut-down, 1 when the
// start-up failed (said why, nothing left, nothing but our own children signalled).
int RunStartup(const SProcessBodies& bodies);
void IPCInitDoneHandler(int);
