/*
 * Turns pressure pairs into volumes and derives the other quantities from them. The scalar methods
 * hold the formulas and build on each other, from volume to density to specific gravity; the
 * vector overloads apply them cycle by cycle through Each2 and Each3. Invalid cycles yield 0
 * instead of an error, so results keep their positions and still line up with the exclusion flags
 * that Statistics takes.
 */
#include "analysis/calcquor.h"

#include "foundation/numintrp.h"

#include <algorithm>

namespace {

// Sizes both the density table and the temperature axis. Raising it without adding densities would
// compile and leave zeros at the end of the table.
constexpr unsigned int cuiWaterPoints = 99;

const double s_adWaterDensity[cuiWaterPoints] = {
    0.9999018, 0.9999430, 0.9999672, 0.9999749, 0.9999666, 0.9999429, 0.9999043, 0.9998510,
    0.9997836, 0.9997025, 0.9996079, 0.9995003, 0.9993801, 0.9992474, 0.9991026, 0.9989461,
    0.9987780, 0.9985986, 0.9984083, 0.9982072, 0.9979955, 0.9977735, 0.9975414, 0.9972994,
    0.9970476, 0.9967864, 0.9965158, 0.9962360, 0.9959471, 0.9956495, 0.9953431, 0.9950281,
    0.9947048, 0.9943731, 0.9940333, 0.9936855, 0.9933298, 0.9929663, 0.9925951, 0.9922164,
    0.9918302, 0.9914366, 0.9910358, 0.9906279, 0.9902129, 0.9897909, 0.9893621, 0.9889264,
    0.9884841, 0.9880350, 0.9875795, 0.9871174, 0.9866490, 0.9861742, 0.9856931, 0.9852058,
    0.9847124, 0.9842129, 0.9837073, 0.9831958, 0.9826784, 0.9821552, 0.9816261, 0.9810913,
    0.9805508, 0.9800047, 0.9794530, 0.9788957, 0.9783329, 0.9777646, 0.9771910, 0.9766119,
    0.9760275, 0.9754378, 0.9748429, 0.9742427, 0.9736373, 0.9730268, 0.9724111, 0.9717904,
    0.9711646, 0.9705338, 0.9698980, 0.9692572, 0.9686114, 0.9679608, 0.9673053, 0.9666449,
    0.9659796, 0.9653096, 0.9646348, 0.9639551, 0.9632708, 0.9625817, 0.9618879, 0.9611894,
    0.9604863, 0.9597785, 0.9590661,
};

// Built once per process; the interpolation keeps the segment it used last.
CNumInterpolate& WaterTable()
{
    static CNumInterpolate s_cTable = [] {
        double adWaterT[cuiWaterPoints];
        // Index i stands for i + 1 degrees Celsius, so the density for 25 degrees is entry 24,
        // 0.9970476. The table must stay in steps of one degree.
        for (unsigned int i = 0; i < cuiWaterPoints; ++i) adWaterT[i] = i + 1.0;
        return CNumInterpolate(cuiWaterPoints, adWaterT, s_adWaterDensity,
                               CNumInterpolate::eLinear);
    }();
    return s_cTable;
}

unsigned int Shortest(unsigned int a, unsigned int b) { return std::min(a, b); }

template <class F>
CNumVector<double> Each2(const CNumVector<double>& p1, const CNumVector<double>& p2, F f)
{
    // Ten P1 values with eight P2 values give eight results; the surplus is dropped silently.
    const unsigned int n = Shortest(p1.GetCount(), p2.GetCount());
    CNumVector<double> result(n);
    for (unsigned int i = 0; i < n; ++i) result[i] = f(p1[i], p2[i]);
    return result;
}

template <class F>
CNumVector<double> Each3(const CNumVector<double>& p1, const CNumVector<double>& p2,
                         const CNumVector<double>& t, F f)
{
    const unsigned int n = Shortest(Shortest(p1.GetCount(), p2.GetCount()), t.GetCount());
    CNumVector<double> result(n);
    for (unsigned int i = 0; i < n; ++i) result[i] = f(p1[i], p2[i], t[i]);
    return result;
}

double Ratio(double numerator, double denominator)
{
    // Comparing with > also sends a negative or NaN denominator to 0, so a failed volume can't
    // become an infinite or negative density.
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

}  // namespace

double CelsiusToFahrenheit(double t) { return t * 1.8 + 32.0; }

double VolumeCorrection(double f)
{
    // Expects Fahrenheit. The factor is about 1 at 60 degrees and about 0.99407 at 77, where the
    // warmer, expanded volume has to shrink.
    return 4.498813e-08 * f * f - 0.0003548988118 * f + 1.0211326242;
}

// Linear between whole degrees: 22.5 lies halfway between 0.9977735 and 0.9975414, giving about
// 0.9976575.
double WaterDensity(double t) { return WaterTable().Interpolate(t); }

// Applies Boyle's law to the expansion. The result isn't clipped, so it can be negative, for
// instance when the cup volume exceeds the space found; Density then returns 0.
double CCalcQuorvelCore::Volume(double p1, double p2) const
{
    // P2 = 0 would be an infinite ratio: no expansion was measured.
    if (p1 == p2 || p2 == 0.0) {
        return 0.0;
    }
    // The check above keeps this from being 0, which the normal plumbing divides by.
    const double r = p1 / p2 - 1.0;
    if (m_fReversePlumbed) {
        // Gas starts in the expansion volume and flows into the cell, so the free cell space is
        // the expansion volume times r. Cell 12, expansion 4, P1 3, P2 2 and no cup give 12 - 4 *
        // 0.5 = 10.
        return m_dCellVolume - m_dExpansionVolume * r - m_dCupVolume;
    }
    // Gas starts in the cell, so the free space is the expansion volume divided by r. The same
    // numbers give 12 - 4 / 0.5 = 4.
    return m_dCellVolume - m_dExpansionVolume / r - m_dCupVolume;
}

double CCalcQuorvelCore::Density(double volume) const { return Ratio(m_dSampleMass, volume); }

double CCalcQuorvelCore::SpecificGravity(double p1, double p2, double temperature) const
{
    // The water density is taken at the cycle's own temperature in Celsius; a cycle without a
    // valid volume gives 0.
    return Density(Volume(p1, p2)) / WaterDensity(temperature);
}

CNumVector<double> CCalcQuorvelCore::Volume(const CNumVector<double>& p1,
                                            const CNumVector<double>& p2) const
{
    return Each2(p1, p2, [this](double a, double b) { return Volume(a, b); });
}

CNumVector<double> CCalcQuorvelCore::Density(const CNumVector<double>& p1,
                                             const CNumVector<double>& p2) const
{
    return Each2(p1, p2, [this](double a, double b) { return Density(Volume(a, b)); });
}

CNumVector<double> CCalcQuorvelCore::SpecificGravity(const CNumVector<double>& p1,
                                                     const CNumVector<double>& p2,
                                                     const CNumVector<double>& temperature) const
{
    return Each3(p1, p2, temperature,
                 [this](double a, double b, double t) { return SpecificGravity(a, b, t); });
}

double CCalcQuorvelCore::AsphaltVolume60F(double p1, double p2, double t) const
{
    // The temperature arrives in Celsius, but the correction is a polynomial in Fahrenheit, so the
    // conversion must come first.
    return VolumeCorrection(CelsiusToFahrenheit(t)) * Volume(p1, p2);
}

double CCalcQuorvelCore::AsphaltDensity60F(double p1, double p2, double t) const
{
    return Ratio(m_dSampleMass, AsphaltVolume60F(p1, p2, t));
}

double CCalcQuorvelCore::AsphaltSpecificGravity60F(double p1, double p2, double t) const
{
    // A fixed divisor instead of WaterDensity(t), because the density has already been brought to
    // 60 degrees Fahrenheit and no longer depends on the cycle's temperature.
    return AsphaltDensity60F(p1, p2, t) / 0.999017;
}

CNumVector<double> CCalcQuorvelCore::AsphaltVolume60F(const CNumVector<double>& p1,
                                                      const CNumVector<double>& p2,
                                                      const CNumVector<double>& t) const
{
    return Each3(p1, p2, t,
                 [this](double a, double b, double c) { return AsphaltVolume60F(a, b, c); });
}

CNumVector<double> CCalcQuorvelCore::AsphaltDensity60F(const CNumVector<double>& p1,
                                                       const CNumVector<double>& p2,
                                                       const CNumVector<double>& t) const
{
    return Each3(p1, p2, t,
                 [this](double a, double b, double c) { return AsphaltDensity60F(a, b, c); });
}

CNumVector<double> CCalcQuorvelCore::AsphaltSpecificGravity60F(const CNumVector<double>& p1,
                                                               const CNumVector<double>& p2,
                                                               const CNumVector<double>& t) const
{
    return Each3(p1, p2, t, [this](double a, double b, double c) {
        return AsphaltSpecificGravity60F(a, b, c);
    });
}

CNumDistribution CCalcQuorvelCore::Statistics(const CNumVector<double>& values,
                                              const CNumVector<bool>& excluded)
{
    CNumDistribution cResult;
    // Values beyond the last flag are left out, not treated as included.
    const unsigned int n = Shortest(values.GetCount(), excluded.GetCount());
    for (unsigned int i = 0; i < n; ++i) {
        if (!excluded[i]) cResult.Add(values[i]);
    }
    return cResult;
}

CNumDistribution CCalcQuorvelCore::Statistics(const CNumVector<double>& values)
{
    CNumDistribution cResult;
    for (unsigned int i = 0; i < values.GetCount(); ++i) cResult.Add(values[i]);
    return cResult;
}

CNumDistribution CCalcQuorvelCore::Statistics(const CNumVector<double>& values,
                                              const CNumVector<unsigned char>& excluded)
{
    // Converts the flags and delegates, so both flag types follow the same length rule.
    return Statistics(values, ToBool(excluded));
}

CNumVector<double> CCalcQuorvel::TotalSolidsConcentration(const CNumVector<double>& p1,
                                                          const CNumVector<double>& p2) const
{
    // Depends only on the two densities, so it is evaluated once for the whole run.
    const bool fCan = CanCalculateTotalSolidsConc();
    return Each2(p1, p2, [this, fCan](double a, double b) {
        const double rho = Density(Volume(a, b));
        const double dDiff = m_dSolidsDensity - m_dLiquidDensity;
        if (!fCan || dDiff <= 0.0 || rho <= 0.0) return 0.0;
        // Mass percent of solids in a two-part mixture. Solids 2.5, liquid 1 and measured density
        // 1.25 give (1 - 0.8) * 2.5 / 1.5 * 100 = 33.3. A measured density below the liquid's
        // gives a negative value.
        return (1.0 - m_dLiquidDensity / rho) * m_dSolidsDensity / dDiff * 100.0;
    });
}

CNumVector<double> CCalcQuorvel::TotalPoreVolume(const CNumVector<double>& p1,
                                                 const CNumVector<double>& p2) const
{
    return Each2(p1, p2, [this](double a, double b) {
        const double rho = Density(Volume(a, b));
        const double dProduct = m_dEnvelopeDensity * rho;
        // Equals 1 / envelope density - 1 / rho, the pore volume per unit of mass: 1.25 and 2.5
        // give 1.25 / 3.125 = 0.4. The product test catches a missing envelope density and a
        // failed cycle together.
        return dProduct > 0.0 ? (rho - m_dEnvelopeDensity) / dProduct : 0.0;
    });
}

CNumVector<double> CCalcQuorvel::PercentPorosity(const CNumVector<double>& p1,
                                                 const CNumVector<double>& p2) const
{
    return Each2(p1, p2, [this](double a, double b) {
        const double v = Volume(a, b);
        const double rho = Density(v);
        // Share of the envelope volume that is pores: envelope density 1.25 against 2.5 gives 50.
        // An envelope density left at 0 would give 100 for each valid cycle, so it has to be set
        // first.
        return v > 0.0 && rho > 0.0 ? (1.0 - m_dEnvelopeDensity / rho) * 100.0 : 0.0;
    });
}
