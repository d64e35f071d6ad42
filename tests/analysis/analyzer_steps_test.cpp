// The unit-level steps on a fake unit: equilibration and its end tests, fills with their
// top-ups and limits, the keys served in every wait, the bypass rule, and a unit that stops
// answering. Times are virtual: every pause moves the frozen clock.
#include "analysis/collected_data.h"
#include "foundation/numsmths.h"
#include "foundation/timer.h"
#include "platform/platform.h"
#include "support/engine_fixture.h"
#include "support/trigger_console.h"

#include <algorithm>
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
        m_aulUs.push_back(NPlatform::MonotonicUs());
        CRecordingLog::SendLogMessage(code);
    }
    using CRecordingLog::SendLogMessage;
    std::vector<std::uint64_t> m_aulUs;
};

// Both lines of every queued message, queue 0 first.
std::vector<std::string> QueuedMessages()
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

// One analyzer on its own fake unit, console and log, over the fixture's records, settings and
// clock: a fresh one for each case of a table.
class CBench {
public:
    explicit CBench(CSlotRecords& records)
        : m_cAnalyzer(&m_cUnit, &records.Live(), &records.Cal1(), &records.Cal2(), &m_cLog),
          m_ulStartUs(NPlatform::MonotonicUs())
    {
    }

    // An analysis past its initialization: a data set with no cycle, the phase no longer the
    // termination.
    void StartAnalysis()
    {
        m_cAnalyzer.SetOperation(NOperation::eAnalysis);
        m_cAnalyzer.Initialize(&m_cConsole);
        m_cUnit.ClearCalls();
        m_cUnit.ResetTime();
        m_ulStartUs = NPlatform::MonotonicUs();
    }

    // Virtual seconds since the start.
    double Seconds() const { return ToSeconds(NPlatform::MonotonicUs()); }
    double ToSeconds(std::uint64_t us) const { return static_cast<double>(us - m_ulStartUs) / 1e6; }
    std::vector<double> LogSeconds() const
    {
        std::vector<double> seconds;
        for (std::uint64_t us : m_cLog.m_aulUs) seconds.push_back(ToSeconds(us));
        return seconds;
    }
    std::vector<std::string> Arguments(const std::string& name) const
    {
        std::vector<std::string> arguments;
        for (const auto& call : m_cUnit.CallsNamed(name)) arguments.push_back(call.m_szArguments);
        return arguments;
    }
    // When each call of that name and those arguments came.
    std::vector<double> CallSeconds(const std::string& name, const std::string& arguments) const
    {
        std::vector<double> seconds;
        for (const auto& call : m_cUnit.CallsNamed(name))
            if (call.m_szArguments == arguments) seconds.push_back(ToSeconds(call.m_ullUs));
        return seconds;
    }

    CFakeUnitLink m_cUnit;
    CTriggerConsole m_cScreen;
    CControllerConsole m_cConsole{&m_cScreen};
    CTimedLog m_cLog;
    CAnalyzer m_cAnalyzer;
    std::uint64_t m_ulStartUs;
};

class StepsTest : public EngineTest {
protected:
    CBench& Bench() { return m_cBench; }
    CBench m_cBench{m_records};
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
        // The first reading, taken as the expansion valve opened, still shows P1.
        {"IntervalBelowTenIsHeldToTenLeavingTheFirstReadingOut", true, 4, 0.005, ceP2, true,
         [](double t) { return t < 0.5 ? 19.5 : 12.0; }, true, 12.0, 10.0, 10.0, {}, false},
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
    CBench& b = Bench();
    const SEquilibrateRow& row = GetParam();
    AnalysisSetup().m_tP1P2EndBy.m_tValue =
        row.m_fFixedInterval ? NNamedValues::eEndByFixedInterval : NNamedValues::eEndByEquilibrate;
    AnalysisSetup().m_iIntervalTime.m_tValue = row.m_iInterval;
    AnalysisSetup().m_dEquilibrationRate.m_tValue = row.m_dRate;
    b.StartAnalysis();
    b.m_cUnit.SetPressureFunction(row.m_fnPressure);
    SSharedAnalysisInfo& live = m_records.Live();
    live.m_iEquilibrating = 7;
    live.m_flCurrentRate = -1.0f;
    live.m_flTargetRate = -1.0f;

    double result = -100.0;
    const bool reached = b.m_cAnalyzer.Equilibrate(&b.m_cConsole, row.m_eAction, row.m_fWantResult ? &result : nullptr);

