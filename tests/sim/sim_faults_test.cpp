// Reply faults of a simulated unit, set while it runs and seen on the pseudo-terminal.
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

#include <chrono>

namespace {

class SimFaultsTest : public SandboxTest {
protected:
    SimFaultsTest() : m_cChain({SimUnitConfig(10, "6001"), SimUnitConfig(10, "6002")}) {}

    void Set(int position, void (*change)(SSimFaults&))
    {
        SSimFaults faults;
        change(faults);
        m_cChain.SetFaults(position, faults);
    }

    CSimulatedChain m_cChain;
    CSimTestLine m_cLine;
};

}  // namespace

TEST_F(SimFaultsTest, SilentUnitStillTakesSetsAndRelays)
{
    Set(0, [](SSimFaults& f) { f.m_fSilent = true; });
    EXPECT_EQ(m_cLine.Request("0QRY;", 0.3), "");
    m_cLine.Write("0STV4;");
    EXPECT_EQ(m_cLine.Request("1GSN;"), "1GSN6002;");
    m_cChain.SetFaults(0, SSimFaults{});
    EXPECT_EQ(m_cLine.Request("0GTV;"), "0GTV4;");
}

TEST_F(SimFaultsTest, LateReplyComesAfterTheGetsTimeOut)
{
    Set(0, [](SSimFaults& f) { f.m_uiReplyDelayMs = 1300; });
    const auto start = std::chrono::steady_clock::now();
    // Well short of the delay, which the units keep from their side, so a busy machine cannot
    // bring the reply early.
    EXPECT_EQ(m_cLine.Request("0GSN;", 0.3), "");
    // It is still on its way, and is read as the answer to the next get, whose own answer
    // follows it.
    m_cChain.SetFaults(0, SSimFaults{});
    EXPECT_EQ(m_cLine.Request("0GTS;", 5.0), "0GSN6001;");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    EXPECT_EQ(m_cLine.ReadUntil(';', 5.0), "0GTSI;");
}

TEST_F(SimFaultsTest, GarbledAndMisaddressedReplies)
{
    Set(0, [](SSimFaults& f) { f.m_fGarbled = true; });
    EXPECT_EQ(m_cLine.Request("0GTP;"), "0G#P636100;");
    Set(0, [](SSimFaults& f) { f.m_fWrongAddress = true; });
    EXPECT_EQ(m_cLine.Request("0QRY;"), "1QRY8537,0.9;");
    Set(1, [](SSimFaults& f) { f.m_fWrongAddress = true; });
    EXPECT_EQ(m_cLine.Request("1GTS;"), "2GTSI;");
}

TEST_F(SimFaultsTest, OtherModelOrVersionInTheMemory)
{
    SSimNonVolatile memory = m_cChain.Memory(1);
    memory.m_szModel = "8536";
    memory.m_szVersion = "1.3";
    m_cChain.SetMemory(1, memory);
    EXPECT_EQ(m_cLine.Request("1QRY;"), "1QRY8536,1.3;");
}

// The memory survives a restart of the simulator; the running state does not.
TEST(SimMemoryTest, SurvivesARestartOfTheSimulator)
{
    CSandbox sandbox;
    {
        CSimulatedChain chain({SimUnitConfig(10, "7001"), SimUnitConfig(10, "7002")});
        CSimTestLine line;
        line.Write("1SSN7777;1SCF100,6;1CPR640001,1700000100;1STV5;1STL2,2;");
        EXPECT_EQ(line.Request("1GSN;"), "1GSN7777;");
        line.Write("0DWN;");  // the first unit is passing through when it stops
    }
    // The configuration given at a restart does not override what the units remember.
    CSimulatedChain chain({SimUnitConfig(10, "7001"), SimUnitConfig(10, "7002")});
    CSimTestLine line;
    EXPECT_EQ(line.Request("1GSN;"), "1GSN7777;");
    EXPECT_EQ(line.Request("1GCF;"), "1GCF100,6;");
    EXPECT_EQ(line.Request("1GCD;"), "1GCD640001,1700000100,2.56e-06,0,1427188,0,10,5,0,0,3.5,5,0,0,1,5,0,0;");
    EXPECT_EQ(line.Request("1GTV;"), "1GTV0;");
    EXPECT_EQ(line.Request("1GTL;"), "1GTL1,0;");
    EXPECT_EQ(line.Request("0GSN;"), "0GSN7001;");
}

TEST(SimMemoryTest, DamagedFileFallsBackToTheFactoryMemory)
{
    CSandbox sandbox;
    sandbox.WriteFile("/sim8537/unit_0", "Simulated unit memory 1\nserial=9999\nchamber=abc\n");
    CSimulatedChain chain({SimUnitConfig(10, "7101")});
    CSimTestLine line;
    EXPECT_EQ(line.Request("0GSN;"), "0GSN7101;");
    EXPECT_NE(sandbox.ReadFile("/sim8537/unit_0").find("serial=7101"), std::string::npos);
}

TEST(SimDevicesTest, RemovesItsDevicesAndRefusesToClobberFiles)
{
    CSandbox sandbox;
    {
        CSimulatedChain chain({SimUnitConfig()});
        ASSERT_TRUE(chain.IsRunning());
    }
    EXPECT_FALSE(NPlatform::DevicePresent("/dev/ttyAM1"));
    EXPECT_FALSE(NPlatform::DevicePresent("/dev/interconnect_in"));
    sandbox.WriteFile("/dev/ttyAM1", "a file of someone else");
    CSimulatedChain chain({SimUnitConfig()});
    EXPECT_FALSE(chain.IsRunning());
    EXPECT_EQ(sandbox.ReadFile("/dev/ttyAM1"), "a file of someone else");
}
