#pragma once
// The remote link's physical layer: a UDP socket for the PC's discovery datagrams and a TCP
// listener for one PC at a time, served from the user-interface process's select() loop.
// Frames are not yet carried: what a client sends is read and dropped.

#include <sys/select.h>

class CCommPhysical {
public:
    virtual ~CCommPhysical() = default;
    virtual bool IsConnected() const { return true; }

protected:
    CCommPhysical() = default;
    CCommPhysical(const CCommPhysical&) = delete;
    CCommPhysical& operator=(const CCommPhysical&) = delete;
};

class CCommPhysicalTCP : public CCommPhysical {
public:
    static constexpr int ciDiscoveryPort = 7;
    static constexpr int ciServicePort = 1040;

    CCommPhysicalTCP();
    ~CCommPhysicalTCP() override;

    // The largest of n and the link's sockets.
    int MaxFD(int n) const;
    void InitFDSet(fd_set* read, fd_set* write, fd_set* except) const;
    void CheckFDActivity(fd_set* read, fd_set* write, fd_set* except);
    bool IsConnected() const override { return m_iClient >= 0; }

    // Discovery datagrams taken and dropped, for tests.
    unsigned long DatagramsTaken() const { return m_ulDatagramsTaken; }
    unsigned long DatagramsDropped() const { return m_ulDatagramsDropped; }

private:
    void InitListen();
    void CloseClient();

    int m_iUDP = -1;
    int m_iListen = -1;
    int m_iClient = -1;
    unsigned long m_ulDatagramsTaken = 0;
    unsigned long m_ulDatagramsDropped = 0;
};
