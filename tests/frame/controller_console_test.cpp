// The controller console over a scripted console, in virtual time: lines, messages and their
// waits, confirmations, beeps and the valve line.

#include "frame/controller_console.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/sandbox.h"
#include "support/scripted_console.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <string>
#include <vector>

using NPlatform::Host::RecordedPauseLengths;
using NPlatform::Host::RecordedPrintJobs;

namespace {

// Runs the controller console against a scripted screen and a virtual clock, so waits of several
// seconds finish at once and can be checked exactly. Keys are queued with a due time in
// milliseconds, while recorded pauses are in microseconds; a wait is therefore checked as a number
// of equal polls. Most tests compare two views of a line, the text the console stores at full
// length and the twenty characters the screen shows. Print requests are read back from a recorded
// job list, which the fixture empties before each test.
std::vector<std::uint64_t> Repeated(std::uint64_t us, std::size_t count)
{
    return std::vector<std::uint64_t>(count, us);
}

// Gives the text as a screen line: "first" gets fifteen blanks, and a text of more than twenty
// characters is cut to twenty.
std::string Pad(const std::string& text)
{
    std::string line = text;
    line.resize(20, ' ');
    return line;
}

// Entries of a sandbox directory, "." and ".." left out.
int EntryCount(const std::string& fixedPath)
{
    int count = 0;
    DIR* dir = ::opendir(NPlatform::Path(fixedPath).c_str());
    // A missing directory counts as empty, so a check that no spool file is left also holds when
    // the directory was never made.
    if (dir == nullptr) return 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The comparison adds 1 for a real entry and 0 for "." or "..".
        count += name != "." && name != "..";
    }
    ::closedir(dir);
    return count;
}

class ConsoleTest : public ::testing::Test {
protected:
    // Recorded jobs are kept outside the fixture, so without this a test could count the jobs of
    // the one before it.
    ConsoleTest() { NPlatform::Host::ClearRecordedPrintJobs(); }

    CSandbox m_sandbox;
    NPlatform::Host::CVirtualTime m_time;
    CScriptedConsole m_screen;
    // Takes the screen's address, so it must stay declared after the screen.
    CControllerConsole m_console{&m_screen};
};

TEST_F(ConsoleTest, ANewConsoleHasBlankLinesOneAndTwoAndAnEmptyLineZero)
{
    EXPECT_EQ(m_console.GetStoredLine(CControllerConsole::eLine0), "");
    EXPECT_EQ(m_console.GetStoredLine(CControllerConsole::eLine1), Pad(""));
    EXPECT_EQ(m_console.GetStoredLine(CControllerConsole::eLine2), Pad(""));
    EXPECT_EQ(m_console.GetCursorPosition(), 0);
    // Nothing is written to the display.
    EXPECT_EQ(m_screen.m_iRefreshes, 0);
}

TEST_F(ConsoleTest, WriteLineKeepsALongTextWholeAndShowsTwentyCharacters)
{
    // Twenty-five letters. The mark overwrites the twentieth, T, and the five after it stay in the
    // stored line although the screen cannot show them.
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    m_console.WriteLine(CControllerConsole::eLine1, text, true);
    EXPECT_EQ(m_console.GetStoredLine(CControllerConsole::eLine1), "ABCDEFGHIJKLMNOPQRS*UVWXY");
    EXPECT_EQ(m_screen.Line(1), "ABCDEFGHIJKLMNOPQRS*");
    // No refresh and the cursor stays.
    EXPECT_EQ(m_screen.m_iRefreshes, 0);

    // A short text is filled with blanks up to column 19, so that the mark still lands in column
    // 20.
    m_console.WriteLine(CControllerConsole::eLine2, "AB", true);
    EXPECT_EQ(m_console.GetStoredLine(CControllerConsole::eLine2), "AB                 *");
}

