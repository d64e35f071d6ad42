// The simulated units' command line, shared by the simulator program and the run command.
#include "sim/sim_options.h"

#include "sim/sim_chain.h"
#include "sim/sim_unit.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct SGoodCase {
    Args m_aArgs;
    std::function<bool(const SSimCommandLine&)> m_fnHolds;
};

struct SBadCase {
    Args m_aArgs;
    std::string m_szError;  // a part of the message
};

}  // namespace

TEST(SimOptionsTest, OptionsAndFaultsLandWhereTheUnitsTakeThem)
{
    const SGoodCase cases[] = {
        {{}, [](const SSimCommandLine& l) { return l.m_iUnits == 1 && l.m_szRoot.empty() && !l.m_sOptions.m_fPacing; }},
        {{"--root", "run", "--units", "6", "--pace", "--noise", "--trace", "--check"},
         [](const SSimCommandLine& l) {
             return l.m_szRoot == "run" && l.m_iUnits == 6 && l.m_sOptions.m_fPacing && l.m_sOptions.m_fNoise &&
                    l.m_fTrace && l.m_fCheckOnly;
         }},
        {{"--units", "2", "--fault", "2:silent", "--fault", "2:delay=400", "--fault", "1:no-ack"},
         [](const SSimCommandLine& l) {
             return !l.m_asFaults[0].m_fSilent && l.m_asFaults[1].m_fSilent &&
                    l.m_asFaults[1].m_uiReplyDelayMs == 400 && l.m_asFaults[0].m_fNoInterconnectAck;
         }},
        // The unit count may follow the faults.
        {{"--fault", "3:garbled", "--fault", "3:wrong-address", "--units", "3"},
         [](const SSimCommandLine& l) { return l.m_asFaults[2].m_fGarbled && l.m_asFaults[2].m_fWrongAddress; }},
        {{"--units", "6", "--fault", "6:leak=0.25", "--fault", "5:supply-low", "--fault", "4:supply-low=12.5"},
         [](const SSimCommandLine& l) {
             return l.m_asFaults[5].m_dLeakPerMinute == 0.25 && l.m_asFaults[4].m_fSupplyLow &&
                    l.m_asFaults[4].m_dLowSupplyPsig == 10.0 && l.m_asFaults[3].m_dLowSupplyPsig == 12.5;
         }},
        {{"--fault", "1:stuck=vent", "--fault", "1:stuck=fill"},
         [](const SSimCommandLine& l) {
             const bool* stuck = l.m_asFaults[0].m_afValveStuck;
             return stuck[0] && !stuck[1] && stuck[2] && !stuck[3];
         }},
        {{"--fault", "1:page-erase=7A00"},
         [](const SSimCommandLine& l) {
             return l.m_asFaults[0].m_eBootFault == ESimBootFault::ePageErase && l.m_asFaults[0].m_uiBootFaultPage == 0x7A00;
         }},
        {{"--fault", "1:record=17"},
         [](const SSimCommandLine& l) {
             return l.m_asFaults[0].m_eBootFault == ESimBootFault::eRecord && l.m_asFaults[0].m_uiBootFaultRecord == 17;
         }},
        {{"--fault", "1:no-final-t"},
         [](const SSimCommandLine& l) { return l.m_asFaults[0].m_eBootFault == ESimBootFault::eNoFinalT; }},
        {{"--units", "2", "--fault", "2:model=8500", "--fault", "1:version=0.8", "--fault", "2:no-app"},
         [](const SSimCommandLine& l) {
             return l.m_aszModel[1] == "8500" && l.m_aszModel[0].empty() && l.m_aszVersion[0] == "0.8" &&
                    l.m_afNoApplication[1] && !l.m_afNoApplication[0];
         }},
    };
    for (const SGoodCase& c : cases) {
        SSimCommandLine line;
        std::string error;
        ASSERT_TRUE(ParseSimCommandLine(c.m_aArgs, line, error)) << ::testing::PrintToString(c.m_aArgs) << ": " << error;
        EXPECT_TRUE(c.m_fnHolds(line)) << ::testing::PrintToString(c.m_aArgs);
    }
}

