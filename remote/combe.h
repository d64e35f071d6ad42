#pragma once
// The operation service of the remote link (channel 3). For now it only keeps its arguments and
// the log monitor of each slot that has shown its label.

#include <array>

class CCommDataLink;
class CPhysicalKeyPad;
class CScrLogMonitor;
struct STaskUIData;

class CComOperBE {
public:
    static constexpr unsigned ciSlots = 6;

    CComOperBE(CCommDataLink* link, CPhysicalKeyPad* keypad, const STaskUIData* slots)
        : m_pLink(link), m_pKeyPad(keypad), m_pSlots(slots)
    {
    }
    CComOperBE(const CComOperBE&) = delete;
    CComOperBE& operator=(const CComOperBE&) = delete;

    // Binds the slot's log reading; a slot past the sixth is ignored.
    void SetLogMonitor(unsigned char slot, CScrLogMonitor* monitor)
    {
        if (slot < ciSlots) m_apLogMonitors[slot] = monitor;
    }
    CScrLogMonitor* GetLogMonitor(unsigned char slot) const
    {
        return slot < ciSlots ? m_apLogMonitors[slot] : nullptr;
    }
    CCommDataLink* GetLink() const { return m_pLink; }
    CPhysicalKeyPad* GetKeyPad() const { return m_pKeyPad; }
    const STaskUIData* GetSlots() const { return m_pSlots; }

private:
    CCommDataLink* m_pLink;
    CPhysicalKeyPad* m_pKeyPad;
    const STaskUIData* m_pSlots;
    std::array<CScrLogMonitor*, ciSlots> m_apLogMonitors{};
};
