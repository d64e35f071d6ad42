#pragma once
// A pseudo-terminal standing in for a terminal on the process's standard input, so that a test
// never touches its own: the test types on the master, the system reads the slave.

#include <string>
#include <termios.h>

class CTestTerminal {
public:
    CTestTerminal();
    ~CTestTerminal();
    CTestTerminal(const CTestTerminal&) = delete;
    CTestTerminal& operator=(const CTestTerminal&) = delete;

    bool IsOpen() const { return m_iSlave >= 0; }
    int Master() const { return m_iMaster; }
    int Slave() const { return m_iSlave; }
    const std::string& SlaveName() const { return m_szSlave; }
    bool Type(const std::string& bytes);
    // Bytes typed and not yet read by the slave's reader.
    int Pending() const;
    // Waits until exactly n bytes are pending (so that one read takes them all); false on time-out.
    bool WaitPending(int n, int timeoutMs = 5000) const;
    termios Settings() const;

private:
    int m_iMaster = -1;
    int m_iSlave = -1;
    std::string m_szSlave;
};
