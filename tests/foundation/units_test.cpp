/*
 * Checks how measured values turn into text, limits and units, and how quoted descriptions are
 * read from a stream. Values hold a pointer to the unit choice rather than a finished unit text,
 * so the tests change the fixture's choices and look at the same object again. Some classes keep
 * limits and formats in static members shared by the whole process. Tests that change those hold a
 * CSavedClassWide, which puts them back at scope end; without it the result of a later test would
 * depend on the order of running.
 */
#include "foundation/units.h"
#include "support/unit_choices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using NNamedValues::EValue;

namespace {

// Psig and cm are the primary choices, kPag and in the alternates. Stored values are in the
// primary units, so showing them under cePsig and ceCm needs no conversion.
constexpr EValue cePsig = NNamedValues::ePressureUnitPsig;
constexpr EValue ceKPag = NNamedValues::ePressureUnitKPag;
constexpr EValue ceCm = NNamedValues::eSampleSizeUnitCm;
constexpr EValue ceIn = NNamedValues::eSampleSizeUnitIn;

// Puts the class-wide values of Q back as they were, so that each test starts from the
// defaults of the first construction. A value is built first: the defaults come with the first
// construction, and saving the values from before it would bring back the unset ones in
// whichever test comes next.
template <class Q>
class CSavedClassWide {
public:
    // Builds a temporary Q before the delegated constructor reads the statics. Reading them
    // without it could save values from before the first construction.
    CSavedClassWide() : CSavedClassWide(Q(0)) {}
    // The argument is not read. Requiring one proves that a Q already exists when the initializers
    // below copy the statics.
    explicit CSavedClassWide(const Q&)
        : m_dMinimum(Q::ms_tMinimum), m_dMaximum(Q::ms_tMaximum), m_sFormat(Q::ms_sFormat),
          m_sFormat2(Q::ms_sFormat2)
    {
    }
    // Runs at the end of the test's scope, also when a fatal assertion returns early, so changed
    // statics do not reach the next test.
    ~CSavedClassWide()
    {
        Q::ms_tMinimum = m_dMinimum;
        Q::ms_tMaximum = m_dMaximum;
        Q::ms_sFormat = m_sFormat;
        Q::ms_sFormat2 = m_sFormat2;
    }

private:
    double m_dMinimum;
    double m_dMaximum;
    SFormat m_sFormat;
    SFormat m_sFormat2;
};

// GoogleTest builds a new fixture for each test, so a unit chosen in one test does not carry over
// to the next. Values built in a test point into m_choices, which outlives them because the test
// body ends before the fixture is destroyed.
class Units : public ::testing::Test {
protected:
    CUnitChoices m_choices;
};

}  // namespace

