/*
 * Presents one analyzer unit to the rest of the program without touching the serial line. Orders
 * leave as coded messages through a pipe, and readings and states come back through a status block
 * shared with the chain process and guarded by its semaphore. The object keeps its own copy of
 * serial number, configuration and calibration, filled by ReadCalibrationFile from disk or by
 * LoadAMCalibration from the block. The setters change that copy first, then pass it to
 * WriteCalibrationFile for the block and the file, and then send the message. Waiting methods poll
 * the block until it shows the wanted state.
 */
#include "frame/am_control.h"

#include "foundation/filesystem.h"
#include "foundation/timer.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const cszModel = "8537";
// Appended to the calibration file's own name: longer than any serial number, so no unit's
// file can be named like this, and one per slot, so that two slots never share one.
const char* const cszPartialSuffix = ".partial-";
// Pressure per raw count. The high pressure value below is 12.5 times as large.
constexpr float cflNominalScale = 2.56e-6f;
constexpr float cflNominalHighPressureScale = 3.2e-5f;
// The low four bits hold the options. The two bits of ciCharacterBits turn them into a printable
// character: options 5 become 0x35, the character '5'.
constexpr int ciOptionMask = 0x0F;
constexpr int ciCharacterBits = 0x30;
constexpr unsigned cuiSerialLength = 4;
// The 4 bytes of the code and the largest payload. A payload type larger than the calibration
// record would be dropped by Write until this grows with it.
constexpr unsigned cuiMaxMessage = 4 + sizeof(SCalibrationData);

// The block's semaphore for one scope.
class CStatusLock {
public:
    // A method that holds the lock calls none that takes it again: LoadAMCalibration leaves its
    // locked scope before it calls WriteCalibrationFile. Keep it so, or the second Obtain may wait
    // for the first.
    explicit CStatusLock(SAMStatus& status) : m_rStatus(status) { m_rStatus.m_cSemaphore.Obtain(); }
    ~CStatusLock() { m_rStatus.m_cSemaphore.Release(); }
    // A copy would release the semaphore a second time.
    CStatusLock(const CStatusLock&) = delete;
    CStatusLock& operator=(const CStatusLock&) = delete;

private:
    SAMStatus& m_rStatus;
};

std::int32_t Now()
{
    return static_cast<std::int32_t>(NPlatform::WallTime());
}

bool IsInsert(int insert)
{
    // The calibration record has three entries per volume array, so this check guards their index.
    return insert >= 0 && insert <= 2;
}

bool IsValve(EValve valve)
{
    return valve >= eValveFill && valve <= eValveBypass;
}

// Up to size bytes; fewer only at the end of the file or on an error.
std::size_t ReadAll(int fd, char* data, std::size_t size)
{
    std::size_t count = 0;
    while (count < size) {
        const ssize_t got = ::read(fd, data + count, size - count);
        // A signal that interrupts the read is no error, so the read is repeated. A read may also
        // deliver only part, which is why the loop adds up until size is reached.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        count += static_cast<std::size_t>(got);
    }
    return count;
}

// The file's bytes: chamber volume, special bits, calibration.
struct SCalibrationFile {
    // Written and read as raw bytes, so the order and the types of these fields are the file
    // format.
    std::int32_t m_iChamberVolume;
    std::int32_t m_iSpecialBits;
    SCalibrationData m_sCalibration;
};
// Stops the build when a change to the record would move or resize the fields, since files already
// on disk could then no longer be read.
static_assert(sizeof(SCalibrationFile) == CAMControl::cuiCalibrationFileSize);
static_assert(offsetof(SCalibrationFile, m_sCalibration) == 8);

}  // namespace

void CAMControlBase::SetSampleVolume(float) {}

void CAMControlBase::SetVolumeCalibration(int, float, float) {}

