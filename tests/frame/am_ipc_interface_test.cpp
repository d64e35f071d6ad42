// The chain process's server of one slot against a simulated unit: the module-pipe messages,
// the chain requests they become and the unit status block.
#include "frame/am_ipc_interface.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/chain_process.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <regex>
#include <sys/sem.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the server of slot 0 in the test process against a simulated unit and compares both ends:
// the request frames the unit received and the fields of the shared status block. A test puts a
// code and its payload into the pipe with Send, lets the server take it with Serve, then collects
// the requests with Frames. Constructing the server already queries and polls the unit, so tests
// interested in later frames first discard those. cPoll lists the requests of one poll in their
// order and closes the expected frames of each known command.
const std::vector<std::string> cPoll = {"0GSN", "0GCF", "0GTS", "0GTV", "0GTL", "0GTP", "0GTT"};
constexpr time_t ctNow = 1700000000;

// Bits '5' differ from the chamber volumes used here, so the two values of one request can be told
// apart: volume 35 goes out as "0SCF35,5".
SSimUnitConfig UnitWithSpecialBits()
{
    SSimUnitConfig unit = SimUnitConfig(10, "1234");
    unit.m_sMemory.m_iSpecialBits = '5';
    return unit;
}

// m_sim and m_chain refer into m_line, so m_line must stay declared before them: members are built
// in declaration order. Each test gets its own fixture and thus a new line, block and pipe, and
// need not undo its writes.
class AMIPCInterfaceTest : public SandboxTest {
protected:
    SChainLine m_line{{UnitWithSpecialBits()}};
    CSimulatedChain& m_sim = m_line.m_sim;
    CAMChain& m_chain = m_line.m_chain;
    CSharedRecords<SAMStatus> m_blocks{1};
    CModulePipe m_pipe;

    void SetUp() override
    {
        ASSERT_TRUE(m_line.IsReady()) << m_sim.Error();
        NPlatform::SetWallClock(ctNow);
    }

    SAMStatus& Block() { return m_blocks[0]; }

    // The code goes first as four bytes in host order, with the payload right behind it, in one
    // write so that the server finds the message whole. The size is passed because payloads may
    // hold NULs; it is 0 for a code without payload. A failed assertion ends Send alone, not the
    // calling test.
    void Send(std::int32_t code, const void* payload, std::size_t size) const
    {
        std::string message(reinterpret_cast<const char*>(&code), sizeof code);
        message.append(static_cast<const char*>(payload), size);
        ASSERT_EQ(::write(m_pipe.Write(), message.data(), message.size()), static_cast<ssize_t>(message.size()));
    }

    // What the server does with what waits in the pipe, as the chain process's loop calls it.
    static void Serve(CAMIPCInterface& server)
    {
        fd_set read;
        FD_ZERO(&read);
        server.InitFDSet(&read, nullptr, nullptr);
        timeval none{};
        // The zero time-out makes this a check and not a wait: the message must already be in the
        // pipe, and a test that sent nothing fails here instead of hanging.
        ASSERT_EQ(::select(server.MaxFD(0) + 1, &read, nullptr, nullptr, &none), 1);
        server.CheckFDActivity(&read, nullptr, nullptr);
    }

    // The frames since the last call, time stamps of this test's clock shown as "T".
    std::vector<std::string> Frames()
    {
        std::vector<std::string> frames = m_sim.ReceivedFrames(0);
        m_sim.ClearReceivedFrames(0);
        // Two open digits cover the 100 seconds from ctNow. A stamp outside them would stay a
        // number and fail the comparison.
        const std::regex stamp("17000000[0-9][0-9]");
        for (std::string& frame : frames) frame = std::regex_replace(frame, stamp, "T");
        return frames;
    }
};

