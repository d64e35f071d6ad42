#include "data/am_app.h"
#include "frame/am_chain.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The whole unit application into a unit that has none. The controller's pauses run in virtual
// time and are checked as asked for; the simulated units follow that clock, so their line is
// not paced here (the pacing's own test is the simulator's).
TEST(FullDownload, TheApplicationIsLoadedAndAnswers)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    SSimUnitConfig unit = SimUnitConfig(10, "2001");
    unit.m_sMemory.m_fApplicationLoaded = false;
    CSimulatedChain sim({unit});
    ASSERT_TRUE(sim.IsRunning()) << sim.Error();
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, g_ab8537AMApp, cuiAMAppLength);
    CAMChain chain(msc, 0);

    ASSERT_TRUE(chain.FlashMode(0));
    NPlatform::Host::ClearRecordedPauses();
    EXPECT_TRUE(chain.Program(0));
    EXPECT_TRUE(sim.Memory(0).m_fApplicationLoaded);
    EXPECT_TRUE(chain.Query(0));
    // 2.7 s of page erases (248 pages of 11 ms), then 97.2 s of pauses in the download.
    const std::vector<std::uint64_t> pauses = NPlatform::Host::RecordedPauseLengths();
    ASSERT_GT(pauses.size(), 248u);
    std::uint64_t erase = 0;
    for (std::size_t i = 0; i < 248; ++i) erase += pauses[i];
    EXPECT_EQ(erase, 248u * 11000u);
    const double download = static_cast<double>(NPlatform::Host::RecordedPauseTotalUs() - erase) / 1e6;
    EXPECT_NEAR(download, 97.2, 0.05);
    // Nothing else paused: the switch back to the application goes through the interconnect.
    EXPECT_EQ(pauses.size(), 248u + cuiAMAppLength + 1u);
}

}  // namespace
