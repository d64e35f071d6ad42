#pragma once
// A unit slot's controller over the engine fixture: the real console, analyzer and settings on a
// fake unit link, the clock frozen. Each test starts with empty queues, no calls or pauses
// recorded, and leaves the process-wide state (common settings, class-wide limits, foam flag)
// as it found it.

#include "controller/controller.h"
#include "platform/host/sandbox.h"
#include "support/engine_fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ControllerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_fIsBrintok = false;
        m_pController = std::make_unique<CController>(&m_console, m_pAnalyzer.get(), &m_log, 0);
        m_unit.ClearCalls();
        m_screen.m_asBeeps.clear();
        NPlatform::Host::ClearRecordedPauses();
    }
    void TearDown() override
    {
        m_pController.reset();
        g_fIsBrintok = false;
        BoundCommonSettings().SetDefaults();
        EngineTest::TearDown();
    }

    CController& Controller() { return *m_pController; }
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) Controller().ProcessAKey();
    }
    // Lines 0 to 2 as the mirror shows them, joined by '|'.
    std::string Screen() const
    {
        return m_screen.Line(0) + "|" + m_screen.Line(1) + "|" + m_screen.Line(2);
    }
    static std::vector<std::uint64_t> Pauses() { return NPlatform::Host::RecordedPauseLengths(); }
    int BeepCount() const
    {
        int n = 0;
        for (const CScriptedConsole::SBeep& beep : m_screen.m_asBeeps) n += beep.m_iCount;
        return n;
    }

    std::unique_ptr<CController> m_pController;
};
