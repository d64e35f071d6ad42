#pragma once
// One simulated analyzer unit, apart from the wire: its memory (kept in a file), its running
// state, its flash and boot-loader registers, its faults and its gas. Time is simulated and
// moves only through AdvanceTo.

#include "sim/sim_gas_model.h"
#include "sim/sim_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CSimFileWriter;

class CSimUnit {
public:
    static constexpr std::uint64_t cuiConversionUs = 20000;  // transducer conversion period
    static constexpr unsigned cuiAveraged = 32;              // conversions in the running mean
    static constexpr unsigned cuiFlashSize = 0x8800;          // program flash and the pages above it
    static constexpr unsigned cuiPageSize = 0x80;

    // memoryFile: where the unit keeps its memory (real path); empty keeps it in memory only.
    // A readable file there replaces the factory memory of the configuration.
    CSimUnit(int position, const SSimUnitConfig& config, const std::string& memoryFile);

    int Position() const { return m_iPosition; }
    // From now on the memory file goes to the writer's thread; none (the default): written at
    // once, before the change returns.
    void SetFileWriter(CSimFileWriter* writer) { m_pWriter = writer; }

    // Simulated time, moved on in fixed steps; readings are those of the last step.
    void AdvanceTo(std::uint64_t timeUs);
    std::uint64_t TimeUs() const { return m_ulTimeUs; }

    // A reset into the given mode: the running state starts afresh, the memory stays.
    void Reset(ESimMode mode);
    ESimMode Mode() const { return m_sVolatile.m_eMode; }
    // The application is running: application mode with an application loaded.
    bool IsApplicationRunning() const;

    const SSimNonVolatile& Memory() const { return m_sMemory; }
    // Replaces the memory and writes it to the file.
    void SetMemory(const SSimNonVolatile& memory);
    const SSimVolatile& State() const { return m_sVolatile; }
    // Where each valve stands, 1 open; a stuck valve differs from the state it was sent.
    const int* PhysicalValves() const { return m_aiPhysicalValves; }
    const SSimFaults& Faults() const { return m_sFaults; }
    void SetFaults(const SSimFaults& faults);
    CSimGasModel& Gas() { return m_cGas; }
    const CSimGasModel& Gas() const { return m_cGas; }

    // Application: the effect of each request of the chain protocol.
    void SetSerialNumber(const std::string& serialNumber);
    void SetConfiguration(int chamberVolume, int specialBits);
    void SetValves(const int aiValves[4]);
    void SetLEDs(char power, char busy);
    void StartOperation(const int aiStartValves[4], char operation, long parameter, const int aiEndValves[4]);
    void CancelOperation();
    void SetAveraging(bool on);
    void SetVolumeCalibration(int insert, float cell, float expansion, long cellTime, long expansionTime);
    void SetPressureOffset(long offset, long time);
    void SetPressureScale(float scale, long time);
    void SetTemperatureOffset(long offset, long time);
    void SetCalibration(const SSimCalibration& calibration);
    // The latest reading, averaged while averaging is on.
    long RawPressure() const;
    long RawTemperature() const { return m_lRawTemperature; }

    // Boot loader: registers, page erase and programming of single bytes.
    std::uint8_t Register(unsigned address) const { return m_abRegister[address & 0xFF]; }
    void SetRegister(unsigned address, std::uint8_t value) { m_abRegister[address & 0xFF] = value; }
    // The flash timing registers hold the values for the unit's crystal.
    bool IsFlashTimingSet() const;
    bool ErasePage(unsigned address);
    // False when the byte lies outside the flash or was not erased since it was last written.
    bool ProgramByte(unsigned address, std::uint8_t value);
    std::uint8_t FlashByte(unsigned address) const { return address < cuiFlashSize ? m_abFlash[address] : 0xFF; }
    // A load ended with its end record after every record was taken: the application is valid.
    void CompleteLoad();

    // Frames the unit took as addressed to it, oldest first (bounded).
    const std::vector<std::string>& ReceivedFrames() const { return m_aszReceived; }
    void RecordFrame(const std::string& frame);
    void ClearReceivedFrames() { m_aszReceived.clear(); }
    // What the boot loader took, oldest first (bounded): each command as written ("E",
    // "RWFB15", "RRFB", "CP0000", "M8000", "L"), then "loaded <n> records" when the end record
    // came, "refused record <i>" (0 first) when one failed its checks, and "stray record" for
    // each record that came outside a load.
    const std::vector<std::string>& BootCommands() const { return m_aszBoot; }
    void RecordBootCommand(const std::string& command);
    void ClearBootCommands() { m_aszBoot.clear(); }

private:
    void Step();
    // The valves move as commanded, unless stuck; the time each stands open counts to the step.
    void MoveValves();
    void Convert();
    void EndOperation();
    void SaveMemory() const;
    bool LoadMemory();

    int m_iPosition;
    std::string m_szMemoryFile;
    CSimFileWriter* m_pWriter = nullptr;
    SSimNonVolatile m_sMemory;
    SSimVolatile m_sVolatile;
    SSimFaults m_sFaults;
    CSimGasModel m_cGas;
    std::uint64_t m_ulTimeUs = 0;  // end of the last step
    std::uint64_t m_ulNowUs = 0;   // the time asked for, up to a step later
    int m_aiPhysicalValves[4] = {0, 0, 0, 0};
    std::uint64_t m_aulOpenUs[4] = {0, 0, 0, 0};   // open time in the running step so far
    std::uint64_t m_aulSinceUs[4] = {0, 0, 0, 0};  // when each valve last moved (or the step began)
    long m_lRawPressure = 0;
    long m_lRawTemperature = 0;
    std::array<long, cuiAveraged> m_alAverage{};
    unsigned m_uiAverageCount = 0;
    unsigned m_uiAverageNext = 0;
    std::array<std::uint8_t, 256> m_abRegister{};
    std::vector<std::uint8_t> m_abFlash;
    std::vector<bool> m_afWritable;  // erased and not written since
    std::vector<std::string> m_aszReceived;
    std::vector<std::string> m_aszBoot;
};
