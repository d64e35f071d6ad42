// The operations of the engine from start to end on a fake unit: which steps run with which
// targets, what is stored and published, how each ends, and the parameters kept or reset.
#include "analysis/collected_data.h"
#include "support/engine_fixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The purge and cycle targets differ on purpose: a recorded fill near 17 can only come from a
// purge and one near 18 from a cycle or the conditioning, so the fill list alone shows the order
// of the steps.
constexpr double cdPurgeFill = 17.0;
constexpr double cdCycleFill = 18.0;

enum class EOperationCall { eAnalyze, eCalibrate, eZeroVolume, eVolumeScale, eZeroPressure };

// One run of the engine: first what goes in, then what must come out. The rows fill this struct by
// position, so a field added or moved here shifts the numbers after it in every row, often without
// a compile error because most of them are ints.
struct SSequenceRow {
    const char* m_szName;
    EOperationCall m_eCall;
    int m_iPurges;
    // Zero and negative counts are valid input here: the rows with 0 and -3 both expect exactly
    // one cycle.
    int m_iCycles;  // the setup's count as a file may hold it
    // Called after the common counts and fill pressures are set and before the parameters reach
    // the analyzer, so a row can override either.
    std::function<void(CFakeUnitLink&, SAnalysisParameters&, SAnalysisParametersSetup&)> m_fnSetup;
    std::vector<std::string> m_aszAnswers;  // to the confirmations, in order
    // Expected:
    int m_iPurgeHolds;
    // Compared one by one and in sequence, so a missing conditioning fill or a swapped step fails
    // the row.
    std::vector<double> m_adFills;  // psig, in order (purges, conditioning, cycles)
    int m_iZeroings;                // with the zero kept in the link
    int m_iZeroSends;               // with the zero sent to the unit
    int m_iStored;                  // cycles of the current data set; -1: no data set
    int m_iPrevious;                // cycles of the previous data set; -1: none
    int m_iLivePoints;
    int m_iRepeatPoints;
    int m_iCal1Points;
    int m_iCal2Points;
    // Counts only the vents made while the live record shows phase 3, sub-phase 3; an accepted
    // second run brings a second one.
    int m_iVents;
    int m_iEndBeeps;
    // Observed through the sample ID: the test sets it to "kept" beforehand, and a reset must have
    // removed it.
    bool m_fReset;  // parameters back at their defaults
    int m_iNoData;  // "No data to compute" entries of the data queue
};

std::vector<double> Repeat(double value, int n) { return std::vector<double>(n, value); }

