// The operation screens: the status line's pieces, the result lines, the live status screen,
// the cycle results with their queued summaries and the operation errors.

#include "analysis/analyzer.h"

#include "analysis/analysis_fixture.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace {

using NNamedValues::EValue;

std::string Blanks() { return std::string(20, ' '); }

class DisplayTest : public AnalysisTest {
protected:
    void TearDown() override
    {
        Common().m_tLanguage = NNamedValues::eLanguageEnglish;
        Common().m_tPressureUnit = NNamedValues::ePressureUnitPsig;
        Common().m_tSampleSizeUnit = NNamedValues::eSampleSizeUnitCm;
        AnalysisTest::TearDown();
    }
    static SCommonSettings& Common() { return BoundCommonSettings(); }
};

// ---------------------------------------------------------------------------------------------
// The line pieces

struct SActionCase {
    NAction::EAction m_eAction;
    int m_iCounter;
    const char* m_szExpected;
};

TEST_F(DisplayTest, ActionTextAtTwelveAndCounterEndingInTheLastColumn)
{
    const SActionCase cases[] = {
        {NAction::eEquilibrateP1, 45, "            equil 45"},
        {NAction::eFill, 7, "            fill   7"},
        {NAction::eWait, -3, "            wait  -3"},
        // Longer than five characters: the counter takes the sixth on.
        {NAction::eReports, 0, "            Repor  0"},
        // A counter of four digits runs past the line.
        {NAction::eEquilibrate, 1234, "            equil1234"},
    };
    for (const SActionCase& c : cases) {
        std::ostringstream line(Blanks());
        FormatAction(line, c.m_eAction, c.m_iCounter);
        EXPECT_EQ(line.str(), c.m_szExpected) << c.m_eAction << " " << c.m_iCounter;
    }
    // A line shorter than the columns is padded, never lost.
    std::ostringstream empty;
    FormatAction(empty, NAction::eEquilibrateP1, 45);
    EXPECT_EQ(empty.str(), "            equil 45");
}

struct SProgressCase {
    int m_iCurrent;
    int m_iTotal;
    bool m_fOneBased;
    const char* m_szExpected;
};

TEST_F(DisplayTest, ProgressRightAlignedNumberAndTotalAsItIs)
{
    const SProgressCase cases[] = {
        {2, 10, true, "  3/10"},
        {3, 10, false, "  3/10"},
        // The conditioning cycle counts -1 stored cycles.
        {-1, 10, true, "  0/10"},
        {-5, 10, true, "  0/10"},
        {-1, 10, false, "  0/10"},
        {998, 999, true, "999/999"},
        {1000, 5000, false, "1000/5000"},
        {0, -3, true, "  1/-3"},
    };
    for (const SProgressCase& c : cases) {
        std::ostringstream text;
        FormatProgress(text, c.m_iCurrent, c.m_iTotal, c.m_fOneBased);
        EXPECT_EQ(text.str(), c.m_szExpected) << c.m_iCurrent << " " << c.m_iTotal;
    }
    // Written at the put position, whatever width, fill, alignment or locale the stream has.
    std::ostringstream status(Blanks());
    status.imbue(CommaLocale());
    status << "Cycl" << std::left << std::setfill('*') << std::setw(9);
    FormatProgress(status, 1233, 5000, true);
    EXPECT_EQ(status.str(), "Cycl1234/5000       ");
}

struct SPressureCase {
    const char* m_szLabel;
    NAction::EAction m_eAction;
    double m_dPsig;
    EValue m_eUnit;
    const char* m_szExpected;
};

TEST_F(DisplayTest, PressureLineNamesTheEquilibration)
{
    const SPressureCase cases[] = {
        {"Anls", NAction::eEquilibrateP1, 17.123, NNamedValues::ePressureUnitPsig,
         "Anls  P1=17.123 psig"},
        {"Cal2", NAction::eEquilibrateP2, 2.5, NNamedValues::ePressureUnitPsig,
         "Cal2  P2= 2.500 psig"},
        {"Zero", NAction::eEquilibrate, 0.0, NNamedValues::ePressureUnitPsig,
         "Zero  P = 0.000 psig"},
        {"", NAction::eReports, -0.25, NNamedValues::ePressureUnitPsig, "      P =-0.250 psig"},
        {"Initialization", NAction::eFill, 1.0, NNamedValues::ePressureUnitPsig,
         "InitializationP = 1.000 psig"},
        {"Anls", NAction::eEquilibrateP1, 17.123, NNamedValues::ePressureUnitKPag,
         "Anls  P1=118.06 kPag"},
    };
    for (const SPressureCase& c : cases) {
        Common().m_tPressureUnit = c.m_eUnit;
        EXPECT_EQ(FormatPressureReading(c.m_szLabel, c.m_eAction, DPressure(c.m_dPsig)),
                  c.m_szExpected);
    }
}

TEST_F(DisplayTest, ResultLineEndsWithItsUnitInTheLastColumn)
{
    using namespace NNamedValues;
    EXPECT_EQ(FormatResult(eShortVolume, DGlobalVolume(10.1234), 3), "V[3]= 10.1234    cm3");
    EXPECT_EQ(FormatResult(eShortAvgVolume, DGlobalVolume(-0.0123), -1), "Avg Vol= -0.0123 cm3");
    // No unit: the line's end stays blank.
    EXPECT_EQ(FormatResult(eShortAvgSpecificGravity, DSpecificGravity(1.2345), -1),
              "Avg SG= 1.2345      ");
    EXPECT_EQ(FormatResult(eShortAvgDensity, DDensity(2.7), -1), "Avg Den= 2.7000g/cm3");
    // A label and value reaching the unit's place lose their end to it; past the line, the
    // text runs on.
    EXPECT_EQ(FormatResult(eShortCellVolume, DGlobalVolume(10.1234), 999), "Cell Vol[999]= 10cm334");
    Common().m_tSampleSizeUnit = eSampleSizeUnitIn;
    EXPECT_EQ(FormatResult(eShortVolume, DGlobalVolume(10.1234), 3), "V[3]=  0.6178    in3");
    Common().m_tLanguage = eLanguageGerman;
    EXPECT_EQ(FormatResult(eShortStdDev, DDensity(0.0012), -1), "Std.-Abw.= 0.00g/cm3");
}

}  // namespace
