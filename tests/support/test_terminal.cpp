/*
 * Opens both ends of a pseudo-terminal, so a test can type on the master and wait until the bytes
 * can be read at the slave.
 */
#include "support/test_terminal.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

CTestTerminal::CTestTerminal()
{
    m_iMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    // The slave can be opened only after grant and unlock. On failure m_iSlave stays -1, so IsOpen
    // is false, and the destructor still closes a master that was opened.
    if (m_iMaster < 0 || ::grantpt(m_iMaster) != 0 || ::unlockpt(m_iMaster) != 0 ||
        ::ptsname_r(m_iMaster, name, sizeof name) != 0)
        return;
    m_szSlave = name;
    m_iSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

CTestTerminal::~CTestTerminal()
{
    if (m_iSlave >= 0) ::close(m_iSlave);
    if (m_iMaster >= 0) ::close(m_iMaster);
}

bool CTestTerminal::Type(const std::string& bytes)
{
    return ::write(m_iMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

int CTestTerminal::Pending() const
{
    int n = 0;
    return ::ioctl(m_iSlave, FIONREAD, &n) == 0 ? n : -1;
}

bool CTestTerminal::WaitPending(int n, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A failed query gives -1 and never matches a real count; more than n bytes pending also runs
    // into the time-out.
    while (Pending() != n) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

termios CTestTerminal::Settings() const
{
    termios t{};
    ::tcgetattr(m_iSlave, &t);
    return t;
}
