// The chain protocol against simulated units.
#include "frame/am_chain.h"

#include "data/am_app.h"
#include "frame/am_ipc.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The tests drive the chain's controller side over a serial device against two simulated units,
// and check both what the gets return and what the sets leave behind in the units. The fixture
// builds the path from the far end inwards: the simulated chain, the reopened device 1, the
// converter object on that device, and the chain object on top. Sets return no result here, so a
// later get of the same unit is what proves them. The derived fixture adds a frozen clock, under
// which replies can be made late, missing or malformed and time-outs checked exactly.
class ChainSimTest : public SandboxTest {
protected:
    CSimulatedChain m_sim{{SimUnitConfig(10, "1234"), SimUnitConfig(35, "0000", true)}};
    // Members initialise in declaration order, so this must stay after the simulation and before
    // m_msc, which takes the device from GetDevice(1).
    bool m_fOpen = CIOSerial::ReopenDevice(1);
    CMSC1211 m_msc{CIOSerial::GetDevice(1), g_ab8537AMApp, cuiAMAppLength};
    CAMChain m_chain{m_msc, 0};

    void SetUp() override
    {
        // A fatal assertion cannot stand in a constructor; failing here keeps the test body from
        // running on a dead line.
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Error();
        ASSERT_TRUE(m_fOpen);
    }
};

TEST_F(ChainSimTest, EveryGetIsAnsweredInItsForm)
{
    ASSERT_TRUE(m_chain.Query(0));
    EXPECT_EQ(m_chain.GetModel(), "8537");
    ASSERT_TRUE(m_chain.Query(1));

    char serial[6];
    ASSERT_TRUE(m_chain.GetSerialNumber(0, serial, 5));
    EXPECT_STREQ(serial, "1234");

    SConfiguration config;
    ASSERT_TRUE(m_chain.GetConfiguration(1, config));
    EXPECT_EQ(config.m_iChamberVolume, 35);
    EXPECT_EQ(config.m_iSpecialBits, m_sim.Memory(1).m_iSpecialBits);

    // Starts at the opposite of the expected value, so a get that reports success without writing
    // the status still fails the test.
    EStatus status = eStatusActive;
    ASSERT_TRUE(m_chain.GetStatus(0, status));
    EXPECT_EQ(status, eStatusIdle);

    long pressure = 0;
    long temperature = 0;
    ASSERT_TRUE(m_chain.GetPressure(0, pressure));
    ASSERT_TRUE(m_chain.GetTemperature(0, temperature));
    EXPECT_NEAR(pressure, 636100, 2000) << "about the transducer's offset at ambient pressure";
    EXPECT_NEAR(temperature, 1493680, 2000) << "about 25 degrees Celsius";
}

