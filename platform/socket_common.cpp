/*
 * Opens an IPv4 socket, binds it and returns the descriptor, which the caller must close. Port 0
 * lets the system choose a free one.
 */
#include "platform/socket_common.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NPlatform::Detail {

int BindSocket(int type, std::uint32_t address, int port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (type == SOCK_STREAM) {
        // Has to be set before bind, where it lets a restarted server take its port again at once.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace NPlatform::Detail
