// The stand-in of the unit application is loaded only into simulated units.
#include "data/am_app.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AMAppStandInTest : public SandboxTest {
protected:
    CSimulatedChain m_sim{{SimUnitConfig(10, "1234")}};
    CIOSerial m_port{"/dev/ttyAM1"};

    void TearDown() override { NPlatform::Host::SetUnitsSimulated(true); }
};

TEST_F(AMAppStandInTest, TheStandInIsKnownByItsMark)
{
    EXPECT_TRUE(IsAMAppStandIn(g_ab8537AMApp, cuiAMAppLength));
    const std::string image = MakeHexImage(3);
    EXPECT_FALSE(IsAMAppStandIn(image.c_str(), static_cast<unsigned>(image.size())));
    EXPECT_FALSE(IsAMAppStandIn(g_ab8537AMApp, 10)) << "too short to carry the mark";
}

TEST_F(AMAppStandInTest, RealUnitsAreNotEvenErasedForTheStandIn)
{
    ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Error();
    NPlatform::Host::SetUnitsSimulated(false);
    CMSC1211 standIn(m_port, g_ab8537AMApp, cuiAMAppLength);
    m_sim.ClearWrites();
    EXPECT_FALSE(standIn.Program());
    EXPECT_EQ(m_sim.LineWrites(), "");

    // Any other image goes to the boot loader (here, none answers: the first step fails).
    const std::string image = MakeHexImage(3);
    CMSC1211 other(m_port, image.c_str(), static_cast<unsigned>(image.size()));
    EXPECT_FALSE(other.Program());
    EXPECT_EQ(m_sim.LineWrites().substr(0, 1), "E");
}

}  // namespace
