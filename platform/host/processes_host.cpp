// Processes as /proc shows them, for the launcher, tests and benchmarks.

#include "platform/host/sandbox.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace NPlatform::Host {

std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0) text.clear();
            break;
        }
    }
    ::close(fd);
    return text;
}

std::vector<int> ChildProcesses(int parent)
{
    std::vector<int> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = ::readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        // A process may end while it is read: its file then fails to read (ESRCH), which a
        // stream would throw for. Read it plainly and skip it.
        const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        // The name may hold blanks and parentheses: the fields start after the last ')'.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 1));
        char state = 0;
        int ppid = 0;
        if (fields >> state >> ppid && ppid == parent && state != 'Z') children.push_back(pid);
    }
    ::closedir(proc);
    return children;
}

}  // namespace NPlatform::Host
