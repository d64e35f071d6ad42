// The engine's state while an operation runs, the counts it holds, its failures before the first
// cycle, the closing display and its small queries.
#include "analysis/collected_data.h"
#include "support/engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Reading the file into a second data set tells what was written to disk, which can differ from
// what the running data set holds in memory.
NOperation::EOperation StoredOperation(const CCollectedData& data)
{
    CCollectedData stored(CAnalyzer::s_szModel, "", 10, CCollectedData::eAnalysis);
    stored.LoadDataFile(data.FilePath());
    return stored.Operation();
}

// One snapshot of the engine's state, taken when a chosen call reaches the unit. The defaulted
// comparison lets whole sequences be checked with a single EXPECT_EQ.
struct SMoment {
    std::string m_szEvent;
    int m_iAction;
    int m_iPhase;
    int m_iSubPhase;
    int m_iMode;
    bool operator==(const SMoment&) const = default;
};

// GoogleTest uses this when a sequence differs, and prints a moment as, for instance, "zero
// 1304/0/4/0".
std::ostream& operator<<(std::ostream& out, const SMoment& m)
{
    return out << m.m_szEvent << ' ' << m.m_iAction << '/' << m.m_iPhase << '/' << m.m_iSubPhase
               << '/' << m.m_iMode;
}

class OperationsTest : public EngineTest {
protected:
    // The fill pressures are fixed along with the counts. The P2 values expected in the recut test
    // are worked out from the 18.0 set here.
    void SetCounts(int purges, int cycles)
    {
        AnalysisSetup().m_iPurgeCount.m_tValue = purges;
        AnalysisSetup().m_iCycleCount.m_tValue = cycles;
        AnalysisSetup().m_dPurgeFillPressure.m_tValue = 17.0;
        AnalysisSetup().m_dCycleFillPressure.m_tValue = 18.0;
    }
    // Marks the parameters before a run, so that SampleIDKept can tell afterwards whether the run
    // left them in place.
    void KeepSampleID()
    {
        SAnalysisParameters parameters = Analyzer().GetAnalysisParameters();
        parameters.m_szSampleID.m_tValue = "kept";
        Analyzer().SetAnalysisParameters(parameters);
    }
    bool SampleIDKept() { return Analyzer().GetAnalysisParameters().m_szSampleID.m_tValue == "kept"; }
};

}  // namespace

TEST_F(OperationsTest, PhasesModeAndFileFollowTheSteps)
{
    SetCounts(1, 2);
    std::vector<SMoment> moments;
    std::vector<NOperation::EOperation> fileAtZeroing;
    std::vector<int> pointsAtZeroing;
    // The hook runs inside Analyze at the unit's calls, so it sees the state as it stands at that
    // step. Calls that match no event leave the name empty and are dropped.
    OnCall([&](CFakeUnitLink&, const CFakeUnitLink::SCall& call) {
        std::string event;
        // Three characters keep just the quoted operation code, such as '2' with its quotes, and
        // leave out the rest of the arguments.
        if (call.m_szName == "DoOperation") event = call.m_szArguments.substr(0, 3);
        if (call.m_szName == "ZeroPressureGauge") event = "zero";
        if (call.m_szName == "OpenValve" && call.m_szArguments.rfind("1,", 0) == 0) event = "expand";
        // The valve pattern alone does not identify the closing vent, so the phase has to be 3 as
        // well.
        if (call.m_szName == "SetValves" && call.m_szArguments == "0,1,1,0,no wait" &&
            m_records.Live().m_iPhase == 3)
            event = "vent";
        if (event.empty()) return;
        const SSharedAnalysisInfo& live = m_records.Live();
        moments.push_back({event, Analyzer().GetAction(), live.m_iPhase, live.m_iSubPhase, live.m_iMode});
        if (event == "zero") {
            fileAtZeroing.push_back(StoredOperation(*Analyzer().GetCurrentData()));
            // Two counts are packed into one number, cycles times ten plus live points. The
            // expected -10 is a cycle count of -1 with no points, at the conditioning run's
            // zeroing; 0 is none of either, and 11 is one of each.
            pointsAtZeroing.push_back(Analyzer().GetCurrentData()->Cycles() * 10 + live.Points());
        }
    });

    Analyzer().Analyze(&m_console);

    const std::vector<SMoment> cycle = {
        {"zero", 1304, 0, 4, 0}, {"'2'", 1302, 2, 0, 0}, {"expand", 1302, 2, 1, 0}};
    // The single purge gives a '2' and then a '1' operation, both under action 1301 in phase 1.
    std::vector<SMoment> expected = {{"'2'", 1301, 1, 0, 0}, {"'1'", 1301, 1, 0, 0}};
    // Two cycles were asked for but the sequence comes three times, because the conditioning run
    // goes through the same steps first.
    for (int run = 0; run < 3; ++run) expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.push_back({"vent", 1303, 3, 3, 0});
    EXPECT_EQ(moments, expected);
    EXPECT_EQ(fileAtZeroing, std::vector<NOperation::EOperation>(3, NOperation::eAnalysis));
    // The conditioning point reaches neither the data set nor the live record.
    EXPECT_EQ(pointsAtZeroing, (std::vector<int>{-10, 0, 11}));
    // The file says eAnalysis at each zeroing and eNone once the run is over, so a stored file
    // shows whether its run was ended.
    EXPECT_EQ(StoredOperation(*Analyzer().GetCurrentData()), NOperation::eNone);
    EXPECT_EQ(m_records.Live().m_iMode, 5);
}