TEST_F(AMIPCInterfaceTest, TheFirstPollFillsTheClosedBlockAndOpensIt)
{
    // Set before the server exists, so that the 0 expected below can only come from the record
    // taken from the unit.
    Block().m_sCalibration.m_alFurther[1] = 7;
    CAMIPCInterface server(0, m_pipe.Read(), Block(), m_chain);

    EXPECT_EQ(::semctl(Block().m_cSemaphore.Id(), 0, GETVAL), 1) << "the slot is open";
    EXPECT_TRUE(server.IsPresent());
    EXPECT_EQ(Block().m_iState, eAMPresent);
    EXPECT_STREQ(Block().m_szSerialNumber, "1234");
    EXPECT_EQ(Block().m_iChamberVolume, 10);
    EXPECT_EQ(Block().m_iSpecialBits, '5');
    EXPECT_EQ(Block().m_iStatus, eStatusIdle);
    EXPECT_EQ(Block().m_ePowerLED, eLEDOn);
    EXPECT_EQ(Block().m_eBusyLED, eLEDOff);
    EXPECT_NEAR(Block().m_lRawPressure, 636100, 2000);
    EXPECT_NEAR(Block().m_lRawTemperature, 1493680, 2000);
    EXPECT_EQ(Block().m_iMissedPolls, 0);
    const SSimCalibration unit = m_sim.Memory(0).m_sCalibration;
    EXPECT_EQ(Block().m_sCalibration.m_lPressureOffset, unit.m_lPressureOffset);
    EXPECT_FLOAT_EQ(Block().m_sCalibration.m_flPressureScale, unit.m_flPressureScale);
    EXPECT_EQ(Block().m_sCalibration.m_lTemperatureOffset, unit.m_lTemperatureOffset);
    EXPECT_FLOAT_EQ(Block().m_sCalibration.m_aflCellVolume[1], unit.m_aflCellVolume[1]);
    EXPECT_EQ(Block().m_sCalibration.m_alFurther[1], 0) << "a record from the unit starts from zero";

    // The order counts: the query decides whether there is a unit, one poll fills the block, and
    // the calibration is read last.
    std::vector<std::string> expected = {"0QRY"};
    expected.insert(expected.end(), cPoll.begin(), cPoll.end());
    expected.push_back("0GCD");
    EXPECT_EQ(Frames(), expected);
}

TEST_F(AMIPCInterfaceTest, AnIncompleteCalibrationFromTheUnitIsNotCopied)
{
    if (sizeof(long) < 8) GTEST_SKIP() << "the simulated unit keeps no value beyond 32 bits here";
    SSimNonVolatile memory = m_sim.Memory(0);
    // The last value does not fit the record's 32 bits.
    memory.m_sCalibration.m_alExpansionVolumeTime[2] = std::numeric_limits<long>::max();
    m_sim.SetMemory(0, memory);
    // Marks at both ends of the record's use: if values were copied one by one until the last
    // failed to fit, the offset would already be overwritten. Both marks surviving shows that the
    // record is taken whole or left alone.
    Block().m_sCalibration.m_lPressureOffset = 4321;
    Block().m_sCalibration.m_alFurther[0] = 9;

    CAMIPCInterface server(0, m_pipe.Read(), Block(), m_chain);
    EXPECT_TRUE(server.IsPresent());
    EXPECT_EQ(Block().m_sCalibration.m_lPressureOffset, 4321);
    EXPECT_EQ(Block().m_sCalibration.m_alFurther[0], 9);
}

TEST_F(AMIPCInterfaceTest, AUnitThatDoesNotAnswerAsExpectedLeavesTheSlotAbsentButOpen)
{
    SSimNonVolatile memory = m_sim.Memory(0);
    // This version makes the unit count as absent. The query is then the sole request, yet the
    // semaphore must still reach 1, or whoever waits for the slot would stay blocked.
    memory.m_szVersion = "0.8";
    m_sim.SetMemory(0, memory);
    CAMIPCInterface server(0, m_pipe.Read(), Block(), m_chain);
    EXPECT_FALSE(server.IsPresent());
    EXPECT_EQ(Block().m_iState, eAMAbsent);
    EXPECT_EQ(::semctl(Block().m_cSemaphore.Id(), 0, GETVAL), 1);
    EXPECT_EQ(Frames(), std::vector<std::string>{"0QRY"});
}

struct SCommandCase {
    std::int32_t m_iCode;
    std::string m_szPayload;
    std::vector<std::string> m_aszFrames;  // before the poll; none at all for an unknown code
    std::uint64_t m_ullPauseUs;            // slept after the request (0: none)
};

