// The chain process on chains that end at a silent position: each discovery waits that position
// out (its query, the boot-loader probes and the programming attempt, about 10 s).
#include "frame/task_chain.h"

#include "support/scripted_boot_loader.h"
#include "support/task_chain_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the chain process on short chains and on one where nothing answers, and checks what
// discovery leaves behind: the state of each slot's block, which slots are open, the screen, and
// the SIGUSR1 and SIGUSR2 received. Units are set up with Restart, and faults added, before the
// process starts.
const std::string cszImage = MakeHexImage(3);

TEST_F(ChainProcessTest, OneToFiveUnitsAreFoundAndTheRestMarkedAbsent)
{
    for (int count = 1; count <= 5; ++count) {
        SCOPED_TRACE(count);
        std::vector<SSimUnitConfig> units;
        // Every unit needs a serial number of its own, since a repeated one would end the chain
        // early: three units get 2000, 2010 and 2020.
        for (int i = 0; i < count; ++i) units.push_back(SimUnitConfig(10, "20" + std::to_string(i) + "0"));
        ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
        // The signal counts run on from one round to the next, so each round compares with the
        // counts taken before its own start.
        const int usr1 = SIGUSR1Count();
        const int usr2 = SIGUSR2Count();
        StartChainProcess(cszImage);
        ASSERT_TRUE(WaitForService()) << Label() << "|" << Line(0) << "|" << Line(1) << ChainState();
        for (int i = 0; i < ciSlots; ++i) {
            EXPECT_EQ(Block(i).m_iState, i < count ? eAMPresent : eAMAbsent) << i;
            EXPECT_EQ(IsOpen(i), i < count) << i;
        }
        EXPECT_TRUE(WaitUntil([&] { return SIGUSR1Count() == usr1 + 1 && SIGUSR2Count() == usr2 + 1; }));
        EXPECT_EQ(Label(), "                    ") << "the silent position blanks the screen";
        EXPECT_EQ(Line(0), "                    ");
    }
}

TEST_F(ChainProcessTest, TwoUnitsNeverGivenASerialNumberAreTwo)
{
    // 0000 is exempt from the rule that a repeated serial number ends the chain, so both units
    // count.
    ASSERT_TRUE(Restart({SimUnitConfig(10, "0000"), SimUnitConfig(10, "0000")})) << m_pLine->m_sim.Error();
    StartChainProcess(cszImage);
    ASSERT_TRUE(WaitForService()) << ChainState();
    EXPECT_EQ(Block(0).m_iState, eAMPresent);
    EXPECT_EQ(Block(1).m_iState, eAMPresent);
    EXPECT_EQ(Block(2).m_iState, eAMAbsent);
}

// Nothing answers: the message stays, no signal goes, and nothing is polled from then on.
TEST_F(ChainProcessTest, AnEmptyChainShowsNoUnitAndStaysIdle)
{
    std::vector<SSimUnitConfig> units = {SimUnitConfig(10, "1111")};
    // With no application loaded and no boot-loader banner, the one simulated unit is as good as
    // silent.
    units[0].m_sMemory.m_fApplicationLoaded = false;
    ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
    SSimFaults faults;
    faults.m_eBootFault = ESimBootFault::eNoBanner;
    m_pLine->m_sim.SetFaults(0, faults);
    StartChainProcess(cszImage);
    ASSERT_TRUE(WaitForScreen(0, "No A.C. Found       "));
    ASSERT_TRUE(WaitForService());
    for (int i = 0; i < ciSlots; ++i) EXPECT_EQ(Block(i).m_iState, eAMAbsent) << i;
    EXPECT_EQ(SIGUSR1Count(), 0);
    EXPECT_EQ(SIGUSR2Count(), 0);
    m_pLine->m_sim.ClearWrites();
    const double cpu = m_pChain->CPUSeconds();
    // A busy loop would use up to 0.5 s of processor time here, well above the 0.1 s allowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(m_pLine->m_sim.LineWrites(), "");
    EXPECT_LT(m_pChain->CPUSeconds() - cpu, 0.1) << "it waits without polling";
    EXPECT_EQ(Line(0), "No A.C. Found       ");
}

}  // namespace
