// The key loop on a simulated unit in lockstep with the frozen clock: what a steady idle sends
// to the unit.
#include "controller/controller_lockstep_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using KeyLoopSimTest = ControllerLockstepTest;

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
