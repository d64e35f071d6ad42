// The start-up process in a process of its own (with its own System V namespace, so that what it
// leaves is seen exactly): the shared resources' first state, creation failures, the children's
// start order and the shut-down, with stand-in process bodies.

#include "frame/startup.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ciSkip = 77;

int ObjectCount(NPlatform::Host::ESysVTable table)
{
    return static_cast<int>(NPlatform::Host::SysVObjects(table).size());
}

// The id after which the kernel starts again from the lowest free one.
long PidLimit()
{
    std::ifstream in("/proc/sys/kernel/pid_max");
    long limit = 0;
    in >> limit;
    return limit > 0 ? limit : 32768;
}

bool FdOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0; }

// Runs the body in a child with a System V namespace of its own and returns its exit status,
// ciSkip when no namespace can be had. The child's failures are reported by its exit status.
template <typename Body>
int InOwnNamespace(Body body)
{
    std::cout.flush();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWIPC) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWIPC) != 0)
            ::_exit(ciSkip);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#define EXPECT_CHILD_PASSES(status)                              \
    do {                                                         \
        const int childStatus = (status);                        \
        if (childStatus == ciSkip) GTEST_SKIP() << "no namespace"; \
        EXPECT_EQ(childStatus, 0);                               \
    } while (0)

// Standard output of this process into a file, read back by Take.
class CCapturedOutput {
public:
    CCapturedOutput()
    {
        std::fflush(stdout);
        m_iFile = ::memfd_create("stdout", 0);
        m_iSaved = ::dup(1);
        ::dup2(m_iFile, 1);
    }
    ~CCapturedOutput() { Restore(); }
    std::string Take()
    {
        Restore();
        std::string text;
        char buffer[512];
        ::lseek(m_iFile, 0, SEEK_SET);
        ssize_t got;
        while ((got = ::read(m_iFile, buffer, sizeof buffer)) > 0) text.append(buffer, got);
        return text;
    }

private:
    void Restore()
    {
        if (m_iSaved < 0) return;
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(m_iSaved, 1);
        ::close(m_iSaved);
        m_iSaved = -1;
    }
    int m_iFile = -1;
    int m_iSaved = -1;
};

class StartupTest : public SandboxTest {};

