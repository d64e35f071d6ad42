#pragma once
// A physical link for tests of the layers above: it records every packet written, reports it
// written when the test says (or at once), and hands in packets the test gives.

#include "remote/comphys.h"

#include <string>
#include <vector>

class CRecordingPhysical : public CCommPhysical {
public:
    // TCP's kind by default: reliable and fast.
    explicit CRecordingPhysical(bool reliable = true, bool fast = true) : m_fReliable(reliable), m_fFast(fast) {}

    bool IsFast() const override { return m_fFast; }
    bool IsReliable() const override { return m_fReliable; }
    bool IsConnected() const override { return m_fConnected; }
    bool Send(const char* a, int aLength, const char* b, int bLength, const char* c, int cLength) override;
    void ResetSend() override;
    bool IsSendPending() const override { return m_fPending; }

    // Packets written, each whole (head and data).
    const std::vector<std::string>& Written() const { return m_aszWritten; }
    void ClearWritten() { m_aszWritten.clear(); }
    // The packets' head words, in order.
    std::vector<unsigned> HeadWords() const;
    // Reports the pending packet written; false when none is pending.
    bool CompleteSend();
    // Each packet reported written inside Send (as a socket that takes everything does).
    void SetAutoComplete(bool on) { m_fAutoComplete = on; }
    // The pending packet counts as begun: ResetSend lets it finish.
    void SetBegun(bool begun) { m_fBegun = begun; }
    bool IsPending() const { return m_fPending; }
    void SetConnected(bool connected) { m_fConnected = connected; }
    // Puts a packet into the receive ring and tells the handler; false (nothing taken) when the
    // ring is full or the packet does not fit a slot.
    bool Deliver(const std::string& packet);
    // Sends refused because a packet was pending.
    unsigned long RefusedSends() const { return m_ulRefused; }

private:
    bool m_fReliable;
    bool m_fFast;
    bool m_fConnected = true;
    bool m_fAutoComplete = true;
    bool m_fPending = false;
    bool m_fBegun = false;
    unsigned long m_ulRefused = 0;
    std::vector<std::string> m_aszWritten;
};

// A packet as the PC would write it on a reliable link: CRC 0, the head word, the data.
std::string ReliablePacket(unsigned headWord, const std::string& data = {});
// The same with the CRC a link that is not reliable checks.
std::string CheckedPacket(unsigned headWord, const std::string& data = {});
