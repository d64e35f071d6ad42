// The controller's key loop on a fake unit: the idle screen and its pause, the keys that mean
// nothing there, the remote valve and lamp commands, the PC's messages, the viewing of queued
// messages, the live readings and the front-end commands.
#include "support/controller_fixture.h"
#include "support/start_record.h"

#include "foundation/message_queue.h"
#include "analysis/collected_data.h"
#include "foundation/units.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// One pass's sleep, 0.4 s in microseconds. The timing checks below rest on it: 5 passes make the 2
// s of one reading, 25 make 10 s, and 10.4 s is the first pass end beyond 10 s.
constexpr std::uint64_t cullPassUs = 400000;

// Fills a text with blanks to the 20 columns of a screen line. The text must not be longer than
// 20: the subtraction is unsigned, so 21 characters would ask for a huge string and throw. The
// degree sign counts as one character, being the single byte B0.
std::string Padded(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

// The whole idle screen as Screen() returns it: three lines of 20 joined by "|", 62 characters in
// all. A mark takes the last column of the label line, so the label is cut to 19 before the "*" is
// added.
std::string Idle(const std::string& reading, bool mark = false)
{
    return Padded("       X-X-X") + "|" + (mark ? Padded("Reload").substr(0, 19) + "*" : Padded("Reload")) +
           "|" + Padded(reading);
}

// The screen while a queued message is viewed: the valve line stays on top and the message's two
// lines take the place of label and reading.
std::string Shown(const std::string& line1, const std::string& line2)
{
    return Padded("       X-X-X") + "|" + Padded(line1) + "|" + Padded(line2);
}

// Holds the pressure at a fixed 0.012 psig so that whole screens can be compared as text, and adds
// ways to queue messages and to run the loop until the typed keys are used up.
class KeyLoopTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_unit.SetPressureFunction([](double) { return 0.012; });
    }

    // The queue is one instance for the whole process, not the controller's own: what a test adds
    // is seen by every controller it builds, until it is deleted or the queue is cleared.
    static void Queue(CMessageQueue::EQueue queue, const std::string& line1, const std::string& line2)
    {
        CMessageQueue::Instance().AddMessage(queue, CMessage(line1, line2));
    }
    // Passes until every typed key has been taken, and the pass of the last one.
    void RunKeys()
    {
        while (m_screen.KeysLeft()) Controller().ProcessAKey();
    }
};

TEST_F(KeyLoopTest, TheIdleScreenShowsValvesLabelAndPressureAndEachPassSleepsOnce)
{
    Passes(1);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig"));
    // Compares the full list, so a second pause, however short, would fail as well as a wrong
    // length.
    EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>{cullPassUs}));
    // A steady idle leaves the busy lamp off.
    EXPECT_EQ(m_unit.BusyLED(), eLEDOff);
}

TEST_F(KeyLoopTest, TheReadingAlternatesEveryTwoSecondsNeverFasterThanThePasses)
{
    // The 2 s run from the controller's construction, so the first reading may be shorter.
    std::string shown;
    // 30 passes of 0.4 s cover 12 s, enough for a shortened first reading and two full rounds. One
    // letter a pass, P or T, records which reading was up.
    for (int pass = 0; pass < 30; ++pass) {
        Passes(1);
        shown += m_screen.Line(2).substr(0, 1);
        // The degree literal is split before the C because C is a hex digit: written as one
        // literal, the escape would swallow it.
        ASSERT_TRUE(m_screen.Line(2) == Padded("P =  0.012 psig") || m_screen.Line(2) == Padded("T = 25.0 \xB0" "C"))
            << m_screen.Line(2);
    }
    const std::size_t first = shown.find('T');
    // Guards the substr below: with no T at all, find gives npos and the test stops here. With
    // first at most 5, the 20 letters end at 25 of the 30 collected.
    ASSERT_LE(first, 5u);
    // Then 0.4 s a pass: five passes of each reading.
    EXPECT_EQ(shown.substr(first, 20), "TTTTTPPPPPTTTTTPPPPP");
}

