// The simulated units' control FIFO: its lines as the run's front panel writes them, what a bad
// line gets, and their effect on the units when they come through the FIFO; and the state file
// in which the units show themselves to the run's panel.
#include "sim/sim_control.h"

#include "sim/sim_state.h"

#include "platform/host/sandbox.h"
#include "sim/sim_chain.h"
#include "sim/simulator.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using EKind = SSimControl::EKind;

// In the refused rows the kind, unit and numbers are only fillers: the loop checks the error text
// and the unit field, then goes on to the next row.
struct SLineCase {
    const char* m_szLine;
    bool m_fGood;
    EKind m_eKind;
    int m_iUnit;
    double m_dFirst;   // the sample, or the cell volume
    double m_dSecond;  // the expansion volume
};

// Writes the bytes into the control FIFO as the panel does, then lets the simulator take them.
void Send(CSimulator& simulator, const std::string& bytes)
{
    // Without a reader on the FIFO, a non-blocking open for writing fails at once instead of
    // waiting. The simulator must therefore be open before Send is called.
    const int fd = ::open(SimControlPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The bytes have to go in with one write, since nothing here sends a remainder. The biggest
    // batch in these tests is 200 lines of 11 bytes, 2200 in all.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    // The bytes wait in the FIFO, so the pass finds them without waiting; the answers follow.
    simulator.Poll(0);
    // Callers read the answers file straight after Send, so its writes have to be finished before
    // this returns.
    simulator.FlushFiles();
}

// The state file once the simulator's writes so far are done.
std::string StateFile(CSimulator& simulator)
{
    simulator.FlushFiles();
    const int fd = ::open(SimStatePath().c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file gives a text of its own, so that a failure message can tell it from a file
    // that is there but empty.
    if (fd < 0) return "(none)";
    char buffer[4096];
    // One read is enough: a unit's line is about 60 bytes and the simulators here have two units.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::vector<SSimUnitConfig> TwoUnits()
{
    // Later checks lean on the 10 cm3 cells: a sample of 12 is refused for its size and one of 2.5
    // fits.
    return {SimUnitConfig(10, "1001"), SimUnitConfig(10, "1002")};
}

}  // namespace

TEST(SimControlTest, LinesAreParsedAsWrittenAndAnythingElseIsRefused)
{
    // The rows sit on both sides of each rule. Units 0 and 7 are just outside 1 to 6. A sample of
    // 0 is good, as it empties the cell, but a volume of 0 is not. 1e40 is finite as a double yet
    // beyond the range of a float.
    const SLineCase cases[] = {
        {"sample 1 2.5", true, EKind::eSample, 1, 2.5, 0},
        {"  sample\t6   0  ", true, EKind::eSample, 6, 0, 0},
        {"volumes 2 10.31 5.12", true, EKind::eVolumes, 2, 10.31, 5.12},
        {"power", true, EKind::ePower, 0, 0, 0},
        {"", false, {}, 0, 0, 0},
        {"sample", false, {}, 0, 0, 0},
        {"sample 1", false, {}, 0, 0, 0},
        {"sample 1 2 3", false, {}, 0, 0, 0},
        {"sample 0 2", false, {}, 0, 0, 0},
        {"sample 7 2", false, {}, 0, 0, 0},
        {"sample -1 2", false, {}, 0, 0, 0},
        {"sample 1 -0.5", false, {}, 0, 0, 0},
        {"sample 1 nan", false, {}, 0, 0, 0},
        {"sample 1 inf", false, {}, 0, 0, 0},
        {"sample 1 1e40", false, {}, 0, 0, 0},
        {"sample 1 2,5", false, {}, 0, 0, 0},
        {"sample 1.5 2", false, {}, 0, 0, 0},
        {"SAMPLE 1 2", false, {}, 0, 0, 0},
        {"volumes 1 10", false, {}, 0, 0, 0},
        {"volumes 1 0 5", false, {}, 0, 0, 0},
        {"volumes 1 10 -5", false, {}, 0, 0, 0},
        {"volumes 1 1e6 5", false, {}, 0, 0, 0},
        {"power now", false, {}, 0, 0, 0},
        {"reboot", false, {}, 0, 0, 0},
    };
    for (const SLineCase& c : cases) {
        SCOPED_TRACE(c.m_szLine);
        SSimControl control;
        // No accepted line can give -7, so finding it again after a refusal shows that the parser
        // did not write to the caller's unit.
        control.m_iUnit = -7;
        std::string error;
        ASSERT_EQ(ParseSimControl(c.m_szLine, control, error), c.m_fGood) << error;
        if (!c.m_fGood) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(control.m_iUnit, -7);  // untouched
            continue;
        }
        EXPECT_EQ(control.m_eKind, c.m_eKind);
        EXPECT_EQ(control.m_iUnit, c.m_iUnit);
        // A power line takes the second branch too, so its row expects the cell volume to be still
        // 0.
        const double first = c.m_eKind == EKind::eSample ? control.m_dSample : control.m_dCell;
        // Compared as floats, so a value such as 10.31 passes whether it was parsed in single or
        // double precision.
        EXPECT_FLOAT_EQ(static_cast<float>(first), static_cast<float>(c.m_dFirst));
        EXPECT_FLOAT_EQ(static_cast<float>(control.m_dExpansion), static_cast<float>(c.m_dSecond));
    }
}

TEST(SimControlTest, LinesAreCutAtTheirEndsAcrossReadsAndAnOverlongOneIsDroppedWhole)
{
    CSimControlLines lines;
    // No line end has come yet, so nothing is handed out. The piece is kept and joined to the "2"
    // of the next call.
    EXPECT_TRUE(lines.Feed("sample 1 ").empty());
    // The carriage return before the line feed is dropped from the text, and "vol" stays behind as
    // the start of the next line.
    auto got = lines.Feed("2\r\npower\nvol");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].m_szText, "sample 1 2");
    EXPECT_EQ(got[1].m_szText, "power");
    EXPECT_FALSE(got[0].m_fTooLong || got[1].m_fTooLong);

    // With the "vol" kept from before, this line is 508 characters long. It comes out as one entry
    // marked too long, and the power line behind it is read normally.
    got = lines.Feed("umes " + std::string(500, '9') + "\npower\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].m_fTooLong);
    EXPECT_LE(got[0].m_szText.size(), cuiMaxSimControlLine);
    EXPECT_EQ(got[1].m_szText, "power");
    EXPECT_FALSE(got[1].m_fTooLong);
}

