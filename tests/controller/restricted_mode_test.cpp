// Key 2's restricted modes: the second key within a second, the access codes read from their
// file at each use, the masked code entry, and the service dialog of a unit.
#include "controller/access_codes.h"
#include "frame/bootctrl.h"
#include "support/controller_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using NPlatform::Host::RecordedPrintJobs;

namespace {

// Drives the controller's key 2 handling through a scripted screen: keys are typed at chosen times
// of the screen's clock, callbacks sample its lines in between, and the checks then read beeps,
// pauses and keys left over. The code file is written before each fixture test, so a test may
// replace or remove it before it calls the controller. The service dialog tests build on the same
// fixture and add a unit with a known serial, volume and broadcast IDs. The last test uses no
// fixture: it forks processes that compete for one marker file.
const std::string cszCodes = "service=295-318-276\nquality-test=42-93-58\n";

// Fills a text up to a 20-column screen line. The text must not be longer than 20 characters, or
// the unsigned subtraction wraps round and the string constructor throws.
std::string Pad(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

class RestrictedModeTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_sandbox.WriteFile(cszAccessCodesPath, cszCodes);
    }
};

TEST_F(RestrictedModeTest, KeyTwoAloneBeepsOnceAfterOneSecondOfShortPauses)
{
    Controller().EnterRestrictedMode();
    EXPECT_EQ(BeepCount(), 1);
    // 5 x 200000 microseconds make the one second. Comparing the whole vector also rules out any
    // further pause, before or after the beep.
    EXPECT_EQ(Pauses(), (std::vector<std::uint64_t>(5, 200000)));
    EXPECT_EQ(Screen(), Pad("") + "|" + Pad("") + "|" + Pad(""));
}

// Other keys are dropped; ESCAPE asks for the service code, finish for the quality-test one.
TEST_F(RestrictedModeTest, TheSecondKeyChoosesTheModeAndOthersAreDropped)
{
    struct SCase {
        const char* m_szKeys;
        const char* m_szTitle;
    };
    // The 5 in the first row is the dropped key: it neither ends the wait nor uses up the choice,
    // so the ESCAPE behind it still counts.
    for (const SCase& c : {SCase{"5{ESC}", "Service Mode"}, SCase{"{FINISH}", "Quality Test"}}) {
        SCOPED_TRACE(c.m_szKeys);
        m_screen.Type(c.m_szKeys, m_screen.NowMs());
        std::string shown;
        // Leaves the code entry at once, after its prompt is up.
        m_screen.Type("{ESC}", m_screen.NowMs() + 900);
        // Samples 50 ms before the ESCAPE at 900 ms leaves the entry. Set any later, it would see
        // the screen after the prompt is gone.
        m_screen.At(m_screen.NowMs() + 850, [&] { shown = m_screen.Line(0) + "|" + m_screen.Line(1); });
        m_screen.m_asBeeps.clear();
        Controller().EnterRestrictedMode();
        EXPECT_EQ(shown, Pad(c.m_szTitle) + "|" + Pad("Password:"));
        // The beep stands for a second without a choice or a code that is refused. Choosing a mode
        // and leaving its entry with ESCAPE gives none.
        EXPECT_EQ(BeepCount(), 0);
        EXPECT_FALSE(m_screen.KeysLeft());
    }
}

TEST_F(RestrictedModeTest, CodesAreComparedAsTwentyCharactersWithTheirBlanks)
{
    struct SCase {
        const char* m_szKeys;
        bool m_fAccepted;
        // One for each refused code; ESCAPE and an ending key that only asks again add none.
        int m_iBeeps;
    };
    // The 11 characters of the code are compared with 9 blanks behind them, so a typed trailing
    // blank equals the padding and is accepted. A leading blank shifts every character by one
    // column and is refused.
    const SCase cases[] = {
        {"295-318-276{ENTER}", true, 0},
        {" 295-318-276{ENTER}{ESC}", false, 1},  // refused, asked again, left
        {"295-318-276 {ENTER}", true, 0},
        {"295.318.276{ENTER}", true, 0},         // '.' types the dash
        {"295-318-27{ENTER}295-318-276{ENTER}", true, 1},
        {"{FINISH}295-318-276{ENTER}", true, 0},  // another ending key asks again
        {"{ESC}", false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szKeys);
        m_screen.m_asBeeps.clear();
        m_screen.Type(c.m_szKeys, m_screen.NowMs());
        EXPECT_EQ(Controller().CheckPassword("295-318-276", "Service Mode"), c.m_fAccepted);
        EXPECT_EQ(BeepCount(), c.m_iBeeps);
        // Shows that the controller read the whole script, for example both codes of the row that
        // is refused first, and that no key spills into the next row.
        EXPECT_FALSE(m_screen.KeysLeft());
        EXPECT_EQ(m_screen.Line(2), Pad("")) << "the entry is blanked when it ends";
    }
}