// The slot counts from 0, while GetUnitNumber and the file names use slot + 1. The status block is
// held by reference and must outlive this object.
CAMControl::CAMControl(int slot, int pipe, SAMStatus& status)
    : m_iSlot(slot), m_iPipe(pipe), m_rStatus(status)
{
}

CAMControl::~CAMControl() = default;

// Sending

void CAMControl::Write(Command::ECommand code)
{
    Write(code, nullptr, 0);
}

// A message of at most 88 bytes in one write is never split in a pipe, so the reader can never
// take a payload's bytes for the next code.
void CAMControl::Write(Command::ECommand code, const char* payload, unsigned size)
{
    char message[cuiMaxMessage];
    // A payload that does not fit beside the code is not sent at all, because half a message would
    // put the reader out of step.
    if (size > sizeof message - sizeof code) return;
    // The code travels as 4 bytes and the payload follows without a length: a chamber volume makes
    // 8 bytes, a single character 5. The reader has to know the size from the code.
    const std::int32_t value = code;
    std::memcpy(message, &value, sizeof value);
    if (size > 0) std::memcpy(message + sizeof value, payload, size);
    WriteDescriptor(m_iPipe, message, sizeof value + size);
}

void CAMControl::Write(Command::ECommand code, const SCalibrationData& value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, const SOperation& value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, const SVolumeCalibration& value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, const SValveOp& value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

// The argument's type picks the overload and with it the payload's size. Callers cast to
// std::int32_t for that reason.
void CAMControl::Write(Command::ECommand code, std::int32_t value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, float value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, unsigned value)
{
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, ELEDState value)
{
    // The enumeration is based on int, so 4 bytes go out although the values are character codes.
    Write(code, reinterpret_cast<const char*>(&value), sizeof value);
}

void CAMControl::Write(Command::ECommand code, char value)
{
    Write(code, &value, 1);
}

void CAMControl::Write(Command::ECommand code, bool value)
{
    // Sent as one byte of 0 or 1, whatever size bool has.
    const char byte = value ? 1 : 0;
    Write(code, &byte, 1);
}

// Presence and identity

bool CAMControl::IsPresent() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_iState == eAMPresent;
}

bool CAMControl::IsAnswering() const
{
    // One missed poll is tolerated; from the second on the unit counts as not answering.
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_iMissedPolls < 2;
}

std::uint32_t CAMControl::GetPressureReadings() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_uiPressureReadings;
}

int CAMControl::GetUnitNumber() const
{
    return m_iSlot + 1;
}

std::string CAMControl::GetSerialNumber(bool fromUnit) const
{
    // The object's own number needs no lock. The one in the block is what the unit reported; it is
    // copied under the lock, with the length bounded in case no terminator is there.
    if (!fromUnit) return m_szSerialNumber;
    CStatusLock lock(m_rStatus);
    return std::string(m_rStatus.m_szSerialNumber,
                       ::strnlen(m_rStatus.m_szSerialNumber, sizeof m_rStatus.m_szSerialNumber - 1));
}

void CAMControl::SetSerialNumber(const std::string& serialNumber)
{
    // Exactly four characters: "AB" becomes "AB" and two blanks, and "ABCDE" becomes "ABCD".
    m_szSerialNumber = serialNumber.substr(0, cuiSerialLength);
    m_szSerialNumber.resize(cuiSerialLength, ' ');
    // The path is built from the serial number, so this must come after the change: the present
    // calibration is then filed under the new number.
    WriteCalibrationFile();
    char payload[cuiSerialLength + 1] = {};
    std::memcpy(payload, m_szSerialNumber.data(), cuiSerialLength);
    Write(Command::eSetSerialNumber, payload, sizeof payload);
}

void CAMControl::SetSerialNumberQuery(const std::string& serialNumber)
{
    // The text is in place before the flag that announces it. The bytes are zeroed first and the
    // copy leaves the last one alone, so the text stays terminated.
    char* query = m_rStatus.m_szSerialNumberQuery;
    std::memset(query, 0, sizeof m_rStatus.m_szSerialNumberQuery);
    serialNumber.copy(query, sizeof m_rStatus.m_szSerialNumberQuery - 1);
    m_rStatus.m_fQueryPosted = 1;
}