TEST(SimControlTest, SampleAndVolumeLinesThroughTheFifoChangeTheirUnitOnlyWhenTheyFit)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulator simulator(TwoUnits(), {});
    ASSERT_TRUE(simulator.IsOpen()) << simulator.Error();
    CSimChain& chain = simulator.Chain();
    CSimGasModel& second = chain.Unit(1).Gas();
    // Gas in the second unit's cell, which the sample's placing lets out.
    const double fill[4] = {1.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 2000; ++i) second.Step(fill, 20.0, 0.0);
    // Gas must really be in the cell here, or the check for zero pressure after the sample line
    // would pass without anything having been let out.
    ASSERT_GT(second.GaugeA(), 15.0);

    // Lines count units from 1 and the chain from 0, so "sample 2" changes Unit(1) and "volumes 1"
    // changes Unit(0).
    Send(simulator, "sample 2 2.5\nvolumes 1 10.31 5.12\n");
    EXPECT_DOUBLE_EQ(second.Config().m_dSampleVolume, 2.5);
    EXPECT_NEAR(second.GaugeA(), 0.0, 1e-9);
    const SSimGasConfig& first = chain.Unit(0).Gas().Config();
    EXPECT_FLOAT_EQ(static_cast<float>(first.m_adCellVolume[0]), 10.31f);
    EXPECT_FLOAT_EQ(static_cast<float>(first.m_adExpansionVolume[0]), 5.12f);
    // Each line may touch only its own unit and its own values: unit 1 still has no sample, and
    // unit 2 keeps its cell of 10.
    EXPECT_DOUBLE_EQ(first.m_dSampleVolume, 0.0);
    EXPECT_DOUBLE_EQ(second.Config().m_adCellVolume[0], 10.0);

    // Refused, each with its message, and nothing changes: no third unit, a sample the cell
    // cannot hold, a cell smaller than the sample in it, garbage and an overlong line.
    Send(simulator, "sample 3 1\nsample 1 10.31\nvolumes 2 2 5\n\x01\xff garbage\n" + std::string(1000, 'x') +
                        "\nsample 2 0\n");
    // The refusals build on the lines sent before. Unit 1's cell is now 10.31, so a sample of
    // exactly 10.31 counts as not fitting, and unit 2 holds 2.5, so a cell of 2 is too small.
    EXPECT_FLOAT_EQ(static_cast<float>(first.m_adCellVolume[0]), 10.31f);
    EXPECT_DOUBLE_EQ(first.m_dSampleVolume, 0.0);
    EXPECT_DOUBLE_EQ(second.Config().m_adCellVolume[0], 10.0);
    // The line after them still counts: the cell emptied.
    EXPECT_DOUBLE_EQ(second.Config().m_dSampleVolume, 0.0);
}

