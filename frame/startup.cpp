#include "frame/startup.h"

#include "frame/bootctrl.h"
#include "frame/screen_pipe.h"
#include "platform/platform.h"
#include "remote/scr8537m.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const cszAppVersion = "8537 V2.01 Sep 17 2018";

// A segment made, attached and registered in the resources; null (and said why) on failure.
void* MakeSegment(std::size_t size, int& id, const char* what, int slot)
{
    id = NPlatform::CreateSharedSegment(size);
    void* address = id < 0 ? nullptr : NPlatform::AttachSharedSegment(id);
    if (address == nullptr) {
        const int error = errno;
        if (slot < 0)
            std::cout << "Shared Memory Failed on " << what << ": " << error << std::endl;
        else
            std::cout << "Shared Memory Failed on " << what << "(" << slot << "): " << error
                      << std::endl;
    }
    return address;
}

void ReportPipe(const char* which, int slot)
{
    const int error = errno;
    std::cout << "Pipe Failed on " << which << "(" << slot << "): " << error << std::endl;
}

bool CreateSlot(SSharedResources& resources, int slot)
{
    SSharedResources::SSlot& made = resources.m_asSlots[slot];
    if (!MakeScreenPipe(made.m_aiScreenPipe)) {
        made.m_aiScreenPipe[0] = made.m_aiScreenPipe[1] = -1;
        ReportPipe("screen", slot);
        return false;
    }
    if (!NPlatform::MakePipe(made.m_aiModulePipe)) {
        made.m_aiModulePipe[0] = made.m_aiModulePipe[1] = -1;
        ReportPipe("module", slot);
        return false;
    }
    void* shared = MakeSegment(sizeof(STaskUIShared), made.m_iSharedSegment, "unit", slot);
    if (shared == nullptr) return false;
    made.m_pShared = new (shared) STaskUIShared;

    void* status = MakeSegment(sizeof(SAMStatus), made.m_iStatusSegment, "status", slot);
    if (status == nullptr) return false;
    // A new block is zero, which is the state, serial number and flags cleared; the chain
    // process releases the semaphore once it has filled the block.
    made.m_pStatus = new (status) SAMStatus;
    made.m_pStatus->m_cSemaphore.Obtain();

    resources.m_asUIData[slot] = STaskUIData{made.m_pShared, made.m_aiScreenPipe[1], made.m_pStatus};
    resources.m_asControlData[slot] =
        STaskControlData{slot,           made.m_aiScreenPipe[0], made.m_aiModulePipe[1],
                         made.m_pShared, made.m_pStatus,         resources.m_pSetup};
    resources.m_asModules[slot] = STaskChainModule{made.m_aiModulePipe[0], made.m_pStatus};
    return true;
}