void CAMControl::UnsetSerialNumberQuery()
{
    m_rStatus.m_fQueryPosted = 0;
}

// Configuration

int CAMControl::GetChamberVolume() const
{
    return m_iChamberVolume;
}

void CAMControl::SetChamberVolume(int volume)
{
    m_iChamberVolume = volume;
    WriteCalibrationFile();
    Write(Command::eSetChamberVolume, static_cast<std::int32_t>(volume));
}

int CAMControl::GetSpecialBits() const
{
    // Takes the character bits off: the stored '5', 0x35, gives 5.
    return m_iSpecialBits & ~ciCharacterBits;
}

bool CAMControl::GetSpecialOption(ESpecialOption option) const
{
    // An option counts as set only when all of its bits are. The mask drops what lies above the
    // four option bits.
    const int bits = option & ciOptionMask;
    return (m_iSpecialBits & bits) == bits;
}

int CAMControl::SetSpecialBits(ESpecialOption option, bool on) const
{
    // Only works out the new value; ChangeSpecialBits stores and sends it. From '1', 0x31, turning
    // on the option with bit 4 gives 0x35, and turning off bit 1 gives 0x30.
    const int bits = option & ciOptionMask;
    return ((on ? m_iSpecialBits | bits : m_iSpecialBits & ~bits) | ciCharacterBits);
}

void CAMControl::ChangeSpecialBits(int bits)
{
    m_iSpecialBits = bits;
    WriteCalibrationFile();
    Write(Command::eSetSpecialOption, static_cast<std::int32_t>(bits));
}

bool CAMControl::IsTemperatureControl() const
{
    return GetSpecialOption(eTemperatureControl);
}

void CAMControl::SetTemperatureControl(bool on)
{
    ChangeSpecialBits(SetSpecialBits(eTemperatureControl, on));
}

int CAMControl::IsReversePlumbed() const
{
    // Three answers, so the result must not be used as a bool: 2 means the direction has not been
    // set, 1 reversed, 0 normal.
    if (!GetSpecialOption(ePlumbingDirectionKnown)) return 2;
    return GetSpecialOption(eReversePlumbed) ? 1 : 0;
}

void CAMControl::SetReversePlumbed(bool reversed)
{
    // The bit that marks the direction as known goes in with the same change, for either
    // direction, so IsReversePlumbed no longer gives 2.
    ChangeSpecialBits(SetSpecialBits(eReversePlumbed, reversed) | (ePlumbingDirectionKnown & ciOptionMask));
}

bool CAMControl::IsHighPressure() const
{
    return GetSpecialOption(eHighPressure);
}

// Only the option changes here. The stored pressure scale stays as it is until
// ResetPressureCalibration or a new calibration, which both use the nominal scale that belongs to
// the option.
void CAMControl::SetHighPressure(bool on)
{
    ChangeSpecialBits(SetSpecialBits(eHighPressure, on));
}

// Lamps

ELEDState CAMControl::GetPowerLEDState() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_ePowerLED;
}

void CAMControl::SetPowerLEDState(ELEDState state)
{
    // Nothing is sent when the block already shows the state, so repeated calls put no needless
    // messages into the pipe.
    if (GetPowerLEDState() != state) Write(Command::eSetPowerLEDState, state);
}

ELEDState CAMControl::GetBusyLEDState() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_eBusyLED;
}

void CAMControl::SetBusyLEDState(ELEDState state)
{
    if (GetBusyLEDState() != state) Write(Command::eSetBusyLEDState, state);
}

// Readings: the differences in 64 bits, so that no raw count from the unit overflows them.

