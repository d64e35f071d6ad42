// A start the PC announced in the live record but whose command never reached the controller
// (dropped by a full pipe, or taken and dropped by an operator's dialog) must not leave the unit
// reading busy for ever; one still on its way in the screen pipe is left alone.
#include "analysis/collected_data.h"
#include "controller/controller.h"
#include "support/engine_fixture.h"
#include "support/pipe_console.h"
#include "support/start_record.h"

#include <string>
#include <vector>

namespace {

std::string Command(EKeyCode code, const CComOperTypes::SStartAnalysis& start)
{
    return std::string(1, static_cast<char>(code)) +
           std::string(reinterpret_cast<const char*>(&start), sizeof start);
}

// The engine's analyzer and fake unit, with a controller over a real screen pipe.
class StaleStartTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(m_panel.IsOpen());
        m_pController = std::make_unique<CController>(&m_pipeConsole, m_pAnalyzer.get(), &m_log, 0);
    }
    void TearDown() override
    {
        m_pController.reset();
        EngineTest::TearDown();
    }
    SSharedAnalysisInfo& Live() { return m_records.Live(); }

    CPipeConsole m_panel;
    CControllerConsole m_pipeConsole{&m_panel.Console()};
    std::unique_ptr<CController> m_pController;
};

TEST_F(StaleStartTest, AnnouncedStartWithoutItsCommandIsCleared)
{
    const CComOperTypes::SStartAnalysis start = SoundStartRecord();
    const struct {
        const char* m_szName;
        int m_iAnnounced;  // what the live record reads before the pass
        std::string m_szPipe;
        bool m_fCleared;
    } rows[] = {
        {"empty pipe, analysis", NOperation::eAnalysis, "", true},
        {"empty pipe, empty-chamber run", NOperation::eCalibration1, "", true},
        {"empty pipe, standard run", NOperation::eCalibration2, "", true},
        {"a key before the command", NOperation::eAnalysis, std::string(1, static_cast<char>(eKeyOpenValve)), false},
        {"a script command before the command", NOperation::eAnalysis, "\x95\x08", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        Live().m_eOperation = row.m_iAnnounced;
        Live().m_iMode = 0;
        Live().m_iCounterValid = 1;
        ASSERT_TRUE(m_panel.Write(row.m_szPipe + (row.m_fCleared ? "" : Command(eKeyStartFrontEndAnalysis, start))));
        const CCollectedData* before = Analyzer().GetCurrentData();
        m_pController->ProcessAKey();
        if (row.m_fCleared) {
            EXPECT_EQ(Live().m_eOperation, NOperation::eNone);
            EXPECT_EQ(Live().m_iMode, 5);
            EXPECT_EQ(Live().m_iCounterValid, 0);
            continue;
        }
        EXPECT_EQ(Live().m_eOperation, row.m_iAnnounced) << "the command is still on its way";
        EXPECT_EQ(Analyzer().GetCurrentData(), before);
        // The next pass takes it and runs the analysis, which ends idle.
        m_pController->ProcessAKey();
        ASSERT_NE(Analyzer().GetCurrentData(), before);
        EXPECT_EQ(Analyzer().GetCurrentData()->Type(), CCollectedData::eAnalysis);
        EXPECT_EQ(Live().m_eOperation, NOperation::eNone);
    }
}

TEST_F(StaleStartTest, IdleRecordIsLeftAsItIs)
{
    // Before the first operation the idle record's mode is still 0.
    Live().m_iMode = 0;
    m_pController->ProcessAKey();
    EXPECT_EQ(Live().m_eOperation, NOperation::eNone);
    EXPECT_EQ(Live().m_iMode, 0);
}

// The PC starts the next operation as soon as the live record reads idle, which the
// termination writes before its closing beeps; the operation's own end that follows must leave
// the announcement for the next pass, or the PC reads the run it just started as ended.
TEST_F(EngineTest, AStartAnnouncedAtTheEndOfAnOperationIsKept)
{
    const struct {
        const char* m_szName;
        NNamedValues::EValue m_eMethod;
        void (CAnalyzer::*m_pfnOperation)(CControllerConsole*);
    } rows[] = {
        {"standard analysis", NNamedValues::eMethodStandard, &CAnalyzer::Analyze},
        {"method-B analysis and its recut run", NNamedValues::eMethodB, &CAnalyzer::Analyze},
        {"standard run", NNamedValues::eMethodStandard, &CAnalyzer::CalibrateVolumeScale},
    };
    SSharedAnalysisInfo& live = m_records.Live();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        AnalysisSetup().m_iPurgeCount.m_tValue = 0;
        AnalysisSetup().m_iCycleCount.m_tValue = 1;
        AnalysisSetup().m_tAnalysisMethod.m_tValue = row.m_eMethod;
        SAnalysisParameters parameters = Analyzer().GetAnalysisParameters();
        parameters.m_eMethod.m_tValue = row.m_eMethod;
        Analyzer().SetAnalysisParameters(parameters);
        m_uiAnswer = 0;
        AnswerPrompts({"{ENTER}"});
        int announced = 0;
        m_screen.m_fnOnBeep = [&](int count) {
            if (count != 3 || live.m_eOperation != NOperation::eNone) return;
            live.m_eOperation = NOperation::eAnalysis;
            ++announced;
        };
        (Analyzer().*row.m_pfnOperation)(&m_console);
        m_screen.m_fnOnBeep = nullptr;
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(live.m_eOperation, NOperation::eAnalysis) << "the PC's start was overwritten";
        EXPECT_EQ(Analyzer().GetOperation(), NOperation::eNone);
        // The command never comes: the key loop's pass clears the announcement.
        Analyzer().DropAnnouncedStart();
        EXPECT_EQ(live.m_eOperation, NOperation::eNone);
    }
}

}  // namespace
