// The board's directory tree and first configuration under the sandbox root.

#include "platform/host/sandbox.h"
#include "platform/host/stand_ins.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the file unless it is there already.
bool WriteFirst(const std::string& fixedPath, const std::string& content, mode_t mode = 0644)
{
    const std::string path = NPlatform::Path(fixedPath);
    if (!NPlatform::MakeParentDirectories(path)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errno == EEXIST;
    const bool whole = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && whole;
}

const char* const caszDirectories[] = {
    "/dev", "/etc/network", "/etc/ssmtp", "/opt/bin", "/var/opt/lib", "/var/www", "/mnt", "/mnt/usb",
};

}  // namespace

namespace NPlatform::Host {

bool MakeBoardTree()
{
    for (const char* directory : caszDirectories)
        if (!MakeDirectories(Path(directory))) return false;
    const std::string address = cszBoardAddress;
    const std::string mask = cszBoardMask;
    const bool written =
        WriteFirst("/etc/network/interfaces",
                   "auto lo\niface lo inet loopback\n\nauto eth0\niface eth0 inet static\n"
                   "\taddress " + address + "\n\tnetmask " + mask + "\n") &&
        WriteFirst("/etc/ssmtp/ssmtp.conf", "root=postmaster\nmailhub=mail\nhostname=quorvel8537\n") &&
        WriteFirst("/var/opt/lib/zdx_bootversion", std::string(cszBootLoaderVersion) + "\n") &&
        // The restricted modes' codes, root only; the board gets its own at the factory.
        WriteFirst("/var/opt/lib/zdx_access_codes",
                   std::string("service=") + cszServiceCode + "\nquality-test=" + cszQualityTestCode + "\n",
                   0600);
    if (!written) return false;
    // eth0 comes up from the interfaces file as the board's start does (a tree laid out again
    // keeps an address changed since); ifup's stand-in follows it from then on.
    std::ostringstream interfaces;
    interfaces << std::ifstream(Path("/etc/network/interfaces")).rdbuf();
    const std::string report = StandIns::StaticEth0Report(interfaces.str());
    StandIns::SetFollowingOutput("ifconfig", report.empty() ? StandIns::IfconfigReport(address, mask) : report);
    return true;
}

}  // namespace NPlatform::Host