TEST_F(KeyLoopTest, KeysWithoutMeaningOnTheIdleScreenBeepOnceAndRedraw)
{
    // The list mixes control codes, printable characters and codes above 127, since each kind
    // could be handled by a different branch of the key loop.
    for (int key : std::vector<int>{13, 23, 27, '0', '7', '.', 8, 127, 140, 141, 3, 200}) {
        SCOPED_TRACE(key);
        m_screen.m_asBeeps.clear();
        NPlatform::Host::ClearRecordedPauses();
        // Spoils the label line so that the comparison below can only pass if the key made the
        // loop draw it again.
        m_screen.SetLine(1, "something else");
        m_screen.Key(key, m_screen.NowMs());
        Passes(1);
        EXPECT_EQ(BeepCount(), 1);
        // 42 characters are the valve line, the label line and their two separators. The reading
        // is left out because the 12 keys take 4.8 s, in which it changes from pressure to
        // temperature and back.
        EXPECT_EQ(Screen().substr(0, 42), Idle("P =  0.012 psig").substr(0, 42));
        EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>{cullPassUs}));
    }
    std::vector<std::string> commands = m_unit.Commands();
    // The lamp, already off, is all the loop asks for (the link sends nothing then).
    std::erase(commands, "SetBusyLEDState");
    // The streamed front() is evaluated only when the check fails, that is, when there is an
    // element to show.
    EXPECT_TRUE(commands.empty()) << commands.front();
    EXPECT_EQ(m_unit.BusyLED(), eLEDOff);
}

TEST_F(KeyLoopTest, RemoteValveAndLampCommandsActWithoutWaiting)
{
    struct SRow {
        int m_iKey;
        std::string m_szCall;
        std::string m_szArguments;
    };
    // For the single valves the argument follows from the key: 128 is taken off to open and 132 to
    // close, so 130 opens valve 2 and 135 closes valve 3. The lamp rows run downwards and end with
    // 0, which the check after the loop relies on.
    const std::vector<SRow> rows = {
        {128, "OpenValve", "0,no wait"},  {130, "OpenValve", "2,no wait"},
        {131, "OpenValve", "3,no wait"},  {132, "CloseValve", "0,no wait"},
        {135, "CloseValve", "3,no wait"}, {136, "SetValves", "0,0,0,0,no wait"},
        {137, "SetBusyLEDState", "2"},    {138, "SetBusyLEDState", "1"},
        {139, "SetBusyLEDState", "0"},
    };
    // The PC sends them while it is connected: the panel is in remote mode.
    m_screen.m_fRemote = true;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_iKey);
        m_unit.ClearCalls();
        m_screen.Key(row.m_iKey, m_screen.NowMs());
        Passes(1);
        // An exact list is possible because a remote pass adds no lamp command of its own, as an
        // idle pass would. It has to be an ASSERT: the next line takes front() of the calls by
        // that name.
        ASSERT_EQ(m_unit.Commands(), (std::vector<std::string>{row.m_szCall}));
        EXPECT_EQ(m_unit.CallsNamed(row.m_szCall).front().m_szArguments, row.m_szArguments);
    }
    EXPECT_EQ(m_unit.BusyLED(), eLEDOff);
    EXPECT_EQ(m_log.m_iClears, 0);
}

TEST_F(KeyLoopTest, RemoteModeDrawsNothingButReadsTheUnitAndSleeps)
{
    m_screen.m_fRemote = true;
    // The lamp is lit before the calls are cleared, so the command list below holds only what the
    // passes send. A blinking lamp at the end shows that remote mode skips the idle loop's
    // switching off.
    m_unit.SetBusyLEDState(eLEDBlink);
    m_unit.ClearCalls();
    m_screen.SetLine(1, "  Remote Operation");
    const std::string before = Screen();
    Passes(3);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(m_unit.CallsNamed("GetPressure").size(), 3u);
    // Only the first 9 characters are compared, which say that the averaged reading was asked for;
    // the rest of the arguments is left open.
    EXPECT_EQ(m_unit.CallsNamed("GetPressure").front().m_szArguments.substr(0, 9), "averaged,");
    EXPECT_EQ(m_unit.CallsNamed("GetTemperature").size(), 3u);
    // The readings above do not count as commands: Commands() is empty although six of them were
    // recorded.
    EXPECT_TRUE(m_unit.Commands().empty());
    EXPECT_EQ(m_unit.BusyLED(), eLEDBlink);
    EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>(3, cullPassUs)));
}

