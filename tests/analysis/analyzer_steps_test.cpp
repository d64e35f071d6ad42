// The unit-level steps on a fake unit: equilibration and its end tests, fills with their
// top-ups and limits, the keys served in every wait, the bypass rule, and a unit that stops
// answering. Times are virtual: every pause moves the frozen clock.
#include "analysis/collected_data.h"
#include "foundation/numsmths.h"
#include "foundation/timer.h"
#include "platform/platform.h"
#include "support/engine_fixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double cdNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double cdInf = std::numeric_limits<double>::infinity();
// The equilibrations: without a result, P1 and P2.
constexpr NNamedValues::EValue ceNoResult = static_cast<NNamedValues::EValue>(1402);
constexpr NNamedValues::EValue ceP1 = static_cast<NNamedValues::EValue>(1403);
constexpr NNamedValues::EValue ceP2 = static_cast<NNamedValues::EValue>(1404);

// The log codes with the virtual time each came at.
class CTimedLog : public CRecordingLog {
public:
    void SendLogMessage(ELogMessage code) override
    {
        m_adSeconds.push_back(static_cast<double>(NPlatform::MonotonicUs()) / 1e6);
        CRecordingLog::SendLogMessage(code);
    }
    using CRecordingLog::SendLogMessage;
    std::vector<double> m_adSeconds;
};

// Both lines of every queued message, queue 0 first.
[[maybe_unused]] std::vector<std::string> QueuedMessages()
{
    CMessageQueue& queue = CMessageQueue::Instance();
    std::vector<std::string> messages;
    queue.GoToFirstMessage();
    for (queue.GoToNextMessage(); !queue.OffEnd(); queue.GoToNextMessage()) {
        const CMessage* message = queue.GetCurrentMessage();
        messages.push_back(message->GetLine1() + "|" + message->GetLine2());
    }
    return messages;
}

class StepsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_pAnalyzer = std::make_unique<CAnalyzer>(&m_unit, &m_records.Live(), &m_records.Cal1(),
                                                  &m_records.Cal2(), &m_timedLog);
        m_ulStartUs = NPlatform::MonotonicUs();
    }

    // An analysis past its initialization: a data set with no cycle, the phase no longer the
    // termination.
    void StartAnalysis()
    {
        Analyzer().SetOperation(NOperation::eAnalysis);
        Analyzer().Initialize(&m_console);
        m_unit.ClearCalls();
        m_unit.ResetTime();
        m_ulStartUs = NPlatform::MonotonicUs();
    }

    double Seconds() const { return static_cast<double>(NPlatform::MonotonicUs() - m_ulStartUs) / 1e6; }
    std::vector<double> LogSeconds() const
    {
        std::vector<double> seconds;
        for (double s : m_timedLog.m_adSeconds) seconds.push_back(s - static_cast<double>(m_ulStartUs) / 1e6);
        return seconds;
    }
    std::vector<std::string> Arguments(const std::string& name) const
    {
        std::vector<std::string> arguments;
        for (const auto& call : m_unit.CallsNamed(name)) arguments.push_back(call.m_szArguments);
        return arguments;
    }
    // The virtual seconds of each call of that name and those arguments.
    std::vector<double> CallSeconds(const std::string& name, const std::string& arguments) const
    {
        std::vector<double> seconds;
        for (const auto& call : m_unit.CallsNamed(name))
            if (call.m_szArguments == arguments)
                seconds.push_back(static_cast<double>(call.m_ullUs - m_ulStartUs) / 1e6);
        return seconds;
    }

    CTimedLog m_timedLog;
    std::uint64_t m_ulStartUs = 0;
};

// ---- Equilibrate

struct SEquilibrateRow {
    const char* m_szName;
    bool m_fFixedInterval;
    int m_iInterval;
    double m_dRate;  // psig/min
    NNamedValues::EValue m_eAction;
    bool m_fWantResult;
    std::function<double(double)> m_fnPressure;
    // Expected:
    bool m_fReached;
    double m_dResult;     // NaN: not checked
    double m_dMinSeconds;  // when it ended (at the failure's log code for a failure)
    double m_dMaxSeconds;
    std::vector<ELogMessage> m_aeCodes;
    bool m_fRateFields;  // the live rate fields were written
};

