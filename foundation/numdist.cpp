/*
 * Reduces a series of values, each with an optional weight, to count, mean, variance, skewness and
 * kurtosis. The Add overloads all end in the same seven running totals, so two series merge by
 * adding sums and comparing extremes. The statistics are worked out afresh on each call, the
 * higher ones from Ave and Var, and come back as 0 when the total weight is not positive.
 */
#include "foundation/numdist.h"

#include <cmath>
#include <limits>

void CNumDistribution::Init()
{
    m_dCount = 0.0;
    m_dSum = 0.0;
    m_dSum2 = 0.0;
    m_dSum3 = 0.0;
    m_dSum4 = 0.0;
    // The extremes start inverted so that the first finite value sets both, and so that merging an
    // empty series changes neither.
    m_dMin = std::numeric_limits<double>::max();
    m_dMax = -std::numeric_limits<double>::max();
}

void CNumDistribution::Add(double x)
{
    Add(x, 1.0);
}

void CNumDistribution::Add(unsigned int n, const double* x)
{
    for (unsigned int i = 0; i < n; ++i) Add(x[i]);
}

void CNumDistribution::Add(unsigned int n, const float* x)
{
    for (unsigned int i = 0; i < n; ++i) Add(static_cast<double>(x[i]));
}

void CNumDistribution::Add(double x, double w)
{
    m_dCount += w;
    const double dWx = w * x;
    const double dWx2 = dWx * x;
    const double dWx3 = dWx2 * x;
    m_dSum += dWx;
    m_dSum2 += dWx2;
    m_dSum3 += dWx3;
    m_dSum4 += dWx3 * x;
    if (m_dMax < x) m_dMax = x;
    if (m_dMin > x) m_dMin = x;
}

void CNumDistribution::Add(unsigned int n, const double* x, const double* w)
{
    for (unsigned int i = 0; i < n; ++i) Add(x[i], w[i]);
}

void CNumDistribution::Add(unsigned int n, const float* x, const float* w)
{
    for (unsigned int i = 0; i < n; ++i) Add(static_cast<double>(x[i]), static_cast<double>(w[i]));
}

void CNumDistribution::Add(const CNumDistribution& other)
{
    m_dCount += other.m_dCount;
    m_dSum += other.m_dSum;
    m_dSum2 += other.m_dSum2;
    m_dSum3 += other.m_dSum3;
    m_dSum4 += other.m_dSum4;
    if (m_dMax < other.m_dMax) m_dMax = other.m_dMax;
    if (m_dMin > other.m_dMin) m_dMin = other.m_dMin;
}

bool CNumDistribution::operator==(const CNumDistribution& other) const
{
    return m_dCount == other.m_dCount && m_dSum == other.m_dSum && m_dSum2 == other.m_dSum2 &&
           m_dSum3 == other.m_dSum3 && m_dSum4 == other.m_dSum4 && m_dMax == other.m_dMax &&
           m_dMin == other.m_dMin;
}

double CNumDistribution::Ave() const
{
    return m_dCount <= 0.0 ? 0.0 : m_dSum / m_dCount;
}

double CNumDistribution::Var() const
{
    if (m_dCount <= 0.0) return 0.0;
    const double m = Ave();
    // Mean of the squares less the square of the mean: 1, 2, 3 give 14/3 - 4 = 2/3. Rounding can
    // leave this slightly negative, hence the clamp in StdDev.
    return m_dSum2 / m_dCount - m * m;
}

double CNumDistribution::StdDev() const
{
    const double v = Var();
    return v < 0.0 ? 0.0 : std::sqrt(v);
}

double CNumDistribution::SampleVar() const
{
    // The count is a sum of weights, so this tests total weight, not the number of Add calls.
    if (m_dCount < 2.0) return 0.0;
    return (Var() * m_dCount) / (m_dCount - 1.0);
}

double CNumDistribution::SampleStdDev() const
{
    const double v = SampleVar();
    return v < 0.0 ? 0.0 : std::sqrt(v);
}

double CNumDistribution::CoefVar() const
{
    const double m = Ave();
    return m > 0.0 ? StdDev() / m : 0.0;
}

double CNumDistribution::Skewness() const
{
    const double v = Var();
    if (m_dCount <= 0.0 || v <= 0.0) return 0.0;
    const double m = Ave();
    // Third central moment over the cubed deviation: 0, 0, 3 have mean 1 and variance 2, giving (9
    // - 6 - 1) / 2.83 = 0.71.
    return ((m_dSum3 / m_dCount - (3.0 * v) * m) - (m * m) * m) / (std::sqrt(v) * v);
}

double CNumDistribution::Kurtosis() const
{
    const double v = Var();
    if (m_dCount <= 0.0 || v <= 0.0) return 0.0;
    const double m = Ave();
    const double m2 = m * m;
    // Fourth central moment over the squared variance, less 3: the values -1 and 1 give 1 - 3 =
    // -2.
    return ((m_dSum4 - (4.0 * m_dSum3) * m + (6.0 * m_dSum2) * m2) / m_dCount - 3.0 * (m2 * m2)) /
               (v * v) -
           3.0;
}