TEST_F(OperationsTest, CycleCountIsHeldWithinWhatADataSetStores)
{
    // A count beyond the store runs with 999; the run is failed at its first zeroing.
    SetCounts(0, 5000);
    int held = 0;
    OnCall([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (call.m_szName != "ZeroPressureGauge") return;
        // The count is read in the middle of the run, when the limit must already have been
        // applied to the 5000 in the setup.
        held = AnalysisSetup().m_iCycleCount.m_tValue;
        // A failed zeroing ends the run here, which spares the test 999 simulated cycles.
        unit.SetZeroResult(false);
    });
    Analyzer().Analyze(&m_console);
    EXPECT_EQ(held, 999);
}

TEST_F(OperationsTest, RunEndsOnceTheStoredCyclesReachTheCount)
{
    // The count lowered below the cycles already stored still ends the run.
    SetCounts(0, 5);
    OnCall([&](CFakeUnitLink&, const CFakeUnitLink::SCall& call) {
        // The count drops from 5 to 2 while the fourth cycle is zeroing. That cycle is still
        // finished, giving 4, and the run has to stop because 4 is at least 2; a test for equality
        // would miss it.
        if (call.m_szName == "ZeroPressureGauge" && Analyzer().GetCurrentData()->Cycles() == 3)
            AnalysisSetup().m_iCycleCount.m_tValue = 2;
    });
    Analyzer().Analyze(&m_console);
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 4);
    EXPECT_EQ(Analyzer().GetOperation(), NOperation::eNone);
}

TEST_F(OperationsTest, RampCountIsLimitedBeforeItsConversion)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // From 2 to 15 by 10 there are the points 2, 12 and 15, hence 3; from 0 to 15 by 0.1 there are
    // 150 steps and 151 points. An increment that is zero, negative or not a number gives 1, as
    // does infinity over infinity. Quotients too large give 999, and they must be cut as doubles,
    // since converting an out-of-range double to int is undefined.
    const std::vector<std::tuple<double, double, double, int>> cases = {
        {2.0, 10.0, 15.0, 3}, {2.0, 0.0, 15.0, 1},  {0.0, 1e-9, 15.0, 999}, {0.0, 0.015, 15.0, 999},
        {0.0, 0.1, 15.0, 151}, {0.0, -1.0, 15.0, 1}, {0.0, nan, 15.0, 1},     {nan, 1.0, 15.0, 1},
        {0.0, 1.0, inf, 999},  {0.0, 1.0, -inf, 1},  {0.0, inf, inf, 1},
    };
    // The first zeroing fails, so each case ends at once.
    OnCall([](CFakeUnitLink& unit, const CFakeUnitLink::SCall&) { unit.SetZeroResult(false); });
    for (const auto& [initial, increment, final, count] : cases) {
        // Puts the count back to 10, a value that no case expects, so a result left over from the
        // case before cannot pass for a new one.
        SetCounts(0, 10);
        // The method is set in the setup and again in the parameters below, so that the two agree
        // when the run starts.
        AnalysisSetup().m_tAnalysisMethod.m_tValue = static_cast<NNamedValues::EValue>(4204);
        SAnalysisParameters parameters;
        parameters.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(4204);
        parameters.m_dInitialPressure.m_tValue = initial;
        parameters.m_dPressureIncrement.m_tValue = increment;
        parameters.m_dFinalPressure.m_tValue = final;
        Analyzer().SetAnalysisParameters(parameters);
        Analyzer().Analyze(&m_console);
        EXPECT_EQ(AnalysisSetup().m_iCycleCount.m_tValue, count) << initial << ' ' << increment << ' ' << final;
        // The ramp may change the count's value but must leave the field's own limits at 1 and
        // 999.
        EXPECT_EQ(AnalysisSetup().m_iCycleCount.GetMinimum(), 1);
        EXPECT_EQ(AnalysisSetup().m_iCycleCount.GetMaximum(), 999);
    }
}

