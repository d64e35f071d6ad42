// The script engine across two processes, in real time: a child runs a script in a shared
// segment with the real console on a real screen pipe as its waiter, while the parent does what
// the PC's script channel does: keys into the pipe, skip, suspend and resume through the
// control's entry points and one pipe byte, copies of the log and the recorded blocks. The
// parent then destroys everything the child used.

#include "frame/screen_pipe.h"
#include "frame/task_ui.h"
#include "frame/virtualconsole.h"
#include "remote/scrctrl.h"
#include "remote/scrdata.h"
#include "remote/scrrec.h"
#include "support/step_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Everything of one unit's engine, in one shared segment.
struct SEngine {
    STaskUIShared m_shared;
    alignas(void*) char m_acPool[CScrRecBlockSet::MemoryBytes(256)];
    CScrProcess m_process{1};
    CScrControl m_control{&m_process, m_shared.m_cEvents};
    CScrRecData m_data{&m_process, m_shared.m_cScriptSystem.GetSemaphore(), 256, m_acPool};
    CScrRecTask m_task{&m_process, &m_data};
};

// The vocabulary: 0 waits the u32 ms it is given and logs the result; 1 sets up table 0 of two
// signals and records them every 200 ms; 2 stops recording.
void WaitStep(const unsigned char* p, unsigned short len, CScrControl* c)
{
    std::uint32_t ms = 0;
    if (len >= 4) std::memcpy(&ms, p, 4);
    const std::uint32_t result = c->Wait(CTimeInterval(ms));
    SScrLogRecord* record = c->GetLog()->GetNextLog(1);
    record->m_ulTime = 0;
    record->m_usCode = 1;
    record->m_usKind = SScrLogRecord::cusKindScript;
    record->m_usCount = 1;
    std::memcpy(record->Values(), &result, 4);
    c->GetLog()->StoreNextLog();
}
void RecordStep(const unsigned char*, unsigned short, CScrControl* c)
{
    c->GetRecData()->SetNumTables(1);
    c->GetRecData()->SetupTable(0, 2);
    const unsigned short ids[2] = {0, 1};
    c->GetRecTask()->StartRecord(0, 200, 2, ids);
}
void StopStep(const unsigned char*, unsigned short, CScrControl* c)
{
    c->GetRecTask()->StopRecord();
}
const CScrProcess::TMicrostep g_steps[] = {WaitStep, RecordStep, StopStep};
double Pressure() { return 1.5; }
double Temperature() { return 22.5; }
CScrRecTask::TSignal g_signals[] = {Pressure, Temperature};

std::vector<unsigned char> Ms(std::uint32_t ms)
{
    std::vector<unsigned char> bytes(4);
    std::memcpy(bytes.data(), &ms, 4);
    return bytes;
}

