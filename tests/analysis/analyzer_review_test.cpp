// The review of a unit's last run, from its data files as loaded at start-up, driven through the
// real console by scripted keys in virtual time.
#include "analysis/analyzer.h"
#include "analysis/calccal.h"
#include "foundation/message_queue.h"
#include "frame/controller_console.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "reports/report_fixture.h"
#include "support/directory_entries.h"
#include "support/fake_unit_link.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"
#include "frame/io_serial.h"
#include "support/scripted_console.h"

#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace {

std::string const cszData = "/var/opt/lib/8537/data/40217/";

class CNoLog : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void SendLogMessage(ELogMessage, unsigned short) override {}
    void ClearMessages() override {}
};

// Records the two lines shown whenever a key is taken. Once the script has been used up for 10 s
// (longer than a message waits) it answers ESCAPE, so that a review that would wait on never
// hangs the test, and says so.
class CReviewScreen : public CScriptedConsole {
public:
    struct SShown {
        std::string m_szLine1;
        std::string m_szLine2;
        int m_iKey;
    };

    EKeyCode GetKey() override
    {
        if (!KeysLeft()) {
            if (!m_fOut) {
                m_fOut = true;
                m_uiOutAtMs = NowMs();
            }
            if (NowMs() - m_uiOutAtMs > 10000u) {
                m_fRanOut = true;
                return eKeyEscape;
            }
        } else {
            m_fOut = false;
        }
        EKeyCode const key = CScriptedConsole::GetKey();
        if (key != eKeyNone) m_asShown.push_back({Line(1), Line(2), static_cast<int>(key)});
        return key;
    }

    // Line 1 at each key, trailing blanks cut.
    std::vector<std::string> Prompts() const
    {
        std::vector<std::string> prompts;
        for (SShown const& shown : m_asShown) {
            std::string text = shown.m_szLine1;
            text.erase(text.find_last_not_of(' ') + 1);
            prompts.push_back(text);
        }
        return prompts;
    }

    std::vector<SShown> m_asShown;
    bool m_fRanOut = false;

private:
    bool m_fOut = false;
    std::uint32_t m_uiOutAtMs = 0;
};

class ReviewTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // Loading the setup applies the external port's settings.
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        CMessageQueue::Instance().Clear();
        m_unit.SetSerialNumber("40217");
    }
    void TearDown() override
    {
        CMessageQueue::Instance().Clear();
        ReportTest::TearDown();
    }

    // The run as the unit's data file, older than every file written after it.
    void File(std::string const& name, CCollectedData const& run)
    {
        std::ostringstream text;
        run.WriteDataFile(text);
        m_sandbox.WriteFile(cszData + name, text.str());
        utimbuf const times{m_tFileTime, m_tFileTime};
        ASSERT_EQ(::utime(m_sandbox.Real(cszData + name).c_str(), &times), 0);
        m_tFileTime += 60;
    }

    // As at start-up, then the settings of the tests (the load reads the setup file).
    void Load()
    {
        m_analyzer.LoadDataSetsFromDisk();
        SetCalibration(0, 10.0, 5.0);
        SetCalibration(1, 8.0, 4.0);
        SReportOptionsSetup& options = Settings().m_sReportOptions;
        options.m_tRequestSampleID.m_tValue = NNamedValues::eNo;
        options.m_tRequestCupMass.m_tValue = NNamedValues::eNo;
        options.m_tRequestInsert.m_tValue = NNamedValues::eNo;
        options.m_tDisplayMode.m_tValue = NNamedValues::eVolume;
        m_unit.ClearCalls();
    }

    void Review(std::string const& keys)
    {
        m_screen.Type(keys);
        m_analyzer.Review(&m_console);
        EXPECT_FALSE(m_screen.m_fRanOut) << keys;
    }

    CCollectedData const& Current() const { return *m_analyzer.GetCurrentData(); }

    static CCollectedData Foam(NNamedValues::EValue method, std::vector<SCycle> const& cycles,
                               double geometric = 5.0)
    {
        SAnalysisParameters p = SampleParameters();
        p.m_eMethod.m_tValue = method;
        p.m_eVolumeMode.m_tValue = NNamedValues::eVolumeUserComputed;
        p.m_dGeometricVolume.m_tValue = geometric;
        p.m_dCupMass.m_tValue = 0.0;
        return Run(CCollectedData::eAnalysis, p, cycles, "16/03/26", "10:00:00", "10:01:40", 20.6);
    }
    // Volumes 7, 6 and 5.5, none excluded.
    static std::vector<SCycle> Included()
    {
        return {{16, 6, 20, 30000, false}, {18, 8, 21, 61500, false}, {19, 9, 20, 93999, false}};
    }

    int Volumes(char const* name) const { return static_cast<int>(m_unit.CallsNamed(name).size()); }

    CSandbox m_sandbox;
    CScriptedLine m_line{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime m_time;
    CReviewScreen m_screen;
    CControllerConsole m_console{&m_screen};
    CFakeUnitLink m_unit;
    SSharedAnalysisInfo m_live, m_cal1, m_cal2;
    CNoLog m_log;
    CAnalyzer m_analyzer{&m_unit, &m_live, &m_cal1, &m_cal2, &m_log};
    time_t m_tFileTime = 1700000000;
};

