// The quality-test menu and its groups on a fake unit link: the menu's walk, the unit's LEDs,
// readings and valves, the front panel's keys, characters and pixels, and the board's serial
// loop-back, ping and stick.
#include "controller/qualitytest_menu.h"
#include "foundation/filesystem.h"
#include "frame/io_serial.h"
#include "platform/platform.h"
#include "support/controller_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace NNamedValues;

namespace {

// Pads to the 20 columns of a display line, so that an expected text can be compared with a whole
// line. Longer text comes back uncut: 24 characters stay 24.
std::string Pad(const std::string& text) { return text + std::string(text.size() < 20 ? 20 - text.size() : 0, ' '); }
std::string Text(EValue id) { return String(id, CurrentLanguage()); }

// Common ground for the tests below. A test first queues keys and callbacks at times of the
// screen's clock, then makes one call that runs the menu or item until a queued key ends it. What
// is checked afterwards is the final state, plus whatever the callbacks noted on the way.
class QualityTestTest : public ControllerTest {
public:
    // Lines 1 and 2 (trimmed, joined by '|') each time they change, sampled every 0.1 s.
    void RecordShown(std::uint32_t seconds, bool withLine0 = false)
    {
        const std::uint32_t now = m_screen.NowMs();
        // Ten samples a second, so 10 s queue 100 callbacks. A text that comes and goes between
        // two samples is not recorded.
        for (std::uint32_t at = now; at < now + seconds * 1000; at += 100)
            m_screen.At(at, [this, withLine0] {
                std::string shown = TrimSpaces(m_screen.Line(1)) + "|" + TrimSpaces(m_screen.Line(2));
                if (withLine0) shown = TrimSpaces(m_screen.Line(0)) + "|" + shown;
                // Only a change against the latest entry is stored, so a text that stays is listed
                // once, while one that comes back later is listed again. That lets a test compare
                // the whole sequence.
                if (m_aszShown.empty() || m_aszShown.back() != shown) m_aszShown.push_back(shown);
            });
    }
    bool Shown(const std::string& lines) const
    {
        return std::find(m_aszShown.begin(), m_aszShown.end(), lines) != m_aszShown.end();
    }
    std::string ShownList() const { return ::testing::PrintToString(m_aszShown); }
    // Keys one after the other, 0.5 s apart from the given time.
    void Keys(const std::vector<std::string>& keys, std::uint32_t fromMs, std::uint32_t stepMs = 500)
    {
        // The start is a clock time, not a delay from now: three keys from 300 with the default
        // step fall at 300, 800 and 1300. Later calls in a test therefore add NowMs().
        for (std::size_t i = 0; i < keys.size(); ++i) m_screen.Type(keys[i], fromMs + static_cast<std::uint32_t>(i) * stepMs);
    }
    // Calls the group the way its menu would, with the chosen item as the option, and returns the
    // key that ended the item.
    EKeyCode Run(CQualityTestEditor& group, EValue item)
    {
        const TFormattedValue<EValue> option(item, item, item);
        return group.EditOption(option, &m_console);
    }

    // Grows over the whole test. Loops over cases clear it, or a text from an earlier case would
    // satisfy Shown().
    std::vector<std::string> m_aszShown;
};

// ---- the menu

TEST_F(QualityTestTest, NextShowsEveryEntryOnceAndComesBack)
{
    SQualityTestMenu menu(&Analyzer(), 0);
    RecordShown(10);
    // The menu has eight entries, so the eighth NEXT at 3800 ms is the one that wraps round to the
    // first. Escape at 5000 ms leaves time for it to be sampled.
    Keys(std::vector<std::string>(8, "{NEXT}"), 300);
    m_screen.Type("{ESC}", 5000);
    EXPECT_FALSE(menu.Edit(&m_console));
    std::vector<std::string> expected;
    // Nine texts for eight keys: the entry shown on opening, then one for each NEXT, ending with
    // the first entry again.
    for (EValue entry : {eQTAnalysisTest, eQTInterconnectTest, eQTCPUTest, eQTGasFlowRateTest, eQTLeakCheck,
                         eQTVolumeCheck, eQTSummaryReport, eQTVolumeCheckData, eQTAnalysisTest})
        expected.push_back("Quality Test?|" + Text(entry));
    EXPECT_EQ(m_aszShown, expected);
    EXPECT_EQ(m_screen.Line(0), Pad(""));
}

TEST_F(QualityTestTest, EntriesWithoutTestsShowTheMenuAgainAndUnknownKeysBeep)
{
    SQualityTestMenu menu(&Analyzer(), 0);
    // Four NEXTs lead from the first entry to the leak check. Enter there only brings the menu
    // back, "5" is refused, and FINISH ends the menu with true.
    Keys({"{NEXT}", "{NEXT}", "{NEXT}", "{NEXT}", "{ENTER}", "5", "{FINISH}"}, 300);
    EXPECT_TRUE(menu.Edit(&m_console));
    EXPECT_EQ(menu.m_tSelection.m_tValue, eQTLeakCheck);
    EXPECT_EQ(m_screen.Line(2), Pad("Leak Check"));
    // The single beep belongs to "5". Enter on an entry without tests must not add a second one.
    EXPECT_EQ(BeepCount(), 1);
}

TEST_F(QualityTestTest, AGroupWalkedThroughReturnsToTheMenuWithItSelected)
{
    SQualityTestMenu menu(&Analyzer(), 0);
    RecordShown(10, true);
    // The first Enter opens the CPU group. The next three each accept "Next" on Serial, Ethernet
    // and USB, and passing the last item returns to the menu, where FINISH is read.
    Keys({"{NEXT}", "{NEXT}", "{ENTER}", "{ENTER}", "{ENTER}", "{ENTER}", "{FINISH}"}, 300);
    EXPECT_TRUE(menu.Edit(&m_console));
    EXPECT_EQ(menu.m_tSelection.m_tValue, eQTCPUTest);
    for (const char* shown : {"CPU Test|Serial?|Next", "CPU Test|Ethernet?|Next", "CPU Test|USB?|Next", "|Quality Test?|CPU Test"})
        EXPECT_TRUE(Shown(shown)) << shown << ShownList();
    EXPECT_EQ(m_aszShown.back(), "|Quality Test?|CPU Test");
}

TEST_F(QualityTestTest, EscapeRestoresTheMenuAndFinishKeepsIt)
{
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish);
        SQualityTestMenu menu(&Analyzer(), 0);
        // A selection other than the first entry, so that restoring it can be told from simply
        // starting afresh.
        menu.m_tSelection.m_tValue = eQTSummaryReport;
        m_screen.Type("{NEXT}", m_screen.NowMs() + 300);
        m_screen.Type(finish ? "{FINISH}" : "{ESC}", m_screen.NowMs() + 800);
        EXPECT_EQ(menu.Edit(&m_console), finish);
        // One NEXT from the summary report would give the volume check data. Getting the
        // interconnect test instead shows that Edit() opens at the first entry whatever was
        // selected before, and that only Escape puts the old selection back.
        EXPECT_EQ(menu.m_tSelection.m_tValue, finish ? eQTInterconnectTest : eQTSummaryReport);
    }
}