double Ramp(double t) { return 12.0 + 0.001 * t; }

// The rate the engine's smoother gives for the first nine readings of a pressure curve.
double FirstWindowRate(const std::function<double(double)>& pressure)
{
    CNumSmoothSG smoother(9, 2);
    smoother.SetCoeff(4, 4, 2);
    for (int t = 0; t < 9; ++t) smoother.AddPoint(static_cast<double>(static_cast<float>(pressure(t))));
    return 60.0 * std::max(std::fabs(smoother.Deriv1()), 2.0 * std::fabs(smoother.Deriv2()));
}

// Rises for ten seconds, then holds.
double RampThenFlat(double t) { return Ramp(std::min(t, 10.0)); }
// A parabola about the first window's centre (no slope there), then flat.
double CurveThenFlat(double t) { return 12.0 + 0.0005 * (std::min(t, 8.0) - 4.0) * (std::min(t, 8.0) - 4.0); }

const std::vector<SEquilibrateRow>& EquilibrateRows()
{
    static const std::vector<SEquilibrateRow> rows = {
        {"FlatEndsAtTheNinthReading", false, 60, 0.005, ceP1, true,
         [](double) { return 12.0; }, true, 12.0, 8.0, 8.0, {}, true},
        {"RateEqualToTheSettingGoesOn", false, 60, FirstWindowRate(RampThenFlat),
         ceP2, true, RampThenFlat, true, cdNaN, 9.0, 30.0, {}, true},
        {"SecondDerivativeCanDominate", false, 60, 0.01, ceP1, true,
         CurveThenFlat, true, cdNaN, 9.0, 30.0, {}, true},
        {"Interval60EndsAtReading61Smoothed", true, 60, 0.005, ceP1,
         true, Ramp, true, Ramp(56), 60.0, 60.0, {}, false},
        {"Interval1200EndsAtReading1201", true, 1200, 0.005, ceP2, true,
         Ramp, true, Ramp(1196), 1200.0, 1200.0, {}, false},
        {"Interval10EndsAtReading11", true, 10, 0.005, ceP1, true, Ramp,
         true, Ramp(6), 10.0, 10.0, {}, false},
        {"RateNeverReachedFailsAt999", false, 60, 0.005, ceP1, true,
         [](double t) { return 12.0 + 0.005 * t; }, false, cdNaN, 999.0, 999.0,
         {eLogEquilibrationFailure}, true},
        {"NoResultKeeps999InIntervalMode", true, 1200, 0.005, ceNoResult, false,
         [](double t) { return 0.01 * t; }, false, cdNaN, 999.0, 999.0, {eLogEquilibrationFailure},
         true},
        {"NoResultEndsOnTheRateInIntervalMode", true, 1200, 0.005, ceNoResult,
         false, [](double) { return 0.0; }, true, cdNaN, 8.0, 8.0, {}, true},
        {"OverrangeAtOnce", false, 60, 0.005, ceP1, true,
         [](double) { return 20.5001; }, false, cdNaN, 0.0, 0.0, {eLogOverrange}, false},
        {"MaximumIsInRange", false, 60, 0.005, ceP1, true,
         [](double) { return 20.5; }, true, 20.5, 8.0, 8.0, {}, true},
    };
    return rows;
}

class EquilibrateTest : public StepsTest, public ::testing::WithParamInterface<SEquilibrateRow> {};

