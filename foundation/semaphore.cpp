#include "foundation/semaphore.h"

#include "foundation/debug.h"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace {

// The caller defines it (the C library does not).
union USemArg {
    int m_iValue;
    semid_ds* m_pStatus;
    unsigned short* m_pauiValues;
};

// A signal does not end the wait; a semaphore removed at shut-down does.
void Operate(int id, short delta)
{
    sembuf op{};
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = 0;
    while (::semop(id, &op, 1) != 0 && errno == EINTR) {
    }
}

}  // namespace

CSemaphore::CSemaphore()
    : m_iId(::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600))
{
    if (m_iId < 0) ZdxAssertFailed(10, __FILE__, __LINE__);
    USemArg arg{};
    arg.m_iValue = 1;
    if (::semctl(m_iId, 0, SETVAL, arg) != 0) {
        ::semctl(m_iId, 0, IPC_RMID);
        ZdxAssertFailed(10, __FILE__, __LINE__);
    }
}

CSemaphore::~CSemaphore()
{
    ::semctl(m_iId, 0, IPC_RMID);
}

void CSemaphore::Obtain()
{
    Operate(m_iId, -1);
}

void CSemaphore::Release()
{
    Operate(m_iId, 1);
}