// Gives the object's memory as it stands, padding included, which is the form the payloads have in
// the pipe. T must therefore be trivially copyable.
template <class T>
std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(AMIPCInterfaceTest, EveryCommandBecomesItsRequestFollowedByAPoll)
{
    CAMIPCInterface server(0, m_pipe.Read(), Block(), m_chain);
    ASSERT_TRUE(server.IsPresent());
    Frames();

    // Becomes "0DOP4,1,100,0": the open valve at index 2 is bit 2 and gives the 4, followed by the
    // operation '1' and the parameter 100.
    SOperation purge;
    purge.m_aeStartValves[2] = eValveOpen;
    purge.m_iOperation = '1';
    purge.m_lParameter = 100;
    SCalibrationData calibration;
    calibration.m_lPressureOffset = 635900;
    calibration.m_lPressureOffsetTime = 1;
    calibration.m_flPressureScale = 2.56e-6f;
    calibration.m_lPressureScaleTime = 2;
    calibration.m_lTemperatureOffset = 1427100;
    calibration.m_lTemperatureOffsetTime = 3;
    // Different numbers per index reveal a swapped or shifted field. For i = 2 the request must
    // carry 3.33333,5.5,12,22: cell volume, expansion volume and their two times.
    for (int i = 0; i < 3; ++i) {
        calibration.m_aflCellVolume[i] = 10.0f / static_cast<float>(i + 1);
        calibration.m_aflExpansionVolume[i] = 5.5f;
        calibration.m_alCellVolumeTime[i] = 10 + i;
        calibration.m_alExpansionVolumeTime[i] = 20 + i;
    }
    // The rows build on each other and must keep their order. Code '1' sets volume 35, which '2'
    // then repeats beside its new bits. Valve set 9 is binary 1001; opening the vent adds bit 2
    // and gives D (1101), the valve numbers 5 and -1 leave D as it was, and closing the fill valve
    // clears bit 0 and gives C (1100).
    const SCommandCase cases[] = {
        {'0', std::string("ABCD\0", 5), {"0SSNABCD"}, 100000},
        {'0', std::string("ABC\0\0", 5), {}, 0},   // three characters: dropped
        {'0', "ABCDE", {}, 0},                      // no NUL within the five: a text of 5
        {'1', Bytes(std::int32_t{35}), {"0SCF35,5"}, 100000},  // the special bits last polled
        {'2', Bytes(std::int32_t{'3'}), {"0SCF35,3"}, 100000},  // the chamber volume last polled
        {'3', "9", {"0STV9"}, 10000},
        {'4', Bytes(SValveOp{eValveVent, eValveOpen}), {"0STVD"}, 10000},
        {'4', Bytes(SValveOp{static_cast<EValve>(5), eValveClosed}), {"0STVD"}, 10000},
        {'4', Bytes(SValveOp{static_cast<EValve>(-1), eValveClosed}), {"0STVD"}, 10000},
        {'4', Bytes(SValveOp{eValveFill, eValveClosed}), {"0STVC"}, 10000},
        {'5', Bytes(eLEDBlink), {"0STL2,0"}, 10000},
        {'6', Bytes(eLEDOn), {"0STL2,1"}, 10000},
        {'7', Bytes(purge), {"0DOP4,1,100,0"}, 10000},
        {'8', "", {"0CAN"}, 10000},
        {'9', std::string(1, '\1'), {"0AVG1"}, 10000},
        {':', Bytes(SVolumeCalibration{1, 3.5f, 4.25f}), {"0CVL1,3.5,4.25,T,T"}, 100000},
        {';', Bytes(std::int32_t{640000}), {"0CPR640000,T"}, 0},
        {'<', Bytes(2.5e-6f), {"0CPS2.5e-06,T"}, 0},
        {'=', Bytes(std::int32_t{1427000}), {"0CTP1427000,T"}, 0},
        {'>', Bytes(calibration),
         {"0SCD635900,1,2.56e-06,2,1427100,3,10,5.5,10,20,5,5.5,11,21,3.33333,5.5,12,22"}, 0},
    };
    // The pauses in virtual time: each is recorded, and none holds the processor.
    NPlatform::Host::CVirtualTime virtualTime;
    for (const SCommandCase& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.m_iCode)) + " " + std::to_string(c.m_szPayload.size()));
        Send(c.m_iCode, c.m_szPayload.data(), c.m_szPayload.size());
        NPlatform::Host::ClearRecordedPauses();
        Serve(server);
        using NPlatform::Host::SPause;
        const std::vector<SPause> pauses = NPlatform::Host::RecordedPauses();
        if (c.m_ullPauseUs == 0) {
            EXPECT_TRUE(pauses.empty());
        } else {
            EXPECT_EQ(pauses, (std::vector<SPause>{{NPlatform::Host::EPause::eSleep, c.m_ullPauseUs}}));
        }
        // A dropped serial number has no frames of its own, but the poll still follows it.
        std::vector<std::string> expected = c.m_aszFrames;
        expected.insert(expected.end(), cPoll.begin(), cPoll.end());
        EXPECT_EQ(Frames(), expected);
        // Also holds for the dropped payloads: they must be read out completely, or their rest
        // would be taken for the next code.
        EXPECT_EQ(m_pipe.Pending(), 0);
    }
    EXPECT_EQ(m_sim.Memory(0).m_szSerialNumber, "ABCD");
    EXPECT_EQ(Block().m_iChamberVolume, 35);
    EXPECT_EQ(Block().m_iSpecialBits, '3');
    EXPECT_EQ(Block().m_fOperationQueued, 0);
    EXPECT_EQ(m_sim.Memory(0).m_sCalibration.m_lTemperatureOffset, 1427100);

    // 47 and 63 lie directly outside the known codes '0' (48) to '>' (62). Unlike a dropped
    // payload, an unknown code does not even cause a poll.
    for (std::int32_t code : {47, 63, 0, -1}) {
        Send(code, "", 0);
        Serve(server);
        EXPECT_EQ(Frames(), std::vector<std::string>{}) << code;
    }
}