TEST_F(ReviewTest, NothingToReview)
{
    for (bool const withFile : {false, true}) {
        if (withFile) {
            File("empty", Run(CCollectedData::eAnalysis, SampleParameters(), {}, "14/03/26", "09:15:00",
                              "09:16:34", 20.4));
        }
        Load();
        std::uint32_t const start = m_screen.NowMs();
        int const beeps = m_screen.Buzzes();
        m_analyzer.Review(&m_console);
        EXPECT_EQ(m_screen.Line(1), "USR_ERR:            ");
        EXPECT_EQ(m_screen.Line(2), "No data to review   ");
        EXPECT_EQ(m_screen.Buzzes() - beeps, 1);
        EXPECT_GE(m_screen.NowMs() - start, 5000u);
        EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 0);
    }
}

// One cycle is enough; the cycle screen follows the temperature, start and end.
TEST_F(ReviewTest, OneCycleRuns)
{
    File("one", Run(CCollectedData::eAnalysis, SampleParameters(), {{16, 6, 20, 30000, false}}, "14/03/26",
                    "09:15:00", "09:16:34", 20.4));
    Load();
    Review("{ENTER}{ENTER}{ENTER}{ESC}");
    EXPECT_EQ(m_screen.Prompts(),
              (std::vector<std::string>{"Temperature:", "Start:", "End:", "V[1]=  7.0000    cm3"}));
}

TEST_F(ReviewTest, ItemOrder)
{
    using NNamedValues::EValue;
    struct {
        EValue method;
        bool sampleID;
        EValue mode;
        bool cupMass;
        std::vector<std::string> prompts;
    } const cases[] = {
        {NNamedValues::eMethodStandard, false, NNamedValues::eVolume, false, {"Temperature:", "Start:", "End:"}},
        {NNamedValues::eMethodStandard, true, NNamedValues::eDensity, true,
         {"Sample ID:", "Sample Mass:", "Cup Mass:", "Temperature:", "Start:", "End:"}},
        {NNamedValues::eMethodStandard, false, NNamedValues::eSpecificGravity, false,
         {"Sample Mass:", "Temperature:", "Start:", "End:"}},
        {NNamedValues::eMethodA, false, NNamedValues::eVolume, false,
         {"Sample Mass:", "Geometric Volume:", "Temperature:", "Start:", "End:", "Open Cell %:"}},
        {NNamedValues::eMethodB, true, NNamedValues::eVolume, false,
         {"Sample ID:", "Sample Mass:", "Geometric Volume:", "Temperature:", "Start:", "End:", "Open Cell %:"}},
        {NNamedValues::eMethodD, false, NNamedValues::eVolume, true,
         {"Sample Mass:", "Cup Mass:", "Geometric Volume:", "Temperature:", "Start:", "End:"}},
    };
    for (auto const& c : cases) {
        RemoveTree(m_sandbox.Real(cszData));
        if (c.method == NNamedValues::eMethodB) File("before", Foam(c.method, Included()));
        File("run", Foam(c.method, Included()));
        Load();
        SReportOptionsSetup& options = Settings().m_sReportOptions;
        options.m_tRequestSampleID.m_tValue = c.sampleID ? NNamedValues::eYes : NNamedValues::eNo;
        options.m_tRequestCupMass.m_tValue = c.cupMass ? NNamedValues::eYes : NNamedValues::eNo;
        options.m_tDisplayMode.m_tValue = c.mode;
        m_screen.m_asShown.clear();
        std::string keys;
        for (std::size_t i = 0; i < c.prompts.size(); ++i) keys += "{ENTER}";
        Review(keys + "{ESC}");
        std::vector<std::string> prompts = m_screen.Prompts();
        ASSERT_EQ(prompts.size(), c.prompts.size() + 1) << c.method;
        prompts.pop_back();  // the first cycle screen
        EXPECT_EQ(prompts, c.prompts) << c.method;
    }
}

