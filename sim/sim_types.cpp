/*
 * Builds a factory configuration in which two records agree on the chamber: the volumes go in
 * double precision to the gas model and, as floats, to the calibration the unit reports. Plumbing
 * direction, supply and transducer range follow from the chamber size and the pressure flag. The
 * plumbing set here reaches the gas side alone; the special bits carry it once
 * SimSpecialBitsWithPlumbing is applied to them.
 */
#include "sim/sim_types.h"

namespace {

// The nominal volumes of a chamber size: the whole cell and its two inserts, and the expansion
// volume, half the cell.
void NominalVolumes(int chamber, double cell[3], double expansion[3])
{
    const double v = chamber;
    double inserts[2] = {v, v};
    // A size without its own entry keeps the whole cell volume for both inserts. Size 10 gives
    // cells of 10, 3.5 and 1.0 with 5 for each expansion volume.
    if (chamber == 1) inserts[0] = inserts[1] = 0.1;
    else if (chamber == 10) inserts[0] = 3.5, inserts[1] = 1.0;
    else if (chamber == 100) inserts[0] = 35, inserts[1] = 10;
    else if (chamber == 2000) inserts[0] = 1330, inserts[1] = 670;
    cell[0] = v;
    cell[1] = inserts[0];
    cell[2] = inserts[1];
    for (int i = 0; i < 3; ++i) expansion[i] = v * 0.5;
}

}  // namespace

SSimUnitConfig SimUnitConfig(int chamberVolume, const std::string& serialNumber, bool highPressure)
{
    SSimUnitConfig config;
    SSimNonVolatile& memory = config.m_sMemory;
    memory.m_szSerialNumber = serialNumber.substr(0, 4);
    memory.m_iChamberVolume = chamberVolume;
    memory.m_iSpecialBits = highPressure ? '8' : '0';
    SSimGasConfig& gas = config.m_sGas;
    NominalVolumes(chamberVolume, gas.m_adCellVolume, gas.m_adExpansionVolume);
    for (int i = 0; i < 3; ++i) {
        memory.m_sCalibration.m_aflCellVolume[i] = static_cast<float>(gas.m_adCellVolume[i]);
        memory.m_sCalibration.m_aflExpansionVolume[i] = static_cast<float>(gas.m_adExpansionVolume[i]);
    }
    // Small and large cells expand the other way round.
    gas.m_fReversePlumbed = chamberVolume < 10 || chamberVolume > 350;
    gas.m_dReferenceVolume = chamberVolume > 0 ? chamberVolume : 1;
    const double nominalScale = highPressure ? 3.2e-5 : 2.56e-6;
    memory.m_sCalibration.m_flPressureScale = static_cast<float>(nominalScale);
    // The true scale lies 0.15 % below the calibrated one, so readings converted with the stored
    // calibration differ slightly from the gas pressure.
    gas.m_dTransducerScale = nominalScale * 0.9985;
    gas.m_dSupplyPsig = highPressure ? 150.0 : 20.2;
    return config;
}

int SimSpecialBitsWithPlumbing(int specialBits, bool reversed)
{
    constexpr int ciReversed = 2;
    constexpr int ciDirectionKnown = 4;
    // For '8' and reversed, the mask 8 gains 4 and 2, which makes 14 and the character '>'.
    // Clearing the reversed bit first lets a unit go back to normal plumbing.
    const int options = (specialBits - '0') & 0x0F & ~ciReversed;
    return '0' + (options | ciDirectionKnown | (reversed ? ciReversed : 0));
}