TEST_P(EquilibrateTest, EndsAsItsModeAndReadingsSay)
{
    const SEquilibrateRow& row = GetParam();
    AnalysisSetup().m_tP1P2EndBy.m_tValue =
        row.m_fFixedInterval ? NNamedValues::eEndByFixedInterval : NNamedValues::eEndByEquilibrate;
    AnalysisSetup().m_iIntervalTime.m_tValue = row.m_iInterval;
    AnalysisSetup().m_dEquilibrationRate.m_tValue = row.m_dRate;
    StartAnalysis();
    m_unit.SetPressureFunction(row.m_fnPressure);
    SSharedAnalysisInfo& live = m_records.Live();
    live.m_iEquilibrating = 7;
    live.m_flCurrentRate = -1.0f;
    live.m_flTargetRate = -1.0f;

    double result = -100.0;
    const bool reached = Analyzer().Equilibrate(&m_console, row.m_eAction, row.m_fWantResult ? &result : nullptr);

    EXPECT_EQ(reached, row.m_fReached);
    if (!std::isnan(row.m_dResult)) {
        EXPECT_NEAR(result, row.m_dResult, 1e-4);
    }
    if (!row.m_fWantResult || !row.m_fReached) {
        EXPECT_EQ(result, -100.0);
    }
    EXPECT_EQ(m_timedLog.Codes(), row.m_aeCodes);
    const double ended = row.m_aeCodes.empty() ? Seconds() : LogSeconds().at(0);
    EXPECT_GE(ended, row.m_dMinSeconds - 1e-9);
    EXPECT_LE(ended, row.m_dMaxSeconds + 1e-9);
    // Averaging is on exactly while it runs.
    EXPECT_EQ(Arguments("AveragePressures"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(m_unit.Calls().front().m_szName, "AveragePressures");
    EXPECT_FALSE(m_unit.IsAveraging());
    if (row.m_fRateFields) {
        EXPECT_FLOAT_EQ(live.m_flTargetRate, static_cast<float>(row.m_dRate));
        EXPECT_GE(live.m_flCurrentRate, 0.0f);
        if (row.m_aeCodes != std::vector<ELogMessage>{eLogOverrange}) {
            EXPECT_EQ(live.m_iEquilibrating, 0);
        }
    } else {
        EXPECT_EQ(live.m_flTargetRate, -1.0f);
        EXPECT_EQ(live.m_flCurrentRate, -1.0f);
        EXPECT_EQ(live.m_iEquilibrating, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EquilibrateTest, ::testing::ValuesIn(EquilibrateRows()),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(StepsTest, EquilibrationTracesGoToTheCycleAndNoneWhileConditioning)
{
    SAnalysisParameters parameters;
    parameters.m_fTraceP1Equilibration = true;
    Analyzer().SetAnalysisParameters(parameters);
    AnalysisSetup().m_iPurgeCount.m_tValue = 1;
    SSharedAnalysisInfo& live = m_records.Live();
    live.m_cP1Trace.SetEquilibrationDataSize(20);
    live.m_cP2Trace.SetEquilibrationDataSize(20);

    // Initialization, one purge and the conditioning cycle: no trace.
    Analyzer().SetOperation(NOperation::eAnalysis);
    ASSERT_TRUE(Analyzer().Prepare(&m_console));
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 0);
    EXPECT_EQ(live.m_cP1Trace.m_aulWritten[0], 0u);

    // The first cycle's P1 readings go to set 0, the next cycle's to set 1; P2 is not asked
    // for and a wait without result traces nothing.
    ASSERT_TRUE(Analyzer().Run(&m_console));
    const std::uint32_t first = live.m_cP1Trace.m_aulWritten[0];
    EXPECT_GE(first, 9u);
    ASSERT_TRUE(Analyzer().Equilibrate(&m_console, ceNoResult, nullptr));
    EXPECT_EQ(live.m_cP1Trace.m_aulWritten[0], first);
    ASSERT_TRUE(Analyzer().Run(&m_console));
    EXPECT_EQ(live.m_cP1Trace.m_aulWritten[0], first);
    EXPECT_GE(live.m_cP1Trace.m_aulWritten[1], 9u);
    for (int set = 0; set < 3; ++set) EXPECT_EQ(live.m_cP2Trace.m_aulWritten[set], 0u) << set;
}

}  // namespace
