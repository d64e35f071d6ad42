#pragma once
// A raw pseudo-terminal whose slave is linked at a fixed device path inside the sandbox root, as
// the simulated front panel's devices are. It refuses a root that would put the link into the
// machine's own /dev, and removes the link it made when destroyed.

#include <cstddef>
#include <string>

class CSimPty {
public:
    // fixedPath is the board's path, e.g. "/dev/lcd".
    explicit CSimPty(const std::string& fixedPath);
    ~CSimPty();
    CSimPty(const CSimPty&) = delete;
    CSimPty& operator=(const CSimPty&) = delete;

    bool IsOpen() const { return m_iMaster >= 0; }
    const std::string& Error() const { return m_szError; }
    // Non-blocking master.
    int Master() const { return m_iMaster; }
    const std::string& SlaveName() const { return m_szSlave; }
    const std::string& LinkPath() const { return m_szLink; }
    // Bytes written to the master that the slave's reader has not read yet (-1: unknown).
    int SlavePending() const;
    // Writes as the controller would, through the slave; false when not all went in.
    bool WriteToSlave(const char* data, std::size_t size) const;

private:
    bool Open(const std::string& fixedPath);

    int m_iMaster = -1;
    // Held open, so that the slave keeps its settings and the master never reads as hung up.
    int m_iSlaveHold = -1;
    std::string m_szSlave;
    std::string m_szLink;
    std::string m_szError;
};
