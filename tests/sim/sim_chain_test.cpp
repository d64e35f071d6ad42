// The simulated chain run in simulated time within the test: repeatable runs, the line time
// of every byte, the unit operations and the gas faults.
#include "sim/sim_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives a chain with frames at chosen simulated times.
class CChainDriver {
public:
    explicit CChainDriver(const std::vector<SSimUnitConfig>& units, const SSimOptions& options = {})
        : m_cChain(units, options, "")
    {
    }

    void Send(const std::string& bytes) { m_cChain.FromController(bytes.data(), bytes.size(), m_ulNowUs); }
    // Moves time on; returns what reached the controller meanwhile.
    std::string Run(double seconds)
    {
        m_ulNowUs += static_cast<std::uint64_t>(std::llround(seconds * 1e6));
        std::string out;
        m_cChain.AdvanceTo(m_ulNowUs, out);
        return out;
    }
    std::string Get(const std::string& frame)
    {
        Send(frame);
        return Run(0.01);
    }
    long Pressure()
    {
        const std::string reply = Get("0GTP;");
        return reply.size() > 5 ? std::stol(reply.substr(4)) : -1;
    }
    // Runs until the unit reports idle; the seconds it took, or -1.
    double RunUntilIdle(double limitS)
    {
        for (double t = 0; t < limitS; t += 0.01) {
            if (Get("0GTS;") == "0GTSI;") return t;
        }
        return -1;
    }

    CSimChain& Chain() { return m_cChain; }
    std::uint64_t NowUs() const { return m_ulNowUs; }

private:
    CSimChain m_cChain;
    std::uint64_t m_ulNowUs = 0;
};

std::vector<std::string> FillSeries(const SSimOptions& options)
{
    CChainDriver driver({SimUnitConfig()}, options);
    std::vector<std::string> series;
    driver.Send("0DOP1,2,8200000,0;");
    for (int i = 0; i < 60; ++i) {
        series.push_back(driver.Get("0GTP;"));
        series.push_back(driver.Get("0GTT;"));
        driver.Run(0.25);
        if (i == 40) driver.Send("0STV2;");
    }
    return series;
}

}  // namespace

TEST(SimChainRunTest, RepeatsExactlyWithTheSameInputs)
{
    SSimOptions quiet;
    SSimOptions noisy;
    noisy.m_fNoise = true;
    const std::vector<std::string> first = FillSeries(quiet);
    EXPECT_EQ(FillSeries(quiet), first);
    // Noise is seeded: the same seed gives the same noise, and it does show.
    const std::vector<std::string> noise = FillSeries(noisy);
    EXPECT_EQ(FillSeries(noisy), noise);
    EXPECT_NE(noise, first);
}

TEST(SimChainRunTest, EveryByteTakesItsLineTimeWhenPaced)
{
    SSimOptions paced;
    paced.m_fPacing = true;
    CChainDriver driver({SimUnitConfig(10, "1111"), SimUnitConfig(10, "2222")}, paced);
    const std::uint64_t byte = CSimChain::cuiByteUs;
    driver.Send("0GSN;");
    // The request's 5 bytes, then the reply's 9.
    EXPECT_EQ(driver.Run((14 * byte - 1) * 1e-6), "0GSN1111");
    EXPECT_EQ(driver.Run(1e-6), ";");
    // Behind the first unit, the frame is stored and sent on, and so is the reply: each link
    // carries all of it: 5 bytes twice, then the first of the reply's 9 bytes twice.
    driver.Send("1GSN;");
    EXPECT_EQ(driver.Run((20 * byte - 1) * 1e-6), "");
    EXPECT_EQ(driver.Run((7 * byte + 1) * 1e-6), "1GSN2222");
    EXPECT_EQ(driver.Run(byte * 1e-6), ";");
    // Without pacing, the reply is there at once.
    CChainDriver unpaced({SimUnitConfig(10, "3333")});
    unpaced.Send("0GSN;");
    EXPECT_EQ(unpaced.Run(0), "0GSN3333;");
}

TEST(SimChainRunTest, AtATimeScaleTheLineKeepsItsRealTime)
{
    // Ten simulated seconds pass per real second; a byte still takes its real 521 us, which is
    // ten times as much simulated time.
    SSimOptions paced;
    paced.m_fPacing = true;
    paced.m_dTimeScale = 10.0;
    CChainDriver driver({SimUnitConfig(10, "1111")}, paced);
    const std::uint64_t byte = 10 * CSimChain::cuiByteUs;
    driver.Send("0GSN;");
    EXPECT_EQ(driver.Run((14 * byte - 1) * 1e-6), "0GSN1111");
    EXPECT_EQ(driver.Run(1e-6), ";");
}

TEST(SimChainRunTest, PurgeRunsForItsDurationWithItsValves)
{
    CChainDriver driver({SimUnitConfig()});
    driver.Send("0DOP6,1,300,8;");
    EXPECT_EQ(driver.Get("0GTS;"), "0GTSA;");
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV6;");
    driver.Run(0.27);
    EXPECT_EQ(driver.Get("0GTS;"), "0GTSA;");
    driver.Run(0.02);
    EXPECT_EQ(driver.Get("0GTS;"), "0GTSI;");
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV8;");
}

