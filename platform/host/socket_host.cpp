// The host's server sockets listen on loopback only, on a port the kernel picks, so that tests
// run side by side and nothing is reachable from outside this machine.
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "platform/socket_common.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlatform {
namespace {

std::string PortsFile(const std::string& root)
{
    return root + "/.platform/ports";
}

std::string PortsFile()
{
    return PortsFile(Host::Root());
}

void RecordPort(int type, int boardPort, int port)
{
    const std::string dir = Host::Root() + "/.platform";
    MakeDirectories(dir);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%d %d %d\n", type, boardPort, port);
    const int fd = ::open(PortsFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per record keeps the records of several processes apart.
    [[maybe_unused]] ssize_t w = ::write(fd, line, static_cast<std::size_t>(n));
    ::close(fd);
}

}  // namespace

int OpenServerSocket(int type, int boardPort)
{
    const int fd = Detail::BindSocket(type, INADDR_LOOPBACK, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    RecordPort(type, boardPort, ntohs(sa.sin_port));
    return fd;
}

namespace Host {

int ServerPort(int type, int boardPort)
{
    return ServerPort(Root(), type, boardPort);
}

int ServerPort(const std::string& root, int type, int boardPort)
{
    std::ifstream in(PortsFile(root));
    int t = 0, b = 0, p = 0, found = -1;
    while (in >> t >> b >> p) {
        if (t == type && b == boardPort) found = p;
    }
    return found;
}

}  // namespace Host
}  // namespace NPlatform
