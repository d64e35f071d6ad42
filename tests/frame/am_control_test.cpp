// The unit link of a unit-slot process, with the chain process's service of its slot in a
// forked child and a simulated unit on the chain.
#include "frame/am_control.h"

#include "support/chain_process.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <sys/sem.h>

namespace {

using namespace std::chrono_literals;

// Requests go from m_unit through m_pipe to the server, which passes them to the simulated unit
// and puts the results into the shared block that m_unit reads. m_pServer is declared last, so the
// server is gone before the pipe and the block are. It starts empty, which lets a test set faults
// or fill the block first.
class AMControlTest : public SandboxTest {
protected:
    SChainLine m_line{{SimUnitConfig(10, "1234")}};
    CSimulatedChain& m_sim = m_line.m_sim;
    // The slot's semaphore starts out taken. Reading the block through m_unit therefore waits
    // until the server, or the test in its place, releases it.
    CSharedRecords<SAMStatus> m_blocks{1};
    CModulePipe m_pipe;
    CAMControl m_unit{0, m_pipe.Write(), m_blocks[0]};
    CFrameLog m_frames{m_sim, 0};
    std::unique_ptr<CServedUnits> m_pServer;

    void SetUp() override { ASSERT_TRUE(m_line.IsReady()) << m_sim.Error(); }

    void StartServer()
    {
        m_pServer = std::make_unique<CServedUnits>(m_blocks, std::vector<const CModulePipe*>{&m_pipe});
        // This first access waits for the slot to open, so once it has succeeded a test can use
        // the unit without a wait of its own.
        ASSERT_TRUE(m_unit.IsPresent());
    }

    // The commands the unit took for what was asked since the last call: a cancel goes after
    // them as a marker, so that also nothing sent shows.
    std::vector<std::string> Commands()
    {
        // The marker is a real cancel and would end a running operation, so this helper does not
        // suit a test that still needs one to go on.
        m_unit.CancelOperation();
        EXPECT_TRUE(m_frames.WaitFor("0CAN"));
        std::vector<std::string> commands = m_frames.Commands();
        if (!commands.empty() && commands.back() == "0CAN") commands.pop_back();
        m_frames.Clear();
        return commands;
    }

    // Waits until the chain process has polled the unit in full n more times.
    void WaitForPolls(int n)
    {
        // Counting first keeps requests already logged from satisfying the wait: with 5 seen and n
        // = 2 it waits for the seventh.
        const int seen = m_frames.Count("0GTT");
        ASSERT_TRUE(m_frames.WaitFor("0GTT", seen + n));
    }

