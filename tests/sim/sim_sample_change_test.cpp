// A sample or insert put into a unit's cell: the chamber is opened for it, so the gas does not
// keep its amount and squeeze into the smaller volume (which would read as an overrange).
#include "sim/sim_gas_model.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

namespace {

// Fills volume A from the supply with only the fill valve open, then lets the heat go.
void Fill(CSimGasModel& gas)
{
    const double fill[4] = {1.0, 0.0, 0.0, 0.0};
    const double closed[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 2000; ++i) gas.Step(fill, 20.0, 0.0);
    for (int i = 0; i < 4000; ++i) gas.Step(closed, 20.0, 0.0);
}

struct SChange {
    const char* m_szName;
    double m_dSample;
    int m_iInsert;
    bool m_fReversed;
    bool m_fOpens;
};

}  // namespace

TEST(SimSampleChangeTest, AChangeOpensTheChamberAndNoChangeKeepsTheGas)
{
    const SChange changes[] = {
        {"9 cm3 into the closed 10 cm3 cell", 9.0, 0, false, true},
        {"the sample taken out", 0.0, 0, false, true},
        {"another insert, same sample", 2.0, 1, false, true},
        {"plumbed the other way round", 2.0, 0, true, true},
        {"the same sample and insert again", 2.0, 0, false, false},
    };
    for (const SChange& c : changes) {
        SCOPED_TRACE(c.m_szName);
        SSimGasConfig config = SimUnitConfig(10).m_sGas;
        config.m_fReversePlumbed = false;
        config.m_dSampleVolume = 2.0;
        CSimGasModel gas(config);
        Fill(gas);
        const double filled = gas.GaugeA();
        ASSERT_GT(filled, 19.0);

        gas.SetSample(c.m_dSample, c.m_iInsert);
        gas.SetReversePlumbed(c.m_fReversed);

        EXPECT_EQ(gas.Config().m_dSampleVolume, c.m_dSample);
        EXPECT_EQ(gas.Config().m_iInsert, c.m_iInsert);
        EXPECT_EQ(gas.Config().m_fReversePlumbed, c.m_fReversed);
        if (c.m_fOpens) {
            EXPECT_NEAR(gas.GaugeA(), 0.0, 1e-9);
            EXPECT_NEAR(gas.GaugeB(), 0.0, 1e-9);
            EXPECT_NEAR(gas.GasKelvinA() - 273.15, gas.WallCelsius(), 1e-9);
        } else {
            EXPECT_EQ(gas.GaugeA(), filled);
        }
    }
}

TEST(SimSampleChangeTest, TheChainChangesTheUnitsSampleAndPlumbingUnderItsLock)
{
    CSandbox sandbox;
    CSimulatedChain chain({SimUnitConfig(10, "7001"), SimUnitConfig(100, "7002", true)});
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();

    chain.SetSample(1, 40.0, 2);
    chain.SetReversePlumbed(1, true);
    chain.WithUnit(1, [](CSimUnit& unit) {
        EXPECT_EQ(unit.Gas().Config().m_dSampleVolume, 40.0);
        EXPECT_EQ(unit.Gas().Config().m_iInsert, 2);
        EXPECT_TRUE(unit.Gas().Config().m_fReversePlumbed);
    });
    // High pressure stays; reversed and direction known come together.
    EXPECT_EQ(chain.Memory(1).m_iSpecialBits, '0' + (8 | 4 | 2));
    chain.SetReversePlumbed(1, false);
    EXPECT_EQ(chain.Memory(1).m_iSpecialBits, '0' + (8 | 4));
    EXPECT_EQ(chain.Memory(0).m_iSpecialBits, '0');
    chain.WithUnit(0, [](CSimUnit& unit) { EXPECT_EQ(unit.Gas().Config().m_dSampleVolume, 0.0); });
}