TEST_F(ConsoleTest, TheTwoLineSetLinesLeavesLineZeroAloneAndHidesTheCursor)
{
    m_console.SetLine(CControllerConsole::eLine0, "context", false);
    // The cursor is put on and made visible first, so that its hiding and its return to 0 can be
    // seen after SetLines.
    m_console.SetCursorPosition(3);
    m_console.ShowCursor();
    ASSERT_TRUE(m_screen.CursorVisible());
    // The calls above may refresh as well, so only the difference is checked: both lines go out in
    // one refresh.
    const int refreshes = m_screen.m_iRefreshes;

    m_console.SetLines("first", "second", true);
    EXPECT_EQ(m_screen.Line(0), Pad("context"));
    EXPECT_EQ(m_screen.Line(1), "first              *");
    EXPECT_EQ(m_screen.Line(2), Pad("second"));
    EXPECT_FALSE(m_screen.CursorVisible());
    EXPECT_EQ(m_console.GetCursorPosition(), 0);
    EXPECT_EQ(m_screen.m_iRefreshes, refreshes + 1);

    // The mark of the three-line form only ever goes on line 1.
    m_console.SetLines("zero", "one", "two", true);
    EXPECT_EQ(m_screen.Line(0), Pad("zero"));
    EXPECT_EQ(m_screen.Line(1), "one                *");
    EXPECT_EQ(m_screen.Line(2), Pad("two"));

    m_console.Clear();
    for (unsigned line = 0; line < 3; ++line) EXPECT_EQ(m_screen.Line(line), Pad(""));
}

TEST_F(ConsoleTest, CursorColumnZeroIsNoCursor)
{
    m_console.SetCursorPosition(5);
    m_console.ShowCursor();
    EXPECT_TRUE(m_screen.CursorVisible());
    EXPECT_EQ(m_screen.CursorLine(), 2u);
    EXPECT_EQ(m_screen.CursorColumn(), 4u);

    m_console.SetCursorPosition(0);
    m_console.ShowCursor();
    EXPECT_FALSE(m_screen.CursorVisible());
    EXPECT_EQ(m_screen.CursorColumn(), 4u);  // never moved to a column before the line
}

// One overwrite: the line before it, the text and its zero-based position, and the whole stored
// line expected after it. The screen's line is derived from the stored one.
struct SReplaceCase {
    const char* m_szName;
    CControllerConsole::ELine m_eLine;
    const char* m_szBefore;  // nullptr: the line as a new console has it
    const char* m_szText;
    unsigned m_uiPosition;
    const char* m_szStored;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SReplaceCase& c, std::ostream* os) { *os << c.m_szName; }

class ReplaceTest : public ConsoleTest, public ::testing::WithParamInterface<SReplaceCase> {};

TEST_P(ReplaceTest, OverwritesFromThePosition)
{
    const SReplaceCase& c = GetParam();
    // A null text skips the write, so the case runs on the line just as the constructor left it.
    if (c.m_szBefore != nullptr) m_console.WriteLine(c.m_eLine, c.m_szBefore, false);
    // Any column other than 0 would do; it shows that Replace leaves the cursor where it was.
    m_console.SetCursorPosition(7);
    const int refreshes = m_screen.m_iRefreshes;

    m_console.Replace(c.m_eLine, c.m_szText, c.m_uiPosition);

    EXPECT_EQ(m_console.GetStoredLine(c.m_eLine), c.m_szStored);
    // Characters past the twentieth are stored but not shown, so the screen is compared with the
    // first twenty only.
    EXPECT_EQ(m_screen.Line(c.m_eLine), std::string(c.m_szStored).substr(0, 20));
    EXPECT_EQ(m_screen.m_iRefreshes, refreshes + 1);
    EXPECT_EQ(m_console.GetCursorPosition(), 7);
}

