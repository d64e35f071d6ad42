/*
 * Makes the pipe, then adds O_NONBLOCK to the write end alone; fds is written only on success.
 */
#include "frame/screen_pipe.h"

#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool MakeScreenPipe(int fds[2])
{
    int ends[2];
    if (!NPlatform::MakePipe(ends)) return false;
    const int flags = ::fcntl(ends[1], F_GETFL);
    if (flags < 0 || ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK) != 0) {
        // The closes below may overwrite errno, which the caller reports.
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        errno = error;
        return false;
    }
    fds[0] = ends[0];
    fds[1] = ends[1];
    return true;
}
