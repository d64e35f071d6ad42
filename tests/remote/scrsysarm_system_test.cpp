// A slot's whole script system: built in place in shared memory, fed by its console from the
// real screen pipe, and destroyed by another process than the one that ran its scripts.

#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "frame/screen_mirror.h"
#include "frame/screen_pipe.h"
#include "frame/virtualconsole.h"
#include "remote/scrsysarm.h"
#include "support/pipe_writer.h"
#include "support/step_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char cRoute = static_cast<char>(CScrSystemArm::cucRoute);

// The test's vocabulary: 0 waits without end (until cancelled), 1 and 2 log their own code,
// 3 records table 0 of two signals every 100 ms, then tells the test and waits without end.
int g_iNotify = -1;

void Log(CScrControl* c, unsigned short code)
{
    SScrLogRecord* record = c->GetLog()->GetNextLog(0);
    record->m_ulTime = 0;
    record->m_usCode = code;
    record->m_usKind = SScrLogRecord::cusKindScript;
    record->m_usCount = 1;
    c->GetLog()->StoreNextLog();
}
void WaitStep(const unsigned char*, unsigned short, CScrControl* c)
{
    c->Wait(CTimeInterval(CScrControl::cuiForever));
}
void MarkOne(const unsigned char*, unsigned short, CScrControl* c) { Log(c, 1); }
void MarkTwo(const unsigned char*, unsigned short, CScrControl* c) { Log(c, 2); }
void RecordAndWait(const unsigned char*, unsigned short, CScrControl* c)
{
    c->GetRecData()->SetNumTables(1);
    c->GetRecData()->SetupTable(0, 2);
    const unsigned short ids[2] = {0, 1};
    c->GetRecTask()->StartRecord(0, 100, 2, ids);
    const char ready = 'r';
    if (::write(g_iNotify, &ready, 1) != 1) ::_exit(3);
    c->Wait(CTimeInterval(CScrControl::cuiForever));
}
// 4: the skip the channel sets at once, then a wait that it ends.
void SkipThenWait(const unsigned char*, unsigned short, CScrControl* c)
{
    c->OnSkip();
    c->Wait(CTimeInterval(CScrControl::cuiForever));
}
const CScrProcess::TMicrostep g_steps[] = {WaitStep, MarkOne, MarkTwo, RecordAndWait, SkipThenWait};
double Signal() { return 1.0; }
CScrRecTask::TSignal g_signals[] = {Signal, Signal};

std::string Execute(CStepList& list)
{
    std::string bytes{cRoute, 0};
    const std::uint32_t length = static_cast<std::uint32_t>(list.Size());
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes.append(reinterpret_cast<const char*>(list.Data()), list.Size());
    return bytes;
}

std::string Command(CScrSystemArm::ECommand command)
{
    return {cRoute, static_cast<char>(command)};
}

// The codes in the log, oldest first.
std::vector<unsigned> Codes(CScrSystemArm& system)
{
    char* copy = nullptr;
    const unsigned short bytes = system.GetLogMonitor().CopyData(system.GetLogMonitor().GetOldestNumber(), &copy);
    std::vector<unsigned> codes;
    for (unsigned at = 0; at + sizeof(SScrLogRecord) <= bytes;) {
        SScrLogRecord record;
        std::memcpy(&record, copy + at, sizeof record);
        codes.push_back(record.m_usCode);
        if (record.m_usLength == 0) break;
        at += record.m_usLength;
    }
    delete[] copy;
    return codes;
}

class ScriptSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScrProcess::SetMicrosteps(g_steps, 5);
        CScrRecTask::SetSignals(g_signals, 2);
        CScrSystemArm::SetReceivedScriptHandler(nullptr);
        std::memset(&m_sScreen, 0, sizeof m_sScreen);
        ASSERT_TRUE(MakeScreenPipe(m_aiPipe));
        // The test's writer may wait for the reader.
        ::fcntl(m_aiPipe[1], F_SETFL, ::fcntl(m_aiPipe[1], F_GETFL) & ~O_NONBLOCK);
    }
    void TearDown() override
    {
        CScrProcess::SetMicrosteps(nullptr, 0);
        CScrRecTask::SetSignals(nullptr, 0);
        ::close(m_aiPipe[0]);
        ::close(m_aiPipe[1]);
    }
    // Writes the bytes from a thread and reads keys from the console until the writer is done
    // and the pipe is empty; the keys that came back.
    std::string Feed(const std::string& bytes)
    {
        CVirtualConsole console(m_aiPipe[0], &m_sScreen, *m_pSystem);
        m_cEvents.SetWaiter(&console);
        CPipeWriter writer(m_aiPipe[1], bytes + '.', false);
        std::string keys;
        for (;;) {
            const EKeyCode key = console.GetKey(1000);
            if (key == eKeyNone) continue;
            if (key == '.') break;
            keys += static_cast<char>(key);
        }
        EXPECT_TRUE(writer.Join());
        m_cEvents.SetWaiter(nullptr);
        return keys;
    }

    int m_aiPipe[2] = {-1, -1};
    STaskUIScreenData m_sScreen;
    CSemaphore m_cLock;
    CEventGroup m_cEvents{m_cLock};
    std::unique_ptr<CScrSystemArm> m_pSystem = std::make_unique<CScrSystemArm>(m_cEvents, 1);
};

TEST_F(ScriptSystemTest, PartsAreLinkedAndTheAccessorsAnswerForThem)
{
    CScrSystemArm& system = *m_pSystem;
    EXPECT_EQ(system.GetProcess().GetControl(), &system.GetControl());
    EXPECT_EQ(system.GetControl().GetLog(), &system.GetLogMonitor());
    EXPECT_EQ(system.GetControl().GetRecData(), &system.GetRecData());
    EXPECT_EQ(system.GetControl().GetRecTask(), &system.GetRecTask());
    EXPECT_EQ(&system.GetEvents(), &m_cEvents);
    EXPECT_EQ(system.GetId(), 1u);
}

