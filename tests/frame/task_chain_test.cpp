// The chain process in a forked child against simulated units: discovery, its screens and
// signals, the start of service and the service loop. Discoveries that end at a silent
// position are in task_chain_slow_test.cpp.
#include "frame/task_chain.h"

#include "support/scripted_boot_loader.h"
#include "support/task_chain_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <regex>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Starts the chain process against simulated units and judges it from outside, by the slot blocks,
// the open slots, the screen text, the signals counted and the frames written on the line. The
// fixture tests set up units with Restart and faults with SetFaults before the start, except where
// a unit is lost on purpose after discovery. Several chains close with a repeated serial number,
// which ends discovery without a silent position to wait out. The last test calls the two
// signalling functions directly in a bare child process.
const std::string cszImage = MakeHexImage(3);

// Version 0.9 passes as current, while the tests that want a download give 0.8.
SSimUnitConfig Unit(const std::string& serial, const std::string& version = "0.9")
{
    SSimUnitConfig unit = SimUnitConfig(10, serial);
    unit.m_sMemory.m_szVersion = version;
    return unit;
}

// The frames the controller wrote, in order.
std::vector<std::string> FramesOf(const std::string& writes)
{
    std::vector<std::string> frames;
    std::size_t start = 0;
    // A frame counts once its semicolon is there, and the semicolon is dropped; an unfinished tail
    // is left out. So 1SCF77,0;1GSN;1G gives 1SCF77,0 and 1GSN.
    for (std::size_t end = writes.find(';'); end != std::string::npos; end = writes.find(';', start)) {
        frames.push_back(writes.substr(start, end - start));
        start = end + 1;
    }
    return frames;
}

bool IsPollFrame(const std::string& frame, char position)
{
    // Matches the seven queries of an idle poll without regard to their order; the caller supplies
    // the position that must have been asked.
    static const std::regex poll("[0-5](GSN|GCF|GTS|GTV|GTL|GTP|GTT)");
    return frame.size() == 4 && frame[0] == position && std::regex_match(frame, poll);
}

TEST_F(ChainProcessTest, SixUnitsAreFoundAndServedInTurn)
{
    std::vector<SSimUnitConfig> units;
    // Six different serial numbers, 1000 to 1050, fill every slot, so the chain ends because it is
    // full.
    for (int i = 0; i < 6; ++i) units.push_back(Unit("10" + std::to_string(i) + "0"));
    ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
    StartTaskChain();
    ASSERT_TRUE(WaitForService()) << ChainState();
    for (int i = 0; i < ciSlots; ++i) {
        EXPECT_EQ(Block(i).m_iState, eAMPresent) << i;
        EXPECT_TRUE(IsOpen(i)) << i;
        EXPECT_EQ(std::string(Block(i).m_szSerialNumber), "10" + std::to_string(i) + "0");
    }
    EXPECT_TRUE(WaitUntil([] { return SIGUSR1Count() == 1 && SIGUSR2Count() == 1; }));

    // Idle polls go round the units; nothing looks beyond position 5.
    CSimulatedChain& sim = m_pLine->m_sim;
    sim.ClearWrites();
    // Clearing can fall in the middle of a poll, so up to a cut frame and six whole ones may come
    // before the first GSN. With twelve polls of seven after them that makes 91 frames, and 98
    // leave some to spare.
    ASSERT_TRUE(WaitUntil([&] { return FramesOf(sim.LineWrites()).size() >= 7 * 14; }));
    const std::vector<std::string> frames = FramesOf(sim.LineWrites());
    std::size_t first = 0;
    while (first < frames.size() && frames[first].substr(1) != "GSN") ++first;
    // The round may be caught at any unit, so the expected positions are counted from the first
    // whole poll seen.
    const char start = frames[first][0];
    for (std::size_t poll = 0; poll < 12; ++poll) {
        // The position wraps after 5: starting at 4, poll 3 must be at (4 + 3) % 6 = 1. Twelve
        // polls cover two full rounds.
        const char position = static_cast<char>('0' + (start - '0' + static_cast<int>(poll)) % 6);
        for (std::size_t k = 0; k < 7; ++k) {
            ASSERT_TRUE(IsPollFrame(frames[first + 7 * poll + k], position)) << frames[first + 7 * poll + k];
        }
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sim.ReceivedFrames(i).empty(), false);
    EXPECT_EQ(sim.LineWrites().find("5EXE"), std::string::npos);
}

