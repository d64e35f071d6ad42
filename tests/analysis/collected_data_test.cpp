/*
 * Checks how a set of measured cycles turns pressures into results: points go in through
 * AddDataPoint, and volumes, densities, distributions and run precision are read back. The
 * expected volume is cell - expansion / (P1/P2 - 1). P2For inverts that, so a test can name a
 * volume and feed the pressure that yields it. Settings and calibration are held outside the set,
 * so it matters whether a test changes them before or after it builds a set. The closing tests
 * cover the mapping of old numbers and the recognition of a run before recutting.
 */
#include "analysis/collected_data.h"
#include "analysis_fixture.h"

#include <cmath>

namespace {

// Pressures that measure the volume v with cell 10, expansion 5, normal plumbing, no cup.
double P2For(double v, double p1 = 19.5) { return p1 / (1.0 + 5.0 / (10.0 - v)); }

}  // namespace

class CollectedDataTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        // P2For has the same 10 and 5 written into it; change one without the other and the
        // expected volumes shift.
        SetCalibration(0, 10.0, 5.0);
    }
    // Built with the fixture object, so before SetUp and before any setting a test body changes. A
    // test of what the constructor takes over needs a set of its own.
    CCollectedData m_data{"8537", "12345", 10, CCollectedData::eAnalysis};
};

TEST_F(CollectedDataTest, FreshSetTakesTheSetup)
{
    Settings().m_sAnalysisParameters.m_iPurgeCount.m_tValue = 7;
    Settings().m_sAnalysisParameters.m_iIntervalTime.m_tMaximum = 77;
    const CCollectedData data("8537", "1", 100, CCollectedData::eSlopeCalibration);
    EXPECT_EQ(data.Purges().m_tValue, 7);
    EXPECT_EQ(data.Interval().m_tMaximum, 77);
    EXPECT_EQ(data.Cycles(), 0);
    EXPECT_EQ(data.Operation(), NOperation::eNone);
    EXPECT_EQ(data.AnalysisMethod(), NNamedValues::eMethodStandard);
    // Room for 999 cycles is there from the start, while the count stays 0 until points arrive.
    EXPECT_GE(data.P1Vector().GetCapacity(), 999u);
    EXPECT_EQ(data.P1Vector().GetCount(), 0u);
    EXPECT_EQ(data.Calculator().m_dCellVolume, 10.0);
}

TEST_F(CollectedDataTest, DummyRunAndIndices)
{
    // The dummy run swallows just the next point: (1, 2, 3, 4) leaves no cycle, and the three
    // after it count as 0 to 2.
    m_data.DoDummyRun();
    m_data.AddDataPoint(1, 2, 3, 4);
    EXPECT_EQ(m_data.Cycles(), 0);
    for (int i = 0; i < 3; ++i) m_data.AddDataPoint(19.5, 10 + i, 20 + i, 1000 * i);
    EXPECT_EQ(m_data.Cycles(), 3);
    EXPECT_EQ(m_data.P2(0), 10);
    EXPECT_EQ(m_data.P2(-1), 12);
    EXPECT_EQ(m_data.Temperature(-1), 22);
    EXPECT_EQ(m_data.ElapsedTime(-1).Ms(), 2000u);
    // Only -1 counts from the end. Index 3 is one past the last cycle, and -2 yields 0 rather than
    // the middle cycle's 19.5.
    EXPECT_EQ(m_data.P1(3), 0.0);
    EXPECT_EQ(m_data.P1(-2), 0.0);
    EXPECT_EQ(m_data.Volume(7), 0.0);
    // 19.5 / 10 - 1 = 0.95, so the volume is 10 - 5 / 0.95, about 4.737.
    EXPECT_NEAR(m_data.Volume(0), 10 - 5 / 0.95, 1e-12);
}