TEST_F(AMIPCInterfaceTest, TheBlockFollowsTheUnit)
{
    CAMIPCInterface server(0, m_pipe.Read(), Block(), m_chain);
    // The digit 5 is binary 0101, so valves 0 and 2 open while 1 and 3 close.
    Send('3', "5", 1);
    Serve(server);
    EXPECT_EQ(Block().m_aeValves[0], eValveOpen);
    EXPECT_EQ(Block().m_aeValves[1], eValveClosed);
    EXPECT_EQ(Block().m_aeValves[2], eValveOpen);
    EXPECT_EQ(Block().m_aeValves[3], eValveClosed);

    // An operation: active from the moment it is sent until the unit reports otherwise.
    SOperation purge;
    purge.m_iOperation = '1';
    purge.m_lParameter = 60000;
    // Set here as the sender of an operation would, to see the server clear it when it takes the
    // message.
    Block().m_fOperationQueued = 1;
    Send('7', &purge, sizeof purge);
    Serve(server);
    EXPECT_EQ(Block().m_fOperationQueued, 0);
    EXPECT_EQ(Block().m_iStatus, eStatusActive);
    Send('8', "", 0);
    Serve(server);
    EXPECT_EQ(Block().m_iStatus, eStatusIdle);
}

// A message that arrives in two pieces is still read whole: the next code is the next code.
TEST_F(AMIPCInterfaceTest, APayloadInTwoPiecesKeepsThePipeInStep)
{
    CAMIPCInterface server(0, m_pipe.Read(), Block(), m_chain);
    Frames();
    const std::int32_t code = '1';
    const std::int32_t volume = 100;
    ASSERT_EQ(::write(m_pipe.Write(), &code, sizeof code), 4);
    // Only half of the four-byte volume is written, so the server meets a payload that is still
    // incomplete.
    ASSERT_EQ(::write(m_pipe.Write(), &volume, 2), 2);
    // The rest follows once the server has taken the first piece, so that its read of the
    // payload comes up short whatever the scheduling.
    std::thread rest([&] {
        WaitUntil([&] { return m_pipe.Pending() == 0; });
        [[maybe_unused]] const ssize_t written = ::write(m_pipe.Write(), reinterpret_cast<const char*>(&volume) + 2, 2);
    });
    Serve(server);
    // The thread uses the local volume and the pipe, so it must end before the test does.
    rest.join();
    // If the late two bytes had stayed in the pipe, they would be read as the start of this code
    // and no "0CAN" would appear.
    Send('8', "", 0);
    Serve(server);
    std::vector<std::string> expected = {"0SCF100,5"};
    expected.insert(expected.end(), cPoll.begin(), cPoll.end());
    expected.push_back("0CAN");
    expected.insert(expected.end(), cPoll.begin(), cPoll.end());
    EXPECT_EQ(Frames(), expected);
    EXPECT_EQ(m_pipe.Pending(), 0);
}

}  // namespace
