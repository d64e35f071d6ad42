// Processes as /proc shows them, for the launcher, tests and benchmarks.

#include "platform/host/sandbox.h"

#include <algorithm>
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

namespace {

// The live processes whose parent (field 4 of their stat) or process group (field 5) is the
// given one.
std::vector<int> ProcessesWith(bool group, int wanted)
{
    std::vector<int> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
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
        int pgrp = 0;
        if (fields >> state >> ppid >> pgrp && (group ? pgrp : ppid) == wanted && state != 'Z')
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

}  // namespace

std::vector<int> ChildProcesses(int parent)
{
    std::vector<int> children = ProcessesWith(false, parent);
    // /proc lists by pid, which is not the order of the forks once the pids wrap; the kernel's
    // list of the main thread's children is. Children of other threads go last.
    std::vector<int> forked;
    std::istringstream listed(ReadProcFile("/proc/" + std::to_string(parent) + "/task/" +
                                           std::to_string(parent) + "/children"));
    for (int pid = 0; listed >> pid;) forked.push_back(pid);
    const auto rank = [&forked](int pid) {
        return std::find(forked.begin(), forked.end(), pid) - forked.begin();
    };
    std::stable_sort(children.begin(), children.end(),
                     [&rank](int left, int right) { return rank(left) < rank(right); });
    return children;
}

std::vector<int> GroupProcesses(int group)
{
    return ProcessesWith(true, group);
}

}  // namespace NPlatform::Host