TEST_F(StartupTest, SharedResourcesStartAsTheProcessesExpect)
{
    EXPECT_CHILD_PASSES(InOwnNamespace([] {
        SSharedResources resources;
        ASSERT_TRUE(CreateSharedResources(resources));
        EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSharedMemory), 1 + 2 * ciSlotCount);

        const SSharedSetup& setup = *resources.m_pSetup;
        EXPECT_EQ(setup.m_cCommonSettings.m_szEMailAddress[0], '\0');
        EXPECT_EQ(setup.m_cCommonSettings.m_tBaudRate, NNamedValues::eBaud9600);
        EXPECT_EQ(setup.m_cCommonSettings.m_tLanguage, NNamedValues::eLanguageEnglish);
        EXPECT_EQ(setup.m_cCommonSettings.m_tSampleSizeUnit, NNamedValues::eSampleSizeUnitCm);

        std::vector<int> fds;
        for (int slot = 0; slot < ciSlotCount; ++slot) {
            SCOPED_TRACE(slot);
            const STaskUIShared& shared = *resources.m_asSlots[slot].m_pShared;
            EXPECT_EQ(shared.m_cScreen.m_szLabel[0], '\0');
            EXPECT_EQ(std::string(&shared.m_cScreen.m_aszLines[0][0], 60), std::string(60, ' '));
            for (const SSharedAnalysisInfo& info : shared.m_acAnalysisInfo)
                EXPECT_EQ(info.m_eOperation, SSharedCollectedData::ciOperationNone);
            const SAMStatus& status = *resources.m_asSlots[slot].m_pStatus;
            EXPECT_EQ(status.m_iState, eAMUnknown);
            EXPECT_EQ(status.m_szSerialNumber[0], '\0');
            EXPECT_EQ(::semctl(status.m_cSemaphore.Id(), 0, GETVAL), 0) << "taken";

            const STaskUIData& ui = resources.m_asUIData[slot];
            const STaskControlData& control = resources.m_asControlData[slot];
            const STaskChainModule& module = resources.m_asModules[slot];
            EXPECT_EQ(ui.m_pShared, &shared);
            EXPECT_EQ(ui.m_pAMStatus, &status);
            EXPECT_EQ(control.m_iSlot, slot);
            EXPECT_EQ(control.m_pShared, &shared);
            EXPECT_EQ(control.m_pAMStatus, &status);
            EXPECT_EQ(control.m_pSharedSetup, &setup);
            EXPECT_EQ(module.m_pAMStatus, &status);
            // The screen pipe's writer never blocks; every other end does.
            EXPECT_TRUE(::fcntl(ui.m_iScreenPipeWrite, F_GETFL) & O_NONBLOCK);
            EXPECT_FALSE(::fcntl(control.m_iScreenPipeRead, F_GETFL) & O_NONBLOCK);
            EXPECT_FALSE(::fcntl(control.m_iModulePipeWrite, F_GETFL) & O_NONBLOCK);
            EXPECT_FALSE(::fcntl(module.m_iModulePipeRead, F_GETFL) & O_NONBLOCK);
            ASSERT_EQ(::write(ui.m_iScreenPipeWrite, "k", 1), 1);
            char key = 0;
            ASSERT_EQ(::read(control.m_iScreenPipeRead, &key, 1), 1);
            EXPECT_EQ(key, 'k');
            ASSERT_EQ(::write(control.m_iModulePipeWrite, "m", 1), 1);
            ASSERT_EQ(::read(module.m_iModulePipeRead, &key, 1), 1);
            EXPECT_EQ(key, 'm');
            fds.insert(fds.end(), {ui.m_iScreenPipeWrite, control.m_iScreenPipeRead,
                                   control.m_iModulePipeWrite, module.m_iModulePipeRead});
        }

        RemoveSharedResources(resources);
        EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSharedMemory), 0);
        EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSemaphores), 0);
        for (int fd : fds) EXPECT_FALSE(FdOpen(fd)) << fd;
    }));
}

struct SCreationFailure {
    NPlatform::Host::ECreation m_eKind;
    int m_iNth;
    const char* m_pszMessage;
};

class CreationFailureTest : public StartupTest,
                            public ::testing::WithParamInterface<SCreationFailure> {};

TEST_P(CreationFailureTest, SaysWhyAndLeavesNothing)
{
    const SCreationFailure failure = GetParam();
    EXPECT_CHILD_PASSES(InOwnNamespace([&] {
        CCapturedOutput output;
        const int firstFree = ::dup(0);
        ::close(firstFree);
        NPlatform::Host::FailNthCreation(failure.m_eKind, failure.m_iNth, EMFILE);
        SSharedResources resources;
        const bool made = CreateSharedResources(resources);
        const int nextFree = ::dup(0);
        ::close(nextFree);
        const std::string said = output.Take();
        EXPECT_FALSE(made);
        EXPECT_EQ(said, failure.m_pszMessage);
        EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSharedMemory), 0);
        EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSemaphores), 0);
        EXPECT_EQ(nextFree, firstFree) << "a pipe end is left open";
    }));
}

using NPlatform::Host::ECreation;
INSTANTIATE_TEST_SUITE_P(
    EachKindAndPlace, CreationFailureTest,
    ::testing::Values(SCreationFailure{ECreation::ePipe, 1, "Pipe Failed on screen(0): 24\n"},
                      SCreationFailure{ECreation::ePipe, 2, "Pipe Failed on module(0): 24\n"},
                      SCreationFailure{ECreation::ePipe, 12, "Pipe Failed on module(5): 24\n"},
                      SCreationFailure{ECreation::eSegment, 1, "Shared Memory Failed on setup: 24\n"},
                      SCreationFailure{ECreation::eSegment, 2, "Shared Memory Failed on unit(0): 24\n"},
                      SCreationFailure{ECreation::eSegment, 13, "Shared Memory Failed on status(5): 24\n"},
                      SCreationFailure{ECreation::eAttach, 1, "Shared Memory Failed on setup: 24\n"},
                      SCreationFailure{ECreation::eAttach, 7, "Shared Memory Failed on status(2): 24\n"}));