    EXPECT_EQ(reached, row.m_fReached);
    if (!std::isnan(row.m_dResult)) {
        EXPECT_NEAR(result, row.m_dResult, 1e-4);
    }
    if (!row.m_fWantResult || !row.m_fReached) {
        EXPECT_EQ(result, -100.0);
    }
    EXPECT_EQ(b.m_cLog.Codes(), row.m_aeCodes);
    const double ended = row.m_aeCodes.empty() ? b.Seconds() : b.LogSeconds().at(0);
    EXPECT_GE(ended, row.m_dMinSeconds - 1e-9);
    EXPECT_LE(ended, row.m_dMaxSeconds + 1e-9);
    // Averaging is on exactly while it runs.
    EXPECT_EQ(b.Arguments("AveragePressures"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(b.m_cUnit.Calls().front().m_szName, "AveragePressures");
    EXPECT_FALSE(b.m_cUnit.IsAveraging());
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

TEST_F(StepsTest, ReadingsTheChainHasNotRefreshedAreNoEquilibrium)
{
    // The pressure settles towards 12 psig; from 2 s to 14 s the unit's status is not polled,
    // so every reading then repeats the one of 2 s, nine of them and more in a row.
    CBench& b = Bench();
    AnalysisSetup().m_dEquilibrationRate.m_tValue = 0.005;
    b.StartAnalysis();
    const auto settling = [](double t) { return 12.0 + 0.5 * std::exp(-t / 10.0); };
    b.m_cUnit.SetPressureFunction(settling);
    b.m_cUnit.SetCallHook([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (call.m_szName == "IsAnswering") unit.FreezeReadings(b.Seconds() >= 2.0 && b.Seconds() < 14.0);
    });

    double p1 = 0.0;
    ASSERT_TRUE(b.m_cAnalyzer.Equilibrate(&b.m_cConsole, ceP1, &p1));
    // It ends where the pressure itself comes to rest (its rate below 0.005 psig/min from about
    // 64 s on), not on the repeated reading of 12.41 psig.
    EXPECT_GE(b.Seconds(), 60.0);
    EXPECT_NEAR(p1, 12.0, 0.002);
    EXPECT_TRUE(b.m_cLog.Codes().empty());
}

TEST_F(StepsTest, TheClosingVentBringsAnOverrangeDownInsteadOfFailingOnIt)
{
    // A fresh analyzer stands in its closing phase, as a run that failed does at its vent.
    CBench& b = Bench();
    ASSERT_EQ(b.m_cAnalyzer.GetAction(), NAction::eTermination);
    b.m_cUnit.SetPressureFunction([](double t) { return t < 3.0 ? 25.0 : 0.0; });
    EXPECT_TRUE(b.m_cAnalyzer.Equilibrate(&b.m_cConsole, ceNoResult, nullptr));
    EXPECT_TRUE(b.m_cLog.Codes().empty());
    EXPECT_DOUBLE_EQ(b.Seconds(), 11.0);
}

TEST_F(StepsTest, EquilibrationTracesGoToTheCycleAndNoneWhileConditioning)
{
    CBench& b = Bench();
    SAnalysisParameters parameters;
    parameters.m_fTraceP1Equilibration = true;
    b.m_cAnalyzer.SetAnalysisParameters(parameters);
    AnalysisSetup().m_iPurgeCount.m_tValue = 1;
    SSharedAnalysisInfo& live = m_records.Live();
    live.m_cP1Trace.SetEquilibrationDataSize(20);
    live.m_cP2Trace.SetEquilibrationDataSize(20);

    // Initialization, one purge and the conditioning cycle: no trace.
    b.m_cAnalyzer.SetOperation(NOperation::eAnalysis);
    ASSERT_TRUE(b.m_cAnalyzer.Prepare(&b.m_cConsole));
    EXPECT_EQ(b.m_cAnalyzer.GetCurrentData()->Cycles(), 0);
    EXPECT_EQ(live.m_cP1Trace.m_aulWritten[0], 0u);

    // The first cycle's P1 readings go to set 0, the next cycle's to set 1; P2 is not asked
    // for and a wait without result traces nothing.
    ASSERT_TRUE(b.m_cAnalyzer.Run(&b.m_cConsole));
    const std::uint32_t first = live.m_cP1Trace.m_aulWritten[0];
    EXPECT_GE(first, 9u);
    ASSERT_TRUE(b.m_cAnalyzer.Equilibrate(&b.m_cConsole, ceNoResult, nullptr));
    EXPECT_EQ(live.m_cP1Trace.m_aulWritten[0], first);
    ASSERT_TRUE(b.m_cAnalyzer.Run(&b.m_cConsole));
    EXPECT_EQ(live.m_cP1Trace.m_aulWritten[0], first);
    EXPECT_GE(live.m_cP1Trace.m_aulWritten[1], 9u);
    for (int set = 0; set < 3; ++set) EXPECT_EQ(live.m_cP2Trace.m_aulWritten[set], 0u) << set;
}


// ---- Fill

// A fake whose transducer calibration a test sets.
class CCalibratedLink : public CFakeUnitLink {
public:
    float GetPressureScale() const override { return m_flScale; }
    std::int32_t GetPressureOffset() const override { return m_lOffset; }
    float m_flScale = cflScale;
    std::int32_t m_lOffset = clOffset;
};

TEST_F(StepsTest, FillSendsTheTruncatedCountAndHoldsAfterTheDropCheck)
{
    CBench& b = Bench();
    b.StartAnalysis();
    ASSERT_TRUE(b.m_cAnalyzer.Fill(&b.m_cConsole, 19.5, false));
    // 19.5 × 0.9995 / 0.0001 is 194902.50...: truncated, not rounded.
    ASSERT_EQ(b.m_cUnit.Operations().size(), 1u);
    EXPECT_EQ(b.Arguments("DoOperation"), (std::vector<std::string>{"'2',830715,1,0,0,0->0,0,0,0,no wait"}));
    // The unit's fill ends after 1 s; then ten 0.2 s waits before the pressure is checked.
    EXPECT_DOUBLE_EQ(b.Seconds(), 3.0);
    EXPECT_TRUE(b.CallSeconds("OpenValve", "0,no wait").empty());
    EXPECT_EQ(m_records.Live().m_iSubPhase, 0);
}

TEST_F(StepsTest, FillThroughTheExpansionVolumeEndsWithTheUnitsOperationUnchecked)
{
    CBench& b = Bench();
    b.StartAnalysis();
    b.m_cUnit.SetPressureFunction([](double) { return 3.0; });  // far below: no top-up either
    ASSERT_TRUE(b.m_cAnalyzer.Fill(&b.m_cConsole, 19.5, true));
    EXPECT_EQ(b.Arguments("DoOperation"), (std::vector<std::string>{"'2',830715,1,1,0,0->0,1,0,0,no wait"}));
    EXPECT_DOUBLE_EQ(b.Seconds(), 1.0);
    EXPECT_TRUE(b.m_cUnit.CallsNamed("OpenValve").empty());
}

TEST_F(StepsTest, ASagIsToppedUpEveryTwoSecondsUntilItHoldsAbove9995PerMille)
{
    CBench& b = Bench();
    b.StartAnalysis();
    const double target = 19.5;
    b.m_cUnit.SetPressureFunction([&b, target](double t) {
        if (t < 1.0) return target * t;
        // At 99.95 % exactly it has sagged; after two pulses it holds just above.
        return b.CallSeconds("OpenValve", "0,no wait").size() < 2 ? target * 0.9995 : target * 0.99951;
    });
    ASSERT_TRUE(b.m_cAnalyzer.Fill(&b.m_cConsole, target, false));
    EXPECT_EQ(b.CallSeconds("OpenValve", "0,no wait"), (std::vector<double>{3.0, 5.0}));
    // Each pulse closes at once.
    EXPECT_EQ(b.CallSeconds("CloseValve", "0,no wait"), (std::vector<double>{3.0, 5.0}));
    EXPECT_DOUBLE_EQ(b.Seconds(), 7.0);
}

TEST_F(StepsTest, AFillThatNeverHoldsFailsAt300SecondsTopUpsIncluded)
{
    struct SCase {
        const char* m_szName;
        double m_dOperationSeconds;
        std::size_t m_uiPulses;
    };
    for (const SCase& c : {SCase{"the fill never ends", 1000.0, 0}, SCase{"it never holds", 1.0, 149}}) {
        SCOPED_TRACE(c.m_szName);
        CBench b(m_records);
        b.StartAnalysis();
        b.m_cUnit.SetOperationSeconds([&c](const SOperation&) { return c.m_dOperationSeconds; });
        b.m_cUnit.SetPressureFunction([](double t) { return std::min(t, 18.0); });
        EXPECT_FALSE(b.m_cAnalyzer.Fill(&b.m_cConsole, 19.5, false));
        EXPECT_EQ(b.m_cLog.Codes(), (std::vector<ELogMessage>{eLogFillFailure}));
        EXPECT_DOUBLE_EQ(b.LogSeconds().at(0), 300.0);
        EXPECT_EQ(b.CallSeconds("OpenValve", "0,no wait").size(), c.m_uiPulses);
        const std::vector<std::string> commands = b.m_cUnit.Commands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], "CancelOperation");
        EXPECT_EQ(b.Arguments("CloseValve").back(), "0,no wait");
    }
}

TEST_F(StepsTest, AFillCountTheUnitCannotTakeFailsAtOnceSendingNothing)
{
    CBench& b = Bench();
    struct SCase {
        const char* m_szName;
        float m_flScale;
        std::int32_t m_lOffset;
        double m_dTarget;
    };
    const SCase cases[] = {
        {"scale 0", 0.0f, CFakeUnitLink::clOffset, 19.5},
        {"negative scale", -0.0001f, CFakeUnitLink::clOffset, 19.5},
        {"scale not a number", std::numeric_limits<float>::quiet_NaN(), CFakeUnitLink::clOffset, 19.5},
        {"infinite scale", std::numeric_limits<float>::infinity(), CFakeUnitLink::clOffset, 19.5},
        {"target not a number", 0.0001f, CFakeUnitLink::clOffset, cdNaN},
        {"infinite target", 0.0001f, CFakeUnitLink::clOffset, cdInf},
        {"count beyond 32 bits", 1e-9f, CFakeUnitLink::clOffset, 19.5},
        {"offset pushes it beyond", 0.0001f, 2147400000, 19.5},
        {"negative count beyond 32 bits", 1e-9f, CFakeUnitLink::clOffset, -19.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CCalibratedLink unit;
        unit.m_flScale = c.m_flScale;
        unit.m_lOffset = c.m_lOffset;
        CTimedLog log;
        CAnalyzer analyzer(&unit, &m_records.Live(), &m_records.Cal1(), &m_records.Cal2(), &log);
        EXPECT_FALSE(analyzer.Fill(&b.m_cConsole, c.m_dTarget, false));
        EXPECT_TRUE(unit.Operations().empty());
        EXPECT_TRUE(unit.Commands().empty());
        EXPECT_EQ(log.Codes(), (std::vector<ELogMessage>{eLogFillFailure}));
    }
    // The largest count that fits is sent.
    CCalibratedLink unit;
    unit.m_lOffset = 2147483647 - 195000;
    CAnalyzer analyzer(&unit, &m_records.Live(), &m_records.Cal1(), &m_records.Cal2(), &b.m_cLog);
    unit.SetOperationSeconds([](const SOperation&) { return 0.0; });
    analyzer.Fill(&b.m_cConsole, 19.5, true);
    ASSERT_EQ(unit.Operations().size(), 1u);
    EXPECT_EQ(unit.Operations()[0].m_lParameter, 2147483647 - 195000 + 194902);
}

// ---- Pressure limits and the bypass valve

TEST_F(StepsTest, ThePressureLimitIsTheUnitsMaximumItselfIncluded)
{
    CBench& b = Bench();
    struct SCase {
        bool m_fHighPressure;
        double m_dPressure;
        bool m_fOut;
    };
    const SCase cases[] = {
        {false, 20.5, false}, {false, 20.5001, true}, {true, 20.5001, false},
        {true, 520.0, false}, {true, 520.0001, true}, {false, -5.0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_dPressure) + (c.m_fHighPressure ? " high" : " standard"));
        b.m_cUnit.SetHighPressure(c.m_fHighPressure);
        EXPECT_DOUBLE_EQ(b.m_cAnalyzer.GetMaximumPressure(), c.m_fHighPressure ? 520.0 : 20.5);
        EXPECT_EQ(b.m_cAnalyzer.IsPressureOutOfRange(c.m_dPressure), c.m_fOut);
    }
}

TEST_F(StepsTest, AnOverrangeDuringTheFillCancelsItAndClosesTheFillValve)
{
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "high pressure" : "standard");
        CBench b(m_records);
        b.m_cUnit.SetHighPressure(high);
        b.StartAnalysis();
        b.m_cUnit.SetPressureFunction([high](double t) { return t < 0.5 ? 1.0 : (high ? 520.0001 : 20.5001); });
        EXPECT_FALSE(b.m_cAnalyzer.Fill(&b.m_cConsole, 19.5, false));
        EXPECT_EQ(b.m_cLog.Codes(), (std::vector<ELogMessage>{eLogOverrange}));
        EXPECT_DOUBLE_EQ(b.LogSeconds().at(0), 0.5);
        EXPECT_EQ(b.m_cUnit.Commands(), (std::vector<std::string>{"DoOperation", "CancelOperation", "CloseValve"}));
        EXPECT_EQ(b.Arguments("CloseValve"), (std::vector<std::string>{"0,no wait"}));
    }
    // After the fill only the check fails: no operation runs any more.
    CBench after(m_records);
    after.StartAnalysis();
    after.m_cUnit.SetPressureFunction([](double t) { return t < 1.0 ? 1.0 : 20.5001; });
    EXPECT_FALSE(after.m_cAnalyzer.Fill(&after.m_cConsole, 19.5, false));
    EXPECT_EQ(after.m_cLog.Codes(), (std::vector<ELogMessage>{eLogOverrange}));
    EXPECT_EQ(after.m_cUnit.Commands(), (std::vector<std::string>{"DoOperation"}));
}

