#include "data/am_app.h"
#include "frame/am_chain.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The whole unit application into a unit that has none, paced as on the real line: about 100 s.
TEST(FullDownload, TheApplicationIsLoadedAndAnswers)
{
    CSandbox sandbox;
    SSimUnitConfig unit = SimUnitConfig(10, "2001");
    unit.m_sMemory.m_fApplicationLoaded = false;
    SSimOptions options;
    options.m_fPacing = true;
    CSimulatedChain sim({unit}, options);
    ASSERT_TRUE(sim.IsRunning()) << sim.Error();
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, g_ab8537AMApp, cuiAMAppLength);
    CAMChain chain(msc, 0);

    ASSERT_TRUE(chain.FlashMode(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(chain.Program(0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(sim.Memory(0).m_fApplicationLoaded);
    EXPECT_TRUE(chain.Query(0));
    // 97.2 s of pauses in the download and 2.7 s of page erases.
    EXPECT_GE(took, std::chrono::seconds(99));
    EXPECT_LT(took, std::chrono::seconds(130));
}

}  // namespace