TEST_F(KeyLoopTest, OnlyAnalyzeCalibratePrintReviewAndSetupClearThePCsMessages)
{
    struct SRow {
        int m_iKey;
        bool m_fClears;
    };
    // Each dialog is left at once by ESCAPE (or the message it shows by any key).
    for (const SRow& row : std::vector<SRow>{{1, true}, {15, true}, {16, true}, {18, true}, {21, true},
                                             {20, false}, {25, false}, {26, false},
                                             {14, false}, {24, false}, {150, false}, {147, false}}) {
        SCOPED_TRACE(row.m_iKey);
        m_log.m_iClears = 0;
        m_screen.Key(row.m_iKey, m_screen.NowMs());
        // Queued at the same moment as the key, so a dialog finds it waiting and no test time is
        // lost. Where the key opens nothing, the loop itself takes the escape, which must not
        // clear the messages either.
        m_screen.Type("{ESC}", m_screen.NowMs());
        RunKeys();
        Passes(1);
        // The count is exact: a key that cleared once in the loop and again in its dialog would
        // give 2.
        EXPECT_EQ(m_log.m_iClears, row.m_fClears ? 1 : 0);
    }
}

TEST_F(KeyLoopTest, NextPagesThroughQueuesZeroToTwoAndBackToTheIdleScreen)
{
    Queue(CMessageQueue::eQueueErrors, "first", "error");
    Queue(CMessageQueue::eQueueErrors, "second", "error");
    Queue(CMessageQueue::eQueueData, "the", "result");
    Passes(1);
    // The mark comes from the two errors; a result alone would not set it.
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig", true));
    NPlatform::Host::ClearRecordedPauses();

    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("first", "error"));
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("second", "error"));
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("the", "result"));
    // The passes that showed a message read the next key at once.
    EXPECT_TRUE(Pauses().empty());
    // The fourth Next runs past the last message. That pass draws the idle screen and sleeps
    // again, unlike the three before it.
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig", true));
    EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>{cullPassUs}));
    // Paging only looks: both errors are still queued, which is also why the idle screen kept its
    // mark.
    EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 2);
}

// The marker a factory reset leaves becomes one waiting notice: the first slot to start takes
// it, the others find nothing.
TEST_F(KeyLoopTest, TheFactoryResetMarkerBecomesOneWaitingNoticeNextAndClearShow)
{
    const std::string marker = "/var/opt/lib/zdx_reset";
    // The file is empty: its presence alone is the signal.
    m_sandbox.WriteFile(marker, "");
    // Replaces the fixture's controller, because the marker is looked for during construction. The
    // next construction stands for a second slot and must leave the count at one.
    m_pController = std::make_unique<CController>(&m_console, m_pAnalyzer.get(), &m_log, 0);
    EXPECT_NE(::access(m_sandbox.Real(marker).c_str(), F_OK), 0) << "the marker is removed";
    m_pController = std::make_unique<CController>(&m_console, m_pAnalyzer.get(), &m_log, 0);
    EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 1);

    // Not shown at once: it waits and marks the idle screen.
    Passes(1);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig", true));
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("Reset to factory", "defaults"));
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig", true));
    // CLEAR shows it first, then deletes it.
    m_screen.Type("{CLEAR}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("Reset to factory", "defaults"));
    m_screen.Type("{CLEAR}", m_screen.NowMs());
    // One pass takes the key and deletes the notice, the second is plain idle. The idle passes so
    // far add up to less than 2 s, so the pressure is still the reading shown.
    Passes(2);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig"));
    EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 0);
}

TEST_F(KeyLoopTest, TheLastResultAloneSetsNoMarkButNextShowsIt)
{
    Queue(CMessageQueue::eQueueData, "the", "result");
    Passes(1);
    // Unmarked although the data queue holds a message: on the idle screen the mark stands for
    // errors, while Next pages through the results too.
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig"));
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("the", "result"));
}

