// A slot's user-interface block built in place in fresh shared memory: its first state, the
// large records left as untouched zero pages, and nothing left behind by its destruction.
// Also the screen pipe's ends as the start-up makes them.

#include "frame/screen_pipe.h"
#include "frame/task_ui.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// GETVAL fails with -1 once a semaphore set has been removed, while the value of a live semaphore
// is zero or more, so the sign alone tells whether the id still exists.
bool SemaphoreExists(int id)
{
    return ::semctl(id, 0, GETVAL) >= 0;
}

class TaskUISharedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh anonymous mapping reads as zeros and has no resident pages until it is touched.
        // MAP_SHARED keeps it common to parent and child after a fork, which the log test relies
        // on.
        m_pMemory = ::mmap(nullptr, sizeof(STaskUIShared), PROT_READ | PROT_WRITE,
                           MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED and not with null, hence the start value of
        // m_pMemory and the test in TearDown.
        ASSERT_NE(m_pMemory, MAP_FAILED);
    }
    void TearDown() override
    {
        // Placement new has no matching delete, so the destructor is called by hand, and it must
        // run before the memory under the object is unmapped.
        if (m_pShared != nullptr) m_pShared->~STaskUIShared();
        if (m_pMemory != MAP_FAILED) ::munmap(m_pMemory, sizeof(STaskUIShared));
    }
    // Resident pages of the range (page-aligned inwards).
    std::size_t ResidentPages(const void* from, std::size_t length) const
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        // Rounds the start up and the end down, because a page at either edge may also hold
        // neighbouring fields that were written. With 4096-byte pages, address 5000 and length
        // 10000 give 8192 to 12288, one page. A range without a whole page counts as 0.
        const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(from) + length) / page * page;
        if (end <= begin) return 0;
        std::vector<unsigned char> flags((end - begin) / page);
        EXPECT_EQ(::mincore(reinterpret_cast<void*>(begin), end - begin, flags.data()), 0);
        std::size_t resident = 0;
        // mincore fills one byte per page and defines just the lowest bit, so the rest is masked
        // off.
        for (unsigned char f : flags) resident += f & 1;
        return resident;
    }

    void* m_pMemory = MAP_FAILED;
    STaskUIShared* m_pShared = nullptr;
};

TEST_F(TaskUISharedTest, FirstStateWritesOnlyWhatItNames)
{
    // There is no () after the type: value-initialisation could zero the whole object first and so
    // touch the pages that must stay untouched.
    m_pShared = new (m_pMemory) STaskUIShared;

    // The traces and point arrays were never touched.
    for (const SSharedAnalysisInfo& info : m_pShared->m_acAnalysisInfo) {
        // These counts come before the field checks below, since reading a page of the mapping can
        // make it resident too.
        EXPECT_EQ(ResidentPages(&info.m_cP1Trace, sizeof info.m_cP1Trace), 0u);
        EXPECT_EQ(ResidentPages(&info.m_cP2Trace, sizeof info.m_cP2Trace), 0u);
        // Three times the size of m_aflP2, so the range also takes in the memory that follows this
        // array.
        EXPECT_EQ(ResidentPages(&info.m_aflP2, sizeof info.m_aflP2 * 3), 0u);
    }

    for (const SSharedAnalysisInfo& info : m_pShared->m_acAnalysisInfo) {
        EXPECT_EQ(info.m_eOperation, 1100);
        EXPECT_EQ(info.m_usPoints, 0);
        EXPECT_EQ(info.m_usRepeatPoints, 0);
        EXPECT_EQ(info.m_iChangeCount, 0);
        EXPECT_EQ(info.m_iPrompt, 0);
        EXPECT_EQ(info.m_iMode, 0);
        EXPECT_EQ(info.m_cP1Trace.m_ulRequested, 0u);
        // The zero here comes from the fresh mapping; the counts above showed that the trace's
        // whole pages were not written.
        EXPECT_EQ(info.m_cP2Trace.m_aulWritten[998], 0u);
    }
    const STaskUIScreenData& screen = m_pShared->m_cScreen;
    EXPECT_EQ(screen.m_szLabel[0], '\0');
    EXPECT_FALSE(screen.m_fRemote);
    EXPECT_FALSE(screen.m_fCursorVisible);
    EXPECT_EQ(screen.m_iCursorPosition, 0);
    // Sixty blanks read in one go from the first row, so no terminator stands between the rows.
    EXPECT_EQ(std::string(&screen.m_aszLines[0][0], 60), std::string(60, ' '));

    EXPECT_TRUE(m_pShared->m_cLogMonitor.IsEmpty());
    EXPECT_EQ(m_pShared->m_cLogMonitor.Size(), 1024);
    EXPECT_EQ(m_pShared->m_cScriptSystem.GetLogMonitor().Size(), 16384);
    EXPECT_EQ(m_pShared->m_cScriptSystem.GetId(), 1);
    // Addresses are compared, not contents: the script system must refer to the block's own events
    // and not to a copy.
    EXPECT_EQ(&m_pShared->m_cScriptSystem.GetEvents(), &m_pShared->m_cEvents);
    EXPECT_FALSE(m_pShared->m_cEvents.WaitHandleEvents(0));  // no waiter yet
    EXPECT_NE(m_pShared->m_cSemaphore.Id(), m_pShared->m_cScriptSystem.GetSemaphore().Id());

    // The page count sees a write (the check above is not blind).
    SSharedEquilibrationInfo& trace = m_pShared->m_acAnalysisInfo[1].m_cP1Trace;
    trace.m_aflValues[500][0] = 1.0f;
    // One float lies in one page, so the count is exactly 1.
    EXPECT_EQ(ResidentPages(&trace, sizeof trace), 1u);
}

