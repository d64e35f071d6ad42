/*
 * Sends bytes to pipes and keeps a small table of the descriptors reserved in this process. A
 * whole command checks the table first and then goes through the piecewise writer, which ignores
 * reservations so that the holder of one can still send.
 */
#include "foundation/pipe_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <unistd.h>

namespace {

// One per script channel and a few more; a process writes to few pipes.
int g_aiReserved[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Free slots hold -1, so searching for -1 finds one; callers must rule out negative descriptors
// before they search for a pipe.
int* FindReserved(int fd)
{
    int* const end = std::end(g_aiReserved);
    int* const found = std::find(std::begin(g_aiReserved), end, fd);
    return found == end ? nullptr : found;
}

}  // namespace

bool WritePipeCommand(int fd, const void* data, std::size_t length)
{
    if (length > PIPE_BUF || IsPipeReserved(fd)) return false;
    const long written = WritePipeSome(fd, data, length);
    // A full pipe gives 0, which differs from the length and so reports the drop; an empty command
    // counts as sent.
    return written >= 0 && static_cast<std::size_t>(written) == length;
}

bool ReservePipe(int fd)
{
    if (fd < 0 || FindReserved(fd)) return false;
    int* const slot = FindReserved(-1);
    if (!slot) return false;
    *slot = fd;
    return true;
}

void ReleasePipe(int fd)
{
    if (fd < 0) return;
    if (int* const slot = FindReserved(fd)) *slot = -1;
}

bool IsPipeReserved(int fd)
{
    return fd >= 0 && FindReserved(fd) != nullptr;
}

long WritePipeSome(int fd, const void* data, std::size_t length)
{
    if (length == 0) return 0;
    for (;;) {
        const ssize_t written = ::write(fd, data, length);
        if (written >= 0) return static_cast<long>(written);
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        // EINTR means a signal came before any byte was taken, so repeating the same write
        // duplicates nothing.
        if (errno != EINTR) return -1;
    }
}
