/*
 * Runs one unit on simulated time: commands set the wanted valve positions, fixed steps pass the
 * open time of each valve to the gas model, and periodic conversions turn the gas state into raw
 * readings. Those readings and the step clock also end a running fill or purge. Two clocks are
 * kept, the end of the last step and the time last asked for, so a command between steps takes
 * effect at its own moment. Running state is lost at a reset, while each change to the persistent
 * memory is saved at once or handed to the file writer.
 */
#include "sim/sim_unit.h"

#include "platform/platform.h"
#include "sim/sim_file_writer.h"
#include "sim/sim_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// LoadMemory compares the whole first line with this text, so changing it makes existing memory
// files unreadable to the unit.
constexpr const char* cszMemoryHeader = "Simulated unit memory 1";
constexpr std::size_t cuiMaxFramesKept = 1000;
// Pages below this address hold the application; the pages above it up to 0x7FFF are the
// unit's own data and are never erased by a download.
constexpr unsigned cuiApplicationEnd = 0x7C00;

}  // namespace

CSimUnit::CSimUnit(int position, const SSimUnitConfig& config, const std::string& memoryFile)
    : m_iPosition(position),
      m_szMemoryFile(memoryFile),
      m_sMemory(config.m_sMemory),
      m_cGas(config.m_sGas),
      m_abFlash(cuiFlashSize, 0xFF),
      m_afWritable(cuiFlashSize, false)
{
    // A missing or refused file is replaced by the configured memory. Reset comes last because it
    // needs the gas model, and it gives the unit a first reading before any step has run.
    if (!LoadMemory()) SaveMemory();
    Reset(ESimMode::eApplication);
}

bool CSimUnit::IsApplicationRunning() const
{
    return m_sVolatile.m_eMode == ESimMode::eApplication && m_sMemory.m_fApplicationLoaded;
}

// Faults, gas, flash and both clocks carry on. With the commanded state cleared, MoveValves closes
// every valve that is not stuck, and Convert supplies a fresh reading, which also becomes the
// first entry of the new mean.
void CSimUnit::Reset(ESimMode mode)
{
    m_sVolatile = SSimVolatile{};
    m_sVolatile.m_eMode = mode;
    m_abRegister.fill(0);
    m_uiAverageCount = 0;
    MoveValves();
    Convert();
}

void CSimUnit::SetFaults(const SSimFaults& faults)
{
    m_sFaults = faults;
    // A valve newly stuck stays where it stands; one set free moves at once to its last commanded
    // position.
    MoveValves();
}

// Whole steps run first; the remainder, shorter than a step, only moves m_ulNowUs. A time earlier
// than the present one changes nothing.
void CSimUnit::AdvanceTo(std::uint64_t timeUs)
{
    while (m_ulTimeUs + CSimGasModel::cuiStepUs <= timeUs) Step();
    if (timeUs > m_ulNowUs) m_ulNowUs = timeUs;
}

void CSimUnit::MoveValves()
{
    for (int i = 0; i < 4; ++i) {
        const int target = m_sFaults.m_afValveStuck[i] ? m_aiPhysicalValves[i] : m_sVolatile.m_aiValves[i];
        if (target == m_aiPhysicalValves[i]) continue;
        // A closing valve banks its open time here. Opened and closed twice within a step, it adds
        // up both pulses, and Step collects the sum.
        if (m_aiPhysicalValves[i]) m_aulOpenUs[i] += m_ulNowUs - m_aulSinceUs[i];
        m_aiPhysicalValves[i] = target;
        m_aulSinceUs[i] = m_ulNowUs;
    }
}

