// The operation screens: the status line's pieces, the result lines, the live status screen,
// the cycle results with their queued summaries and the operation errors.

#include "analysis/analyzer.h"

#include "analysis/analysis_fixture.h"
#include "analysis/calccal.h"
#include "platform/platform.h"
#include "analysis/collected_data.h"
#include "support/comma_locale.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using NNamedValues::EValue;

// A blank line of 20 columns, the width the expected texts are padded to, so a test can also see
// which columns a formatter leaves untouched.
std::string Blanks() { return std::string(20, ' '); }

class DisplayTest : public AnalysisTest {
protected:
    // The tests change language and units in place through the reference that Common() returns.
    // English, psig and cm are put back before the base tears down, so a test that ends early on a
    // failed assertion does not leave its units to later ones.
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
    // The text is cut to five characters and padded to five from column 12, then the counter is
    // right-aligned in three. So 45 gives 12 blanks, "equil" and " 45", 20 columns in all, while
    // "fill" gets a fifth, blank column before "  7".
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
        // A string stream opened on a text without the at-end flag starts writing at position 0,
        // so the formatter overwrites these blanks instead of appending to them.
        std::ostringstream line(Blanks());
        FormatAction(line, c.m_eAction, c.m_iCounter);
        EXPECT_EQ(line.str(), c.m_szExpected) << c.m_eAction << " " << c.m_iCounter;
    }
    // A line shorter than the columns is padded, never lost.
    std::ostringstream empty;
    // This stream holds no characters, so the 12 leading blanks in the expected text have to come
    // from the formatter itself.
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
    // One-based input has 1 added, then a result below 0 is raised to 0, and the number is
    // right-aligned in three columns: 2 becomes "  3", -1 becomes "  0", and -5 becomes -4 and
    // then "  0". The total gets neither padding nor a lower limit, as "/-3" shows. A number of
    // four digits widens the text instead of being cut.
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
    // Locale, left alignment, fill and a pending width of 9 are set to disturb the output.
    // One-based 1233 must still come out as plain "1234/5000" right behind "Cycl", in columns 4 to
    // 12, with the seven blanks after it untouched.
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
    // The label is padded to six columns, then come "P1", "P2" or "P " by the action, the equals
    // sign, the value in six columns and the unit, 20 in all. A longer label is not cut but pushes
    // the rest to the right. The last row shows the unit change: 17.123 psig times 6.894757 is
    // 118.06 kPag, written with two decimals instead of three.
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
        // The value is handed over in psig in each row. The display unit is a setting, so it has
        // to be in place before the formatting call.
        Common().m_tPressureUnit = c.m_eUnit;
        EXPECT_EQ(FormatPressureReading(c.m_szLabel, c.m_eAction, DPressure(c.m_dPsig)),
                  c.m_szExpected);
    }
}

