// The controller console over the real virtual console: key bytes through a real screen pipe,
// the entry read back from the screen mirror, the buzzer counted on the simulated interconnect.

#include "foundation/units.h"
#include "frame/controller_console.h"
#include "platform/host/sandbox.h"
#include "support/pipe_console.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class ConsoleOverPipeTest : public SandboxTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_slot.IsOpen()); }

    CPipeConsole m_slot;
    CControllerConsole m_console{&m_slot.Console()};
};

// The simulator reads the interconnect on its own; wait for what it counted.
bool WaitForBuzzes(const CSimulatedChain& chain, unsigned count)
{
    for (int i = 0; i < 500 && chain.BuzzCount() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return chain.BuzzCount() == count;
}

TEST_F(ConsoleOverPipeTest, ANumberTypedThroughThePipeIsShownAndStored)
{
    CSimulatedChain chain({SimUnitConfig()});
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();
    NPlatform::Host::CVirtualTime time;
    DMass mass(3);

    // The letter is refused (one beep) and clears the shown value; then 12.5 and ENTER. The
    // bytes are all in the pipe at once, so each is read at the next poll.
    ASSERT_TRUE(m_slot.Write("x12.5\r"));
    // Every key is read; the last one is the ENTER that ends the entry.
    EXPECT_EQ(m_console.Edit("Mass:", &mass, false), eKeyEnter);

    EXPECT_DOUBLE_EQ(mass.m_tValue, 12.5);
    EXPECT_EQ(m_slot.MirrorLine(1), "Mass:               ");
    EXPECT_EQ(m_slot.MirrorLine(2), "12.5     g          ");
    EXPECT_TRUE(m_slot.Mirror().m_fCursorVisible);
    EXPECT_EQ(m_slot.Mirror().m_iCursorPosition, 2 * 256 + 4);
    EXPECT_EQ(m_console.GetCursorPosition(), 5);
    EXPECT_EQ(NPlatform::Host::RecordedPauseLengths(), std::vector<std::uint64_t>(5, 200000));
    EXPECT_TRUE(WaitForBuzzes(chain, 1)) << chain.BuzzCount();
}

TEST_F(ConsoleOverPipeTest, TheScreenIsPrintedFromAnEntryWaitingOnThePipe)
{
    NPlatform::Host::ClearRecordedPrintJobs();
    NPlatform::Host::CVirtualTime time;
    m_slot.Console().SetUnitString("1234", 100);
    m_console.SetLine(CControllerConsole::eLine0, "Setup", false);
    ICycleCount cycles(5);
    ASSERT_TRUE(m_slot.Write("7\x04\x1b"));
    EXPECT_EQ(m_console.Edit("Cycles:", &cycles, false), eKeyEscape);
    EXPECT_EQ(cycles.m_tValue, 5);
    const auto jobs = NPlatform::Host::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].m_szContent, "\"Unit  SN1234  100cm3\"\r\n"
                                   "\"Setup               \"\r\n"
                                   "\"Cycles:             \"\r\n"
                                   "\"7                   \"\r\n");
}

}  // namespace