// Waits in real time for the condition, up to a wide bound.
bool Until(const std::function<bool()>& condition, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SemaphoreGone(int id)
{
    return ::semctl(id, 0, GETVAL) == -1 && errno == EINVAL;
}

TEST(ScriptEngineProcessTest, ChildRunsTheScriptWhileTheParentControlsAndCopies)
{
    CScrProcess::SetMicrosteps(g_steps, 3);
    CScrRecTask::SetSignals(g_signals, 2);
    void* mapped = ::mmap(nullptr, sizeof(SEngine), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* engine = new (mapped) SEngine;
    engine->m_process.SetControl(&engine->m_control);
    engine->m_control.SetLog(&engine->m_shared.m_cScriptSystem.GetLogMonitor());
    engine->m_control.SetRecData(&engine->m_data);
    engine->m_control.SetRecTask(&engine->m_task);
    const int semaphores[2] = {engine->m_shared.m_cSemaphore.Id(),
                               engine->m_shared.m_cScriptSystem.GetSemaphore().Id()};
    int pipe[2];
    ASSERT_TRUE(MakeScreenPipe(pipe));

    CStepList list;
    list.Micro(1).StepNotify().Step(1).Micro(0, Ms(2000)).Step(2).Micro(0, Ms(2000)).Step(3)
        .Micro(0, Ms(2000)).Micro(2);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[1]);
        CVirtualConsole console(pipe[0], &engine->m_shared.m_cScreen, engine->m_shared.m_cScriptSystem);
        engine->m_shared.m_cEvents.SetWaiter(&console);
        // The script in the child's heap, as the pipe's load command gives it.
        auto* script = new unsigned char[list.Size()];
        std::memcpy(script, list.Data(), list.Size());
        engine->m_process.SetScript(script, list.Size(), true);
        engine->m_process.StartScript();
        ::_exit(engine->m_process.GetState() == CScrProcess::eDone ? 0 : 1);
    }
    const auto poke = [&] {
        const unsigned char key = '5';
        ASSERT_EQ(::write(pipe[1], &key, 1), 1);
    };
    CScrProcess& process = engine->m_process;
    CScrControl& control = engine->m_control;
    // Keys while the script waits are read and dropped.
    poke();
    poke();
    ASSERT_TRUE(Until([&] { return process.GetStep() == 1; }));
    control.OnSkip();
    poke();
    ASSERT_TRUE(Until([&] { return process.GetStep() == 2; }));
    control.OnSuspend();
    poke();
    ASSERT_TRUE(Until([&] { return control.IsSuspended(); }));
    // Held: the 2 s wait does not end while suspended.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(process.GetStep(), 2);
    EXPECT_TRUE(control.IsSuspended());

    // Copies while the child records.
    std::size_t copies = 0;
    for (int i = 0; i < 20; ++i) {
        char* block = nullptr;
        const unsigned short size = engine->m_data.CopyBlock(0, engine->m_data.GetMaxBlockNum(0), &block);
        const std::unique_ptr<char[]> owned(block);
        ASSERT_GE(size, 12);
        SScrRecBlockHead head;
        std::memcpy(&head, block, sizeof head);
        EXPECT_EQ(CScrRecBlock::CalcSize(head.m_usSignals, head.m_usPoints), size);
        char* log = nullptr;
        const unsigned short bytes = engine->m_shared.m_cScriptSystem.GetLogMonitor().CopyData(0, &log);
        delete[] log;
        copies += bytes > 0 ? 1 : 0;
    }
    EXPECT_GT(copies, 0u);
    control.OnResume();
    poke();
    ASSERT_TRUE(Until([&] { return process.GetStep() == 3; }));
    int status = -1;
    ASSERT_TRUE(Until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The three waits: skipped, resumed to its end, run out.
    char* log = nullptr;
    const unsigned short bytes = engine->m_shared.m_cScriptSystem.GetLogMonitor().CopyData(0, &log);
    const std::unique_ptr<char[]> ownedLog(log);
    std::vector<std::uint32_t> results;
    for (unsigned short pos = 0; pos + 20 <= bytes;) {
        SScrLogRecord head;
        std::memcpy(&head, log + pos, sizeof head);
        std::uint32_t result;
        std::memcpy(&result, log + pos + 16, 4);
        results.push_back(result);
        pos = static_cast<unsigned short>(pos + head.m_usLength);
    }
    EXPECT_EQ(results, (std::vector<std::uint32_t>{CScrControl::eWaitSkip, CScrControl::eWaitNormal,
                                                   CScrControl::eWaitNormal}));
    // Recorded until the script's end: points with rising times and the signals' values.
    EXPECT_GT(engine->m_data.GetMaxBlockNum(0) * 84 + engine->m_data.GetNumPoints(0), 4);
    const CScrRecBlock* first = engine->m_data.GetBlock(0, 0);
    float values[2];
    std::memcpy(values, first->GetPoint(0) + 4, sizeof values);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 22.5f);
    std::uint32_t previous = 0;
    for (unsigned short i = 0; i < first->Head().m_usPoints; ++i) {
        std::uint32_t t;
        std::memcpy(&t, first->GetPoint(i), 4);
        EXPECT_GE(t, previous);
        previous = t;
    }

    // The parent destroys what the child allocated into: its heap is not freed here.
    ::close(pipe[0]);
    ::close(pipe[1]);
    engine->~SEngine();
    ::munmap(mapped, sizeof(SEngine));
    for (int id : semaphores) EXPECT_TRUE(SemaphoreGone(id)) << id;
    CScrProcess::SetMicrosteps(nullptr, 0);
    CScrRecTask::SetSignals(nullptr, 0);
}

}  // namespace