// ENTER stores the working parameters and goes on, FINISH stores them and ends, ESCAPE gives
// back the initial ones; an entry out of range stores nothing and ends.
TEST_F(ReviewTest, KeysAtAnItem)
{
    struct {
        char const* keys;
        double mass;  // in the data set afterwards
        std::size_t shown;
        bool rangeMessage;
    } const cases[] = {
        {"{CLEAR}20{ENTER}{ESC}", 12.0, 2, false},  // ESCAPE at the temperature gives back 12
        {"{CLEAR}20{ENTER}{NEXT}", 20.0, 2, false},  // NEXT at a shown item ends, 20 kept
        {"{CLEAR}20{FINISH}", 20.0, 1, false},
        {"{CLEAR}20{ESC}", 12.0, 1, false},
        {"{CLEAR}20000{ENTER}{ENTER}", 12.0, 1, true},
    };
    for (auto const& c : cases) {
        RemoveTree(m_sandbox.Real(cszData));
        File("run", Analysis());
        Load();
        Settings().m_sReportOptions.m_tDisplayMode.m_tValue = NNamedValues::eDensity;
        m_screen.m_asShown.clear();
        Review(c.keys);
        EXPECT_DOUBLE_EQ(Current().Parameters().m_dSampleMass.m_tValue, c.mass) << c.keys;
        std::vector<std::string> const prompts = m_screen.Prompts();
        EXPECT_EQ(std::count(prompts.begin(), prompts.end(), "Temperature:"),
                  static_cast<long>(c.shown - 1))
            << c.keys;
        if (c.rangeMessage) {
            EXPECT_EQ(m_screen.Line(1), "USR_ERR:Out of range");
            EXPECT_EQ(m_screen.Line(2), "  0.0000 -> 10000.00");
        }
    }
}

TEST_F(ReviewTest, CycleScreensPerDisplayMode)
{
    File("run", Analysis());
    Load();
    struct {
        NNamedValues::EValue mode;
        char const* line1;
        char const* line2;
    } const cases[] = {
        {NNamedValues::eVolume, "V[1]=  7.0000    cm*", "Dv[1]=  1.2500   cm3"},
        {NNamedValues::eDensity, "Dn[1]= 1.7143  g/cm*", "Dv[1]=-0.3766  g/cm3"},
    };
    for (auto const& c : cases) {
        Settings().m_sReportOptions.m_tDisplayMode.m_tValue = c.mode;
        m_screen.m_asShown.clear();
        // The density mode asks for the mass first.
        Review(std::string(c.mode == NNamedValues::eDensity ? "{ENTER}" : "") + "{ENTER}{ENTER}{ENTER}{ESC}");
        ASSERT_FALSE(m_screen.m_asShown.empty());
        EXPECT_EQ(m_screen.m_asShown.back().m_szLine1, c.line1);
        EXPECT_EQ(m_screen.m_asShown.back().m_szLine2, c.line2);
    }
    Settings().m_sReportOptions.m_tDisplayMode.m_tValue = NNamedValues::eSpecificGravity;
    m_screen.m_asShown.clear();
    Review("{ENTER}{ENTER}{ENTER}{ENTER}{ESC}");
    EXPECT_EQ(m_screen.m_asShown.back().m_szLine1.substr(0, 6), "SG[1]=");
    EXPECT_EQ(m_screen.m_asShown.back().m_szLine2.substr(0, 6), "Dv[1]=");
}