void CSimUnit::Step()
{
    // A valve that stood open for part of the step lets gas through for that part only, so
    // that a short pulse of the fill valve tops up even between two steps.
    const std::uint64_t end = m_ulTimeUs + CSimGasModel::cuiStepUs;
    double share[4];
    for (int i = 0; i < 4; ++i) {
        // A valve still open adds the time since it last moved. Opened a quarter of a step before
        // the end, it gets a share of 0.25; open throughout, it gets 1.
        const std::uint64_t open = m_aulOpenUs[i] + (m_aiPhysicalValves[i] ? end - m_aulSinceUs[i] : 0);
        share[i] = std::min(1.0, static_cast<double>(open) / CSimGasModel::cuiStepUs);
        m_aulOpenUs[i] = 0;
        m_aulSinceUs[i] = end;
    }
    const SSimGasConfig& gas = m_cGas.Config();
    const double supply = m_sFaults.m_fSupplyLow ? m_sFaults.m_dLowSupplyPsig : gas.m_dSupplyPsig;
    m_cGas.Step(share, supply, m_sFaults.m_dLeakPerMinute);
    m_ulTimeUs = end;
    // Both clocks must move before Convert and EndOperation, because a valve closed by these is
    // timed by m_ulNowUs.
    m_ulNowUs = end;
    if (m_ulTimeUs % cuiConversionUs == 0) Convert();
    // A purge ends at the first step at or past its duration: 1500 ms means 1,500,000 us after the
    // start. A negative duration counts as zero, which keeps it from turning into a huge unsigned
    // number.
    const SSimOperation& op = m_sVolatile.m_sOperation;
    if (op.m_fRunning && op.m_cOperation == '1' &&
        m_ulTimeUs >= op.m_ulStartUs + static_cast<std::uint64_t>(op.m_lParameter > 0 ? op.m_lParameter : 0) * 1000u)
        EndOperation();
}

// The ring is filled even with averaging off. A fill is judged by the single raw conversion, not
// by the mean, so noise can end it early and the pressure can pass the target by up to one
// conversion period.
void CSimUnit::Convert()
{
    m_lRawPressure = m_cGas.ConvertPressure();
    m_lRawTemperature = m_cGas.ConvertTemperature();
    m_alAverage[m_uiAverageNext] = m_lRawPressure;
    m_uiAverageNext = (m_uiAverageNext + 1) % cuiAveraged;
    if (m_uiAverageCount < cuiAveraged) ++m_uiAverageCount;
    const SSimOperation& op = m_sVolatile.m_sOperation;
    if (op.m_fRunning && op.m_cOperation == '2' && m_lRawPressure >= op.m_lParameter) EndOperation();
}

long CSimUnit::RawPressure() const
{
    if (!m_sVolatile.m_fAveraging || m_uiAverageCount == 0) return m_lRawPressure;
    long long sum = 0;
    for (unsigned i = 0; i < m_uiAverageCount; ++i) {
        // Walks back from the newest entry; adding cuiAveraged keeps the unsigned index from
        // wrapping below zero. With the next slot at 2 and three entries, it reads slots 1, 0 and
        // 31.
        sum += m_alAverage[(m_uiAverageNext + cuiAveraged - 1 - i) % cuiAveraged];
    }
    const long long n = m_uiAverageCount;
    // Rounds to nearest with halves away from zero: 7 over 2 gives 4, and -7 over 2 gives -4. The
    // count is made signed first so that negative sums divide correctly.
    return static_cast<long>(sum >= 0 ? (sum + n / 2) / n : (sum - n / 2) / n);
}

void CSimUnit::EndOperation()
{
    SSimOperation& op = m_sVolatile.m_sOperation;
    SetValves(op.m_aiEndValves);
    op.m_fRunning = false;
    m_sVolatile.m_cStatus = 'I';
}

void CSimUnit::SetMemory(const SSimNonVolatile& memory)
{
    m_sMemory = memory;
    SaveMemory();
}

void CSimUnit::SetSerialNumber(const std::string& serialNumber)
{
    m_sMemory.m_szSerialNumber = serialNumber.substr(0, 4);
    SaveMemory();
}

void CSimUnit::SetConfiguration(int chamberVolume, int specialBits)
{
    m_sMemory.m_iChamberVolume = chamberVolume;
    m_sMemory.m_iSpecialBits = specialBits;
    SaveMemory();
}

void CSimUnit::SetValves(const int aiValves[4])
{
    for (int i = 0; i < 4; ++i) m_sVolatile.m_aiValves[i] = aiValves[i] ? 1 : 0;
    MoveValves();
}