// Each row sets both choices, even for a class that follows one of them or neither. That is how
// the table shows that a cell volume stays in cm3 under ceIn and that a mass ignores both.
// Example: 19.5 psig times 6.8947573 is 134.4478, shown as "134.45 kPag"; a last argument of 1
// adds a decimal, giving "19.5000 psig".
TEST_F(Units, ShowInTheirUnitsWidthsAndPrecisions)
{
    struct SCase {
        EValue m_ePressureUnit;
        EValue m_eSampleSizeUnit;
        // A function pointer rather than a ready string: the value must be built and formatted
        // after the loop has set the row's choices, not while the table is being filled.
        std::string (*m_pfnShow)();
        // Leading blanks count, since numbers are padded to the width of their format. The degree
        // sign is the single byte B0, and its literal is split before the C because C is a hex
        // digit and would otherwise be taken into the escape.
        const char* m_szExpected;
    } const aCases[] = {
        {cePsig, ceCm, [] { return DPressure(19.5).GetValueString(true, 0); }, "19.500 psig"},
        {ceKPag, ceCm, [] { return DPressure(19.5).GetValueString(true, 0); }, "134.45 kPag"},
        {cePsig, ceCm, [] { return DPressure(19.5).GetValueString(true, 1); }, "19.5000 psig"},
        {ceKPag, ceIn, [] { return DPressure(19.5).GetValueString(false, 0); }, "134.45"},
        {cePsig, ceCm, [] { return DEquilibrationRate(0.005).GetValueString(true, 0); },
         "0.0050 psig/min"},
        {ceKPag, ceCm, [] { return DEquilibrationRate(0.005).GetValueString(true, 0); },
         " 0.0345 kPag/min"},
        {ceKPag, ceIn, [] { return DTemperature(25.04).GetValueString(true, 0); },
         "25.0 \xB0"
         "C"},
        {cePsig, ceCm, [] { return DTemperature(7.5).GetValueString(true, 0); },
         " 7.5 \xB0"
         "C"},
        {cePsig, ceCm, [] { return DEnteredTemperature(22).GetValueString(true, 0); },
         "22.000 \xB0"
         "C"},
        {cePsig, ceCm, [] { return DPercentage(0.05, 0, 100).GetValueString(true, 0); },
         "  0.05%"},
        {cePsig, ceCm, [] { return DRunPrecisionTolerance(0.05).GetValueString(true, 0); },
         "  0.05%"},
        {cePsig, ceCm, [] { return DGlobalVolume(10).GetValueString(true, 0); }, " 10.0000 cm3"},
        {cePsig, ceIn, [] { return DGlobalVolume(10).GetValueString(true, 0); }, "  0.6102 in3"},
        {cePsig, ceIn, [] { return DVolume(1).GetValueString(true, 0); }, "  0.0610 in3"},
        {cePsig, ceIn, [] { return DGeometricVolume(16.387064).GetValueString(true, 0); },
         "  1.0000 in3"},
        {cePsig, ceCm, [] { return DArea(6.4516).GetValueString(true, 0); }, "6.4516 cm2"},
        {cePsig, ceIn, [] { return DArea(6.4516).GetValueString(true, 0); }, "1.0000 in2"},
        {cePsig, ceCm, [] { return DGeometricVolume(16.387064).GetValueString(true, 0); },
         " 16.3871 cm3"},
        {cePsig, ceCm, [] { return DLength(2.54, nullptr).GetValueString(true, 0); },
         "2.5400 cm"},
        {cePsig, ceIn, [] { return DLength(2.54, nullptr).GetValueString(true, 0); },
         "1.0000 in"},
        {ceKPag, ceIn, [] { return DCellVolume(10.5).GetValueString(true, 0); }, " 10.5000 cm3"},
        {cePsig, ceIn, [] { return DExpansionVolume(5).GetValueString(true, 0); }, "  5.0000 cm3"},
        {cePsig, ceCm, [] { return DCalibrationVolume(0.5).GetValueString(true, 0); },
         "  0.500000 cm3"},
        {cePsig, ceIn, [] { return DMass(1.5).GetValueString(true, 0); }, "  1.5000 g"},
        {cePsig, ceCm, [] { return DDensity(1.56).GetValueString(true, 0); }, " 1.5600 g/cm3"},
        {cePsig, ceCm, [] { return DResinDensity(1.2).GetValueString(true, 0); }, " 1.2000 g/cm3"},
        {cePsig, ceCm, [] { return DSpecificGravity(1.234).GetValueString(true, 0); }, " 1.2340"},
        {cePsig, ceCm, [] { return DCompressibility(0.5).GetValueString(true, 0); },
         "  0.5000 cm3/psig"},
        {ceKPag, ceCm, [] { return DCompressibility(0.5).GetValueString(true, 0); },
         "  0.0725 cm3/kPag"},
        {ceKPag, ceIn, [] { return DCompressibility(0.5).GetValueString(true, 0); },
         "  0.0044 in3/kPag"},
        {cePsig, ceCm, [] { return DPercentCompressibility(10).GetValueString(true, 0); },
         "10.00 %/psig"},
        {ceKPag, ceCm, [] { return DPercentCompressibility(10).GetValueString(true, 0); },
         " 1.45 %/kPag"},
        {cePsig, ceCm, [] { return ICycleCount(10).GetValueString(true, 0); }, " 10"},
        {cePsig, ceCm, [] { return IPurgeCount(0).GetValueString(true, 0); }, "  0"},
        {cePsig, ceCm, [] { return IIntervalSeconds(60).GetValueString(true, 0); }, "   60 s"},
    };
    for (const SCase& c : aCases) {
        // Both choices have to be in place before m_pfnShow runs, or the row would be shown in the
        // units of the row before it.
        m_choices.m_ePressureUnit = c.m_ePressureUnit;
        m_choices.m_eSampleSizeUnit = c.m_eSampleSizeUnit;
        EXPECT_EQ(c.m_szExpected, c.m_pfnShow());
    }
}

