// A start record from the PC as the analyzer takes it: the parameters and the slot's setup it
// sets, what it keeps, the values it must hold, and the traces it prepares.
#include "support/controller_fixture.h"
#include "support/directory_entries.h"
#include "support/start_record.h"

#include "analysis/collected_data.h"
#include "foundation/units.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Feeds start records to the analyzer and compares the parameters, the setup in memory, the setup
// files and the traces before and after. A test usually takes a sound record, changes a few fields
// and applies it, and runs an analysis only where the cycles or traces matter. The setup and the
// parameters are separate stores that one record changes together, so values are often put in
// beforehand to show what is overwritten and what survives. The last test sends its record through
// the controller instead.
constexpr const char* cszSetupDirectory = "/var/opt/lib/8537/setup/";

class RemoteStartTest : public EngineTest {
protected:
    const SAnalysisParameters& Parameters() { return Analyzer().GetAnalysisParameters(); }
    // Applies the record without running anything, so a test can look at the parameters and the
    // setup before a run has touched them.
    void Start(const CComOperTypes::SStartAnalysis& start) { Analyzer().SetFrontEndAnalysisParameters(start); }
    // The analysis the controller runs after the record.
    void RunAnalysis(const CComOperTypes::SStartAnalysis& start)
    {
        // The record has to go in first, since the analysis works from the parameters and setup it
        // leaves behind.
        Start(start);
        Analyzer().Analyze(&m_console);
    }
    // Foam values the record must leave alone, in parameters not at their defaults.
    void SetFoamSample()
    {
        // Works on a copy and hands the whole set back, so the fields not named here keep their
        // values.
        SAnalysisParameters p = Parameters();
        p.m_eShape.m_tValue = NNamedValues::eShapeCylinder;
        p.m_eVolumeMode.m_tValue = NNamedValues::eVolumeUserComputed;
        p.m_eCellMeasure.m_tValue = NNamedValues::eMeasureCellDiameter;
        p.m_dEdgeLength.m_tValue = 7.5;
        p.m_dGeometricVolume.m_tValue = 33.0;
        p.m_iPieces.m_tValue = 4;
        p.m_iRemainingSkins.m_tValue = 5;
        Analyzer().SetAnalysisParameters(p);
    }
    // Maps each file name to its content, so comparing two of these maps notices a file that was
    // added, removed or rewritten.
    std::map<std::string, std::string> SetupFiles() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : DirectoryEntries(cszSetupDirectory))
            files[name] = m_sandbox.ReadFile(cszSetupDirectory + name);
        return files;
    }
};

