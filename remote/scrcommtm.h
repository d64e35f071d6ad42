#pragma once
// One slot's script channel on the remote link (channel slot + 4). For now it keeps its
// arguments and counts the status checks asked of it.

class CCommDataLink;
class CScrSystemArm;

class CScrCommTransportMass {
public:
    CScrCommTransportMass(CCommDataLink* link, unsigned short channel, CScrSystemArm& scripts, char route, int pipe)
        : m_pLink(link), m_usChannel(channel), m_rScripts(scripts), m_cRoute(route), m_iPipe(pipe)
    {
    }
    CScrCommTransportMass(const CScrCommTransportMass&) = delete;
    CScrCommTransportMass& operator=(const CScrCommTransportMass&) = delete;

    // Reports a changed script status to the PC.
    void CheckStatus() { ++m_ulStatusChecks; }

    CCommDataLink* GetLink() const { return m_pLink; }
    unsigned short GetChannel() const { return m_usChannel; }
    CScrSystemArm& GetScripts() const { return m_rScripts; }
    char GetRoute() const { return m_cRoute; }
    int GetPipe() const { return m_iPipe; }
    unsigned long StatusChecks() const { return m_ulStatusChecks; }

private:
    CCommDataLink* m_pLink;
    unsigned short m_usChannel;
    CScrSystemArm& m_rScripts;
    char m_cRoute;
    int m_iPipe;
    unsigned long m_ulStatusChecks = 0;
};
