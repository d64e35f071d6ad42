// The gas of the simulated units as the analysis sees it through raw frames: a fill and an
// expansion give back the sample volume through the gas-expansion relation, in either plumbing.
// The units follow the frozen platform clock here, which only the test moves on: their time is
// stepped, and the verdict does not depend on how fast the machine runs.
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

constexpr double cdNominalScale = 2.56e-6;

class CUnitDriver {
public:
    CUnitDriver(const CSimTestLine& line, CSimulatedChain& chain) : m_rLine(line), m_rChain(chain) {}

    // Once the units have taken every byte written so far, moves their time on.
    void WaitSimulated(double seconds) const
    {
        for (int i = 0; i < 10000 && m_rChain.LineWrites().size() < m_uiWritten; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(m_rChain.LineWrites().size(), m_uiWritten);
        NPlatform::Host::AdvanceMonotonic(std::llround(seconds * 1e6));
    }

    void Write(const std::string& frame) const
    {
        m_uiWritten += frame.size();
        m_rLine.Write(frame);
    }
    std::string Request(const std::string& frame) const
    {
        m_uiWritten += frame.size();
        return m_rLine.Request(frame);
    }

    long Pressure() const
    {
        const std::string reply = Request("0GTP;");
        EXPECT_EQ(reply.substr(0, 4), "0GTP");
        return reply.size() > 5 ? std::stol(reply.substr(4)) : 0;
    }

    char Status() const
    {
        const std::string reply = Request("0GTS;");
        return reply.size() == 6 ? reply[4] : 0;
    }

    void Valves(char digit) const { Write(std::string("0STV") + digit + ";"); }

    // Fill of the transducer's side to the target, topped up until it holds above 99.95 % of
    // it, as the analysis does.
    void Fill(long zero, double targetPsig) const
    {
        const long target = zero + static_cast<long>(targetPsig * 0.9995 / cdNominalScale);
        Write("0DOP1,2," + std::to_string(target) + ",0;");
        for (int i = 0; i < 100 && Status() != 'I'; ++i) WaitSimulated(0.5);
        for (int i = 0; i < 30; ++i) {
            WaitSimulated(2.0);
            if (Pressure() > target) return;
            // The pulse lasts as long as the status poll between the two requests.
            Valves('1');
            WaitSimulated(0.1);
            Valves('0');
        }
        ADD_FAILURE() << "the fill did not hold";
    }

private:
    const CSimTestLine& m_rLine;
    CSimulatedChain& m_rChain;
    mutable std::size_t m_uiWritten = 0;
};

struct SVolumeCase {
    bool m_fReversed;
    int m_iInsert;
    double m_dSample;
};

}  // namespace

class SimPhysicsVolumeTest : public ::testing::TestWithParam<SVolumeCase> {};

TEST_P(SimPhysicsVolumeTest, FillAndExpansionGiveBackTheSampleVolume)
{
    const SVolumeCase c = GetParam();
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    SSimUnitConfig config = SimUnitConfig(10, "5001");
    config.m_sGas.m_fReversePlumbed = c.m_fReversed;
    config.m_sGas.m_iInsert = c.m_iInsert;
    config.m_sGas.m_dSampleVolume = c.m_dSample;
    CSimulatedChain chain({config});
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();
    CSimTestLine line;
    CUnitDriver unit(line, chain);

    // Zero: expansion and vent open, then the pressure at rest is the transducer's offset.
    unit.Write("0AVG1;");
    unit.Valves('6');
    unit.WaitSimulated(5.0);
    const long zero = unit.Pressure();
    EXPECT_NEAR(zero, 636100, 1);
    unit.Valves('0');

    unit.Fill(zero, 19.5);
    unit.WaitSimulated(25.0);
    const double p1 = static_cast<double>(unit.Pressure() - zero);
    unit.Valves('2');
    unit.WaitSimulated(25.0);
    const double p2 = static_cast<double>(unit.Pressure() - zero);
    // The analysis works in scaled pressures; the scale cancels in the ratio.
    const double r = p1 / p2 - 1.0;
    const double cell = config.m_sMemory.m_sCalibration.m_aflCellVolume[c.m_iInsert];
    const double expansion = config.m_sMemory.m_sCalibration.m_aflExpansionVolume[c.m_iInsert];
    const double volume = c.m_fReversed ? cell - expansion * r : cell - expansion / r;
    EXPECT_NEAR(volume, c.m_dSample, 2e-3) << "P1 " << p1 << " P2 " << p2;
    EXPECT_GT(p1 * cdNominalScale, 19.4);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimPhysicsVolumeTest,
                         ::testing::Values(SVolumeCase{false, 0, 0.0}, SVolumeCase{false, 0, 3.3},
                                           SVolumeCase{true, 0, 4.0}, SVolumeCase{false, 1, 1.25}));

// What the fill and equilibration steps of the analysis see: a fill that ends with its valves
// closed and then sags below its target as its heat goes, a rate that falls below the analysis's 0.005 psig/min, and a
// temperature near 25 C through the default temperature offset.
TEST(SimPhysicsTest, FillHeatDecaysToAnEquilibrium)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulatedChain chain({SimUnitConfig(10, "5002")});
    CSimTestLine line;
    CUnitDriver unit(line, chain);
    const long zero = unit.Pressure();
    const long target = zero + static_cast<long>(19.5 * 0.9995 / cdNominalScale);
    unit.Write("0DOP1,2," + std::to_string(target) + ",0;");
    EXPECT_EQ(unit.Status(), 'A');
    for (int i = 0; i < 100 && unit.Status() != 'I'; ++i) unit.WaitSimulated(0.2);
    EXPECT_EQ(unit.Request("0GTV;"), "0GTV0;");
    unit.WaitSimulated(2.0);
    const long sagged = unit.Pressure();
    EXPECT_LT(sagged, static_cast<long>(target - 0.05 / cdNominalScale)) << "a visible sag";
    EXPECT_GT(sagged, static_cast<long>(target - 1.0 / cdNominalScale)) << "a small one";
    unit.WaitSimulated(30.0);
    const long a = unit.Pressure();
    unit.WaitSimulated(6.0);
    const long b = unit.Pressure();
    const double ratePerMinute = std::fabs(static_cast<double>(b - a)) * cdNominalScale * 10.0;
    EXPECT_LT(ratePerMinute, 0.005);
    const std::string t = unit.Request("0GTT;");
    ASSERT_GT(t.size(), 5u);
    EXPECT_NEAR((std::stol(t.substr(4)) - 1427188) * 0.0003759, 25.0, 0.05);
}