// A script runs where the console reads it, also while another waits: the second download is
// dropped, done has no effect until the script ended, and after done the next one runs.
TEST_F(ScriptSystemTest, ScriptsFromThePipeRunOneAtATimeAndDoneReleasesThem)
{
    CStepList waits;
    waits.Micro(0).Micro(1);
    CStepList second;
    second.Micro(2);
    CStepList third;
    third.Micro(1);
    const std::string keys = Feed("a" + Execute(waits) + Command(CScrSystemArm::eCommandDone) + Execute(second) +
                                  "b" + Command(CScrSystemArm::eCommandCancel) + Command(CScrSystemArm::eCommandDone) +
                                  Execute(third) + "c");
    // The keys that came while the script waited are the wait's, not the console's.
    EXPECT_EQ(keys, "ac");
    EXPECT_EQ(m_pSystem->GetProcess().GetState(), CScrProcess::eDone);
    EXPECT_EQ(Codes(*m_pSystem), std::vector<unsigned>{1}) << "the first ended cancelled, the second never ran";
    Feed(Command(CScrSystemArm::eCommandDone));
    EXPECT_EQ(m_pSystem->GetProcess().GetState(), CScrProcess::eIdle);
    EXPECT_FALSE(m_pSystem->GetProcess().IsLoaded());
}

TEST_F(ScriptSystemTest, AnEmptyScriptRunsAndEndsAtOnceAndTheCapIsTheLongestThatRuns)
{
    const std::uint32_t cap = CScrSystemArm::cuiMaxScriptLength;
    for (const std::uint32_t length : {0u, cap, cap + 1}) {
        SCOPED_TRACE(length);
        m_pSystem->GetLogMonitor().ClearAllMessages();
        // One step passed over that fills the script, with a mark before it when there is room.
        std::string script;
        if (length > 0) {
            CStepList mark;
            mark.Micro(1);
            script.assign(reinterpret_cast<const char*>(mark.Data()), mark.Size());
            const std::uint16_t head[2] = {0x1234, static_cast<std::uint16_t>(length - script.size() - 4)};
            script.append(reinterpret_cast<const char*>(head), 4);
            script.resize(length, 'x');
        }
        std::string bytes{cRoute, 0};
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        bytes += script;
        EXPECT_EQ(Feed(bytes + "Z"), "Z");
        const bool runs = length <= cap;
        EXPECT_EQ(m_pSystem->GetProcess().GetState(), runs ? CScrProcess::eDone : CScrProcess::eIdle);
        EXPECT_EQ(Codes(*m_pSystem), length > 0 && runs ? std::vector<unsigned>{1} : std::vector<unsigned>{});
        Feed(Command(CScrSystemArm::eCommandDone));
        EXPECT_EQ(m_pSystem->GetProcess().GetState(), CScrProcess::eIdle);
    }
}

TEST_F(ScriptSystemTest, SkipFromThePipeDoesNotSetTheBitTheChannelSetAlready)
{
    CStepList waits;
    waits.Micro(4).Micro(0).Micro(1);
    // The channel sets skip at once and sends command 3; the wait ends on the bit, and the
    // command read during the next wait must not end that one too.
    const std::string keys = Feed(Execute(waits) + Command(CScrSystemArm::eCommandSkip) +
                                  Command(CScrSystemArm::eCommandCancel));
    EXPECT_EQ(keys, "");
    EXPECT_EQ(m_pSystem->GetProcess().GetState(), CScrProcess::eCancelled);
    EXPECT_TRUE(Codes(*m_pSystem).empty()) << "the second wait ended by the cancel, not by a second skip";
}

bool SemaphoreGone(int id)
{
    return ::semctl(id, 0, GETVAL) == -1 && errno == EINVAL;
}

struct SShared {
    CSemaphore m_cLock;
    CEventGroup m_cEvents{m_cLock};
    CScrSystemArm m_cSystem{m_cEvents, 1};
};

// The unit's process runs a recording script and is killed inside a wait; the process that
// built the system destroys it: nothing of the child's heap or timer list is touched.
TEST_F(ScriptSystemTest, TheBuilderDestroysASystemWhoseScriptRanInAnotherProcess)
{
    void* mapped = ::mmap(nullptr, sizeof(SShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* shared = new (mapped) SShared;
    const int semaphores[2] = {shared->m_cLock.Id(), shared->m_cSystem.GetSemaphore().Id()};
    int notify[2];
    ASSERT_EQ(::pipe(notify), 0);
    CStepList list;
    list.Micro(3);
    const std::string bytes = Execute(list);
    ASSERT_EQ(::write(m_aiPipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_iNotify = notify[1];
        CVirtualConsole console(m_aiPipe[0], &m_sScreen, shared->m_cSystem);
        shared->m_cEvents.SetWaiter(&console);
        for (;;) console.GetKey(1000);
    }
    char ready = 0;
    ASSERT_EQ(::read(notify[0], &ready, 1), 1);
    EXPECT_EQ(shared->m_cSystem.GetProcess().GetState(), CScrProcess::eRunning);
    EXPECT_TRUE(shared->m_cSystem.GetRecTask().IsRecording());
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    shared->~SShared();
    EXPECT_TRUE(SemaphoreGone(semaphores[0]));
    EXPECT_TRUE(SemaphoreGone(semaphores[1]));
    ::munmap(mapped, sizeof(SShared));
    ::close(notify[0]);
    ::close(notify[1]);
}

}  // namespace