TEST(SimOptionsTest, BadOptionsSayWhich)
{
    const SBadCase cases[] = {
        {{"--units"}, "--units needs"},
        {{"--units", "0"}, "bad value for --units"},
        {{"--units", "7"}, "bad value for --units"},
        {{"--units", "2x"}, "bad value for --units"},
        {{"--chamber", "-1"}, "bad value for --chamber"},
        {{"--sample", "lots"}, "bad value for --sample"},
        {{"--serials", "1001,,1003"}, "bad value for --serials"},
        {{"--serials", "12;45"}, "bad value for --serials"},
        {{"--time-scale", "0"}, "bad value for --time-scale"},
        {{"--root", ""}, "bad value for --root"},
        {{"--colour"}, "unknown option --colour"},
        {{"--fault"}, "--fault needs"},
        {{"--fault", "silent"}, "UNIT:KIND"},
        {{"--fault", "0:silent"}, "UNIT:KIND"},
        {{"--fault", "7:silent"}, "UNIT:KIND"},
        {{"--fault", "2:silent"}, "unit 2 of 1"},
        {{"--units", "2", "--fault", "2:no-ack"}, "only unit 1"},
        {{"--fault", "1:melted"}, "unknown fault melted"},
        {{"--fault", "1:silent=1"}, "takes no value"},
        {{"--fault", "1:delay"}, "needs =MS"},
        {{"--fault", "1:delay=-5"}, "bad value for fault delay"},
        {{"--fault", "1:delay=60001"}, "bad value for fault delay"},
        {{"--fault", "1:leak=2"}, "bad value for fault leak"},
        {{"--fault", "1:stuck=door"}, "bad value for fault stuck"},
        {{"--fault", "1:page-erase=xyz"}, "bad value for fault page-erase"},
        {{"--fault", "1:record=-1"}, "bad value for fault record"},
        {{"--fault", "1:mass-erase=1"}, "takes no value"},
        // What the unit would send back in a reply: nothing that breaks the reply.
        {{"--fault", "1:model="}, "bad value for fault model"},
        {{"--fault", "1:model=85;37"}, "bad value for fault model"},
        {{"--fault", "1:version=0 9"}, "bad value for fault version"},
        {{"--fault", "1:version=123456789"}, "bad value for fault version"},
    };
    for (const SBadCase& c : cases) {
        SSimCommandLine line;
        std::string error;
        EXPECT_FALSE(ParseSimCommandLine(c.m_aArgs, line, error)) << ::testing::PrintToString(c.m_aArgs);
        EXPECT_NE(error.find(c.m_szError), std::string::npos) << ::testing::PrintToString(c.m_aArgs) << ": " << error;
    }
}

TEST(SimOptionsTest, UnitsFollowTheOptions)
{
    SSimCommandLine line;
    std::string error;
    ASSERT_TRUE(ParseSimCommandLine({"--units", "3", "--serials", "A1,0000", "--chamber", "100", "--sample", "3.5",
                                     "--reverse", "--high-pressure"},
                                    line, error));
    const std::vector<SSimUnitConfig> units = line.Units();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].m_sMemory.m_szSerialNumber, "A1");
    EXPECT_EQ(units[1].m_sMemory.m_szSerialNumber, "0000");
    EXPECT_EQ(units[2].m_sMemory.m_szSerialNumber, "1003");
    for (const SSimUnitConfig& unit : units) {
        EXPECT_EQ(unit.m_sMemory.m_iChamberVolume, 100);
        EXPECT_EQ(unit.m_sMemory.m_iSpecialBits, '8');
        EXPECT_EQ(unit.m_sGas.m_dSampleVolume, 3.5);
        EXPECT_TRUE(unit.m_sGas.m_fReversePlumbed);
    }
}

TEST(SimOptionsTest, MemoryFaultsOverrideAKeptMemoryFile)
{
    CSandbox sandbox;
    const std::string memory = sandbox.Real("/sim8537");
    SSimCommandLine line;
    std::string error;
    ASSERT_TRUE(ParseSimCommandLine({"--units", "2", "--fault", "2:model=8500", "--fault", "2:version=0.7",
                                     "--fault", "1:no-app", "--fault", "1:delay=250"},
                                    line, error));
    {
        // The first run writes healthy units' memory files.
        CSimChain first(line.Units(), line.m_sOptions, memory);
    }
    {
        CSimChain chain(line.Units(), line.m_sOptions, memory);
        ASSERT_EQ(chain.Unit(1).Memory().m_szModel, "8537");
        ApplySimFaults(line, chain);
        EXPECT_EQ(chain.Unit(0).Faults().m_uiReplyDelayMs, 250u);
        EXPECT_EQ(chain.Unit(1).Faults().m_uiReplyDelayMs, 0u);
        EXPECT_FALSE(chain.Unit(0).IsApplicationRunning());
        EXPECT_EQ(chain.Unit(0).Memory().m_szModel, "8537");
        EXPECT_EQ(chain.Unit(1).Memory().m_szModel, "8500");
        EXPECT_EQ(chain.Unit(1).Memory().m_szVersion, "0.7");
        EXPECT_TRUE(chain.Unit(1).IsApplicationRunning());
    }
    // Kept: the next run starts from them.
    const SSimCommandLine healthy;
    CSimChain next(line.Units(), healthy.m_sOptions, memory);
    EXPECT_FALSE(next.Unit(0).Memory().m_fApplicationLoaded);
    EXPECT_EQ(next.Unit(1).Memory().m_szModel, "8500");
}

TEST(SimOptionsTest, GivenSerialsOverrideAKeptMemoryFile)
{
    CSandbox sandbox;
    const std::string memory = sandbox.Real("/sim8537");
    SSimCommandLine first;
    std::string error;
    ASSERT_TRUE(ParseSimCommandLine({"--units", "2"}, first, error));
    { CSimChain chain(first.Units(), first.m_sOptions, memory); }
    SSimCommandLine line;
    ASSERT_TRUE(ParseSimCommandLine({"--units", "2", "--serials", "2468"}, line, error));
    CSimChain chain(line.Units(), line.m_sOptions, memory);
    ApplySimFaults(line, chain);
    EXPECT_EQ(chain.Unit(0).Memory().m_szSerialNumber, "2468");
    EXPECT_EQ(chain.Unit(1).Memory().m_szSerialNumber, "1002");
}