TEST_F(QualityTestTest, TheInstanceIsMadeOnceAndKeepsItsFirstArguments)
{
    // This has to be the first Instance() call in the process, since the arguments of the first
    // call are the ones that stay.
    SQualityTestMenu* first = SQualityTestMenu::Instance(&Analyzer(), 41);
    EXPECT_EQ(SQualityTestMenu::Instance(nullptr, 99), first);
    EXPECT_EQ(first->m_iUIPid, 41);
    // The process id is handed on to the CPU group, whose serial test signals that process.
    EXPECT_EQ(first->m_sCPUTest.m_iUIPid, 41);
    EXPECT_EQ(first->m_pAnalyzer, &Analyzer());
}

// ---- the analysis group

TEST_F(QualityTestTest, LEDItemsSetTheirLEDsAndLeaveThemAsTheItemSays)
{
    SQTAnalysisTest group(&Analyzer());
    // One walk through an item: both LEDs before, the keys, both LEDs after. The status LED of the
    // menu is the one the unit calls busy.
    struct SCase {
        EValue m_eItem;
        ELEDState m_eBusyBefore, m_ePowerBefore;
        std::vector<std::string> m_aszKeys;
        ELEDState m_eBusyAfter, m_ePowerAfter;
        const char* m_szShown;  // seen on the way
    };
    const SCase cases[] = {
        // Escape and finish stay in the item; entering the item turns the status LED off.
        {eQTStatusLED, eLEDOn, eLEDOff, {"{ESC}", "{FINISH}", "{ENTER}"}, eLEDOff, eLEDOff, "Status LED?|Next"},
        {eQTStatusLED, eLEDOn, eLEDOff, {"{NEXT}", "{NEXT}", "{ENTER}", "{NEXT}", "{ENTER}"}, eLEDOff, eLEDOff, "Status LED?|Stop Blink"},
        // A lit power LED is offered "Off" first.
        {eQTPowerLED, eLEDOff, eLEDOn, {"{NEXT}", "{ENTER}", "{NEXT}", "{NEXT}", "{ENTER}"}, eLEDOff, eLEDOn, "Power LED?|Off"},
        // Whatever was chosen, both LEDs leave with power on, status off.
        {eQTBothLEDs, eLEDOff, eLEDOff, {"{NEXT}", "{NEXT}", "{ENTER}", "{NEXT}", "{ENTER}"}, eLEDOff, eLEDOn, "Both LEDs?|Stop Blink"},
    };
    // These two latch. Blinking is over by the time an item returns, so it has to be caught while
    // the calls to the unit are running.
    bool blinkedBoth = false;
    bool blinkedBusy = false;
    // Looks at the LEDs at every call on the link. Both must blink at the same moment for
    // blinkedBoth; one after the other does not count.
    OnCall([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall&) {
        blinkedBoth = blinkedBoth || (unit.BusyLED() == eLEDBlink && unit.PowerLED() == eLEDBlink);
        blinkedBusy = blinkedBusy || unit.BusyLED() == eLEDBlink;
    });
    for (const SCase& c : cases) {
        SCOPED_TRACE(Text(c.m_eItem));
        m_unit.SetBusyLEDState(c.m_eBusyBefore);
        m_unit.SetPowerLEDState(c.m_ePowerBefore);
        m_aszShown.clear();
        RecordShown(10);
        Keys(c.m_aszKeys, m_screen.NowMs() + 300);
        // Reset just before the run, or blinking seen in an earlier case would count for this one.
        blinkedBoth = false;
        blinkedBusy = false;
        EXPECT_EQ(Run(group, c.m_eItem), eKeyEnter);
        // Every queued key was used, so the item ended on the last Enter and not on an earlier
        // key. In the first case this is what proves that Escape and FINISH did not leave.
        EXPECT_FALSE(m_screen.KeysLeft());
        EXPECT_EQ(m_unit.BusyLED(), c.m_eBusyAfter);
        EXPECT_EQ(m_unit.PowerLED(), c.m_ePowerAfter);
        EXPECT_TRUE(Shown(c.m_szShown)) << ShownList();
        if (c.m_eItem == eQTBothLEDs) {
            EXPECT_TRUE(blinkedBoth);
        }
        // Two cases share the status LED item, but only this one starts the blinking, so the shown
        // text picks it out. The std::string makes this a comparison of contents, not of pointers.
        if (c.m_szShown == std::string("Status LED?|Stop Blink")) {
            EXPECT_TRUE(blinkedBusy);
        }
    }
    // No key is queued here, so the group has to answer an id it does not handle by itself,
    // without waiting for input.
    EXPECT_EQ(Run(group, EValue(2209)), eKeyNone);
}