TEST(SimChainRunTest, FillEndsAtItsTargetAndCancelStopsIt)
{
    CChainDriver driver({SimUnitConfig()});
    const long zero = driver.Pressure();
    const long target = zero + 4000000;  // about 10 psig
    driver.Send("0DOP3,2," + std::to_string(target) + ",2;");
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV3;");
    const double took = driver.RunUntilIdle(20.0);
    EXPECT_GT(took, 0.3);
    EXPECT_GE(driver.Pressure(), target);
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV2;");
    // A cancelled fill leaves its valves as they were; the pressure goes on rising.
    driver.Send("0STV6;");
    driver.Run(3.0);
    driver.Send("0DOP1,2," + std::to_string(zero + 7000000) + ",0;");
    driver.Run(0.2);
    driver.Send("0CAN;");
    EXPECT_EQ(driver.Get("0GTS;"), "0GTSI;");
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV1;");
    const long before = driver.Pressure();
    driver.Run(0.5);
    EXPECT_GT(driver.Pressure(), before);
}

TEST(SimChainRunTest, GasFaultsShowInTheReadings)
{
    CChainDriver driver({SimUnitConfig()});
    const long zero = driver.Pressure();
    const long target = zero + static_cast<long>(19.0 / 2.56e-6);
    SSimFaults faults;
    // Supply below the target: the fill never ends.
    faults.m_fSupplyLow = true;
    driver.Chain().Unit(0).SetFaults(faults);
    driver.Send("0DOP1,2," + std::to_string(target) + ",0;");
    EXPECT_EQ(driver.RunUntilIdle(30.0), -1);
    EXPECT_NEAR((driver.Pressure() - zero) * 2.56e-6, faults.m_dLowSupplyPsig, 0.1);
    driver.Send("0CAN;0STV6;");
    driver.Run(5.0);
    // A leak: the closed cell loses pressure.
    faults = SSimFaults{};
    faults.m_dLeakPerMinute = 0.05;
    driver.Chain().Unit(0).SetFaults(faults);
    driver.Send("0STV0;0DOP1,2," + std::to_string(target) + ",0;");
    ASSERT_GT(driver.RunUntilIdle(30.0), 0);
    driver.Run(20.0);
    const long a = driver.Pressure();
    driver.Run(60.0);
    const double lost = static_cast<double>(a - driver.Pressure()) / static_cast<double>(a - zero);
    EXPECT_NEAR(lost, 1 - std::exp(-0.05), 0.005);
    // A stuck fill valve: reported open as commanded, but no gas comes in.
    driver.Send("0STV6;");
    driver.Run(30.0);
    faults = SSimFaults{};
    faults.m_afValveStuck[0] = true;
    driver.Chain().Unit(0).SetFaults(faults);
    const long vented = driver.Pressure();
    driver.Send("0STV1;");
    driver.Run(2.0);
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV1;");
    EXPECT_NEAR(driver.Pressure(), vented, 2);
    EXPECT_NEAR(vented, zero, 5);
}

// A unit whose valve position is read back: a stuck vent shows as it stands, the others as sent.
TEST(SimChainRunTest, AStuckValveReadWhereItStandsShowsItsPosition)
{
    CChainDriver driver({SimUnitConfig()});
    SSimFaults faults;
    faults.m_afValveStuck[2] = true;
    faults.m_fValvesReadWhereTheyStand = true;
    driver.Chain().Unit(0).SetFaults(faults);
    driver.Send("0STV6;");
    driver.Run(1.0);
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV2;");
    faults.m_fValvesReadWhereTheyStand = false;
    driver.Chain().Unit(0).SetFaults(faults);
    EXPECT_EQ(driver.Get("0GTV;"), "0GTV6;");
}

// The analysis tops a fill up by opening the fill valve and closing it at once; without pacing
// the two requests may come within one step of the gas.
TEST(SimChainRunTest, ShortFillPulsesAddGasByTheirLength)
{
    CChainDriver driver({SimUnitConfig()});
    const long zero = driver.Pressure();
    driver.Send("0DOP1,2," + std::to_string(zero + 7000000) + ",0;");
    ASSERT_GT(driver.RunUntilIdle(30.0), 0);
    driver.Run(40.0);
    long rise[2];
    for (int i = 0; i < 2; ++i) {
        const long before = driver.Pressure();
        driver.Send("0STV1;");
        driver.Run(0.001 * (i + 1));
        driver.Send("0STV0;");
        driver.Run(30.0);
        rise[i] = driver.Pressure() - before;
    }
    EXPECT_GT(rise[0], 200);
    EXPECT_NEAR(static_cast<double>(rise[1]) / static_cast<double>(rise[0]), 2.0, 0.1);
}
