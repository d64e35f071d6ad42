/*
 * Repeats write until the bytes are gone; false can follow a partial write, whose length is not
 * reported.
 */
#include "frame/descriptor_write.h"

#include <cerrno>
#include <unistd.h>

bool WriteDescriptor(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
