#pragma once
// The user-interface process's objects over six unit slots (their status blocks the test
// writes), driven pass by pass in the test's thread, with a simulated PC on the loopback link.
// Each request waits for its reply on condition, a pass at a time.

#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "remote/comphys.h"
#include "sim/sim_pc.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>

class ServiceTest : public SandboxTest {
protected:
    static constexpr int ciMaxPasses = 500;

    void SetUp() override
    {
        ASSERT_TRUE(m_pPanel->IsRunning()) << m_pPanel->Error();
        ASSERT_TRUE(m_cTerminal.IsOpen());
        m_pUI = std::make_unique<CTaskUI>(m_cSlots.Data(), m_cSlots.Count(), m_cTerminal.Slave());
        // Every slot's process has shown its label: the pipes are the keypad's.
        for (int slot = 0; slot < m_cSlots.Count(); ++slot) m_cSlots.WriteLabel(slot, "Unit");
        m_pUI->RunPass(0);
        ASSERT_TRUE(m_cPC.Connect(NPlatform::Host::ServerPort(SOCK_STREAM, CCommPhysicalTCP::ciServicePort)));
        ASSERT_TRUE(Drive([&] { return m_pUI->Link().IsConnected(); }));
        ASSERT_TRUE(m_cPC.SendReset());
        ASSERT_TRUE(Drive([&] { return m_cPC.ResetAcknowledges() == 1; }));
    }
    void TearDown() override
    {
        m_cPC.Close();
        m_pUI.reset();
    }

    // Passes until the condition holds, the PC taking in what came after each.
    template <typename F>
    bool Drive(F done, int maxPasses = ciMaxPasses)
    {
        for (int i = 0; i < maxPasses && !done(); ++i) {
            m_pUI->RunPass(5);
            m_cPC.TakeFrames();
            for (CSimPC::SMessage& m : m_cPC.TakeMessages()) m_asReplies.push_back(std::move(m));
        }
        return done();
    }
    // The next reply of the channel, in the order they came.
    std::optional<CSimPC::SMessage> NextReply(unsigned channel)
    {
        std::optional<CSimPC::SMessage> reply;
        Drive([&] {
            for (auto it = m_asReplies.begin(); it != m_asReplies.end(); ++it) {
                if (it->m_uiChannel != channel) continue;
                reply = *it;
                m_asReplies.erase(it);
                return true;
            }
            return false;
        });
        return reply;
    }
    // Sends the request and returns the channel's next reply.
    std::optional<CSimPC::SMessage> Ask(unsigned channel, unsigned char id, const std::string& body = {})
    {
        EXPECT_TRUE(m_cPC.SendMessage(channel, id, body));
        return NextReply(channel);
    }
    // Sends the request, then a fence request whose reply shows that everything before it was
    // handled; true when the fence's reply is the first to come back.
    bool AnswersNothing(unsigned channel, unsigned char id, const std::string& body, unsigned char fence)
    {
        EXPECT_TRUE(m_cPC.SendMessage(channel, id, body));
        const std::optional<CSimPC::SMessage> reply = Ask(channel, fence);
        if (!reply || reply->m_ucID != 100 + fence) return false;
        // Had the request been answered, the fence's reply would be the second.
        Drive([] { return false; }, 20);
        for (const CSimPC::SMessage& m : m_asReplies)
            if (m.m_uiChannel == channel) return false;
        return true;
    }

    SAMStatus& Status(int slot) { return m_cSlots.Status(slot); }
    void SetUnit(int slot, int state, const char* serial = "")
    {
        Status(slot).m_iState = state;
        std::memset(Status(slot).m_szSerialNumber, 0, sizeof Status(slot).m_szSerialNumber);
        std::memcpy(Status(slot).m_szSerialNumber, serial,
                    std::min(std::strlen(serial), sizeof Status(slot).m_szSerialNumber));
    }

    NPlatform::Host::CVirtualTime m_cTime;
    std::unique_ptr<CSimulatedPanel> m_pPanel = std::make_unique<CSimulatedPanel>();
    CTestTerminal m_cTerminal;
    CUISlots m_cSlots;
    std::unique_ptr<CTaskUI> m_pUI;
    CSimPC m_cPC;
    std::vector<CSimPC::SMessage> m_asReplies;
};

// Little-endian words as the PC writes and reads them.
inline std::string U32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string F32(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
}
inline std::string U16(std::uint16_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string Byte(int v) { return std::string(1, static_cast<char>(v)); }
// The text in a field of n bytes, zero-filled.
inline std::string Text(const std::string& text, std::size_t n)
{
    std::string s = text.substr(0, n);
    s.resize(n, '\0');
    return s;
}
