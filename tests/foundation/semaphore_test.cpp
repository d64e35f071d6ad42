#include "foundation/semaphore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes the system refuse new semaphores, as when its limit is reached.
bool g_fRefuseSemaphores = false;

}  // namespace

// Stands in for the C library's, so that a test can make creation fail.
extern "C" int semget(key_t key, int count, int flags)
{
    if (g_fRefuseSemaphores) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_semget, key, count, flags));
}

namespace {

// A semaphore and a counter in memory shared with forked children.
struct SShared {
    CSemaphore m_lock;
    volatile int m_iCounter = 0;
    volatile int m_fObtained = 0;
};

class SharedSemaphoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* p = ::mmap(nullptr, sizeof(SShared), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(MAP_FAILED, p);
        m_pShared = new (p) SShared;
    }
    void TearDown() override
    {
        if (!m_pShared) return;
        m_pShared->~SShared();
        ::munmap(m_pShared, sizeof(SShared));
    }

    SShared* m_pShared = nullptr;
};

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OnSignal(int) {}

}  // namespace

TEST_F(SharedSemaphoreTest, ExcludesOtherProcesses)
{
    // Each child reads, yields and writes back: without the lock increments get lost.
    constexpr int ciChildren = 4;
    constexpr int ciRounds = 200;
    pid_t apid[ciChildren];
    for (pid_t& pid : apid) {
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < ciRounds; ++i) {
                m_pShared->m_lock.Obtain();
                const int value = m_pShared->m_iCounter;
                ::sched_yield();
                m_pShared->m_iCounter = value + 1;
                m_pShared->m_lock.Release();
            }
            ::_exit(0);
        }
    }
    for (pid_t pid : apid) EXPECT_EQ(0, WaitForExit(pid));
    EXPECT_EQ(ciChildren * ciRounds, m_pShared->m_iCounter);
}

TEST_F(SharedSemaphoreTest, ObtainKeepsWaitingThroughSignals)
{
    struct sigaction action {};
    action.sa_handler = OnSignal;  // no SA_RESTART: the wait is interrupted
    struct sigaction previous {};
    ASSERT_EQ(0, ::sigaction(SIGUSR1, &action, &previous));

    m_pShared->m_lock.Obtain();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        m_pShared->m_lock.Obtain();
        m_pShared->m_fObtained = 1;
        m_pShared->m_lock.Release();
        ::_exit(0);
    }
    // Until the child waits in the semaphore.
    const int id = m_pShared->m_lock.Id();
    for (int i = 0; i < 5000 && ::semctl(id, 0, GETNCNT) < 1; ++i) ::usleep(1000);
    ASSERT_EQ(1, ::semctl(id, 0, GETNCNT));
    for (int i = 0; i < 3; ++i) {
        ::kill(pid, SIGUSR1);
        ::usleep(20000);
    }
    EXPECT_EQ(0, m_pShared->m_fObtained);
    m_pShared->m_lock.Release();
    EXPECT_EQ(0, WaitForExit(pid));
    EXPECT_EQ(1, m_pShared->m_fObtained);
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(Semaphore, DestructionRemovesItFromTheSystem)
{
    int id = -1;
    {
        CSemaphore lock;
        id = lock.Id();
        ASSERT_GE(id, 0);
        EXPECT_EQ(1, ::semctl(id, 0, GETVAL));
        lock.Obtain();
        EXPECT_EQ(0, ::semctl(id, 0, GETVAL));
        lock.Release();
    }
    errno = 0;
    EXPECT_EQ(-1, ::semctl(id, 0, GETVAL));
    EXPECT_EQ(EINVAL, errno);
}

TEST(SemaphoreDeathTest, CreationFailureEndsTheProcess)
{
    EXPECT_EXIT(
        {
            g_fRefuseSemaphores = true;
            {
                // Should it be made after all, it is removed before the child ends.
                CSemaphore lock;
            }
            ::_exit(0);
        },
        ::testing::ExitedWithCode(255), "");
}
