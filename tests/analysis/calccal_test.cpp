#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "analysis_fixture.h"

namespace {

// P2 of a cycle from P1 19.5 that measures v with cell 10, expansion 5 and cup k, normal
// plumbing.
double P2For(double v, double k = 0.0) { return 19.5 / (1.0 + 5.0 / (10.0 - k - v)); }

}  // namespace

class CalibrationCalculatorTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        SetCalibration(0, 10.0, 5.0);
    }

    // A run of the type whose cycles measure the given volumes with a cup of k.
    static CCollectedData Run(CCollectedData::EAnalysisType type, std::vector<double> volumes,
                              double k = 0.0)
    {
        CCollectedData data("8537", "1", 10, type);
        SAnalysisParameters p;
        p.m_dCupMass.m_tValue = k;
        p.m_dCupDensity.m_tValue = 1.0;
        data.SetAnalysisParameters(p);
        for (double v : volumes) data.AddDataPoint(19.5, P2For(v, k), 20, 0);
        data.UpdateCalibrationVolumes();
        return data;
    }
};

TEST_F(CalibrationCalculatorTest, EdgeCases)
{
    using E = CCollectedData::EAnalysisType;
    const struct {
        E m_eType;
        double m_dMeasured, m_dStandard, m_dCup, m_dCupInUse;
        double m_dCell, m_dExpansion, m_dScale;
    } rows[] = {
        // Empty chamber: measured 0 gives the cell volume; +0.05 a cell 0.05 smaller.
        {E::eOffsetCalibration, 0.0, 3.5, 0, 0, 10.0, 5.0, 1.0},
        {E::eOffsetCalibration, 0.05, 3.5, 0, 0, 9.95, 5.0, 1.0},
        {E::eOffsetCalibration, 0.05, 3.5, 0, 0.1, 10.05, 5.0, 1.0},
        // Standard measured exactly: scale 1.
        {E::eSlopeCalibration, 3.5, 3.5, 0, 0, 10.0, 5.0, 1.0},
        {E::eSlopeCalibration, 3.5, 3.5, 0, 0.1, 10.1, 5.0, 1.0},
        // Measuring 2 % low scales cell and expansion up.
        {E::eSlopeCalibration, 3.43, 3.5, 0, 0, 10.0 * 3.5 / 3.43, 5.0 * 3.5 / 3.43, 3.5 / 3.43},
        // With a cup only the cell outside the cup is scaled.
        {E::eSlopeCalibration, 3.43, 3.5, 2, 2, 8.0 * 3.5 / 3.43 + 2, 5.0 * 3.5 / 3.43, 3.5 / 3.43},
        {E::eAnalysis, 3.0, 3.5, 0, 0.1, 0.1, 5.0, 1.0},
    };
    for (const auto& r : rows) {
        const CCollectedData data = Run(r.m_eType, {r.m_dMeasured, r.m_dMeasured}, r.m_dCup);
        CCalibrationCalculator c(10, r.m_dStandard, r.m_dCup, &data);
        c.SetCupVolume(r.m_dCupInUse);
        EXPECT_NEAR(c.CellVolume(0), r.m_dCell, 1e-9) << r.m_eType << " " << r.m_dMeasured;
        EXPECT_NEAR(c.ExpansionVolume(-1), r.m_dExpansion, 1e-9);
        EXPECT_NEAR(c.ScaleFactor(0), r.m_dScale, 1e-9);
        EXPECT_NEAR(c.Offset(0), -r.m_dMeasured, 1e-9);
        EXPECT_NEAR(c.CellVolumeStatistics().Ave(), r.m_dCell, 1e-9);
        EXPECT_EQ(c.OffsetStatistics().Count(), 2.0);
    }
}

TEST_F(CalibrationCalculatorTest, FailedCyclesMeasureZero)
{
    CCollectedData data = Run(CCollectedData::eSlopeCalibration, {3.5});
    data.AddDataPoint(19.5, 19.5, 20, 0);  // P1 = P2
    const CCalibrationCalculator c(10, 3.5, 0.0, &data);
    EXPECT_EQ(c.ScaleFactor(1), 0.0);
    EXPECT_EQ(c.ExpansionVolume(1), 0.0);
    EXPECT_EQ(c.CellVolume(1), 0.0);
    EXPECT_EQ(c.Offset(1), 0.0);
    EXPECT_EQ(c.ScaleFactor(5), 0.0);  // outside the stored cycles

    const CCalibrationCalculator none(10, 3.5, 0.0, nullptr);
    EXPECT_EQ(none.CellVolumeStatistics().Count(), 0.0);
    EXPECT_EQ(none.OffsetStatistics().Ave(), 0.0);
}

TEST_F(CalibrationCalculatorTest, ExclusionsStoredOffsetsAndPlumbingAtConstruction)
{
    CCollectedData data = Run(CCollectedData::eOffsetCalibration, {0.0, 0.1, 0.2});
    CCalibrationCalculator c(10, 3.5, 0.0, &data);
    SetCalibration(0, 10.0, 5.0, true);  // later settings change nothing
    data.SetExcluded(2, true);
    EXPECT_NEAR(c.CellVolume(2), 9.8, 1e-9);
    EXPECT_EQ(c.CellVolumeStatistics().Count(), 2.0);
    EXPECT_EQ(c.ExpansionVolumeStatistics().Count(), 2.0);
    EXPECT_EQ(c.ScaleFactorStatistics().Count(), 2.0);
    EXPECT_NEAR(c.OffsetStatistics().Ave(), -0.05, 1e-9);
    CNumDistribution stored;
    stored.Add(42.0);
    c.m_cStoredOffsetStatistics = stored;
    c.m_fComputeOffsets = false;
    EXPECT_EQ(c.OffsetStatistics(), stored);
}