// Lines up the fills of successive steps: two purges joined with four cycle fills give 17, 17, 18,
// 18, 18, 18.
std::vector<double> Join(std::initializer_list<std::vector<double>> parts)
{
    std::vector<double> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Writes the method into both the setup and the parameters, so that the two agree, and gives the
// ramp its three pressures.
void MethodD(SAnalysisParameters& p, SAnalysisParametersSetup& setup, double initial,
             double increment, double final)
{
    setup.m_tAnalysisMethod.m_tValue = static_cast<NNamedValues::EValue>(4204);
    p.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(4204);
    p.m_dInitialPressure.m_tValue = initial;
    p.m_dPressureIncrement.m_tValue = increment;
    p.m_dFinalPressure.m_tValue = final;
}

// The same double entry for methods whose pressures, if they need them, are set by the row itself.
void Method(SAnalysisParameters& p, SAnalysisParametersSetup& setup, int method)
{
    setup.m_tAnalysisMethod.m_tValue = static_cast<NNamedValues::EValue>(method);
    p.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(method);
}

const auto cfnNone = [](CFakeUnitLink&, SAnalysisParameters&, SAnalysisParametersSetup&) {};

// The zero fails at the n-th zeroing: the run ends as a failed one.
std::function<void(CFakeUnitLink&, const CFakeUnitLink::SCall&)> FailZeroAt(int n)
{
    // Acts at the valve call that comes before a zeroing, once n - 1 zeroings are on record. With
    // n = 3 it waits for two recorded zeroings and then makes the third fail. The hook never sets
    // the result back to true.
    return [n](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
        if (call.m_szName == "SetValves" && call.m_szArguments == "0,1,0,1,no wait" &&
            unit.CallsNamed("ZeroPressureGauge").size() + 1 == static_cast<unsigned>(n))
            unit.SetZeroResult(false);
    };
}

const std::vector<SSequenceRow>& SequenceRows()
{
    static const std::vector<SSequenceRow> rows = {
        {"NoPurge", EOperationCall::eAnalyze, 0, 3, cfnNone, {},
         0, Repeat(cdCycleFill, 3), 3, 0, 3, -1, 3, 0, 0, 0, 1, 1, true, 0},
        {"NegativePurgeCountRunsNone", EOperationCall::eAnalyze, -2, 2, cfnNone, {},
         0, Repeat(cdCycleFill, 2), 2, 0, 2, -1, 2, 0, 0, 0, 1, 1, true, 0},
        {"TwoPurgesThenConditioning", EOperationCall::eAnalyze, 2, 3, cfnNone, {},
         2, Join({Repeat(cdPurgeFill, 2), Repeat(cdCycleFill, 4)}), 4, 0, 3, -1, 3, 0, 0, 0, 1, 1,
         true, 0},
        {"BypassUnitNoConditioning", EOperationCall::eAnalyze, 2, 2,
         [](CFakeUnitLink& unit, SAnalysisParameters&, SAnalysisParametersSetup&) {
             // With high pressure set, no conditioning fill comes between purges and cycles: 17,
             // 17, 18, 18, where the row above has one fill at 18 more than its cycles.
             unit.SetHighPressure(true);
         },
         {}, 2, Join({Repeat(cdPurgeFill, 2), Repeat(cdCycleFill, 2)}), 2, 0, 2, -1, 2, 0, 0, 0,
         1, 1, true, 0},
        {"MethodDRamp", EOperationCall::eAnalyze, 1, 10,
         [](CFakeUnitLink&, SAnalysisParameters& p, SAnalysisParametersSetup& s) {
             // The ramp goes 2, 12, and then 15 instead of 22, because the last step is cut to the
             // final pressure. That makes three cycles, whatever the count of 10 says.
             MethodD(p, s, 2.0, 10.0, 15.0);
         },
         {}, 1, {cdPurgeFill, 2.0, 12.0, 15.0}, 3, 0, 3, -1, 3, 0, 0, 0, 1, 1, true, 0},
        {"MethodDNoIncrement", EOperationCall::eAnalyze, 0, 10,
         [](CFakeUnitLink&, SAnalysisParameters& p, SAnalysisParametersSetup& s) {
             // Without an increment the ramp cannot advance, so it ends after the one fill at 4
             // rather than repeating it ten times.
             MethodD(p, s, 4.0, 0.0, 15.0);
         },
         {}, 0, {4.0}, 1, 0, 1, -1, 1, 0, 0, 0, 1, 1, true, 0},
        {"MethodELowFractureLow", EOperationCall::eAnalyze, 1, 10,
         [](CFakeUnitLink&, SAnalysisParameters& p, SAnalysisParametersSetup& s) {
             // The fills run low, fracture, low (3, 19, 3), so here too the method and not the
             // count of 10 fixes three cycles.
             Method(p, s, 4205);
             p.m_dLowPressure.m_tValue = 3.0;
             p.m_dFracturePressure.m_tValue = 19.0;
         },
         {}, 1, {cdPurgeFill, 3.0, 19.0, 3.0}, 3, 0, 3, -1, 3, 0, 0, 0, 1, 1, true, 0},
        {"RunPrecisionReachedAtFive", EOperationCall::eAnalyze, 0, 10,
         [](CFakeUnitLink&, SAnalysisParameters&, SAnalysisParametersSetup& s) {
             // The count of 10 becomes an upper limit: the run stops after five cycles, with five
             // fills, five zeroings and five stored cycles.
             s.m_tUseRunPrecision.m_tValue = static_cast<NNamedValues::EValue>(1);
         },
         {}, 0, Repeat(cdCycleFill, 5), 5, 0, 5, -1, 5, 0, 0, 0, 1, 1, true, 0},
        {"ZeroPressure", EOperationCall::eZeroPressure, 2, 3, cfnNone, {},
         0, {}, 0, 1, -1, -1, 0, 0, 0, 0, 0, 1, false, 0},
        {"CalibrateAccepted", EOperationCall::eCalibrate, 0, 2, cfnNone, {"{ENTER}"},
         0, Repeat(cdCycleFill, 4), 4, 0, 2, 2, 2, 0, 2, 2, 2, 2, true, 0},
        {"CalibrateDeclined", EOperationCall::eCalibrate, 0, 2, cfnNone, {"{ESC}"},
         0, Repeat(cdCycleFill, 2), 2, 0, 2, -1, 2, 0, 2, 0, 1, 2, false, 0},
        {"CalibrateFailedBeforeACycle", EOperationCall::eCalibrate, 0, 2, cfnNone, {},
         0, {}, 1, 0, 0, -1, 0, 0, 0, 0, 1, 1, false, 1},
        {"CalibrateFailedAfterTwoCycles", EOperationCall::eCalibrate, 0, 4, cfnNone, {},
         0, Repeat(cdCycleFill, 2), 3, 0, 2, -1, 2, 0, 2, 0, 1, 1, false, 0},
        {"ZeroVolume", EOperationCall::eZeroVolume, 0, 2, cfnNone, {},
         0, Repeat(cdCycleFill, 2), 2, 0, 2, -1, 2, 0, 2, 0, 1, 1, true, 0},
        {"VolumeScale", EOperationCall::eVolumeScale, 0, 2, cfnNone, {},
         0, Repeat(cdCycleFill, 2), 2, 0, 2, -1, 2, 0, 0, 2, 1, 1, true, 0},
        {"MethodBDeclined", EOperationCall::eAnalyze, 0, 2,
         [](CFakeUnitLink&, SAnalysisParameters& p, SAnalysisParametersSetup& s) {
             // Declining the prompt leaves the first run as the current set, with no previous one,
             // and the parameters are not reset.
             Method(p, s, 4202);
         },
         {"{ESC}"}, 0, Repeat(cdCycleFill, 2), 2, 0, 2, -1, 2, 0, 0, 0, 1, 1, false, 0},
        {"MethodBAccepted", EOperationCall::eAnalyze, 0, 2,
         [](CFakeUnitLink&, SAnalysisParameters& p, SAnalysisParametersSetup& s) {
             // Accepting runs the two cycles again: four fills in all, the first run becomes the
             // previous set, and the second run's points go to the repeat series beside the live
             // one.
             Method(p, s, 4202);
         },
         {"{ENTER}"}, 0, Repeat(cdCycleFill, 4), 4, 0, 2, 2, 2, 2, 0, 0, 2, 2, true, 0},
        {"NoCycle", EOperationCall::eAnalyze, 0, 3, cfnNone, {},
         0, {}, 1, 0, 0, -1, 0, 0, 0, 0, 1, 1, false, 1},
        {"CountZeroRunsOne", EOperationCall::eAnalyze, 0, 0, cfnNone, {},
         0, {cdCycleFill}, 1, 0, 1, -1, 1, 0, 0, 0, 1, 1, true, 0},
        {"NegativeCountRunsOne", EOperationCall::eAnalyze, 0, -3, cfnNone, {},
         0, {cdCycleFill}, 1, 0, 1, -1, 1, 0, 0, 0, 1, 1, true, 0},
    };
    return rows;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const SSequenceRow& row, std::ostream* out) { *out << row.m_szName; }

class SequenceTest : public EngineTest, public ::testing::WithParamInterface<SSequenceRow> {};

// Turns the raw parameter of a fill command back into psig by undoing the offset, the scale and
// the factor 0.9995, so that it can be compared with the row's targets.
double FillTarget(const SOperation& fill)
{
    return static_cast<double>(fill.m_lParameter - CFakeUnitLink::clOffset) *
           CFakeUnitLink::cflScale / 0.9995;
}

}  // namespace

