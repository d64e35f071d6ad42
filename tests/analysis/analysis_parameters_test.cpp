/*
 * Checks the values and limits a SAnalysisParameters object starts with, and what SetDefaults,
 * copying and GetCupVolume make of them. The parameters are mostly TFormattedValue members that
 * carry a value together with limits, a format and units, so the tests look at these parts as well
 * as at the value. The equilibration trace members are plain flags and numbers and get a test of
 * their own over dirty memory. The tests share no state, as each builds its own objects.
 */
#include "analysis/analysis_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

TEST(AnalysisParameters, DefaultsAsOneTable)
{
    const SAnalysisParameters p;
    EXPECT_EQ(p.m_szSampleID.m_tValue, "");
    EXPECT_EQ(p.m_szDescription1.GetFormat().m_iWidth, 20);
    EXPECT_EQ(p.m_szDescription2.GetFormat().m_chEntryCharacter, '-');
    EXPECT_EQ(p.m_eMethod.m_tValue, 4200);
    EXPECT_EQ(p.m_eMethod.m_tMaximum, 4205);
    EXPECT_EQ(p.m_iInsert, 0);
    // The table holds pointers to the members, so one loop compares the whole set; the expected
    // values are the same literals as the defaults, which makes exact comparison of doubles
    // possible.
    const struct {
        const TFormattedValue<double>* m_pValue;
        double m_dExpected;
    } doubles[] = {
        {&p.m_dSampleMass, 0.0},       {&p.m_dCupMass, 0.0},          {&p.m_dCupDensity, 2.7},
        {&p.m_dStandardVolume, 1.0},   {&p.m_dEdgeLength, 2.54},      {&p.m_dCylinderDiameter, 2.54},
        {&p.m_dCylinderHeight, 2.54},  {&p.m_dLongestEdge, 2.54},     {&p.m_dShortestEdge, 2.54},
        {&p.m_dRemainingEdge, 2.54},   {&p.m_dGeometricVolume, 50.0}, {&p.m_dActiveArea, 10.0},
        {&p.m_dChordLength, 0.1},      {&p.m_dCellDiameter, 0.1},     {&p.m_dInitialPressure, 2.0},
        {&p.m_dPressureIncrement, 10}, {&p.m_dFinalPressure, 15.0},   {&p.m_dLowPressure, 2.0},
        {&p.m_dFracturePressure, 10},
    };
    for (const auto& row : doubles) EXPECT_EQ(row.m_pValue->m_tValue, row.m_dExpected);
    const struct {
        const TFormattedValue<int>* m_pValue;
        int m_iMaximum;
    } counts[] = {{&p.m_iPieces, 99},     {&p.m_iCubeSkins, 6},  {&p.m_iCylinderSkins, 2},
                  {&p.m_iSmallSkins, 2},  {&p.m_iLargeSkins, 2}, {&p.m_iRemainingSkins, 2}};
    for (const auto& row : counts) {
        // The skin and piece counts start at 1 but may be set to 0; their upper limits differ from
        // member to member.
        EXPECT_EQ(row.m_pValue->m_tValue, 1);
        EXPECT_EQ(row.m_pValue->m_tMinimum, 0);
        EXPECT_EQ(row.m_pValue->m_tMaximum, row.m_iMaximum);
    }
    EXPECT_EQ(p.m_eShape.m_tValue, 4400);
    EXPECT_EQ(p.m_eShape.m_tMaximum, 4402);
    EXPECT_EQ(p.m_eVolumeMode.m_tValue, 4300);
    EXPECT_EQ(p.m_eCellMeasure.m_tValue, 4500);
}

TEST(AnalysisParameters, SetDefaultsKeepsTheStandardVolumeWhole)
{
    SAnalysisParameters p;
    p.m_dStandardVolume.m_tValue = 3.5;
    p.m_dSampleMass.m_tValue = 7.0;
    p.m_eMethod.m_tValue = NNamedValues::eMethodD;
    p.m_szSampleID.m_tValue = "x";
    p.m_fTraceP1Equilibration = true;
    p.m_ulP2TraceSets = 9;
    // Everything changed above goes back to its start value except the standard volume, which
    // stays 3.5 and does not return to 1.0.
    p.SetDefaults();
    EXPECT_EQ(p.m_dStandardVolume.m_tValue, 3.5);
    EXPECT_EQ(p.m_dSampleMass.m_tValue, 0.0);
    EXPECT_EQ(p.m_eMethod.m_tValue, 4200);
    EXPECT_EQ(p.m_szSampleID.m_tValue, "");
    EXPECT_FALSE(p.m_fTraceP1Equilibration);
    EXPECT_EQ(p.m_ulP2TraceSets, 0u);
}

TEST(AnalysisParameters, CupVolume)
{
    SAnalysisParameters p;
    p.m_dCupMass.m_tValue = 5.0;
    p.m_dCupDensity.m_tValue = 2.5;
    EXPECT_DOUBLE_EQ(p.GetCupVolume(), 2.0);
    // Mass over density gives 5.0 / 2.5 = 2.0; a density of 0 must give 0 and not an infinite
    // volume.
    p.m_dCupDensity.m_tValue = 0.0;
    EXPECT_EQ(p.GetCupVolume(), 0.0);
}

TEST(AnalysisParameters, CopyCarriesLimitsFormatsAndUnits)
{
    SAnalysisParameters p;
    p.m_dCupDensity.m_tMinimum = -5;
    p.m_dCupDensity.m_sFormat.m_iPrecision = 2;
    p.m_dActiveArea.m_szUnit = "zz";
    p.m_iPieces.m_tMaximum = 7;
    p.m_ulP1TraceValue = 42;
    const SAnalysisParameters copy(p);
    SAnalysisParameters assigned;
    assigned = p;
    // Construction and assignment are separate paths, and either could carry the value and drop
    // the limits, so both results pass through the same checks.
    const SAnalysisParameters* const both[] = {&copy, &assigned};
    for (const SAnalysisParameters* q : both) {
        EXPECT_EQ(q->m_dCupDensity.m_tMinimum, -5);
        EXPECT_EQ(q->m_dCupDensity.m_sFormat.m_iPrecision, 2);
        EXPECT_EQ(q->m_dActiveArea.m_szUnit, "zz");
        // The second unit was not changed, so it shows that the copy also keeps a default beside
        // the altered first unit.
        EXPECT_EQ(q->m_dActiveArea.m_szUnit2, "in2");
        EXPECT_EQ(q->m_iPieces.m_tMaximum, 7);
        EXPECT_EQ(q->m_ulP1TraceValue, 42u);
    }
}

TEST(AnalysisParameters, TraceMembersStartOffOverDirtyMemory)
{
    alignas(SAnalysisParameters) unsigned char storage[sizeof(SAnalysisParameters)];
    // The fill pattern makes a member without an initializer visible: it would read as 0xAA bytes
    // and not as false or 0.
    std::memset(storage, 0xAA, sizeof storage);
    auto* p = new (storage) SAnalysisParameters;
    EXPECT_FALSE(p->m_fTraceP1Equilibration);
    EXPECT_FALSE(p->m_fTraceP2Equilibration);
    EXPECT_EQ(p->m_ulP1TraceValue, 0u);
    EXPECT_EQ(p->m_ulP1TraceSets, 0u);
    EXPECT_EQ(p->m_ulP2TraceValue, 0u);
    EXPECT_EQ(p->m_ulP2TraceSets, 0u);
    // Placement new has no matching delete, so the destructor is called by hand before the storage
    // goes out of scope.
    p->~SAnalysisParameters();
}