TEST_F(TaskUISharedTest, TheSmallLogRingSitsInTheBlockAndIsSharedWithAChild)
{
    m_pShared = new (m_pMemory) STaskUIShared;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit and so skips TearDown, whose destructor call would remove the
    // semaphores the parent still uses.
    if (child == 0) {
        SScrLogRecord* record = m_pShared->m_cLogMonitor.GetNextLog(0);
        record->m_ulTime = 0;
        record->m_usCode = 0;
        record->m_usKind = SScrLogRecord::cusKindStart;
        record->m_usCount = 0;
        m_pShared->m_cLogMonitor.StoreNextLog();
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child's end orders the two processes: the record is complete before the
    // parent reads it. A crash in the child shows as a non-zero status.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    char* data = nullptr;
    // CopyData returns the number of bytes and hands over an array that the caller must delete[].
    ASSERT_EQ(m_pShared->m_cLogMonitor.CopyData(0, &data), 16);
    SScrLogRecord head;
    std::memcpy(&head, data, sizeof head);
    delete[] data;
    EXPECT_EQ(head.m_usKind, 6);
    // The child did not set a length, so this value comes from the ring's own calls.
    EXPECT_EQ(head.m_usLength, 16);
    // The record went into the block's own buffer.
    std::memcpy(&head, m_pShared->m_acLogBuffer, sizeof head);
    EXPECT_EQ(head.m_usKind, 6);
}

TEST_F(TaskUISharedTest, DestructionRemovesBothSemaphores)
{
    m_pShared = new (m_pMemory) STaskUIShared;
    // The ids are copied first, as the object cannot be asked for them once it is destroyed.
    const int block = m_pShared->m_cSemaphore.Id();
    const int script = m_pShared->m_cScriptSystem.GetSemaphore().Id();
    EXPECT_TRUE(SemaphoreExists(block));
    EXPECT_TRUE(SemaphoreExists(script));
    m_pShared->~STaskUIShared();
    // Keeps TearDown from destroying the block a second time; the memory is still unmapped there.
    m_pShared = nullptr;
    EXPECT_FALSE(SemaphoreExists(block));
    EXPECT_FALSE(SemaphoreExists(script));
}

TEST(ScreenPipe, WriteEndNonBlockingReadEndBlocking)
{
    int fds[2] = {-1, -1};
    ASSERT_TRUE(MakeScreenPipe(fds));
    // O_NONBLOCK belongs to the open file description, and the two ends of a pipe have one each,
    // so one end can block while the other does not.
    EXPECT_EQ(::fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::write(fds[1], "k", 1), 1);
    char c = 0;
    // The byte is already in the pipe, so this blocking read returns at once.
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'k');
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
