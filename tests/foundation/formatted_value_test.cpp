/*
 * Checks a value that carries its limits, its number format and, for some quantities, a second
 * unit with its own format and conversion factor. Most tests build a pressure through MakePressure
 * and compare the displayed text with the expected one, blanks included. The unit is chosen by a
 * word that the value reaches through a pointer at every display, so that word is state shared
 * between the test and the value. Further tests read values back from streams, where malformed
 * input must leave the old value in place, and cover integers, named choices, dates and times.
 */
#include "foundation/formatted_value.h"
#include "foundation/named_values_mapper.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <sstream>
#include <string>

using NNamedValues::EValue;

namespace {

constexpr EValue ceKPag = NNamedValues::ePressureUnitKPag;
constexpr EValue cePsig = NNamedValues::ePressureUnitPsig;

// A pressure as the quantities build it: psig (6, 3) with kPag (6, 2) as alternate.
TFormattedValue<double> MakePressure(double value, EValue const* selected)
{
    // The result reads the unit through the pointer later on, so the word behind selected must
    // outlive it. The factor multiplies psig into kPag: 19.5 * 6.8947573 = 134.4478, shown as
    // 134.45 with two decimals.
    return TFormattedValue<double>(value, 0, 20, 6, 3, "psig", 6, 2, "kPag", 6.8947573, cePsig,
                                   selected);
}

}  // namespace

TEST(FormattedValue, ShowsInTheActiveUnitAndFormat)
{
    EValue eKPag = ceKPag;
    EValue ePsig = cePsig;
    // This id matches neither unit. The cases below show that a null pointer or the psig id gives
    // psig, while a word with a different id gives the alternate.
    EValue eOther = static_cast<EValue>(999);
    struct SCase {
        double m_dValue;
        EValue const* m_pSelected;
        bool m_fWithUnit;
        // Added to the precision of whichever format is active: kPag goes from 134.45 to 134.448
        // with one extra digit.
        int m_iExtraDigits;
        const char* m_szExpected;
    } const aCases[] = {
        {19.5, nullptr, true, 0, "19.500 psig"},
        {19.5, &ePsig, true, 0, "19.500 psig"},
        {19.5, &eKPag, true, 0, "134.45 kPag"},
        {19.5, &eOther, true, 0, "134.45 kPag"},
        {19.5, &ePsig, true, 1, "19.5000 psig"},
        {19.5, &eKPag, true, 1, "134.448 kPag"},
        {19.5, &eKPag, false, 0, "134.45"},
        {1234.5678, nullptr, false, 0, "1234.568"},
        {-0.25, nullptr, false, 0, "-0.250"},
        {0, nullptr, true, 0, " 0.000 psig"},
    };
    // Width 6 pads on the left, so 0 with three decimals is five characters and shows as " 0.000",
    // while 1234.568 is wider and is not cut.
    for (const SCase& c : aCases) {
        const TFormattedValue<double> pressure = MakePressure(c.m_dValue, c.m_pSelected);
        EXPECT_EQ(c.m_szExpected, pressure.GetValueString(c.m_fWithUnit, c.m_iExtraDigits))
            << c.m_dValue << " extra " << c.m_iExtraDigits;
    }
}

TEST(FormattedValue, FollowsTheUnitChoiceAtEveryDisplay)
{
    EValue eChoice = cePsig;
    const TFormattedValue<double> pressure = MakePressure(10, &eChoice);
    EXPECT_EQ("psig", pressure.GetUnit());
    EXPECT_DOUBLE_EQ(10, pressure.ConvertUnits(10));
    // Changing the word is enough; the const value is neither rebuilt nor told.
    eChoice = ceKPag;
    EXPECT_EQ("kPag", pressure.GetUnit());
    EXPECT_DOUBLE_EQ(68.947573, pressure.ConvertUnits(10));
    // 68.947573 rounds to 68.95, five characters, and is padded to the width of 6.
    EXPECT_EQ(" 68.95 kPag", pressure.GetValueString(true, 0));
}

TEST(FormattedValue, FormatUsesTheActiveFormatWithoutConverting)
{
    EValue eKPag = ceKPag;
    // Format prints its argument and not the stored 0. Under kPag it takes the width and two
    // decimals of the alternate, but 19.5 stays 19.5 and does not become 134.45.
    EXPECT_EQ(" 19.50", MakePressure(0, &eKPag).Format(19.5, 0));
    EXPECT_EQ("19.500", MakePressure(0, nullptr).Format(19.5, 0));
    EXPECT_EQ("19.50000", MakePressure(0, nullptr).Format(19.5, 2));
}

TEST(FormattedValue, AValueWithoutUnitTextShowsTheNumberAlone)
{
    // With an empty unit text the separating blank is dropped as well, even though the unit is
    // asked for. The leading blank is padding: 1.2340 has six characters in a width of 7.
    const TFormattedValue<double> ratio(1.234, -1000, 1000, 7, 4, "");
    EXPECT_EQ(" 1.2340", ratio.GetValueString(true, 0));
    EXPECT_EQ("", ratio.GetUnit());
}

