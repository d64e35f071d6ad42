/*
 * Loops over read() until the requested count is met, sleeping in poll() while a non-blocking
 * descriptor has nothing to give.
 */
#include "foundation/fdio.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool ReadFull(int fd, void* data, std::size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            // End of input: bytes already stored stay in the buffer, but their number is not
            // reported.
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd pfd{fd, POLLIN, 0};
            ::poll(&pfd, 1, -1);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool SkipFull(int fd, std::uint64_t size)
{
    char piece[512];
    while (size > 0) {
        // For 1300 bytes the pieces are 512, 512 and 276.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof piece));
        if (!ReadFull(fd, piece, n)) return false;
        size -= n;
    }
    return true;
}
