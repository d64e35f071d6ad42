/*
 * Builds foam records from run parameters and checks their type, their geometry and their cut-cell
 * volume against numbers worked by hand. Record fills a short-lived run, asks it for its
 * calculator and takes ownership, so the record is read after the run is gone. The resin density
 * and the way cells are measured come from the process-wide settings, not from the parameters, so
 * a test has to set them before it calls Record. The volume change of method D is tested on a bare
 * record without a run.
 */
#include "analysis/calcfoam.h"
#include "analysis/collected_data.h"
#include "analysis_fixture.h"

#include <memory>

class FoamTest : public AnalysisTest {
protected:
    std::unique_ptr<CCalcBrintok> Record(const SAnalysisParameters& p) const
    {
        CCollectedData data("8537", "1", 100, CCollectedData::eAnalysis);
        data.SetAnalysisParameters(p);
        // The caller owns what the run hands out. Null passes through and means that the method
        // has no record.
        return std::unique_ptr<CCalcBrintok>(data.GetBrintokCalculator());
    }
    static SAnalysisParameters Method(NNamedValues::EValue method)
    {
        SAnalysisParameters p;
        p.m_eMethod.m_tValue = method;
        p.m_dSampleMass.m_tValue = 0.5;
        return p;
    }
};

TEST_F(FoamTest, RecordOfEachMethod)
{
    using namespace NNamedValues;
    Settings().m_sAnalysisParameters.m_dResinDensity.m_tValue = 1.2;
    EXPECT_EQ(Record(Method(eMethodStandard)), nullptr);
    EXPECT_EQ(Record(Method(static_cast<EValue>(4206))), nullptr);
    EXPECT_NE(dynamic_cast<CCalcBrintokMethodA*>(Record(Method(eMethodA)).get()), nullptr);
    EXPECT_NE(dynamic_cast<CCalcBrintokMethodD*>(Record(Method(eMethodD)).get()), nullptr);
    // These three must give a filled record that is not of the method-A type: the mass comes from
    // the parameters, the resin density from the settings.
    for (EValue m : {eMethodB, eMethodC, eMethodE}) {
        const auto record = Record(Method(m));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(dynamic_cast<CCalcBrintokMethodA*>(record.get()), nullptr);
        EXPECT_EQ(record->m_dSampleMass, 0.5);
        EXPECT_EQ(record->m_dResinDensity, 1.2);
    }
}

