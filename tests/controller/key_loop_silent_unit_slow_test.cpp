// The idle screen of a simulated unit that stops answering, in lockstep with the frozen clock:
// the status block keeps the last readings, the screen must not show them as live. Slow: each
// poll of a silent unit waits out the line's time-outs.
#include "controller/controller_lockstep_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using KeyLoopSimTest = ControllerLockstepTest;

TEST_F(KeyLoopSimTest, ASilentUnitShowsNotRespondingUntilItAnswersAgain)
{
    Build("6102");
    PassFor(1.0);
    ASSERT_EQ(Line(2).substr(0, 4), "P = ");
    SSimFaults silent;
    silent.m_fSilent = true;
    Sim().SetFaults(0, silent);
    // The status block keeps the last readings; the screen must not. (The beeps of the message
    // are the fake unit's test: here every poll waits out the line.)
    PassFor(2.0);
    EXPECT_EQ(Line(1).substr(0, 7), "HW_ERR:");
    EXPECT_EQ(Line(2).substr(0, 14), "not responding");
    Sim().SetFaults(0, SSimFaults());
    PassFor(3.0);
    EXPECT_EQ(Line(1).substr(0, 6), "Reload");
    EXPECT_TRUE(Line(2).substr(0, 4) == "P = " || Line(2).substr(0, 4) == "T = ") << Line(2);
}

}  // namespace