TEST_F(ChainSimTest, SetsApplyWithoutAnAnswer)
{
    // Neighbouring valves get opposite states, so a shift by one position would show in the
    // read-back.
    m_chain.SetValves(1, eValveOpen, eValveClosed, eValveOpen, eValveClosed);
    SLEDs leds{eLEDBlink, eLEDOn};
    m_chain.SetLEDs(1, leds);
    EValveState v[4] = {};
    ASSERT_TRUE(m_chain.GetValves(1, v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[0], eValveOpen);
    EXPECT_EQ(v[1], eValveClosed);
    EXPECT_EQ(v[2], eValveOpen);
    EXPECT_EQ(v[3], eValveClosed);
    SLEDs got;
    ASSERT_TRUE(m_chain.GetLEDs(1, got));
    EXPECT_EQ(got.m_ePower, eLEDBlink);
    EXPECT_EQ(got.m_eBusy, eLEDOn);

    SConfiguration config{100, 0};
    m_chain.SetConfiguration(0, config);
    SConfiguration back;
    ASSERT_TRUE(m_chain.GetConfiguration(0, back));
    EXPECT_EQ(back.m_iChamberVolume, 100);
    // The number 0 was sent, but the special bits come back as the character '0'.
    EXPECT_EQ(back.m_iSpecialBits, '0');
}

TEST_F(ChainSimTest, CalibrationRoundTrip)
{
    SCalibrationData sent;
    sent.m_lPressureOffset = 636001;
    sent.m_lPressureOffsetTime = 1700000000;
    sent.m_flPressureScale = 2.5612e-6f;
    sent.m_lPressureScaleTime = 1700000100;
    sent.m_lTemperatureOffset = 1427100;
    sent.m_lTemperatureOffsetTime = 1700000200;
    // Every slot and field gets its own value, for example cell volumes 10.5, 11.5 and 12.5, so
    // mixed-up indexes or fields cannot pass.
    for (int i = 0; i < 3; ++i) {
        sent.m_aflCellVolume[i] = 10.5f + static_cast<float>(i);
        sent.m_aflExpansionVolume[i] = 4.25f + static_cast<float>(i);
        sent.m_alCellVolumeTime[i] = 1700001000 + i;
        sent.m_alExpansionVolumeTime[i] = 1700002000 + i;
    }
    sent.m_alFurther[1] = 77;
    m_chain.SetCalibrationData(0, sent);
    SCalibrationData got;
    ASSERT_TRUE(m_chain.GetCalibrationData(0, got));
    EXPECT_EQ(got.m_lPressureOffset, sent.m_lPressureOffset);
    EXPECT_EQ(got.m_lPressureScaleTime, sent.m_lPressureScaleTime);
    EXPECT_FLOAT_EQ(got.m_flPressureScale, sent.m_flPressureScale);
    EXPECT_EQ(got.m_lTemperatureOffsetTime, sent.m_lTemperatureOffsetTime);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(got.m_aflCellVolume[i], sent.m_aflCellVolume[i]);
        EXPECT_FLOAT_EQ(got.m_aflExpansionVolume[i], sent.m_aflExpansionVolume[i]);
        EXPECT_EQ(got.m_alCellVolumeTime[i], sent.m_alCellVolumeTime[i]);
        EXPECT_EQ(got.m_alExpansionVolumeTime[i], sent.m_alExpansionVolumeTime[i]);
    }
    // The 77 set above does not survive the round trip: this entry reads back as 0.
    EXPECT_EQ(got.m_alFurther[1], 0);
}

TEST_F(ChainSimTest, ASerialNumberWithFrameCharactersKeepsTheChainInStep)
{
    // The semicolon ends a frame on this line, so it has to be dropped from the value, while the
    // blank is kept.
    m_chain.SetSerialNumber(0, "1;2 ");
    char serial[6];
    ASSERT_TRUE(m_chain.GetSerialNumber(0, serial, 5));
    EXPECT_STREQ(serial, "12 ") << "the blank is part of the serial number";
    // Nothing of the serial number was taken as a frame of its own.
    EXPECT_TRUE(m_chain.Query(0));
    EXPECT_TRUE(m_chain.Query(1));
}

TEST_F(ChainSimTest, AnOperationRunsUntilCancelled)
{
    SOperation purge;
    purge.m_aeStartValves[eValveVent] = eValveOpen;
    purge.m_iOperation = '1';
    purge.m_lParameter = 60000;
    m_chain.DoOperation(0, purge);
    EStatus status = eStatusIdle;
    ASSERT_TRUE(m_chain.GetStatus(0, status));
    EXPECT_EQ(status, eStatusActive);
    m_chain.CancelOperation(0);
    // The variable still holds eStatusActive from the previous get, so idle can only come from a
    // new reply.
    ASSERT_TRUE(m_chain.GetStatus(0, status));
    EXPECT_EQ(status, eStatusIdle);
}

// The units follow the frozen clock here: a delayed reply leaves only when the test moves it on.
class ChainSimVirtualTimeTest : public ChainSimTest {
protected:
    // Constructed after the base fixture's members and destroyed before them.
    NPlatform::Host::CVirtualTime m_time;