TEST_F(QualityTestTest, CyclingTogglesTheValveAtOnceThenEverySecondUntilOpenOrNext)
{
    SQTAnalysisTest group(&Analyzer());
    // Each call to the fill valve with its time, in order, so that both the alternation and the
    // spacing can be checked.
    std::vector<std::pair<std::uint32_t, std::string>> fill;
    OnCall([&](CFakeUnitLink&, const CFakeUnitLink::SCall& call) {
        // rfind with position 0 is a test for a prefix: the first argument must be exactly 0. A
        // call for another valve, such as "10,", is not recorded.
        if ((call.m_szName == "OpenValve" || call.m_szName == "CloseValve") && call.m_szArguments.rfind("0,", 0) == 0)
            fill.push_back({m_screen.NowMs(), call.m_szName});
    });
    // Next, Open/Close, Cycle: Enter starts cycling; 3.5 s later Next goes back to the
    // Open/Close choice... no: to "Next" (after "Cycle"); Enter leaves while cycling.
    m_screen.Type("{NEXT}", 200);
    m_screen.Type("{NEXT}", 400);
    m_screen.Type("{ENTER}", 1000);
    m_screen.Type("{NEXT}", 4600);
    m_screen.Type("{ENTER}", 5000);
    EXPECT_EQ(Run(group, eQTFillValve), eKeyEnter);
    // Enter at 1000 ms toggles at once, then at about 2000, 3000 and 4000 ms. That makes four
    // before the item is left at 5000 ms, where a fifth may or may not fall.
    ASSERT_GE(fill.size(), 4u);
    EXPECT_EQ(fill[0].second, "OpenValve");
    EXPECT_LE(fill[0].first, 1200u) << "at once";
    for (std::size_t i = 1; i < fill.size(); ++i) {
        EXPECT_NE(fill[i].second, fill[i - 1].second);
        // Calls must alternate and lie 750 to 1250 ms apart. The tolerance takes up the
        // granularity of the item's polling.
        EXPECT_NEAR(static_cast<double>(fill[i].first - fill[i - 1].first), 1000.0, 250.0);
    }
    // Count and valve position at the moment of leaving. Had the cycling gone on, the three
    // seconds that follow would add about three toggles.
    const std::size_t toggles = fill.size();
    const bool open = m_unit.GetValveState(eValveFill) == eValveOpen;
    // Left as it stood: nothing more happens.
    CTimer::SleepFor(3.0);
    EXPECT_EQ(fill.size(), toggles);
    EXPECT_EQ(m_unit.GetValveState(eValveFill) == eValveOpen, open);

    // "Open" stops the cycling and opens the valve.
    fill.clear();
    // The clock has moved on during the first run, so the second script counts from the present
    // time.
    const std::uint32_t now = m_screen.NowMs();
    m_screen.Type("{NEXT}", now + 200);
    m_screen.Type("{NEXT}", now + 400);
    m_screen.Type("{ENTER}", now + 1000);   // cycling
    m_screen.Type("{NEXT}", now + 1400);    // back at Next
    m_screen.Type("{NEXT}", now + 1600);    // Open/Close: "Open" when the valve is closed
    m_screen.Type("{ENTER}", now + 1800);
    // More than three seconds pass between the choice at 1800 ms and this key. Cycling that had
    // not stopped would toggle about three times in that gap.
    m_screen.Type("{NEXT}", now + 5000);
    m_screen.Type("{NEXT}", now + 5200);
    m_screen.Type("{ENTER}", now + 5400);
    EXPECT_EQ(Run(group, eQTFillValve), eKeyEnter);
    ASSERT_FALSE(fill.empty());
    // The choice falls at 1800 ms, so its own valve call may come up to 200 ms later, and nothing
    // after that.
    EXPECT_LE(fill.back().first, now + 2000) << "no toggles after the choice";
}