TEST_F(StepsTest, TheBypassOpensNearItsRestingPressureOnUnitsThatHaveOne)
{
    struct SCase {
        const char* m_szName;
        int m_iChamber;
        bool m_fHighPressure;
        NNamedValues::EValue m_eAction;
        double m_dLastP2;  // NaN: no cycle stored
        bool m_fOpenAlready;
        double m_dPressure;
        bool m_fOpens;
    };
    const SCase cases[] = {
        {"no bypass valve", 10, false, ceNoResult, cdNaN, false, 0.0, false},
        {"large cell near zero", 2000, false, ceNoResult, cdNaN, false, 0.29, true},
        {"large cell at the margin", 2000, false, ceNoResult, cdNaN, false, 0.3, false},
        {"high pressure near zero", 10, true, ceNoResult, cdNaN, false, 0.1, true},
        {"already open", 2000, false, ceNoResult, cdNaN, true, 0.0, false},
        {"P1 never", 2000, false, ceP1, 8.0, false, 0.0, false},
        {"P2 without a stored cycle", 2000, false, ceP2, cdNaN, false, 0.0, false},
        {"P2 near the last P2", 2000, false, ceP2, 8.0, false, 8.2, true},
        {"P2 above the margin", 2000, false, ceP2, 8.0, false, 8.31, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CBench b(m_records);
        Settings().m_sCalibrationData.SetNominalCellVolume(c.m_iChamber);
        b.m_cUnit.SetHighPressure(c.m_fHighPressure);
        b.StartAnalysis();
        if (!std::isnan(c.m_dLastP2)) b.m_cAnalyzer.AddDataPoint(12.0, c.m_dLastP2, 25.0, CTimeInterval(1000));
        if (c.m_fOpenAlready) b.m_cUnit.OpenValve(eValveBypass, false);
        b.m_cUnit.ClearCalls();
        b.m_cAnalyzer.CondOpenBypassValve(c.m_dPressure, c.m_eAction);
        EXPECT_EQ(b.Arguments("OpenValve"), c.m_fOpens ? std::vector<std::string>{"3,no wait"} : std::vector<std::string>{});
        EXPECT_EQ(b.m_cAnalyzer.HasBypassValve(), c.m_iChamber > 500 || c.m_fHighPressure);
    }
}

TEST_F(StepsTest, AUnitWithoutABypassValveShowsItClosed)
{
    CBench& b = Bench();
    b.m_cUnit.SetValves(eValveOpen, eValveClosed, eValveOpen, eValveOpen, false);
    EXPECT_EQ(b.m_cAnalyzer.GetValveState(eValveBypass), eValveClosed);
    EXPECT_EQ(b.m_cAnalyzer.GetValveState(eValveVent), eValveOpen);
    b.m_cAnalyzer.ShowValveStates(&b.m_cConsole);
    EXPECT_EQ(b.m_cScreen.Line(0), b.m_cConsole.GetStoredLine(CControllerConsole::eLine0));
    const std::string withoutBypass = b.m_cScreen.Line(0);
    Settings().m_sCalibrationData.SetNominalCellVolume(2000);
    EXPECT_EQ(b.m_cAnalyzer.GetValveState(eValveBypass), eValveOpen);
    b.m_cAnalyzer.ShowValveStates(&b.m_cConsole);
    EXPECT_NE(b.m_cScreen.Line(0), withoutBypass);
}

TEST_F(StepsTest, ValveHelpersToggleAverageAndSetThePlumbing)
{
    CBench& b = Bench();
    b.m_cAnalyzer.ToggleValve(eValveVent);
    b.m_cAnalyzer.ToggleValve(eValveVent);
    b.m_cAnalyzer.ToggleValve(eValveFill);
    EXPECT_EQ(b.Arguments("OpenValve"), (std::vector<std::string>{"2,no wait", "0,no wait"}));
    EXPECT_EQ(b.Arguments("CloseValve"), (std::vector<std::string>{"2,no wait"}));
    b.m_cAnalyzer.SetReversePlumbed(true);
    EXPECT_EQ(b.m_cUnit.IsReversePlumbed(), 1);
    EXPECT_TRUE(Settings().m_sCalibrationData.m_fReversedPlumbing);
    b.m_cAnalyzer.SetReversePlumbed(false);
    EXPECT_FALSE(Settings().m_sCalibrationData.m_fReversedPlumbing);
    b.m_cAnalyzer.AveragePressures(true);
    EXPECT_TRUE(b.m_cUnit.IsAveraging());

    // The valve line follows the unit every 0.2 s, reading no keys.
    b.m_cUnit.ClearCalls();
    b.m_cScreen.Key(eKeyEscape);
    b.m_cAnalyzer.WaitAndUpdateValves(&b.m_cConsole, 1.0);
    EXPECT_DOUBLE_EQ(b.Seconds(), 1.0);
    EXPECT_EQ(NPlatform::Host::RecordedPauseLengths().back(), 200000u);
    EXPECT_TRUE(b.m_cScreen.KeysLeft());
}


// ---- Keys at every wait

struct SWaitPoint {
    const char* m_szName;
    // True for the call that begins the wait (count: calls seen so far that matched the name).
    std::function<bool(const CFakeUnitLink::SCall&, const SSharedAnalysisInfo&)> m_fnBegins;
    int m_iOccurrence;  // the n-th beginning, 1 first
    std::uint32_t m_uiDelayMs;
    bool m_fClosing;        // in the closing phase: ESCAPE ends it at once
    bool m_fHasData;        // a cycle is stored by then
    bool m_fCancelsUnitOp;  // a confirmed cancel also cancels the unit's operation
};

struct SWaitKey {
    const char* m_szName;
    const char* m_szKeys;
    const char* m_szAnswer;  // typed once the cancel confirmation shows; null: none
    std::uint32_t m_uiAnswerDelayMs = 0;
};

bool Named(const CFakeUnitLink::SCall& call, const char* name, const char* prefix)
{
    return call.m_szName == name && call.m_szArguments.rfind(prefix, 0) == 0;
}

const SWaitPoint s_asWaitPoints[] = {
    {"PurgeHold", [](const auto& c, const auto&) { return Named(c, "DoOperation", "'1'"); }, 1, 3000, false, false, true},
    {"Fill", [](const auto& c, const auto&) { return Named(c, "DoOperation", "'2'"); }, 1, 300, false, false, true},
    {"DropCheck", [](const auto& c, const auto&) { return Named(c, "DoOperation", "'2'"); }, 1, 1500, false, false, false},
    {"Zeroing", [](const auto& c, const auto&) { return Named(c, "SetValves", "0,1,1,0"); }, 1, 2000, false, false, false},
    {"P1", [](const auto& c, const auto&) { return Named(c, "AveragePressures", "1"); }, 3, 2000, false, false, false},
    {"P2", [](const auto& c, const auto&) { return Named(c, "AveragePressures", "1"); }, 4, 2000, false, false, false},
    {"ClosingDisplay", [](const auto&, const auto& live) { return live.m_iPhase == 3; }, 1, 500, true, true, false},
    {"Vent", [](const auto& c, const auto& live) { return live.m_iPhase == 3 && Named(c, "SetValves", "0,1,1,0"); }, 1,
     2000, true, true, false},
};

const SWaitKey s_asWaitKeys[] = {
    {"Print", "{16}", nullptr},
    {"Transmit", "{20}", nullptr},
    {"EscapeConfirmed", "{ESC}", "{ENTER}"},
    // Answered while the unit goes on: the fill's end, a top-up or the hold's end passes meanwhile.
    {"EscapeConfirmedLate", "{ESC}", "{ENTER}", 1400},
    {"EscapeDeclined", "{ESC}", "1"},
    {"OtherKey", "7", nullptr},
};

struct SWaitRun {
    bool m_fCompleted;
    int m_iSingleBeeps;
    bool m_fAskedToCancel;
    bool m_fNoData;
    bool m_fOutput;
    int m_iCancels;
    bool m_fVented;
};

class KeysAtEveryWait : public StepsTest,
                        public ::testing::WithParamInterface<std::tuple<SWaitPoint, SWaitKey>> {
protected:
    // An analysis of one purge, the conditioning cycle and one cycle, with the keys typed at
    // the wait (none: without keys).
    SWaitRun RunWith(const SWaitPoint* point, const SWaitKey* key)
    {
        AnalysisSetup().m_iPurgeCount.m_tValue = 1;
        AnalysisSetup().m_iCycleCount.m_tValue = 1;
        CBench b(m_records);
        m_records.Live().m_iPhase = -1;  // the run before left its closing phase
        int seen = 0;
        b.m_cUnit.SetCallHook([&](CFakeUnitLink&, const CFakeUnitLink::SCall& call) {
            if (!point || !point->m_fnBegins(call, m_records.Live())) return;
            if (++seen == point->m_iOccurrence) b.m_cScreen.Type(key->m_szKeys, b.m_cScreen.NowMs() + point->m_uiDelayMs);
        });
        if (key && key->m_szAnswer)
            b.m_cScreen.OnScreen("[ENTER] to cancel", [&b, key] {
                b.m_cScreen.Type(key->m_szAnswer, b.m_cScreen.NowMs() + key->m_uiAnswerDelayMs);
            });
        SWaitRun run{};
        run.m_fCompleted = b.m_cAnalyzer.RunAnalysis(&b.m_cConsole, NOperation::eAnalysis);
        for (const auto& beep : b.m_cScreen.m_asBeeps) run.m_iSingleBeeps += beep.m_iCount == 1;
        run.m_fAskedToCancel = b.m_cScreen.Showed("[ENTER] to cancel");
        // An output that ran queued its job, or said why it could not.
        run.m_fOutput = b.m_cScreen.Showed("Queuing") || b.m_cScreen.Showed("PRT_ERR:") || b.m_cScreen.Showed("TRN_ERR:");
        run.m_fNoData = b.m_cScreen.Showed("No data to compute");
        run.m_iCancels = static_cast<int>(b.m_cUnit.CallsNamed("CancelOperation").size());
        // The vent: expansion and vent open, then all closed.
        const std::vector<std::string> valves = b.Arguments("SetValves");
        run.m_fVented = valves.size() >= 2 && valves[valves.size() - 2].rfind("0,1,1,0", 0) == 0 &&
                        valves.back().rfind("0,0,0,0", 0) == 0;
        EXPECT_FALSE(b.m_cScreen.KeysLeft()) << "every key was read";

        return run;
    }
};

TEST_P(KeysAtEveryWait, PrintTransmitCancelAndOtherKeysAreServed)
{
    const SWaitPoint& point = std::get<0>(GetParam());
    const SWaitKey& key = std::get<1>(GetParam());
    const SWaitRun baseline = RunWith(nullptr, nullptr);
    ASSERT_TRUE(baseline.m_fCompleted);
    const SWaitRun run = RunWith(&point, &key);

    const std::string keys = key.m_szName;
    const bool escape = keys.rfind("Escape", 0) == 0;
    const bool cancelled = keys.rfind("EscapeConfirmed", 0) == 0 && !point.m_fClosing;
    EXPECT_EQ(run.m_fCompleted, !cancelled);
    // The closing phase asks nothing.
    EXPECT_EQ(run.m_fAskedToCancel, escape && !point.m_fClosing);
    const bool output = keys == "Print" || keys == "Transmit";
    EXPECT_EQ(run.m_fNoData, output && !point.m_fHasData);
    EXPECT_EQ(run.m_fOutput, output && point.m_fHasData);
    EXPECT_EQ(run.m_iSingleBeeps, baseline.m_iSingleBeeps + (keys == "OtherKey" ? 1 : 0));
    EXPECT_EQ(run.m_iCancels, baseline.m_iCancels + (cancelled && point.m_fCancelsUnitOp ? 1 : 0));
    // Whatever happened, the cell is vented at the end.
    EXPECT_TRUE(run.m_fVented);
}

INSTANTIATE_TEST_SUITE_P(Table, KeysAtEveryWait,
                         ::testing::Combine(::testing::ValuesIn(s_asWaitPoints), ::testing::ValuesIn(s_asWaitKeys)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).m_szName) + "_" +
                                    std::get<1>(info.param).m_szName;
                         });


