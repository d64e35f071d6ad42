/*
 * Lists a directory into a sorted set of names, after NPlatform::Path has turned the fixed path
 * into the one to open.
 */
#include "support/directory_entries.h"

#include "platform/platform.h"

#include <dirent.h>

std::set<std::string> DirectoryEntries(const std::string& fixedPath)
{
    std::set<std::string> names;
    DIR* dir = ::opendir(NPlatform::Path(fixedPath).c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}