TEST_F(RemoteStartTest, RecordBecomesParametersAndSetup)
{
    // The purge count, the cycle count and the method are not changed below, so their checks rest
    // on the values of the sound record.
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.ucInsert = 2;
    start.flSampleMass = 4.25f;
    start.flCupMass = 1.5f;
    start.flCupDensity = 8.0f;
    start.flPurgeFillPressure = 16.5f;
    start.flCycleFillPressure = 18.25f;
    // Neither 0 nor 1, to show that the end-by field is not limited to those two: 7 still selects
    // the fixed interval.
    start.iEndBy = 7;
    start.flEquilibrationRate = 0.02f;
    start.flIntervalTime = 59.9f;
    // A negative number counts as yes too; the second record below sends 0 for no.
    start.iUseRunPrecision = -3;
    start.flPercentFullScale = 0.125f;
    start.flResinDensity = 1.25f;
    start.flInitialPressure = 3.0f;
    start.flPressureIncrement = 4.0f;
    start.flFinalPressure = 12.0f;
    start.flLowPressure = 2.5f;
    start.flFracturePressure = 11.0f;
    // Set to volume beforehand, so that finding density afterwards proves the record switched it.
    Settings().m_sReportOptions.m_tDisplayMode.m_tValue = NNamedValues::eVolume;
    Start(start);

    const SAnalysisParametersSetup& setup = AnalysisSetup();
    EXPECT_EQ(Settings().m_sReportOptions.m_tDisplayMode.m_tValue, NNamedValues::eDensity);
    EXPECT_DOUBLE_EQ(Parameters().m_dSampleMass.m_tValue, 4.25);
    EXPECT_DOUBLE_EQ(Parameters().m_dCupMass.m_tValue, 1.5);
    EXPECT_DOUBLE_EQ(Parameters().m_dCupDensity.m_tValue, 8.0);
    EXPECT_EQ(Parameters().m_iInsert, 2);
    EXPECT_EQ(Settings().m_sCalibrationData.m_iChamberInsert, 2);
    EXPECT_EQ(setup.m_iPurgeCount.m_tValue, 1);
    EXPECT_DOUBLE_EQ(setup.m_dPurgeFillPressure.m_tValue, 16.5);
    EXPECT_EQ(setup.m_iCycleCount.m_tValue, 3);
    EXPECT_DOUBLE_EQ(setup.m_dCycleFillPressure.m_tValue, 18.25);
    EXPECT_EQ(setup.m_tP1P2EndBy.m_tValue, NNamedValues::eEndByFixedInterval);
    // The expected value is a float literal on purpose: 0.02 has no exact binary form, so the
    // widened float differs from the double 0.02 by more than this comparison allows. The other
    // quantities, such as 16.5 and 0.125, are exact in both types.
    EXPECT_DOUBLE_EQ(setup.m_dEquilibrationRate.m_tValue, 0.02f);
    // The fraction is cut off, not rounded: 59.9 becomes 59.
    EXPECT_EQ(setup.m_iIntervalTime.m_tValue, 59);
    EXPECT_EQ(setup.m_tUseRunPrecision.m_tValue, NNamedValues::eYes);
    EXPECT_DOUBLE_EQ(setup.m_dRunPrecisionTolerance.m_tValue, 0.125);
    EXPECT_EQ(setup.m_tAnalysisMethod.m_tValue, NNamedValues::eMethodStandard);
    EXPECT_DOUBLE_EQ(setup.m_dResinDensity.m_tValue, 1.25);
    EXPECT_DOUBLE_EQ(Parameters().m_dInitialPressure.m_tValue, 3.0);
    EXPECT_DOUBLE_EQ(Parameters().m_dPressureIncrement.m_tValue, 4.0);
    EXPECT_DOUBLE_EQ(Parameters().m_dFinalPressure.m_tValue, 12.0);
    EXPECT_DOUBLE_EQ(Parameters().m_dLowPressure.m_tValue, 2.5);
    EXPECT_DOUBLE_EQ(Parameters().m_dFracturePressure.m_tValue, 11.0);

    // An insert the unit has not got keeps the one in force; equilibration is end-by 0 only.
    start.ucInsert = 3;
    start.iEndBy = 0;
    start.iUseRunPrecision = 0;
    Start(start);
    EXPECT_EQ(Parameters().m_iInsert, 2);
    EXPECT_EQ(Settings().m_sCalibrationData.m_iChamberInsert, 2);
    EXPECT_EQ(setup.m_tP1P2EndBy.m_tValue, NNamedValues::eEndByEquilibrate);
    EXPECT_EQ(setup.m_tUseRunPrecision.m_tValue, NNamedValues::eNo);
}