TEST_F(StepsTest, AKeyDuringTheResultDisplayIsServedAtTheNextWait)
{
    CBench& b = Bench();
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 2;
    // A key typed just as the first cycle's result shows.
    std::uint32_t typedAtMs = 0;
    NPlatform::Host::SetPauseHook([&] {
        if (typedAtMs == 0 && m_records.Live().Points() == 1) {
            typedAtMs = b.m_cScreen.NowMs();
            b.m_cScreen.Type("7", typedAtMs);
        }
    });
    EXPECT_TRUE(b.m_cAnalyzer.RunAnalysis(&b.m_cConsole, NOperation::eAnalysis));
    NPlatform::Host::SetPauseHook({});
    ASSERT_GT(typedAtMs, 0u);
    // The display takes no key: the beep for it comes from the next wait, after the display's
    // 5 s (less the first 0.2 s step).
    std::vector<std::uint32_t> single;
    for (const auto& beep : b.m_cScreen.m_asBeeps)
        if (beep.m_iCount == 1 && beep.m_uiAtMs >= typedAtMs) single.push_back(beep.m_uiAtMs);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_GE(single[0], typedAtMs + 4800u);
    EXPECT_EQ(b.m_cScreen.LastKeyMs(), single[0]);
}

// ---- A unit that stops answering