// The unit is a volume over a pressure, so the two choices work in opposite directions: inches
// multiply by the volume factor, kPag divides by the pressure factor. 0.5 cm3/psig becomes 0.5 /
// 6.8947573 = 0.0725 cm3/kPag, and about 0.0044 in3/kPag with both changed.
TEST_F(Units, CompressibilityConvertsByVolumeAndPressureChoices)
{
    const DCompressibility compressibility(0.5);
    m_choices.m_ePressureUnit = ceKPag;
    m_choices.m_eSampleSizeUnit = ceIn;
    EXPECT_DOUBLE_EQ(0.5 * NUnits::cdIn3PerCm3 / 6.8947573,
                     compressibility.ConvertUnits(compressibility.m_tValue));
    EXPECT_EQ("in3/kPag", compressibility.GetUnit());
    m_choices.m_eSampleSizeUnit = ceCm;
    EXPECT_EQ("cm3/kPag", compressibility.GetUnit());
    // The copy is made while kPag is chosen and asked after the change to psig, which shows that
    // copying keeps the link to the choice and does not freeze the unit of that moment.
    const DCompressibility copy(compressibility);
    m_choices.m_ePressureUnit = cePsig;
    EXPECT_EQ("cm3/psig", copy.GetUnit());
    EXPECT_DOUBLE_EQ(0.5, copy.ConvertUnits(copy.m_tValue));
}

TEST_F(Units, BuiltValuesFollowALaterChangeOfTheChoice)
{
    // 16.387064 cm3 is 2.54 cubed, exactly one cubic inch, so the alternate text must read 1.0000.
    // Both values are const and built before the change: only the choice differs between the two
    // readings.
    const DVolume volume(16.387064);
    const DPressure pressure(1);
    EXPECT_EQ(" 16.3871 cm3", volume.GetValueString(true, 0));
    m_choices.m_eSampleSizeUnit = ceIn;
    m_choices.m_ePressureUnit = ceKPag;
    EXPECT_EQ("  1.0000 in3", volume.GetValueString(true, 0));
    EXPECT_EQ("  6.89 kPag", pressure.GetValueString(true, 0));
    // Any id but the primary one selects the alternate unit.
    m_choices.m_eSampleSizeUnit = static_cast<EValue>(4703);
    EXPECT_EQ("in3", volume.GetUnit());
}

TEST_F(Units, LengthFollowsTheSampleSizeChoiceWhateverPointerItIsGiven)
{
    // The pointer passed in says inches while the shared choice says cm. A length that used its
    // argument would answer "in" here.
    const EValue eOther = ceIn;
    m_choices.m_eSampleSizeUnit = ceCm;
    const DLength length(2.54, &eOther);
    EXPECT_EQ("cm", length.GetUnit());
    EXPECT_EQ(&m_choices.m_eSampleSizeUnit, length.m_pSelectedUnit);
}

TEST_F(Units, UnboundChoicesShowThePrimaryUnit)
{
    // Must come before the values are built, because they take their choice pointer at
    // construction. With a null pointer the value falls back to its primary unit instead of
    // reading through it.
    SUnitSelections::Instance().Bind(nullptr, nullptr);
    const DPressure pressure(19.5);
    const DVolume volume(1);
    EXPECT_EQ(nullptr, pressure.m_pSelectedUnit);
    EXPECT_EQ("19.500 psig", pressure.GetValueString(true, 0));
    EXPECT_EQ("  1.0000 cm3", volume.GetValueString(true, 0));
}

