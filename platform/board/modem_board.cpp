/*
 * Reads a device's modem line bits through a descriptor opened just for the query; O_NONBLOCK
 * keeps the open from waiting for carrier.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace NPlatform {

bool ReadModemLines(const std::string& fixedPath, int& bits)
{
    const int fd = ::open(Path(fixedPath).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::ioctl(fd, TIOCMGET, &bits) == 0;
    ::close(fd);
    return ok;
}

}  // namespace NPlatform
