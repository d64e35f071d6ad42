/*
 * Finds the printer, lists and switches its driver files, and writes text directly to the device.
 * A driver name holds '/' where its file name holds '\', so GetDrivers and GetCurrentDriver
 * convert what they read to the driver form, and SetDriver checks the name against GetDrivers in
 * that form before converting it back for the link target.
 */
#include "frame/printer.h"

#include "foundation/filesystem.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const std::string CPrinter::s_cszPrinterDevicePath = std::string("/dev/usb") + "/" + "lp0";

void CPrinter::SlashesBackward(char& c)
{
    if (c == '/') c = '\\';
}

void CPrinter::SlashesForward(char& c)
{
    if (c == '\\') c = '/';
}

CPrinter::operator bool() const
{
    return NPlatform::DevicePresent(s_cszPrinterDevicePath);
}

std::list<std::string> CPrinter::GetDrivers() const
{
    std::list<std::string> drivers;
    const CDirectoryResource directory(s_cszFilterDirectory);
    if (!directory.Stream()) return drivers;
    while (const dirent* entry = ::readdir(directory.Stream())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::for_each(name.begin(), name.end(), SlashesForward);
        drivers.push_back(name);
    }
    return drivers;
}

std::string CPrinter::GetCurrentDriver() const
{
    const std::string link = NPlatform::Path(s_cszSymlink);
    // The whole target, however long.
    std::string target(64, '\0');
    // readlink cuts a long target without saying so, so a completely filled buffer is doubled and
    // read again: a 70-character target fills 64 bytes, then fits in 128.
    while (true) {
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n <= 0) return std::string();
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // Cut before the slashes are converted, while '/' still only separates directories.
    const std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::for_each(name.begin(), name.end(), SlashesForward);
    return name;
}

bool CPrinter::SetDriver(std::string name)
{
    const std::list<std::string> drivers = GetDrivers();
    if (name.empty() || std::find(drivers.begin(), drivers.end(), name) == drivers.end())
        return false;
    std::for_each(name.begin(), name.end(), SlashesBackward);
    // The directory constant ends in '/', so the name follows directly.
    const std::string target = NPlatform::Path(s_cszFilterDirectory) + name;
    const std::string link = NPlatform::Path(s_cszSymlink);
    // The new link is made beside the old one and renamed over it: every reader finds either
    // link, and a failure leaves the old one.
    const std::string temporary = link + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // symlink fails on an existing name, hence the unlink of a leftover first.
    if (::symlink(target.c_str(), temporary.c_str()) != 0) return false;
    if (::rename(temporary.c_str(), link.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CPrinter::RawPrint(const char* text)
{
    // Only an existing device: a missing one must not become a file that looks like a printer.
    const int fd = ::open(NPlatform::Path(s_cszPrinterDevicePath).c_str(),
                          O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = WriteDescriptor(fd, text, std::strlen(text));
    // close stands first so that it runs even after a failed write; both must succeed.
    return ::close(fd) == 0 && ok;
}