TEST(SimControlTest, ThePowerLineResetsEveryUnitAndKeepsTheirGasAndMemory)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulator simulator(TwoUnits(), {});
    ASSERT_TRUE(simulator.IsOpen()) << simulator.Error();
    CSimChain& chain = simulator.Chain();
    const int open[4] = {1, 1, 0, 0};
    const double fill[4] = {1.0, 0.0, 0.0, 0.0};
    double gauge[2];
    SSimNonVolatile memory[2];
    for (int i = 0; i < 2; ++i) {
        CSimUnit& unit = chain.Unit(i);
        for (int step = 0; step < 2000; ++step) unit.Gas().Step(fill, 20.0, 0.0);
        // Valves, LEDs and averaging are all moved away from their start values, so that the reset
        // has something to undo in each.
        unit.SetValves(open);
        unit.SetLEDs('0', '1');
        unit.SetAveraging(true);
        gauge[i] = unit.Gas().GaugeA();
        memory[i] = unit.Memory();
    }
    // This puts the chain into the boot loader, which gives the power line a mode to bring back to
    // the application.
    chain.Interconnect('1');
    ASSERT_EQ(chain.Unit(0).Mode(), ESimMode::eBootLoader);
    ASSERT_GT(gauge[0], 15.0);

    Send(simulator, "power\n");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CSimUnit& unit = chain.Unit(i);
        // The expected LEDs come from a newly made state, so the test follows the defaults instead
        // of repeating them.
        const SSimVolatile fresh;
        EXPECT_EQ(unit.Mode(), ESimMode::eApplication);
        EXPECT_EQ(unit.State().m_cPowerLED, fresh.m_cPowerLED);
        EXPECT_EQ(unit.State().m_cBusyLED, fresh.m_cBusyLED);
        EXPECT_FALSE(unit.State().m_fAveraging);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(unit.PhysicalValves()[v], 0) << v;
        // Exact equality can be asked for because the test never advances the virtual time, so the
        // gas has no time to change.
        EXPECT_EQ(unit.Gas().GaugeA(), gauge[i]);
        EXPECT_EQ(unit.Memory(), memory[i]);
    }
}