TEST_F(DisplayTest, ResultLineEndsWithItsUnitInTheLastColumn)
{
    using namespace NNamedValues;
    // An index of 0 or more is meant to show in brackets and -1 leaves the brackets out, as the
    // next check does. "V[3]=" and " 10.1234" fill 13 columns, and the unit is set flush right in
    // columns 17 to 19.
    EXPECT_EQ(FormatResult(eShortVolume, DGlobalVolume(10.1234), 3), "V[3]= 10.1234    cm3");
    EXPECT_EQ(FormatResult(eShortAvgVolume, DGlobalVolume(-0.0123), -1), "Avg Vol= -0.0123 cm3");
    // No unit: the line's end stays blank.
    EXPECT_EQ(FormatResult(eShortAvgSpecificGravity, DSpecificGravity(1.2345), -1),
              "Avg SG= 1.2345      ");
    EXPECT_EQ(FormatResult(eShortAvgDensity, DDensity(2.7), -1), "Avg Den= 2.7000g/cm3");
    // A label and value reaching the unit's place lose their end to it; past the line, the
    // text runs on.
    EXPECT_EQ(FormatResult(eShortCellVolume, DGlobalVolume(10.1234), 999), "Cell Vol[999]= 10cm334");
    // The volume stays in cm3 and is converted for display: 10.1234 divided by 16.387 is 0.6178
    // in3.
    Common().m_tSampleSizeUnit = eSampleSizeUnitIn;
    EXPECT_EQ(FormatResult(eShortVolume, DGlobalVolume(10.1234), 3), "V[3]=  0.6178    in3");
    Common().m_tLanguage = eLanguageGerman;
    // The longer German label leaves less room: "Std.-Abw.= 0.0012" ends in column 16, and "g/cm3"
    // starting at column 15 covers the last two digits.
    EXPECT_EQ(FormatResult(eShortStdDev, DDensity(0.0012), -1), "Std.-Abw.= 0.00g/cm3");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The screens of a running operation, on a fake unit

namespace {

// Every screen shown: both text lines with the live counters at that moment.
struct SScreen {
    std::string m_szLine1;
    std::string m_szLine2;
    int m_iCounter;
    int m_iTotal;
    int m_iValid;
};

class CScreenLog : public CScriptedConsole {
public:
    // The live counters are held by reference and copied into an entry at the moment of display,
    // so the block passed in must outlive the log.
    explicit CScreenLog(const SSharedAnalysisInfo& live) : m_rLive(live) {}
    void SetLine(unsigned line, const std::string& text) override
    {
        // The base has to store the text first, because the entry below reads both lines back
        // through Line().
        CScriptedConsole::SetLine(line, text);
        if (line == 2)
            m_asScreens.push_back({Line(1), Line(2), m_rLive.m_iCounter, m_rLive.m_iCounterTotal,
                                   m_rLive.m_iCounterValid});
    }
    // Lines as texts without their trailing blanks.
    bool Shows(const char* line1, const char* line2) const
    {
        // Both texts must match within one entry, not in two different screens. A null line1
        // accepts any first line.
        for (const SScreen& s : m_asScreens)
            if ((!line1 || Trimmed(s.m_szLine1) == line1) && Trimmed(s.m_szLine2) == line2) return true;
        return false;
    }
    const SScreen* Find(const char* line2) const
    {
        for (const SScreen& s : m_asScreens)
            if (Trimmed(s.m_szLine2) == line2) return &s;
        return nullptr;
    }
    static std::string Trimmed(std::string text)
    {
        // On a text of blanks alone, or an empty one, the search returns npos. Adding 1 wraps that
        // to 0, so the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::vector<SScreen> m_asScreens;

private:
    const SSharedAnalysisInfo& m_rLive;
};

// Every queued message as "line 1|line 2", queue 0 first.
std::vector<std::string> Queued()
{
    // The queue is one shared instance. Reading it here moves its current position but takes no
    // message out, so a test can call this more than once.
    CMessageQueue& queue = CMessageQueue::Instance();
    std::vector<std::string> entries;
    queue.GoToFirstMessage();
    // The walk steps forward before its first read, since GoToFirstMessage is used as a position
    // ahead of the first entry. An empty queue then gives an empty list.
    for (queue.GoToNextMessage(); !queue.OffEnd(); queue.GoToNextMessage()) {
        const CMessage* message = queue.GetCurrentMessage();
        entries.push_back(message->GetLine1() + "|" + message->GetLine2());
    }
    return entries;
}

class ScreensTest : public EngineTest {
protected:
    void TearDown() override
    {
        // The screen tests switch the shared language to German for some runs, so English is
        // restored here even when an assertion ends the test early.
        BoundCommonSettings().m_tLanguage = NNamedValues::eLanguageEnglish;
        EngineTest::TearDown();
    }
    // An analyzer of its own on the fake unit, its screens logged.
    struct SRun {
        // Unit, live block, calibration records and log belong to the test and are only pointed
        // to. They outlast a run, so loops that build several runs must reset the counters and log
        // entries they check.
        explicit SRun(ScreensTest& test)
            : m_cScreens(test.m_records.Live()),
              m_cAnalyzer(&test.m_unit, &test.m_records.Live(), &test.m_records.Cal1(),
                          &test.m_records.Cal2(), &test.m_log)
        {
        }
        // The order of these members matters: they are constructed from top to bottom, and the
        // console takes the address of the screen log. Destruction runs in reverse, so the log
        // goes last.
        CScreenLog m_cScreens;
        CControllerConsole m_cConsole{&m_cScreens};
        CAnalyzer m_cAnalyzer;
    };
};

enum class EScreenRun { eAnalysis, eGermanAnalysis, eZero };

struct SScreenRow {
    const char* m_szName;
    EScreenRun m_eRun;
    const char* m_szLine1;  // null: not checked
    const char* m_szLine2;
    int m_iCounter;  // the live counters as the screen shows; valid 0: not counted
    int m_iTotal;
    int m_iValid;
};

}  // namespace

TEST_F(ScreensTest, StatusScreensShowPhaseProgressActionAndCounter)
{
    const SScreenRow rows[] = {
        {"initialization", EScreenRun::eAnalysis, "Anls  P =17.123 psig", "Initialization", 0, 0, 0},
        {"purge fill", EScreenRun::eAnalysis, "Anls  P =17.123 psig", "Purg  1/1   fill   0", 1, 1, 1},
        {"purge hold", EScreenRun::eAnalysis, nullptr, "Purg  1/1   wait  10", 1, 1, 1},
        {"conditioning zero", EScreenRun::eAnalysis, nullptr, "Zero  0/10  equil  1", 0, 10, 1},
        {"conditioning P1", EScreenRun::eAnalysis, "Anls  P1=17.123 psig", "Cycl  0/10  equil  1", 0, 10, 1},
        {"zero before the third cycle", EScreenRun::eAnalysis, "Anls  P =17.123 psig", "Zero  3/10  equil  1", 3, 10, 1},
        {"third cycle P1", EScreenRun::eAnalysis, "Anls  P1=17.123 psig", "Cycl  3/10  equil 45", 3, 10, 1},
        {"third cycle P2", EScreenRun::eAnalysis, "Anls  P2=17.123 psig", "Cycl  3/10  equil 45", 3, 10, 1},
        {"closing vent", EScreenRun::eAnalysis, "Anls  P =17.123 psig", "Term        equil  1", 10, 10, 1},
        {"German cycle", EScreenRun::eGermanAnalysis, nullptr, "Zykl  3/10  Angl. 45", 3, 10, 1},
        {"zero operation", EScreenRun::eZero, "Zero  P =17.123 psig", "            equil  1", 0, 0, 0},
    };
    // A steady 17.123 psig, each P1 and P2 ended by a 60 s interval.
    m_unit.SetPressureFunction([](double) { return 17.123; });
    // With a fixed interval an equilibration ends by time, not by the pressure reading. The rows
    // with a counter of 45 thus pick a moment inside the 60 s.
    AnalysisSetup().m_tP1P2EndBy.m_tValue = NNamedValues::eEndByFixedInterval;
    AnalysisSetup().m_iIntervalTime.m_tValue = 60;
    // Both fill targets lie below the steady 17.123 psig, so the fake unit's reading already
    // exceeds them when a fill begins.
    AnalysisSetup().m_dPurgeFillPressure.m_tValue = 17.0;
    AnalysisSetup().m_dCycleFillPressure.m_tValue = 17.0;
    for (const EScreenRun run : {EScreenRun::eAnalysis, EScreenRun::eGermanAnalysis, EScreenRun::eZero}) {
        // Counts and language are set again for each run, so it starts from one purge and ten
        // cycles whatever the run before left.
        AnalysisSetup().m_iPurgeCount.m_tValue = 1;
        AnalysisSetup().m_iCycleCount.m_tValue = 10;
        BoundCommonSettings().m_tLanguage =
            run == EScreenRun::eGermanAnalysis ? NNamedValues::eLanguageGerman : NNamedValues::eLanguageEnglish;
        // The live block is shared by the three runs. Without this reset the zero operation, which
        // expects valid 0, would see the counters of the German analysis before it.
        m_records.Live().m_iCounterValid = 0;
        m_records.Live().m_iCounter = 0;
        m_records.Live().m_iCounterTotal = 0;
        SRun r(*this);
        if (run == EScreenRun::eZero)
            r.m_cAnalyzer.ZeroPressure(&r.m_cConsole);
        else
            ASSERT_TRUE(r.m_cAnalyzer.RunAnalysis(&r.m_cConsole, NOperation::eAnalysis));
        for (const SScreenRow& row : rows) {
            if (row.m_eRun != run) continue;
            SCOPED_TRACE(row.m_szName);
            EXPECT_TRUE(r.m_cScreens.Shows(row.m_szLine1, row.m_szLine2));
            const SScreen* screen = r.m_cScreens.Find(row.m_szLine2);
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->m_iValid, row.m_iValid);
            // While the valid flag is 0 the two counters carry no meaning, so they are compared
            // only when it is set.
            if (row.m_iValid) {
                EXPECT_EQ(screen->m_iCounter, row.m_iCounter);
                EXPECT_EQ(screen->m_iTotal, row.m_iTotal);
            }
        }
    }
}

namespace {

constexpr NNamedValues::EValue ceMethodStandard = NNamedValues::eMethodStandard;
constexpr NNamedValues::EValue ceMethodFoamA = NNamedValues::eMethodA;

// One row is a full scenario: operation, method, display mode and measured points, with what must
// be queued, shown, logged and published for them. The expected texts are computed from the
// analyzer's own data set, so the rows check which values are chosen and how they are labelled,
// not the volume calculation.
struct SResultRow {
    const char* m_szName;
    NOperation::EOperation m_eOperation;
    NNamedValues::EValue m_eMethod;
    NNamedValues::EValue m_eMode;
    std::vector<double> m_adP2;  // the cycles' P2 at a P1 of 18 psig (9: 5 cm3 in the fake cell)
    double m_dStandard;          // the calibration standard entered, cm3
    // Expected, as functions of the data set:
    std::function<std::vector<std::string>(const CCollectedData&, double standard)> m_fnQueue;
    // An empty function means that no result screen is expected and no time may pass.
    std::function<std::pair<std::string, std::string>(const CCollectedData&, double standard)> m_fnLines;
    std::vector<ELogMessage> m_aeCodes;
    bool m_fLiveResult;
};

std::string Entry(const std::string& line1, const std::string& line2) { return line1 + "|" + line2; }

std::string VolumeSummary(NNamedValues::EValue label, const CNumDistribution& d)
{
    return Entry(FormatResult(label, DGlobalVolume(d.Ave()), -1),
                 FormatResult(NNamedValues::eShortStdDev, DGlobalVolume(d.StdDev()), -1));
}

std::string VolumeLine(const CCollectedData& data)
{
    // Index -1 asks for the latest cycle, and the cycle count supplies the number in brackets, so
    // after two points the label reads V[2].
    return FormatResult(NNamedValues::eShortVolume, DGlobalVolume(data.Volume(-1)), data.Cycles());
}

const char* const cszOneCycle = "DTA_WRN:Only 1 cycle|std dev not computed";

}  // namespace

TEST_F(ScreensTest, CycleResultsByOperationModeAndMethod)
{
    using namespace NNamedValues;
    const auto analysisLines = [](const CCollectedData& d, double) {
        return std::make_pair(VolumeLine(d), FormatResult(eShortDensity, DDensity(d.Density(-1)), d.Cycles()));
    };
    const auto volumeQueue = [](const CCollectedData& d, double) {
        return std::vector<std::string>{VolumeSummary(eShortAvgVolume, d.VolumeDistribution())};
    };
    const auto calibrationQueue = [](const CCollectedData& d, double standard) {
        // The cup volume comes from default parameters. It matches the run because the loop below
        // leaves the cup settings of its own parameters at their defaults.
        const CCalibrationCalculator c(d.ChamberVolume(), standard, SAnalysisParameters().GetCupVolume(), &d);
        // Two messages in this order, cell volume before expansion volume; the comparison with the
        // queue is sensitive to order.
        return std::vector<std::string>{VolumeSummary(eShortCellVolume, c.CellVolumeStatistics()),
                                        VolumeSummary(eShortExpansionVolume, c.ExpansionVolumeStatistics())};
    };
    const auto calibrationLines = [](const CCollectedData& d, double standard) {
        const CCalibrationCalculator c(d.ChamberVolume(), standard, SAnalysisParameters().GetCupVolume(), &d);
        return std::make_pair(FormatResult(eShortCell, DGlobalVolume(c.CellVolume(-1)), d.Cycles()),
                              FormatResult(eShortExpansion, DGlobalVolume(c.ExpansionVolume(-1)), d.Cycles()));
    };
    const SResultRow rows[] = {
        {"analysis, volume mode", NOperation::eAnalysis, ceMethodStandard, eVolume, {9.0, 9.01}, 0.0,
         volumeQueue, analysisLines, {}, true},
        {"repeat, as an analysis", NOperation::eRepeat, ceMethodStandard, eVolume, {9.0, 9.01}, 0.0,
         volumeQueue, analysisLines, {}, true},
        {"density mode", NOperation::eAnalysis, ceMethodStandard, eDensity, {9.0, 9.01}, 0.0,
         [](const CCollectedData& d, double) {
             const CNumDistribution g = d.DensityDistribution();
             return std::vector<std::string>{Entry(FormatResult(eShortAvgDensity, DDensity(g.Ave()), -1),
                                                   FormatResult(eShortStdDev, DDensity(g.StdDev()), -1))};
         },
         analysisLines, {}, true},
        {"specific gravity mode", NOperation::eAnalysis, ceMethodStandard, eSpecificGravity, {9.0, 9.01}, 0.0,
         [](const CCollectedData& d, double) {
             const CNumDistribution g = d.SpecificGravityDistribution();
             return std::vector<std::string>{
                 Entry(FormatResult(eShortAvgSpecificGravity, DSpecificGravity(g.Ave()), -1),
                       FormatResult(eShortStdDev, DSpecificGravity(g.StdDev()), -1))};
         },
         [](const CCollectedData& d, double) {
             return std::make_pair(VolumeLine(d), FormatResult(eShortSpecificGravity,
                                                               DSpecificGravity(d.SpecificGravity(-1)), d.Cycles()));
         },
         {}, true},
        {"foam method in density mode: volume only", NOperation::eAnalysis, ceMethodFoamA, eDensity, {9.0, 9.01},
         0.0, volumeQueue, [](const CCollectedData& d, double) { return std::make_pair(VolumeLine(d), std::string()); },
         {}, true},
        {"one cycle", NOperation::eAnalysis, ceMethodStandard, eVolume, {9.0}, 0.0,
         [](const CCollectedData& d, double) {
             // The warning about the missing deviation is queued ahead of the summary, and the
             // summary still appears for a single cycle.
             return std::vector<std::string>{cszOneCycle, VolumeSummary(eShortAvgVolume, d.VolumeDistribution())};
         },
         analysisLines, {}, true},
        // 18 / 11.8 makes about 0.5 cm3 in the 10 cm3 cell.
        {"low volume", NOperation::eAnalysis, ceMethodStandard, eVolume, {11.8, 11.8}, 0.0,
         [](const CCollectedData& d, double) {
             // About 0.5 cm3 is below a tenth of the 10 cm3 cell, which is 1 cm3, so the warning
             // comes first and is also logged. The result is still summarized and shown.
             return std::vector<std::string>{"DTA_WRN: Volume <|10% of full-scale",
                                             VolumeSummary(eShortAvgVolume, d.VolumeDistribution())};
         },
         analysisLines, {eLogLowVolume}, true},
        {"no cycle", NOperation::eAnalysis, ceMethodStandard, eVolume, {}, 0.0,
         [](const CCollectedData&, double) { return std::vector<std::string>{"DTA_ERR:|No data to compute"}; },
         nullptr, {}, false},
        {"empty chamber", NOperation::eCalibration1, ceMethodStandard, eDensity, {9.0, 9.01}, 0.0,
         [](const CCollectedData& d, double) {
             return std::vector<std::string>{VolumeSummary(eShortCellVolume, d.VolumeDistribution())};
         },
         [](const CCollectedData& d, double) { return std::make_pair(VolumeLine(d), std::string()); }, {}, false},
        {"standard", NOperation::eCalibration2, ceMethodStandard, eVolume, {9.0, 9.01}, 5.0,
         calibrationQueue, calibrationLines, {}, false},
        {"standard below a tenth of the cell", NOperation::eCalibration2, ceMethodStandard, eVolume, {9.0, 9.01},
         0.5,
         [calibrationQueue](const CCollectedData& d, double standard) {
             // A standard of 0.5 cm3 is under the 1 cm3 limit of the 10 cm3 cell, while the 5 cm3
             // of the row before is not. The warning precedes the same two summaries.
             std::vector<std::string> queue{"DTA_WRN: Cal Std <|10% of full-scale"};
             for (const std::string& e : calibrationQueue(d, standard)) queue.push_back(e);
             return queue;
         },
         calibrationLines, {eLogLowStandardVolume}, false},
    };
    for (const SResultRow& row : rows) {
        SCOPED_TRACE(row.m_szName);
        Settings().m_sReportOptions.m_tDisplayMode.m_tValue = row.m_eMode;
        SAnalysisParameters parameters;
        parameters.m_eMethod.m_tValue = row.m_eMethod;
        parameters.m_dSampleMass.m_tValue = 12.5;
        parameters.m_dStandardVolume.m_tValue = row.m_dStandard;
        CMessageQueue::Instance().Clear();
        // Left from the cycle before: the display empties queue 2 first.
        CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueData, CMessage("old", "result"));
        m_log.m_asEntries.clear();
        SSharedAnalysisInfo& live = m_records.Live();
        // Known starting values: an operation that publishes no live result must leave the flag at
        // 0, and a density of -1 cannot be mistaken for a computed one.
        live.m_iResultValid = 0;
        live.m_flDensity = -1.0f;
        SRun r(*this);
        r.m_cAnalyzer.SetAnalysisParameters(parameters);
        r.m_cAnalyzer.SetOperation(row.m_eOperation);
        r.m_cAnalyzer.Initialize(&r.m_cConsole);
        // Points are entered directly instead of being measured, one cycle for each P2. The "no
        // cycle" row has an empty list and adds none.
        for (const double p2 : row.m_adP2) r.m_cAnalyzer.AddDataPoint(18.0, p2, 25.0, CTimeInterval(1000));
        // Setting up the run may already have shown screens. The count taken here is also the
        // index of the first screen that ShowResult adds.
        const std::size_t screensBefore = r.m_cScreens.m_asScreens.size();
        const std::uint64_t startUs = NPlatform::MonotonicUs();

        r.m_cAnalyzer.ShowResult(&r.m_cConsole);

        // The reference points at data reached through the analyzer, so it is used only while the
        // run of this row exists.
        const CCollectedData& data = *r.m_cAnalyzer.GetCurrentData();
        // Only queue 2 holds anything here.
        EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueData),
                  static_cast<int>(Queued().size()));
        EXPECT_EQ(Queued(), row.m_fnQueue(data, row.m_dStandard));
        EXPECT_EQ(m_log.Codes(), row.m_aeCodes);
        // The elapsed time is compared exactly, to 0 or to 5000000 microseconds. That works only
        // with a clock that moves by the waits of the code under test and not by itself.
        const std::uint64_t shownUs = NPlatform::MonotonicUs() - startUs;
        if (!row.m_fnLines) {
            EXPECT_EQ(r.m_cScreens.m_asScreens.size(), screensBefore);
            EXPECT_EQ(shownUs, 0u);
        } else {
            // Has to stop the test on failure, because the next line indexes the entry that this
            // check proves to exist.
            ASSERT_GT(r.m_cScreens.m_asScreens.size(), screensBefore);
            const SScreen& shown = r.m_cScreens.m_asScreens[screensBefore];
            const auto lines = row.m_fnLines(data, row.m_dStandard);
            EXPECT_EQ(shown.m_szLine1, lines.first);
            // Logged lines keep their trailing blanks, so an expected empty second line means 20
            // blanks and not an empty string.
            EXPECT_EQ(shown.m_szLine2, lines.second.empty() ? std::string(20, ' ') : lines.second);
            // Shown for 5 s.
            EXPECT_EQ(shownUs, 5000000u);
        }
        EXPECT_EQ(live.m_iResultValid, row.m_fLiveResult ? 1 : 0);
        if (row.m_fLiveResult) {
            // The live block holds floats, so the computed values are narrowed in the same way and
            // compared with a tolerance of a few units in the last place.
            EXPECT_FLOAT_EQ(live.m_flDensity, static_cast<float>(data.Density(-1)));
            EXPECT_FLOAT_EQ(live.m_flDensityStdDev, static_cast<float>(data.DensityDistribution().StdDev()));
        }
    }
}