void CSimUnit::SetLEDs(char power, char busy)
{
    m_sVolatile.m_cPowerLED = power;
    m_sVolatile.m_cBusyLED = busy;
}

// A new operation replaces a running one without applying the old end valves. Its start counts
// from the last completed step, and a fill already at its target still waits for the next
// conversion to end.
void CSimUnit::StartOperation(const int aiStartValves[4], char operation, long parameter,
                              const int aiEndValves[4])
{
    SetValves(aiStartValves);
    SSimOperation& op = m_sVolatile.m_sOperation;
    op.m_fRunning = true;
    op.m_cOperation = operation;
    op.m_lParameter = parameter;
    for (int i = 0; i < 4; ++i) op.m_aiEndValves[i] = aiEndValves[i] ? 1 : 0;
    op.m_ulStartUs = m_ulTimeUs;
    m_sVolatile.m_cStatus = 'A';
}

void CSimUnit::CancelOperation()
{
    // The valves stay where the operation had them; the controller closes what it needs.
    m_sVolatile.m_sOperation.m_fRunning = false;
    m_sVolatile.m_cStatus = 'I';
}

void CSimUnit::SetAveraging(bool on)
{
    // Only the change from off to on empties the mean; repeating the command keeps it. Until the
    // next conversion RawPressure falls back to the latest reading.
    if (on && !m_sVolatile.m_fAveraging) m_uiAverageCount = 0;
    m_sVolatile.m_fAveraging = on;
}

// The insert indexes the arrays directly and must be 0 to 2; the wire checks this before it calls.
void CSimUnit::SetVolumeCalibration(int insert, float cell, float expansion, long cellTime, long expansionTime)
{
    SSimCalibration& cal = m_sMemory.m_sCalibration;
    cal.m_aflCellVolume[insert] = cell;
    cal.m_aflExpansionVolume[insert] = expansion;
    cal.m_alCellVolumeTime[insert] = cellTime;
    cal.m_alExpansionVolumeTime[insert] = expansionTime;
    SaveMemory();
}

void CSimUnit::SetPressureOffset(long offset, long time)
{
    m_sMemory.m_sCalibration.m_lPressureOffset = offset;
    m_sMemory.m_sCalibration.m_lPressureOffsetTime = time;
    SaveMemory();
}

void CSimUnit::SetPressureScale(float scale, long time)
{
    m_sMemory.m_sCalibration.m_flPressureScale = scale;
    m_sMemory.m_sCalibration.m_lPressureScaleTime = time;
    SaveMemory();
}

void CSimUnit::SetTemperatureOffset(long offset, long time)
{
    m_sMemory.m_sCalibration.m_lTemperatureOffset = offset;
    m_sMemory.m_sCalibration.m_lTemperatureOffsetTime = time;
    SaveMemory();
}

void CSimUnit::SetCalibration(const SSimCalibration& calibration)
{
    m_sMemory.m_sCalibration = calibration;
    SaveMemory();
}

// 0x15 is 21, for 22 MHz; 0x56 and 0x65 together are 22117, for 22118 kHz.
bool CSimUnit::IsFlashTimingSet() const
{
    // 22,118,400 Hz: whole MHz less 1 in FB, whole kHz less 1 in FC (low) and FD (high).
    return m_abRegister[0xFB] == 0x15 && m_abRegister[0xFC] == 0x65 && m_abRegister[0xFD] == 0x56;
}

// The flash size is a whole number of pages, so an aligned address inside it has its whole page
// inside as well.
bool CSimUnit::ErasePage(unsigned address)
{
    if (address % cuiPageSize != 0 || address >= cuiFlashSize) return false;
    for (unsigned a = address; a < address + cuiPageSize; ++a) {
        m_abFlash[a] = 0xFF;
        m_afWritable[a] = true;
    }
    // The first application page erased marks the application as gone, and this is saved at once,
    // so a download broken off leaves the unit without one after a restart too. Pages from 0x7C00
    // to 0x7FFF leave the mark alone.
    if ((address < cuiApplicationEnd || address >= 0x8000) && m_sMemory.m_fApplicationLoaded) {
        m_sMemory.m_fApplicationLoaded = false;
        SaveMemory();
    }
    return true;
}