TEST_F(StepsTest, AUnitThatStopsAnsweringFailsTheRunAndTheVentWaitsForItsAnswer)
{
    CBench& b = Bench();
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 3;
    // Silent from the fourth reading of the second cycle's P1 on, answering again 30 s later.
    int equilibrations = 0;
    int readings = 0;
    double silentAt = -1.0;
    double answersAt = -1.0;
    b.m_cUnit.SetCallHook([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (Named(call, "AveragePressures", "1")) ++equilibrations;
        if (equilibrations == 7 && call.m_szName == "GetPressure" && ++readings == 4) {
            unit.SetAnswering(false);
            silentAt = b.Seconds();
        }
        if (silentAt >= 0 && answersAt < 0 && call.m_szName == "IsAnswering" && b.Seconds() >= silentAt + 30.0) {
            unit.SetAnswering(true);
            answersAt = b.Seconds();
        }
    });

    EXPECT_FALSE(b.m_cAnalyzer.RunAnalysis(&b.m_cConsole, NOperation::eAnalysis));
    ASSERT_GE(silentAt, 0.0);
    ASSERT_GE(answersAt, silentAt + 30.0);
    // Nothing is stored from the stale readings; the first cycle stays.
    EXPECT_EQ(b.m_cAnalyzer.GetCurrentData()->Cycles(), 1);
    EXPECT_EQ(m_records.Live().Points(), 1);
    const std::vector<std::string> queued = QueuedMessages();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued[0].rfind("HW_ERR:not responding|", 0), 0u) << queued[0];
    EXPECT_NE(queued[0].find("completed"), std::string::npos) << queued[0];
    EXPECT_TRUE(b.m_cScreen.Showed("HW_ERR:not respond"));  // the display cuts it to 20
    // No failure code goes to the PC for it (the data warnings of the result display may).
    for (const ELogMessage code : b.m_cLog.Codes()) EXPECT_GE(code, eLogPowerFail);
    // The closing vent waited for the unit: it opened the vent and ended its equilibrium once
    // the unit answered again.
    const std::vector<double> vents = b.CallSeconds("SetValves", "0,1,1,0,no wait");
    ASSERT_FALSE(vents.empty());
    EXPECT_LT(vents.back(), answersAt);
    EXPECT_GE(b.CallSeconds("AveragePressures", "0").back(), answersAt + 8.0);
    EXPECT_EQ(b.m_cAnalyzer.GetOperation(), NOperation::eNone);
}