// A mode whose code is not there as it should be is not offered: one beep, no prompt.
TEST_F(RestrictedModeTest, AMissingOrUnfitCodeOffersNoPrompt)
{
    struct SCase {
        const char* m_szName;
        std::string m_szFile;  // empty: no file
        const char* m_szKeys;
    };
    // Each row presses the key of the mode whose code is missing or unfit. The long code has 11 +
    // 1 + 9 = 21 characters, one more than the entry's 20 columns can hold. In the last row the
    // service code is sound, so only FINISH can show the gap.
    const SCase cases[] = {
        {"no file", "", "{ESC}"},
        {"no service line", "quality-test=42-93-58\n", "{ESC}"},
        {"empty code", "service=\nquality-test=42-93-58\n", "{ESC}"},
        {"21 characters", "service=295-318-276-123456789\nquality-test=42-93-58\n", "{ESC}"},
        {"control character", "service=295-318\t276\nquality-test=42-93-58\n", "{ESC}"},
        {"two service lines", "service=1\nservice=2\nquality-test=42-93-58\n", "{ESC}"},
        {"no quality-test line", "service=295-318-276\n", "{FINISH}"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        ::unlink(m_sandbox.Real(cszAccessCodesPath).c_str());
        // In the row without a text the file stays deleted, as the unlink above has removed what
        // the previous row wrote.
        if (!c.m_szFile.empty()) m_sandbox.WriteFile(cszAccessCodesPath, c.m_szFile);
        m_screen.m_asBeeps.clear();
        m_screen.Type(c.m_szKeys, m_screen.NowMs());
        // Were a prompt shown, this would be taken as a code and the entry left.
        m_screen.Type("{ESC}", m_screen.NowMs() + 400);
        Controller().EnterRestrictedMode();
        EXPECT_EQ(BeepCount(), 1);
        EXPECT_EQ(m_screen.Line(1), Pad(""));
        // The ESCAPE due at 400 ms is still unread, which proves that no code entry was opened to
        // take it.
        EXPECT_TRUE(m_screen.KeysLeft());
        // Moves past the 400 ms mark so that the late ESCAPE is due and the loop below can drain
        // it. Left in place, it would act as the second key of the next row.
        CTimer::SleepFor(0.5);
        while (m_screen.KeysLeft()) m_console.GetKey();
    }
    // A file that cannot be read: a directory in its place.
    ::unlink(m_sandbox.Real(cszAccessCodesPath).c_str());
    // A directory fails to read even for root, whom permission bits on a plain file would not
    // stop.
    ASSERT_EQ(::mkdir(m_sandbox.Real(cszAccessCodesPath).c_str(), 0700), 0);
    SAccessCodes codes;
    EXPECT_FALSE(ReadAccessCodes(&codes));
    EXPECT_EQ(codes.m_szService, "");
    m_screen.m_asBeeps.clear();
    m_screen.Type("{ESC}", m_screen.NowMs());
    Controller().EnterRestrictedMode();
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(m_screen.Line(1), Pad(""));
}

// The code never reaches the screen mirror or a print screen: '*' for each typed character.
TEST_F(RestrictedModeTest, TheCodeEntryShowsAndPrintsStarsOnly)
{
    std::vector<std::string> mirror;
    // Samples at 100, 300 and so on up to 2900 ms, so the last one comes after the typing and
    // before the print screen key at 3000 ms.
    for (std::uint32_t at = 100; at < 3000; at += 200)
        m_screen.At(at, [&] { mirror.push_back(m_screen.Line(2)); });
    m_screen.Type("295.318.276", 0);
    m_screen.Type("{PRTSC}{ENTER}", 3000);
    EXPECT_TRUE(Controller().CheckPassword("295-318-276", "Service Mode"));

    ASSERT_FALSE(mirror.empty());
    for (const std::string& line : mirror) {
        SCOPED_TRACE(line);
        // A blank line passes here as well, so the check of the last sample below is needed to
        // show that stars appeared at all.
        EXPECT_EQ(line.find_first_not_of("* "), std::string::npos);
    }
    EXPECT_EQ(mirror.back(), Pad("***********"));
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].m_szContent.find(Pad("***********")), std::string::npos) << jobs[0].m_szContent;
    // Looks for each group of digits by itself, so that even a part of the code on the print is
    // found.
    for (const char* part : {"295", "318", "276"}) EXPECT_EQ(jobs[0].m_szContent.find(part), std::string::npos);
    EXPECT_EQ(m_screen.Line(2), Pad(""));
}