TEST_F(ChainProcessTest, ACommandGoesBeforeTheNextIdlePoll)
{
    // The second 3 repeats a serial number and ends the chain, which leaves three units in
    // service.
    ASSERT_TRUE(Restart(std::vector<SSimUnitConfig>{Unit("1"), Unit("2"), Unit("3"), Unit("3")})) << m_pLine->m_sim.Error();
    StartChainProcess(cszImage);
    ASSERT_TRUE(WaitForService()) << ChainState();
    CSimulatedChain& sim = m_pLine->m_sim;
    for (int round = 0; round < 3; ++round) {
        sim.ClearWrites();
        // Slot 1's pipe takes two 32-bit numbers; '1' and 77 must come out on the line as
        // 1SCF77,0.
        const std::int32_t message[2] = {'1', 77};
        ASSERT_EQ(::write(ModulePipe(1).Write(), message, sizeof message), static_cast<ssize_t>(sizeof message));
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> frames = FramesOf(sim.LineWrites());
            const auto at = std::find(frames.begin(), frames.end(), "1SCF77,0");
            // More than seven from the command to the end means that at least seven frames follow
            // it, which the loop below indexes. With the command at 5, there must be 13 frames,
            // the last at index 12.
            return at != frames.end() && frames.end() - at > 7;
        }));
        const std::vector<std::string> frames = FramesOf(sim.LineWrites());
        const std::size_t at = static_cast<std::size_t>(std::find(frames.begin(), frames.end(), "1SCF77,0") - frames.begin());
        // At most the rest of the poll under way when the command came, and one begun just before.
        EXPECT_LE(at, 14u);
        // At 0 the command is the first frame since the clearing, and there is nothing before it
        // to look at. Otherwise the frame before must be GTT, the last query of a poll.
        if (at > 0) {
            EXPECT_EQ(frames[at - 1].substr(1), "GTT") << "an idle poll is never interrupted";
        }
        // A command is followed by a full poll of the same unit, whichever unit's turn it was.
        for (std::size_t k = 1; k <= 7; ++k) EXPECT_TRUE(IsPollFrame(frames[at + k], '1')) << frames[at + k];
    }
    EXPECT_EQ(Block(1).m_iChamberVolume, 77);
}