TEST_F(QualityTestTest, TheTemperatureLineChangesEveryTwoSecondsWhateverTheKeys)
{
    SQTAnalysisTest group(&Analyzer());
    // One degree more each second makes every new reading differ from the last, so each refresh of
    // the line can be seen as a change of text.
    m_unit.SetTemperatureFunction([](double seconds) { return 25.0 + seconds; });
    std::vector<std::uint32_t> changes;
    std::string last;
    const std::uint32_t start = m_screen.NowMs();
    for (std::uint32_t at = start; at < start + 7000; at += 100)
        m_screen.At(at, [&] {
            // The first sample always counts, since the remembered text starts empty. Within 6.6 s
            // the changes then fall at about 0, 2, 4 and 6 s, which gives the four expected below.
            if (m_screen.Line(2) != last) changes.push_back(m_screen.NowMs() - start);
            last = m_screen.Line(2);
        });
    // A key every 0.2 s, much faster than the refresh. If a key press caused a new reading or
    // restarted the two seconds, the number or the spacing of the changes would be off.
    for (std::uint32_t at = 100; at < 6500; at += 200) m_screen.Type("1", start + at);
    m_screen.Type("{ENTER}", start + 6600);
    EXPECT_EQ(Run(group, eQTTemperatureSensorValue), eKeyEnter);
    ASSERT_EQ(changes.size(), 4u) << ::testing::PrintToString(changes);
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(double(changes[i] - changes[i - 1]), 2000.0, 250.0);
    EXPECT_EQ(last.substr(0, 3), "o: ");
    EXPECT_NE(last.find(" n: "), std::string::npos) << last;
}

TEST_F(QualityTestTest, TheTransducerLineShowsThePressureInItsUnit)
{
    SQTAnalysisTest group(&Analyzer());
    m_unit.SetPressureFunction([](double) { return 1.0; });
    for (const auto& [unit, text] : {std::pair{ePressureUnitPsig, "psig"}, std::pair{ePressureUnitKPag, "kPag"}}) {
        SCOPED_TRACE(text);
        // Changed between two runs of the same item, so the unit has to be looked up on each run
        // and not kept from the first.
        BoundCommonSettings().m_tPressureUnit = unit;
        m_screen.Type("{ENTER}", m_screen.NowMs() + 500);
        EXPECT_EQ(Run(group, eQTTransducerValue), eKeyEnter);
        const std::string line = TrimSpaces(m_console.GetStoredLine(CControllerConsole::eLine2));
        EXPECT_EQ(line.substr(0, 2), "o:") << line;
        EXPECT_NE(line.find(" n:"), std::string::npos) << line;
        // Both unit names have four letters, so the last four characters are the unit.
        EXPECT_EQ(line.substr(line.size() - 4), text) << line;
        if (unit == ePressureUnitKPag) {
            // The link delivers 1.0 psi in both cases, and 1 psi is about 6.895 kPa. The number
            // has to be converted, not just given another unit name.
            EXPECT_NE(line.find("6.89"), std::string::npos) << line;
        }
    }
}

// ---- the interconnect group

TEST_F(QualityTestTest, TheKeypadTestShowsEachKeysCharacterAndTheLastTwenty)
{
    struct SCase {
        std::vector<int> m_aiKeys;
        std::string m_szShown;
        unsigned m_uiCursor;  // column, from 1
    };
    std::vector<int> many;
    // 21 keys, 'a' to 'u', one more than the line holds: 'a' drops out on the left and "b" to "u"
    // remain.
    for (int i = 0; i < 21; ++i) many.push_back('a' + i % 26);
    // 322 keys in all, far beyond one line, to show that only the latest twenty matter: 19 times
    // 'x', then 'y'.
    std::vector<int> lots(321, 'x');
    lots.push_back('y');
    // Escape, FINISH and CLEAR have no effect of their own here but show as E, V and L; Enter
    // alone ends the test. The cursor stands one place after the last character, 5 after four
    // keys, and stays at column 20 once the line is full.
    const SCase cases[] = {
        {{eKeyAnalyze, eKeyCalibrate, '1', '2'}, "AC12", 5},
        {{eKeyEscape, eKeyFinish, eKeyClear}, "EVL", 4},
        {many, "bcdefghijklmnopqrstu", 20},
        {lots, std::string(19, 'x') + "y", 20},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szShown);
        std::uint32_t at = m_screen.NowMs() + 100;
        // The time is advanced inside the call, so afterwards it is that of the last key, and the
        // sample and the final Enter follow from there however long the case is.
        for (int key : c.m_aiKeys) m_screen.Key(key, at += 200);
        std::string shown;
        unsigned cursor = 0;
        m_screen.At(at + 300, [&] {
            shown = m_screen.Line(2);
            // The screen counts columns from 0, the table from 1.
            cursor = m_screen.CursorColumn() + 1;
        });
        m_screen.Type("{ENTER}", at + 500);
        EXPECT_EQ(SQTInterconnectTest::DoTestKeypad(&m_console, "Keypad?"), eKeyEnter);
        EXPECT_EQ(shown, Pad(c.m_szShown));
        EXPECT_EQ(cursor, c.m_uiCursor);
        // The cursor is there only during the test and has to be hidden again on leaving.
        EXPECT_FALSE(m_screen.CursorVisible());
    }
}

TEST_F(QualityTestTest, TheDisplayTestRunsThroughTheCharacterSetHalfASecondEach)
{
    std::vector<std::string> lines;
    const std::uint32_t start = m_screen.NowMs();
    // The samples lie 100 ms after each half-second step, clear of the change itself.
    for (std::uint32_t at = start + 100; at < start + 49000; at += 500)
        m_screen.At(at, [&] { lines.push_back(m_screen.Line(2)); });
    // Falls after the sample at 48100 ms, the 97th, so the last one taken is just past the point
    // where the set starts again.
    m_screen.Type("{ENTER}", start + 48250);
    EXPECT_EQ(SQTInterconnectTest::DoTestDisplay(&m_console, "Display?"), eKeyEnter);
    ASSERT_GE(lines.size(), 97u);
    EXPECT_EQ(lines[0], Pad(" "));
    // Characters enter at the right edge, starting with the space (0x20). After 95 steps 0x20 + 95
    // = 0x7f stands in the last column.
    EXPECT_EQ(lines[95].substr(19), "\x7f");
    // The set has 96 characters, so the next step begins again with the space and 0x7f has moved
    // one place to the left.
    EXPECT_EQ(lines[96].substr(18), "\x7f ");
}