// The counts and the run-precision choice come whole, limits included; the other quantities
// keep their own limits and formats.
TEST_F(RemoteStartTest, CountsAndChoiceComeWithTheirLimits)
{
    // Gives the fields limits unlike the ones expected later. A count that is replaced whole loses
    // them, while a quantity that only takes a new value keeps them, like the 40.0 and 0.01 below.
    SAnalysisParametersSetup& setup = AnalysisSetup();
    setup.m_iPurgeCount.m_tMinimum = 5;
    setup.m_iPurgeCount.m_tMaximum = 6;
    setup.m_iPurgeCount.m_sFormat.m_iWidth = 9;
    setup.m_iCycleCount.m_tMinimum = 7;
    setup.m_iCycleCount.m_tMaximum = 8;
    setup.m_iIntervalTime.m_tMinimum = 100;
    setup.m_iIntervalTime.m_tMaximum = 200;
    setup.m_tUseRunPrecision.m_tMinimum = NNamedValues::eYes;
    setup.m_dPurgeFillPressure.m_tMaximum = 40.0;
    setup.m_dRunPrecisionTolerance.m_tMinimum = 0.01;
    setup.m_tAnalysisMethod.m_tMinimum = NNamedValues::eMethodA;
    const std::string pressureUnit = setup.m_dPurgeFillPressure.m_szUnit;

    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.iPurges = 2000;  // taken as it stands
    start.flIntervalTime = 30.0f;
    Start(start);

    // The value is stored even though it lies above the maximum of 999 that comes with it; storing
    // does not clamp the purge count.
    EXPECT_EQ(setup.m_iPurgeCount.m_tValue, 2000);
    EXPECT_EQ(setup.m_iPurgeCount.m_tMinimum, 0);
    EXPECT_EQ(setup.m_iPurgeCount.m_tMaximum, 999);
    EXPECT_EQ(setup.m_iPurgeCount.m_sFormat.m_iWidth, 3);
    EXPECT_EQ(setup.m_iCycleCount.m_tMinimum, 1);
    EXPECT_EQ(setup.m_iCycleCount.m_tMaximum, 999);
    EXPECT_EQ(setup.m_iIntervalTime.m_tValue, 30);
    EXPECT_EQ(setup.m_iIntervalTime.m_tMinimum, 10);
    EXPECT_EQ(setup.m_iIntervalTime.m_tMaximum, 99999);
    EXPECT_EQ(setup.m_iIntervalTime.m_szUnit, "s");
    EXPECT_EQ(setup.m_tUseRunPrecision.m_tMinimum, NNamedValues::eNo);
    EXPECT_EQ(setup.m_tUseRunPrecision.m_tMaximum, NNamedValues::eYes);
    EXPECT_DOUBLE_EQ(setup.m_dPurgeFillPressure.m_tMaximum, 40.0);
    EXPECT_EQ(setup.m_dPurgeFillPressure.m_szUnit, pressureUnit);
    EXPECT_DOUBLE_EQ(setup.m_dRunPrecisionTolerance.m_tMinimum, 0.01);
    // The parameters' method is the setup's choice, limits and all.
    EXPECT_EQ(setup.m_tAnalysisMethod.m_tValue, NNamedValues::eMethodStandard);
    // The minimum of method A was planted in the setup above, so meeting it here shows that the
    // parameters received the setup's whole choice and not just its value.
    EXPECT_EQ(Parameters().m_eMethod.m_tMinimum, NNamedValues::eMethodA);
    EXPECT_EQ(Parameters().m_eMethod.m_tMaximum, NNamedValues::eMethodE);
}

TEST_F(RemoteStartTest, CyclesAreHeldToWhatADataSetStores)
{
    // Pairs of the count sent and the count stored, which is held to 1..999: 1000 becomes 999 and
    // -7 becomes 1. The extremes of the 32-bit range are there to catch an overflow on the way.
    const struct {
        std::int32_t m_iCycles;
        int m_iHeld;
    } rows[] = {
        {0, 1}, {1, 1}, {3, 3}, {999, 999}, {1000, 999}, {5000, 999}, {-7, 1},
        {std::numeric_limits<std::int32_t>::min(), 1}, {std::numeric_limits<std::int32_t>::max(), 999},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_iCycles);
        CComOperTypes::SStartAnalysis start = SoundStartRecord();
        start.iCycles = row.m_iCycles;
        Start(start);
        EXPECT_EQ(AnalysisSetup().m_iCycleCount.m_tValue, row.m_iHeld);
    }
}

TEST_F(RemoteStartTest, ZeroCyclesRunOne)
{
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.iPurges = 0;
    start.iCycles = 0;
    // The count of 0 is raised to 1 before the run, so both the data set and the live record end
    // with exactly one cycle.
    RunAnalysis(start);
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), 1);
    EXPECT_EQ(m_records.Live().Points(), 1);
}