// --- The start-up process with stand-in bodies ---------------------------------------------

// Each stand-in writes one line ("<role> <pid>") to this pipe when it starts.
int g_iReport = -1;
// How the stand-ins behave in a test.
enum class EEnd { eNone, eUIEnds, eControlReturns };
EEnd g_eEnd = EEnd::eNone;
bool g_fUnitsFound = true;

// The one that ends waits for this pipe, written by the last to start, so that every start line
// is written first.
int g_aiGo[2] = {-1, -1};

// Starts with SIGTERM blocked (the mask main had), so that the line is written before a SIGTERM
// of the shut-down can end it.
void Report(const std::string& role)
{
    const std::string line = role + " " + std::to_string(::getpid()) + "\n";
    (void)!::write(g_iReport, line.data(), line.size());
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
}

void Go() { (void)!::write(g_aiGo[1], "g", 1); }
void AwaitGo()
{
    char go;
    (void)!::read(g_aiGo[0], &go, 1);
}

[[noreturn]] void Forever()
{
    for (;;) ::pause();
}

void StandInUI(const STaskUIData*, int count)
{
    Report("ui" + std::to_string(count));
    if (g_eEnd == EEnd::eUIEnds) {
        AwaitGo();
        ::_exit(255);
    }
    Forever();
}

void StandInChain(const STaskChainModule*, const STaskControlData& first, int count, int mainPid,
                  int)
{
    Report("chain" + std::to_string(count) + "/" + std::to_string(first.m_iSlot));
    if (g_eEnd == EEnd::eUIEnds) Go();
    if (g_fUnitsFound) ::kill(mainPid, SIGUSR1);
    Forever();
}

void StandInControl(const STaskControlData& data, int)
{
    Report("control" + std::to_string(data.m_iSlot));
    if (g_eEnd == EEnd::eControlReturns && data.m_iSlot == 5) Go();
    // A body that returns: the guard must end the process even in a release build.
    if (g_eEnd == EEnd::eControlReturns && data.m_iSlot == 3) {
        AwaitGo();
        return;
    }
    Forever();
}

const SProcessBodies csStandIns = {StandInUI, StandInChain, StandInControl};

struct SRun {
    int m_iResult = -1;
    std::string m_szOutput;
    std::vector<std::string> m_aszStarted;  // roles in the order of their start
    std::map<std::string, int> m_aiEndSignal;  // role -> signal that ended it, 0 for an exit
    bool m_fSentinelUntouched = false;
};

using Action = void (*)(pid_t mainPid, const std::map<std::string, pid_t>& started);

// Runs the start-up process here with the stand-ins. A helper outside main's children gets the
// started roles and their ids and, once `expected` have started, runs the action. A sentinel
// child that main did not start must come through untouched.
SRun RunWithStandIns(int expected, Action action)
{
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    g_iReport = report[1];
    int helperReport[2];
    EXPECT_EQ(::pipe(helperReport), 0);
    const pid_t mainPid = ::getpid();
    std::fflush(stdout);
    const pid_t sentinel = ::fork();
    if (sentinel == 0) Forever();
    const pid_t between = ::fork();
    if (between == 0) {
        if (::fork() != 0) ::_exit(0);
        // The helper: not a child of main, so its end is not a child's end.
        ::close(report[1]);
        ::close(helperReport[0]);
        FILE* in = ::fdopen(report[0], "r");
        std::map<std::string, pid_t> started;
        char line[64];
        while (static_cast<int>(started.size()) < expected && std::fgets(line, sizeof line, in)) {
            std::istringstream fields(line);
            std::string role;
            pid_t child = 0;
            fields >> role >> child;
            started[role] = child;
            (void)!::write(helperReport[1], line, std::strlen(line));
        }
        if (action != nullptr && static_cast<int>(started.size()) == expected)
            action(mainPid, started);
        ::_exit(0);
    }
    ::waitpid(between, nullptr, 0);
    ::close(report[0]);
    ::close(helperReport[1]);

    EXPECT_EQ(::pipe(g_aiGo), 0);
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &before);
    SRun run;
    {
        CCapturedOutput output;
        run.m_iResult = RunStartup(csStandIns);
        run.m_szOutput = output.Take();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(g_aiGo[0]);
    ::close(g_aiGo[1]);
    ::close(report[1]);
    int status = 0;
    run.m_fSentinelUntouched = ::waitpid(sentinel, &status, WNOHANG) == 0;
    ::kill(sentinel, SIGKILL);
    ::waitpid(sentinel, nullptr, 0);
    std::map<pid_t, int> ends;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, 0)) > 0) ends[pid] = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The helper has written every start line it read by the time it ends. The lines come in
    // any order; the ids give the order of the forks, counted on from the sentinel's, which was
    // forked first, so that ids wrapping past their limit keep the order.
    FILE* in = ::fdopen(helperReport[0], "r");
    char line[64];
    const long pidLimit = PidLimit();
    std::map<long, std::string> byPid;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::istringstream fields(line);
        std::string role;
        pid_t child = 0;
        fields >> role >> child;
        byPid[((child - sentinel) % pidLimit + pidLimit) % pidLimit] = role;
        run.m_aiEndSignal[role] = ends.count(child) ? ends[child] : -1;
    }
    std::fclose(in);
    for (const auto& [child, role] : byPid) run.m_aszStarted.push_back(role);
    return run;
}

