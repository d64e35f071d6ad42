/*
 * Checks the table of named texts and the ways into it. An id is turned into a row by
 * cNamedValuesEnumerator, a language id picks the column, and String reads the cell, falling back
 * to row 0 for an unknown id and to English for an unknown language or an empty cell. Ids come in
 * groups of one hundred, while the rows run on without gaps. The mapper tests convert numbers of
 * an older numbering into these ids. The last tests sweep all rows and hold the translations to
 * the layout of the English text. The bound language and the banner flag are global, so tests that
 * change them put them back.
 */
#include "foundation/named_values.h"
#include "foundation/named_values_mapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NNamedValues;

namespace {

// Makes ids that need not have a name, so that gaps and values outside the table can be tried.
EValue Id(int i)
{
    return static_cast<EValue>(i);
}

// Binds the current language to a word of the test's own, as the settings bind theirs.
class CurrentLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { BindCurrentLanguage(&m_eLanguage); }
    // Each test has its own fixture object, so the address of its word must not stay bound after
    // it.
    void TearDown() override { BindCurrentLanguage(nullptr); }

    EValue m_eLanguage = eLanguageEnglish;
};

}  // namespace

TEST(NamedValues, RowsRunOnAcrossGroupEnds)
{
    // Group 0 holds ids 0 to 2, so id 100 gets row 3. Group 1 ends at 116 with row 19, and id 200
    // follows with row 20.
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
            // The group entry is one past the last id in use, so group 0 holds 3. Adding a text at
            // the end of a group raises its entry and shifts the rows of every later group.
            if (id < sNamedValueGroups[g])
                EXPECT_EQ(row++, cNamedValuesEnumerator[Id(id)]) << id;
            else
                EXPECT_EQ(0, cNamedValuesEnumerator[Id(id)]) << id;
        }
    }
    EXPECT_EQ(ciValueCount, row);
    // Ids below zero or beyond the last group must also give row 0 and not reach outside the group
    // table.
    for (int id : {-1, -100, 4800, 100000})
        EXPECT_EQ(0, cNamedValuesEnumerator[Id(id)]) << id;
}

TEST(NamedValues, UnknownIdsAndLanguagesFallBack)
{
    // Row 0 holds the text for "No", so an unknown id reads as "No" in the language asked for.
    for (int id : {3, 99, 117, 4703, -1, 4800}) {
        EXPECT_EQ("No", String(Id(id), eLanguageEnglish)) << id;
        EXPECT_EQ("Nein", String(Id(id), eLanguageGerman)) << id;
    }
    // Languages are the ids 900 to 904. A bare 1 would be a valid column number, but it is no
    // language id and therefore gives English.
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
    // The English cell is empty for the first two, so the fallback ends in an empty text as well.
    // The third keeps its leading blanks in all five languages.
    for (int language = 900; language <= 904; ++language) {
        EXPECT_EQ("", String(eEmpty, Id(language)));
        EXPECT_EQ("", String(eOperationNone, Id(language)));
        EXPECT_EQ("  Remote Operation", String(eRemoteOperation, Id(language)));
    }
}

TEST_F(CurrentLanguageTest, CurrentLanguageIsReadOnEveryLookup)
{
    EXPECT_EQ("SYS_ERR:", String(eErrSystem, eCurrentLanguage));
    // Assigning to the bound word is enough. The lookup reads it through the pointer, so there is
    // nothing to rebind or refresh.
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
    // A null binding selects a built-in English default, which also removes whatever language was
    // bound before.
    BindCurrentLanguage(nullptr);
    EXPECT_EQ(eLanguageEnglish, CurrentLanguage());
    EXPECT_EQ("Yes", String(eYes, eCurrentLanguage));
}

TEST(NamedValues, VersionBannerFollowsTheFoamFlag)
{
    for (int language : {2, 900, 901, 902, 903, 904}) {
        // The flag is read at each call, so both banners can be checked in turn. The language
        // makes no difference to the text.
        g_fIsBrintok = false;
        EXPECT_EQ("QuorvelII 8537 V2.01", VersionString(Id(language))) << language;
        g_fIsBrintok = true;
        EXPECT_EQ("BrintokII 8537 V2.01", VersionString(Id(language))) << language;
    }
    // The flag is global. A failed EXPECT does not leave the test, so this line is reached and
    // later tests find the flag cleared.
    g_fIsBrintok = false;
}

