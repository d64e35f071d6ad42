// The unit application download against the simulated units' boot loaders.
#include "frame/msc1211.h"

#include "frame/am_chain.h"
#include "frame/io_serial.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three units; the one at the position under test has no application, so it neither answers
// nor relays until it is programmed.
class DownloadSimTest : public SandboxTest {
protected:
    // The controller is given this string's character pointer and length, so the text has to
    // outlive it. As a fixture member it does, because each controller is a local of a test body.
    const std::string m_szImage = MakeHexImage(4);

    // Builds the configuration of a three-unit chain and takes the application away from one unit.
    // deadPosition indexes the list without a check, so it must be 0, 1 or 2.
    static std::vector<SSimUnitConfig> Chain(int deadPosition)
    {
        std::vector<SSimUnitConfig> units = {SimUnitConfig(10, "1001"), SimUnitConfig(10, "1002"),
                                             SimUnitConfig(10, "1003")};
        units[static_cast<std::size_t>(deadPosition)].m_sMemory.m_fApplicationLoaded = false;
        return units;
    }
};

TEST_F(DownloadSimTest, AUnitWithoutApplicationIsProgrammedAtEveryPosition)
{
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        CSandbox sandbox;
        // A new chain for each round, because the unit programmed in the round before would
        // otherwise still hold its application.
        CSimulatedChain sim(Chain(position));
        ASSERT_TRUE(sim.IsRunning()) << sim.Error();
        CIOSerial port("/dev/ttyAM1");
        CMSC1211 msc(port, m_szImage.c_str(), static_cast<unsigned>(m_szImage.size()));
        CAMChain chain(msc, 0);

        chain.AppMode(position);
        if (position == 2) {  // a silent position costs the query's 5 s: once is enough
            EXPECT_FALSE(chain.Query(position));
            EXPECT_TRUE(chain.IsNoReply());
        }
        ASSERT_TRUE(chain.FlashMode(position));
        EXPECT_TRUE(chain.Program(position));
        EXPECT_TRUE(chain.Query(position)) << "the loaded unit answers with model and version";
        // Asking every position also tests the relaying: with position 1 programmed, the request
        // to unit 2 has to pass through it, so an answer from unit 2 shows that the new
        // application forwards frames.
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(chain.Query(k)) << "unit " << k;
    }
}

TEST_F(DownloadSimTest, EachBootLoaderFailureFailsTheDownload)
{
    struct SCase {
        const char* m_szName;
        ESimBootFault m_eFault;
    } const cases[] = {
        {"echo", ESimBootFault::eEcho},
        {"register write", ESimBootFault::eRegisterWrite},
        {"register read", ESimBootFault::eRegisterRead},
        {"page erase", ESimBootFault::ePageErase},
        {"last page", ESimBootFault::eMassErase},
        {"record", ESimBootFault::eRecord},
        {"no final T", ESimBootFault::eNoFinalT},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CSandbox sandbox;
        CSimulatedChain sim(Chain(0));
        ASSERT_TRUE(sim.IsRunning()) << sim.Error();
        SSimFaults faults;
        faults.m_eBootFault = c.m_eFault;
        // Page and record are set for every case, whichever fault is chosen. Pages are erased in
        // steps of 0x80, so 0x0100 is the third one, after 0x0000 and 0x0080.
        faults.m_uiBootFaultPage = 0x0100;
        faults.m_uiBootFaultRecord = 2;
        sim.SetFaults(0, faults);
        CIOSerial port("/dev/ttyAM1");
        CMSC1211 msc(port, m_szImage.c_str(), static_cast<unsigned>(m_szImage.size()));
        CAMChain chain(msc, 0);

        // Entering the boot loader must still succeed here; otherwise the failure expected from
        // Program would prove nothing about the download itself.
        ASSERT_TRUE(chain.FlashMode(0));
        EXPECT_FALSE(chain.Program(0));
        // Read from the simulated unit's own state, independently of what the controller reported.
        EXPECT_FALSE(sim.Memory(0).m_fApplicationLoaded) << "the application is still missing";
    }
}

TEST_F(DownloadSimTest, ABootLoaderWithoutItsBannerIsNotEntered)
{
    CSimulatedChain sim(Chain(1));
    ASSERT_TRUE(sim.IsRunning()) << sim.Error();
    SSimFaults faults;
    // The faulty unit is the second one, so its boot loader is reached through the working unit
    // before it, not through the interconnect.
    faults.m_eBootFault = ESimBootFault::eNoBanner;
    sim.SetFaults(1, faults);
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, m_szImage.c_str(), static_cast<unsigned>(m_szImage.size()));
    CAMChain chain(msc, 0);
    EXPECT_FALSE(chain.FlashMode(1));
}

}  // namespace