// In "GrowsTheLine" five characters written at 18 end at index 22, so the stored line grows from
// 20 to 23 and the screen shows "kP" of them. In "PastTheEndOfANewLine" five blanks come before AB
// and thirteen after it, to fill twenty. In "PastTheEndOfALongLine" the 22 letters get three
// blanks and X at index 25, none of which reaches the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTest,
    ::testing::Values(
        SReplaceCase{"Inside", CControllerConsole::eLine1, "Pressure:  12.3 psig", "45.6", 11,
                     "Pressure:  45.6 psig"},
        SReplaceCase{"GrowsTheLine", CControllerConsole::eLine1, "Pressure:  12.3 psig", "kPag!",
                     18, "Pressure:  12.3 pskPag!"},
        // A new console's line 0 is empty: past its end pads with blanks instead of failing.
        SReplaceCase{"PastTheEndOfANewLine", CControllerConsole::eLine0, nullptr, "AB", 5,
                     "     AB             "},
        SReplaceCase{"PastTheEndOfALongLine", CControllerConsole::eLine2,
                     "ABCDEFGHIJKLMNOPQRSTUV", "X", 25, "ABCDEFGHIJKLMNOPQRSTUV   X"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(ConsoleTest, MessagesShowTheirTwoLinesAndBeepOnlyWhenAsked)
{
    m_console.SetLine(CControllerConsole::eLine0, "kept", false);
    m_console.SetMessage(CMessage("first", "second"), true);
    EXPECT_EQ(m_screen.Line(0), Pad("kept"));
    EXPECT_EQ(m_screen.Line(1), "first              *");
    EXPECT_EQ(m_screen.Line(2), Pad("second"));
    EXPECT_EQ(m_screen.Buzzes(), 0);

    m_console.SetMessageWithContext(
        "context", CError(NNamedValues::eErrUser, NNamedValues::eOutOfRange, "detail", true),
        false);
    EXPECT_EQ(m_screen.Line(0), Pad("context"));
    EXPECT_EQ(m_screen.Line(1), Pad("USR_ERR:Out of range"));
    EXPECT_EQ(m_screen.Line(2), Pad("detail"));
    EXPECT_EQ(m_screen.Buzzes(), 1);
}

TEST_F(ConsoleTest, SetMessageAndWaitWithoutAKeyLastsFiveSeconds)
{
    m_console.SetMessageAndWait(CMessage("first", "second"));
    // 25 polls of 200 ms make the five seconds.
    EXPECT_EQ(RecordedPauseLengths(), Repeated(200000, 25));
    EXPECT_EQ(m_screen.NowMs(), 5000u);
    EXPECT_EQ(m_screen.Line(1), Pad("first"));
}

TEST_F(ConsoleTest, AKeyEndsSetMessageAndWaitWithinOnePollAndIsUsedUp)
{
    // Both keys come due at 1000 ms, after five polls of 200 ms. The wait takes only the '5'; if
    // it emptied the queue, the ENTER would be lost to the next reader.
    m_screen.Type("5{ENTER}", 1000);
    m_console.SetMessageAndWait(CMessage("first", "second"));
    EXPECT_EQ(m_screen.NowMs(), 1000u);
    EXPECT_EQ(RecordedPauseLengths(), Repeated(200000, 5));
    // The key that ended the wait is gone; the next one is still there.
    EXPECT_EQ(m_console.GetKey(), eKeyEnter);
}

TEST_F(ConsoleTest, AKeyAtOnceEndsSetMessageAndWaitWithoutAPause)
{
    // The key is looked for before the first pause, so one that is already waiting costs no time.
    m_screen.Type("{ESC}");
    m_console.SetMessageAndWait(CMessage("first", "second"));
    EXPECT_TRUE(RecordedPauseLengths().empty());
    EXPECT_FALSE(m_screen.KeysLeft());
    EXPECT_EQ(m_console.GetKey(), eKeyNone);
}

// The context given to the prompt and the three screen lines it should produce; an empty context
// selects the other layout.
struct SConfirmStartCase {
    const char* m_szName;
    const char* m_szContext;
    const char* m_aszLines[3];
};

void PrintTo(const SConfirmStartCase& c, std::ostream* os) { *os << c.m_szName; }

class ConfirmStartTest : public ConsoleTest,
                         public ::testing::WithParamInterface<SConfirmStartCase> {};

TEST_P(ConfirmStartTest, ShowsThePromptAndBeepsAtADigit)
{
    const SConfirmStartCase& c = GetParam();
    // The digit beeps and the prompt keeps waiting. FINISH, due at 1000 ms, ends it after five
    // polls of 200 ms.
    m_screen.Type("5", 0);
    m_screen.Type("{FINISH}", 1000);
    EXPECT_EQ(m_console.ConfirmStartOperation(NNamedValues::eOperationAnalysis, c.m_szContext),
              eKeyFinish);
    for (unsigned line = 0; line < 3; ++line) {
        EXPECT_EQ(m_screen.Line(line), Pad(c.m_aszLines[line])) << line;
    }
    ASSERT_EQ(m_screen.m_asBeeps.size(), 1u);
    EXPECT_EQ(m_screen.m_asBeeps[0].m_uiAtMs, 0u);
    EXPECT_EQ(m_screen.m_asBeeps[0].m_iCount, 1);
    EXPECT_EQ(RecordedPauseLengths(), Repeated(200000, 5));
}

// There are three lines and the operation's name takes the first. A context takes the second,
// which moves the ENTER hint down and leaves no room for the ESCAPE hint.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmStartTest,
    ::testing::Values(
        SConfirmStartCase{"WithoutContext", "", {"Anls", "[ENTER] to start.", "[ESCAPE] to cancel."}},
        SConfirmStartCase{"WithContext", "Sample 12", {"Anls", "Sample 12", "[ENTER] to start."}}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(ConsoleTest, ConfirmStartOperationReturnsEnterAndEscape)
{
    m_screen.Type("{ENTER}");
    EXPECT_EQ(m_console.ConfirmStartOperation(NNamedValues::eOperationAnalysis, ""), eKeyEnter);
    m_screen.Type("{ESC}");
    EXPECT_EQ(m_console.ConfirmStartOperation(NNamedValues::eOperationAnalysis, ""), eKeyEscape);
    EXPECT_EQ(m_screen.Buzzes(), 0);
}

TEST_F(ConsoleTest, ConfirmCancelIsFalseAtOnceForAnotherKey)
{
    // A key other than ENTER counts as a refusal and ends the question at once. The ENTER queued
    // behind it must not be taken as the confirmation.
    m_screen.Type("{ESC}{ENTER}");
    EXPECT_FALSE(m_console.ConfirmCancelOperation(NNamedValues::eOperationAnalysis));
    EXPECT_TRUE(RecordedPauseLengths().empty());
    EXPECT_EQ(m_screen.Line(0), Pad("Anls"));
    EXPECT_EQ(m_screen.Line(1), Pad("[ENTER] to cancel"));
    EXPECT_EQ(m_screen.Line(2), Pad("automatic operation."));
    // The other key is used up.
    EXPECT_EQ(m_console.GetKey(), eKeyEnter);
}

TEST_F(ConsoleTest, ConfirmCancelIsFalseAfterFiveSecondsWithoutAKey)
{
    EXPECT_FALSE(m_console.ConfirmCancelOperation(NNamedValues::eOperationAnalysis));
    // This question polls every 100 ms, twice as often as SetMessageAndWait, so five seconds are
    // 50 pauses.
    EXPECT_EQ(RecordedPauseLengths(), Repeated(100000, 50));
}

TEST_F(ConsoleTest, ConfirmCancelWithEnterShowsTheCancelForTwoSeconds)
{
    // Due at 300 ms, so three polls pass before it is read. The notice of the cancel then stays up
    // for one single pause of two seconds, which is not split into polls.
    m_screen.Type("{ENTER}", 300);
    EXPECT_TRUE(m_console.ConfirmCancelOperation(NNamedValues::eOperationAnalysis));
    std::vector<std::uint64_t> expected = Repeated(100000, 3);
    expected.push_back(2000000);
    EXPECT_EQ(RecordedPauseLengths(), expected);
    EXPECT_EQ(m_screen.Line(0), Pad("Anls"));
    EXPECT_EQ(m_screen.Line(1), Pad("Automatic operation"));
    EXPECT_EQ(m_screen.Line(2), Pad("has been canceled"));
}

TEST_F(ConsoleTest, BeepAtIntervalBeepsFirstThenOnlyAfterTheInterval)
{
    // With no earlier beep to measure from, the first call sounds at once. The second argument is
    // the number of buzzes.
    m_console.BeepAtInterval(1000, 2);
    ASSERT_EQ(m_screen.m_asBeeps.size(), 1u);
    EXPECT_EQ(m_screen.m_asBeeps[0].m_iCount, 2);

    // The clock is moved in microseconds while the interval is in milliseconds, so this is exactly
    // 1000 ms. The comparison is strict, and it takes one millisecond more for the next beep, at
    // 1001.
    NPlatform::Host::AdvanceMonotonic(1000 * 1000);
    m_console.BeepAtInterval(1000, 2);  // exactly the interval: not yet
    EXPECT_EQ(m_screen.m_asBeeps.size(), 1u);

    NPlatform::Host::AdvanceMonotonic(1000);
    m_console.BeepAtInterval(1000, 2);
    ASSERT_EQ(m_screen.m_asBeeps.size(), 2u);
    EXPECT_EQ(m_screen.m_asBeeps[1].m_uiAtMs, 1001u);

    // The interval counts from the last beep.
    NPlatform::Host::AdvanceMonotonic(500 * 1000);
    // At 1501 ms only 500 have passed since the beep at 1001. Measured from the first beep at 0 it
    // would be over the interval and would sound.
    m_console.BeepAtInterval(1000, 2);
    EXPECT_EQ(m_screen.m_asBeeps.size(), 2u);
    // Two calls sounded, with two buzzes each; the refused calls add none.
    EXPECT_EQ(m_screen.Buzzes(), 4);
}

TEST_F(ConsoleTest, ABeepRefreshesTheDisplay)
{
    m_console.Beep(3);
    EXPECT_EQ(m_screen.Buzzes(), 3);
    // One refresh for the whole call, not one for each of the three buzzes.
    EXPECT_EQ(m_screen.m_iRefreshes, 1);
}

// The four states in the order FormatValves takes them, which is not the order in which they
// appear in the text.
struct SValvesCase {
    EValveState m_aeState[4];  // fill, expansion, vent, bypass
    const char* m_szText;
};

TEST(FormatValves, ShowsTheFourValves)
{
    const EValveState open = eValveOpen;
    const EValveState closed = eValveClosed;
    // Neither open nor closed, to show that a state which is not open is drawn like a closed one.
    const auto other = static_cast<EValveState>(2);
    // After seven blanks come fill, expansion and vent, each O when open and X otherwise. The
    // bypass is the link between expansion and vent, '=' when open and '-' when not. With fill and
    // bypass open that gives O-X=X; the dash between fill and expansion does not change.
    const SValvesCase cases[] = {
        {{closed, closed, closed, closed}, "       X-X-X"},
        {{open, closed, closed, open}, "       O-X=X"},
        {{closed, open, open, closed}, "       X-O-O"},
        // Only 1 is open.
        {{other, other, other, other}, "       X-X-X"},
    };
    for (const SValvesCase& c : cases) {
        EXPECT_EQ(FormatValves(c.m_aeState[0], c.m_aeState[1], c.m_aeState[2], c.m_aeState[3]),
                  c.m_szText);
    }
}

TEST_F(ConsoleTest, TheValveLineGoesOnLineZero)
{
    m_console.SetLinesWithValves(eValveOpen, eValveClosed, eValveClosed, eValveOpen, "one",
                                 "two", false);
    EXPECT_EQ(m_screen.Line(0), Pad("       O-X=X"));
    EXPECT_EQ(m_screen.Line(1), Pad("one"));
    EXPECT_EQ(m_screen.Line(2), Pad("two"));

    m_console.SetLineWithValves(eValveClosed, eValveClosed, eValveOpen, eValveClosed,
                                CControllerConsole::eLine2, "three", false);
    EXPECT_EQ(m_screen.Line(0), Pad("       X-X-O"));
    EXPECT_EQ(m_screen.Line(1), Pad("one"));
    EXPECT_EQ(m_screen.Line(2), Pad("three"));

    m_console.SetValveLine(eValveClosed, eValveClosed, eValveClosed, eValveClosed);
    EXPECT_EQ(m_screen.Line(0), Pad("       X-X-X"));
}

TEST_F(ConsoleTest, PrintScreenSendsTheLabelAndTheThreeStoredLines)
{
    m_screen.SetUnitString("1234", 100);
    m_console.SetLines("zero", "one", "two", false);
    m_console.WriteLine(CControllerConsole::eLine2, "a line longer than twenty", false);
    m_screen.Type("{PRTSC}{ENTER}");

    // The print key is served inside GetKey, which then reports eKeyNone, so a caller sees it as
    // an empty poll.
    EXPECT_EQ(m_console.GetKey(), eKeyNone);
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].m_szQueue, "Serial_Transmission");
    EXPECT_EQ(jobs[0].m_szContent, "\"Unit  SN1234  100cm3\"\r\n"
                                   "\"zero                \"\r\n"
                                   "\"one                 \"\r\n"
                                   "\"a line longer than twenty\"\r\n");
    // The job's temporary file must be gone once the job has been handed over.
    EXPECT_EQ(EntryCount("/tmp/lpd"), 0);
    // The key after it is served as usual.
    EXPECT_EQ(m_console.GetKey(), eKeyEnter);
}

TEST_F(ConsoleTest, TheVersionKeySendsOneRecord)
{
    m_screen.Type("{VERSION}");
    // Handled within GetKey like the print key, but the job holds a single record and none of the
    // screen's lines.
    EXPECT_EQ(m_console.GetKey(), eKeyNone);
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].m_szQueue, "Serial_Transmission");
    EXPECT_EQ(jobs[0].m_szContent, "\"QuorvelII 8537 V2.01\"\r\n");
}