TEST_F(CollectedDataTest, DensityAndDistributions)
{
    SAnalysisParameters p;
    p.m_dSampleMass.m_tValue = 10.0;
    m_data.SetAnalysisParameters(p);
    m_data.AddDataPoint(19.5, P2For(4.0), 20, 0);
    m_data.AddDataPoint(19.5, P2For(5.0), 20, 0);
    // Equal pressures make P1/P2 - 1 zero, which is the divisor in the volume formula.
    m_data.AddDataPoint(19.5, 19.5, 20, 0);  // volume 0: density 0
    EXPECT_NEAR(m_data.Density(0), 2.5, 1e-12);
    EXPECT_EQ(m_data.Density(2), 0.0);
    EXPECT_NEAR(m_data.SpecificGravity(1), 2.0 / 0.9982072, 1e-12);
    // Without the exclusion the zero cycle would pull the means down to 3.0 and 1.5, instead of (4
    // + 5) / 2 = 4.5 and (2.5 + 2.0) / 2 = 2.25.
    m_data.SetExcluded(2, true);
    EXPECT_EQ(m_data.IncludedCycles(), 2);
    EXPECT_NEAR(m_data.VolumeDistribution().Ave(), 4.5, 1e-12);
    EXPECT_NEAR(m_data.DensityDistribution().Ave(), 2.25, 1e-12);
    EXPECT_EQ(m_data.SpecificGravityDistribution().Count(), 2.0);
}

TEST_F(CollectedDataTest, RunPrecisionTable)
{
    Settings().m_sAnalysisParameters.m_tUseRunPrecision.m_tValue = NNamedValues::eYes;
    Settings().m_sAnalysisParameters.m_dRunPrecisionTolerance.m_tValue = 0.05;
    m_data.SetBeginningOfAnalysis(NOperation::eAnalysis);
    EXPECT_TRUE(m_data.UseRunPrecision());
    // The tolerance is a percentage of the cell volume: 0.05 % of 10 is 0.005.
    EXPECT_DOUBLE_EQ(m_data.RunPrecisionLimit(), 0.005);
    // The limit is not compared with highest minus lowest: the second row passes though its last
    // five span 0.008. Reaching precision is not final either, as the third row loses it with
    // 3.02. The excluded cycles are those before the last five, 7 - 5 = 2 there, whether or not
    // precision is reached.
    const struct {
        std::vector<double> m_adVolumes;
        bool m_fReached;
        int m_iExcluded;
    } rows[] = {
        {{3.0, 3.0, 3.0, 3.0}, false, 0},                          // four cycles
        {{2.0, 3.004, 2.996, 3.0, 3.001, 3.0}, true, 1},            // the last five agree
        {{2.0, 3.004, 2.996, 3.0, 3.001, 3.0, 3.02}, false, 2},     // a sixth outside
        {{3.0, 3.0, 3.0, 3.0, 3.0049}, true, 0},
        {{3.0, 3.0, 3.0, 3.0, 3.0051}, false, 0},
    };
    for (const auto& row : rows) {
        CCollectedData data("8537", "1", 10, CCollectedData::eAnalysis);
        data.SetBeginningOfAnalysis(NOperation::eAnalysis);
        for (double v : row.m_adVolumes) {
            data.AddDataPoint(19.5, P2For(v), 20, 0);
            // Called after each point, as the window of five moves on with every cycle.
            data.UpdateRunPrecision();
        }
        EXPECT_EQ(data.RunPrecisionReached(), row.m_fReached) << row.m_adVolumes.size();
        EXPECT_EQ(data.Cycles() - data.IncludedCycles(), row.m_iExcluded);
    }
}

TEST_F(CollectedDataTest, CalibrationChangeAltersResults)
{
    m_data.AddDataPoint(19.5, 10.0, 20, 0);
    const double dBefore = m_data.Volume(0);
    // The point is already stored, so this shows that volumes follow the current calibration while
    // the pressures stay as measured. With the expansion unchanged, one more unit of cell adds
    // exactly one to the volume, from about 4.737 to 5.737.
    SetCalibration(0, 11.0, 5.0);
    EXPECT_NEAR(m_data.Volume(0), dBefore + 1.0, 1e-12);
    EXPECT_NEAR(m_data.VolumeDistribution().Ave(), dBefore + 1.0, 1e-12);
    EXPECT_EQ(m_data.P2(0), 10.0);
}