TEST_F(StepsTest, AUnitThatNeverAnswersAgainEndsTheClosingVentWithNotResponding)
{
    CBench& b = Bench();
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 2;
    // Silent from the second cycle's zeroing on, for good.
    int equilibrations = 0;
    double silentAt = -1.0;
    b.m_cUnit.SetCallHook([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (Named(call, "AveragePressures", "1") && ++equilibrations == 5 && silentAt < 0) {
            unit.SetAnswering(false);
            silentAt = b.Seconds();
        }
    });

    EXPECT_FALSE(b.m_cAnalyzer.RunAnalysis(&b.m_cConsole, NOperation::eAnalysis));
    ASSERT_GE(silentAt, 0.0);
    EXPECT_EQ(b.m_cAnalyzer.GetCurrentData()->Cycles(), 1);
    // The run's failure, then the vent's: both say the unit does not answer.
    int notResponding = 0;
    for (const std::string& message : QueuedMessages()) notResponding += message.rfind("HW_ERR:not responding|", 0) == 0;
    EXPECT_EQ(notResponding, 2);
    for (const ELogMessage code : b.m_cLog.Codes()) EXPECT_GE(code, eLogPowerFail);
    // The vent opened, waited 999 one-second waits for the unit and gave up, its averaging off.
    const std::vector<double> vents = b.CallSeconds("SetValves", "0,1,1,0,no wait");
    ASSERT_FALSE(vents.empty());
    const double ended = b.CallSeconds("AveragePressures", "0").back();
    EXPECT_GE(ended, vents.back() + 999.0);
    EXPECT_LT(ended, vents.back() + 1010.0);
    EXPECT_FALSE(b.m_cUnit.IsAveraging());
    EXPECT_EQ(b.m_cAnalyzer.GetOperation(), NOperation::eNone);
}