// A taken-back character is no longer shown as typed.
TEST_F(RestrictedModeTest, ATakenBackCharacterLosesItsStar)
{
    std::string shown;
    m_screen.Type("12{BS}", 0);
    m_screen.At(1000, [&] { shown = m_screen.Line(2); });
    m_screen.Type("{ESC}", 1200);
    // The remaining entry "1" equals the expected code, yet ESCAPE leaves without accepting it.
    EXPECT_FALSE(Controller().CheckPassword("1", "Service Mode"));
    EXPECT_EQ(shown, Pad("*"));
}

// ---- the service dialog

class ServiceDialogTest : public RestrictedModeTest {
protected:
    void SetUp() override
    {
        RestrictedModeTest::SetUp();
        m_unit.SetSerialNumber("1001");
        m_unit.SetChamberVolume(10);
        m_screen.SetUnitString("1001", 10);
        ASSERT_TRUE(CBootControl::SetBroadcastID("8537", "4000"));
        // Drops the calls recorded during set-up, so that the tests count only what the dialog
        // does.
        m_unit.ClearCalls();
    }
    std::string BroadcastFile() const { return m_sandbox.ReadFile("/var/opt/lib/zdx_broadcast_id"); }
};

TEST_F(ServiceDialogTest, EachStepChangesOnlyWhatItShowsAndEndsAsAsked)
{
    struct SCase {
        const char* m_szName;
        const char* m_szKeys;
        int m_iVolumeCalls;       // SetChamberVolume calls
        const char* m_szLabel;
        // Empty means that the step was never accepted. Two calls would read "00", so the joined
        // text checks their number too.
        const char* m_szPlumbing;  // SetReversePlumbed arguments, joined
        const char* m_szSerial;   // the unit's serial afterwards
        const char* m_szBroadcast;
    };
    // The steps run volume, plumbing, analyzer serial, controller serial. ENTER accepts a value
    // and goes on, FINISH accepts it and ends, and ESCAPE ends without taking the step on show. An
    // accepted volume reaches the unit only if it differs, while an accepted plumbing answer is
    // sent each time.
    const SCase cases[] = {
        {"volume unchanged", "{ENTER}{ESC}", 0, "Unit  SN1001   10cm3", "", "1001", "8537\n4000\n"},
        {"volume changed", "100{ENTER}{ESC}", 1, "Unit  SN1001  100cm3", "", "1001", "8537\n4000\n"},
        {"escape at once", "{ESC}", 0, "Unit  SN1001   10cm3", "", "1001", "8537\n4000\n"},
        // 100 cm3 has normal plumbing by default, whatever the unit had.
        {"plumbing from the size", "100{ENTER}{ENTER}{ESC}", 1, "Unit  SN1001  100cm3", "0", "1001",
         "8537\n4000\n"},
        // 10 cm3 lies in the normal range too; NEXT chooses Yes.
        {"finish at the plumbing", "{ENTER}{NEXT}{FINISH}", 0, "Unit  SN1001   10cm3", "1", "1001",
         "8537\n4000\n"},
        {"a long serial keeps four", "{ENTER}{ENTER}123456{ENTER}{ESC}", 0, "Unit  SN1234   10cm3", "0",
         "1234", "8537\n4000\n"},
        {"controller serial", "{ENTER}{ENTER}{ENTER}4711{FINISH}", 0, "Unit  SN1001   10cm3", "0", "1001",
         "8537\n4711\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        m_unit.SetSerialNumber("1001");
        m_unit.SetChamberVolume(10);
        // Starts reversed, so a "0" sent after a plain ENTER can only come from the default for
        // the chamber size, not from the unit's present setting.
        m_unit.SetReversePlumbed(true);
        m_screen.SetUnitString("1001", 10);
        ASSERT_TRUE(CBootControl::SetBroadcastID("8537", "4000"));
        m_unit.ClearCalls();
        m_screen.Type(c.m_szKeys, m_screen.NowMs());
        Controller().EditServiceParameters();
        EXPECT_FALSE(m_screen.KeysLeft());
        EXPECT_EQ(static_cast<int>(m_unit.CallsNamed("SetChamberVolume").size()), c.m_iVolumeCalls);
        EXPECT_EQ(m_screen.m_szLabel, c.m_szLabel);
        std::string plumbing;
        for (const auto& call : m_unit.CallsNamed("SetReversePlumbed")) plumbing += call.m_szArguments;
        EXPECT_EQ(plumbing, c.m_szPlumbing);
        EXPECT_EQ(Analyzer().GetSerialNumber(), c.m_szSerial);
        EXPECT_EQ(BroadcastFile(), c.m_szBroadcast);
    }
}

TEST_F(ServiceDialogTest, TheDialogShowsItsPromptsWithTheUnitsValues)
{
    std::vector<std::string> shown;
    // Each sample lies halfway between two keys, 500 ms after the last one, so it sees a prompt
    // that has settled.
    for (std::uint32_t at : {500u, 1500u, 2500u, 3500u})
        m_screen.At(at, [&] { shown.push_back(m_screen.Line(1) + "|" + m_screen.Line(2)); });
    m_screen.Type("{ENTER}", 1000);
    m_screen.Type("{ENTER}", 2000);
    m_screen.Type("{ENTER}", 3000);
    m_screen.Type("{ESC}", 4000);
    Controller().EditServiceParameters();
    EXPECT_EQ(shown, (std::vector<std::string>{Pad("Nominal cell volume:") + "|" + Pad("  10 cm3"),
                                                Pad("Reversed plumbing?") + "|" + Pad("No"),
                                                Pad("Analyzer S/N:") + "|" + Pad("1001"),
                                                Pad("Controller S/N:") + "|" + Pad("4000")}));
}

// ---- the reset notice

TEST(ResetNoticeTest, OfSixProcessesRacingOnTheMarkerExactlyOneQueuesTheNotice)
{
    CSandbox sandbox;
    // The outcome depends on timing, so the race is run several times, each round with a fresh
    // marker and a fresh pipe.
    for (int round = 0; round < 5; ++round) {
        sandbox.WriteFile("/var/opt/lib/zdx_reset", "");
        int pipes[2];
        ASSERT_EQ(::pipe(pipes), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 6; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child ends with _exit, so it runs neither the sandbox's destructor nor the rest
            // of the test, which belong to the parent.
            if (pid == 0) {
                // The fork copies the parent's queue, so it is emptied first to make the count the
                // child's own.
                CMessageQueue::Instance().Clear();
                const bool found = CheckForReset();
                const int queued = CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors);
                // Packs both results into one character: '1' would be a marker found without a
                // notice, '2' a notice without the marker, and '5' two notices for one marker.
                const char answer = static_cast<char>('0' + (found ? 1 : 0) + 2 * queued);
                [[maybe_unused]] ssize_t w = ::write(pipes[1], &answer, 1);
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(pipes[1]);
        // Waiting before reading cannot block, as six single bytes fit into the pipe's buffer.
        // Once all children have ended, one read returns all the answers.
        for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
        std::string answers(16, '\0');
        const ssize_t n = ::read(pipes[0], answers.data(), answers.size());
        ::close(pipes[0]);
        ASSERT_EQ(n, 6);
        answers.resize(6);
        // '3': found and queued one; '0': neither.
        EXPECT_EQ(std::count(answers.begin(), answers.end(), '3'), 1) << answers;
        EXPECT_EQ(std::count(answers.begin(), answers.end(), '0'), 5) << answers;
    }
}

}  // namespace