TEST(FormattedValue, BlanksSeparateNumberAndUnit)
{
    TFormattedValue<double> percent(0.05, 0, 100, 6, 2, "%");
    // The pressure tests show one blank when this is left alone. Here the two leading blanks are
    // padding to width 6, and the setting affects just the gap before the unit.
    percent.m_iBlanks = 0;
    EXPECT_EQ("  0.05%", percent.GetValueString(true, 0));
    percent.m_iBlanks = 3;
    EXPECT_EQ("  0.05   %", percent.GetValueString(true, 0));
}

TEST(FormattedValue, EntryCharacterFollowsThePrecision)
{
    struct SCase {
        int m_iPrecision;
        char m_chExpected;
    } const aCases[] = {{0, '\0'}, {1, '.'}, {4, '.'}};
    // The decimal point is offered for entry when the format has decimals; precision 0 gives the
    // null character. Integers follow the same rule, although their display ignores the precision.
    for (const SCase& c : aCases) {
        const TFormattedValue<double> d(1, 0, 10, 6, c.m_iPrecision, "", 6, c.m_iPrecision, "");
        EXPECT_EQ(c.m_chExpected, d.GetFormat().m_chEntryCharacter) << c.m_iPrecision;
        EXPECT_EQ(c.m_chExpected, d.GetFormat2().m_chEntryCharacter) << c.m_iPrecision;
        const TFormattedValue<int> i(1, 0, 10, 3, c.m_iPrecision, "");
        EXPECT_EQ(c.m_chExpected, i.GetFormat().m_chEntryCharacter) << c.m_iPrecision;
    }
    // Each format derives its character from its own precision, so one value can accept a point in
    // psig and none in kPag.
    const TFormattedValue<double> mixed(1, 0, 10, 6, 3, "psig", 6, 0, "kPag");
    EXPECT_EQ('.', mixed.GetFormat().m_chEntryCharacter);
    EXPECT_EQ('\0', mixed.GetFormat2().m_chEntryCharacter);
}

TEST(FormattedValue, IntegersIgnorePrecisionAndConvertAsIntegers)
{
    // Differs from the primary id 0 passed below, so the alternate unit with factor 1000 is
    // active.
    EValue eAlternate = static_cast<EValue>(1);
    const TFormattedValue<int> count(42, 0, 999, 5, 2, "s", 4, 0, "ms", 1000, static_cast<EValue>(0),
                                     &eAlternate);
    // 42 * 1000 = 42000 has five digits and overruns the alternate width of 4 without being cut.
    EXPECT_EQ("42000 ms", count.GetValueString(true, 0));
    // For an integer the extra digits widen the field instead of adding decimals: 4 + 2 = 6, hence
    // one leading blank.
    EXPECT_EQ(" 42000", count.GetValueString(false, 2));
    EXPECT_EQ(7000, count.ConvertUnits(7));
    const TFormattedValue<int> plain(42, 0, 999, 5, 2, "s");
    EXPECT_EQ("   42 s", plain.GetValueString(true, 0));
}

TEST(FormattedValue, NumbersUseTheClassicLocaleWhateverTheGlobalOne)
{
    // A stream takes the global locale when it is constructed, so the plain texts below hold only
    // if formatting does not depend on that locale.
    const CGlobalLocale comma(CommaLocale());
    EXPECT_EQ("1234.568", MakePressure(1234.5678, nullptr).GetValueString(false, 0));
    // Five digits are enough for a thousands separator to show if one were inserted.
    const TFormattedValue<int> count(12345, 0, 99999, 6, 0, "");
    EXPECT_EQ(" 12345", count.GetValueString(false, 0));

    TFormattedValue<double> pressure = MakePressure(0, nullptr);
    std::istringstream is("1.5");
    // The stream's own locale is set too, so reading 1.5 with a point requires the operator to
    // ignore it during extraction and to restore it afterwards.
    is.imbue(CommaLocale());
    is >> pressure;
    EXPECT_FALSE(is.fail());
    EXPECT_DOUBLE_EQ(1.5, pressure.m_tValue);
    EXPECT_TRUE(std::has_facet<SCommaNumbers>(is.getloc())) << "the caller's locale comes back";
}

TEST(FormattedValue, StreamReadsNumbersAndKeepsTheValueOnMalformedInput)
{
    // Standard extraction stores 0 when it fails, so the operator has to hold the result back
    // until it succeeds. Otherwise the 7.5 would be lost on "abc". The limits play no part: 25000
    // is stored although the maximum is 20.
    struct SCase {
        const char* m_szInput;
        bool m_fRead;
        double m_dExpected;
    } const aCases[] = {
        {"12.25", true, 12.25}, {"  -3e2 rest", true, -300}, {"25000", true, 25000},
        {"abc", false, 7.5},    {"", false, 7.5},           {"-", false, 7.5},
    };
    for (const SCase& c : aCases) {
        TFormattedValue<double> value = MakePressure(7.5, nullptr);
        std::istringstream is(c.m_szInput);
        is >> value;
        EXPECT_EQ(c.m_fRead, !is.fail()) << '"' << c.m_szInput << '"';
        EXPECT_DOUBLE_EQ(c.m_dExpected, value.m_tValue) << '"' << c.m_szInput << '"';
    }
}

