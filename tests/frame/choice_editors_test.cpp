// The console's choice, mark, insert, run-precision and printer-filter editors and the group
// walk, over a scripted console in virtual time.

#include "frame/controller_console.h"
#include "frame/printer.h"

#include "foundation/timer.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/directory_entries.h"
#include "support/recording_console.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace NNamedValues;
using NPlatform::Host::RecordedPauseLengths;

namespace {

using TChoice = TFormattedValue<EValue>;
// Queues keys on a recording screen, runs one console editor and then checks the key it returned,
// the value left in the caller's variable and what was shown, beeped or paused. The fixture owns a
// sandbox, a virtual clock, the screen and the console, so each test starts afresh. Within a test
// the buzz count and the list of shown values carry on from one edit to the next, so expected
// totals are cumulative unless a test clears them. The printer tests add a filter directory and a
// symlink inside the same sandbox. The constant is the pause, in microseconds, expected after a
// key that neither steps nor ends an edit.
constexpr std::uint64_t cuiPoll = 200000;

class ChoiceTest : public ::testing::Test {
protected:
    CSandbox m_sandbox;
    NPlatform::Host::CVirtualTime m_time;
    CRecordingConsole m_screen;
    // Must stay declared after the screen: members are built in order, and the console is given
    // the screen's address.
    CControllerConsole m_console{&m_screen};