float CAMControl::GetPressure(bool) const
{
    CStatusLock lock(m_rStatus);
    // The raw count comes from the block, offset and scale from the object's copy. Raw 1100000
    // with offset 1000000 and scale 2.56e-6 is 100000 counts, or 0.256.
    const long long counts = static_cast<long long>(m_rStatus.m_lRawPressure) - m_sCalibration.m_lPressureOffset;
    const float pressure = static_cast<float>(counts) * m_sCalibration.m_flPressureScale;
    // The result is also left in the block for its other readers. A const method can do this
    // because m_rStatus is a reference.
    m_rStatus.m_flPressure = pressure;
    return pressure;
}

float CAMControl::GetTemperature() const
{
    CStatusLock lock(m_rStatus);
    const long long counts =
        static_cast<long long>(m_rStatus.m_lRawTemperature) - m_sCalibration.m_lTemperatureOffset;
    // The scale is a constant: calibrating the temperature moves the offset alone.
    const float temperature = static_cast<float>(counts) * cflTemperatureScale;
    m_rStatus.m_flTemperature = temperature;
    return temperature;
}

// Valves

EValveState CAMControl::GetValveState(EValve valve) const
{
    // Checked before the value is used as an index. An unknown valve reads as closed, so IsClosed
    // is true for it.
    if (!IsValve(valve)) return eValveClosed;
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_aeValves[valve];
}

bool CAMControl::IsValveState(EValve valve, EValveState state) const
{
    return GetValveState(valve) == state;
}

bool CAMControl::IsOpen(EValve valve) const
{
    return IsValveState(valve, eValveOpen);
}

bool CAMControl::IsClosed(EValve valve) const
{
    return IsValveState(valve, eValveClosed);
}

// The message goes out in either case. With wait the caller is held until the block shows the
// state, and there is no time limit.
void CAMControl::ActuateValve(SValveOp& op, bool wait)
{
    Write(Command::eSetValve, op);
    // A valve the unit does not have never shows the state: no wait for it.
    if (!wait || !IsValve(op.m_eValve)) return;
    while (!IsValveState(op.m_eValve, op.m_eState)) Wait();
}

void CAMControl::OpenValve(EValve valve, bool wait)
{
    SValveOp op{valve, eValveOpen};
    ActuateValve(op, wait);
}

void CAMControl::CloseValve(EValve valve, bool wait)
{
    SValveOp op{valve, eValveClosed};
    ActuateValve(op, wait);
}

void CAMControl::SetValves(EValveState fill, EValveState expansion, EValveState vent, EValveState bypass,
                           bool wait)
{
    Write(Command::eSetValves, EValvesToChar(fill, expansion, vent, bypass));
    if (!wait) return;
    // In the order of EValve, which is also the order of m_aeValves in the block.
    const EValveState wanted[4] = {fill, expansion, vent, bypass};
    for (;;) {
        {
            // All four states are compared under one lock, so they belong to the same moment. The
            // lock ends before Wait, or the chain process could not post the new states.
            CStatusLock lock(m_rStatus);
            if (std::equal(wanted, wanted + 4, m_rStatus.m_aeValves)) return;
        }
        Wait();
    }
}

void CAMControl::Wait() const
{
    CTimer::SleepFor(0.01);
}

// Operations

void CAMControl::DoOperation(const SOperation& operation, bool wait)
{
    {
        // The flag must be set before the message goes. Otherwise IsOperationFinished could find
        // the idle status from before, with nothing queued, and the wait would end before the
        // operation had begun.
        CStatusLock lock(m_rStatus);
        m_rStatus.m_fOperationQueued = 1;
    }
    Write(Command::eDoOperation, operation);
    if (!wait) return;
    while (!IsOperationFinished()) Wait();
}

void CAMControl::AveragePressures(bool on)
{
    Write(Command::eAveragePressures, on);
}

bool CAMControl::IsIdle() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_iStatus == eStatusIdle;
}

bool CAMControl::IsActive() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_iStatus == eStatusActive;
}

bool CAMControl::IsOperationQueued() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_fOperationQueued != 0;
}