// The start order: the user interface, the chain, then the slots in order.
const std::vector<std::string> caszAllStarted = {"ui6",      "chain6/0", "control0",
                                                 "control1", "control2", "control3",
                                                 "control4", "control5"};

void ExpectOthersTerminated(const SRun& run, const std::string& ended, int endedBy)
{
    for (const auto& [role, signal] : run.m_aiEndSignal)
        EXPECT_EQ(signal, role == ended ? endedBy : SIGTERM) << role;
    EXPECT_TRUE(run.m_fSentinelUntouched);
    EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSharedMemory), 0);
    EXPECT_EQ(ObjectCount(NPlatform::Host::ESysVTable::eSemaphores), 0);
}

struct SEnding {
    const char* m_pszRole;  // the child ended, or "main" for a signal to main
    int m_iSignal;
};

class ShutDownTest : public StartupTest, public ::testing::WithParamInterface<SEnding> {};

TEST_P(ShutDownTest, EveryOtherChildIsEndedAndNothingLeft)
{
    static SEnding ending;
    ending = GetParam();
    EXPECT_CHILD_PASSES(InOwnNamespace([] {
        g_eEnd = EEnd::eNone;
        g_fUnitsFound = true;
        const SRun run = RunWithStandIns(8, [](pid_t mainPid, const std::map<std::string, pid_t>& started) {
            const std::string role = ending.m_pszRole;
            ::kill(role == "main" ? mainPid : started.at(role), ending.m_iSignal);
        });
        EXPECT_EQ(run.m_iResult, 0);
        EXPECT_EQ(run.m_szOutput, "");
        EXPECT_EQ(run.m_aszStarted, caszAllStarted);
        ExpectOthersTerminated(run, ending.m_pszRole, ending.m_iSignal);
    }));
}

INSTANTIATE_TEST_SUITE_P(AnyChildOrMain, ShutDownTest,
                         ::testing::Values(SEnding{"ui6", SIGKILL}, SEnding{"chain6/0", SIGKILL},
                                           SEnding{"control0", SIGKILL},
                                           SEnding{"control5", SIGUSR2},
                                           SEnding{"main", SIGTERM}, SEnding{"main", SIGINT},
                                           SEnding{"main", SIGHUP}));