TEST_F(QualityTestTest, ThePixelTestLightsEveryCellAndPutsTheScreenBack)
{
    m_screen.SetUnitString("1001", 100);
    // Three different texts, so that a line put back in the wrong place would be noticed.
    m_console.SetLines("zero", "one", "two", false);
    const std::string label = m_screen.m_szLabel;
    std::string during;
    // Taken halfway, at 600 ms, while the test is on; Enter at 1200 ms ends it.
    m_screen.At(m_screen.NowMs() + 600, [&] { during = m_screen.m_szLabel + m_screen.Line(0) + m_screen.Line(1) + m_screen.Line(2); });
    m_screen.Type("{ENTER}", m_screen.NowMs() + 1200);
    EXPECT_EQ(SQTInterconnectTest::DoTestPixel(&m_console), eKeyEnter);
    // 80 cells are the 20 of the label and three lines of 20.
    EXPECT_EQ(during, std::string(80, '\xff'));
    EXPECT_EQ(m_screen.m_szLabel, label);
    EXPECT_EQ(Screen(), Pad("zero") + "|" + Pad("one") + "|" + Pad("two"));
}

// ---- the CPU group: Ethernet

TEST_F(QualityTestTest, ThePingsLossGivesTheResult)
{
    // Further output after the loss line, so the figure has to be found inside the text and not at
    // its end.
    const std::string tail = "\nrtt min/avg/max/mdev = 0.3/0.3/0.3/0.0 ms\n";
    struct SCase {
        const char* m_szName;
        std::string m_szOutput;  // empty: the stand-in's own answer
        const char* m_szAddress;
        const char* m_szResult;
    };
    const SCase cases[] = {
        {"four answered", "", "192.168.77.1", "Passed"},
        {"two lost", "4 packets transmitted, 2 received, 50% packet loss, time 3004ms" + tail, "192.168.77.1",
         "Failed: 50% loss"},
        {"unreachable", "", "192.168.99.9", "Connection failed!"},
        {"loss at a line's start", "0% packet loss\n", "192.168.77.1", "Passed"},
        {"all lost at the start", "100% packet loss\n", "192.168.77.1", "Failed: 100% loss"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // A preset output stays in its file from case to case. Removing it lets the fake ping
        // answer by itself; that there may be no file to remove does not matter.
        if (c.m_szOutput.empty()) ::unlink((m_sandbox.Root() + "/.platform/output/ping").c_str());
        else NPlatform::Host::SetCommandOutput("ping", c.m_szOutput);
        NPlatform::Host::ClearRecordedCommands();
        std::string address = c.m_szAddress;
        // The address is kept padded to 20 characters, as the entry field holds it. The command
        // checked below must have it without the blanks.
        address.resize(20, ' ');
        m_screen.Type("{ENTER}", m_screen.NowMs() + 500);
        EXPECT_EQ(SQTCPUTest::DoTestEthernet(&m_console, "Ethernet?", address), eKeyEnter);
        // "IP: " takes four columns, which leaves 16 for the address. The longest dotted address
        // has 15 characters and still fits.
        EXPECT_EQ(Screen(), m_screen.Line(0) + "|" + Pad("IP: " + address).substr(0, 20) + "|" + Pad(c.m_szResult));
        const auto commands = NPlatform::Host::RecordedCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].m_aszArgv, (std::vector<std::string>{"/bin/ping", "-c", "4", c.m_szAddress}));
    }
}

TEST_F(QualityTestTest, PingLossReadsTheThreeCharactersBeforeTheMarker)
{
    // Three characters are enough for "100"; with " 25" the blank in front is passed over. No
    // marker at all gives -1, which keeps missing output apart from 0, no loss. With two markers
    // the last one counts: 50, not 1.
    const std::pair<const char*, int> cases[] = {
        {"4 packets transmitted, 4 received, 0% packet loss", 0},
        {"4 packets transmitted, 3 received, 25% packet loss", 25},
        {"4 packets transmitted, 0 received, 100% packet loss", 100},
        {"% packet loss", 0},
        {" packet loss", 0},
        {"no loss line here", -1},
        {"", -1},
        {"1% packet loss\n2 received, 50% packet loss\n", 50},
    };
    for (const auto& [output, loss] : cases) EXPECT_EQ(PingLoss(output), loss) << output;
}

