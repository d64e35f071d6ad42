#include "foundation/named_values.h"
#include "foundation/named_values_mapper.h"

#include <gtest/gtest.h>

#include <string>

using namespace NNamedValues;

namespace {

EValue Id(int i)
{
    return static_cast<EValue>(i);
}

// Binds the current language to a word of the test's own, as the settings bind theirs.
class CurrentLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { BindCurrentLanguage(&m_eLanguage); }
    void TearDown() override { BindCurrentLanguage(nullptr); }

    EValue m_eLanguage = eLanguageEnglish;
};

}  // namespace

TEST(NamedValues, RowsRunOnAcrossGroupEnds)
{
    const struct {
        int iId;
        int iRow;
    } cases[] = {
        {0, 0},     {2, 2},     {100, 3},   {116, 19},  {200, 20},  {4521, 351},
        {4600, 352}, {4602, 354}, {4700, 355}, {4701, 356},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.iRow, cNamedValuesEnumerator[Id(c.iId)]) << c.iId;

    // Every id of every group gets the next row, and nothing between the groups gets one.
    int row = 0;
    for (int g = 0; g < ciGroupCount; ++g) {
        for (int id = 100 * g; id < 100 * (g + 1); ++id) {
            if (id < sNamedValueGroups[g])
                EXPECT_EQ(row++, cNamedValuesEnumerator[Id(id)]) << id;
            else
                EXPECT_EQ(0, cNamedValuesEnumerator[Id(id)]) << id;
        }
    }
    EXPECT_EQ(ciValueCount, row);
    for (int id : {-1, -100, 4800, 100000})
        EXPECT_EQ(0, cNamedValuesEnumerator[Id(id)]) << id;
}

TEST(NamedValues, UnknownIdsAndLanguagesFallBack)
{
    for (int id : {3, 99, 117, 4703, -1, 4800}) {
        EXPECT_EQ("No", String(Id(id), eLanguageEnglish)) << id;
        EXPECT_EQ("Nein", String(Id(id), eLanguageGerman)) << id;
    }
    for (int language : {905, 0, -1, 1, 899, 1000}) {
        EXPECT_EQ("Yes", String(eYes, Id(language))) << language;
        EXPECT_EQ("Temperature", String(eTemperature, Id(language))) << language;
    }
    EXPECT_EQ("Si", String(eYes, eLanguageSpanish));
}

TEST(NamedValues, EmptyCellsShowTheEnglishText)
{
    // Rows with an English text only.
    EXPECT_EQ("psig", String(ePressureUnitPsig, eLanguageFrench));
    EXPECT_EQ("Italiano", String(eLanguageItalian, eLanguageGerman));
    // A row with some cells missing.
    EXPECT_EQ("Reset Pressure Cal.", String(eResetPressureCal, eLanguageFrench));
    EXPECT_EQ("Reset Druck-Kalibr.", String(eResetPressureCal, eLanguageGerman));
    EXPECT_EQ("SG", String(eShortSpecificGravity, eLanguageSpanish));
    for (int language = 900; language <= 904; ++language) {
        EXPECT_EQ("", String(eEmpty, Id(language)));
        EXPECT_EQ("", String(eOperationNone, Id(language)));
        EXPECT_EQ("  Remote Operation", String(eRemoteOperation, Id(language)));
    }
}

TEST_F(CurrentLanguageTest, CurrentLanguageIsReadOnEveryLookup)
{
    EXPECT_EQ("SYS_ERR:", String(eErrSystem, eCurrentLanguage));
    m_eLanguage = eLanguageGerman;
    EXPECT_EQ("SY_FLR:", String(eErrSystem, eCurrentLanguage));
    m_eLanguage = eLanguageItalian;
    EXPECT_EQ("ERR_EST:", String(eErrSystem, eCurrentLanguage));
    // A current language that is not one of the five gives English, never a stray column.
    m_eLanguage = Id(2);
    EXPECT_EQ("SYS_ERR:", String(eErrSystem, eCurrentLanguage));
    m_eLanguage = Id(907);
    EXPECT_EQ("SYS_ERR:", String(eErrSystem, eCurrentLanguage));
}

TEST(NamedValues, DefaultCurrentLanguageIsEnglish)
{
    BindCurrentLanguage(nullptr);
    EXPECT_EQ(eLanguageEnglish, CurrentLanguage());
    EXPECT_EQ("Yes", String(eYes, eCurrentLanguage));
}

TEST(NamedValues, VersionBannerFollowsTheFoamFlag)
{
    for (int language : {2, 900, 901, 902, 903, 904}) {
        g_fIsBrintok = false;
        EXPECT_EQ("QuorvelII 8537 V2.01", VersionString(Id(language))) << language;
        g_fIsBrintok = true;
        EXPECT_EQ("BrintokII 8537 V2.01", VersionString(Id(language))) << language;
    }
    g_fIsBrintok = false;
}

TEST(NamedValuesMapper, BoundedConversionFallsBackToTheMinimum)
{
    const EValue minimum = eMethodStandard;  // 4200
    const EValue maximum = eMethodE;         // 4205
    const NCompatibilityNamedValues::EValue base = static_cast<NCompatibilityNamedValues::EValue>(10);
    const struct {
        std::int32_t iStored;
        int iExpected;
    } cases[] = {
        {10, 4200}, {12, 4202}, {15, 4205}, {9, 4200}, {16, 4200}, {20, 4200},
        {INT32_MIN, 4200}, {INT32_MAX, 4200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.iExpected, MapNamedValueInRange(c.iStored, minimum, maximum, base)) << c.iStored;
}

TEST(NamedValuesMapper, PlainConversionHasNoRangeCheck)
{
    EValue value = Id(62);
    MapNamedValue(value, eLanguageEnglish, NCompatibilityNamedValues::eLanguageBase);
    EXPECT_EQ(eLanguageGerman, value);
    value = Id(70);
    MapNamedValue(value, eLanguageEnglish, NCompatibilityNamedValues::eLanguageBase);
    EXPECT_EQ(909, value);
    value = Id(69);
    MapNamedValue(value, eOperationAnalysis, NCompatibilityNamedValues::eOperationBase);
    EXPECT_EQ(eOperationAnalysis, value);
}

TEST(NamedValues, EnglishTextsKeepTheirBlanksBreaksAndBytes)
{
    const struct {
        EValue eId;
        const char* szText;
    } cases[] = {
        {eRemoteOperation, "  Remote Operation"},
        {eFormatSpreadsheet, "Spreadsheet "},
        {eAvgVolumeChangePerUnitIncrease, "Avg. Vol. Change per Unit Increase of "},
        {eAddUnitSN, "Add unit SN "},
        {ePressureOverrange, "\nPressure overrange"},
        {eTemperatureOverrange, "\nTemp. overrange"},
        {eNoDataToCompute, "\nNo data to compute"},
        {eNoDataToReview, "\nNo data to review"},
        {eTimeoutFailedToRespond, " Timeout,\nfailed to respond"},
        {eLanguageSpanish, "Espa\xF1" "ol"},
        {eMethodAReport, "Method \"A\"; Computed Cut Cells Correction"},
        {eHeadingDensity,
         "            Volume    Deviation   Density   Deviation   Elapsed  Temperature\n"
         "   Cycle#     cm3        cm3       g/cm3      g/cm3      Time        \xB0" "C\n"
         "   ------  --------   ---------   -------   ---------  --------  -----------"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.szText, String(c.eId, eLanguageEnglish)) << c.eId;
}