TEST_F(FoamTest, WorkedExamples)
{
    using namespace NNamedValues;
    SAnalysisParameters cube = Method(eMethodA);  // edge 2.54, 1 piece, 1 skin, chord 0.1
    auto a = Record(cube);
    auto* pA = static_cast<CCalcBrintokMethodA*>(a.get());
    // 2.54 cubed is 16.387064. One of the six faces is skin, so five are cut: 5 * 2.54 * 2.54 =
    // 32.258.
    EXPECT_NEAR(pA->m_dGeometricVolume, 16.387064, 1e-9);
    EXPECT_NEAR(pA->m_dCutArea, 32.258, 1e-9);
    EXPECT_NEAR(pA->m_dCutCellVolume, 32.258 * 0.1 / 1.14, 1e-9);
    EXPECT_EQ(pA->m_dEdgeLength, 2.54);

    SAnalysisParameters cylinder = Method(eMethodA);
    cylinder.m_eShape.m_tValue = eShapeCylinder;
    cylinder.m_dCylinderDiameter.m_tValue = 2;
    cylinder.m_dCylinderHeight.m_tValue = 3;
    cylinder.m_iPieces.m_tValue = 2;
    cylinder.m_iCylinderSkins.m_tValue = 0;
    // This setting outlasts the cylinder: the box below is computed under it too, until chord
    // length is set again.
    Settings().m_sAnalysisParameters.m_tMeasureCellBy.m_tValue = eMeasureCellDiameter;
    a = Record(cylinder);
    pA = static_cast<CCalcBrintokMethodA*>(a.get());
    // Two pieces of radius 1 and height 3 hold 2 * 3 pi. Without skins each has 2 pi of ends and 6
    // pi of side cut, 16 pi together.
    EXPECT_NEAR(pA->m_dGeometricVolume, 18.849556, 1e-6);
    EXPECT_NEAR(pA->m_dCutArea, 50.265482, 1e-6);
    EXPECT_NEAR(pA->m_dCutCellVolume, pA->m_dCutArea * 0.1 / 1.4515, 1e-9);

    SAnalysisParameters box = Method(eMethodA);
    box.m_eShape.m_tValue = eShapeRectangularSolid;
    box.m_dLongestEdge.m_tValue = 3;
    box.m_dShortestEdge.m_tValue = 1;
    box.m_dRemainingEdge.m_tValue = 2;
    box.m_iLargeSkins.m_tValue = 2;
    box.m_iSmallSkins.m_tValue = 1;
    box.m_iRemainingSkins.m_tValue = 0;
    a = Record(box);
    pA = static_cast<CCalcBrintokMethodA*>(a.get());
    EXPECT_DOUBLE_EQ(pA->m_dGeometricVolume, 6.0);
    // All faces come to 2 * (3 * 2 + 1 * 2 + 3 * 1) = 22. Two large skins of 6 and one small skin
    // of 2 leave 8.
    EXPECT_DOUBLE_EQ(pA->m_dCutArea, 8.0);

    SAnalysisParameters entered = Method(eMethodA);
    entered.m_eVolumeMode.m_tValue = eVolumeUserComputed;
    entered.m_dGeometricVolume.m_tValue = 42;
    entered.m_dActiveArea.m_tValue = 7;
    Settings().m_sAnalysisParameters.m_tMeasureCellBy.m_tValue = eMeasureChordLength;
    a = Record(entered);
    pA = static_cast<CCalcBrintokMethodA*>(a.get());
    EXPECT_EQ(pA->m_dGeometricVolume, 42);
    EXPECT_EQ(pA->m_dCutArea, 7);
    EXPECT_DOUBLE_EQ(pA->m_dCutCellVolume, 7 * 0.1 / 1.14);
    EXPECT_EQ(pA->m_iPieces, 0);  // not set in this mode: 0

    SAnalysisParameters odd = Method(eMethodA);
    odd.m_eShape.m_tValue = static_cast<EValue>(4409);
    a = Record(odd);
    // A shape the record cannot compute gives 0 for both volume and area.
    EXPECT_EQ(a->m_dGeometricVolume, 0.0);
    EXPECT_EQ(static_cast<CCalcBrintokMethodA*>(a.get())->m_dCutArea, 0.0);
}

TEST_F(FoamTest, AverageVolumeChange)
{
    const CCalcBrintokMethodD d;
    const CNumVector<double> v = Vec({10, 9.9, 9.8});
    const CNumVector<double> p = Vec({2, 12, 22});
    CNumVector<bool> none(3);
    for (unsigned i = 0; i < 3; ++i) none[i] = false;
    // Each step loses 0.1 of volume over 10 of pressure, which is -0.01.
    EXPECT_NEAR(d.AverageVolumeChange(v, p, none), -0.01, 1e-12);
    CNumVector<unsigned char> middle(3);
    middle[0] = 0, middle[1] = 1, middle[2] = 0;
    // Without the middle point one step is left, -0.2 over 20, so the result is the same.
    EXPECT_NEAR(d.AverageVolumeChange(v, p, middle), -0.01, 1e-12);
    CNumVector<bool> all(3);
    for (unsigned i = 0; i < 3; ++i) all[i] = true;
    EXPECT_EQ(d.AverageVolumeChange(v, p, all), 0.0);
    // Equal pressures leave no pressure step to divide by, and the result is 0.
    EXPECT_EQ(d.AverageVolumeChange(v, Vec({2, 2, 2}), none), 0.0);
}

// Deleting a method-A record through the base is sound (ASan checks it).
TEST_F(FoamTest, DeletedThroughTheBase)
{
    CCalcBrintok* record = Record(Method(NNamedValues::eMethodA)).release();
    delete record;
}