    std::string Line(unsigned line) const
    {
        std::string text = m_screen.Line(line);
        // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased and the result is empty.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
};

TEST_F(ChoiceTest, ChoiceOutsideItsListIsShownAsTheNearerEnd)
{
    // Five below the minimum, so the editor starts at the minimum, and ENTER stores that corrected
    // value.
    TChoice below(static_cast<EValue>(eBaud110 - 5), eBaud110, eBaud19200);
    m_screen.Type("{ENTER}");
    EXPECT_EQ(m_console.Edit("Baud Rate?", &below, false, false), eKeyEnter);
    EXPECT_EQ(below.m_tValue, eBaud110);
    EXPECT_EQ(Line(2), "110");

    TChoice above(static_cast<EValue>(eBaud19200 + 3), eBaud110, eBaud19200);
    m_screen.Type("{NEXT}{ENTER}");
    EXPECT_EQ(m_console.Edit("Baud Rate?", &above, false, false), eKeyEnter);
    EXPECT_EQ(above.m_tValue, eBaud110) << "the maximum, then NEXT wraps to the minimum";
    EXPECT_EQ(m_screen.m_aszValues.back(), "110");
}

TEST_F(ChoiceTest, DigitsChooseByPositionOthersBeepOrPass)
{
    // '2' picks the second of two choices. '3' has no choice to pick, so it beeps and leaves the
    // second one selected. Each digit costs one poll pause, while FINISH ends the edit without
    // one.
    TChoice bits(eDataBits7, eDataBits7, eDataBits8);
    m_screen.Type("23{FINISH}");
    EXPECT_EQ(m_console.Edit("Data Bits?", &bits, false, false), eKeyFinish);
    EXPECT_EQ(bits.m_tValue, eDataBits8);
    EXPECT_EQ(m_screen.Buzzes(), 1) << "'3' on two choices";
    EXPECT_EQ(RecordedPauseLengths(), (std::vector<std::uint64_t>{cuiPoll, cuiPoll}));

    // With the last argument true, a digit past the end of the list goes back to the caller
    // instead of beeping. The '2' before it had already moved the selection, but this way out
    // drops that move. The buzz total is still the 1 from the first half.
    TChoice passing(eDataBits7, eDataBits7, eDataBits8);
    m_screen.Type("23");
    EXPECT_EQ(m_console.Edit("Data Bits?", &passing, false, true), static_cast<EKeyCode>('3'));
    EXPECT_EQ(passing.m_tValue, eDataBits7) << "returned unstored";
    EXPECT_EQ(m_screen.Buzzes(), 1);
}

TEST_F(ChoiceTest, EscapeAfterNextLeavesTheChoice)
{
    TChoice parity(eParityOdd, eParityNone, eParityEven);
    m_screen.Type("{NEXT}{NEXT}{ESC}");
    EXPECT_EQ(m_console.Edit("Parity?", &parity, false, false), eKeyEscape);
    EXPECT_EQ(parity.m_tValue, eParityOdd);
    // From Odd the first NEXT reaches the maximum, Even, and the second wraps to the minimum,
    // None. The caller's Odd is untouched because a choice is stored on ENTER or FINISH, not while
    // stepping.
    EXPECT_EQ(m_screen.m_aszValues, (std::vector<std::string>{"Odd", "Even", "None"}));
}

TEST_F(ChoiceTest, LockedIgnoresNextAndDigitsWithoutBeeping)
{
    TChoice parity(eParityOdd, eParityNone, eParityEven);
    m_screen.Type("{NEXT}3x{ENTER}");
    EXPECT_EQ(m_console.Edit("Parity?", &parity, true, false), eKeyEnter);
    EXPECT_EQ(parity.m_tValue, eParityOdd);
    EXPECT_EQ(m_screen.Buzzes(), 0);
    // NEXT is read past at once; the other two keys pause.
    EXPECT_EQ(RecordedPauseLengths(), (std::vector<std::uint64_t>{cuiPoll, cuiPoll}));
}

TEST_F(ChoiceTest, MarkEditorTogglesOnlyWithNext)
{
    bool mark = false;
    // The 'x' accounts for the one beep and does not end the edit; NEXT both flips the mark and
    // returns.
    m_screen.Type("x{NEXT}");
    EXPECT_EQ(m_console.Edit("Item", "text", &mark, false), eKeyNext);
    EXPECT_TRUE(mark);
    // Index 19 is the last of the twenty columns, where a set mark is drawn.
    EXPECT_EQ(m_screen.Line(1)[19], '*');
    EXPECT_EQ(m_screen.Buzzes(), 1);

    for (const char* keys : {"{ENTER}", "{FINISH}", "{ESC}"}) {
        SCOPED_TRACE(keys);
        m_screen.Type(keys);
        const EKeyCode key = m_console.Edit("Item", "text", &mark, false);
        EXPECT_EQ(key, ParseKeys(keys).at(0));
        EXPECT_TRUE(mark);
    }
    // Locked, NEXT neither flips the mark nor ends the edit, and 'x' stays silent, so the buzz
    // total remains 1 until ENTER returns.
    m_screen.Type("{NEXT}x{ENTER}");
    EXPECT_EQ(m_console.Edit("Item", "text", &mark, true), eKeyEnter);
    EXPECT_TRUE(mark) << "locked";
    EXPECT_EQ(m_screen.Buzzes(), 1);
}

TEST_F(ChoiceTest, PromptAndTextReadsOneKey)
{
    // No key is queued, so this form answers eKeyNone at once instead of waiting; the pause list
    // checked at the end stays empty.
    EXPECT_EQ(m_console.Edit("Prompt", "Text"), eKeyNone);
    EXPECT_EQ(Line(1), "Prompt");
    EXPECT_EQ(Line(2), "Text");
    int beeps = 0;
    for (const char* keys : {"{NEXT}", "{FINISH}", "{CLEAR}", "{ESC}", "{ENTER}", "5"}) {
        m_screen.Type(keys);
        EXPECT_EQ(m_console.Edit("Prompt", "Text"), ParseKeys(keys).at(0)) << keys;
        // ENTER and a digit are returned silently. The other keys in the list are returned too,
        // but with a beep, so the expected total grows by one for each.
        if (std::string(keys) != "{ENTER}" && std::string(keys) != "5") ++beeps;
        EXPECT_EQ(m_screen.Buzzes(), beeps) << keys;
    }
    EXPECT_TRUE(RecordedPauseLengths().empty());
}

// One walk through the insert list that belongs to a nominal volume. Start and stored values are
// indexes into that list, so the same number means different inserts: 2 is "1.0 cm3" for 10 but
// "Small" for 2000.
struct SInsertCase {
    int m_iNominal;
    int m_iStart;
    std::vector<std::string> m_aszOffered;  // from the start, one NEXT each, then ENTER
    int m_iStored;
};

TEST_F(ChoiceTest, InsertChoiceByNominalCellVolume)
{
    // The row for 10 starts at index 2, wraps to None at 0 and stops at "3.5 cm3", index 1. The
    // rows for 100, 2000 and 50 start outside their lists (3, -1 and 2) and so begin at None. For
    // 50 None is the only entry, and NEXT offers it again.
    const SInsertCase cases[] = {
        {1, 0, {"None", "0.1 cm3", "None"}, 0},
        {10, 2, {"1.0 cm3", "None", "3.5 cm3"}, 1},
        {100, 3, {"None", "35 cm3", "10 cm3"}, 2},
        {2000, -1, {"None", "Large", "Small"}, 2},
        {50, 2, {"None", "None"}, 0},
    };
    for (const SInsertCase& c : cases) {
        SCOPED_TRACE(c.m_iNominal);
        // The screen keeps adding to this list, so it is emptied before each case to let the whole
        // list be compared.
        m_screen.m_aszValues.clear();
        std::string keys;
        // The first offer needs no key, so a case with n offers takes n - 1 NEXT keys before its
        // ENTER.
        for (std::size_t i = 1; i < c.m_aszOffered.size(); ++i) keys += "{NEXT}";
        m_screen.Type(keys + "{ENTER}");
        ESampleCup insert = static_cast<ESampleCup>(c.m_iStart);
        EXPECT_EQ(m_console.EditSampleCup("Chamber Insert?", &insert, c.m_iNominal), eKeyEnter);
        EXPECT_EQ(m_screen.m_aszValues, c.m_aszOffered);
        EXPECT_EQ(insert, c.m_iStored);
    }
    // ESCAPE keeps the starting index, and an index outside the list becomes 0.
    ESampleCup insert = static_cast<ESampleCup>(2);
    m_screen.Type("{NEXT}{ESC}");
    EXPECT_EQ(m_console.EditSampleCup("Chamber Insert?", &insert, 10), eKeyEscape);
    EXPECT_EQ(insert, 2);
    insert = static_cast<ESampleCup>(7);
    m_screen.Type("{ESC}");
    EXPECT_EQ(m_console.EditSampleCup("Chamber Insert?", &insert, 10), eKeyEscape);
    EXPECT_EQ(insert, 0);
}

TEST_F(ChoiceTest, RunPrecisionYesNeedsFiveCycles)
{
    // '2' picks Yes, which is refused at 4 cycles and accepted at 5. A refusal shows its two-line
    // message without a beep and returns eKeyNone, which tells it apart from a finished entry.
    TChoice option(eNo, eNo, eYes);
    m_screen.Type("2{ENTER}");
    EXPECT_EQ(m_console.EditRunPrecision("Use Run Precision?", &option, 4), eKeyNone);
    EXPECT_EQ(option.m_tValue, eNo) << "a refused Yes is not kept";
    EXPECT_EQ(Line(1), "USR_ERR: Number of");
    EXPECT_EQ(Line(2), "cycles must be >= 5");
    EXPECT_EQ(m_screen.Buzzes(), 0);

    m_screen.Type("2{ENTER}");
    EXPECT_EQ(m_console.EditRunPrecision("Use Run Precision?", &option, 5), eKeyEnter);
    EXPECT_EQ(option.m_tValue, eYes);

    // A Yes held from before stays Yes when refused.
    m_screen.Type("{ENTER}");
    EXPECT_EQ(m_console.EditRunPrecision("Use Run Precision?", &option, 3), eKeyNone);
    EXPECT_EQ(option.m_tValue, eYes);

    // '1' picks No, the two NEXT keys go to Yes and back to No, and 'x' gives the only beep of the
    // test. ESCAPE then drops all of it and the stored Yes stays.
    m_screen.Type("1{NEXT}{NEXT}x{ESC}");
    EXPECT_EQ(m_console.EditRunPrecision("Use Run Precision?", &option, 5), eKeyEscape);
    EXPECT_EQ(option.m_tValue, eYes);
    EXPECT_EQ(m_screen.Buzzes(), 1);
}

// Options A, B, C as ids 1600..1602; C can be made the last one by an edit of B.
class CTestGroup : public CEditor {
public:
    EValue GetFirstOption() const override { return eAnalysisMethodQuery; }
    EValue GetLastOption() const override { return m_eLast; }
    // Notes which option was offered, then returns a single key for the group walk to act on. The
    // last option may change here, before the key is returned, so the walk sees the new end when
    // it decides whether to go on.
    EKeyCode EditOption(TChoice const& option, CControllerConsole* console) override
    {
        m_aeEdited.push_back(option.m_tValue);
        if (option.m_tValue == eResinDensityLabel && m_fShortenAtB) m_eLast = eResinDensityLabel;
        const EKeyCode key = console->GetKey();
        // An empty poll has to let virtual time pass, or a key queued for a later moment would not
        // come due while the walk repeats this option.
        if (key == eKeyNone) CTimer::SleepFor(0.2);
        return key;
    }
    std::string Title() const override { return "Group"; }