TEST_F(ConsoleTest, AFullQueueDropsThePrintAndLeavesNoFile)
{
    // 85 entries with "." and "..": full.
    for (int i = 0; i < 83; ++i) m_sandbox.WriteFile("/var/spool/lpd/serial/cf" + std::to_string(i), "");
    // Both keys are tried because each makes its own job, and both must meet the same limit.
    m_screen.Type("{PRTSC}{VERSION}");
    // The key is used up and reported as eKeyNone even though nothing is printed, so a caller
    // cannot tell a dropped print from a sent one by the result.
    EXPECT_EQ(m_console.GetKey(), eKeyNone);
    EXPECT_EQ(m_console.GetKey(), eKeyNone);
    EXPECT_TRUE(RecordedPrintJobs().empty());
    EXPECT_EQ(EntryCount("/tmp/lpd"), 0);
}

TEST_F(ConsoleTest, PrintScreenDoesNotEndSetMessageAndWait)
{
    // Comes due during the wait, at the second poll. Because GetKey turns it into eKeyNone, the
    // wait carries on for all 25 polls.
    m_screen.Type("{PRTSC}", 400);
    m_console.SetMessageAndWait(CMessage("first", "second"));
    EXPECT_EQ(RecordedPauseLengths(), Repeated(200000, 25));
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].m_szContent.find("\"first               \"\r\n"), std::string::npos);
}

}  // namespace
