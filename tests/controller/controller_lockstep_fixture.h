#pragma once
// A controller over a simulated unit in lockstep with the frozen clock.
#include "analysis/lockstep_fixture.h"

#include "controller/controller.h"

#include <memory>
#include <string>

class ControllerLockstepTest : public LockstepTest {
protected:
    void Build(const std::string& serial)
    {
        Attach(SimUnitConfig(10, serial));
        m_pController = std::make_unique<CController>(m_pConsole.get(), m_pAnalyzer.get(), &m_log, 0);
    }
    void TearDown() override
    {
        m_pController.reset();
        LockstepTest::TearDown();
    }
    // Passes until the virtual clock has moved on by the seconds.
    void PassFor(double seconds)
    {
        const double end = VirtualSeconds() + seconds;
        while (VirtualSeconds() < end) m_pController->ProcessAKey();
    }
    const std::string& Line(unsigned line) { return Slot().Console().Line(line); }

    std::unique_ptr<CController> m_pController;
};