// NEXT takes the excluded first cycle back in and shows it again with the new mean's
// deviation; FINISH keeps it; the statistics follow at once.
TEST_F(ReviewTest, NextTogglesTheCycle)
{
    File("run", Analysis());
    Load();
    Review("{ENTER}{ENTER}{ENTER}{NEXT}{FINISH}");
    auto const& shown = m_screen.m_asShown;
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[3].m_szLine1, "V[1]=  7.0000    cm*");
    EXPECT_EQ(shown[4].m_szLine1, "V[1]=  7.0000    cm3");
    EXPECT_EQ(shown[4].m_szLine2, "Dv[1]=  0.8333   cm3");
    EXPECT_FALSE(Current().IsExcluded(0));
    EXPECT_EQ(Current().IncludedCycles(), 3);
}

// With every cycle excluded the mean is 0: the deviation is the value.
TEST_F(ReviewTest, AllExcluded)
{
    File("run", Analysis());
    Load();
    Review("{ENTER}{ENTER}{ENTER}{ENTER}{NEXT}{ENTER}{NEXT}{ESC}");
    auto const& shown = m_screen.m_asShown;
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[7].m_szLine1, "V[3]=  5.5000    cm*");
    EXPECT_EQ(shown[7].m_szLine2, "Dv[3]=  5.5000   cm3");
    // ESCAPE gives the flags back as the review found them.
    EXPECT_TRUE(Current().IsExcluded(0));
    EXPECT_FALSE(Current().IsExcluded(1));
    EXPECT_FALSE(Current().IsExcluded(2));
}

// Method B: the first run's cycles, then the second's, then the first item again.
TEST_F(ReviewTest, RecutRunShowsBothRuns)
{
    File("before", Foam(NNamedValues::eMethodB, {{10, 5, 20, 30000, false}}));
    File("repeat", Foam(NNamedValues::eMethodB, {{16, 6, 20, 30000, false}, {18, 8, 20, 60000, false}}));
    Load();
    // Mass, geometric volume, temperature, start, end, open cells; 1 + 2 cycles; mass again.
    Review("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{CLEAR}3{FINISH}");
    std::vector<std::string> const prompts = m_screen.Prompts();
    // A key recorded for each of CLEAR, 3 and FINISH at the mass.
    ASSERT_EQ(prompts.size(), 12u) << ::testing::PrintToString(prompts);
    EXPECT_EQ(prompts[6], "V[1]=  5.0000    cm3");
    EXPECT_EQ(prompts[7], "V[1]=  7.0000    cm3");
    EXPECT_EQ(prompts[8], "V[2]=  6.0000    cm3");
    EXPECT_EQ(prompts[9], "Sample Mass:");
    EXPECT_DOUBLE_EQ(Current().Parameters().m_dSampleMass.m_tValue, 3.0);
}

TEST_F(ReviewTest, FinishOnTheFirstRunGivesItTheCurrentRunsParameters)
{
    SAnalysisParameters own = Foam(NNamedValues::eMethodB, Included()).Parameters();
    own.m_szSampleID.m_tValue = "before";
    CCollectedData before = Foam(NNamedValues::eMethodB, Included());
    before.SetAnalysisParameters(own);
    File("before", before);
    File("repeat", Foam(NNamedValues::eMethodB, Included()));
    Load();
    Review("{CLEAR}9{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{FINISH}");
    CCollectedData const& first = *m_analyzer.GetPreviousData();
    EXPECT_EQ(first.Parameters().m_szSampleID.m_tValue, "Quartz-7");
    EXPECT_DOUBLE_EQ(first.Parameters().m_dSampleMass.m_tValue, 9.0);
}

// A previous set that is no method-B analysis is no run before the recutting: nothing is shown.
TEST_F(ReviewTest, ForeignPreviousRunEndsSilently)
{
    for (bool const calibration : {false, true}) {
        RemoveTree(m_sandbox.Real(cszData));
        if (calibration) {
            File("slope-calibration", StandardRun());
        } else {
            File("standard", Analysis());
        }
        File("repeat", Foam(NNamedValues::eMethodB, Included()));
        Load();
        m_screen.m_asShown.clear();
        m_analyzer.Review(&m_console);
        EXPECT_TRUE(m_screen.m_asShown.empty()) << calibration;
        EXPECT_FALSE(m_screen.m_fRanOut);
    }
}