// Compares the limits and entry character that each class sets for itself. The values are named
// locals because the table keeps pointers to them, and a temporary would be gone before the loop
// runs.
TEST_F(Units, OwnLimitsAndEntryCharacters)
{
    const DTemperature temperature(0);
    const DEnteredTemperature enteredTemperature(0);
    const DVolume volume(0);
    const DGeometricVolume geometricVolume(0);
    const DArea area(0);
    const DLength length(0, nullptr);
    const DDensity density(0);
    const DSpecificGravity specificGravity(0);
    const DResinDensity resinDensity(0);
    const DPercentage percentage(0, -5, 5);
    const DRunPrecisionTolerance tolerance(0);
    const DCompressibility compressibility(0);
    const DPercentCompressibility percentCompressibility(0);
    struct SCase {
        double m_dMinimum;
        double m_dMaximum;
        char m_chEntry;
        // A pointer to the common double base lets one loop check classes that are otherwise
        // unrelated. The counts, the interval and the texts do not fit it and are checked one by
        // one further down.
        const TFormattedValue<double>* m_pValue;
    } const aCases[] = {
        {-100, 100, '.', &temperature},
        {0, 50, '.', &enteredTemperature},
        {0.0001, 100, '.', &volume},
        {0.0001, 100, '.', &geometricVolume},
        {0.0001, 999.9999, '.', &area},
        {0.0001, 9.9999, '.', &length},
        {-1000, 1000, '.', &density},
        {-1000, 1000, '.', &specificGravity},
        {0.0001, 99.9999, '.', &resinDensity},
        {-5, 5, '.', &percentage},
        {0.01, 50, '.', &tolerance},
        {-999.9999, 999.9999, '.', &compressibility},
        {-99.99, 99.99, '.', &percentCompressibility},
    };
    for (const SCase& c : aCases) {
        EXPECT_DOUBLE_EQ(c.m_dMinimum, c.m_pValue->GetMinimum()) << c.m_pValue->m_szUnit;
        EXPECT_DOUBLE_EQ(c.m_dMaximum, c.m_pValue->GetMaximum()) << c.m_pValue->m_szUnit;
        EXPECT_EQ(c.m_chEntry, c.m_pValue->GetFormat().m_chEntryCharacter) << c.m_pValue->m_szUnit;
    }
    // A percentage's limits are for editing only.
    EXPECT_DOUBLE_EQ(70, DPercentage(70, 0, 50).m_tValue);

    // Counts and seconds have a null entry character, where the double values above have a point.
    // Their minimums differ by class: at least 1 cycle and 10 seconds, while 0 purges are allowed.
    const ICycleCount cycles(10);
    const IPurgeCount purges(10);
    const IIntervalSeconds interval(60);
    EXPECT_EQ(1, cycles.GetMinimum());
    EXPECT_EQ(0, purges.GetMinimum());
    EXPECT_EQ(999, purges.GetMaximum());
    EXPECT_EQ(10, interval.GetMinimum());
    EXPECT_EQ(99999, interval.GetMaximum());
    EXPECT_EQ('\0', cycles.GetFormat().m_chEntryCharacter);
    EXPECT_EQ('\0', interval.GetFormat().m_chEntryCharacter);

    // For the texts the width is a number of characters: 20 for a description, 15 for an IP
    // address, which is the length of a full dotted IPv4 address, and 320 for a mail address.
    EXPECT_EQ('-', SZDescription("a").GetFormat().m_chEntryCharacter);
    EXPECT_EQ(20, SZDescription("a").GetFormat().m_iWidth);
    EXPECT_EQ(15, SZIPAddress("a").GetFormat().m_iWidth);
    EXPECT_EQ('.', SZIPAddress("a").GetFormat().m_chEntryCharacter);
    EXPECT_EQ(320, SZEMailAddress("a").GetFormat().m_iWidth);
    EXPECT_EQ('.', SZEMailAddress("a").GetFormat().m_chEntryCharacter);
}

