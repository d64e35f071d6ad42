// A run on a simulated unit, reviewed and printed: the cycle left out in the review is marked in
// the printed report and no longer counts in its statistics.
#include "lockstep_fixture.h"
#include "platform/host/sandbox.h"
#include "reports/report_text.h"

#include <string>

// Runs an analysis on a simulated unit, scripts the keys that drop its first cycle in the review,
// then searches the recorded print job for the mark and the new average. The keys must be waiting
// before the review starts, and the print shows what the review changed in the same data set.
TEST_F(LockstepTest, ACycleLeftOutInTheReviewIsMarkedInThePrintedReport)
{
    Attach(SimUnitConfig(10, "5101"));
    Slot().SetSample(5.0, 0);
    Analyzer().Analyze(m_pConsole.get());
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    CCollectedData const& data = *Analyzer().GetCurrentData();
    ASSERT_GE(data.Cycles(), 2);
    ASSERT_FALSE(data.IsExcluded(0));

    SReportOptionsSetup& options = SSetupOptions::Instance().m_sReportOptions;
    options.m_tRequestSampleID.m_tValue = NNamedValues::eNo;
    options.m_tRequestCupMass.m_tValue = NNamedValues::eNo;
    options.m_tDisplayMode.m_tValue = NNamedValues::eVolume;
    CTriggerConsole& screen = Slot().Console();
    screen.KeysOnScreen("Temperature:", "{ENTER}");
    screen.KeysOnScreen("Start:", "{ENTER}");
    screen.KeysOnScreen("End:", "{ENTER}");
    screen.KeysOnScreen("V[1]=", "{NEXT}{FINISH}");
    Analyzer().Review(m_pConsole.get());
    EXPECT_EQ(screen.TriggersLeft(), 0u);
    EXPECT_TRUE(data.IsExcluded(0));

    m_sandbox.WriteFile("/dev/usb/lp0", "");
    // Emptied first, so that the single job expected below can only come from this print.
    NPlatform::Host::ClearRecordedPrintJobs();
    Analyzer().Print(m_pConsole.get());
    auto const jobs = NPlatform::Host::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    std::string const& printed = jobs[0].m_szContent;
    EXPECT_NE(printed.find("\n      1*   "), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n      2    "), std::string::npos);
    double sum = 0.0;
    // Starts at 1 to skip the excluded cycle 0. The divisor Cycles() - 1 cannot be zero, because
    // at least two cycles were asserted above.
    for (int i = 1; i < data.Cycles(); ++i) sum += data.Volume(i);
    std::string const average = "Average Volume: " + DCm3Volume(sum / (data.Cycles() - 1)).GetValueString(true, 0);
    EXPECT_NE(printed.find(average), std::string::npos) << average << '\n' << printed;
}
