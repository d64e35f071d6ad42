#pragma once
// The gas-expansion calculator: from the pressures before (P1) and after (P2) an expansion, the
// sample volume, and with the sample mass its density and specific gravity, for one cycle or a
// whole run. Plain classes without virtual operations; a vector result is one allocation.

#include "foundation/numdist.h"
#include "foundation/numvect.h"

double CelsiusToFahrenheit(double t);
// The asphalt volume correction to 60 degrees Fahrenheit at f degrees Fahrenheit.
double VolumeCorrection(double f);

// The density of water in g/cm3 at t degrees Celsius, from the table of 1 to 99 degrees;
// outside it the end segments are extended.
double WaterDensity(double t);

class CCalcQuorvelCore {
public:
    CCalcQuorvelCore() = default;
    CCalcQuorvelCore(double cellVolume, double expansionVolume, bool reversePlumbed,
                     double sampleMass, double cupVolume)
        : m_dCellVolume(cellVolume),
          m_dExpansionVolume(expansionVolume),
          m_fReversePlumbed(reversePlumbed),
          m_dSampleMass(sampleMass),
          m_dCupVolume(cupVolume)
    {
    }

    // The sample volume in cm3; 0 when P1 equals P2 or P2 is 0 (no expansion measured).
    double Volume(double p1, double p2) const;
    // Mass over volume, 0 for a volume of 0 or less.
    double Density(double volume) const;
    double SpecificGravity(double p1, double p2, double temperature) const;

    // Element-wise over the shortest argument.
    CNumVector<double> Volume(const CNumVector<double>& p1, const CNumVector<double>& p2) const;
    CNumVector<double> Density(const CNumVector<double>& p1, const CNumVector<double>& p2) const;
    CNumVector<double> SpecificGravity(const CNumVector<double>& p1, const CNumVector<double>& p2,
                                       const CNumVector<double>& temperature) const;

    double AsphaltVolume60F(double p1, double p2, double t) const;
    double AsphaltDensity60F(double p1, double p2, double t) const;
    double AsphaltSpecificGravity60F(double p1, double p2, double t) const;
    CNumVector<double> AsphaltVolume60F(const CNumVector<double>& p1, const CNumVector<double>& p2,
                                        const CNumVector<double>& t) const;
    CNumVector<double> AsphaltDensity60F(const CNumVector<double>& p1,
                                         const CNumVector<double>& p2,
                                         const CNumVector<double>& t) const;
    CNumVector<double> AsphaltSpecificGravity60F(const CNumVector<double>& p1,
                                                 const CNumVector<double>& p2,
                                                 const CNumVector<double>& t) const;

    // The values whose flag is false; over the common length when the flags are fewer.
    static CNumDistribution Statistics(const CNumVector<double>& values,
                                       const CNumVector<bool>& excluded);
    static CNumDistribution Statistics(const CNumVector<double>& values);
    static CNumDistribution Statistics(const CNumVector<double>& values,
                                       const CNumVector<unsigned char>& excluded);

    double m_dCellVolume = 0.0;
    double m_dExpansionVolume = 0.0;
    bool m_fReversePlumbed = false;
    double m_dSampleMass = 0.0;
    double m_dCupVolume = 0.0;
};

// The core with the densities of a porosity or slurry evaluation.
class CCalcQuorvel : public CCalcQuorvelCore {
public:
    using CCalcQuorvelCore::CCalcQuorvelCore;

    bool CanCalculateTotalSolidsConc() const { return m_dSolidsDensity > m_dLiquidDensity; }
    CNumVector<double> TotalSolidsConcentration(const CNumVector<double>& p1,
                                                const CNumVector<double>& p2) const;
    CNumVector<double> TotalPoreVolume(const CNumVector<double>& p1,
                                       const CNumVector<double>& p2) const;
    CNumVector<double> PercentPorosity(const CNumVector<double>& p1,
                                       const CNumVector<double>& p2) const;

    double m_dEnvelopeDensity = 0.0;
    double m_dSolidsDensity = 0.0;
    double m_dLiquidDensity = 0.0;
};
