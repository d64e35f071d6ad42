// The user-interface process with a PC's script for a slot whose unit reads its pipe at once,
// late or never: no pass waits for the unit, no key lands inside the script, the PC's cancel
// follows it, and a second script meanwhile is dropped.
#include "frame/task_ui.h"
#include "platform/host/sandbox.h"
#include "remote/scrpipecmd.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

class TaskUIScriptTest : public SandboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pPanel->IsRunning()) << m_pPanel->Error();
        ASSERT_TRUE(m_cTerminal.IsOpen());
        g_fTaskChainInitDone = 0;
        g_fCOMPortFree = 1;
        m_pUI = std::make_unique<CTaskUI>(m_cSlots.Data(), m_cSlots.Count(), m_cTerminal.Slave());
        m_cSlots.WriteLabel(0, "Unit 1");
        m_cSlots.WriteLabel(1, "Unit 2");
        m_pUI->RunPass(0);
    }
    void TearDown() override
    {
        m_pUI.reset();
        g_fTaskChainInitDone = 0;
        g_fCOMPortFree = 1;
    }
    // The script arrives on slot 0's channel as the message layer hands it over.
    void Download(const std::string& script)
    {
        CScrCommTransportMass& channel = m_pUI->ScriptChannel(0);
        char* body = channel.GetMemory(3, script.size());
        ASSERT_NE(body, nullptr);
        std::memcpy(body, script.data(), script.size());
        channel.MessageRecieved(3, body, script.size());
    }

    NPlatform::Host::CVirtualTime m_cTime;
    std::unique_ptr<CSimulatedPanel> m_pPanel = std::make_unique<CSimulatedPanel>();
    CTestTerminal m_cTerminal;
    CUISlots m_cSlots;
    std::unique_ptr<CTaskUI> m_pUI;
};

TEST_F(TaskUIScriptTest, AScriptWaitsInItsChannelWhileTheSlotDoesNotRead)
{
    enum EReader { eAtOnce, eLate, eNever };
    for (const EReader reader : {eAtOnce, eLate, eNever}) {
        SCOPED_TRACE(static_cast<int>(reader));
        m_cSlots.Drain(0);
        std::string script(CScrSystemArm::cuiMaxScriptLength, '\0');
        for (std::size_t i = 0; i < script.size(); ++i) script[i] = static_cast<char>('a' + i % 17);
        Download(script);
        std::string out;
        if (reader == eAtOnce) {
            for (int i = 0; i < 3 && !m_pUI->ScriptChannel(0).GetStream().IsIdle(); ++i) {
                out += m_cSlots.Drain(0);
                m_pUI->RunPass(0);
            }
            EXPECT_TRUE(m_pUI->ScriptChannel(0).GetStream().IsIdle()) << "within 3 passes";
        }
        // A key for the slot, a second script and the PC's cancel while it may still be held.
        m_pUI->KeyPad().PressKey(0, eKeyClear);
        Download("second");
        m_pUI->ScriptChannel(0).MessageRecieved(9, nullptr, 0);
        // Slot 1 is served meanwhile.
        m_pUI->KeyPad().PressKey(1, eKeyClear);
        EXPECT_EQ(m_cSlots.Drain(1), "\x18");
        // No pass waits for slot 0.
        for (int i = 0; i < 5; ++i) m_pUI->RunPass(1);
        if (reader == eNever) {
            EXPECT_TRUE(m_pUI->ScriptChannel(0).GetStream().HoldsScript());
            EXPECT_EQ(m_pUI->ScriptChannel(0).GetStream().Queued(), 1u);
            continue;
        }
        for (int i = 0; i < 10 && !m_pUI->ScriptChannel(0).GetStream().IsIdle(); ++i) {
            out += m_cSlots.Drain(0);
            m_pUI->RunPass(0);
        }
        out += m_cSlots.Drain(0);
        const std::string head = std::string{static_cast<char>(CScrSystemArm::cucRoute), 0} + std::string("\0\0\1\0", 4);
        const std::string cancel{static_cast<char>(CScrSystemArm::cucRoute), 6};
        if (reader == eAtOnce) {
            // Nothing was held: the key went in after the script, the second script too.
            EXPECT_EQ(out.substr(0, 6 + script.size()), head + script);
            EXPECT_EQ(out.substr(6 + script.size(), 1), "\x18");
        } else {
            EXPECT_EQ(out, head + script + cancel) << "no key inside, the second script dropped";
        }
    }
}

}  // namespace
