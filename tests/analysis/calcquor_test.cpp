/*
 * Checks the volume calculator and what is derived from it, cycle by cycle and over vectors,
 * against numbers worked by hand. The volume comes from the ratio P1 / P2 - 1, and the other
 * results build on that volume. A cycle without an expansion (P1 = P2, or P2 = 0) has volume 0,
 * and the derived results tested here then give 0 instead of dividing by it.
 */
#include "analysis/calcquor.h"
#include "analysis_fixture.h"

#include <gtest/gtest.h>

#include <limits>

TEST(CalcQuorvel, VolumeTable)
{
    // With r = P1 / P2 - 1 the volume is cell - expansion / r - cup, or cell - expansion * r - cup
    // when reverse plumbed. For 19.5 and 10.0, r is 0.95, so the reversed volume is 10 - 4.75 =
    // 5.25. The first row has r = 0.5 and reaches 0 by plain arithmetic, not as a failed cycle.
    const struct {
        double m_dCell, m_dExpansion;
        bool m_fReversed;
        double m_dCup, m_dP1, m_dP2, m_dExpected;
    } rows[] = {
        {10, 5, false, 0, 19.5, 13.0, 10 - 5 / 0.5},
        {10, 5, false, 0, 19.5, 10.0, 10 - 5 / 0.95},
        {10, 5, true, 0, 19.5, 10.0, 10 - 5 * 0.95},
        {10, 5, false, 2, 19.5, 10.0, 10 - 5 / 0.95 - 2},
        {10, 5, true, 2, 19.5, 10.0, 10 - 5 * 0.95 - 2},
        {10, 5, false, 0, 12.0, 12.0, 0.0},  // P1 = P2
        {10, 5, true, 0, 12.0, 12.0, 0.0},
        {10, 5, false, 0, 19.5, 0.0, 0.0},  // P2 = 0: no expansion
        {10, 5, true, 0, 19.5, 0.0, 0.0},
    };
    for (const auto& r : rows) {
        const CCalcQuorvelCore c(r.m_dCell, r.m_dExpansion, r.m_fReversed, 1.0, r.m_dCup);
        EXPECT_DOUBLE_EQ(c.Volume(r.m_dP1, r.m_dP2), r.m_dExpected)
            << r.m_dP1 << " " << r.m_dP2 << " reversed " << r.m_fReversed;
    }
    // A sample mass of 0 leaves the volume as it is.
    EXPECT_NEAR(CCalcQuorvelCore(10, 5, false, 0, 0).Volume(19.5, 10.0), 4.7368421, 1e-7);
}

TEST(CalcQuorvel, DensityAndSpecificGravity)
{
    // Volume 5.25 cm3 reverse plumbed.
    const CCalcQuorvelCore c(10, 5, true, 10.5, 0);
    // Density 10.5 / 5.25 = 2, divided by the density of water at the given temperature.
    EXPECT_DOUBLE_EQ(c.SpecificGravity(19.5, 10.0, 20.0), 2.0 / 0.9982072);
    // Between whole degrees the water density is interpolated: 20.5 takes the mean of the two
    // neighbouring values.
    EXPECT_DOUBLE_EQ(c.SpecificGravity(19.5, 10.0, 20.5), 2.0 / ((0.9982072 + 0.9979955) / 2));
    const double dAt05 = 0.9999018 - 0.5 * (0.9999430 - 0.9999018);
    // Below the first two values used here their line is carried on downwards: 0.9999018 - 0.5 *
    // 0.0000412 = 0.9998812.
    EXPECT_NEAR(c.SpecificGravity(19.5, 10.0, 0.5), 2.0 / dAt05, 1e-12);
    EXPECT_EQ(c.SpecificGravity(12, 12, 20), 0.0);
    // A volume of 0 or less: density and specific gravity 0.
    const CCalcQuorvelCore negative(1, 5, false, 3.0, 0);
    // The volume here is 1 - 5 / 0.95, about -4.26.
    EXPECT_EQ(negative.Density(negative.Volume(19.5, 10.0)), 0.0);
    EXPECT_EQ(negative.SpecificGravity(19.5, 10.0, 20), 0.0);
}

TEST(CalcQuorvel, VectorsOverTheShortest)
{
    const CCalcQuorvelCore c(10, 5, true, 10.5, 0);
    const CNumVector<double> p1 = Vec({19.5, 19.5, 19.5, 19.5, 19.5});
    const CNumVector<double> p2 = Vec({10.0, 13.0, 19.5});
    const CNumVector<double> t = Vec({20, 20, 20, 20});
    const CNumVector<double> v = c.Volume(p1, p2);
    // Five P1 and three P2 values give three results. The fourth temperature further down is
    // ignored in the same way.
    ASSERT_EQ(v.GetCount(), 3u);
    EXPECT_DOUBLE_EQ(v[0], 5.25);
    EXPECT_DOUBLE_EQ(v[1], 10 - 5 * 0.5);
    EXPECT_EQ(v[2], 0.0);
    const CNumVector<double> d = c.Density(p1, p2);
    ASSERT_EQ(d.GetCount(), 3u);
    EXPECT_DOUBLE_EQ(d[0], 2.0);
    EXPECT_EQ(d[2], 0.0);
    const CNumVector<double> sg = c.SpecificGravity(p1, p2, t);
    ASSERT_EQ(sg.GetCount(), 3u);
    EXPECT_DOUBLE_EQ(sg[0], 2.0 / 0.9982072);
    EXPECT_EQ(c.Volume(p1, CNumVector<double>()).GetCount(), 0u);
}