TEST(SimControlTest, EachLineGetsItsAnswerInOrderSoThatThePanelCanTellARefusal)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulator simulator(TwoUnits(), {});
    ASSERT_TRUE(simulator.IsOpen()) << simulator.Error();
    // The first line parses but fails at the unit, as 12 is more than its cell of 10. The third
    // and fourth are already refused as text. The tab in the last comes back as a space in the
    // echoed line and as a question mark in the message.
    Send(simulator, "sample 2 12\nsample 2 2.5\nsample 9 1\nfly\taway\n");
    const std::vector<SSimAnswer> answers = ParseSimAnswers(sandbox.ReadFile("/sim8537/answers"));
    // The loop below indexes the expected table by the number of answers, so that number has to be
    // settled first.
    ASSERT_EQ(4u, answers.size());
    const struct {
        const char* m_szLine;
        bool m_fDone;
        const char* m_szMessage;
    } expected[] = {
        {"sample 2 12", false, "unit 2: a sample of 12 cm3 does not fit its 10 cm3 cell"},
        {"sample 2 2.5", true, "unit 2: sample 2.5 cm3"},
        {"sample 9 1", false, "the unit is 1 to 6: \"sample 9 1\""},
        {"fly away", false, "unknown command: \"fly?away\""},
    };
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(expected[i].m_szLine, answers[i].m_szLine) << i;
        EXPECT_EQ(expected[i].m_fDone, answers[i].m_fDone) << i;
        EXPECT_EQ(expected[i].m_szMessage, answers[i].m_szMessage) << i;
    }
}

TEST(SimControlTest, TheAnswersFileIsBegunAnewBeforeItPassesItsBound)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulator simulator(TwoUnits(), {});
    ASSERT_TRUE(simulator.IsOpen()) << simulator.Error();
    const std::string line = "sample 1 1\n";
    std::size_t most = 0;
    // The lines sent add up to about twice the bound, so a file that kept an answer for each of
    // them would pass it.
    for (std::size_t sent = 0; sent < 2 * cuiMaxSimAnswers / line.size(); sent += 200) {
        std::string lines;
        for (int i = 0; i < 200; ++i) lines += line;
        Send(simulator, lines);
        // The size is taken after every batch because the file shrinks when it is begun anew; the
        // last size alone could hide a peak.
        most = std::max(most, sandbox.ReadFile("/sim8537/answers").size());
    }
    EXPECT_LE(most, cuiMaxSimAnswers);
    const std::vector<SSimAnswer> answers = ParseSimAnswers(sandbox.ReadFile("/sim8537/answers"));
    ASSERT_FALSE(answers.empty());
    // Beginning anew must not lose the newest answer, which is the one the panel waits for.
    EXPECT_EQ("sample 1 1", answers.back().m_szLine);
}

// ---- the state file the run's panel reads, and the temperature line

TEST(SimStateTest, LinesRoundTripAndDescribeTheUnitForTheOperator)
{
    SSimUnitState unit;
    unit.m_iUnit = 3;
    // The four digits stand for fill, expansion, vent and bypass in that order: 1000 reads as fill
    // open, and the other unit's 0011 as vent and bypass open.
    unit.m_aiValves[0] = 1;
    unit.m_cPower = '1';
    unit.m_cBusy = '2';
    unit.m_dGaugePsig = 0.012;
    unit.m_dGasCelsius = 25.0;
    SSimUnitState other = unit;
    other.m_iUnit = 4;
    other.m_aiValves[0] = 0;
    other.m_aiValves[2] = other.m_aiValves[3] = 1;
    const std::string text = FormatSimState({unit, other});
    EXPECT_EQ(text, "unit 3 valves 1000 power 1 busy 2 psig 0.012 celsius 25.00\n"
                    "unit 4 valves 0011 power 1 busy 2 psig 0.012 celsius 25.00\n");
    // Both added lines are skipped without spoiling the rest. The second is well formed except for
    // its unit number, 7, which is past the last possible unit.
    const std::vector<SSimUnitState> read = ParseSimState(text + "garbage\nunit 7 valves 0000 power 0 busy 0 psig 0 celsius 0\n");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(DescribeSimState(read[0]), "Unit 3  power on, status blink  fill open, exp/vent/bypass shut  0.012 psig 25.00 C");
    EXPECT_EQ(DescribeSimState(read[1]), "Unit 4  power on, status blink  vent/bypass open, fill/exp shut  0.012 psig 25.00 C");
}