TEST_F(OperationsTest, OverrangeInAPurgeEndsBeforeTheFirstCycleAndKeepsTheParameters)
{
    SetCounts(2, 3);
    KeepSampleID();
    // Above the standard range until the vent opens.
    m_unit.SetPressureFunction([](double) { return 25.0; });
    // The empty function takes the forced pressure away when the vent pattern is set, so the end
    // of the run no longer reads 25.0.
    OnCall([](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (call.m_szName == "SetValves" && call.m_szArguments == "0,1,1,0,no wait")
            unit.SetPressureFunction({});
    });
    Analyzer().Analyze(&m_console);

    EXPECT_EQ(m_log.Codes(), std::vector<ELogMessage>{eLogOverrange});
    EXPECT_FALSE(m_unit.CallsNamed("CancelOperation").empty());
    EXPECT_TRUE(m_unit.CallsNamed("ZeroPressureGauge").empty());
    // The purge that was cut short does not count as done.
    EXPECT_EQ(Analyzer().GetPurgesDone(), 0);
    // The data set exists although no cycle was stored. It must still be filed as ended, and it
    // gives the no-data message instead of a report.
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 0);
    EXPECT_EQ(StoredOperation(*Analyzer().GetCurrentData()), NOperation::eNone);
    EXPECT_EQ(NoDataMessages(), 1);
    const auto last = m_unit.CallsNamed("SetValves");
    // The index below is size() - 2 on an unsigned type, which would wrap with fewer than two
    // calls.
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].m_szArguments, "0,1,1,0,no wait");  // vented
    EXPECT_EQ(EndBeeps(), 1);
    EXPECT_TRUE(SampleIDKept());
    EXPECT_EQ(Analyzer().GetOperation(), NOperation::eNone);
}

TEST_F(OperationsTest, ClosingDisplayRunsInTheClosingPhaseForTwoSeconds)
{
    SetCounts(0, 1);
    int checks = 0;
    std::uint64_t shownUs = 0;
    OnCall([&](CFakeUnitLink&, const CFakeUnitLink::SCall& call) {
        // A reading taken "now" while the action is eTermination marks the moment of the closing
        // display. The action check keeps out readings made earlier in the run.
        if (call.m_szName == "GetPressure" && call.m_szArguments.rfind("now,", 0) == 0 &&
            Analyzer().GetAction() == NAction::eTermination) {
            ++checks;
            EXPECT_EQ(m_records.Live().m_iPhase, 3);
            shownUs = call.m_ullUs;
        }
    });
    Analyzer().Analyze(&m_console);
    ASSERT_EQ(checks, 1);
    const auto vents = m_unit.CallsNamed("SetValves");
    // The times are in microseconds, so the last valve call must come at least two seconds after
    // the display's reading.
    EXPECT_GE(vents.back().m_ullUs - shownUs, 2000000u);
}

TEST_F(OperationsTest, ZeroPressureLeavesTheDataSetAndSendsTheZero)
{
    SetCounts(0, 2);
    Analyzer().Analyze(&m_console);
    const CCollectedData* data = Analyzer().GetCurrentData();
    ASSERT_NE(data, nullptr);
    // The file's content is kept from before the zeroing, so that even a rewrite with other bytes
    // would show.
    const std::string file = ReadRealFile(data->FilePath());
    // Without this the analysis's own zeroings and light changes would be counted with those of
    // ZeroPressure.
    m_unit.ClearCalls();

    Analyzer().ZeroPressure(&m_console);
    EXPECT_EQ(Analyzer().GetCurrentData(), data);
    EXPECT_EQ(data->Cycles(), 2);
    EXPECT_EQ(data->Operation(), NOperation::eNone);
    EXPECT_EQ(ReadRealFile(data->FilePath()), file);
    const auto zeros = m_unit.CallsNamed("ZeroPressureGauge");
    ASSERT_EQ(zeros.size(), 1u);
    EXPECT_EQ(zeros[0].m_szArguments, "send");
    EXPECT_EQ(m_unit.CallsNamed("SetBusyLEDState").front().m_szArguments, "1");
    // One end beep comes from the analysis and one from the zeroing; clearing the unit's calls did
    // not clear the screen's beeps.
    EXPECT_EQ(EndBeeps(), 2);
    EXPECT_EQ(m_records.Live().m_iMode, 5);
}