TEST(FormattedValue, StreamReadsIntegersAndChoicesAndKeepsTheValueOnMalformedInput)
{
    // Reading stops at the first character that cannot belong to an integer, so 3.9 gives 3 and
    // 12x gives 12. 99999999999 does not fit an int, which counts as a failure and keeps the 5.
    struct SCase {
        const char* m_szInput;
        bool m_fRead;
        int m_iExpected;
    } const aCases[] = {
        {"801", true, 801},        {" 12x", true, 12},  {"3.9", true, 3},
        {"x12", false, 5},         {"", false, 5},      {"99999999999", false, 5},
        {"-4", true, -4},
    };
    for (const SCase& c : aCases) {
        TFormattedValue<int> count(5, 0, 999, 3, 0, "");
        std::istringstream isCount(c.m_szInput);
        isCount >> count;
        EXPECT_EQ(c.m_fRead, !isCount.fail()) << '"' << c.m_szInput << '"';
        EXPECT_EQ(c.m_iExpected, count.m_tValue) << '"' << c.m_szInput << '"';

        // The same inputs go through a choice, which must parse exactly like the integer. -4 lies
        // below the minimum of 0 and is stored all the same.
        TFormattedValue<EValue> choice(static_cast<EValue>(5), static_cast<EValue>(0),
                                       static_cast<EValue>(999));
        std::istringstream isChoice(c.m_szInput);
        isChoice >> choice;
        EXPECT_EQ(c.m_fRead, !isChoice.fail()) << '"' << c.m_szInput << '"';
        EXPECT_EQ(c.m_iExpected, choice.m_tValue) << '"' << c.m_szInput << '"';
        EXPECT_EQ(999, choice.m_tMaximum) << "no limit applied or changed";
    }
}

TEST(FormattedValue, ReadsSuccessiveFieldsOfOneLine)
{
    TFormattedValue<double> pressure = MakePressure(0, nullptr);
    TFormattedValue<int> count(0, 0, 999, 3, 0, "");
    TFormattedValue<EValue> unit(cePsig, cePsig, ceKPag);
    // Each extraction stops at the blank and the next one skips it, so no field eats into its
    // neighbour. 801 is the id of kPag.
    std::istringstream is("19.5 10 801\n");
    is >> pressure >> count >> unit;
    EXPECT_FALSE(is.fail());
    EXPECT_DOUBLE_EQ(19.5, pressure.m_tValue);
    EXPECT_EQ(10, count.m_tValue);
    EXPECT_EQ(ceKPag, unit.m_tValue);
}

TEST(FormattedValue, ChoiceShowsItsTextInTheCurrentLanguage)
{
    const EValue eGerman = NNamedValues::eLanguageGerman;
    // The binding keeps the address, so eGerman must stay alive until the null binding below,
    // after which lookups are in English again.
    NNamedValues::BindCurrentLanguage(&eGerman);
    const TFormattedValue<EValue> answer(NNamedValues::eNo, NNamedValues::eNo,
                                         NNamedValues::eYes);
    EXPECT_EQ("Nein", answer.GetValueString());
    NNamedValues::BindCurrentLanguage(nullptr);
    EXPECT_EQ("No", answer.GetValueString());
    const TFormattedValue<EValue> unit(ceKPag, cePsig, ceKPag);
    EXPECT_EQ("kPag", unit.GetValueString());
}

TEST(FormattedValue, ChoiceIsFourWordsAndConvertsFromTheOldNumbering)
{
    TFormattedValue<EValue> method(static_cast<EValue>(12), static_cast<EValue>(4200),
                                   static_cast<EValue>(4205));
    EXPECT_EQ(0, method.m_iTag);
    // The old number becomes an offset from its base and is added to the minimum: 12 - 10 + 4200 =
    // 4202. The limits themselves stay as they were.
    NNamedValues::MapNamedValue(method, static_cast<NCompatibilityNamedValues::EValue>(10));
    EXPECT_EQ(4202, method.m_tValue);
    EXPECT_EQ(4200, method.m_tMinimum);
    EXPECT_EQ(4205, method.m_tMaximum);
}

TEST(FormattedValue, DateAndTimeShowTheirTextAndEnterTheirSeparator)
{
    const TFormattedValue<CDate> date(CDate("17/12/26"));
    EXPECT_EQ("17/12/26", date.GetValueString());
    EXPECT_EQ(8, date.GetFormat().m_iWidth);
    EXPECT_EQ('/', date.GetFormat().m_chEntryCharacter);
    // Single digits are filled with a zero, so 9, 5, 3 shows as 09:05:03.
    const TFormattedValue<CTime> time(CTime(9, 5, 3));
    EXPECT_EQ("09:05:03", time.GetValueString());
    EXPECT_EQ(':', time.GetFormat().m_chEntryCharacter);
}