TEST_F(CollectedDataTest, InsertOutsideTheVectorsComputesNothing)
{
    Settings().m_sAnalysisParameters.m_dRunPrecisionTolerance.m_tValue = 0.05;
    for (int insert : {3, -1}) {
        CCollectedData data("8537", "1", 10, CCollectedData::eAnalysis);
        SAnalysisParameters p;
        p.m_iInsert = insert;
        p.m_dSampleMass.m_tValue = 3;
        data.SetAnalysisParameters(p);
        data.SetBeginningOfAnalysis(NOperation::eAnalysis);
        // Six points are enough for the five-cycle window, and with a valid insert they would give
        // 4.737 each, so the zeros below come from the insert alone.
        for (int i = 0; i < 6; ++i) data.AddDataPoint(19.5, 10.0, 20, 0);
        data.UpdateRunPrecision();
        EXPECT_FALSE(data.IsInsertValid());
        EXPECT_EQ(data.Calculator().m_dCellVolume, 0.0);
        EXPECT_EQ(data.Volume(0), 0.0);
        EXPECT_EQ(data.Density(0), 0.0);
        EXPECT_EQ(data.SpecificGravity(0), 0.0);
        EXPECT_EQ(data.VolumeDistribution().Max(), 0.0);
        EXPECT_EQ(data.RunPrecisionLimit(), 0.0);
    }
}

TEST_F(CollectedDataTest, NoMoreThan999Cycles)
{
    for (int i = 0; i < 1000; ++i) m_data.AddDataPoint(19.5, 10.0, 20, i);
    EXPECT_EQ(m_data.Cycles(), 999);
    EXPECT_EQ(m_data.P1Vector().GetCount(), 999u);
    // The times run from 0 to 999. A last time of 998 shows that the thousandth point is dropped
    // and no earlier one makes way for it.
    EXPECT_EQ(m_data.ElapsedTime(-1).Ms(), 998u);
}

TEST_F(CollectedDataTest, OldNumbering)
{
    SAnalysisParameters p;
    p.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(250);
    p.m_eVolumeMode.m_tValue = static_cast<NNamedValues::EValue>(256);
    p.m_eShape.m_tValue = static_cast<NNamedValues::EValue>(259);
    p.m_eCellMeasure.m_tValue = static_cast<NNamedValues::EValue>(999);
    m_data.SetAnalysisParameters(p);
    // The operation is set apart from the parameters, yet the single mapping call must convert
    // both.
    m_data.SetOperation(static_cast<NOperation::EOperation>(70));
    m_data.MapNamedParameters();
    EXPECT_EQ(m_data.AnalysisMethod(), NNamedValues::eMethodA);
    EXPECT_EQ(m_data.Parameters().m_eVolumeMode.m_tValue, NNamedValues::eVolumeUserComputed);
    EXPECT_EQ(m_data.Parameters().m_eShape.m_tValue, NNamedValues::eShapeRectangularSolid);
    EXPECT_EQ(m_data.Parameters().m_eCellMeasure.m_tValue, NNamedValues::eMeasureChordLength);
    EXPECT_EQ(m_data.Operation(), NOperation::eCalibration1);
}

namespace {

// At start-up the previous set is whatever file was second-newest: only a method-B analysis is
// the run before a recutting.
TEST_F(CollectedDataTest, OnlyAMethodBAnalysisIsTheRunBeforeRecutting)
{
    struct {
        CCollectedData::EAnalysisType type;
        NNamedValues::EValue method;
        bool before;
    } const cases[] = {
        {CCollectedData::eAnalysis, NNamedValues::eMethodB, true},
        {CCollectedData::eAnalysis, NNamedValues::eMethodStandard, false},
        {CCollectedData::eAnalysis, NNamedValues::eMethodC, false},
        {CCollectedData::eSlopeCalibration, NNamedValues::eMethodB, false},
        {CCollectedData::eOffsetCalibration, NNamedValues::eMethodB, false},
    };
    // Type and method must both match: method B in a calibration does not count, nor does an
    // analysis by another method.
    for (auto const& c : cases) {
        CCollectedData data("8537", "40217", 10, c.type);
        SAnalysisParameters p;
        p.m_eMethod.m_tValue = c.method;
        data.SetAnalysisParameters(p);
        EXPECT_EQ(IsRunBeforeRecutting(&data), c.before) << c.type << ' ' << c.method;
    }
    // Having no previous set is a valid case and answers false.
    EXPECT_FALSE(IsRunBeforeRecutting(nullptr));
}

}  // namespace