TEST(SimStateTest, TemperatureLinesSetTheWallAndTheGasFollows)
{
    struct SCase {
        const char* m_szLine;
        bool m_fGood;
    };
    // Both ends of the range count as good, -10 and 60, while 60.5 and -11 fall just outside it.
    for (const SCase& c : {SCase{"temperature 1 35", true}, SCase{"temperature 6 -10", true}, SCase{"temperature 1 60", true},
                           SCase{"temperature 1 60.5", false}, SCase{"temperature 1 -11", false},
                           SCase{"temperature 0 25", false}, SCase{"temperature 1", false},
                           SCase{"temperature 1 nan", false}, SCase{"temperature 1 25 3", false}}) {
        SCOPED_TRACE(c.m_szLine);
        SSimControl control;
        std::string error;
        EXPECT_EQ(ParseSimControl(c.m_szLine, control, error), c.m_fGood) << error;
    }

    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulator simulator({SimUnitConfig(10, "1001"), SimUnitConfig(10, "1002")}, {});
    ASSERT_TRUE(simulator.IsOpen()) << simulator.Error();
    Send(simulator, "temperature 2 35\n");
    const CSimGasModel& gas = simulator.Chain().Unit(1).Gas();
    // The wall takes the new value at once, before any time has passed, and the other unit's wall
    // stays at 25.
    EXPECT_DOUBLE_EQ(gas.WallCelsius(), 35.0);
    EXPECT_DOUBLE_EQ(simulator.Chain().Unit(0).Gas().WallCelsius(), 25.0);
    // The gas takes its heat time: after a second part of the way, after 20 s all of it.
    NPlatform::Host::AdvanceMonotonic(1000000);
    // Moving the clock alone changes nothing in the gas; the pass brings the chain up to the new
    // time.
    simulator.Poll(0);
    const double afterOne = gas.GasKelvinA() - 273.15;
    // The band is wide on purpose: it shows that the gas lags behind the wall on its way from 25
    // to 35 without fixing how fast it follows.
    EXPECT_GT(afterOne, 26.0);
    EXPECT_LT(afterOne, 34.0);
    NPlatform::Host::AdvanceMonotonic(20000000);
    simulator.Poll(0);
    EXPECT_NEAR(gas.GasKelvinA() - 273.15, 35.0, 0.05);
}

TEST(SimStateTest, TheSimulatorKeepsTheStateFileAsTheUnitsStand)
{
    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulator simulator({SimUnitConfig(10, "1001"), SimUnitConfig(10, "1002")}, {});
    ASSERT_TRUE(simulator.IsOpen()) << simulator.Error();
    simulator.Poll(0);
    std::vector<SSimUnitState> units = ParseSimState(StateFile(simulator));
    ASSERT_EQ(units.size(), 2u) << StateFile(simulator);
    EXPECT_EQ(units[1].m_cBusy, '0');
    {
        // The chain is changed directly here and not through a command, so the simulator's mutex
        // is held meanwhile. The block ends the lock before the next pass.
        std::lock_guard<std::mutex> lock(simulator.Mutex());
        simulator.Chain().Unit(1).SetLEDs('1', '2');
        const int open[4] = {1, 0, 0, 0};
        simulator.Chain().Unit(1).SetValves(open);
    }
    // Not more than five times a second.
    simulator.Poll(0);
    // The clock has not moved since the first write, so the file still shows the old LED although
    // the unit has changed.
    EXPECT_EQ(ParseSimState(StateFile(simulator))[1].m_cBusy, '0');
    // 250000 us is 0.25 s, just over the 0.2 s that five writes a second leave between them, so
    // the next pass may write again.
    NPlatform::Host::AdvanceMonotonic(250000);
    simulator.Poll(0);
    units = ParseSimState(StateFile(simulator));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].m_cBusy, '2');
    EXPECT_EQ(units[1].m_cPower, '1');
    EXPECT_EQ(units[1].m_aiValves[0], 1);
    EXPECT_NEAR(units[0].m_dGasCelsius, 25.0, 0.01);
}