TEST_F(KeyLoopTest, ClearShowsTheFirstMessageThenDeletesWhatIsShown)
{
    // An idle pass before anything is queued, so CLEAR starts from the idle screen and not from a
    // message.
    Passes(1);
    Queue(CMessageQueue::eQueueErrors, "first", "error");
    Queue(CMessageQueue::eQueueData, "the", "result");
    const CMessageQueue& queue = CMessageQueue::Instance();
    m_screen.Type("{CLEAR}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("first", "error"));
    // The first CLEAR only showed the message. Deleting at once would remove something the
    // operator had not yet read.
    EXPECT_EQ(queue.GetMessageCount(CMessageQueue::eQueueErrors), 1);
    m_screen.Type("{CLEAR}", m_screen.NowMs());
    Passes(1);
    // Deleting the last error moves the view on to the next queue by itself; no Next is needed in
    // between.
    EXPECT_EQ(Screen(), Shown("the", "result"));
    EXPECT_EQ(queue.GetMessageCount(CMessageQueue::eQueueErrors), 0);
    m_screen.Type("{CLEAR}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig"));
    EXPECT_EQ(queue.GetMessageCount(CMessageQueue::eQueueData), 0);
    // Nothing waits: CLEAR and Next redraw the idle screen and view nothing.
    m_screen.Type("{CLEAR}{NEXT}", m_screen.NowMs());
    NPlatform::Host::ClearRecordedPauses();
    // One pass for each key. Both sleep, which shows that neither key was taken as viewing, since
    // a pass that shows a message does not pause.
    Passes(2);
    EXPECT_EQ(Screen(), Idle("P =  0.012 psig"));
    EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>(2, cullPassUs)));
}

TEST_F(KeyLoopTest, AnotherKeyWhileViewingBeepsAndTheIdleScreenReturns)
{
    Passes(1);
    Queue(CMessageQueue::eQueueErrors, "first", "error");
    Queue(CMessageQueue::eQueueErrors, "second", "error");
    for (const char* key : {"{ESC}", "{ENTER}"}) {
        SCOPED_TRACE(key);
        m_screen.m_asBeeps.clear();
        // The second round also proves the reset: if the first key had left the position at
        // "second", two more Nexts would run past it.
        m_screen.Type("{NEXT}{NEXT}", m_screen.NowMs());
        Passes(2);
        ASSERT_EQ(Screen(), Shown("second", "error"));
        m_screen.Type(key, m_screen.NowMs());
        Passes(1);
        EXPECT_EQ(BeepCount(), 1);
        EXPECT_EQ(Screen(), Idle("P =  0.012 psig", true));
    }
    // The position went back to the start: Next shows the first message again.
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("first", "error"));
}

TEST_F(KeyLoopTest, AViewedMessageWithoutKeysStaysAndTheLoopStillSleeps)
{
    Passes(1);
    Queue(CMessageQueue::eQueueErrors, "first", "error");
    Queue(CMessageQueue::eQueueErrors, "second", "error");
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    NPlatform::Host::ClearRecordedPauses();
    m_unit.ClearCalls();
    const std::uint32_t startMs = m_screen.NowMs();
    while (m_screen.NowMs() - startMs < 10000) Passes(1);
    // 10 s at 0.4 s a pass. With no key waiting, a viewed message must not turn the loop into one
    // that never sleeps.
    EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>(25, cullPassUs)));
    EXPECT_EQ(Screen(), Shown("first", "error"));
    // Neither the lamp nor the readings were touched, and the position stayed.
    EXPECT_TRUE(m_unit.Calls().empty());
    m_screen.Type("{NEXT}", m_screen.NowMs());
    Passes(1);
    EXPECT_EQ(Screen(), Shown("second", "error"));
}

TEST_F(KeyLoopTest, TheLiveReadingFollowsUnitRangeAndWidth)
{
    struct SRow {
        NNamedValues::EValue m_eUnit;
        bool m_fHigh;
        bool m_fWide;
        double m_dPsig;
        std::string m_szLine;
    };
    using NNamedValues::ePressureUnitKPag;
    using NNamedValues::ePressureUnitPsig;
    // The wide form adds one decimal to the one the range and unit call for: 0.012 becomes 0.0120,
    // and 1 psig, 6.8948 kPag, shows as 6.89 or 6.895. The last row is the highest pressure still
    // shown as a reading; 20.5001 in the next test is overrange.
    const std::vector<SRow> rows = {
        {ePressureUnitPsig, false, false, 0.012, "P =  0.012 psig"},
        {ePressureUnitPsig, false, true, 0.012, "P =  0.0120 psig"},
        {ePressureUnitKPag, false, false, 1.0, "P =   6.89 kPag"},
        {ePressureUnitKPag, false, true, 1.0, "P =   6.895 kPag"},
        {ePressureUnitPsig, true, false, 123.456, "P = 123.46 psig"},
        {ePressureUnitPsig, true, true, 123.456, "P = 123.456 psig"},
        {ePressureUnitKPag, true, false, 100.0, "P =  689.5 kPag"},
        {ePressureUnitPsig, false, false, 20.5, "P = 20.500 psig"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_szLine);
        BoundCommonSettings().m_tPressureUnit = row.m_eUnit;
        // These formats are class-wide and outlast the test. The last row is a standard range in
        // psig, which puts them back; keep such a row at the end.
        SSetupOptions::SetPressureDependentTypes(row.m_fHigh);
        m_unit.SetHighPressure(row.m_fHigh);
        const double psig = row.m_dPsig;
        m_unit.SetPressureFunction([psig](double) { return psig; });
        // Called directly, not through a pass, so the alternation with the temperature cannot get
        // in the way.
        Controller().ShowCurrentPressure(row.m_fWide);
        EXPECT_EQ(m_screen.Line(2), Padded(row.m_szLine));
    }
    EXPECT_TRUE(m_screen.m_asBeeps.empty());
}