TEST_F(OperationsTest, RemoteOperationsLeaveTheBusyLightAlone)
{
    SetCounts(0, 1);
    // The flag is set before both operations, and the unit's calls are not cleared between them,
    // so the check at the end covers the two together.
    m_screen.m_fRemote = true;
    Analyzer().Analyze(&m_console);
    Analyzer().ZeroPressure(&m_console);
    EXPECT_TRUE(m_unit.CallsNamed("SetBusyLEDState").empty());
}

TEST_F(OperationsTest, PromptAsksAgainAfterFinishAndIsFalseOnlyForEscape)
{
    // Each {FINISH} costs one beep and leaves the prompt waiting, so the beeps count the refused
    // keys. {ENTER} then gives true and {ESC} false.
    const std::vector<std::tuple<std::string, bool, int>> cases = {
        {"{ENTER}", true, 0}, {"{FINISH}{ENTER}", true, 1}, {"{ESC}", false, 0},
        {"{FINISH}{FINISH}{ESC}", false, 2}};
    for (const auto& [keys, answer, beeps] : cases) {
        m_screen.m_asBeeps.clear();
        m_unit.ClearCalls();
        // The keys are queued before Prompt is called, because the call does not return until one
        // of them answers it.
        m_screen.Type(keys, m_screen.NowMs());
        EXPECT_EQ(Analyzer().Prompt(&m_console, static_cast<NNamedValues::EValue>(3904)), answer) << keys;
        EXPECT_EQ(static_cast<int>(m_screen.m_asBeeps.size()), beeps) << keys;
        EXPECT_EQ(m_unit.CallsNamed("SetBusyLEDState").at(0).m_szArguments, "2");
    }
}

TEST_F(OperationsTest, QueriesByOperation)
{
    // (operation, context, reports with stored cycles)
    const std::vector<std::tuple<NOperation::EOperation, int, bool>> cases = {
        {NOperation::eNone, 704, false},          {NOperation::eAnalysis, 1200, true},
        {NOperation::eCalibration1, 1203, true},  {NOperation::eCalibration2, 1203, true},
        {NOperation::eZero, 1205, false},         {NOperation::eRepeat, 1200, true},
    };
    // The first pass runs before any analysis, so even the operations that can report must say no.
    // The second pass repeats them with one stored cycle, and then only eNone and eZero still say
    // no.
    for (const auto& [operation, context, reports] : cases) {
        Analyzer().SetOperation(operation);
        EXPECT_EQ(Analyzer().GetContext(), context) << operation;
        EXPECT_FALSE(Analyzer().HasDataToReport()) << "no data set, " << operation;
    }
    SetCounts(0, 1);
    Analyzer().Analyze(&m_console);
    for (const auto& [operation, context, reports] : cases) {
        Analyzer().SetOperation(operation);
        EXPECT_EQ(Analyzer().HasDataToReport(), reports) << operation;
        // Setting the operation has to reach the live record as well as the analyzer itself.
        EXPECT_EQ(m_records.Live().m_eOperation, operation);
    }

    // Values from 0 to 2 are kept as they are; 3 and 255, beyond that range, become 1.
    for (const auto& [insert, kept] : std::vector<std::pair<unsigned char, int>>{
             {2, 2}, {1, 1}, {3, 1}, {255, 1}, {0, 0}}) {
        Analyzer().SetInsert(insert);
        EXPECT_EQ(Analyzer().GetAnalysisParameters().m_iInsert, kept) << int(insert);
    }
}