TEST_F(ChainProcessTest, SerialNumbersSeenBeforeEndTheChain)
{
    // The second 0000 does not count as a repeat but the second 5 does, so the first chain has
    // three units. The second 1234 is a repeat at once and leaves one.
    const struct {
        const char* m_szName;
        std::vector<std::string> m_aszSerials;
        int m_iUnits;
    } cases[] = {
        {"never given a serial number, twice", {"0000", "0000", "5", "5"}, 3},
        {"the same serial number twice", {"1234", "1234"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<SSimUnitConfig> units;
        for (const std::string& serial : c.m_aszSerials) units.push_back(Unit(serial));
        ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
        const int usr1 = SIGUSR1Count();
        StartChainProcess(cszImage);
        // The last slot has no unit in either case, so its state leaving unknown shows that the
        // absent slots are being marked.
        ASSERT_TRUE(WaitUntil([&] { return Block(ciSlots - 1).m_iState != eAMUnknown; }));
        for (int i = 0; i < ciSlots; ++i) {
            EXPECT_EQ(Block(i).m_iState, i < c.m_iUnits ? eAMPresent : eAMAbsent) << i;
            EXPECT_EQ(IsOpen(i), i < c.m_iUnits) << i;
        }
        EXPECT_TRUE(WaitUntil([&] { return SIGUSR1Count() == usr1 + 1; }));
    }
}

TEST_F(ChainProcessTest, AnOldApplicationIsReplacedAndTheUnitCountedWithoutItsSerial)
{
    // Were the updated unit's serial listed, the second unit would end the chain.
    ASSERT_TRUE(Restart(
        std::vector<SSimUnitConfig>{Unit("2222", "0.8"), Unit("2222"), Unit("2222")})) << m_pLine->m_sim.Error();
    StartChainProcess(cszImage);
    ASSERT_TRUE(WaitForService()) << ChainState();
    EXPECT_EQ(Block(0).m_iState, eAMPresent);
    EXPECT_EQ(Block(1).m_iState, eAMPresent);
    EXPECT_EQ(Block(2).m_iState, eAMAbsent);
    // This is read from the simulated unit itself, so a changed screen alone could not pass for an
    // update.
    EXPECT_EQ(m_pLine->m_sim.Memory(0).m_szVersion, "0.9");
    EXPECT_EQ(Label(), "Updating Unit 1     ") << "the last message stays";
    EXPECT_EQ(Line(0), "with new software...");
    EXPECT_TRUE(WaitUntil([] { return SIGUSR1Count() == 1 && SIGUSR2Count() == 1; }));
}

// The position of the failure decides the outcome. At position 0 no unit is left and the screen
// ends with the message for an empty chain; at position 1 the first unit is kept and the user is
// told to unplug the second.
TEST_F(ChainProcessTest, AFailedDownloadWaitsForClearAndStopsTheStart)
{
    const struct {
        const char* m_szName;
        ESimBootFault m_eFault;
        int m_iPosition;
    } cases[] = {
        {"record refused", ESimBootFault::eRecord, 1},
        {"page not erased", ESimBootFault::ePageErase, 1},
        {"no end acknowledged", ESimBootFault::eNoFinalT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<SSimUnitConfig> units = {Unit("1111"), Unit("2222")};
        // Just this unit is out of date, so the download, and with it the boot fault, happens at
        // this position.
        units[static_cast<std::size_t>(c.m_iPosition)].m_sMemory.m_szVersion = "0.8";
        ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
        SSimFaults faults;
        faults.m_eBootFault = c.m_eFault;
        faults.m_uiBootFaultPage = 0x0100;
        faults.m_uiBootFaultRecord = 1;
        m_pLine->m_sim.SetFaults(c.m_iPosition, faults);
        const int usr1 = SIGUSR1Count();
        const int usr2 = SIGUSR2Count();

        StartChainProcess(cszImage);
        // Positions count from 0 but the screen counts units from 1; the five blanks fill the
        // label to its 20 characters.
        const std::string label = "Updating Unit " + std::to_string(c.m_iPosition + 1) + "     ";
        ASSERT_TRUE(WaitForScreen(0, "failed: Press[CLEAR]")) << ChainState();
        EXPECT_EQ(Label(), label);
        // Two other keys go in ahead of CLEAR, so the wait for it meets them first.
        PressKey('5');
        PressKey(eKeyEnter);
        PressKey(eKeyClear);
        if (c.m_iPosition == 0) {
            ASSERT_TRUE(WaitForScreen(0, "No A.C. Found       ")) << ChainState();
            EXPECT_EQ(Label(), "                    ");
        } else {
            ASSERT_TRUE(WaitForScreen(-1, "Shut down the       ")) << ChainState();
            EXPECT_EQ(Line(0), "controller and      ");
            EXPECT_EQ(Line(1), "unplug Unit 2.      ");
            EXPECT_EQ(Line(2), "Then, turn power on.");
        }
        ASSERT_TRUE(WaitUntil([&] { return Block(ciSlots - 1).m_iState != eAMUnknown; }));
        // The units before the failed one are still served; the slots' processes are not started.
        EXPECT_EQ(Block(0).m_iState, c.m_iPosition == 0 ? eAMAbsent : eAMPresent);
        EXPECT_EQ(Block(1).m_iState, eAMAbsent);
        // SIGUSR2 still comes when a unit is left to serve, so one more is expected for position 1
        // and none for position 0. SIGUSR1 must stay away in both.
        EXPECT_EQ(SIGUSR2Count(), usr2 + (c.m_iPosition == 0 ? 0 : 1));
        EXPECT_EQ(SIGUSR1Count(), usr1);
    }
}

TEST_F(ChainProcessTest, AUnitOfAnotherModelStopsTheStart)
{
    std::vector<SSimUnitConfig> units = {Unit("1111"), Unit("2222")};
    units[1].m_sMemory.m_szModel = "8536";
    ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
    StartChainProcess(cszImage);
    // The lowest line of the message is awaited, and the label and the lines above it are read
    // after that.
    ASSERT_TRUE(WaitForScreen(2, "application.        ")) << ChainState();
    EXPECT_EQ(Label(), "Instrument has 8537");
    EXPECT_EQ(Line(0), "software.           ");
    EXPECT_EQ(Line(1), "Reload the 8536     ");
    EXPECT_EQ(Block(0).m_iState, eAMUnknown) << "the unit found first is never served";
    EXPECT_FALSE(IsOpen(0));
    EXPECT_EQ(SIGUSR1Count(), 0);
    EXPECT_EQ(SIGUSR2Count(), 0);
}

// The missing acknowledge costs time but not the unit behind it: both units are present in the
// end, and the third, which repeats 2222, closes the chain.
TEST_F(ChainProcessTest, AUnitThatDoesNotAcknowledgeTheInterconnectIsFoundLater)
{
    std::vector<SSimUnitConfig> units = {Unit("1111"), Unit("2222"), Unit("2222")};
    ASSERT_TRUE(Restart(units)) << m_pLine->m_sim.Error();
    SSimFaults faults;
    faults.m_fNoInterconnectAck = true;
    m_pLine->m_sim.SetFaults(0, faults);
    // Taken before the process starts, so the measured time includes the whole wait. There is just
    // a lower bound, which a slow machine cannot break.
    const auto start = std::chrono::steady_clock::now();
    StartChainProcess(cszImage);
    ASSERT_TRUE(WaitUntil([] { return SIGUSR1Count() == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the acknowledge is waited out";
    ASSERT_TRUE(WaitForService()) << ChainState();
    EXPECT_EQ(Block(0).m_iState, eAMPresent);
    EXPECT_EQ(Block(1).m_iState, eAMPresent);
}

// The second unit stops answering between discovery and the start of its service.
TEST_F(ChainProcessTest, AUnitLostBeforeItsServiceEndsTheServedUnits)
{
    ASSERT_TRUE(Restart(
        std::vector<SSimUnitConfig>{Unit("1111"), Unit("2222"), Unit("3333"), Unit("3333")})) << m_pLine->m_sim.Error();
    // With true the process holds after discovery until Release, which gives the test time to
    // silence a unit that has already been found.
    StartChainProcess(cszImage, true);
    ASSERT_TRUE(WaitUntil([] { return SIGUSR1Count() == 1; }));
    SSimFaults silent;
    silent.m_fSilent = true;
    // This must come after SIGUSR1, which shows discovery is over, and before Release. Any earlier
    // and the unit would not be found at all.
    m_pLine->m_sim.SetFaults(1, silent);
    Release();
    ASSERT_TRUE(WaitUntil([&] { return Block(ciSlots - 1).m_iState != eAMUnknown; }));
    EXPECT_EQ(Block(0).m_iState, eAMPresent);
    EXPECT_EQ(Block(1).m_iState, eAMAbsent);
    EXPECT_TRUE(IsOpen(1)) << "its slot opens all the same";
    EXPECT_EQ(Block(2).m_iState, eAMUnknown) << "never asked again";
    EXPECT_FALSE(IsOpen(2));
    // Slots beyond the three units found are marked absent even though service stopped at the
    // second, while slot 2 stays unknown.
    for (int i = 3; i < ciSlots; ++i) EXPECT_EQ(Block(i).m_iState, eAMAbsent);
}

}  // namespace

namespace {

// In a child of its own process group, so that a signal to "pid 0" could reach nothing else.
TEST(ChainProcessSignals, OnlyAProcessIsSignalledNeverAGroup)
{
    // Made before the fork so that the child inherits the writing end.
    CModulePipe result;
    CChildProcess child([&] {
        ::setpgid(0, 0);
        // The handler must turn into a plain function pointer and so cannot capture a local; the
        // counter is static for that reason.
        static volatile std::sig_atomic_t s_iSignals = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { s_iSignals = s_iSignals + 1; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, nullptr);
        ::sigaction(SIGUSR2, &action, nullptr);
        SChainDiscovery found;
        // An empty chain sends no signals, so without a unit the check for pid 0 would pass for
        // the wrong reason.
        found.m_iUnits = 1;
        SignalUIProcess(found, 0);
        SignalMainProcess(found, 0);
        // The count travels as one digit, '0' for no signal and '2' for both.
        const char none = static_cast<char>('0' + s_iSignals);
        SignalUIProcess(found, ::getpid());
        SignalMainProcess(found, ::getpid());
        const char own = static_cast<char>('0' + s_iSignals);
        const char answer[2] = {none, own};
        [[maybe_unused]] const ssize_t written = ::write(result.Write(), answer, 2);
    });
    char answer[2] = {};
    ASSERT_EQ(::read(result.Read(), answer, 2), 2);
    EXPECT_EQ(answer[0], '0') << "nothing for pid 0";
    EXPECT_EQ(answer[1], '2') << "both for the process's own pid";
}

}  // namespace