// Both fields in one look: the chain process changes them one after the other.
bool CAMControl::IsOperationFinished() const
{
    CStatusLock lock(m_rStatus);
    return m_rStatus.m_fOperationQueued == 0 && m_rStatus.m_iStatus == eStatusIdle;
}

void CAMControl::CancelOperation()
{
    Write(Command::eCancelOperation);
}

SAMStatus& CAMControl::GetStatus() const
{
    // Hands out the block itself without its semaphore: the caller has to take that around each
    // access.
    return m_rStatus;
}

// Calibration

float CAMControl::GetNominalPressureScale() const
{
    return IsHighPressure() ? cflNominalHighPressureScale : cflNominalScale;
}

bool CAMControl::IsCalibrationGood(const SCalibrationData& c) const
{
    // The comparison with 0 below already refuses a NaN scale, but infinity would pass it, hence
    // this test. Volumes only have to be finite, and their times are not looked at.
    bool finite = std::isfinite(c.m_flPressureScale);
    for (int i = 0; i < 3; ++i) {
        finite = finite && std::isfinite(c.m_aflCellVolume[i]) && std::isfinite(c.m_aflExpansionVolume[i]);
    }
    // A time of 0 is allowed, because the reset methods store it for values that were never
    // calibrated. The offsets must be above 0.
    return finite && c.m_lPressureOffset > 0 && c.m_lPressureOffsetTime >= 0 && c.m_flPressureScale > 0.0f &&
           c.m_lPressureScaleTime >= 0 && c.m_lTemperatureOffset > 0 && c.m_lTemperatureOffsetTime >= 0;
}

std::string CAMControl::CalibrationFilePath() const
{
    // An empty path means that there is no file, and callers test for it. Blanks are trimmed only
    // for this test: PathTo gets the number with its blanks.
    if (TrimSpaces(m_szSerialNumber).empty()) return std::string();
    return CCalibrationDirectory(cszModel, m_iSlot + 1).PathTo(m_szSerialNumber);
}

// The new file is complete on disk before it replaces the old one, so that a crash leaves one
// or the other, never a part.
bool CAMControl::WriteCalibrationFile()
{
    {
        // The block gets the new values before the serial number is looked at, so it is up to date
        // even when no file can be written. The setters send their message whatever the result of
        // this method.
        CStatusLock lock(m_rStatus);
        m_rStatus.m_iChamberVolume = m_iChamberVolume;
        m_rStatus.m_iSpecialBits = m_iSpecialBits;
        m_rStatus.m_sCalibration = m_sCalibration;
    }
    const std::string path = CalibrationFilePath();
    if (path.empty()) return false;
    // Each slot's process writes its own files: the slot's number keeps the temporaries apart.
    SReplacementOptions options;
    // Slot 0 uses ".partial-1".
    options.m_szTemporarySuffix = cszPartialSuffix + std::to_string(m_iSlot + 1);
    options.m_iMode = 0644;
    const SCalibrationFile file{m_iChamberVolume, m_iSpecialBits, m_sCalibration};
    return ReplaceFileWhole(path, std::string(reinterpret_cast<const char*>(&file), sizeof file), options);
}

bool CAMControl::ReadCalibrationFile(const std::string& serialNumber)
{
    // Taken over before the file is looked for and kept when this method fails, so a later
    // WriteCalibrationFile creates the file under this number.
    m_szSerialNumber = serialNumber;
    const std::string path = CalibrationFilePath();
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    SCalibrationFile file{};
    const std::size_t count = ReadAll(fd, reinterpret_cast<char*>(&file), sizeof file);
    ::close(fd);
    // A short file or an implausible record is refused before any of it is copied, and the object
    // keeps the values it had.
    if (count != sizeof file || !IsCalibrationGood(file.m_sCalibration)) return false;
    m_iChamberVolume = file.m_iChamberVolume;
    m_iSpecialBits = file.m_iSpecialBits;
    m_sCalibration = file.m_sCalibration;
    // The file takes precedence over what the unit holds, so all three parts are sent to it.
    Write(Command::eSetChamberVolume, static_cast<std::int32_t>(m_iChamberVolume));
    Write(Command::eSetSpecialOption, static_cast<std::int32_t>(m_iSpecialBits));
    Write(Command::eSetCalibrationData, m_sCalibration);
    return true;
}

