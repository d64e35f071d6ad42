// The value editors of the controller console over a scripted console, in virtual time:
// numbers in either unit, texts, dates, times, display-only entries.

#include "frame/controller_console.h"

#include "foundation/units.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/scripted_console.h"
#include "support/unit_choices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using NPlatform::Host::RecordedPauseLengths;

namespace {

// Held at compile time: a change that let a plain string or an EValue satisfy the concept would
// stop the build.
static_assert(!NValueEntry::CEntryValue<std::string>);
static_assert(!NValueEntry::CEntryValue<NNamedValues::EValue>);

// Brings a text to the full width in which the scripted console returns its lines. A longer text
// is cut to the width, so an expectation that is too long would be compared without its end.
std::string Pad(const std::string& text, std::size_t width = 20)
{
    std::string line = text;
    line.resize(width, ' ');
    return line;
}

constexpr const char* cszOutOfRange = "USR_ERR:Out of range";

class EntryTest : public ::testing::Test {
protected:
    // Recorded print jobs belong to the process and not to one test, so each test starts with an
    // empty list; the print-screen test counts on finding exactly one.
    EntryTest() { NPlatform::Host::ClearRecordedPrintJobs(); }

    CSandbox m_sandbox;
    NPlatform::Host::CVirtualTime m_time;
    CUnitChoices m_units;
    CScriptedConsole m_screen;
    // Declared after m_screen because it is built with a pointer to it; destruction in reverse
    // order keeps that pointer good throughout.
    CControllerConsole m_console{&m_screen};
};

// What an entry left behind.
struct SOutcome {
    EKeyCode m_eKey;
    std::string m_szLine1;
    std::string m_szLine2;
    int m_iCursor;
    int m_iBuzzes;
};

// Queues the whole key script before calling Edit, which then runs until some key ends the entry
// or an error message has been shown. Lines, cursor and beeps are read afterwards, so they show
// what the editor left behind. One template serves numbers, counts, texts, dates and times.
template <class V>
SOutcome RunEntry(CScriptedConsole& screen, CControllerConsole& console, V* value,
                  const std::string& keys, bool displayOnly = false)
{
    screen.Type(keys);
    SOutcome outcome;
    outcome.m_eKey = console.Edit("Prompt:", value, displayOnly);
    outcome.m_szLine1 = screen.Line(1);
    outcome.m_szLine2 = screen.Line(2);
    outcome.m_iCursor = console.GetCursorPosition();
    outcome.m_iBuzzes = screen.Buzzes();
    // Keys left over would mean that the entry ended earlier than the script intended.
    EXPECT_FALSE(screen.KeysLeft()) << keys;
    return outcome;
}

enum EQuantity { eMass, ePressure, eLength, eExpansionVolume, eTwoDecimals };

std::unique_ptr<TFormattedValue<double>> MakeQuantity(EQuantity quantity, double value)
{
    switch (quantity) {
    case eMass: return std::make_unique<DMass>(value);
    case ePressure: return std::make_unique<DPressure>(value);
    case eLength: return std::make_unique<DLength>(value);
    case eExpansionVolume: return std::make_unique<DExpansionVolume>(value);
    // Leaves the switch for the plain value below: no unit, limits 0 to 100, width 6 and 2
    // decimals. With no default label, a compiler can warn about a newly added quantity.
    case eTwoDecimals: break;
    }
    return std::make_unique<TFormattedValue<double>>(value, 0.0, 100.0, 6, 2, std::string());
}

struct SNumberCase {
    const char* m_szName;
    EQuantity m_eQuantity;
    // Always in the primary unit, like m_dStored, even when the case shows and types the alternate
    // one: 1 cm starts as 0.3937 in, and a typed 2 in is stored as 5.08.
    double m_dStart;
    bool m_fAlternateUnit;  // kPag or inches
    const char* m_szKeys;
    const char* m_szShownAtStart;
    const char* m_szLine1;  // after the entry; the prompt unless a message came
    const char* m_szLine2;
    double m_dStored;
    // Needed for entries that must not write at all. Had the untouched 134.45 kPag been converted
    // back, it would give about 19.5003 psig instead of 19.5, so a small tolerance must not hide
    // it.
    bool m_fExact;  // the value must be left exactly as it was
    EKeyCode m_eKey;
    // Column of the next character, counted from 1: after a typed 7 it is 2, and untouched or
    // cleared entries leave 1. It is 0 when nothing more can be typed, or when an error message
    // has taken over.
    int m_iCursor;
    int m_iBuzzes;
};

// GoogleTest finds this by argument type and prints the case's name in a failure report instead of
// the raw bytes of the struct.
void PrintTo(const SNumberCase& c, std::ostream* os) { *os << c.m_szName; }

class NumberEntryTest : public EntryTest, public ::testing::WithParamInterface<SNumberCase> {};

TEST_P(NumberEntryTest, Entry)
{
    const SNumberCase& c = GetParam();
    // The units are chosen before the value is shown, as the text, the typed number and the limits
    // all follow them.
    if (c.m_fAlternateUnit) {
        m_units.m_ePressureUnit = NNamedValues::ePressureUnitKPag;
        m_units.m_eSampleSizeUnit = NNamedValues::eSampleSizeUnitIn;
    }
    const std::unique_ptr<TFormattedValue<double>> value = MakeQuantity(c.m_eQuantity, c.m_dStart);
    // A step at time 0 runs inside Edit, before the first key is handled, and sees the value as it
    // was first shown.
    m_screen.At(0, [&] { EXPECT_EQ(m_screen.Line(2), Pad(c.m_szShownAtStart)); });

    const SOutcome outcome = RunEntry(m_screen, m_console, value.get(), c.m_szKeys);

    EXPECT_EQ(outcome.m_eKey, c.m_eKey);
    EXPECT_EQ(outcome.m_szLine1, Pad(c.m_szLine1));
    EXPECT_EQ(outcome.m_szLine2, Pad(c.m_szLine2));
    // Typed values go through text and perhaps a unit conversion, so they get a tolerance; values
    // that must be kept are compared bit for bit.
    if (c.m_fExact)
        EXPECT_EQ(value->m_tValue, c.m_dStored);
    else
        EXPECT_NEAR(value->m_tValue, c.m_dStored, 1e-9);
    EXPECT_EQ(outcome.m_iCursor, c.m_iCursor);
    EXPECT_EQ(outcome.m_iBuzzes, c.m_iBuzzes);
}

// The outcomes follow from editing the shown text. Two NEXT keys take " 12.5000" to " 12.50", and
// a 3 makes it " 12.503" with the cursor on column 8. With two decimals, "3.456" stops at 3.45 and
// the 6 beeps; BACKSPACE opens the entry again, so 3.45 can become 3.47. In a width of 6 the
// seventh digit beeps, and 123456 then fails the limit of 100. The range message itself adds no
// beep. An empty entry accepted with ENTER keeps the old number.
const SNumberCase s_asNumberCases[] = {
    // Typing replaces the shown value; the unit text stays.
    {"TypedMass", eMass, 12.5, false, "7{ENTER}", " 12.5000 g", "Prompt:", "7        g", 7.0,
     false, eKeyEnter, 2, 0},
    {"FinishStores", eMass, 12.5, false, "7{FINISH}", " 12.5000 g", "Prompt:", "7        g", 7.0,
     false, eKeyFinish, 2, 0},
    {"EscapeKeeps", eMass, 12.5, false, "7{ESC}", " 12.5000 g", "Prompt:", "7        g", 12.5,
     true, eKeyEscape, 2, 0},
    {"LeadingPoint", eMass, 12.5, false, ".5{ENTER}", " 12.5000 g", "Prompt:", ".5       g", 0.5,
     false, eKeyEnter, 3, 0},
    {"ClearThenEnterKeeps", eMass, 12.5, false, "{CLEAR}{ENTER}", " 12.5000 g", "Prompt:",
     "         g", 12.5, true, eKeyEnter, 1, 0},
    {"RefusedFirstKeyClears", eMass, 12.5, false, "a{ESC}", " 12.5000 g", "Prompt:",
     "         g", 12.5, true, eKeyEscape, 1, 1},
    // BACKSPACE or NEXT first edits the shown value from its end.
    {"BackspaceFirst", eMass, 12.5, false, "{BS}{ENTER}", " 12.5000 g", "Prompt:",
     " 12.500  g", 12.5, false, eKeyEnter, 8, 0},
    {"NextDeletes", eMass, 12.5, false, "{NEXT}{NEXT}3{ENTER}", " 12.5000 g", "Prompt:",
     " 12.503  g", 12.503, false, eKeyEnter, 8, 0},
    {"DeleteKeyDeletes", eMass, 12.5, false, "4{DEL}9{ENTER}", " 12.5000 g", "Prompt:",
     "9        g", 9.0, false, eKeyEnter, 2, 0},
    {"DeletingPastTheStartIsQuiet", eMass, 12.5, false, "4{BS}{BS}{ENTER}", " 12.5000 g",
     "Prompt:", "         g", 12.5, true, eKeyEnter, 1, 0},
    // Precision 2: one decimal point, then two digits close the entry.
    {"SecondPointBeeps", eTwoDecimals, 50, false, "3..{ENTER}", " 50.00", "Prompt:", "3.", 3.0,
     false, eKeyEnter, 3, 1},
    {"TwoDecimalsCloseTheEntry", eTwoDecimals, 50, false, "3.456{ENTER}", " 50.00", "Prompt:",
     "3.45", 3.45, false, eKeyEnter, 0, 1},
    {"BackspaceReopensAClosedEntry", eTwoDecimals, 50, false, "3.45{BS}7{ENTER}", " 50.00",
     "Prompt:", "3.47", 3.47, false, eKeyEnter, 0, 0},
    {"DeletedPointCanBeTypedAgain", eTwoDecimals, 50, false, "3.{BS}.5{ENTER}", " 50.00",
     "Prompt:", "3.5", 3.5, false, eKeyEnter, 4, 0},
    {"EntryFullAtItsWidth", eTwoDecimals, 50, false, "1234567{ENTER}", " 50.00", cszOutOfRange,
     "  0.00 -> 100.00", 50, true, eKeyNone, 0, 1},
    {"MassOutOfRange", eMass, 12.5, false, "20000{ENTER}", " 12.5000 g", cszOutOfRange,
     "  0.0000 -> 10000.00", 12.5, true, eKeyNone, 0, 0},
    // The alternate units: shown, typed and limited in them, stored in the primary unit.
    {"KPagShown", ePressure, 10, true, "{ESC}", " 68.95 kPag", "Prompt:", " 68.95 kPag", 10,
     true, eKeyEscape, 1, 0},
    {"KPagStoredInPsig", ePressure, 10, true, "100{ENTER}", " 68.95 kPag", "Prompt:",
     "100    kPag", 100 / NUnits::cdKPaPerPsi, false, eKeyEnter, 4, 0},
    {"KPagOutOfRange", ePressure, 10, true, "140{ENTER}", " 68.95 kPag", cszOutOfRange,
     "  0.00 -> 136.86", 10, true, eKeyNone, 0, 0},
    {"InchesStoredInCm", eLength, 1, true, "2{ENTER}", "0.3937 in", "Prompt:", "2      in", 5.08,
     false, eKeyEnter, 2, 0},
    {"InchesOutOfRange", eLength, 1, true, "4{ENTER}", "0.3937 in", cszOutOfRange,
     "0.0000 -> 3.9370", 1, true, eKeyNone, 0, 0},
    // Untouched entries keep the value exactly, not as shown.
    {"UntouchedMassKeepsItsDigits", eMass, 0.123456, false, "{ENTER}", "  0.1235 g", "Prompt:",
     "  0.1235 g", 0.123456, true, eKeyEnter, 1, 0},
    {"UntouchedKPagIsNotConvertedBack", ePressure, 19.5, true, "{FINISH}", "134.45 kPag",
     "Prompt:", "134.45 kPag", 19.5, true, eKeyFinish, 1, 0},
    {"UntouchedExpansionVolumeStaysOffNominal", eExpansionVolume, 5.00003, false, "{ENTER}",
     "  5.0000 cm3", "Prompt:", "  5.0000 cm3", 5.00003, true, eKeyEnter, 1, 0},
    // The limits are the effective ones: the expansion volume has a class-wide minimum of its own.
    {"ExpansionVolumeBelowItsOwnMinimum", eExpansionVolume, 5, false, ".4{ENTER}",
     "  5.0000 cm3", cszOutOfRange, "  0.5000 -> 999.0000", 5, true, eKeyNone, 0, 0},
    {"UntouchedOutOfRangeIsRefused", eMass, 20000, false, "{ENTER}", "20000.0000 g",
     cszOutOfRange, "  0.0000 -> 10000.00", 20000, true, eKeyNone, 0, 0},
};

// GoogleTest builds the test names from this, so each case name has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NumberEntryTest, ::testing::ValuesIn(s_asNumberCases),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(EntryTest, AnErrorIsShownForFiveSecondsOrUntilAKey)
{
    DMass mass(12.5);
    m_screen.Type("20000{ENTER}");
    // ENTER on a refused value returns eKeyNone and no error code; the caller learns no more than
    // that nothing was accepted.
    EXPECT_EQ(m_console.Edit("Mass:", &mass, false), eKeyNone);
    // Five keys, each followed by the editor's pause, then the message's 5 s.
    std::vector<std::uint64_t> expected(5, 200000);
    // The message waits in slices, 25 times 200000 microseconds being 5 s, so that a key can end
    // it early. ENTER itself adds no pause.
    expected.insert(expected.end(), 25, 200000);
    EXPECT_EQ(RecordedPauseLengths(), expected);
    EXPECT_EQ(m_screen.Buzzes(), 0);

    // The record keeps growing over calls, so it is cleared to let the second entry be compared on
    // its own.
    NPlatform::Host::ClearRecordedPauses();
    m_screen.Type("20000{ENTER}{ESC}");
    EXPECT_EQ(m_console.Edit("Mass:", &mass, false), eKeyNone);
    // ESC is already waiting when the message appears, so the message ends before its first pause
    // and just the five digits' pauses remain.
    EXPECT_EQ(RecordedPauseLengths(), std::vector<std::uint64_t>(5, 200000));
    // The key that ends the message is used up by it and does not reach the next entry.
    EXPECT_FALSE(m_screen.KeysLeft());
}

TEST_F(EntryTest, EachHandledKeyIsFollowedByAPause)
{
    DMass mass(12.5);
    m_screen.Type("7", 0);
    // The pause after 7 ends at 200 ms. Polls at 200, 400, 600 and 800 ms find no key and pause
    // again, and the one at 1000 ms takes ENTER, which makes five pauses in all.
    m_screen.Type("{ENTER}", 1000);
    EXPECT_EQ(m_console.Edit("Mass:", &mass, false), eKeyEnter);
    // The key, then four empty polls.
    EXPECT_EQ(RecordedPauseLengths(), std::vector<std::uint64_t>(5, 200000));
    EXPECT_EQ(m_screen.Line(1), Pad("Mass:"));
}

struct SIntCase {
    const char* m_szName;
    const char* m_szKeys;
    const char* m_szLine1;
    const char* m_szLine2;
    int m_iStored;
    EKeyCode m_eKey;
    int m_iBuzzes;
};

void PrintTo(const SIntCase& c, std::ostream* os) { *os << c.m_szName; }

class IntEntryTest : public EntryTest, public ::testing::WithParamInterface<SIntCase> {};

TEST_P(IntEntryTest, Cycles)
{
    const SIntCase& c = GetParam();
    // A count of this type is three digits wide with limits 1 to 999, as the cases show: the 4 of
    // "1234" is refused with a beep and 123 is stored, while 0 is typed without one but refused at
    // ENTER.
    ICycleCount cycles(5);
    const SOutcome outcome = RunEntry(m_screen, m_console, &cycles, c.m_szKeys);
    EXPECT_EQ(outcome.m_eKey, c.m_eKey);
    EXPECT_EQ(outcome.m_szLine1, Pad(c.m_szLine1));
    EXPECT_EQ(outcome.m_szLine2, Pad(c.m_szLine2));
    // Checked in every case: an entry that is refused, or empty when accepted, must leave the
    // starting 5 in place.
    EXPECT_EQ(cycles.m_tValue, c.m_iStored);
    EXPECT_EQ(outcome.m_iBuzzes, c.m_iBuzzes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntEntryTest,
    ::testing::Values(SIntCase{"Typed", "12{ENTER}", "Prompt:", "12", 12, eKeyEnter, 0},
                      SIntCase{"Untouched", "{ENTER}", "Prompt:", "  5", 5, eKeyEnter, 0},
                      SIntCase{"ZeroIsOutOfRange", "0{ENTER}", cszOutOfRange, "  1 -> 999", 5,
                               eKeyNone, 0},
                      SIntCase{"PointBeeps", ".{ENTER}", "Prompt:", "", 5, eKeyEnter, 1},
                      SIntCase{"FullAfterThreeDigits", "1234{ENTER}", "Prompt:", "123", 123,
                               eKeyEnter, 1}),
    [](const auto& info) { return std::string(info.param.m_szName); });

struct STextCase {
    const char* m_szName;
    // The largest number of characters the entry takes; with 0 the 20 columns of the window are
    // the limit.
    int m_iWidth;
    // The character that a typed '.' becomes: with '-' the keys A.B.C give A-B-C, and with '.' an
    // address keeps its points.
    char m_chEntry;
    const char* m_szStart;
    const char* m_szKeys;
    // The stored text is blank-filled to 20 columns even where the width is 15, so the expected
    // texts end in blanks.
    const char* m_szStored;
    int m_iBuzzes;
};

void PrintTo(const STextCase& c, std::ostream* os) { *os << c.m_szName; }

class TextEntryTest : public EntryTest, public ::testing::WithParamInterface<STextCase> {};

TEST_P(TextEntryTest, Entry)
{
    const STextCase& c = GetParam();
    TFormattedValue<std::string> text(c.m_szStart, c.m_iWidth, 0, c.m_chEntry);
    const SOutcome outcome = RunEntry(m_screen, m_console, &text, c.m_szKeys);
    EXPECT_EQ(outcome.m_eKey, eKeyEnter);
    EXPECT_EQ(text.m_tValue, c.m_szStored);
    EXPECT_EQ(outcome.m_iBuzzes, c.m_iBuzzes);
}

// In RefusedBytes each of the five codes between x and y beeps and leaves no gap, so the text is
// "xy". A twenty-first letter is refused in the same way. Without a first typed character the old
// text stays open for editing: two BACKSPACE keys turn "Sample" into "Samp", and the x is added
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEntryTest,
    ::testing::Values(
        STextCase{"DescriptionPadded", 20, '-', "old", "AB{ENTER}", "AB                  ", 0},
        STextCase{"DescriptionPointIsDash", 20, '-', "", "A.B.C{ENTER}", "A-B-C               ",
                  0},
        STextCase{"AddressPointAfterAPoint", 15, '.', "", "10.0.0.1{ENTER}",
                  "10.0.0.1            ", 0},
        STextCase{"AnyPrintableCharacter", 20, '-', "", "a Z~!{ENTER}", "a Z~!               ",
                  0},
        // Control codes, delete's neighbours and bytes from 128 up are refused.
        STextCase{"RefusedBytes", 20, '-', "", "x{1}{31}{128}{233}{141}y{ENTER}",
                  "xy                  ", 5},
        STextCase{"TwentyCharactersStayTwenty", 20, '-', "", "abcdefghijklmnopqrstu{ENTER}",
                  "abcdefghijklmnopqrst", 1},
        STextCase{"NoWidthStopsAtTheWindow", 0, '-', "", "abcdefghijklmnopqrstu{ENTER}",
                  "abcdefghijklmnopqrst", 1},
        STextCase{"UntouchedKeepsTheText", 20, '-', "Sample  ", "{ENTER}",
                  "Sample              ", 0},
        STextCase{"BackspaceEditsTheEnd", 20, '-', "Sample", "{BS}{BS}x{ENTER}",
                  "Sampx               ", 0}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(EntryTest, TheTextTemplateIsNotCaptured)
{
    // A description's '.' types '-' only in text mode, which only the text editor sets.
    SZDescription description("x");
    m_screen.Type("1.2{ENTER}");
    EXPECT_EQ(m_console.Edit("Description:", &description, false), eKeyEnter);
    EXPECT_EQ(description.m_tValue, Pad("1-2"));
}

TEST_F(EntryTest, ALongEntryScrollsInItsWindow)
{
    SZEMailAddress address;
    std::string typed;
    // Letters in a cycle of 26 differ between neighbouring positions, so a window shifted by one
    // column would be noticed.
    for (int i = 0; i < 320; ++i) typed += static_cast<char>('a' + i % 26);
    // The z comes after 320 characters, which fill the entry, so it is refused; the BACKSPACE then
    // removes the 320th character and not the z.
    m_screen.Type(typed + "z{BS}{ENTER}");
    // Key k is taken at 200 k ms; a step at that time sees the first k keys typed.
    m_screen.At(200 * 19, [&] {
        // The screen counts its columns from 0: after 19 characters the cursor stands on the last
        // of the 20, and nothing has scrolled yet.
        EXPECT_EQ(m_screen.CursorColumn(), 19u);
        EXPECT_EQ(m_screen.Line(2), Pad(typed.substr(0, 19)));
    });
    m_screen.At(200 * 20, [&] {
        EXPECT_TRUE(m_screen.CursorVisible());
        EXPECT_EQ(m_screen.CursorColumn(), 19u);
        // With 20 characters the cursor needs a column of its own, so the window moves on by one:
        // characters 1 to 19, then a blank.
        EXPECT_EQ(m_screen.Line(2), typed.substr(1, 19) + " ");
    });
    m_screen.At(200 * 25, [&] {
        EXPECT_EQ(m_screen.CursorColumn(), 19u);
        // The console counts columns from 1 and stops at 20 here, while the text goes on scrolling
        // beneath the cursor.
        EXPECT_EQ(m_console.GetCursorPosition(), 20);
        EXPECT_EQ(m_screen.Line(2), typed.substr(6, 19) + " ");
    });
    m_screen.At(200 * 320, [&] {
        // The entry is full, so no cursor is shown and its column goes back to text: the last 20
        // characters are visible, and the stored line holds all 320.
        EXPECT_FALSE(m_screen.CursorVisible());
        EXPECT_EQ(m_screen.Line(2), typed.substr(300, 20));
        EXPECT_EQ(m_console.GetStoredLine(CControllerConsole::eLine2), typed);
    });
    // By now the refused z and the BACKSPACE have both been handled: 319 characters remain and the
    // cursor is back in the last column.
    m_screen.At(200 * 322, [&] {
        EXPECT_TRUE(m_screen.CursorVisible());
        EXPECT_EQ(m_screen.CursorColumn(), 19u);
        EXPECT_EQ(m_screen.Line(2), typed.substr(300, 19) + " ");
    });

    EXPECT_EQ(m_console.Edit("E-Mail:", &address, false), eKeyEnter);
    EXPECT_EQ(m_screen.Buzzes(), 1);  // the 321st character
    // The deleted last character leaves a blank behind, so the stored text keeps its length of
    // 320.
    EXPECT_EQ(address.m_tValue, typed.substr(0, 319) + " ");
}

TEST_F(EntryTest, BackspaceInAnEmptyEntry)
{
    // Column 1 of an empty entry: nothing to blank, no beep.
    SZDescription description;
    m_screen.Type("{BS}{ENTER}");
    EXPECT_EQ(m_console.Edit("Description:", &description, false), eKeyEnter);
    EXPECT_EQ(m_screen.Buzzes(), 0);

    // No cursor (display-only) and nothing shown: the column ends at 0 and it beeps.
    m_screen.Type("{BS}{ENTER}");
    EXPECT_EQ(m_console.Edit("Description:", &description, true), eKeyEnter);
    EXPECT_EQ(m_screen.Buzzes(), 1);
}

struct SDateTimeCase {
    const char* m_szName;
    bool m_fDate;
    const char* m_szKeys;
    const char* m_szShown;   // line 2 before the entry is accepted
    const char* m_szLine1;   // after
    // A refused date or time leaves the starting value, so here these cases expect 15/06/25 or
    // 08:05:00 again.
    const char* m_szStored;  // the value's text after the entry
    EKeyCode m_eKey;
    // Column 1 is where an untouched entry leaves the cursor; typing, or an error message, moves
    // it away.
    bool m_fCursorAtOne;
};

void PrintTo(const SDateTimeCase& c, std::ostream* os) { *os << c.m_szName; }

class DateTimeEntryTest : public EntryTest,
                          public ::testing::WithParamInterface<SDateTimeCase> {};

TEST_P(DateTimeEntryTest, Entry)
{
    const SDateTimeCase& c = GetParam();
    TFormattedValue<CDate> date(CDate("15/06/25"));
    TFormattedValue<CTime> time(CTime(8, 5, 0));
    // A name in braces counts as one key, so "1.3.26{ENTER}" has 7 and the step runs at 1200 ms,
    // after the six typed characters and before ENTER. A case needs at least one key, or the
    // subtraction would wrap round.
    const std::size_t keys = ParseKeys(c.m_szKeys).size();
    m_screen.At(200 * static_cast<std::uint32_t>(keys - 1),
                [&] { EXPECT_EQ(m_screen.Line(2), Pad(c.m_szShown)); });
    // Both values exist, but just the one the case names is edited and checked.
    const SOutcome outcome = c.m_fDate ? RunEntry(m_screen, m_console, &date, c.m_szKeys)
                                       : RunEntry(m_screen, m_console, &time, c.m_szKeys);
    EXPECT_EQ(outcome.m_eKey, c.m_eKey);
    EXPECT_EQ(outcome.m_szLine1, Pad(c.m_szLine1));
    EXPECT_EQ(c.m_fDate ? date.GetValueString() : time.GetValueString(), c.m_szStored);
    EXPECT_EQ(outcome.m_iCursor == 1, c.m_fCursorAtOne);
    EXPECT_EQ(outcome.m_iBuzzes, 0);
}

// Short forms are completed when accepted: 1.3.26 is stored as 01/03/26, and 9.30 as 09:30:00. A
// date needs its year, the day must exist in its month, and minute 60 and hour 24 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeEntryTest,
    ::testing::Values(
        SDateTimeCase{"DateUntouched", true, "{ENTER}", "15/06/25", "Prompt:", "15/06/25",
                      eKeyEnter, true},
        SDateTimeCase{"DatePointIsSlash", true, "1.3.26{ENTER}", "1/3/26", "Prompt:",
                      "01/03/26", eKeyEnter, false},
        SDateTimeCase{"DateOfFebruary31", true, "31.02.26{ENTER}", "31/02/26",
                      "USR_ERR:Invalid Date", "15/06/25", eKeyNone, false},
        SDateTimeCase{"DateWithoutYear", true, "1.3{ENTER}", "1/3", "USR_ERR:Invalid Date",
                      "15/06/25", eKeyNone, false},
        SDateTimeCase{"TimeUntouched", false, "{FINISH}", "08:05:00", "Prompt:", "08:05:00",
                      eKeyFinish, true},
        SDateTimeCase{"TimePointIsColon", false, "9.30{ENTER}", "9:30", "Prompt:", "09:30:00",
                      eKeyEnter, false},
        SDateTimeCase{"TimeMinute60", false, "12.60.00{ENTER}", "12:60:00",
                      "USR_ERR:Invalid Time", "08:05:00", eKeyNone, false},
        SDateTimeCase{"TimeHour24", false, "24.00.00{ENTER}", "24:00:00",
                      "USR_ERR:Invalid Time", "08:05:00", eKeyNone, false}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(EntryTest, DisplayOnlyShowsNoCursorAndReturnsNext)
{
    DMass mass(12.5);
    // The cursor is switched on and moved first, so that finding it hidden shows that Edit did it.
    m_console.SetCursorPosition(4);
    m_console.ShowCursor();
    m_screen.Type("7.{1}{NEXT}");
    // In a display-only entry NEXT ends the entry, whereas in an editable number it deletes a
    // character.
    EXPECT_EQ(m_console.Edit("Mass:", &mass, true), eKeyNext);
    EXPECT_FALSE(m_screen.CursorVisible());
    EXPECT_EQ(m_screen.Line(2), Pad(" 12.5000 g"));
    EXPECT_EQ(mass.m_tValue, 12.5);
    // Ignored keys cost neither a beep nor a pause.
    EXPECT_EQ(m_screen.Buzzes(), 0);
    EXPECT_TRUE(RecordedPauseLengths().empty());
}

TEST_F(EntryTest, DisplayOnlyBackspaceAndClearStillChangeTheEntry)
{
    SZDescription description("ABC");
    // BACKSPACE takes the C and the x is ignored, so what ENTER stores is "AB".
    m_screen.Type("{BS}x{ENTER}");
    EXPECT_EQ(m_console.Edit("Assigned:", &description, true), eKeyEnter);
    EXPECT_EQ(description.m_tValue, Pad("AB"));

    m_screen.Type("{CLEAR}{ENTER}");
    EXPECT_EQ(m_console.Edit("Assigned:", &description, true), eKeyEnter);
    // A cleared text is stored as blanks, unlike a cleared number, which keeps its old value.
    EXPECT_EQ(description.m_tValue, Pad(""));
    EXPECT_EQ(m_screen.Buzzes(), 0);
}

TEST_F(EntryTest, AFrontEndCodeIsRefusedWithABeep)
{
    DMass mass(12.5);
    // Both codes beep. The first refused key also clears the shown value, so the 5 starts a new
    // number and is not added to the old one.
    m_screen.Type("{1}{142}5{ENTER}");
    EXPECT_EQ(m_console.Edit("Mass:", &mass, false), eKeyEnter);
    EXPECT_EQ(m_screen.Buzzes(), 2);
    EXPECT_EQ(mass.m_tValue, 5.0);
}

TEST_F(EntryTest, GetValueReadsTheNumberBeforeTheUnit)
{
    DMass mass(12.5);
    // ESC leaves the shown text standing in the console's entry line, and that is what GetValue
    // reads.
    m_screen.Type("{ESC}");
    m_console.Edit("Mass:", &mass, false);
    double number = -1;
    int integer = -1;
    EXPECT_TRUE(m_console.GetValue(&number));
    EXPECT_TRUE(m_console.GetValue(&integer));
    EXPECT_EQ(number, 12.5);
    // The integer form drops the decimals: 12.5 gives 12.
    EXPECT_EQ(integer, 12);
    m_console.ClearEntry();
    EXPECT_TRUE(m_console.EntryIsEmpty());
    EXPECT_FALSE(m_console.GetValue(&number));
    // With an empty entry GetValue returns false and leaves the caller's variable as it was.
    EXPECT_EQ(number, 12.5);
}

TEST_F(EntryTest, PrintScreenDuringAnEntryPrintsLineTwoAsStoredAndGoesOn)
{
    DMass mass(12.5);
    // PRTSC comes between the digit and ENTER, so the job has to catch the unfinished entry, and
    // the entry must still be accepted afterwards.
    m_screen.Type("7{PRTSC}{ENTER}");
    EXPECT_EQ(m_console.Edit("Mass:", &mass, false), eKeyEnter);
    EXPECT_EQ(mass.m_tValue, 7.0);
    const auto jobs = NPlatform::Host::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string& text = jobs[0].m_szContent;
    EXPECT_NE(text.find("\"Mass:               \"\r\n\"7        g          \"\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(m_screen.Buzzes(), 0);
}

}  // namespace