    // Waits until the controller's end of the line holds a whole reply that it has not read.
    static bool WaitForUnreadReply()
    {
        const int fd = ::open(NPlatform::Path("/dev/ttyAM1").c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        int pending = 0;
        // FIONREAD counts the waiting bytes without consuming them, so the reply stays there for
        // the chain's next get. The wait gives up after 10000 sleeps of 1 ms, at least 10 s.
        for (int i = 0; i < 10000 && (::ioctl(fd, FIONREAD, &pending) != 0 || pending == 0); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        ::close(fd);
        return pending > 0;
    }
};

TEST_F(ChainSimVirtualTimeTest, FaultyRepliesFailTheirGets)
{
    SSimFaults wrongAddress;
    wrongAddress.m_fWrongAddress = true;
    m_sim.SetFaults(0, wrongAddress);
    long raw = 0;
    EXPECT_TRUE(m_chain.GetPressure(0, raw)) << "every get but QRY takes another unit's address";
    EXPECT_FALSE(m_chain.Query(0));
    // A reply did arrive and was rejected, which is told apart from silence.
    EXPECT_FALSE(m_chain.IsNoReply());
    EXPECT_EQ(m_chain.GetModel(), "8537");

    SSimFaults silent;
    silent.m_fSilent = true;
    m_sim.SetFaults(1, silent);
    // 42 is a marker: a failed get must leave the caller's value untouched.
    raw = 42;
    // Cleared right before the get, so that the record holds its waits alone.
    NPlatform::Host::ClearRecordedInputWaits();
    EXPECT_FALSE(m_chain.GetPressure(1, raw));
    EXPECT_EQ(raw, 42);
    // The get waited out its whole time-out, ten line times of its 256-byte buffer.
    const timeval slice = CIOSerial::Sec_Timeval(256 * 80 / 19200.0f / 10.0f);
    EXPECT_EQ(NPlatform::Host::RecordedInputWaits(),
              std::vector<NPlatform::Host::SInputWait>(10, {static_cast<std::uint64_t>(slice.tv_usec), false}));

    SSimFaults garbled;
    garbled.m_fGarbled = true;
    m_sim.SetFaults(1, garbled);
    EXPECT_FALSE(m_chain.GetPressure(1, raw));
    EXPECT_EQ(raw, 42);
}

TEST_F(ChainSimVirtualTimeTest, ALateReplyIsDiscardedByTheNextGet)
{
    SSimFaults late;
    // 1300 ms lies between the get's time-out of about 1.07 s and the query's 5 s, so the same
    // delay passes one and fails the other.
    late.m_uiReplyDelayMs = 1300;
    m_sim.SetFaults(0, late);
    // The reply leaves 1.3 s after the query came, well within the query's 5 s.
    std::thread clock([this] {
        // The clock may move only once the query is on the line; an earlier step would be spent
        // before the reply's delay began.
        for (int i = 0; i < 10000 && m_sim.LineWrites().find("0QRY;") == std::string::npos; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        NPlatform::Host::AdvanceMonotonic(1300 * 1000);
    });
    // A non-fatal check, since returning here would destroy a thread that has not been joined and
    // end the program.
    EXPECT_TRUE(m_chain.Query(0)) << "a query waits longer than a get";
    clock.join();
    // A get gives up before its reply leaves, which then reaches the line unread.
    long raw = 0;
    EXPECT_FALSE(m_chain.GetPressure(0, raw));
    NPlatform::Host::AdvanceMonotonic(1300 * 1000);
    ASSERT_TRUE(WaitForUnreadReply());
    // Lifted only after the late reply is waiting; the clock is not advanced again, so the next
    // reply must leave without delay.
    m_sim.SetFaults(0, SSimFaults());
    // The late "GTP" reply is not taken for this get's: it reads its own.
    SConfiguration config{7, 'x'};
    EXPECT_TRUE(m_chain.GetConfiguration(0, config));
    EXPECT_EQ(config.m_iChamberVolume, 10);
}

}  // namespace