    EValue m_eLast = eComputeVolumeQuery;
    bool m_fShortenAtB = false;
    std::vector<EValue> m_aeEdited;
};

TEST_F(ChoiceTest, GroupWalk)
{
    {
        CTestGroup group;
        m_screen.Type("{ENTER}{ENTER}{ENTER}");
        EXPECT_EQ(m_console.EditOptionGroup(group), eKeyEnter);
        EXPECT_EQ(Line(0), "Group");
        EXPECT_EQ(group.m_aeEdited, (std::vector<EValue>{eAnalysisMethodQuery, eResinDensityLabel,
                                                           eComputeVolumeQuery}));
    }
    {
        CTestGroup group;
        // ESCAPE at B ends the walk, so two edits are recorded and C is not offered.
        m_screen.Type("{ENTER}{ESC}{ENTER}");
        EXPECT_EQ(m_console.EditOptionGroup(group), eKeyEscape);
        EXPECT_EQ(group.m_aeEdited.size(), 2u);
        m_screen.Type("{FINISH}");
        CTestGroup other;
        EXPECT_EQ(m_console.EditOptionGroup(other), eKeyFinish);
    }
    {
        // 255 (an empty poll) and other keys offer the same option again.
        CTestGroup group;
        m_screen.Type("{ENTER}");
        m_screen.Type("x{ENTER}", 0);
        // Due one millisecond after the others, so C can meet an empty poll before this ENTER
        // arrives.
        m_screen.Type("{ENTER}", 1);
        EXPECT_EQ(m_console.EditOptionGroup(group), eKeyEnter);
        EXPECT_EQ(group.m_aeEdited.front(), eAnalysisMethodQuery);
        // B is edited once for 'x', which does not move the walk, and once more for the ENTER that
        // does.
        EXPECT_EQ(std::count(group.m_aeEdited.begin(), group.m_aeEdited.end(), eResinDensityLabel),
                  2);
    }
    {
        CTestGroup group;
        group.m_fShortenAtB = true;
        // The second ENTER ends the walk at B only because the group is asked for its last option
        // again after the edit; a value fetched once at the start would lead on to C.
        m_screen.Type("{ENTER}{ENTER}");
        EXPECT_EQ(m_console.EditOptionGroup(group), eKeyEnter);
        EXPECT_EQ(group.m_aeEdited.size(), 2u) << "the edit of B made it the last";
    }
}

// The filter directory and the link of the shared printer, in the sandbox.
class PrinterDriverTest : public ChoiceTest {
protected:
    void SetUp() override
    {
        // mkdir makes one level at a time, so each parent comes before its child.
        for (const char* dir : {"/var", "/var/opt", "/var/opt/lib", "/var/opt/lib/print_filters"})
            ::mkdir(NPlatform::Path(dir).c_str(), 0755);
    }
    void AddFilter(const std::string& file) const
    {
        // The name is appended without a separator, so the directory constant has to end with one.
        m_sandbox.WriteFile(std::string(CPrinter::s_cszFilterDirectory) + file, "filter");
    }
    static std::string Link()
    {
        char target[512] = {};
        // readlink adds no terminating zero, so the string is built from the returned length. A
        // missing link gives -1 and so an empty result, while a link to a file that is gone still
        // gives its target.
        const ssize_t n = ::readlink(NPlatform::Path(CPrinter::s_cszSymlink).c_str(), target,
                                     sizeof target - 1);
        return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    }
    static std::string Target(const std::string& file)
    {
        // Already mapped into the sandbox, because the link holds the real path; AddFilter passes
        // the fixed path to the sandbox instead.
        return NPlatform::Path(CPrinter::s_cszFilterDirectory) + file;
    }
    void SetLink(const std::string& file) const
    {
        // symlink does not need its target to exist, which lets a test link to a missing filter,
        // but it fails if the link is already there, so call this once per test.
        ASSERT_EQ(::symlink(Target(file).c_str(), NPlatform::Path(CPrinter::s_cszSymlink).c_str()),
                  0);
    }
};

TEST_F(PrinterDriverTest, NoFiltersReportsAndLeavesTheLink)
{
    SetLink("gone");
    // The ESCAPE only ends the wait on the message. The editor still returns eKeyEnter, having had
    // no filter to offer.
    m_screen.Type("{ESC}");
    EXPECT_EQ(m_console.EditPrinterDriver("Printer?"), eKeyEnter);
    EXPECT_EQ(m_screen.Prompts().front(), "SYS_ERR: No printer");
    EXPECT_EQ(Link(), Target("gone"));
    EXPECT_EQ(m_screen.Buzzes(), 0);
}

TEST_F(PrinterDriverTest, NoLinkOffersTheFirstFilterAndEnterSetsIt)
{
    AddFilter("HP\\LaserJet");
    m_screen.Type("{ESC}");  // takes the message away
    m_screen.Type("{ENTER}");
    EXPECT_EQ(m_console.EditPrinterDriver("Printer?"), eKeyEnter);
    EXPECT_EQ(m_screen.m_aszPrompts.front(), "SYS_ERR: Printer");
    EXPECT_EQ(m_screen.m_aszValues.back(), "HP/LaserJet");
    EXPECT_EQ(Link(), Target("HP\\LaserJet")) << "a '/' of the name is a '\\' of the file";
}

TEST_F(PrinterDriverTest, NextStepsEscapeLeavesTheLink)
{
    AddFilter("a");
    AddFilter("b");
    SetLink("b");
    // The listing order is taken from the printer object rather than assumed, so the test holds
    // whichever of the two filters comes first.
    const std::list<std::string> drivers = CPrinter().GetDrivers();
    ASSERT_EQ(drivers.size(), 2u);
    m_screen.Type("{NEXT}{NEXT}{NEXT}{ESC}");
    EXPECT_EQ(m_console.EditPrinterDriver("Printer?"), eKeyEscape);
    const std::string other = drivers.front() == "b" ? drivers.back() : drivers.front();
    // The walk starts at the linked filter, not at the first one listed, and wraps after two.
    EXPECT_EQ(m_screen.m_aszValues, (std::vector<std::string>{"b", other, "b", other}));
    EXPECT_EQ(Link(), Target("b"));

    // FINISH stores the choice just as ENTER does, so the link moves to the other filter.
    m_screen.Type("{NEXT}{FINISH}");
    EXPECT_EQ(m_console.EditPrinterDriver("Printer?"), eKeyFinish);
    EXPECT_EQ(Link(), Target(other));
    // The job object leaves no spool file behind.
    EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
}

TEST_F(PrinterDriverTest, FailedLinkIsReportedNotDone)
{
    AddFilter("a");
    SetLink("a");
    AddFilter("b");
    // The filter goes away while it is offered: the link cannot be made.
    m_screen.Type("{NEXT}");
    m_screen.At(100, [this] {
        const std::string shown = Line(2);
        std::remove(Target(shown).c_str());
    });
    m_screen.Type("{ENTER}", 100);
    // Ends the wait on the error message. The edit then returns eKeyNone, and the old link to "a"
    // is still in place.
    m_screen.Type("{ESC}", 200);
    EXPECT_EQ(m_console.EditPrinterDriver("Printer?"), eKeyNone);
    EXPECT_EQ(m_screen.m_aszPrompts.back(), "SYS_ERR: Printer");
    EXPECT_EQ(Link(), Target("a"));
}

}  // namespace