TEST_F(OperationsTest, OpenCellContentByMethod)
{
    using NNamedValues::EValue;
    SetCounts(0, 2);
    AnalysisSetup().m_tMeasureCellBy.m_tValue = static_cast<EValue>(4500);
    // Gas room of 7 cm3 in the 10 cm3 cell: a 3 cm3 sample; the recut one measures 2.5 cm3.
    m_unit.Chamber().m_dCellVolume = 7.0;
    // The light goes to "2" when the prompt for the recut sample opens. Enlarging the gas room
    // from 7.0 to 7.5 at that point makes the repeat run measure 2.5 cm3 instead of 3.
    OnCall([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (call.m_szName == "SetBusyLEDState" && call.m_szArguments == "2")
            unit.Chamber().m_dCellVolume = 7.5;
    });
    // (method, geometric volume, recut accepted, expected percent: 0 where none applies)
    const double a = 100.0 * (8.0 - 3.0 - 2.0 * 0.057 / 1.14) / 8.0;
    // Without correction 100 * (8 - 3) / 8 gives 62.5. The recut run adds the 0.5 cm3 between its
    // two sample volumes as correction, 100 * (8 - 3 - 0.5) / 8 = 56.25, and a declined recut
    // leaves 0. A geometric volume of 0 or 1e-10 gives 0 too, since it cannot serve as a divisor.
    const std::vector<std::tuple<int, double, bool, double>> cases = {
        {4203, 8.0, false, 62.5}, {4201, 8.0, false, a},      {4202, 8.0, true, 56.25},
        {4202, 8.0, false, 0.0},  {4200, 8.0, false, 0.0},    {4204, 8.0, false, 0.0},
        {4203, 0.0, false, 0.0},  {4203, 1e-10, false, 0.0},
    };
    for (const auto& [method, geometric, recut, percent] : cases) {
        // An earlier case may have left the chamber at 7.5 and used up its answer, so the volume,
        // the answers and their index all start afresh.
        m_unit.Chamber().m_dCellVolume = 7.0;
        m_aszAnswers = {recut ? "{ENTER}" : "{ESC}"};
        m_uiAnswer = 0;
        AnalysisSetup().m_tAnalysisMethod.m_tValue = static_cast<EValue>(method);
        SAnalysisParameters parameters;
        parameters.m_eMethod.m_tValue = static_cast<EValue>(method);
        parameters.m_eVolumeMode.m_tValue = static_cast<EValue>(4301);
        parameters.m_dGeometricVolume.m_tValue = geometric;
        parameters.m_dActiveArea.m_tValue = 2.0;
        parameters.m_dChordLength.m_tValue = 0.057;
        parameters.m_dInitialPressure.m_tValue = 18.0;
        parameters.m_dFinalPressure.m_tValue = 18.0;
        Analyzer().SetAnalysisParameters(parameters);
        Analyzer().Analyze(&m_console);
        EXPECT_NEAR(Analyzer().GetOpenCellPercent(), percent, 1e-3) << method << ' ' << geometric;
    }
}

TEST_F(OperationsTest, RecutPromptIsPublishedAndTheRepeatRunFillsTheRecordFromIndexZero)
{
    SetCounts(0, 2);
    AnalysisSetup().m_tAnalysisMethod.m_tValue = static_cast<NNamedValues::EValue>(4202);
    SAnalysisParameters parameters;
    parameters.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(4202);
    Analyzer().SetAnalysisParameters(parameters);
    m_unit.Chamber().m_dCellVolume = 7.0;
    AnswerPrompts({"{ENTER}"});
    int promptShown = -1;
    int changesAtPrompt = -1;
    OnCall([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (call.m_szName != "SetBusyLEDState" || call.m_szArguments != "2") return;
        promptShown = m_records.Live().m_iPrompt;
        changesAtPrompt = m_records.Live().m_iChangeCount;
        // While the prompt waits the first run's operation is still in force; the repeat has not
        // begun.
        EXPECT_EQ(Analyzer().GetOperation(), NOperation::eAnalysis);
        unit.Chamber().m_dCellVolume = 7.5;  // the recut sample is smaller
    });
    // The change count is compared with its value just before the run: one more when the prompt is
    // published and another when it is cleared.
    const int changes = m_records.Live().m_iChangeCount;

    Analyzer().Analyze(&m_console);

    EXPECT_EQ(promptShown, 1);
    EXPECT_EQ(changesAtPrompt, changes + 1);
    EXPECT_EQ(m_records.Live().m_iPrompt, 0);
    EXPECT_EQ(m_records.Live().m_iChangeCount, changes + 2);
    EXPECT_EQ(m_records.Live().Points(), 2);
    EXPECT_EQ(m_records.Live().RepeatPoints(), 2);
    // The expected pressure is the fill pressure times room / (room + 5). The recut sample gives
    // 18 * 7.5 / 12.5 = 10.8 and the first one 18 * 7 / 12 = 10.5, so the live record's index 0
    // must hold the repeat run while the previous data set keeps the first.
    EXPECT_NEAR(m_records.Live().m_aflP2[0], 18.0 * 7.5 / 12.5, 1e-3);
    ASSERT_NE(Analyzer().GetPreviousData(), nullptr);
    EXPECT_NEAR(Analyzer().GetPreviousData()->P2(0), 18.0 * 7.0 / 12.0, 1e-3);
    EXPECT_EQ(Analyzer().GetCurrentData()->Operation(), NOperation::eNone);
}