// A setter called on one object changes what every other object of the class reports, including
// objects built earlier and later. Classes that derive from a shared one take part in this too,
// except for what they define themselves.
TEST_F(Units, ClassWideLimitsAndFormatsAreSharedByEveryValueOfTheClass)
{
    const CSavedClassWide<DPressure> savedPressure;
    // Guards the statics that the cell and expansion volumes share through DCm3Volume. The
    // expansion volume's own minimum needs no guard, since nothing here sets it.
    const CSavedClassWide<DCm3Volume> savedCm3;
    DPressure first(19.5);
    const DPressure second(5);
    first.SetMaximum(500);
    first.SetMinimum(1);
    EXPECT_DOUBLE_EQ(500, second.GetMaximum());
    EXPECT_DOUBLE_EQ(1, second.GetMinimum());
    EXPECT_DOUBLE_EQ(500, DPressure(0).GetMaximum()) << "a later construction keeps them";
    EXPECT_DOUBLE_EQ(9, DEquilibrationRate(0).GetMaximum()) << "other classes keep theirs";

    // The primary and the alternate unit each have a format, so their precisions change
    // separately. At width 6, 5 psig gives "  5.00" with two decimals, and its 34.4738 kPag gives
    // "  34.5" with one.
    first.GetFormat().m_iPrecision = 2;
    first.GetFormat2().m_iPrecision = 1;
    EXPECT_EQ("  5.00 psig", second.GetValueString(true, 0));
    m_choices.m_ePressureUnit = ceKPag;
    EXPECT_EQ("  34.5 kPag", second.GetValueString(true, 0));
    // GetMaximum answers 500 for this object, yet its own field is untouched. Code that reads
    // m_tMaximum directly would miss the limit in force.
    EXPECT_EQ(0, second.m_tMaximum) << "own fields stay 0";

    // Cell and expansion volumes are cm3 volumes, the expansion volume with its own minimum.
    DCellVolume cell(10);
    const DExpansionVolume expansion(5);
    // Read before the cell's minimum changes, so the test can tell a minimum that was 0.5 all
    // along from one that moved with the setter.
    const double dExpansionMinimum = expansion.GetMinimum();
    cell.SetMaximum(9999);
    cell.SetMinimum(0.1);
    EXPECT_DOUBLE_EQ(9999, DCm3Volume(0).GetMaximum());
    EXPECT_DOUBLE_EQ(9999, expansion.GetMaximum());
    EXPECT_DOUBLE_EQ(0.5, dExpansionMinimum);
    EXPECT_DOUBLE_EQ(0.5, expansion.GetMinimum());
    // The format is shared as well, so a precision set through the cell shows on the expansion
    // volume: 5 at width 8 with three decimals is "   5.000".
    cell.GetFormat().m_iPrecision = 3;
    EXPECT_EQ("   5.000 cm3", expansion.GetValueString(true, 0));
}

// With nothing set before, the first sample volume brings the small-cell limits.
TEST_F(Units, SampleVolumesStartWithTheSmallCellLimits)
{
    // Reads class-wide limits without a guard, so it holds only while no earlier test in the
    // process leaves other limits behind for sample volumes.
    const DGlobalVolume volume(1);
    EXPECT_DOUBLE_EQ(0.0001, volume.GetMinimum());
    EXPECT_DOUBLE_EQ(100, volume.GetMaximum());
    EXPECT_DOUBLE_EQ(0, volume.m_tMinimum);
    EXPECT_DOUBLE_EQ(0, volume.m_tMaximum);
}

