#include "foundation/pipe_write.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

bool WritePipeCommand(int fd, const void* data, std::size_t length)
{
    if (length > PIPE_BUF) return false;
    for (;;) {
        const ssize_t written = ::write(fd, data, length);
        if (written >= 0) return static_cast<std::size_t>(written) == length;
        if (errno != EINTR) return false;
    }
}