TEST_F(OperationsTest, ReadingsBeyondTheDisplayLimitsAreStoredUnchanged)
{
    SetCounts(0, 1);
    m_unit.SetTemperatureFunction([](double) { return 99.5; });
    Analyzer().Analyze(&m_console);
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    EXPECT_DOUBLE_EQ(Analyzer().GetCurrentData()->Temperature(0), 99.5);
    // The data set is checked as a double and the live record as a float, the precision in which
    // its literal is given.
    EXPECT_FLOAT_EQ(m_records.Live().m_aflTemperature[0], 99.5f);
}

namespace {

// A failure in the fourth of ten cycles, set up through the fake unit once three are stored.
struct SFailureRow {
    const char* m_szName;
    // Called at the unit's calls throughout the run, so the function has to pick its own moment.
    // Three live points mean that three cycles are stored and the fourth is under way.
    std::function<void(CFakeUnitLink&, const CFakeUnitLink::SCall&, const SSharedAnalysisInfo&)> m_fnInject;
    ELogMessage m_eCode;
    // Compared as a whole with the queued message's first line, spaces included.
    const char* m_szLine1;
    bool m_fCancelsFill;  // the unit's fill cancelled and its valve closed
};

// Tells the closing vent from the same valve pattern in another phase. Rows that force the
// pressure use it to lift their override, so the run can finish on the chamber's own pressure.
bool Vents(const CFakeUnitLink::SCall& call, const SSharedAnalysisInfo& live)
{
    return live.m_iPhase == 3 && call.m_szName == "SetValves" && call.m_szArguments == "0,1,1,0,no wait";
}

const SFailureRow s_asFailureRows[] = {
    {"FillNeverEnds",
     [](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call, const SSharedAnalysisInfo& live) {
         // Set at the fourth cycle's zeroing, just ahead of its fill. Operation '2' then takes
         // 1000 seconds while the others take 1, so only the fill runs out of time.
         if (call.m_szName == "ZeroPressureGauge" && live.Points() == 3)
             unit.SetOperationSeconds([](const SOperation& op) { return op.m_iOperation == '2' ? 1000.0 : 1.0; });
     },
     eLogFillFailure, "ANLSERR:Fill failure", true},
    {"OverrangeWhileFilling",
     [](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call, const SSharedAnalysisInfo& live) {
         // The pressure is forced as the fourth fill starts, so the overrange is met during
         // filling and the fill has to be cancelled.
         if (call.m_szName == "DoOperation" && call.m_szArguments.rfind("'2'", 0) == 0 && live.Points() == 3)
             unit.SetPressureFunction([](double) { return 20.6; });
         if (Vents(call, live)) unit.SetPressureFunction({});
     },
     eLogOverrange, "ANLSERR: Overrange", true},
    {"NoEquilibrium",
     [](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call, const SSharedAnalysisInfo& live) {
         // The pressure climbs steadily with time and so does not settle. The fill is over by
         // then, which is why this row expects no cancel.
         if (call.m_szName == "AveragePressures" && call.m_szArguments == "1" && live.Points() == 3 &&
             live.m_iSubPhase == 1)
             unit.SetPressureFunction([](double t) { return 5.0 + 0.01 * t; });
         if (Vents(call, live)) unit.SetPressureFunction({});
     },
     eLogEquilibrationFailure, "ANLSERR: Eq failure", false},
    {"NoZero",
     [](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call, const SSharedAnalysisInfo& live) {
         // The fault is set at a valve change of the fourth cycle, before its zeroing is called,
         // so that call is the one that fails.
         if (call.m_szName == "SetValves" && call.m_szArguments == "0,1,0,1,no wait" && live.Points() == 3)
             unit.SetZeroResult(false);
     },
     eLogUnderrange, "ANLSERR: Underrange", false},
};

// Inherits the counts and the sample ID helpers of OperationsTest and adds the row as its
// parameter.
class FailureTest : public OperationsTest, public ::testing::WithParamInterface<SFailureRow> {};

}  // namespace