TEST_F(QualityTestTest, TheAddressEntryOverwritesTypedPlacesAndThePingGetsTheTrimmedAddress)
{
    std::string address = "192.168.77.1";
    address.resize(20, ' ');
    // Eight characters overwrite the first eight places; the rest keep theirs.
    Keys({"1", "0", ".", "1", ".", "2", ".", "3", "{ENTER}"}, 300, 200);
    EXPECT_EQ(SQTCPUTest::EditRemoteAddress(&m_console, "Ethernet?", address), eKeyEnter);
    EXPECT_EQ(address, Pad("10.1.2.377.1"));
    EXPECT_EQ(SQTCPUTest::PingCommand(address), (std::vector<std::string>{"/bin/ping", "-c", "4", "10.1.2.377.1"}));

    struct SCase {
        const char* m_szStart;
        std::vector<int> m_aiKeys;
        const char* m_szAfter;
        bool m_fRuns;
    };
    const SCase cases[] = {
        {"192.168.77.1", {'9', eKeyClear}, "92.168.77.1", true},
        // NEXT carries the blanks after the address into the typed part: nothing is run.
        {"1", {eKeyNext, eKeyNext, '5'}, "1 5", false},
        {"", {'a', ' ', ';', '|'}, "", false},
        {"1.2.3.4", {eKeyNext, eKeyNext, eKeyNext, eKeyNext, eKeyNext, eKeyNext, eKeyNext, eKeyNext, '9'}, "1.2.3.4 9", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szStart);
        std::string text = Pad(c.m_szStart);
        // Number of places passed so far. StepRemoteAddress changes it along with the text, so
        // both must be carried from key to key.
        int typed = 0;
        for (int key : c.m_aiKeys) EXPECT_FALSE(SQTCPUTest::StepRemoteAddress(text, typed, key));
        EXPECT_EQ(text, Pad(c.m_szAfter));
        // An empty argument list is how PingCommand says that nothing may be run.
        EXPECT_EQ(!SQTCPUTest::PingCommand(text).empty(), c.m_fRuns);
    }
    // A blank inside runs nothing and shows the failure.
    NPlatform::Host::ClearRecordedCommands();
    m_screen.Type("{ENTER}", m_screen.NowMs() + 300);
    EXPECT_EQ(SQTCPUTest::DoTestEthernet(&m_console, "Ethernet?", Pad("1 5")), eKeyEnter);
    EXPECT_EQ(m_screen.Line(2), Pad("Connection failed!"));
    // The failure is shown without a process having been started; the text alone would not tell
    // that from a ping that failed.
    EXPECT_TRUE(NPlatform::Host::RecordedCommands().empty());
}

TEST_F(QualityTestTest, TheCycleRunsPingsUntilEnter)
{
    NPlatform::Host::ClearRecordedCommands();
    m_screen.Type("{ENTER}", m_screen.NowMs() + 1000);
    EXPECT_EQ(SQTCPUTest::DoCycleEthernet(&m_console, "Ethernet?", Pad("192.168.77.1")), eKeyEnter);
    const auto commands = NPlatform::Host::RecordedCommands();
    // One second of cycling has to start four to seven pings, about one every 0.15 to 0.25 s. The
    // bounds are wide because the exact number depends on where Enter falls.
    EXPECT_GE(commands.size(), 4u);
    EXPECT_LE(commands.size(), 7u);
    EXPECT_EQ(m_screen.Line(2), Pad("Pinging..."));
}

// ---- the CPU group: USB

class USBTestTest : public QualityTestTest {
public:
    void SetUp() override
    {
        // The base comes first, because the stick's directory is made under the sandbox it sets
        // up.
        QualityTestTest::SetUp();
        m_szStick = m_sandbox.Root() + "/usb-stick";
        ASSERT_EQ(::mkdir(m_szStick.c_str(), 0755), 0);
        // The mount point must exist before an item tries to mount on it.
        NPlatform::MakeDirectories(NPlatform::Path("/mnt/usb"));
        NPlatform::Host::InsertStick(m_szStick);
    }
    void TearDown() override
    {
        // The stick is taken out while the sandbox is still there, so it does not carry over into
        // the next test.
        NPlatform::Host::RemoveStick();
        QualityTestTest::TearDown();
    }
    void Files(const std::vector<std::string>& names) const
    {
        // The files are empty: the USB test judges by names alone.
        for (const std::string& name : names) ASSERT_TRUE(ReplaceFileContents(m_szStick + "/" + name, ""));
    }
    std::string m_szStick;
};

TEST_F(USBTestTest, ThreeMarkerFilesPassAndEachNameIsShownThreeSeconds)
{
    struct SCase {
        std::vector<std::string> m_aszFiles;
        const char* m_szResult;
    };
    const SCase cases[] = {{{"Pass1", "Pass2", "Pass3"}, "Passed"}, {{"Pass1", "Pass3"}, "Failed"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szResult);
        // Takes the directory away with its files, hence the mkdir after it. A "Pass2" left from
        // the first case would let the second one pass.
        RemoveTree(m_szStick);
        ASSERT_EQ(::mkdir(m_szStick.c_str(), 0755), 0);
        Files(c.m_aszFiles);
        m_aszShown.clear();
        NPlatform::Host::ClearRecordedCommands();
        const std::uint32_t start = m_screen.NowMs();
        RecordShown(20);
        m_screen.Type("{ENTER}", start + 300);
        // Three names of three seconds each, begun at 300 ms, last until about 9.3 s. Enter at 12
        // s thus answers the request to remove the stick instead of arriving during a name.
        m_screen.Type("{ENTER}", start + 12000);
        EXPECT_EQ(SQTCPUTest::DoTestUSB(&m_console, "USB?"), eKeyEnter);
        for (const std::string& name : c.m_aszFiles) EXPECT_TRUE(Shown("USB?|" + name)) << ShownList();
        EXPECT_TRUE(Shown(std::string("USB?|") + c.m_szResult)) << ShownList();
        EXPECT_FALSE(Shown("USB?|.")) << ShownList();
        EXPECT_FALSE(Shown("USB?|..")) << ShownList();
        EXPECT_EQ(m_screen.Line(2), Pad("Remove, then Enter"));
        const auto commands = NPlatform::Host::RecordedCommands();
        // One mount and one unmount, in that order, for the failed result as well as for the
        // passed one.
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].m_aszArgv, (std::vector<std::string>{"mount", "/dev/sda1", "/mnt/usb", "vfat", "0"}));
        EXPECT_EQ(commands[1].m_aszArgv, (std::vector<std::string>{"umount", "/mnt/usb", "0"}));
    }
}

