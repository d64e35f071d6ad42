/*
 * Checks CNumDistribution, which gathers values, optionally weighted, and derives moments and
 * extremes from them. Of builds a distribution with one array call, and the tests compare it with
 * hand-worked moments or with another distribution fed the same values by a different route. The
 * comparisons between distributions use exact equality, so the choice of input values matters as
 * much as the results.
 */
#include "foundation/numdist.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

CNumDistribution Of(const std::vector<double>& values)
{
    CNumDistribution d;
    d.Add(static_cast<unsigned int>(values.size()), values.data());
    return d;
}

} // namespace

TEST(NumDistributionTest, MomentsOfSmallSeries)
{
    struct SCase {
        std::vector<double> m_adValues;
        double m_dAve, m_dVar, m_dStdDev, m_dSampleVar, m_dCoefVar, m_dSkewness, m_dKurtosis;
    };
    // The variance divides by n, the sample variance by n - 1: {1, 3} deviates by -1 and 1, giving
    // 2 / 2 = 1 and 2 / 1 = 2. Kurtosis is the excess over 3, here 1 - 3 = -2. For the negative
    // mean a variation coefficient of 0 is expected.
    const SCase asCases[] = {
        {{}, 0, 0, 0, 0, 0, 0, 0},
        {{5}, 5, 0, 0, 0, 0, 0, 0},
        {{1, 3}, 2, 1, 1, 2, 0.5, 0, -2},
        {{1, 2, 3}, 2, 2.0 / 3, 0.816496580927726, 1, 0.408248290463863, 0, -1.5},
        {{-1, -3}, -2, 1, 1, 2, 0, 0, -2},
        // Skewed: third central moment 16/27, fourth 32/27, variance 8/9.
        {{0, 0, 2}, 2.0 / 3, 8.0 / 9, 0.942809041582063, 4.0 / 3, 1.414213562373095,
         0.707106781186548, -1.5},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(::testing::PrintToString(c.m_adValues));
        const CNumDistribution d = Of(c.m_adValues);
        EXPECT_NEAR(d.Ave(), c.m_dAve, 1e-12);
        EXPECT_NEAR(d.Var(), c.m_dVar, 1e-12);
        EXPECT_NEAR(d.StdDev(), c.m_dStdDev, 1e-12);
        EXPECT_NEAR(d.SampleVar(), c.m_dSampleVar, 1e-12);
        EXPECT_NEAR(d.SampleStdDev() * d.SampleStdDev(), c.m_dSampleVar, 1e-12);
        EXPECT_NEAR(d.CoefVar(), c.m_dCoefVar, 1e-12);
        EXPECT_NEAR(d.Skewness(), c.m_dSkewness, 1e-12);
        EXPECT_NEAR(d.Kurtosis(), c.m_dKurtosis, 1e-12);
    }
}

TEST(NumDistributionTest, ExtremesStartAtTheFiniteLimits)
{
    CNumDistribution d = Of({1, 3});
    EXPECT_EQ(d.Min(), 1);
    EXPECT_EQ(d.Max(), 3);
    d.Init();
    EXPECT_EQ(d.Min(), std::numeric_limits<double>::max());
    // This is -max() and not min(), which for double is the smallest positive normal number.
    EXPECT_EQ(d.Max(), -std::numeric_limits<double>::max());
    EXPECT_EQ(d.Ave(), 0);
}

TEST(NumDistributionTest, WeightsCountButExtremesIgnoreThem)
{
    CNumDistribution d;
    d.Add(7.0, 0.0);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Ave(), 0);
    EXPECT_EQ(d.Min(), 7);
    EXPECT_EQ(d.Max(), 7);

    // A weight of 2 is the value added twice, to the last bit.
    CNumDistribution weighted;
    const double adX[] = {1.1, 2.7};
    const double adW[] = {2, 1};
    weighted.Add(2, adX, adW);
    // Doubling a double is exact, so no rounding can separate the two routes.
    EXPECT_EQ(weighted, Of({1.1, 1.1, 2.7}));

    const float afX[] = {1.5f, 0.1f};
    const float afW[] = {3, 1};
    CNumDistribution fromFloats;
    fromFloats.Add(2, afX, afW);
    CNumDistribution fromDoubles;
    fromDoubles.Add(1.5, 3.0);
    fromDoubles.Add(static_cast<double>(0.1f), 1.0);
    EXPECT_EQ(fromFloats, fromDoubles);

    CNumDistribution plain;
    plain.Add(2, afX);
    EXPECT_EQ(plain, Of({1.5, static_cast<double>(0.1f)}));
}

TEST(NumDistributionTest, MergingAddsSumsAndWidensExtremes)
{
    CNumDistribution d = Of({2, 4});
    const CNumDistribution before = d;
    d.Add(CNumDistribution());
    EXPECT_EQ(d, before);

    d.Add(Of({-1, 10}));
    EXPECT_EQ(d, Of({2, 4, -1, 10}));
    EXPECT_EQ(d.Min(), -1);
    EXPECT_EQ(d.Max(), 10);

    CNumDistribution copy;
    copy = d;
    EXPECT_EQ(copy, d);
    // Zero changes no sum and lies between the extremes already, so the count has to tell the two
    // apart.
    copy.Add(0.0);
    EXPECT_NE(copy, d);
}