// Silent from a moment in each wait on, answering again 30 s later: every wait that reads the
// unit fails the run as "not responding" and stores nothing; the closing phase waits for it.
class SilentAtEveryWait : public StepsTest, public ::testing::WithParamInterface<SWaitPoint> {};

TEST_P(SilentAtEveryWait, FailsTheRunStoringNothingAndVentsOnceItAnswers)
{
    const SWaitPoint& point = GetParam();
    AnalysisSetup().m_iPurgeCount.m_tValue = 1;
    AnalysisSetup().m_iCycleCount.m_tValue = 1;
    CBench b(m_records);
    m_records.Live().m_iPhase = -1;
    int seen = 0;
    double silentFrom = -1.0;
    double silentAt = -1.0;
    double answersAt = -1.0;
    b.m_cUnit.SetCallHook([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (silentFrom < 0 && point.m_fnBegins(call, m_records.Live()) && ++seen == point.m_iOccurrence)
            silentFrom = b.Seconds() + point.m_uiDelayMs / 1000.0;
        if (silentAt < 0 && silentFrom >= 0 && b.Seconds() >= silentFrom) {
            unit.SetAnswering(false);
            silentAt = b.Seconds();
        }
        if (silentAt >= 0 && answersAt < 0 && call.m_szName == "IsAnswering" && b.Seconds() >= silentAt + 30.0) {
            unit.SetAnswering(true);
            answersAt = b.Seconds();
        }
    });

    const bool completed = b.m_cAnalyzer.RunAnalysis(&b.m_cConsole, NOperation::eAnalysis);
    ASSERT_GE(silentAt, 0.0);
    ASSERT_GE(answersAt, silentAt + 30.0);
    EXPECT_EQ(completed, point.m_fClosing);
    // A run failing in its conditioning cycle still counts -1.
    EXPECT_EQ(std::max(b.m_cAnalyzer.GetCurrentData()->Cycles(), 0), point.m_fHasData ? 1 : 0);
    EXPECT_EQ(m_records.Live().Points(), point.m_fHasData ? 1 : 0);
    const std::vector<std::string> queued = QueuedMessages();
    const bool failed = !queued.empty() && queued[0].rfind("HW_ERR:not responding|", 0) == 0;
    EXPECT_EQ(failed, !point.m_fClosing) << (queued.empty() ? "" : queued[0]);
    EXPECT_EQ(b.m_cUnit.CallsNamed("CancelOperation").size(), point.m_fCancelsUnitOp ? 1u : 0u);
    for (const ELogMessage code : b.m_cLog.Codes()) EXPECT_GE(code, eLogPowerFail);
    // The vent opens, and its equilibrium ends on readings taken after the answer (and those of
    // the vent taken before the silence).
    const std::vector<std::string> valves = b.Arguments("SetValves");
    ASSERT_GE(valves.size(), 2u);
    EXPECT_EQ(valves[valves.size() - 2], "0,1,1,0,no wait");
    EXPECT_EQ(valves.back(), "0,0,0,0,no wait");
    const double readingsBefore = std::string(point.m_szName) == "Vent" ? point.m_uiDelayMs / 1000.0 : 0.0;
    EXPECT_GE(b.CallSeconds("AveragePressures", "0").back(), answersAt + 8.0 - readingsBefore);
    EXPECT_EQ(b.m_cAnalyzer.GetOperation(), NOperation::eNone);
}

INSTANTIATE_TEST_SUITE_P(Table, SilentAtEveryWait, ::testing::ValuesIn(s_asWaitPoints),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(StepsTest, AFillOnAUnitThatDoesNotAnswerStopsAtOnce)
{
    CBench& b = Bench();
    b.StartAnalysis();
    b.m_cUnit.SetAnswering(false);
    EXPECT_FALSE(b.m_cAnalyzer.Fill(&b.m_cConsole, 19.5, false));
    EXPECT_EQ(b.m_cUnit.Commands(), (std::vector<std::string>{"DoOperation", "CancelOperation", "CloseValve"}));
    EXPECT_TRUE(b.m_cUnit.CallsNamed("GetPressure").empty());
    EXPECT_EQ(QueuedMessages().size(), 1u);
    // A zeroing equilibration fails the same way.
    EXPECT_FALSE(b.m_cAnalyzer.Equilibrate(&b.m_cConsole, ceNoResult, nullptr));
    EXPECT_EQ(QueuedMessages().size(), 2u);
    EXPECT_FALSE(b.m_cUnit.IsAveraging());
}

}  // namespace