// The pressure above the unit's top, or the temperature at 100 degrees: the message for as long
// as it lasts, beeping once per 10 s, marked when any queue holds a message.
TEST_F(KeyLoopTest, AnOverrangeReadingShowsItsMessageAndBeepsEveryTenSeconds)
{
    struct SRow {
        double m_dPsig;
        double m_dCelsius;
        bool m_fTemperature;
        std::string m_szLine2;
    };
    // The two limits differ in kind: the pressure must lie above 20.5, while the temperature
    // counts as overrange at exactly 100.
    for (const SRow& row : std::vector<SRow>{{20.5001, 25.0, false, "Pressure overrange"},
                                             {0.0, 100.0, true, "Temp. overrange"}}) {
        SCOPED_TRACE(row.m_szLine2);
        CControllerConsole console(&m_screen);
        m_screen.m_asBeeps.clear();
        // A new controller for each row, so the 10 s between beeps start afresh and the first beep
        // falls at 0.
        CController controller(&console, m_pAnalyzer.get(), &m_log, 0);
        const double psig = row.m_dPsig;
        const double celsius = row.m_dCelsius;
        m_unit.SetPressureFunction([psig](double) { return psig; });
        m_unit.SetTemperatureFunction([celsius](double) { return celsius; });
        // A result is enough for the "*" here, whereas on the idle label it sets no mark.
        Queue(CMessageQueue::eQueueData, "the", "result");
        const std::uint32_t startMs = m_screen.NowMs();
        // 60 steps of 0.25 s reach 14.75 s: long enough for the second beep, too short for a
        // third.
        for (int step = 0; step < 60; ++step) {
            if (row.m_fTemperature) controller.ShowCurrentTemperature();
            else controller.ShowCurrentPressure(false);
            NPlatform::Host::AdvanceMonotonic(250000);
        }
        EXPECT_EQ(m_screen.Line(1), Padded("USR_ERR:").substr(0, 19) + "*");
        EXPECT_EQ(m_screen.Line(2), Padded(row.m_szLine2));
        ASSERT_EQ(m_screen.m_asBeeps.size(), 2u);
        EXPECT_EQ(m_screen.m_asBeeps[0].m_uiAtMs - startMs, 0u);
        // The interval must be exceeded, not just reached: the step at 10.00 s stays silent and
        // the one at 10.25 s beeps.
        EXPECT_GT(m_screen.m_asBeeps[1].m_uiAtMs - startMs, 10000u);
        EXPECT_LE(m_screen.m_asBeeps[1].m_uiAtMs - startMs, 10250u);
        // The next row queues its own message into the same process-wide queue.
        CMessageQueue::Instance().Clear();
    }
    // Just below: the reading.
    m_unit.SetTemperatureFunction([](double) { return 99.8; });
    Controller().ShowCurrentTemperature();
    EXPECT_EQ(m_screen.Line(2), Padded("T = 99.8 \xB0" "C"));
}

