/*
 * Opens a pseudo-terminal pair, makes the slave raw and links a device path under the sandbox root
 * to it. The constructor runs Open, which checks the path before it opens a terminal and stops at
 * the first failing step with the reason in m_szError. The link is recorded last, so after a
 * failed Open the destructor has none to look at.
 */
#include "sim/sim_pty.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

CSimPty::CSimPty(const std::string& fixedPath)
{
    if (!Open(fixedPath)) {
        if (m_iSlaveHold >= 0) ::close(m_iSlaveHold);
        if (m_iMaster >= 0) ::close(m_iMaster);
        // Back to -1, so that IsOpen reports the failure and the destructor does not close them
        // again.
        m_iSlaveHold = m_iMaster = -1;
    }
}

CSimPty::~CSimPty()
{
    if (!m_szLink.empty()) {
        char target[PATH_MAX];
        // readlink adds no terminator, hence the length. A link that has since been pointed at
        // another terminal stays.
        const ssize_t n = ::readlink(m_szLink.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_szSlave) ::unlink(m_szLink.c_str());
    }
    if (m_iSlaveHold >= 0) ::close(m_iSlaveHold);
    if (m_iMaster >= 0) ::close(m_iMaster);
}

bool CSimPty::Open(const std::string& fixedPath)
{
    const std::string link = NPlatform::Path(fixedPath);
    const std::size_t slash = link.rfind('/');
    const std::string dir = link.substr(0, slash);
    const std::string& root = NPlatform::Host::Root();
    // The added slash ends the root's last name: with root /tmp/a, /tmp/ab/dev/lcd is refused.
    if (root.empty() || root[0] != '/' || link.compare(0, root.size() + 1, root + "/") != 0) {
        m_szError = "refusing " + link + ": outside the sandbox root";
        return false;
    }
    // realpath resolves only what exists, so the directory is made first.
    NPlatform::MakeDirectories(dir);
    char real[PATH_MAX];
    if (!::realpath(dir.c_str(), real) || std::strcmp(real, "/dev") == 0 || std::strncmp(real, "/dev/", 5) == 0 ||
        std::strcmp(real, "/") == 0) {
        m_szError = "refusing " + dir + ": it is the machine's own";
        return false;
    }
    m_iMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_iMaster < 0) {
        m_szError = Errno("posix_openpt");
        return false;
    }
    ::fcntl(m_iMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_iMaster, F_SETFL, ::fcntl(m_iMaster, F_GETFL) | O_NONBLOCK);
    char name[128];
    if (::grantpt(m_iMaster) != 0 || ::unlockpt(m_iMaster) != 0 || ::ptsname_r(m_iMaster, name, sizeof name) != 0) {
        m_szError = Errno("pseudo-terminal");
        return false;
    }
    m_szSlave = name;
    m_iSlaveHold = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iSlaveHold < 0) {
        m_szError = Errno("open " + m_szSlave);
        return false;
    }
    // Raw: every byte passes unchanged, nothing is echoed.
    termios t;
    if (::tcgetattr(m_iSlaveHold, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_iSlaveHold, TCSANOW, &t);
    }
    struct stat st;
    // lstat looks at the link itself, so one whose terminal is gone is still found. symlink fails
    // on a name in use, so an old link has to go first.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            m_szError = link + " exists and is no link";
            return false;
        }
        ::unlink(link.c_str());  // left by a panel that did not end cleanly
    }
    if (::symlink(m_szSlave.c_str(), link.c_str()) != 0) {
        m_szError = Errno("symlink " + link);
        return false;
    }
    m_szLink = link;
    return true;
}

bool CSimPty::WriteToSlave(const char* data, std::size_t size) const
{
    if (m_iSlaveHold < 0) return false;
    ssize_t n;
    // Repeats only a write interrupted before it took a byte. After a short write the bytes taken
    // stay queued, so sending the whole block again would repeat them.
    while ((n = ::write(m_iSlaveHold, data, size)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(size);
}

int CSimPty::SlavePending() const
{
    int n = 0;
    return m_iSlaveHold >= 0 && ::ioctl(m_iSlaveHold, FIONREAD, &n) == 0 ? n : -1;
}
