#pragma once
// The gas side of one simulated unit: the volume with the fill valve and the transducer (A) and
// the other one with the vent (B), joined by the expansion and the bypass valve. Ideal gas; the
// heat that a fill or an expansion puts into the gas flows to the wall with one time constant.
// Advanced in fixed steps, so that with noise off equal inputs give equal readings.

#include "sim/sim_types.h"

#include <cstdint>
#include <random>

class CSimGasModel {
public:
    static constexpr std::uint64_t cuiStepUs = 5000;
    static constexpr double cdTemperatureScale = 0.0003759;  // Celsius per sensor count

    explicit CSimGasModel(const SSimGasConfig& config);

    const SSimGasConfig& Config() const { return m_sConfig; }
    // The sample, the insert, the supply and the like may change while the unit runs.
    SSimGasConfig& Config() { return m_sConfig; }

    // Puts another sample (cm3) or insert (0 to 2) into the cell. Doing so opens the chamber:
    // unless both stay as they were, both volumes are left at ambient pressure and wall
    // temperature, as after the lid is put back.
    void SetSample(double cm3, int insert);
    // Other true volumes of the cell and the expansion with the insert in place now; the chamber
    // is opened for the change, as for a sample.
    void SetVolumes(double cell, double expansion);
    // Plumbs the unit the other way round (or back), which opens the chamber as well.
    void SetReversePlumbed(bool reversed);

    // One fixed step; each valve (fill, expansion, vent, bypass) stood open for the given share
    // of it.
    void Step(const double adOpenShare[4], double supplyPsig, double leakPerMinute);

    // Gauge pressures and gas temperatures of the two volumes.
    double GaugeA() const;
    double GaugeB() const;
    double GasKelvinA() const { return m_adKelvin[0]; }
    double WallCelsius() const;
    // Gas volumes as plumbed: A holds the transducer.
    double VolumeA() const;
    double VolumeB() const;

    // One conversion of the transducer and the temperature sensor, with noise when configured.
    long ConvertPressure();
    long ConvertTemperature();

    double ElapsedS() const { return static_cast<double>(m_ulSteps) * cuiStepUs * 1e-6; }

private:
    // Both volumes at ambient pressure and wall temperature.
    void OpenToAmbient();
    double Pressure(int i) const;  // absolute
    // Moves gas between volume i and j (j < 0: a reservoir at the given absolute pressure).
    void Exchange(int i, int j, double reservoirPsia, double timeS, double share);
    double Gaussian();

    SSimGasConfig m_sConfig;
    // Per volume: amount as p*V/T (psi cm3 per K) and gas temperature.
    double m_adAmount[2];
    double m_adKelvin[2];
    std::uint64_t m_ulSteps = 0;
    std::mt19937 m_cRandom;
};