// A shown value outside the item's own limits: ENTER goes on past it.
TEST_F(ReviewTest, ShownValueOutsideItsLimitsDoesNotEndTheReview)
{
    File("run", Foam(NNamedValues::eMethodC, Included(), 125.0));
    Load();
    Review("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}");
    std::vector<std::string> const prompts = m_screen.Prompts();
    ASSERT_EQ(prompts.size(), 7u);
    EXPECT_EQ(prompts[1], "Geometric Volume:");
    EXPECT_EQ(m_screen.m_asShown[1].m_szLine2.substr(0, 8), "125.0000");
    EXPECT_EQ(prompts[2], "Temperature:");
    EXPECT_EQ(prompts[6], "V[1]=  7.0000    cm3");
}

class CalibrationReviewTest : public ReviewTest {
protected:
    std::string SetupFile() const { return m_sandbox.ReadFile("/var/opt/lib/8537/setup/40217"); }
};

TEST_F(CalibrationReviewTest, EmptyChamberCellLines)
{
    File("offset-calibration", EmptyChamberRun());
    Load();
    Review("{ENTER}{ESC}");
    std::vector<std::string> const prompts = m_screen.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "Temperature:");
    EXPECT_EQ(prompts[1].substr(0, 8), "Cell[1]=");
    EXPECT_EQ(m_screen.m_asShown[1].m_szLine2.substr(0, 6), "Dv[1]=");
}

// "Which chamber?" starts at the cell volume on every pass.
TEST_F(CalibrationReviewTest, StandardRunAsksWhichChamberEveryPass)
{
    File("offset-calibration", EmptyChamberRun());
    File("slope-calibration", StandardRun());
    Load();
    Review("{ENTER}{NEXT}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}");
    std::vector<std::string> const prompts = m_screen.Prompts();
    ASSERT_EQ(prompts.size(), 11u);
    EXPECT_EQ(prompts[0], "Volume of Cal Std:");
    EXPECT_EQ(prompts[1], "Which chamber?");
    EXPECT_EQ(m_screen.m_asShown[1].m_szLine2.substr(0, 11), "Cell volume");
    EXPECT_EQ(m_screen.m_asShown[2].m_szLine2.substr(0, 16), "Expansion volume");
    EXPECT_EQ(prompts[4].substr(0, 7), "Exp[1]=");
    EXPECT_EQ(prompts[7], "Volume of Cal Std:");
    EXPECT_EQ(m_screen.m_asShown[8].m_szLine2.substr(0, 11), "Cell volume");
    EXPECT_EQ(prompts[10].substr(0, 8), "Cell[1]=");
}

// FINISH on a cycle screen puts both means into the settings of the run's insert, in memory:
// nothing goes to the unit and no file changes.
TEST_F(CalibrationReviewTest, FinishAppliesTheMeansInMemoryOnly)
{
    File("offset-calibration", EmptyChamberRun());
    File("slope-calibration", StandardRun());
    Load();
    std::string const setup = SetupFile();
    std::string const data = m_sandbox.ReadFile(cszData + "slope-calibration");
    CCalibrationCalculator const expected(10, 3.0, 0.0, &Current());
    double const cell = expected.CellVolumeStatistics().Ave();
    double const expansion = expected.ExpansionVolumeStatistics().Ave();
    ASSERT_GT(cell, 0.0);
    SCalibrationDataSetup const kept = Settings().m_sCalibrationData;
    Review("{ENTER}{ENTER}{ENTER}{FINISH}");
    SCalibrationDataSetup const& settings = Settings().m_sCalibrationData;
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(settings.m_aCellVolumesBeforeStandardRun[i].m_tValue, kept.m_aCellVolumesBeforeStandardRun[i].m_tValue);
        EXPECT_EQ(settings.m_aExpansionVolumesBeforeStandardRun[i].m_tValue,
                  kept.m_aExpansionVolumesBeforeStandardRun[i].m_tValue);
        EXPECT_EQ(settings.m_aCellVolumesBeforeEmptyRun[i].m_tValue, kept.m_aCellVolumesBeforeEmptyRun[i].m_tValue);
    }
    EXPECT_TRUE(DirectoryEntries("/var/www/40217").empty());
    EXPECT_DOUBLE_EQ(settings.m_aCellVolumes[1].m_tValue, cell);
    EXPECT_DOUBLE_EQ(settings.m_aExpansionVolumes[1].m_tValue, expansion);
    EXPECT_EQ(settings.m_iChamberInsert, 1);
    EXPECT_EQ(m_analyzer.GetAnalysisParameters().m_iInsert, 1);
    EXPECT_DOUBLE_EQ(settings.m_aCellVolumes[0].m_tValue, 10.0);
    EXPECT_EQ(Volumes("SetVolumeCalibration"), 0);
    EXPECT_EQ(SetupFile(), setup);
    EXPECT_EQ(m_sandbox.ReadFile(cszData + "slope-calibration"), data);
}