// The state letter of a process in /proc ('T' stopped, 'Z' ended), or 0 when it is gone.
char ProcessState(pid_t pid)
{
    const std::string stat = NPlatform::Host::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

// Polls the state for up to the seconds (real time: another process's state, a wide bound).
bool AwaitState(pid_t pid, bool (*holds)(char), int seconds)
{
    for (int tick = 0; tick < seconds * 100; ++tick) {
        if (holds(ProcessState(pid))) return true;
        ::usleep(10000);
    }
    return holds(ProcessState(pid));
}

// A slot process stopped (as a debugger stops it) has not ended: the program runs on until one
// ends, and then the stopped one ends with the others rather than stay stopped for good.
TEST_F(StartupTest, AStoppedChildIsNoEndAndEndsWithTheOthers)
{
    EXPECT_CHILD_PASSES(InOwnNamespace([] {
        g_eEnd = EEnd::eNone;
        g_fUnitsFound = true;
        const SRun run = RunWithStandIns(8, [](pid_t, const std::map<std::string, pid_t>& started) {
            const pid_t stopped = started.at("control2");
            ::kill(stopped, SIGSTOP);
            if (!AwaitState(stopped, [](char state) { return state == 'T'; }, 30)) return;
            // A main that took the stop for an end would end the others now (control0 too,
            // by SIGTERM): it gets a second to show it; a sound one never does.
            AwaitState(started.at("ui6"), [](char state) { return state == 'Z' || state == '\0'; }, 1);
            ::kill(started.at("control0"), SIGKILL);
            // Left stopped, it would hold the run up for good: ended another way, it shows.
            if (!AwaitState(stopped, [](char state) { return state == 'Z' || state == '\0'; }, 60))
                ::kill(stopped, SIGKILL);
        });
        EXPECT_EQ(run.m_iResult, 0);
        EXPECT_EQ(run.m_aszStarted, caszAllStarted);
        ExpectOthersTerminated(run, "control0", SIGKILL);
    }));
}

TEST_F(StartupTest, ABodyThatReturnsEndsItsProcess)
{
    EXPECT_CHILD_PASSES(InOwnNamespace([] {
        g_eEnd = EEnd::eControlReturns;
        g_fUnitsFound = true;
        const SRun run = RunWithStandIns(8, nullptr);
        EXPECT_EQ(run.m_iResult, 0);
        EXPECT_EQ(run.m_aszStarted, caszAllStarted);
        ExpectOthersTerminated(run, "control3", SIGABRT);
    }));
}

TEST_F(StartupTest, AChildEndingBeforeTheUnitsAreFoundShutsDown)
{
    EXPECT_CHILD_PASSES(InOwnNamespace([] {
        g_eEnd = EEnd::eUIEnds;
        g_fUnitsFound = false;
        const SRun run = RunWithStandIns(2, nullptr);
        EXPECT_EQ(run.m_iResult, 0);
        EXPECT_EQ(run.m_aszStarted, (std::vector<std::string>{"ui6", "chain6/0"}));
        ExpectOthersTerminated(run, "ui6", 0);
    }));
}

struct SForkFailure {
    int m_iNth;
    const char* m_pszMessage;
    std::size_t m_uiStarted;
};

class ForkFailureTest : public StartupTest, public ::testing::WithParamInterface<SForkFailure> {};

TEST_P(ForkFailureTest, SignalsOnlyTheStartedAndLeavesNothing)
{
    static SForkFailure failure;
    failure = GetParam();
    EXPECT_CHILD_PASSES(InOwnNamespace([] {
        g_eEnd = EEnd::eNone;
        g_fUnitsFound = true;
        NPlatform::Host::FailNthCreation(ECreation::eFork, failure.m_iNth, EAGAIN);
        const SRun run = RunWithStandIns(static_cast<int>(failure.m_uiStarted), nullptr);
        NPlatform::Host::FailNthCreation(ECreation::eFork, 0);
        EXPECT_EQ(run.m_iResult, 1);
        EXPECT_EQ(run.m_szOutput, failure.m_pszMessage);
        EXPECT_EQ(run.m_aszStarted, std::vector<std::string>(caszAllStarted.begin(),
                                                             caszAllStarted.begin() + failure.m_uiStarted));
        ExpectOthersTerminated(run, "", 0);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    EachChild, ForkFailureTest,
    ::testing::Values(SForkFailure{1, "Fork Failed on TaskUI: 11\n", 0},
                      SForkFailure{2, "Fork Failed on TaskChain: 11\n", 1},
                      SForkFailure{5, "Fork Failed on TaskControl: 11\n", 4}));

}  // namespace
