#pragma once
// Records of the simulated analyzer units: what a unit keeps across a power cycle, what it holds
// while it runs, the faults it can be told to show, and how it is built.

#include <cstdint>
#include <string>

// What a unit is running. A unit in application mode without a loaded application is dead: it
// neither answers nor relays.
enum class ESimMode { eApplication, eBootLoader, ePassThrough };

// The unit's own copy of its calibration: the 18 values that "SCD" sets and "GCD" reads.
struct SSimCalibration {
    long m_lPressureOffset = 635813;
    long m_lPressureOffsetTime = 0;
    float m_flPressureScale = 2.56e-6f;
    long m_lPressureScaleTime = 0;
    long m_lTemperatureOffset = 1427188;
    long m_lTemperatureOffsetTime = 0;
    float m_aflCellVolume[3] = {10.0f, 3.5f, 1.0f};
    float m_aflExpansionVolume[3] = {5.0f, 5.0f, 5.0f};
    long m_alCellVolumeTime[3] = {0, 0, 0};
    long m_alExpansionVolumeTime[3] = {0, 0, 0};

    bool operator==(const SSimCalibration&) const = default;
};

// Kept in the unit's memory file; survives a restart of the simulator.
struct SSimNonVolatile {
    std::string m_szSerialNumber = "0000";  // at most 4 characters; "0000" when never given one
    int m_iChamberVolume = 10;              // nominal cell volume, cm3
    int m_iSpecialBits = '0';               // '0' plus the option mask ('1', '2', '4', '8')
    SSimCalibration m_sCalibration;
    std::string m_szModel = "8537";
    std::string m_szVersion = "0.9";
    bool m_fApplicationLoaded = true;

    bool operator==(const SSimNonVolatile&) const = default;
};

// A running unit operation ("DOP").
struct SSimOperation {
    bool m_fRunning = false;
    char m_cOperation = 0;          // '1' purge, '2' fill
    long m_lParameter = 0;          // purge: duration in ms; fill: target in raw counts
    int m_aiEndValves[4] = {0, 0, 0, 0};
    std::uint64_t m_ulStartUs = 0;  // simulated time the operation started
};

// Lost at every reset of the unit.
struct SSimVolatile {
    ESimMode m_eMode = ESimMode::eApplication;
    char m_cStatus = 'I';              // 'I' idle, 'A' an operation runs
    int m_aiValves[4] = {0, 0, 0, 0};  // fill, expansion, vent, bypass; 1 = open (as commanded)
    char m_cPowerLED = '1';
    char m_cBusyLED = '0';
    bool m_fAveraging = false;
    SSimOperation m_sOperation;
};

// Where the boot loader fails when told to.
enum class ESimBootFault {
    eNone,
    eNoBanner,       // the carriage return gets a prompt without the banner
    eEcho,           // "E" is answered without its line end
    eRegisterWrite,  // register writes are answered without a line end
    eRegisterRead,   // register reads give a wrong value
    ePageErase,      // the page at m_uiBootFaultPage does not erase
    eMassErase,      // "M8000" fails
    eRecord,         // record number m_uiBootFaultRecord (0 first) is refused
    eNoFinalT        // the end record is not acknowledged
};

// Faults of one unit, changeable while it runs. The defaults are a healthy unit.
struct SSimFaults {
    bool m_fSilent = false;          // the application answers no get (sets still apply)
    unsigned m_uiReplyDelayMs = 0;   // each reply leaves this much later
    bool m_fGarbled = false;         // replies carry mangled command letters
    bool m_fWrongAddress = false;    // replies carry the address digit of the next position
    bool m_fNoInterconnectAck = false;  // first unit only: "1" and "2" are not acknowledged
    ESimBootFault m_eBootFault = ESimBootFault::eNone;
    unsigned m_uiBootFaultPage = 0;     // page address for ePageErase
    unsigned m_uiBootFaultRecord = 0;   // record index for eRecord
    double m_dLeakPerMinute = 0.0;      // fraction of the gauge pressure the filled side loses per minute
    bool m_fSupplyLow = false;          // the supply stands at m_dLowSupplyPsig instead
    double m_dLowSupplyPsig = 10.0;
    bool m_afValveStuck[4] = {false, false, false, false};  // stays where it was when it stuck
    bool m_fValvesReadWhereTheyStand = false;  // a get of the valves shows a stuck one as it stands
};

// The gas side of one unit. Pressures in psi, volumes in cm3, times in seconds.
struct SSimGasConfig {
    // Cell and expansion volume with each chamber insert in place; the sample sits in the cell.
    double m_adCellVolume[3] = {10.0, 3.5, 1.0};
    double m_adExpansionVolume[3] = {5.0, 5.0, 5.0};
    int m_iInsert = 0;
    double m_dSampleVolume = 0.0;
    // Reversed: the fill valve and the transducer sit on the expansion volume, the vent on the cell.
    bool m_fReversePlumbed = false;
    double m_dSupplyPsig = 20.2;       // regulated supply, gauge
    double m_dAmbientPsia = 14.696;
    double m_dWallCelsius = 25.0;
    double m_dDriftCelsiusPerHour = 0.0;
    double m_dHeatShare = 0.06;        // of the heat of compression or expansion, what stays in the gas
    double m_dHeatTimeS = 2.5;         // gas to wall temperature
    // Flow time constants of the valves for a volume of m_dReferenceVolume.
    double m_dReferenceVolume = 10.0;
    double m_dFillTimeS = 1.2;
    double m_dExpansionTimeS = 0.4;
    double m_dVentTimeS = 0.4;
    double m_dBypassTimeS = 0.1;
    double m_dGamma = 5.0 / 3.0;       // helium
    // The unit's own transducer: raw = offset + gauge pressure / scale.
    long m_lTransducerOffset = 636100;
    double m_dTransducerScale = 2.56e-6 * 0.9985;
    // The temperature sensor: raw = offset + Celsius / 0.0003759.
    long m_lSensorOffset = 1427173;
    double m_dPressureNoiseCounts = 0.0;     // standard deviation of each conversion
    double m_dTemperatureNoiseCounts = 0.0;
    unsigned m_uiSeed = 1;
};

// One unit of the chain as it comes from the factory. Its memory file, once written, wins over
// m_sMemory at the next start.
struct SSimUnitConfig {
    SSimNonVolatile m_sMemory;
    SSimGasConfig m_sGas;
};

// A unit of the given chamber size with nominal volumes, the plumbing direction of that size,
// and a transducer of the standard or the high-pressure range.
SSimUnitConfig SimUnitConfig(int chamberVolume = 10, const std::string& serialNumber = "0000",
                             bool highPressure = false);

// The special-bits character ('0' plus the option mask) with the plumbing direction known and
// reversed or not; the other options kept.
int SimSpecialBitsWithPlumbing(int specialBits, bool reversed);

// Options of the whole simulated chain.
struct SSimOptions {
    bool m_fPacing = false;   // every byte takes its 19200-baud line time (10 bits) on every link
    bool m_fNoise = false;    // conversion noise and temperature drift
    double m_dTimeScale = 1.0;  // simulated seconds per real second (the line's time stays real)
};