TEST_P(FailureTest, EndsTheRunKeepingItsCyclesOutputsAndParameters)
{
    const SFailureRow& row = GetParam();
    SetCounts(0, 10);
    KeepSampleID();
    Settings().m_sReportOptions.m_tPrintReport.m_tValue = static_cast<NNamedValues::EValue>(1);
    Settings().m_sReportOptions.m_tTransmitReport.m_tValue = static_cast<NNamedValues::EValue>(1);
    NPlatform::Host::ClearRecordedPrintJobs();
    std::size_t shownAtCode = 0;
    OnCall([&](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) { row.m_fnInject(unit, call, m_records.Live()); });
    // The code goes to the PC before the message shows.
    m_log.m_fnOnSend = [&] { shownAtCode = m_screen.m_asBeeps.size() + 1; };

    Analyzer().Analyze(&m_console);

    EXPECT_EQ(m_log.Codes(), std::vector<ELogMessage>{row.m_eCode});
    ASSERT_GT(shownAtCode, 0u);
    // Makes sure that a beep followed the code, without which the index in the next check would
    // lie past the end.
    ASSERT_GE(m_screen.m_asBeeps.size(), shownAtCode);
    EXPECT_EQ(m_screen.m_asBeeps[shownAtCode - 1].m_iCount, 1);  // the message's beep came after
    CMessageQueue& queue = CMessageQueue::Instance();
    EXPECT_EQ(queue.GetMessageCount(CMessageQueue::eQueueErrors), 1);
    // The error is read from the first message after the cursor's starting place, so the analysis
    // error must be the first in the queue.
    queue.GoToFirstMessage();
    queue.GoToNextMessage();
    ASSERT_FALSE(queue.OffEnd());
    EXPECT_EQ(queue.GetCurrentMessage()->GetLine1(), row.m_szLine1);
    EXPECT_EQ(queue.GetCurrentMessage()->GetLine2(), "  3/10 completed");
    // The three cycles stay, filed as ended; they go out once.
    const CCollectedData* data = Analyzer().GetCurrentData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Cycles(), 3);
    EXPECT_EQ(m_records.Live().Points(), 3);
    EXPECT_EQ(StoredOperation(*data), NOperation::eNone);
    int printed = 0, transmitted = 0;
    for (const auto& job : NPlatform::Host::RecordedPrintJobs()) {
        // A comparison adds 1 or 0, so each sum is the number of jobs in that queue; the failure
        // must not send the report twice.
        printed += job.m_szQueue == "Print";
        transmitted += job.m_szQueue == "Serial_Transmission";
    }
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(transmitted, 1);
    const std::vector<std::string> commands = m_unit.Commands();
    const auto cancel = std::find(commands.begin(), commands.end(), "CancelOperation");
    EXPECT_EQ(cancel != commands.end(), row.m_fCancelsFill);
    if (row.m_fCancelsFill) {
        // The search found the cancel, but it might be the last command, so the next position is
        // checked before it is read.
        ASSERT_NE(cancel + 1, commands.end());
        // Nothing may come between cancelling the fill and closing the valve.
        EXPECT_EQ(*(cancel + 1), "CloseValve");
    }
    const auto valves = m_unit.CallsNamed("SetValves");
    ASSERT_GE(valves.size(), 2u);
    // The run must vent before it closes all valves, so these are the last two settings in this
    // order, whichever failure ended it.
    EXPECT_EQ(valves[valves.size() - 2].m_szArguments, "0,1,1,0,no wait");
    EXPECT_EQ(valves.back().m_szArguments, "0,0,0,0,no wait");
    EXPECT_EQ(EndBeeps(), 1);
    EXPECT_TRUE(SampleIDKept());
    EXPECT_EQ(Analyzer().GetOperation(), NOperation::eNone);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureTest, ::testing::ValuesIn(s_asFailureRows),
                         [](const auto& info) { return std::string(info.param.m_szName); });
