// Processes as /proc shows them, for the launcher, tests and benchmarks.

#include "platform/host/sandbox.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>

namespace NPlatform::Host {

std::vector<int> ChildProcesses(int parent)
{
    std::vector<int> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = ::readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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
