#include "reports/report_text.h"
#include "foundation/units.h"
#include "support/comma_locale.h"
#include "support/unit_choices.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Xs(std::size_t n) { return std::string(n, 'x'); }

TEST(ReportText, BlanksColumnsAndPadding)
{
    EXPECT_EQ(Space(-5), "");
    EXPECT_EQ(Space(0), "");
    EXPECT_EQ(Space(3), "   ");
    EXPECT_EQ(Space(-2147483647 - 1), "");

    struct SCase {
        std::size_t leftLength;
        std::string expected;
    };
    SCase const cases[] = {
        {0, Blanks(40) + "R"},
        {39, Xs(39) + " R"},
        {40, Xs(40) + "R"},
        {45, Xs(45) + "R"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(TwoColumn(Xs(c.leftLength), "R"), c.expected) << c.leftLength;
    }

    EXPECT_EQ(Pad("abc", 5), "abc  ");
    EXPECT_EQ(Pad("abcdef", 5), "abcdef");
    EXPECT_EQ(Pad("abc", -4), "abc");
    EXPECT_EQ(Pad("", 20), Blanks(20));
}

TEST(ReportText, CentringNeverGoesNegative)
{
    struct SCase {
        std::size_t length;
        std::size_t blanks;
    };
    // 37 - length/2 blanks; a text past 74 characters starts in column 1.
    SCase const cases[] = {{0, 37}, {20, 27}, {21, 27}, {74, 0}, {75, 0}, {300, 0}};
    for (auto const& c : cases) {
        EXPECT_EQ(Centered(Xs(c.length)), Blanks(c.blanks) + Xs(c.length)) << c.length;
    }
    // The page line of page 10 ends in column 76.
    EXPECT_EQ(RightAligned("Page 10"), Blanks(69) + "Page 10");
    EXPECT_EQ(RightAligned(Xs(80)), Xs(80));
}

TEST(ReportText, TokensAreReplacedCentredOverTheirPlace)
{
    struct SCase {
        std::string text, token, replacement, expected;
    };
    SCase const cases[] = {
        // A longer replacement starts one column left of the token.
        {"  P1 [P]  ", "[P]", "psig", "  P1psig  "},
        {"  P1 [P]  ", "[P]", "kPag", "  P1kPag  "},
        // Same length: exactly the token's columns.
        {"   [V]   ", "[V]", "cm3", "   cm3   "},
        {"   [V]   ", "[V]", "in3", "   in3   "},
        // Every occurrence, each one column left of its token.
        {" [P] [P] ", "[P]", "psig", "psigpsig "},
        // Shorter: centred inside the token's place.
        {" [LONG] ", "[LONG]", "ab", "   ab   "},
        // At the very start the longer text begins in column 1 and lengthens past the end.
        {"[P]", "[P]", "psig", "psig"},
        {"[P] x", "[P]", "psig", "psigx"},
        {"x [P]", "[P]", "psig", "xpsig"},
        {"ab[P]", "[P]", "a[P]b", "aa[P]b"},
        {"no token", "[P]", "psig", "no token"},
        {"text", "", "psig", "text"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(SubstituteCentered(c.text, c.token, c.replacement), c.expected)
            << '"' << c.text << "\" " << c.token << " -> " << c.replacement;
    }
}

TEST(ReportText, HeadingUnitsFollowTheSelections)
{
    CUnitChoices choices;
    std::string const heading = "  Cycle    P1 [P]      Volume [V]\n";
    EXPECT_EQ(FillInUnits(heading), "  Cycle    P1psig      Volume cm3\n");
    choices.m_ePressureUnit = NNamedValues::ePressureUnitKPag;
    choices.m_eSampleSizeUnit = NNamedValues::eSampleSizeUnitIn;
    EXPECT_EQ(FillInUnits(heading), "  Cycle    P1kPag      Volume in3\n");
}

TEST(ReportText, RecordFieldsInTheDefaultFormUnderAnyLocale)
{
    auto check = [] {
        EXPECT_EQ(Line(0.5), "0.5\r\n");
        EXPECT_EQ(Line(12.345678), "12.3457\r\n");
        EXPECT_EQ(Line(0.00001), "1e-05\r\n");
        EXPECT_EQ(Line(1234567.0), "1.23457e+06\r\n");
        EXPECT_EQ(Line(-1234567), "-1234567\r\n");
        EXPECT_EQ(Column(0.5), "0.5, ");
        EXPECT_EQ(Column(1234567.0), "1.23457e+06, ");
    };
    check();
    {
        CGlobalLocale comma(CommaLocale());
        check();
    }
    // The target's own flags leave the field as it is.
    std::ostringstream target;
    target << std::fixed << std::setprecision(1) << std::setw(12);
    target << Line(12.345678);
    EXPECT_EQ(target.str(), "   12.3457\r\n");

    // Quotes inside the text stay as they are.
    EXPECT_EQ(Quote("a\"b", true), "\"a\"b\"\r\n");
    EXPECT_EQ(Quote("", false), "\"\", ");
}

// Values are rounded before their sign is written: a zero is never "-0".
TEST(ReportText, NumbersRoundingToZeroPrintUnsigned)
{
    const struct {
        double m_dValue;
        const char* m_szFixed;
        const char* m_szRecord;
    } cases[] = {
        {-0.00001, " 0.0000", "-1e-05"},
        {-0.00004999, " 0.0000", "-4.999e-05"},
        // The binary value lies a little beyond the half: it rounds away from zero.
        {-0.00005, "-0.0001", "-5e-05"},
        {-0.0, " 0.0000", "0"},
        {0.00001, " 0.0000", "1e-05"},
        {-0.5, "-0.5000", "-0.5"},
        {-999.99999, "-1000.0000", "-1000"},
        {-std::numeric_limits<double>::infinity(), "   -inf", "-inf"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.m_dValue);
        EXPECT_EQ(DDensity(row.m_dValue).GetValueString(false, 0), row.m_szFixed);
        EXPECT_EQ(NumberText(row.m_dValue), row.m_szRecord);
    }
    EXPECT_EQ(DDensity(-0.000001).GetValueString(false, 1), " 0.00000");
    EXPECT_EQ(DCm3Volume(-0.00001).GetValueString(false, 0), "  0.0000");
}

TEST(ReportText, InsertNumbers)
{
    struct SCase {
        int insert, number;
    };
    SCase const cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {-1, 0}};
    for (auto const& c : cases) {
        EXPECT_EQ(InsertNumber(c.insert), c.number) << c.insert;
    }
}

}  // namespace
