// The key loop on a simulated unit in lockstep with the frozen clock: what a steady idle sends
// to the unit.
#include "analysis/lockstep_fixture.h"

#include "controller/controller.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class KeyLoopSimTest : public LockstepTest {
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

TEST_F(KeyLoopSimTest, ASteadyIdleSendsTheUnitNothingButStatusPolls)
{
    Build("6101");
    // The busy lamp lit by a remote command: the first idle pass puts it out.
    Slot().SetBusyLEDState(eLEDOn);
    Slot().Pump();
    const std::size_t before = Slot().Commands().size();
    PassFor(1.0);
    ASSERT_EQ(Slot().Commands().size(), before + 1) << Slot().Commands().back();
    const std::size_t settled = Slot().Commands().size();
    PassFor(60.0);
    EXPECT_EQ(Slot().Commands().size(), settled) << Slot().Commands().back();
    EXPECT_EQ(Slot().GetBusyLEDState(), eLEDOff);
    EXPECT_EQ(Line(1).substr(0, 6), "Reload");
}

}  // namespace