// ESCAPE at an item of a calibration review sends and saves the calibration of the run's own
// insert (1), not of the analyzer's parameters of the moment (insert 0 after a completed run).
TEST_F(CalibrationReviewTest, EscapeAtAnItemCalibratesTheRunsInsert)
{
    File("offset-calibration", EmptyChamberRun());
    File("slope-calibration", StandardRun());
    Load();
    ASSERT_EQ(m_analyzer.GetAnalysisParameters().m_iInsert, 0);
    Settings().m_sReportOptions.m_tRequestCupMass.m_tValue = NNamedValues::eYes;
    CCalibrationCalculator const expected(10, 3.0, 0.0, &Current());
    std::string const setup = SetupFile();
    Review("{ESC}");
    ASSERT_EQ(m_screen.Prompts(), std::vector<std::string>{"Cup Mass:"});
    SCalibrationDataSetup const& settings = Settings().m_sCalibrationData;
    EXPECT_DOUBLE_EQ(settings.m_aCellVolumes[0].m_tValue, 10.0);
    EXPECT_DOUBLE_EQ(settings.m_aExpansionVolumes[0].m_tValue, 5.0);
    EXPECT_DOUBLE_EQ(settings.m_aCellVolumes[1].m_tValue, expected.CellVolumeStatistics().Ave());
    EXPECT_DOUBLE_EQ(settings.m_aCellVolumesBeforeStandardRun[1].m_tValue, 8.0);
    auto const sent = m_unit.CallsNamed("SetVolumeCalibration");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].m_szArguments, "0,10.000000,5.000000");
    EXPECT_EQ(sent[1].m_szArguments.substr(0, 2), "1,");
    EXPECT_NE(SetupFile(), setup);
}

// FINISH with every cycle excluded has nothing to apply: the settings keep their volumes and
// the operator is told.
TEST_F(CalibrationReviewTest, FinishWithEveryCycleExcluded)
{
    File("offset-calibration", EmptyChamberRun());
    Load();
    Review("{ENTER}{NEXT}{ENTER}{NEXT}{ENTER}{NEXT}{FINISH}");
    SCalibrationDataSetup const& settings = Settings().m_sCalibrationData;
    EXPECT_DOUBLE_EQ(settings.m_aCellVolumes[0].m_tValue, 10.0);
    EXPECT_DOUBLE_EQ(settings.m_aExpansionVolumes[0].m_tValue, 5.0);
    EXPECT_EQ(m_screen.Line(1), "CAL_ERR:            ");
    EXPECT_EQ(m_screen.Line(2), "No data to compute  ");
    EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 1);
    EXPECT_EQ(Volumes("SetVolumeCalibration"), 0);
}

// ESCAPE on a cycle screen of a calibration gives back the parameters, not the flags.
TEST_F(CalibrationReviewTest, EscapeOnACycleKeepsTheFlags)
{
    File("offset-calibration", EmptyChamberRun());
    Load();
    Review("{ENTER}{NEXT}{ESC}");
    EXPECT_TRUE(Current().IsExcluded(0));
    EXPECT_EQ(Volumes("SetVolumeCalibration"), 0);
}

}  // namespace