// The integer part of a number of seconds; one without any keeps the interval in force.
TEST_F(RemoteStartTest, IntervalIsTheWholeSecondsOfAFiniteTime)
{
    // Marks the rows whose time is not finite. No finite row expects -1, since even -0.5 is cut to
    // 0, so the mark cannot be mistaken for a real result.
    constexpr int ciKept = -1;
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float m_flSeconds;
        int m_iValue;  // ciKept: as before
        // What Held() returns, the stored value brought within the limits: 9.99 s is stored as 9
        // but held as 10, the minimum.
        int m_iHeld;
    } rows[] = {
        {59.9f, 59, 59},
        {10.0f, 10, 10},
        {9.99f, 9, 10},
        {-0.5f, 0, 10},
        {-3.0e9f, std::numeric_limits<int>::min(), 10},
        {1.0e20f, std::numeric_limits<int>::max(), 99999},
        {std::numeric_limits<float>::max(), std::numeric_limits<int>::max(), 99999},
        {std::nanf(""), ciKept, 75},
        {infinity, ciKept, 75},
        {-infinity, ciKept, 75},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_flSeconds);
        // Renewed for each row, so no row sees the interval of the one before. The odd maximum of
        // 80 tells the two outcomes apart: it survives when the time is refused and becomes 99999
        // when it is taken.
        AnalysisSetup().m_iIntervalTime = IIntervalSeconds(75);
        AnalysisSetup().m_iIntervalTime.m_tMaximum = 80;
        CComOperTypes::SStartAnalysis start = SoundStartRecord();
        start.flIntervalTime = row.m_flSeconds;
        Start(start);
        const IIntervalSeconds& interval = AnalysisSetup().m_iIntervalTime;
        // Times beyond the range of int end at its limits, 1.0e20 at the largest int. A plain cast
        // of such a float would be undefined in C++.
        EXPECT_EQ(interval.m_tValue, row.m_iValue == ciKept ? 75 : row.m_iValue);
        EXPECT_EQ(interval.m_tMaximum, row.m_iValue == ciKept ? 80 : 99999);
        EXPECT_EQ(interval.Held(), row.m_iHeld);
    }
}

TEST_F(RemoteStartTest, StandardAnalysisKeepsTheFoamSample)
{
    SetFoamSample();
    // A copy, not a reference, so that the later comparison is with the values from before the
    // record.
    const SAnalysisParameters before = Parameters();
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    // Each foam field sent from here on differs from what SetFoamSample stored, so one that
    // slipped through would show.
    start.iShape = 2;
    start.iVolumeMode = 0;
    start.iCellMeasure = 0;
    start.flEdgeLength = 1.0f;
    start.flGeometricVolume = 1.0f;
    start.iPieces = 9;
    start.iRemainingSkins = 9;
    Start(start);
    EXPECT_EQ(Parameters().m_eShape.m_tValue, before.m_eShape.m_tValue);
    EXPECT_EQ(Parameters().m_eVolumeMode.m_tValue, before.m_eVolumeMode.m_tValue);
    EXPECT_EQ(Parameters().m_eCellMeasure.m_tValue, before.m_eCellMeasure.m_tValue);
    EXPECT_DOUBLE_EQ(Parameters().m_dEdgeLength.m_tValue, 7.5);
    EXPECT_DOUBLE_EQ(Parameters().m_dGeometricVolume.m_tValue, 33.0);
    EXPECT_EQ(Parameters().m_iPieces.m_tValue, 4);
    EXPECT_EQ(Parameters().m_iRemainingSkins.m_tValue, 5);
}