// Directory order need not begin with "." and "..": they are passed over by name.
TEST_F(USBTestTest, TheDirectorysOwnEntriesArePassedOverWhereverTheListingHasThem)
{
    std::vector<std::string> names;
    // An empty directory gives 2, since the raw listing includes "." and "..". A directory that
    // cannot be read gives -1, which differs from an empty one.
    ASSERT_EQ(SQTCPUTest::GetUSBDir(m_szStick, names), 2);
    EXPECT_EQ(SQTCPUTest::GetUSBDir(m_szStick + "/none", names), -1);
    using Names = std::vector<std::string>;
    EXPECT_EQ(SQTCPUTest::StickNames({"Pass1", "Pass2", ".", "..", "Pass3"}), (Names{"Pass1", "Pass2", "Pass3"}));
    EXPECT_EQ(SQTCPUTest::StickNames({"Pass3", "..", "Pass1", "."}), (Names{"Pass3", "Pass1"}));
    // Only the exact names "." and ".." are dropped. Other names that begin with a dot are kept,
    // and the order of the listing is preserved.
    EXPECT_EQ(SQTCPUTest::StickNames({".", "..", "...", ".Pass1"}), (Names{"...", ".Pass1"}));
}

TEST_F(USBTestTest, WithoutAStickItKeepsAskingUntilEscapeWhichLeavesUnlocked)
{
    NPlatform::Host::RemoveStick();
    RecordShown(10);
    // Each Enter tries again, fails without a stick and returns to the same request. Only Escape
    // gets out.
    Keys({"{ENTER}", "{ENTER}", "{ENTER}", "{ESC}"}, m_screen.NowMs() + 300);
    EXPECT_EQ(SQTCPUTest::DoTestUSB(&m_console, "USB?"), eKeyEscape);
    EXPECT_EQ(m_screen.Line(2), Pad("Insert, then Enter"));
    // Escape during a name's three seconds leaves too, unmounted.
    NPlatform::Host::InsertStick(m_szStick);
    Files({"Pass1"});
    // With 700 ms between them, Escape arrives well inside the three seconds for which "Pass1" is
    // shown.
    Keys({"{ENTER}", "{ESC}"}, m_screen.NowMs() + 300, 700);
    EXPECT_EQ(SQTCPUTest::DoTestUSB(&m_console, "USB?"), eKeyEscape);
    struct stat st {};
    // lstat does not follow links, so a link left at the mount point would not pass for a plain
    // directory.
    ASSERT_EQ(::lstat(NPlatform::Path("/mnt/usb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "unmounted";
    // And the item starts again from "Next".
    SQTCPUTest group(&Analyzer(), 0);
    RecordShown(10);
    m_aszShown.clear();
    // NEXT moves off "Next", Enter starts the test and Escape leaves it. The last Enter ends the
    // item only if the choice has gone back to "Next"; otherwise it would start the test again.
    Keys({"{NEXT}", "{ENTER}", "{ESC}", "{ENTER}"}, m_screen.NowMs() + 300);
    EXPECT_EQ(Run(group, eQTUSB), eKeyEnter);
    EXPECT_EQ(m_aszShown.back(), "USB?|Next");
}

// ---- the CPU group: the serial loop-back

// Stands in for the user-interface process: a byte on a pipe for each SIGWINCH it gets. Signals
// of one kind pending together count once, so a test takes each before the next is sent.
class CSignalCounter {
public:
    CSignalCounter()
    {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        // The child never returns from this constructor. It stays in the pause loop until the
        // destructor kills it, so no test code runs twice.
        m_iPid = ::fork();
        if (m_iPid == 0) {
            ::close(fds[0]);
            // A signal handler cannot capture anything, so the descriptor has to be reachable as a
            // static. It is set only in the child.
            static int s_iFd = -1;
            s_iFd = fds[1];
            struct sigaction count {};
            // Does nothing but write, which is allowed inside a signal handler.
            count.sa_handler = [](int) {
                const char c = 'w';
                [[maybe_unused]] ssize_t w = ::write(s_iFd, &c, 1);
            };
            ::sigaction(SIGWINCH, &count, nullptr);
            // Sent only after the handler is installed. SIGWINCH is ignored by default, so a
            // signal sent before that would be lost without a trace.
            const char ready = 'r';
            [[maybe_unused]] ssize_t w = ::write(fds[1], &ready, 1);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        m_iFd = fds[0];
        char ready = 0;
        // Blocks until the child reports ready, and takes that byte out so that Take() does not
        // count it as a signal.
        [[maybe_unused]] ssize_t r = ::read(m_iFd, &ready, 1);
    }
    ~CSignalCounter()
    {
        ::kill(m_iPid, SIGKILL);
        ::waitpid(m_iPid, nullptr, 0);
        ::close(m_iFd);
    }
    // A copy would kill the same child and close the same descriptor a second time.
    CSignalCounter(const CSignalCounter&) = delete;
    CSignalCounter& operator=(const CSignalCounter&) = delete;
    int Pid() const { return m_iPid; }
    // Takes the signals counted so far, waiting up to the time (real: the peer runs in real
    // time) for at least one when none has come yet.
    int Take(int waitMs = 5000)
    {
        int n = 0;
        // Waits only for the first byte. Once one has been counted the wait is 0, which collects
        // what is already there and returns. WaitReadable takes microseconds, hence the factor
        // 1000.
        while (NPlatform::WaitReadable(m_iFd, static_cast<std::uint64_t>(n == 0 ? waitMs : 0) * 1000)) {
            char c = 0;
            // A closed pipe also reads as ready but yields no byte; without this exit the loop
            // would never end.
            if (::read(m_iFd, &c, 1) != 1) break;
            ++n;
        }
        return n;
    }

private:
    int m_iPid = -1;
    int m_iFd = -1;
};

TEST_F(QualityTestTest, TheLoopBackComparesWhatTheTerminalSendsAndSignalsTwice)
{
    struct SCase {
        const char* m_szName;
        std::string m_szAnswer;  // sent once the prompt arrived; empty: nothing
        std::vector<std::string> m_aszKeysAfterPrompt;
        const char* m_szResult;
    };
    // The prompt asks for six characters. Six different ones are shown behind "Failed:", without
    // the closing '\r'; when Escape ends the read before anything came, nothing follows it.
    const SCase cases[] = {
        {"echoed", "9Fd~[!\r", {}, "Passed"},
        {"six others", "abcdef\r", {}, "Failed: abcdef"},
        {"escape in the read", "", {"{ESC}"}, "Failed:"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CSignalCounter ui;
        SQTCPUTest group(&Analyzer(), ui.Pid());
        m_line.ClearReceived();
        const std::string answer = c.m_szAnswer;
        // Called with what has arrived so far, which may be only part of the prompt, so it stays
        // silent until the end of the prompt is there. Clearing the pending text makes it answer
        // just once.
        m_line.SetResponder([answer](std::string& pending) {
            if (pending.find("and then press Enter\r\n") == std::string::npos) return std::string();
            pending.clear();
            return answer;
        });
        RecordShown(20);
        m_aszShown.clear();
        const std::uint32_t start = m_screen.NowMs();
        int signals = 0;
        // The first signal is collected before Enter at 300 ms leads on to the second. Left until
        // the end, the two could merge and count as one.
        m_screen.At(start + 200, [&] { signals += ui.Take(); });
        m_screen.Type("{ENTER}", start + 300);
        for (const std::string& key : c.m_aszKeysAfterPrompt) m_screen.Type(key, start + 1000);
        m_screen.Type("{ENTER}", start + 3000);
        EXPECT_EQ(group.DoTestSerial(&m_console, "Serial?"), eKeyEnter);
        EXPECT_TRUE(Shown("Serial?|attach terminal")) << ShownList();
        EXPECT_EQ(m_screen.Line(2), Pad(c.m_szResult));
        EXPECT_NE(m_line.Received().find("Enter the characters 9Fd~[! and then press Enter\r\n"), std::string::npos);
        signals += ui.Take();
        EXPECT_EQ(signals, 2);
        // A short wait for a third signal that must not come; the default of five seconds would
        // only slow each case down.
        EXPECT_EQ(ui.Take(100), 0);
        // The port goes back without the rest of the terminal's line, which its reader would
        // take as a key.
        char rest[8];
        EXPECT_EQ(CIOSerial::GetDevice(0).Read(rest, sizeof rest, 0.05f, '\r'), 0u);
    }
}

TEST_F(QualityTestTest, ASilentTerminalEndsTheLoopBackAfterAMinute)
{
    CSignalCounter ui;
    SQTCPUTest group(&Analyzer(), ui.Pid());
    const std::uint32_t start = m_screen.NowMs();
    std::uint32_t ended = 0;
    int signals = 0;
    m_screen.At(start + 200, [&] { signals += ui.Take(); });
    m_screen.Type("{ENTER}", start + 300);
    m_screen.Type("{ENTER}", start + 70000);
    // Sampling begins at 50 s, since only the moment of the time-out matters. Enter at 70 s then
    // leaves the result.
    for (std::uint32_t at = start + 50000; at < start + 70000; at += 100)
        m_screen.At(at, [&] {
            // Keeps the first time the result is seen; later samples show the same text and must
            // not move it.
            if (ended == 0 && m_screen.Line(2) == Pad("Failed:")) ended = m_screen.NowMs() - start;
        });
    EXPECT_EQ(group.DoTestSerial(&m_console, "Serial?"), eKeyEnter);
    // The minute counts from Enter at 300 ms, so the result is due at about 60.3 s. 59.8 to 61.2 s
    // is accepted, which covers the sampling step of 0.1 s.
    EXPECT_NEAR(static_cast<double>(ended), 60500.0, 700.0);
    signals += ui.Take();
    EXPECT_EQ(signals, 2);
}

TEST_F(QualityTestTest, NoUserInterfaceProcessIsSignalledForAnIdOfZero)
{
    // Were the group signalled, this process (no handler) would end.
    SQTCPUTest group(&Analyzer(), 0);
    m_screen.Type("{ENTER}", m_screen.NowMs() + 300);
    // No terminal answers here, so Escape ends the read, and the Enter after it leaves the result.
    m_screen.Type("{ESC}", m_screen.NowMs() + 600);
    m_screen.Type("{ENTER}", m_screen.NowMs() + 1000);
    EXPECT_EQ(group.DoTestSerial(&m_console, "Serial?"), eKeyEnter);
    EXPECT_EQ(m_screen.Line(2), Pad("Failed:"));
}

}  // namespace