// Sets up the unit from the row, runs one operation to its end, then checks the commands sent, the
// data sets, the published records, the final state and the stored file.
TEST_P(SequenceTest, RunsItsStepsStoresAndEnds)
{
    const SSequenceRow& row = GetParam();
    AnalysisSetup().m_iPurgeCount.m_tValue = row.m_iPurges;
    AnalysisSetup().m_iCycleCount.m_tValue = row.m_iCycles;
    AnalysisSetup().m_dPurgeFillPressure.m_tValue = cdPurgeFill;
    AnalysisSetup().m_dCycleFillPressure.m_tValue = cdCycleFill;
    SAnalysisParameters parameters = Analyzer().GetAnalysisParameters();
    parameters.m_szSampleID.m_tValue = "kept";
    row.m_fnSetup(m_unit, parameters, AnalysisSetup());
    // The row has changed only a local copy; without this call the analyzer would run with its old
    // parameters.
    Analyzer().SetAnalysisParameters(parameters);
    // The answers have to be queued first, since the operation below returns only when it is over.
    AnswerPrompts(row.m_aszAnswers);
    // Rows that end as failed runs: the zeroing fails at this zeroing.
    const std::string name = row.m_szName;
    // Failing at the third zeroing leaves two complete cycles (two fills, three zeroings); failing
    // at the first leaves none. The failed zeroing is still counted.
    const int failAt = name == "CalibrateFailedAfterTwoCycles"                      ? 3
                       : name == "CalibrateFailedBeforeACycle" || name == "NoCycle" ? 1
                                                                                     : 0;
    if (failAt) OnCall(FailZeroAt(failAt));
    int vents = 0;
    // This hook works beside the failing one, as failed runs also expect a vent. The phase is
    // checked because the valve setting alone would not tell which step asked for it.
    OnCall([&](CFakeUnitLink&, const CFakeUnitLink::SCall& call) {
        if (call.m_szName == "SetValves" && call.m_szArguments == "0,1,1,0,no wait" &&
            m_records.Live().m_iPhase == 3 && m_records.Live().m_iSubPhase == 3)
            ++vents;
    });

    switch (row.m_eCall) {
    case EOperationCall::eAnalyze: Analyzer().Analyze(&m_console); break;
    case EOperationCall::eCalibrate: Analyzer().Calibrate(&m_console); break;
    case EOperationCall::eZeroVolume: Analyzer().ZeroVolume(&m_console); break;
    case EOperationCall::eVolumeScale: Analyzer().CalibrateVolumeScale(&m_console); break;
    case EOperationCall::eZeroPressure: Analyzer().ZeroPressure(&m_console); break;
    }

    int holds = 0;
    std::vector<double> fills;
    for (const SOperation& operation : m_unit.Operations()) {
        // Operations are character codes, so the comparison is with '1' and '2', not with the
        // numbers.
        if (operation.m_iOperation == '1') {
            ++holds;
            EXPECT_EQ(operation.m_lParameter, 10000);
        }
        if (operation.m_iOperation == '2') fills.push_back(FillTarget(operation));
    }
    EXPECT_EQ(holds, row.m_iPurgeHolds);
    // A mismatch stops the test here, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(fills.size(), row.m_adFills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) EXPECT_NEAR(fills[i], row.m_adFills[i], 1e-3) << i;
    int kept = 0, sent = 0;
    // The conditional picks the counter to increment: "send" marks a zero sent to the unit, and
    // any other argument one kept in the link.
    for (const auto& call : m_unit.CallsNamed("ZeroPressureGauge"))
        ++(call.m_szArguments == "send" ? sent : kept);
    EXPECT_EQ(kept, row.m_iZeroings);
    EXPECT_EQ(sent, row.m_iZeroSends);

    const CCollectedData* current = Analyzer().GetCurrentData();
    // -1 keeps "no data set" apart from a set with 0 cycles: a pressure zeroing leaves the first,
    // a run that fails at once the second.
    EXPECT_EQ(current ? current->Cycles() : -1, row.m_iStored);
    const CCollectedData* previous = Analyzer().GetPreviousData();
    EXPECT_EQ(previous ? previous->Cycles() : -1, row.m_iPrevious);
    EXPECT_EQ(m_records.Live().Points(), row.m_iLivePoints);
    EXPECT_EQ(m_records.Live().RepeatPoints(), row.m_iRepeatPoints);
    EXPECT_EQ(m_records.Cal1().Points(), row.m_iCal1Points);
    EXPECT_EQ(m_records.Cal2().Points(), row.m_iCal2Points);
    EXPECT_EQ(vents, row.m_iVents);
    EXPECT_EQ(EndBeeps(), row.m_iEndBeeps);
    // Guards back(), which is undefined on an empty list.
    ASSERT_FALSE(m_screen.m_asBeeps.empty());
    EXPECT_EQ(m_screen.m_asBeeps.back().m_iCount, 3);

    EXPECT_EQ(Analyzer().GetOperation(), NOperation::eNone);
    EXPECT_EQ(m_records.Live().m_eOperation, NOperation::eNone);
    EXPECT_EQ(m_records.Live().m_iMode, 5);
    // Both sides are booleans: the marker must survive exactly when no reset is expected.
    EXPECT_EQ(Analyzer().GetAnalysisParameters().m_szSampleID.m_tValue == "kept", !row.m_fReset);
    EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueData), row.m_iNoData);
    // A failed zeroing must log one underrange and nothing else; the other rows must log nothing.
    EXPECT_EQ(m_log.Codes(), failAt ? std::vector<ELogMessage>{eLogUnderrange}
                                    : std::vector<ELogMessage>{});
    if (current) {
        // Reads the file into a fresh data set, so the cycle count comes from disk and not from
        // the analyzer's memory.
        CCollectedData stored(CAnalyzer::s_szModel, "", 10, CCollectedData::eAnalysis);
        stored.LoadDataFile(current->FilePath());
        EXPECT_EQ(stored.Cycles(), row.m_iStored);
        EXPECT_EQ(stored.Operation(), NOperation::eNone);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, SequenceTest, ::testing::ValuesIn(SequenceRows()),
                         [](const ::testing::TestParamInfo<SSequenceRow>& info) {
                             // The row name becomes part of the test name, so it has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(info.param.m_szName);
                         });