void Close(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

bool CreateSharedResources(SSharedResources& resources)
{
    void* setup = MakeSegment(sizeof(SSharedSetup), resources.m_iSetupSegment, "setup", -1);
    if (setup == nullptr) {
        RemoveSharedResources(resources);
        return false;
    }
    resources.m_pSetup = new (setup) SSharedSetup;
    for (int slot = 0; slot < ciSlotCount; ++slot) {
        if (!CreateSlot(resources, slot)) {
            RemoveSharedResources(resources);
            return false;
        }
    }
    CScrScript8537::Init();
    return true;
}

void RemoveSharedResources(SSharedResources& resources)
{
    for (SSharedResources::SSlot& slot : resources.m_asSlots) {
        // The block's destructor ends the script system, then the log monitor, then the
        // semaphore; the unit status block's semaphore goes next.
        if (slot.m_pShared != nullptr) slot.m_pShared->~STaskUIShared();
        if (slot.m_pStatus != nullptr) slot.m_pStatus->~SAMStatus();
        if (slot.m_iStatusSegment >= 0 || slot.m_pStatus != nullptr)
            NPlatform::RemoveSharedSegment(slot.m_iStatusSegment, slot.m_pStatus);
        if (slot.m_iSharedSegment >= 0 || slot.m_pShared != nullptr)
            NPlatform::RemoveSharedSegment(slot.m_iSharedSegment, slot.m_pShared);
        slot.m_iStatusSegment = slot.m_iSharedSegment = -1;
        slot.m_pStatus = nullptr;
        slot.m_pShared = nullptr;
        for (int& fd : slot.m_aiScreenPipe) Close(fd);
        for (int& fd : slot.m_aiModulePipe) Close(fd);
    }
    if (resources.m_iSetupSegment >= 0 || resources.m_pSetup != nullptr)
        NPlatform::RemoveSharedSegment(resources.m_iSetupSegment, resources.m_pSetup);
    resources.m_iSetupSegment = -1;
    resources.m_pSetup = nullptr;
}

// --- Children -----------------------------------------------------------------------------

pid_t CChildren::Fork(void (*body)(void*), void* context)
{
    if (m_iCount >= ciMaximum) {
        errno = EAGAIN;
        return -1;
    }
    // What is buffered would otherwise be written once more by the child.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t pid = NPlatform::Fork();
    if (pid == 0) RunChild(body, context);
    if (pid > 0) m_asChildren[m_iCount++] = SChild{pid, false, false};
    return pid;
}

void CChildren::RunChild(void (*body)(void*), void* context)
{
    RestoreStartupSignals();
    body(context);
    // A body never returns; one that did would run on into main and start children of its
    // own. Not an assertion, which a release build leaves out.
    std::abort();
}

bool CChildren::ReapEnded()
{
    bool any = false;
    for (int index = 0; index < m_iCount; ++index) {
        SChild& child = m_asChildren[index];
        if (child.m_fEnded) continue;
        // Left unreaped: main ends soon after, and whoever started main can see the status.
        siginfo_t info = {};
        if (::waitid(P_PID, static_cast<id_t>(child.m_iPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child.m_iPid) {
            child.m_fEnded = true;
            any = true;
        }
    }
    return any;
}

void CChildren::SignalOthers()
{
    ReapEnded();
    for (int index = 0; index < m_iCount; ++index) {
        SChild& child = m_asChildren[index];
        if (child.m_fEnded || child.m_fSignalled || child.m_iPid <= 0) continue;
        ::kill(child.m_iPid, SIGTERM);
        // A stopped child would keep the SIGTERM pending for good, attached to the segments.
        ::kill(child.m_iPid, SIGCONT);
        child.m_fSignalled = true;
    }
}

// --- Signals ------------------------------------------------------------------------------

namespace {

volatile sig_atomic_t g_fIPCInitDoneFlag = 0;
volatile sig_atomic_t g_fChildEnded = 0;
volatile sig_atomic_t g_fEndRequested = 0;

constexpr int caiHandled[] = {SIGUSR1, SIGCHLD, SIGTERM, SIGINT, SIGHUP};
struct sigaction g_asPrevious[std::size(caiHandled)];
sigset_t g_sPreviousMask;
sigset_t g_sWaitMask;
bool g_fInstalled = false;

void ChildEndedHandler(int) { g_fChildEnded = 1; }
void EndRequestedHandler(int) { g_fEndRequested = 1; }

}  // namespace

void IPCInitDoneHandler(int) { g_fIPCInitDoneFlag = 1; }

void InstallStartupSignals()
{
    g_fIPCInitDoneFlag = 0;
    g_fChildEnded = 0;
    g_fEndRequested = 0;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : caiHandled) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &g_sPreviousMask);
    g_sWaitMask = g_sPreviousMask;
    for (int signal : caiHandled) sigdelset(&g_sWaitMask, signal);

    for (std::size_t index = 0; index < std::size(caiHandled); ++index) {
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        switch (caiHandled[index]) {
        case SIGUSR1: action.sa_handler = IPCInitDoneHandler; break;
        case SIGCHLD: action.sa_handler = ChildEndedHandler; break;
        default: action.sa_handler = EndRequestedHandler; break;
        }
        action.sa_flags = SA_RESTART;
        // A child stopped or continued has not ended.
        if (caiHandled[index] == SIGCHLD) action.sa_flags |= SA_NOCLDSTOP;
        sigaction(caiHandled[index], &action, &g_asPrevious[index]);
    }
    g_fInstalled = true;
}

void RestoreStartupSignals()
{
    if (!g_fInstalled) return;
    for (std::size_t index = 0; index < std::size(caiHandled); ++index)
        sigaction(caiHandled[index], &g_asPrevious[index], nullptr);
    sigprocmask(SIG_SETMASK, &g_sPreviousMask, nullptr);
    g_fInstalled = false;
}

namespace {

// A SIGCHLD counts only once a child has ended (or none is left): an emulated process may get
// it for a stopped child too, whatever SA_NOCLDSTOP asked. The signals are blocked here, so a
// child ending after the look still wakes the next wait.
bool AChildEnded()
{
    if (!g_fChildEnded) return false;
    siginfo_t info = {};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return true;
    g_fChildEnded = 0;
    return false;
}

}  // namespace

bool WaitForUnits()
{
    while (!g_fIPCInitDoneFlag && !AChildEnded() && !g_fEndRequested) sigsuspend(&g_sWaitMask);
    return g_fIPCInitDoneFlag && !AChildEnded() && !g_fEndRequested;
}

void WaitForEnd()
{
    while (!AChildEnded() && !g_fEndRequested) sigsuspend(&g_sWaitMask);
}

// --- The start-up process -----------------------------------------------------------------

namespace {

int FailedFork(const char* what, CChildren& children, SSharedResources& resources)
{
    const int error = errno;
    std::cout << "Fork Failed on " << what << ": " << error << std::endl;
    children.SignalOthers();
    RemoveSharedResources(resources);
    RestoreStartupSignals();
    return 1;
}

}  // namespace

int RunStartup(const SProcessBodies& bodies)
{
    const int mainPid = static_cast<int>(::getpid());
    InstallStartupSignals();
    CBootControl::SetAppVersion(cszAppVersion);

    static SSharedResources resources;
    resources = SSharedResources{};
    if (!CreateSharedResources(resources)) {
        RestoreStartupSignals();
        return 1;
    }

    CChildren children;
    const pid_t uiPid = children.Start([&] { bodies.m_pfnTaskUI(resources.m_asUIData, ciSlotCount); });
    if (uiPid < 0) return FailedFork("TaskUI", children, resources);
    const pid_t chainPid = children.Start([&] {
        bodies.m_pfnTaskChain(resources.m_asModules, resources.m_asControlData[0], ciSlotCount,
                              mainPid, static_cast<int>(uiPid));
    });
    if (chainPid < 0) return FailedFork("TaskChain", children, resources);

    if (WaitForUnits()) {
        for (int slot = 0; slot < ciSlotCount; ++slot) {
            const pid_t pid = children.Start([&] {
                bodies.m_pfnTaskControl(resources.m_asControlData[slot], static_cast<int>(uiPid));
            });
            if (pid < 0) return FailedFork("TaskControl", children, resources);
        }
        WaitForEnd();
    }

    children.SignalOthers();
    RemoveSharedResources(resources);
    RestoreStartupSignals();
    return 0;
}
