#pragma once
// The start-up service on channel 0 of the remote link. For now it only keeps its arguments.

class CCommDataLink;

class CCommStartupMass {
public:
    CCommStartupMass(CCommDataLink* link, bool reboot) : m_pLink(link), m_fReboot(reboot) {}
    CCommStartupMass(const CCommStartupMass&) = delete;
    CCommStartupMass& operator=(const CCommStartupMass&) = delete;

    CCommDataLink* GetLink() const { return m_pLink; }
    bool GetReboot() const { return m_fReboot; }

private:
    CCommDataLink* m_pLink;
    bool m_fReboot;
};