bool CAMControl::LoadAMCalibration()
{
    {
        CStatusLock lock(m_rStatus);
        // The opposite way to ReadCalibrationFile: the unit's own values are taken over and filed,
        // and nothing is sent back. The test comes first, so a refusal changes no member, and the
        // single lock keeps the copied values consistent.
        if (!IsCalibrationGood(m_rStatus.m_sCalibration)) return false;
        m_szSerialNumber.assign(m_rStatus.m_szSerialNumber,
                                ::strnlen(m_rStatus.m_szSerialNumber, sizeof m_rStatus.m_szSerialNumber - 1));
        m_iChamberVolume = m_rStatus.m_iChamberVolume;
        m_iSpecialBits = m_rStatus.m_iSpecialBits;
        m_sCalibration = m_rStatus.m_sCalibration;
    }
    // A blank serial number names no file: the unit then runs on its own copy, unfiled.
    return WriteCalibrationFile() || CalibrationFilePath().empty();
}

bool CAMControl::SetCalibrationData(const SCalibrationData& calibration)
{
    // A refused record changes neither the object nor the file, and nothing is sent.
    if (!IsCalibrationGood(calibration)) return false;
    m_sCalibration = calibration;
    WriteCalibrationFile();
    Write(Command::eSetCalibrationData, m_sCalibration);
    return true;
}

void CAMControl::ResetPressureCalibration()
{
    m_sCalibration.m_lPressureOffset = clDefaultPressureOffset;
    m_sCalibration.m_lPressureOffsetTime = 0;
    // Depends on the high pressure option, which therefore has to be right before the reset.
    m_sCalibration.m_flPressureScale = GetNominalPressureScale();
    m_sCalibration.m_lPressureScaleTime = 0;
    WriteCalibrationFile();
    Write(Command::eSetCalibrationData, m_sCalibration);
}

void CAMControl::ResetTemperatureCalibration()
{
    m_sCalibration.m_lTemperatureOffset = clDefaultTemperatureOffset;
    m_sCalibration.m_lTemperatureOffsetTime = 0;
    WriteCalibrationFile();
    Write(Command::eSetCalibrationData, m_sCalibration);
}

bool CAMControl::ZeroPressureGauge(bool send)
{
    std::int32_t raw;
    {
        CStatusLock lock(m_rStatus);
        raw = m_rStatus.m_lRawPressure;
    }
    if (raw < clLowestZeroCounts) return false;
    // The present reading becomes the zero point, so GetPressure gives 0 for this raw count from
    // now on.
    m_sCalibration.m_lPressureOffset = raw;
    m_sCalibration.m_lPressureOffsetTime = Now();
    WriteCalibrationFile();
    // Without send the object, the block and the file change, but the unit is not told.
    if (send) Write(Command::eZeroPressureGauge, raw);
    return true;
}

bool CAMControl::CalibratePressure(float psig)
{
    std::int32_t raw;
    {
        CStatusLock lock(m_rStatus);
        raw = m_rStatus.m_lRawPressure;
    }
    // The offset must be right first, so zeroing comes before this. With offset 1000000, raw
    // 11000000 and 25.6 psig the count is 10000000 and the scale 2.56e-6.
    const long long counts = static_cast<long long>(raw) - m_sCalibration.m_lPressureOffset;
    const float scale = psig / static_cast<float>(counts);
    const float nominal = GetNominalPressureScale();
    // A reading equal to the offset divides by 0 and gives infinity or NaN, refused here. The
    // limits are factors of the nominal scale, so they fit both pressure ranges.
    if (!std::isfinite(scale) || !(scale >= cflLowestScaleFactor * nominal) ||
        !(scale <= cflHighestScaleFactor * nominal)) {
        return false;
    }
    m_sCalibration.m_flPressureScale = scale;
    m_sCalibration.m_lPressureScaleTime = Now();
    WriteCalibrationFile();
    Write(Command::eCalibratePressure, scale);
    return true;
}