TEST_F(KeyLoopTest, ASilentUnitShowsNotRespondingInPlaceOfTheReadings)
{
    m_unit.SetAnswering(false);
    Queue(CMessageQueue::eQueueErrors, "first", "error");
    const std::uint32_t startMs = m_screen.NowMs();
    // 12 s of passes: both readings come round.
    while (m_screen.NowMs() - startMs < 12000) {
        Passes(1);
        ASSERT_EQ(m_screen.Line(1), Padded("HW_ERR:").substr(0, 19) + "*");
        ASSERT_EQ(m_screen.Line(2), Padded("not responding"));
    }
    ASSERT_EQ(m_screen.m_asBeeps.size(), 2u);
    EXPECT_EQ(m_screen.m_asBeeps[0].m_uiAtMs - startMs, 0u);
    EXPECT_GT(m_screen.m_asBeeps[1].m_uiAtMs - startMs, 10000u);
    // As with the overrange, but in passes of 0.4 s: the one at 10.0 s is silent, the next at 10.4
    // s beeps. A separate 10 s for each of the two readings would give more than two beeps.
    EXPECT_LE(m_screen.m_asBeeps[1].m_uiAtMs - startMs, 10400u);
    m_unit.SetAnswering(true);
    Passes(1);
    // Which reading is due after 12 s is not the point here, so its letter is taken from the
    // screen; everything else is compared in full.
    EXPECT_EQ(Screen(), Idle(m_screen.Line(2).substr(0, 1) == "P" ? "P =  0.012 psig" : "T = 25.0 \xB0" "C", true));
}

// Each command runs at once with its payload: no prompt, no key, the PC's messages kept.
TEST_F(KeyLoopTest, FrontEndCommandsRunWithTheirPayloads)
{
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 1;
    const CComOperTypes::SStartAnalysis start = SoundStartRecord();
    m_screen.m_sFrontEndAnalysis = start;
    m_screen.m_cFrontEndInsert = 1;
    m_screen.m_flFrontEndReferenceVolume = 3.0f;
    m_screen.m_flFrontEndTemperature = 24.5f;
    m_screen.m_flFrontEndPressure = 18.0f;
    SCalibrationData calibration{};
    for (int i = 0; i < 3; ++i) {
        calibration.m_aflCellVolume[i] = 10.1f;
        calibration.m_aflExpansionVolume[i] = 5.1f;
    }
    const float standards[3] = {2.0f, 2.0f, 2.0f};
    // Copies the bytes of the floats into the integer field; an assignment would convert 2.0 to
    // the integer 2 and lose the float pattern the record carries.
    std::memcpy(calibration.m_alFurther, standards, sizeof standards);
    m_screen.m_sFrontEndAMCalData = calibration;

    struct SRow {
        int m_iKey;
        // The type of the data set the command leaves behind, 0 for none.
        int m_iDataType;
        // The unit-link commands, but the lamps, valves and operations of a run.
        std::vector<std::string> m_aszCalls;
        std::string m_szArguments;  // of the last of them
    };
    // The first three leave a new data set of type 1, 2 or 3, the others act on the unit alone.
    // For 146 the order counts: the range is set before the point is calibrated.
    const std::vector<SRow> rows = {
        {142, 1, {}, ""},
        {143, 2, {}, ""},
        {144, 3, {}, ""},
        {145, 0, {"CalibrateTemperature"}, "24.500000"},
        {146, 0, {"SetHighPressure", "CalibratePressure"}, "18.000000"},
        {147, 0, {"ResetPressureCalibration"}, ""},
        {148, 0, {"SetCalibrationData"}, ""},
    };
    // What a run sends on its way is left out of the comparison, so the rows list just the
    // commands that belong to the key. SetHighPressure is not among these and must therefore
    // appear in its row.
    const std::set<std::string> ofARun = {"SetBusyLEDState", "OpenValve", "CloseValve", "SetValves",
                                          "DoOperation", "AveragePressures", "SetSampleVolume",
                                          "ZeroPressureGauge", "CancelOperation", "SetVolumeCalibration"};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_iKey);
        // Kept to tell a new data set from the last row's, which would otherwise pass the checks
        // on type and mass when the types agree.
        const CCollectedData* before = Analyzer().GetCurrentData();
        // What the record sets, set otherwise before each command.
        AnalysisSetup().m_iPurgeCount.m_tValue = 0;
        // These differ from the record's 1 purge, 3 cycles and density, so the values found after
        // the pass can only come from the command.
        AnalysisSetup().m_iCycleCount.m_tValue = 1;
        Settings().m_sReportOptions.m_tDisplayMode.m_tValue = NNamedValues::eVolume;
        m_unit.ClearCalls();
        m_screen.Key(row.m_iKey, m_screen.NowMs());
        Passes(1);
        EXPECT_FALSE(m_screen.KeysLeft());
        const CCollectedData* data = Analyzer().GetCurrentData();
        if (row.m_iDataType != 0) {
            ASSERT_NE(data, nullptr);
            EXPECT_NE(data, before);
            EXPECT_EQ(static_cast<int>(data->Type()), row.m_iDataType);
            EXPECT_DOUBLE_EQ(data->Parameters().m_dSampleMass.m_tValue, 5.0);
            EXPECT_EQ(AnalysisSetup().m_iPurgeCount.m_tValue, 1);
            EXPECT_EQ(AnalysisSetup().m_iCycleCount.m_tValue, 3);
            EXPECT_DOUBLE_EQ(AnalysisSetup().m_dPurgeFillPressure.m_tValue, 17.0);
            EXPECT_DOUBLE_EQ(AnalysisSetup().m_dCycleFillPressure.m_tValue, 17.0);
            EXPECT_EQ(Settings().m_sReportOptions.m_tDisplayMode.m_tValue, NNamedValues::eDensity);
        } else {
            // A calibration or reset must leave the operator's current result in place.
            EXPECT_EQ(data, before);
        }
        if (row.m_iKey == 143 || row.m_iKey == 144) {
            EXPECT_EQ(data->Parameters().m_iInsert, 1);
        }
        if (row.m_iKey == 144) {
            EXPECT_DOUBLE_EQ(data->Parameters().m_dStandardVolume.m_tValue, 3.0);
            // Index 1 is the insert sent with the command. The row for 148 later overwrites this
            // 3.0 with 2.0, which is checked after the loop.
            EXPECT_DOUBLE_EQ(Settings().m_sCalibrationData.m_aStandardVolumes[1].m_tValue, 3.0);
        }
        std::vector<std::string> calls;
        for (const std::string& name : m_unit.Commands())
            if (!ofARun.count(name)) calls.push_back(name);
        EXPECT_EQ(calls, row.m_aszCalls);
        // Also keeps back() off an empty list: the rows that expect no calls have no arguments
        // either.
        if (!row.m_szArguments.empty()) {
            EXPECT_EQ(m_unit.CallsNamed(row.m_aszCalls.back()).back().m_szArguments, row.m_szArguments);
        }
    }
    // The unit took the record: the settings follow it.
    EXPECT_DOUBLE_EQ(Settings().m_sCalibrationData.m_aStandardVolumes[1].m_tValue, 2.0);
    // Compared with the float 10.1f because the record carries floats: widened to double it is not
    // equal to 10.1.
    EXPECT_DOUBLE_EQ(Settings().m_sCalibrationData.m_aCellVolumes[0].m_tValue, 10.1f);
    EXPECT_EQ(m_log.m_iClears, 0);
}

}  // namespace

