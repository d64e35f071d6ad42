#pragma once
// The remote link's packet layer. For now it only keeps its link: packets, retries and polls
// come with the rest of the remote operation.

class CCommPhysical;

class CCommDataLink {
public:
    explicit CCommDataLink(CCommPhysical* link) : m_pLink(link) {}
    CCommDataLink(const CCommDataLink&) = delete;
    CCommDataLink& operator=(const CCommDataLink&) = delete;

    // A retry or poll timer of this layer expired.
    bool TimeExpired(unsigned long id);
    CCommPhysical* GetPhysical() const { return m_pLink; }

private:
    CCommPhysical* m_pLink;
};