// A temperature that gives no whole count, or an offset that no plausible record holds, is
// refused: it would be filed and sent, and the next start would refuse the whole record.
bool CAMControl::CalibrateTemperature(float celsius)
{
    if (!std::isfinite(celsius)) return false;
    const float quotient = celsius / cflTemperatureScale;
    if (!(std::fabs(quotient) < 2147483648.0f)) return false;
    const long long counts = static_cast<long long>(quotient);
    std::int32_t raw;
    {
        CStatusLock lock(m_rStatus);
        raw = m_rStatus.m_lRawTemperature;
    }
    // Chosen so that GetTemperature, which multiplies raw minus offset by the scale, returns the
    // given temperature. The cast above drops the fraction, so the result can be off by up to one
    // count.
    const long long offset = static_cast<long long>(raw) - counts;
    if (offset <= 0 || offset > INT32_MAX) return false;
    m_sCalibration.m_lTemperatureOffset = static_cast<std::int32_t>(offset);
    m_sCalibration.m_lTemperatureOffsetTime = Now();
    WriteCalibrationFile();
    Write(Command::eCalibrateTemperature, m_sCalibration.m_lTemperatureOffset);
    return true;
}

void CAMControl::SetVolumeCalibration(int insert, float cellVolume, float expansionVolume)
{
    if (!IsInsert(insert)) return;
    // Read once, so that both volumes of the insert carry the same time.
    const std::int32_t now = Now();
    m_sCalibration.m_aflCellVolume[insert] = cellVolume;
    m_sCalibration.m_alCellVolumeTime[insert] = now;
    m_sCalibration.m_aflExpansionVolume[insert] = expansionVolume;
    m_sCalibration.m_alExpansionVolumeTime[insert] = now;
    WriteCalibrationFile();
    Write(Command::eSetVolumeCalibration, SVolumeCalibration{insert, cellVolume, expansionVolume});
}

// This and the getters below read the object's own copy, not the shared block, and so take no
// lock.
float CAMControl::GetPressureScale() const
{
    return m_sCalibration.m_flPressureScale;
}

std::int32_t CAMControl::GetPressureOffset() const
{
    return m_sCalibration.m_lPressureOffset;
}

std::int32_t CAMControl::GetPressureOffsetTime() const
{
    return m_sCalibration.m_lPressureOffsetTime;
}

std::int32_t CAMControl::GetPressureScaleTime() const
{
    return m_sCalibration.m_lPressureScaleTime;
}

std::int32_t CAMControl::GetTemperatureOffsetTime() const
{
    return m_sCalibration.m_lTemperatureOffsetTime;
}

// An insert outside 0 to 2 gives 0 instead of reading past the array, here and in the three
// getters that follow.
float CAMControl::GetCellVolume(int insert) const
{
    return IsInsert(insert) ? m_sCalibration.m_aflCellVolume[insert] : 0.0f;
}

float CAMControl::GetExpansionVolume(int insert) const
{
    return IsInsert(insert) ? m_sCalibration.m_aflExpansionVolume[insert] : 0.0f;
}

std::int32_t CAMControl::GetCellVolumeTime(int insert) const
{
    return IsInsert(insert) ? m_sCalibration.m_alCellVolumeTime[insert] : 0;
}

std::int32_t CAMControl::GetExpansionVolumeTime(int insert) const
{
    return IsInsert(insert) ? m_sCalibration.m_alExpansionVolumeTime[insert] : 0;
}