TEST(CalcQuorvel, Statistics)
{
    const CNumVector<double> values = Vec({1, 2, 3, 4});
    CNumVector<bool> all(4);
    for (unsigned i = 0; i < 4; ++i) all[i] = true;
    EXPECT_EQ(CCalcQuorvelCore::Statistics(values, all).Count(), 0.0);
    CNumVector<bool> some(4);
    some[0] = false, some[1] = true, some[2] = false, some[3] = true;
    // Values 2 and 4 are excluded, so 1 and 3 are averaged.
    EXPECT_DOUBLE_EQ(CCalcQuorvelCore::Statistics(values, some).Ave(), 2.0);
    // Fewer flags than values: the common length.
    CNumVector<bool> two(2);
    two[0] = false, two[1] = false;
    // Values without a flag are dropped, not taken as included.
    EXPECT_EQ(CCalcQuorvelCore::Statistics(values, two).Count(), 2.0);
    EXPECT_DOUBLE_EQ(CCalcQuorvelCore::Statistics(values).Ave(), 2.5);
    CNumVector<unsigned char> bytes(4);
    bytes[0] = 0, bytes[1] = 7, bytes[2] = 0, bytes[3] = 1;
    // A nonzero byte excludes, whatever its value: 7 counts like 1.
    EXPECT_EQ(CCalcQuorvelCore::Statistics(values, bytes), CCalcQuorvelCore::Statistics(values, some));
}

TEST(CalcQuorvel, FurtherOperations)
{
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(100), 212);
    const double f = CelsiusToFahrenheit(25);
    // 25 degrees Celsius is 77 Fahrenheit, where the factor is about 0.99407, so 5.25 becomes
    // about 5.219 at 60 F.
    const double k = 4.498813e-08 * f * f - 0.0003548988118 * f + 1.0211326242;
    EXPECT_DOUBLE_EQ(VolumeCorrection(f), k);
    const CCalcQuorvelCore c(10, 5, true, 10.5, 0);
    EXPECT_DOUBLE_EQ(c.AsphaltVolume60F(19.5, 10, 25), k * 5.25);
    EXPECT_DOUBLE_EQ(c.AsphaltDensity60F(19.5, 10, 25), 10.5 / (k * 5.25));
    EXPECT_DOUBLE_EQ(c.AsphaltSpecificGravity60F(19.5, 10, 25), 10.5 / (k * 5.25) / 0.999017);
    EXPECT_EQ(c.AsphaltDensity60F(12, 12, 25), 0.0);
    const CNumVector<double> p1 = Vec({19.5, 12});
    const CNumVector<double> p2 = Vec({10, 12});
    const CNumVector<double> t = Vec({25, 25});
    EXPECT_DOUBLE_EQ(c.AsphaltSpecificGravity60F(p1, p2, t)[0], 10.5 / (k * 5.25) / 0.999017);
    EXPECT_EQ(c.AsphaltVolume60F(p1, p2, t)[1], 0.0);

    CCalcQuorvel q(10, 5, true, 10.5, 0);  // density 2 at the first cycle
    // Neither the solids nor the liquid density is set yet, so the concentration stays 0 even for
    // a good cycle.
    EXPECT_FALSE(q.CanCalculateTotalSolidsConc());
    EXPECT_EQ(q.TotalSolidsConcentration(p1, p2)[0], 0.0);
    q.m_dSolidsDensity = 3.0;
    q.m_dLiquidDensity = 1.0;
    // With density 2 between liquid 1 and solids 3 the result is 75 percent.
    EXPECT_DOUBLE_EQ(q.TotalSolidsConcentration(p1, p2)[0], (1 - 1.0 / 2) * 3 / 2 * 100);
    EXPECT_EQ(q.TotalSolidsConcentration(p1, p2)[1], 0.0);
    q.m_dEnvelopeDensity = 1.5;
    EXPECT_DOUBLE_EQ(q.TotalPoreVolume(p1, p2)[0], (2 - 1.5) / (1.5 * 2));
    EXPECT_EQ(q.TotalPoreVolume(p1, p2)[1], 0.0);
    // An envelope density of 1.5 against 2 leaves a quarter of the envelope as pores: 25 percent.
    EXPECT_DOUBLE_EQ(q.PercentPorosity(p1, p2)[0], (1 - 1.5 / 2) * 100);
    EXPECT_EQ(q.PercentPorosity(p1, p2)[1], 0.0);
}