TEST_F(ScreensTest, AnOperationErrorNamesItsOperationAndTheCyclesDone)
{
    using namespace NNamedValues;
    struct SCase {
        const char* m_szName;
        NOperation::EOperation m_eOperation;
        EValue m_eLanguage;
        int m_iCycles;
        const char* m_szLine1;
        const char* m_szLine2;
    };
    // The text before the colon names the operation, and a repeat uses the analysis name. Where
    // the count is shown it is the number of stored cycles without 1 added, so three points give "
    // 3/10". The byte FC is the Latin-1 u umlaut, which keeps one byte to a column.
    const SCase cases[] = {
        {"analysis", NOperation::eAnalysis, eLanguageEnglish, 3, "ANLSERR:Fill failure", "  3/10 completed"},
        {"empty chamber", NOperation::eCalibration1, eLanguageEnglish, 0, "CAL1ERR:Fill failure", "  0/10 completed"},
        {"standard", NOperation::eCalibration2, eLanguageEnglish, 2, "CAL2ERR:Fill failure", "  2/10 completed"},
        {"repeat: no count", NOperation::eRepeat, eLanguageEnglish, 3, "ANLSERR:Fill failure", ""},
        {"zero: no count", NOperation::eZero, eLanguageEnglish, 0, "ZEROERR:Fill failure", ""},
        {"German", NOperation::eAnalysis, eLanguageGerman, 3, "MESSFLR:F\xFC" "llfehler", "  3/10 beendet"},
    };
    // This is the total behind the slash in the expected second lines.
    AnalysisSetup().m_iCycleCount.m_tValue = 10;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        BoundCommonSettings().m_tLanguage = c.m_eLanguage;
        CMessageQueue::Instance().Clear();
        m_log.m_asEntries.clear();
        SRun r(*this);
        r.m_cAnalyzer.SetOperation(c.m_eOperation);
        r.m_cAnalyzer.Initialize(&r.m_cConsole);
        // The points are all alike, since only their number reaches the expected text.
        for (int i = 0; i < c.m_iCycles; ++i) r.m_cAnalyzer.AddDataPoint(18.0, 9.0, 25.0, CTimeInterval(1000));
        // Read after the setup, so that a buzz from initialization is not counted and the check at
        // the end sees the one from ShowError.
        const int beeps = r.m_cScreens.Buzzes();
        r.m_cAnalyzer.ShowError(&r.m_cConsole, eFillFailure, eLogFillFailure);
        EXPECT_EQ(m_log.Codes(), (std::vector<ELogMessage>{eLogFillFailure}));
        // The count covers the error queue and the next check covers all queues, so together they
        // prove that the one message is there and nowhere else.
        EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 1);
        EXPECT_EQ(Queued(), (std::vector<std::string>{std::string(c.m_szLine1) + "|" + c.m_szLine2}));
        EXPECT_EQ(r.m_cScreens.Buzzes(), beeps + 1);
    }
}
