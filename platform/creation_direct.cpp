/*
 * Wraps System V shared memory, turning shmat's error value into a null pointer so callers can
 * test the result plainly.
 */
#include "platform/creation_direct.h"

#include "platform/platform.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace NPlatform {

namespace NDirect {

int CreateSharedSegment(std::size_t size)
{
    return ::shmget(IPC_PRIVATE, size, IPC_CREAT | IPC_EXCL | 0600);
}

void* AttachSharedSegment(int id)
{
    void* address = ::shmat(id, nullptr, 0);
    return address == reinterpret_cast<void*>(-1) ? nullptr : address;
}

}  // namespace NDirect

void RemoveSharedSegment(int id, void* attached)
{
    // Removal takes effect once the last attached process detaches.
    if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
    if (attached != nullptr) ::shmdt(attached);
}

}  // namespace NPlatform
