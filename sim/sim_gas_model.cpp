#include "sim/sim_gas_model.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double cdKelvin = 273.15;
constexpr double cdStepS = static_cast<double>(CSimGasModel::cuiStepUs) * 1e-6;
constexpr int ciA = 0;
constexpr int ciB = 1;

}  // namespace

CSimGasModel::CSimGasModel(const SSimGasConfig& config)
    : m_sConfig(config), m_cRandom(config.m_uiSeed)
{
    OpenToAmbient();
}

void CSimGasModel::OpenToAmbient()
{
    for (int i = 0; i < 2; ++i) {
        m_adKelvin[i] = WallCelsius() + cdKelvin;
        m_adAmount[i] = m_sConfig.m_dAmbientPsia * (i == ciA ? VolumeA() : VolumeB()) / m_adKelvin[i];
    }
}

void CSimGasModel::SetSample(double cm3, int insert)
{
    if (cm3 == m_sConfig.m_dSampleVolume && insert == m_sConfig.m_iInsert) return;
    m_sConfig.m_dSampleVolume = cm3;
    m_sConfig.m_iInsert = insert;
    OpenToAmbient();
}

void CSimGasModel::SetVolumes(double cell, double expansion)
{
    const int insert = std::clamp(m_sConfig.m_iInsert, 0, 2);
    m_sConfig.m_adCellVolume[insert] = cell;
    m_sConfig.m_adExpansionVolume[insert] = expansion;
    OpenToAmbient();
}

void CSimGasModel::SetReversePlumbed(bool reversed)
{
    if (reversed == m_sConfig.m_fReversePlumbed) return;
    m_sConfig.m_fReversePlumbed = reversed;
    OpenToAmbient();
}

double CSimGasModel::WallCelsius() const
{
    return m_sConfig.m_dWallCelsius + m_sConfig.m_dDriftCelsiusPerHour * ElapsedS() / 3600.0;
}

double CSimGasModel::VolumeA() const
{
    const int insert = std::clamp(m_sConfig.m_iInsert, 0, 2);
    const double cell = std::max(m_sConfig.m_adCellVolume[insert] - m_sConfig.m_dSampleVolume, 1e-6);
    return m_sConfig.m_fReversePlumbed ? m_sConfig.m_adExpansionVolume[insert] : cell;
}

double CSimGasModel::VolumeB() const
{
    const int insert = std::clamp(m_sConfig.m_iInsert, 0, 2);
    const double cell = std::max(m_sConfig.m_adCellVolume[insert] - m_sConfig.m_dSampleVolume, 1e-6);
    return m_sConfig.m_fReversePlumbed ? cell : m_sConfig.m_adExpansionVolume[insert];
}

double CSimGasModel::Pressure(int i) const
{
    return m_adAmount[i] * m_adKelvin[i] / (i == ciA ? VolumeA() : VolumeB());
}

double CSimGasModel::GaugeA() const
{
    return Pressure(ciA) - m_sConfig.m_dAmbientPsia;
}

double CSimGasModel::GaugeB() const
{
    return Pressure(ciB) - m_sConfig.m_dAmbientPsia;
}

void CSimGasModel::Exchange(int i, int j, double reservoirPsia, double timeS, double openShare)
{
    const double wallK = WallCelsius() + cdKelvin;
    const double conductance = m_sConfig.m_dReferenceVolume / (wallK * timeS);
    const double volume[2] = {VolumeA(), VolumeB()};
    const double ki = m_adKelvin[i] / volume[i];
    const double kj = j < 0 ? 0.0 : m_adKelvin[j] / volume[j];
    const double pj = j < 0 ? reservoirPsia : Pressure(j);
    // The amount that would equalise the two pressures, and the share of it one step moves.
    const double equalising = (Pressure(i) - pj) / (ki + kj);
    double moved = equalising * (1.0 - std::exp(-conductance * (ki + kj) * cdStepS * openShare));
    const int from = moved > 0 ? i : j;
    const int to = moved > 0 ? j : i;
    moved = std::fabs(moved);
    const double gamma = m_sConfig.m_dGamma;
    // Most of the heat goes into the metal at once; the share that stays in the gas decays.
    const double share = m_sConfig.m_dHeatShare;
    const double inletK = from < 0 ? wallK : m_adKelvin[from];
    if (from >= 0) {
        // The gas left behind expands and cools.
        moved = std::min(moved, m_adAmount[from] * 0.5 / gamma);
        const double m = m_adAmount[from];
        const double adiabatic = m_adKelvin[from] * (m - gamma * moved) / (m - moved);
        m_adKelvin[from] += share * (adiabatic - m_adKelvin[from]);
        m_adAmount[from] = m - moved;
    }
    if (to >= 0) {
        // The gas that comes in brings its enthalpy and compresses what is there: it warms.
        const double m = m_adAmount[to];
        const double adiabatic = (m * m_adKelvin[to] + gamma * moved * inletK) / (m + moved);
        m_adKelvin[to] += share * (adiabatic - m_adKelvin[to]);
        m_adAmount[to] = m + moved;
    }
}

void CSimGasModel::Step(const double adOpenShare[4], double supplyPsig, double leakPerMinute)
{
    const double ambient = m_sConfig.m_dAmbientPsia;
    const double* s = adOpenShare;
    if (s[0] > 0) Exchange(ciA, -1, ambient + supplyPsig, m_sConfig.m_dFillTimeS, s[0]);
    if (s[1] > 0) Exchange(ciA, ciB, 0.0, m_sConfig.m_dExpansionTimeS, s[1]);
    if (s[3] > 0) Exchange(ciA, ciB, 0.0, m_sConfig.m_dBypassTimeS, s[3]);
    if (s[2] > 0) Exchange(ciB, -1, ambient, m_sConfig.m_dVentTimeS, s[2]);
    if (leakPerMinute > 0) {
        const double share = 1.0 - std::exp(-leakPerMinute / 60.0 * cdStepS);
        const double excess = (Pressure(ciA) - ambient) * VolumeA() / m_adKelvin[ciA];
        m_adAmount[ciA] -= excess * share;
    }
    ++m_ulSteps;
    const double wallK = WallCelsius() + cdKelvin;
    const double keep = std::exp(-cdStepS / m_sConfig.m_dHeatTimeS);
    for (double& kelvin : m_adKelvin) kelvin = wallK + (kelvin - wallK) * keep;
}

double CSimGasModel::Gaussian()
{
    // Box-Muller on the generator's own words, so that a seed gives the same series everywhere.
    const double u1 = (static_cast<double>(m_cRandom()) + 0.5) / 4294967296.0;
    const double u2 = (static_cast<double>(m_cRandom()) + 0.5) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

long CSimGasModel::ConvertPressure()
{
    double counts = GaugeA() / m_sConfig.m_dTransducerScale;
    if (m_sConfig.m_dPressureNoiseCounts > 0) counts += Gaussian() * m_sConfig.m_dPressureNoiseCounts;
    return m_sConfig.m_lTransducerOffset + std::lround(counts);
}

long CSimGasModel::ConvertTemperature()
{
    double counts = WallCelsius() / cdTemperatureScale;
    if (m_sConfig.m_dTemperatureNoiseCounts > 0) counts += Gaussian() * m_sConfig.m_dTemperatureNoiseCounts;
    return m_sConfig.m_lSensorOffset + std::lround(counts);
}