TEST_F(RemoteStartTest, FoamMethodTakesTheSampleAndKeepsChoicesItDoesNotName)
{
    SetFoamSample();
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.iMethod = 1;
    start.iVolumeMode = 0;
    start.iShape = 2;
    start.iCellMeasure = 0;
    start.flEdgeLength = 1.5f;
    start.flCylinderDiameter = 2.5f;
    start.flCylinderHeight = 3.5f;
    start.flLongestEdge = 4.5f;
    start.flShortestEdge = 0.5f;
    start.flRemainingEdge = 1.25f;
    start.flGeometricVolume = 6.5f;
    start.flActiveArea = 7.5f;
    start.flChordLength = 0.25f;
    start.flCellDiameter = 0.75f;
    start.iPieces = 3;
    start.iCubeSkins = 11;
    start.iCylinderSkins = 12;
    start.iLargeSkins = 13;
    start.iSmallSkins = 14;
    start.iRemainingSkins = 15;
    Start(start);
    const SAnalysisParameters& p = Parameters();
    EXPECT_EQ(AnalysisSetup().m_tAnalysisMethod.m_tValue, NNamedValues::eMethodA);
    EXPECT_EQ(p.m_eMethod.m_tValue, NNamedValues::eMethodA);
    EXPECT_EQ(p.m_eVolumeMode.m_tValue, NNamedValues::eVolumeCompute);
    EXPECT_EQ(p.m_eShape.m_tValue, NNamedValues::eShapeRectangularSolid);
    EXPECT_EQ(p.m_eCellMeasure.m_tValue, NNamedValues::eMeasureChordLength);
    // Every length sent is different, so a value that landed in the wrong field fails here. All
    // are exact as floats.
    const std::vector<std::pair<double, double>> lengths = {
        {p.m_dEdgeLength.m_tValue, 1.5}, {p.m_dCylinderDiameter.m_tValue, 2.5},
        {p.m_dCylinderHeight.m_tValue, 3.5}, {p.m_dLongestEdge.m_tValue, 4.5},
        {p.m_dShortestEdge.m_tValue, 0.5}, {p.m_dRemainingEdge.m_tValue, 1.25},
        {p.m_dGeometricVolume.m_tValue, 6.5}, {p.m_dActiveArea.m_tValue, 7.5},
        {p.m_dChordLength.m_tValue, 0.25}, {p.m_dCellDiameter.m_tValue, 0.75},
    };
    for (const auto& [value, expected] : lengths) EXPECT_DOUBLE_EQ(value, expected);
    EXPECT_EQ(std::vector<int>({p.m_iPieces.m_tValue, p.m_iCubeSkins.m_tValue, p.m_iCylinderSkins.m_tValue,
                                p.m_iLargeSkins.m_tValue, p.m_iSmallSkins.m_tValue, p.m_iRemainingSkins.m_tValue}),
              std::vector<int>({3, 11, 12, 13, 14, 15}));

    // Indices that name nothing keep what is there, the method's too; the parameters then
    // take the setup's method.
    AnalysisSetup().m_tAnalysisMethod.m_tValue = NNamedValues::eMethodC;
    const struct {
        std::int32_t m_iMethod;
        // The same index goes to volume mode, shape and cell measure, so it has to be out of range
        // for all three, on either side.
        std::int32_t m_iIndex;
    } unknown[] = {{9, 3}, {-1, 7}, {6, -1}, {std::numeric_limits<std::int32_t>::min(), 1000}};
    for (const auto& row : unknown) {
        SCOPED_TRACE(row.m_iMethod);
        start.iMethod = row.m_iMethod;
        start.iVolumeMode = row.m_iIndex;
        start.iShape = row.m_iIndex;
        start.iCellMeasure = row.m_iIndex;
        Start(start);
        EXPECT_EQ(AnalysisSetup().m_tAnalysisMethod.m_tValue, NNamedValues::eMethodC);
        // Before the first of these records the parameters held method A, so C can only have come
        // from the setup.
        EXPECT_EQ(Parameters().m_eMethod.m_tValue, NNamedValues::eMethodC);
        EXPECT_EQ(Parameters().m_eVolumeMode.m_tValue, NNamedValues::eVolumeCompute);
        EXPECT_EQ(Parameters().m_eShape.m_tValue, NNamedValues::eShapeRectangularSolid);
        EXPECT_EQ(Parameters().m_eCellMeasure.m_tValue, NNamedValues::eMeasureChordLength);
    }
}

TEST_F(RemoteStartTest, NamesTextsAndStandardVolumeAreKept)
{
    // These values are stored before the start and are not touched by the test afterwards, so they
    // must outlast the record.
    SAnalysisParameters p = Parameters();
    p.m_szSampleID.m_tValue = "kept";
    p.m_szDescription1.m_tValue = "one";
    p.m_dStandardVolume.m_tValue = 3.25;
    Analyzer().SetAnalysisParameters(p);
    Start(SoundStartRecord());
    EXPECT_EQ(Parameters().m_szSampleID.m_tValue, "kept");
    EXPECT_EQ(Parameters().m_szDescription1.m_tValue, "one");
    EXPECT_DOUBLE_EQ(Parameters().m_dStandardVolume.m_tValue, 3.25);
}

TEST_F(RemoteStartTest, SetupFileIsUntouched)
{
    // Puts a setup file on disk first; without one the comparison at the end could pass on two
    // empty maps, which the assertion below rules out.
    Settings().Save(CAnalyzer::s_szModel, "4321");
    const std::map<std::string, std::string> before = SetupFiles();
    ASSERT_FALSE(before.empty());
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    // Method and cycle count belong to the setup, so the record changes it in memory while the
    // files must stay as they were.
    start.iMethod = 4;
    start.iCycles = 7;
    Start(start);
    EXPECT_EQ(SetupFiles(), before);
}