// Copying and assigning differ. A copy receives the class-wide limits and formats of that moment
// in its own fields, while an assignment takes over the source's own fields, which stay 0 in an
// ordinarily built pressure. This matters when a value is held as its plain base, because that
// reads its own fields.
TEST_F(Units, CopyTakesClassWideValuesAssignmentOwnFields)
{
    const CSavedClassWide<DPressure> saved;
    DPressure pressure(19.5);
    pressure.SetMaximum(500);
    pressure.GetFormat().m_iPrecision = 1;
    const DPressure copy(pressure);
    TFormattedValue<double> sliced(pressure);
    // Changed after both copies were made, so that a value taken at copy time (500, one decimal)
    // can be told from one read now (25, three decimals).
    pressure.SetMaximum(25);
    pressure.GetFormat().m_iPrecision = 3;

    EXPECT_DOUBLE_EQ(500, copy.m_tMaximum);
    EXPECT_EQ(1, copy.m_sFormat.m_iPrecision);
    EXPECT_DOUBLE_EQ(25, copy.GetMaximum()) << "a pressure still reads the class-wide values";
    // Held as the plain base, the copy answers from its own fields. It therefore keeps the 500 and
    // the single decimal from the time of copying, and is unaffected by later changes to the
    // class.
    EXPECT_DOUBLE_EQ(500, sliced.GetMaximum());
    EXPECT_EQ("  19.5 psig", sliced.GetValueString(true, 0));
    EXPECT_EQ(&m_choices.m_ePressureUnit, sliced.m_pSelectedUnit);

    DPressure assigned(1);
    // The source is itself a copy whose own maximum was filled with 500, so 500 arrives. The next
    // assignment takes from an ordinarily built pressure and brings 0 instead, along with a format
    // of width 0; the value 19.5 comes across in both.
    assigned = copy;
    EXPECT_DOUBLE_EQ(500, assigned.m_tMaximum) << "the source's own fields";
    assigned = pressure;
    EXPECT_DOUBLE_EQ(0, assigned.m_tMaximum);
    EXPECT_EQ(0, assigned.m_sFormat.m_iWidth);
    EXPECT_DOUBLE_EQ(19.5, assigned.m_tValue);

    // Starts with another unit text so that the assignment has something to replace. Afterwards
    // the maximum is 0 rather than the class's 25: assign a pressure to a plain value and its
    // limits are lost, whereas copy construction keeps them.
    TFormattedValue<double> plain(0, 0, 1, 3, 0, "x");
    plain = pressure;
    EXPECT_DOUBLE_EQ(0, plain.GetMaximum());
    EXPECT_EQ("psig", plain.m_szUnit);
    EXPECT_EQ("kPag", plain.m_szUnit2);
}

// Extraction skips to the first double quote and takes everything up to the next one, blanks and
// newlines included. A missing closing quote is accepted and the text runs to the end of the
// input. Without an opening quote the stream fails and the old text stays.
TEST(Description, ReadsTheTextBetweenDoubleQuotes)
{
    struct SCase {
        const char* m_szInput;
        const char* m_szExpected;
        bool m_fFailed;
        // What must still be unread afterwards. After a closing quote the stream stands on the
        // very next character, so a newline there is left for the caller.
        const char* m_szRest;
    } const aCases[] = {
        {"x \"Sample 7\" y", "Sample 7", false, " y"},
        {"\"abc", "abc", false, ""},
        {"\"", "", false, ""},
        {"\"\"", "", false, ""},
        {"\"two\nlines\"\n", "two\nlines", false, "\n"},
        {"  \"  padded  \"", "  padded  ", false, ""},
        {"no quote at all", "old", true, ""},
        {"", "old", true, ""},
    };
    for (const SCase& c : aCases) {
        SZDescription description("old");
        // A format unlike the class's own, so that the check below proves a successful read sets
        // it back to 20, 0 and '-'.
        description.m_sFormat = SFormat{5, 1, '.'};
        std::istringstream is(c.m_szInput);
        is >> description;
        EXPECT_EQ(c.m_szExpected, description.m_tValue) << c.m_szInput;
        EXPECT_EQ(c.m_fFailed, is.fail()) << c.m_szInput;
        if (!c.m_fFailed) {
            EXPECT_EQ(20, description.m_sFormat.m_iWidth);
            EXPECT_EQ(0, description.m_sFormat.m_iPrecision);
            EXPECT_EQ('-', description.m_sFormat.m_chEntryCharacter);
        }
        is.clear();
        // Stream buffer iterators do not skip whitespace, so the rest is compared exactly. The
        // extra parentheses around the first argument keep the line from being parsed as a
        // function declaration.
        std::string szRest((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
        EXPECT_EQ(c.m_szRest, szRest) << c.m_szInput;
    }
}

// Each read ends at its closing quote, so the blank between the two texts is passed over in the
// search for the next opening quote. After the second only a newline is left, and the third read
// fails without touching its value.
TEST(Description, ReadsOneAfterAnother)
{
    SZDescription first;
    SZDescription second;
    SZDescription third("kept");
    std::istringstream is("\"one\" \"two\"\n");
    is >> first >> second;
    EXPECT_EQ("one", first.m_tValue);
    EXPECT_EQ("two", second.m_tValue);
    EXPECT_FALSE(is.fail());
    is >> third;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ("kept", third.m_tValue);
}