TEST(NamedValuesMapper, BoundedConversionFallsBackToTheMinimum)
{
    const EValue minimum = eMethodStandard;  // 4200
    const EValue maximum = eMethodE;         // 4205
    const NCompatibilityNamedValues::EValue base = static_cast<NCompatibilityNamedValues::EValue>(10);
    // The result is stored - base + minimum: 12 - 10 + 4200 = 4202. 16 would give 4206, above the
    // maximum, and 9 lies below the base; both give the minimum.
    const struct {
        // The extreme values matter because INT32_MIN - 10 does not fit in 32 bits, so a plain
        // 32-bit subtraction ahead of the range check would overflow.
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
    // 62 is one above the language base, so it becomes one above English, which is German.
    EValue value = Id(62);
    MapNamedValue(value, eLanguageEnglish, NCompatibilityNamedValues::eLanguageBase);
    EXPECT_EQ(eLanguageGerman, value);
    value = Id(70);
    MapNamedValue(value, eLanguageEnglish, NCompatibilityNamedValues::eLanguageBase);
    // 70 is nine above the base and gives 909, which names no language. Callers that read stored
    // data have to check the result or use the bounded form.
    EXPECT_EQ(909, value);
    // The meaning of a number depends on the base passed: 69 is the first operation here, but
    // would be an offset of 8 among the languages.
    value = Id(69);
    MapNamedValue(value, eOperationAnalysis, NCompatibilityNamedValues::eOperationBase);
    EXPECT_EQ(eOperationAnalysis, value);
}

TEST(NamedValues, EnglishTextsKeepTheirBlanksBreaksAndBytes)
{
    // Blanks and breaks at the ends are part of the text. A leading blank separates it from an
    // error category, a trailing one from what is appended, and a leading break moves it to the
    // second line. In the density heading the literal is split after \xB0 because the C that
    // follows is a hex digit and would be read into the escape.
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

namespace {

// Rows with an English text only, as ranges of ids.
const struct {
    // Both ends belong to the range, so a single row is written with the same id twice. The sweep
    // below demands empty translations for these rows, so a row that gains a translation has to
    // leave the list.
    int iFirst;
    int iLast;
} s_aEnglishOnly[] = {
    {2, 2},       {104, 104},   {112, 113},   {200, 200},   {207, 207},   {304, 304},
    {306, 307},   {309, 310},   {312, 313},   {600, 600},   {602, 609},   {700, 703},
    {800, 803},   {900, 904},   {1100, 1100}, {1105, 1105}, {1709, 1709}, {2100, 2108},
    {2200, 2208}, {2300, 2302}, {2400, 2401}, {2500, 2501}, {2600, 2602}, {2700, 2701},
    {2800, 2801}, {2900, 2902}, {3000, 3002}, {3100, 3101}, {3200, 3203}, {3304, 3305},
    {3309, 3309}, {3323, 3323}, {3409, 3409}, {3804, 3805}, {4201, 4205}, {4701, 4701},
};

// Rows whose translations are fixed as they stand, however they are laid out.
const int s_aiFixedRows[] = {0,    1,    114,  115,  116,  201,  202,  203,  204,  205,  1101, 1102,
                             1103, 1104, 1400, 1401, 1402, 1403, 1404, 1405, 3302, 3600, 3700, 3701,
                             3702, 3703, 3704, 3705, 3706, 3707, 3708, 3709, 3710, 3711, 3712, 4003,
                             4700};

bool IsEnglishOnly(int id)
{
    for (const auto& r : s_aEnglishOnly)
        if (id >= r.iFirst && id <= r.iLast)
            return true;
    return false;
}

// Rows listed as fixed skip the layout checks and the question mark check; their English text and
// their character set are still tested.
bool IsFixed(int id)
{
    for (int fixed : s_aiFixedRows)
        if (fixed == id)
            return true;
    return false;
}

std::vector<std::string> Lines(const std::string& text)
{
    // Starting with one empty line makes the count equal to the number of breaks plus one. An
    // empty text gives one empty line, and "\nNo data" gives an empty line and "No data".
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

bool IsIso88591Text(const std::string& text)
{
    // The characters are taken as unsigned because bytes from 0x80 up would be negative where char
    // is signed, and would then fail the comparison with 0x20. Apart from the line break, control
    // codes are refused, both below 0x20 and from 0x7F to 0x9F.
    for (unsigned char c : text)
        if (c != '\n' && (c < 0x20 || (c >= 0x7F && c < 0xA0)))
            return false;
    return true;
}

}  // namespace

// Every translation is there, fits the line it is shown on and keeps the English layout: the
// same line breaks, the same leading and trailing blanks, empty lines where English has them.
TEST(NamedValueTexts, EveryTranslationFitsTheEnglishLayout)
{
    int rows = 0;
    for (int g = 0; g < ciGroupCount; ++g) {
        // The row number advances in the loop header together with the id, so it stays in step
        // with the table whatever the body does.
        for (int id = 100 * g; id < sNamedValueGroups[g]; ++id, ++rows) {
            const char* const* pszRow = a_szString[rows];
            const std::string english = pszRow[0];
            // Two rows are empty in English as well. An empty English cell elsewhere would leave
            // the fallback with nothing to show.
            EXPECT_EQ(id == 2 || id == 1100, english.empty()) << id;
            EXPECT_TRUE(IsIso88591Text(english)) << id;
            const auto englishLines = Lines(english);
            for (int language = 1; language < ciLanguageCount; ++language) {
                const std::string text = pszRow[language];
                SCOPED_TRACE(::testing::Message() << "id " << id << " language " << language);
                EXPECT_TRUE(IsIso88591Text(text));
                if (IsEnglishOnly(id)) {
                    // The cell must be truly empty, since that is what makes String show the
                    // English text.
                    EXPECT_EQ("", text);
                    continue;
                }
                if (IsFixed(id))
                    continue;
                const auto lines = Lines(text);
                if (text.empty() || lines.size() != englishLines.size()) {
                    ADD_FAILURE() << "missing or with other line breaks: \"" << text << '"';
                    // The loop below uses one index for both sets of lines, so it needs equal
                    // counts.
                    continue;
                }
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const std::string& e = englishLines[i];
                    const std::string& t = lines[i];
                    // Console lines hold 20 characters; report lines may run as long as English.
                    EXPECT_LE(t.size(), std::max<std::size_t>(20, e.size())) << t;
                    EXPECT_EQ(e.empty(), t.empty()) << t;
                    // front and back need a string that is not empty. A mismatch in emptiness has
                    // already been reported by the line above.
                    if (!e.empty() && !t.empty()) {
                        EXPECT_EQ(e.front() == ' ', t.front() == ' ') << t;
                        EXPECT_EQ(e.back() == ' ', t.back() == ' ') << t;
                    }
                }
                // A message that starts with a blank follows its category (up to 8
                // characters) on the first display line.
                if (english[0] == ' ' && englishLines[0].size() <= 12) {
                    // The display line has 20 characters: 8 for the category and 12 for this text,
                    // including its leading blank.
                    EXPECT_LE(lines[0].size(), 12u) << text;
                }
            }
        }
    }
    // Confirms that the sweep covered the whole table, with no rows left over behind the last
    // group.
    EXPECT_EQ(ciValueCount, rows);
}

TEST(NamedValueTexts, GivenTranslationsStandAsTheyAre)
{
    // These cells are pinned character by character, uneven breaks and blanks included. Rows that
    // would fail the layout checks also stand in the fixed list above.
    const struct {
        EValue eId;
        const char* aszText[ciLanguageCount];  // an empty cell shows English
    } cases[] = {
        {eResetPressureCal,
         {"Reset Pressure Cal.", "Reset Druck-Kalibr.", "", "Restab. Cal de Pres.", "Imposta Pr. Cal."}},
        {ePressureCalResetToNominal,
         {"Pressure calibration\nreset to nominal", "Druck-Kalibration\nReset auf nominal", "",
          "Cal de presi\xF3" "n\nrestab nominal", "Press. Calibr.\nVal. nominale"}},
        {eShortDensity, {"Dn", "Di", "", "", "'"}},
        {eShortCell, {"Cell", "Zell", "", "Celd", ""}},
        {eOperationAnalysis, {"Anls", "Anls", "Anls", "Anls", "Anal"}},
        {eActionFill, {"fill", "F\xFC" "ll", "rempl", "llenar", "press."}},
        {eNoCollectedDataToReport,
         {"No collected data to report, or all cycles excluded.",
          "Keine auswertbaren Daten oder keine Messung angew\xE4" "hlt.",
          "Pas de donnees a rapporter, ou tous processus sont exclus.",
          "No datos recibidos para reportar; o procedimientos son excluidos.",
          "Non sono stati acquisiti dati da stampare,\no tutte le misure sono state scartate."}},
        {eTransmittingPleaseWait,
         {"Transmitting,\nplease wait", "Ubertragung L\xE4" "uft,\nbitte warten",
          "En transmission\npriere d'attendre", "Transmitiendo\nfavor esperar",
          "Trasm. dati in corso\nattendere prego"}},
        {eErrHardware, {"HW_ERR:", "HW_FLR", "ERR_HW:", "ERR_HW:", "ERR_HW:"}},
        {eWrnData, {"DTA_WRN:", "DAT_WRN:", "ATT_DON:", "ATN_DAT:", "ERR_SCRITT:"}},
        {eCyclesMustBeAtLeast5,
         {" Number of\ncycles must be >= 5", " Minimal\n5 Messungen", " Nombre de\nprocs doit etre >= 5",
          " Numero de\nproc debe ser >= 5  ", " Num. di\nprove deve essere>=5"}},
        {eResetToFactoryDefaults,
         {"Reset to factory\ndefaults", "Ruecksetzen auf\nWerkeinstellungen", "Reset param\xE8" "tres",
          "Reajustar\na valores de fabrica", "Reimpostazione dei\nvalori di default"}},
    };
    for (const auto& c : cases) {
        for (int language = 0; language < ciLanguageCount; ++language) {
            // Repeats the fallback rule: the French cell of the pressure reset is empty, so the
            // English text is expected from String.
            const std::string expected = c.aszText[language][0] != '\0' ? c.aszText[language] : c.aszText[0];
            // Language ids follow the column order, so 900 plus the column is the id of that
            // language.
            EXPECT_EQ(expected, String(c.eId, Id(900 + language))) << c.eId << " " << language;
            // Compares the raw cell as well. String alone could not tell an empty cell from one
            // that holds a copy of the English text.
            EXPECT_STREQ(c.aszText[language], a_szString[cNamedValuesEnumerator[c.eId]][language]);
        }
    }
}

// A Spanish question opens with an inverted question mark; the given cells keep their own form.
TEST(NamedValueTexts, SpanishQuestionsOpenWithTheInvertedMark)
{
    // The ids run in column order, so the distance from English is the column: 903 - 900 = 3.
    const int column = eLanguageSpanish - eLanguageEnglish;
    int rows = 0;
    for (int g = 0; g < ciGroupCount; ++g) {
        for (int id = 100 * g; id < sNamedValueGroups[g]; ++id, ++rows) {
            const std::string english = a_szString[rows][0];
            const std::string spanish = a_szString[rows][column];
            // Emptiness is tested before back is called. Skipping a row is harmless to the row
            // count, because the loop header advances it.
            if (IsEnglishOnly(id) || IsFixed(id) || english.empty() || english.back() != '?')
                continue;
            SCOPED_TRACE(::testing::Message() << "id " << id);
            // Ends the test on failure, since the checks below read the first and last character.
            ASSERT_FALSE(spanish.empty());
            EXPECT_EQ('\xBF', spanish.front()) << spanish;
            EXPECT_EQ('?', spanish.back()) << spanish;
            // The first character is already the mark, so a count of one means that no second one
            // follows inside the text.
            EXPECT_EQ(1, std::count(spanish.begin(), spanish.end(), '\xBF')) << spanish;
        }
    }
    EXPECT_EQ(ciValueCount, rows);
}