// The PC's calibration read shows the standard volumes the slot uses now: published at once, on
// every pass and after the PC's calibration record.
TEST_F(KeyLoopTest, StandardVolumesArePublishedForThePC)
{
    // Starts at -1, which is no volume, so an element that was never written shows.
    float published[3] = {-1.0f, -1.0f, -1.0f};
    Settings().m_sCalibrationData.m_aStandardVolumes[1].m_tValue = 2.5;
    // The controller keeps the address and writes to it on later passes, so the array has to live
    // as long as passes are run. The check that follows comes before any pass: the call itself
    // publishes.
    Controller().SetStandardVolumesOut(published);
    EXPECT_EQ(published[1], 2.5f);
    Settings().m_sCalibrationData.m_aStandardVolumes[2].m_tValue = 4.25;
    Passes(1);
    EXPECT_EQ(published[2], 4.25f);

    SCalibrationData calibration{};
    for (int i = 0; i < 3; ++i) {
        calibration.m_aflCellVolume[i] = 10.1f;
        calibration.m_aflExpansionVolume[i] = 5.1f;
    }
    // Three different values, so a mixed-up index shows, and each exact in a float, so plain
    // equality holds.
    const float standards[3] = {1.5f, 3.5f, 6.5f};
    std::memcpy(calibration.m_alFurther, standards, sizeof standards);
    m_screen.m_sFrontEndAMCalData = calibration;
    m_screen.Key(eKeySetAMCalibration, m_screen.NowMs());
    // One pass both takes the record into the settings and publishes them; the PC need not wait
    // for another.
    Passes(1);
    EXPECT_EQ(published[0], 1.5f);
    EXPECT_EQ(published[1], 3.5f);
    EXPECT_EQ(published[2], 6.5f);
}