    // The server writes the block from another process, so the value is copied while the semaphore
    // is held and the semaphore is released before returning.
    std::int32_t RawPressure()
    {
        m_blocks[0].m_cSemaphore.Obtain();
        const std::int32_t raw = m_blocks[0].m_lRawPressure;
        m_blocks[0].m_cSemaphore.Release();
        return raw;
    }
};

TEST_F(AMControlTest, TheFirstAccessWaitsUntilTheChainProcessOpensTheSlot)
{
    // The flag is polled while the thread still runs and so must be atomic. The plain bool is read
    // only after join, which makes the thread's write visible.
    std::atomic<bool> done{false};
    bool present = false;
    std::thread reader([&] {
        present = m_unit.IsPresent();
        done = true;
    });
    // The reader waits on the slot's semaphore until the chain process frees it.
    const int semaphore = m_blocks[0].m_cSemaphore.Id();
    // GETNCNT is the number of waiters on the semaphore, so a value above 0 proves that the reader
    // is blocked and not merely slow to start. Should the reader get through instead, done ends
    // the wait at once and the next check reports it.
    ASSERT_TRUE(WaitUntil([&] { return ::semctl(semaphore, 0, GETNCNT) > 0 || done; }));
    EXPECT_FALSE(done) << "the slot is still closed";
    StartServer();
    reader.join();
    EXPECT_TRUE(present);
    EXPECT_EQ(m_unit.GetSerialNumber(true), "1234");
}

// One step of the table: what to ask of the link, the frames the unit should then have received,
// without their ';', and an optional check of the state afterwards.
struct SLinkCase {
    const char* m_szName;
    std::function<void(CAMControl&)> m_fnAction;
    std::vector<std::string> m_aszCommands;
    std::function<void(CAMControl&, CSimulatedChain&)> m_fnCheck;
};

// The rows run in order on one unit and build on each other, so they cannot be reordered or
// removed singly. The special bits grow from '4' to '5' with temperature control (+1), to '=' with
// high pressure (+8) and to '?' with reverse plumbing (+2).
TEST_F(AMControlTest, EachOperationReachesTheUnitAsItsRequest)
{
    StartServer();
    const SLinkCase cases[] = {
        {"two characters, padded with their blanks", [](CAMControl& u) { u.SetSerialNumber("AB"); }, {"0SSNAB  "},
         [](CAMControl& u, CSimulatedChain& sim) {
             // The blanks must show in both places, in what the link reports and in the unit's own
             // memory.
             EXPECT_EQ(u.GetSerialNumber(false), "AB  ");
             EXPECT_EQ(sim.Memory(0).m_szSerialNumber, "AB  ");
         }},
        {"six characters, cut", [](CAMControl& u) { u.SetSerialNumber("123456"); }, {"0SSN1234"},
         [](CAMControl& u, CSimulatedChain&) { EXPECT_EQ(u.GetSerialNumber(false), "1234"); }},
        {"busy lamp as shown", [](CAMControl& u) { u.SetBusyLEDState(eLEDOff); }, {}, nullptr},
        {"power lamp as shown", [](CAMControl& u) { u.SetPowerLEDState(eLEDOn); }, {}, nullptr},
        {"busy lamp changed", [](CAMControl& u) { u.SetBusyLEDState(eLEDBlink); }, {"0STL1,2"}, nullptr},
        {"plumbing known, normal", [](CAMControl& u) { u.SetReversePlumbed(false); }, {"0SCF10,4"},
         [](CAMControl& u, CSimulatedChain&) { EXPECT_EQ(u.IsReversePlumbed(), 0); }},
        {"temperature control", [](CAMControl& u) { u.SetTemperatureControl(true); }, {"0SCF10,5"},
         [](CAMControl& u, CSimulatedChain&) { EXPECT_TRUE(u.IsTemperatureControl()); }},
        {"high pressure", [](CAMControl& u) { u.SetHighPressure(true); }, {"0SCF10,="},
         [](CAMControl& u, CSimulatedChain&) { EXPECT_FLOAT_EQ(u.GetNominalPressureScale(), 3.2e-5f); }},
        {"reverse plumbed", [](CAMControl& u) { u.SetReversePlumbed(true); }, {"0SCF10,?"},
         [](CAMControl& u, CSimulatedChain&) {
             // '?' is 0x3F, and its low four bits are all set: 1 temperature control, 2 reverse
             // plumbed, 4 direction known, 8 high pressure.
             EXPECT_EQ(u.IsReversePlumbed(), 1);
             EXPECT_EQ(u.GetSpecialBits(), 0x0F);
         }},
        {"chamber volume with the polled special bits", [](CAMControl& u) { u.SetChamberVolume(35); }, {"0SCF35,?"},
         [](CAMControl& u, CSimulatedChain& sim) {
             // Volume and special bits share one frame, so changing the volume has to send the
             // present bits along or the unit would lose them.
             EXPECT_EQ(u.GetChamberVolume(), 35);
             EXPECT_EQ(sim.Memory(0).m_iChamberVolume, 35);
         }},
        {"open the vent and wait", [](CAMControl& u) { u.OpenValve(eValveVent, true); }, {"0STV4"},
         [](CAMControl& u, CSimulatedChain&) { EXPECT_TRUE(u.IsOpen(eValveVent)); }},
        {"set all four and wait",
         [](CAMControl& u) { u.SetValves(eValveOpen, eValveClosed, eValveOpen, eValveOpen, true); }, {"0STVD"},
         [](CAMControl& u, CSimulatedChain&) {
             // 'D' is 13 = 1 + 4 + 8: fill, vent and bypass open, expansion (2) closed. Closing
             // the bypass in the next row takes off the 8 and leaves '5'.
             EXPECT_TRUE(u.IsOpen(eValveFill));
             EXPECT_TRUE(u.IsClosed(eValveExpansion));
             EXPECT_TRUE(u.IsOpen(eValveVent));
             EXPECT_TRUE(u.IsOpen(eValveBypass));
         }},
        {"close the bypass and wait", [](CAMControl& u) { u.CloseValve(eValveBypass, true); }, {"0STV5"},
         [](CAMControl& u, CSimulatedChain&) { EXPECT_TRUE(u.IsClosed(eValveBypass)); }},
        {"a valve the unit does not have", [](CAMControl& u) { u.CloseValve(static_cast<EValve>(5), true); },
         {"0STV5"}, [](CAMControl& u, CSimulatedChain&) { EXPECT_TRUE(u.IsClosed(static_cast<EValve>(5))); }},
        {"averaging", [](CAMControl& u) { u.AveragePressures(true); }, {"0AVG1"},
         [](CAMControl&, CSimulatedChain& sim) { EXPECT_TRUE(sim.State(0).m_fAveraging); }},
    };
    // Empties the log of whatever the start brought, so the first row sees only its own frames.
    Commands();
    for (const SLinkCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        c.m_fnAction(m_unit);
        EXPECT_EQ(Commands(), c.m_aszCommands);
        // Runs after Commands() has seen its marker arrive, so the request of this row has reached
        // the unit by now.
        if (c.m_fnCheck) c.m_fnCheck(m_unit, m_sim);
    }
}

// Without the chain process: what the link decides alone.
TEST_F(AMControlTest, WhatTheLinkDecidesFromTheBlockAlone)
{
    // The test stands in for the chain process: it fills the block while the slot is still closed
    // and then releases the semaphore, without which the first call on m_unit would wait for good.
    SAMStatus& block = m_blocks[0];
    block.m_iState = eAMPresent;
    block.m_iStatus = eStatusIdle;
    block.m_iSpecialBits = '2';
    block.m_eBusyLED = eLEDOn;
    block.m_aeValves[3] = eValveOpen;
    block.m_sCalibration.m_lPressureOffset = 1;
    block.m_sCalibration.m_flPressureScale = 1.0f;
    block.m_sCalibration.m_lTemperatureOffset = 1;
    std::memcpy(block.m_szSerialNumber, "77", 3);
    block.m_cSemaphore.Release();

    EXPECT_TRUE(m_unit.LoadAMCalibration());
    EXPECT_EQ(m_unit.IsReversePlumbed(), 2) << "reverse plumbed, direction not yet set";
    EXPECT_EQ(m_unit.GetSerialNumber(false), "77");
    m_unit.SetBusyLEDState(eLEDOn);
    EXPECT_EQ(m_pipe.Pending(), 0) << "nothing sent for a lamp already so";
    // Numbers outside the four valves read as closed, on both sides of the range, even though
    // valve 3 is open in the block.
    EXPECT_EQ(m_unit.GetValveState(static_cast<EValve>(5)), eValveClosed);
    EXPECT_EQ(m_unit.GetValveState(static_cast<EValve>(-1)), eValveClosed);
    EXPECT_EQ(m_unit.GetValveState(eValveBypass), eValveOpen);
    EXPECT_EQ(m_unit.GetUnitNumber(), 1);

    // No server runs, so the block's status stays idle throughout. IsIdle() goes by that status
    // alone, while IsOperationFinished() must also take account of the request just posted;
    // otherwise a caller would take an operation for finished before it began.
    SOperation purge;
    purge.m_iOperation = '1';
    m_unit.DoOperation(purge, false);
    EXPECT_FALSE(m_unit.IsOperationFinished()) << "posted, though the block still shows idle";
    EXPECT_TRUE(m_unit.IsIdle());
    // Nothing empties the pipe, so the count is what was written since it was found at 0 above.
    EXPECT_EQ(m_pipe.Pending(), 4 + 40);

    // The query text is cut to four characters like a serial number. It goes through the block,
    // where a flag marks it as posted, and taking it back clears that flag.
    m_unit.SetSerialNumberQuery("ABCDEF");
    EXPECT_STREQ(block.m_szSerialNumberQuery, "ABCD");
    EXPECT_EQ(block.m_fQueryPosted, 1);
    m_unit.UnsetSerialNumberQuery();
    EXPECT_EQ(block.m_fQueryPosted, 0);
}

TEST_F(AMControlTest, APurgeWaitedForEndsWithTheUnitIdle)
{
    StartServer();
    SOperation purge;
    purge.m_aeStartValves[eValveVent] = eValveOpen;
    purge.m_iOperation = '1';
    purge.m_lParameter = 300;
    purge.m_aeEndValves[eValveBypass] = eValveOpen;
    // Taken from the simulation's clock before the request. The call below returns only when the
    // operation has ended, so the difference covers the whole purge.
    const std::uint64_t start = m_sim.NowUs();
    m_unit.DoOperation(purge, true);
    // The unit times the purge in its own steps: a wide lower bound.
    EXPECT_GE(m_sim.NowUs() - start, 250000u);
    EXPECT_TRUE(m_unit.IsOperationFinished());
    EXPECT_EQ(m_sim.State(0).m_cStatus, 'I');
    // The end states of the operation, as the unit set them.
    EXPECT_TRUE(m_unit.IsClosed(eValveVent));
    EXPECT_TRUE(m_unit.IsOpen(eValveBypass));
}

TEST_F(AMControlTest, AFillThatCannotReachItsTargetRunsUntilCancelled)
{
    SSimFaults low;
    low.m_fSupplyLow = true;
    // The fault is set before the server starts, so the fill never sees a full supply.
    m_sim.SetFaults(0, low);
    StartServer();
    SOperation fill;
    fill.m_aeStartValves[eValveFill] = eValveOpen;
    fill.m_iOperation = '2';
    // The target is a raw reading, not a pressure: 15.0 / 2.556e-6 is 5868544 after the cut to an
    // integer, and with the offset 636100 the frame carries 6504644.
    fill.m_lParameter = 636100 + static_cast<std::int32_t>(15.0 / 2.556e-6);  // 15 psig
    m_unit.DoOperation(fill, false);
    ASSERT_TRUE(m_frames.WaitFor("0DOP1,2," + std::to_string(fill.m_lParameter) + ",0"));
    // Several polls pass first, so the status checked next was read from the unit after the
    // operation had reached it.
    WaitForPolls(3);
    EXPECT_TRUE(m_unit.IsActive());
    EXPECT_FALSE(m_unit.IsOperationFinished());
    m_unit.CancelOperation();
    // Cancelling only posts a request, so the end shows in the block some time later and has to be
    // waited for.
    EXPECT_TRUE(WaitUntil([&] { return m_unit.IsOperationFinished(); }));
}

TEST_F(AMControlTest, ReadingsAreScaledByTheHeldCalibrationAndStoredInTheBlock)
{
    StartServer();
    SCalibrationData calibration;
    calibration.m_lPressureOffset = 600000;
    calibration.m_flPressureScale = 2.5e-6f;
    calibration.m_lTemperatureOffset = 1400000;
    ASSERT_TRUE(m_unit.SetCalibrationData(calibration));
    // The readings checked below should come from a poll made after the calibration was set.
    WaitForPolls(1);
    // Valves closed at ambient pressure and no noise: the raw readings stand still.
    const std::int32_t raw = RawPressure();
    const float pressure = m_unit.GetPressure(false);
    // The server keeps polling during the test. Finding the same raw value before and after
    // GetPressure() shows that it was computed from this one, which the exact comparison below
    // needs.
    ASSERT_EQ(RawPressure(), raw);
    EXPECT_EQ(pressure, static_cast<float>(raw - 600000) * 2.5e-6f);
    EXPECT_EQ(m_blocks[0].m_flPressure, pressure);
    const float temperature = m_unit.GetTemperature();
    EXPECT_EQ(temperature, static_cast<float>(m_blocks[0].m_lRawTemperature - 1400000) * 0.0003759f);
    EXPECT_EQ(m_blocks[0].m_flTemperature, temperature);
    // The held offset lies 27188 counts below 1427188, so the reading comes out 27188 * 0.0003759
    // = 10.2 higher than 25, at about 35.2.
    EXPECT_NEAR(temperature, 25.0f + 27188 * 0.0003759f, 0.1f);
}

TEST_F(AMControlTest, ALeakingCellShowsFallingReadings)
{
    SSimFaults leak;
    leak.m_dLeakPerMinute = 0.5;
    m_sim.SetFaults(0, leak);
    StartServer();
    SCalibrationData calibration;
    calibration.m_lPressureOffset = 636100;
    calibration.m_flPressureScale = 2.556e-6f;
    calibration.m_lTemperatureOffset = 1427173;
    ASSERT_TRUE(m_unit.SetCalibrationData(calibration));
    m_unit.OpenValve(eValveFill, true);
    ASSERT_TRUE(WaitUntil([&] { return m_unit.GetPressure(false) > 10.0f; }));
    // Waits until the valve is shut, since gas still flowing in would hide the leak.
    m_unit.CloseValve(eValveFill, true);
    float last = m_unit.GetPressure(false);
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t since = m_sim.NowUs();
        // Lets 0.3 s of simulated time pass for the pressure to drop, and only then waits for
        // polls. In the other order the block could still hold a reading from before the pause.
        ASSERT_TRUE(WaitUntil([&] { return m_sim.NowUs() > since + 300000; }));
        WaitForPolls(2);
        const float now = m_unit.GetPressure(false);
        EXPECT_LT(now, last) << i;
        last = now;
    }
    EXPECT_TRUE(m_unit.IsAnswering());
}

}  // namespace