// Each erase allows one write per byte. A second write to the same address is refused even with
// the same value, and before the first erase nothing can be programmed.
bool CSimUnit::ProgramByte(unsigned address, std::uint8_t value)
{
    if (address >= cuiFlashSize || !m_afWritable[address]) return false;
    m_abFlash[address] = value;
    m_afWritable[address] = false;
    return true;
}

void CSimUnit::CompleteLoad()
{
    // The application the controller carries: this model, this version.
    m_sMemory.m_fApplicationLoaded = true;
    m_sMemory.m_szModel = "8537";
    m_sMemory.m_szVersion = "0.9";
    SaveMemory();
}

namespace {

void Keep(std::vector<std::string>& log, const std::string& entry)
{
    // Dropping a tenth at once spares moving the whole log for each new entry: at 1000 entries the
    // oldest 100 go, and the log then holds 901.
    if (log.size() >= cuiMaxFramesKept) log.erase(log.begin(), log.begin() + cuiMaxFramesKept / 10);
    log.push_back(entry);
}

}  // namespace

void CSimUnit::RecordFrame(const std::string& frame)
{
    Keep(m_aszReceived, frame);
}

void CSimUnit::RecordBootCommand(const std::string& command)
{
    Keep(m_aszBoot, command);
}

void CSimUnit::SaveMemory() const
{
    if (m_szMemoryFile.empty()) return;
    const SSimCalibration& c = m_sMemory.m_sCalibration;
    std::ostringstream out;
    out << cszMemoryHeader << "\n"
        << "serial=" << m_sMemory.m_szSerialNumber << "\n"
        << "chamber=" << m_sMemory.m_iChamberVolume << "\n"
        << "special=" << static_cast<char>(m_sMemory.m_iSpecialBits) << "\n"
        << "model=" << m_sMemory.m_szModel << "\n"
        << "version=" << m_sMemory.m_szVersion << "\n"
        << "loaded=" << (m_sMemory.m_fApplicationLoaded ? 1 : 0) << "\n"
        << "calibration=" << NSimText::FormatCalibration(c, true) << "\n";
    // Written beside and renamed, so that a simulator stopped half-way leaves the old memory.
    if (m_pWriter) {
        m_pWriter->Replace(m_szMemoryFile, out.str());
        return;
    }
    NPlatform::MakeParentDirectories(m_szMemoryFile);
    SimReplaceFile(m_szMemoryFile, out.str());
}

// Values are gathered in a copy, so a refused file leaves the configured memory untouched. Absent
// keys keep their configured values, except the calibration, which must be there and parse. Lines
// without an equals sign are skipped.
bool CSimUnit::LoadMemory()
{
    if (m_szMemoryFile.empty()) return false;
    std::ifstream file(m_szMemoryFile, std::ios::binary);
    std::string line;
    if (!std::getline(file, line) || line != cszMemoryHeader) return false;
    SSimNonVolatile memory = m_sMemory;
    bool haveCalibration = false;
    while (std::getline(file, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        long number = 0;
        // The order of the tests matters: text values are taken before the number check. An
        // unknown key passes if its value is a number and otherwise refuses the file.
        if (key == "serial") memory.m_szSerialNumber = value.substr(0, 4);
        else if (key == "model") memory.m_szModel = value;
        else if (key == "version") memory.m_szVersion = value;
        else if (key == "calibration") haveCalibration = NSimText::ParseCalibration(value, memory.m_sCalibration);
        else if (key == "special" && value.size() == 1) memory.m_iSpecialBits = static_cast<unsigned char>(value[0]);
        else if (!NSimText::ParseLong(value, number)) return false;
        else if (key == "chamber") memory.m_iChamberVolume = static_cast<int>(number);
        else if (key == "loaded") memory.m_fApplicationLoaded = number != 0;
    }
    if (!haveCalibration) return false;
    m_sMemory = memory;
    return true;
}