TEST_F(RemoteStartTest, TracesAreEmptiedAndFilledOnlyWhenAsked)
{
    // What an earlier run left in both traces goes at the next start.
    m_records.Live().m_cP1Trace.SetEquilibrationDataSize(10);
    // Puts a point in cycle 0 of each trace, so the zero counts after the run show that old points
    // were removed.
    m_records.Live().m_cP1Trace.AddEquilibrationPoint(0, 1.0f);
    m_records.Live().m_cP2Trace.SetEquilibrationDataSize(10);
    m_records.Live().m_cP2Trace.AddEquilibrationPoint(0, 1.0f);

    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.ulP1TraceValue = 77;
    start.ulP1TraceSets = 5000;
    start.ulP2TraceValue = 78;
    start.ulP2TraceSets = 12;
    RunAnalysis(start);
    EXPECT_FALSE(Parameters().m_fTraceP1Equilibration);
    // The 5000 sets asked for are cut to 999 in the trace, while 12 passes unchanged. The
    // parameters keep the full 5000, as checked further down.
    EXPECT_EQ(m_records.Live().m_cP1Trace.m_ulRequested, 999u);
    EXPECT_EQ(m_records.Live().m_cP2Trace.m_ulRequested, 12u);
    for (unsigned long cycle = 0; cycle < 3; ++cycle) {
        EXPECT_EQ(m_records.Live().m_cP1Trace.GetEquilibrationPoints(cycle).GetCount(), 0u) << cycle;
        EXPECT_EQ(m_records.Live().m_cP2Trace.GetEquilibrationPoints(cycle).GetCount(), 0u) << cycle;
    }

    start.iTraceP1Equilibration = 1;
    // Any nonzero flag switches a trace on, a negative one included.
    start.iTraceP2Equilibration = -1;
    // Applied apart from the run, so the parameters can be checked before the analysis starts.
    Start(start);
    EXPECT_TRUE(Parameters().m_fTraceP1Equilibration);
    EXPECT_TRUE(Parameters().m_fTraceP2Equilibration);
    EXPECT_EQ(Parameters().m_ulP1TraceValue, 77u);
    EXPECT_EQ(Parameters().m_ulP1TraceSets, 5000u);
    EXPECT_EQ(Parameters().m_ulP2TraceValue, 78u);
    EXPECT_EQ(Parameters().m_ulP2TraceSets, 12u);
    Analyzer().Analyze(&m_console);
    for (unsigned long cycle = 0; cycle < 3; ++cycle) {
        EXPECT_GT(m_records.Live().m_cP1Trace.GetEquilibrationPoints(cycle).GetCount(), 0u) << cycle;
        const std::size_t p2 = m_records.Live().m_cP2Trace.GetEquilibrationPoints(cycle).GetCount();
        EXPECT_GT(p2, 0u) << cycle;
        // The 12 sets requested for P2 are an upper bound for each cycle, not a promised number.
        EXPECT_LE(p2, 12u) << cycle;
    }
}

// Here the record arrives as a key press handled in a controller pass, so the keypad analysis that
// follows meets the state a remote run leaves.
class RemoteStartControllerTest : public ControllerTest {};

// The method stays in the setup in memory: the operator's next analysis is a method-D one.
TEST_F(RemoteStartControllerTest, MethodStaysForTheNextKeypadAnalysis)
{
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.iMethod = 4;
    start.iPurges = 0;
    start.iCycles = 1;
    // Laid on the screen before its key is queued, so it is already there when the pass handles
    // the key.
    m_screen.m_sFrontEndAnalysis = start;
    m_screen.Key(eKeyStartFrontEndAnalysis, m_screen.NowMs());
    Passes(1);
    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    EXPECT_EQ(Analyzer().GetCurrentData()->AnalysisMethod(), NNamedValues::eMethodD);
    EXPECT_EQ(AnalysisSetup().m_tAnalysisMethod.m_tValue, NNamedValues::eMethodD);

    // Mass, edge length, pieces, the ramp's three pressures as they stand, then the start.
    const CCollectedData* remote = Analyzer().GetCurrentData();
    // The first {ENTER} closes the mass of 5, the next two accept edge length and pieces, three
    // more the pressures, and the seventh starts the run.
    m_screen.Type("{1}5{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
    Passes(1);
    // Keys left over would mean that fewer prompts appeared than this method asks.
    EXPECT_FALSE(m_screen.KeysLeft());
    // Compares addresses only. Without a new data set, the next check would just read the remote
    // run's method again and pass.
    ASSERT_NE(Analyzer().GetCurrentData(), remote);
    EXPECT_EQ(Analyzer().GetCurrentData()->AnalysisMethod(), NNamedValues::eMethodD);
}

}  // namespace
