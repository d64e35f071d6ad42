/*
 * Serves one unit of the chain to a module that sends commands through a pipe and finds the
 * results in a status block. A command is a 32-bit code followed by the payload its handler
 * expects; CheckFDActivity finds the handler, which reads the payload and drives the unit through
 * the chain, and a full poll then brings the unit's replies into the block. Values that the unit
 * takes together are completed from the block, so a command builds on what the last poll found.
 * The server takes the block's semaphore for short writes, not across chain exchanges.
 */
#include "frame/am_ipc_interface.h"

#include "foundation/timer.h"
#include "frame/am_chain.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// After a command that the unit files in its flash, and after any other.
constexpr double cdFlashPauseS = 0.1;
constexpr double cdCommandPauseS = 0.01;
constexpr unsigned cuiSerialLength = 4;
// The serial number is sent with four characters but asked for with a length of five, so the two
// constants are not interchangeable.
constexpr unsigned cuiPolledSerialLength = 5;

// The block's semaphore for one scope; while the state is still unknown the start-up process
// holds it and the block is written without.
class CBlockLock {
public:
    explicit CBlockLock(SAMStatus& status) : m_rStatus(status), m_fTaken(status.m_iState != eAMUnknown)
    {
        if (m_fTaken) m_rStatus.m_cSemaphore.Obtain();
    }
    ~CBlockLock()
    {
        if (m_fTaken) m_rStatus.m_cSemaphore.Release();
    }
    // A copy would release the semaphore a second time.
    CBlockLock(const CBlockLock&) = delete;
    CBlockLock& operator=(const CBlockLock&) = delete;

private:
    SAMStatus& m_rStatus;
    // Decided once, at construction, so that the release matches what was done even if the state
    // changes within the scope.
    bool m_fTaken;
};

}  // namespace

// The lookup compares codes, so the order of entries is free. A new command needs its entry here
// and a larger array bound both here and in the class.
const CAMIPCInterface::SHandlerEntry CAMIPCInterface::ms_asHandlers[15] = {
    {Command::eSetSerialNumber, &CAMIPCInterface::SetSerialNumber},
    {Command::eSetChamberVolume, &CAMIPCInterface::SetChamberVolume},
    {Command::eSetSpecialOption, &CAMIPCInterface::SetSpecialOption},
    {Command::eSetValves, &CAMIPCInterface::SetValves},
    {Command::eSetValve, &CAMIPCInterface::SetValve},
    {Command::eSetPowerLEDState, &CAMIPCInterface::SetPowerLEDState},
    {Command::eSetBusyLEDState, &CAMIPCInterface::SetBusyLEDState},
    {Command::eDoOperation, &CAMIPCInterface::DoOperation},
    {Command::eCancelOperation, &CAMIPCInterface::CancelOperation},
    {Command::eAveragePressures, &CAMIPCInterface::AveragePressures},
    {Command::eSetVolumeCalibration, &CAMIPCInterface::SetVolumeCalibration},
    {Command::eZeroPressureGauge, &CAMIPCInterface::ZeroPressureGauge},
    {Command::eCalibratePressure, &CAMIPCInterface::CalibratePressure},
    {Command::eCalibrateTemperature, &CAMIPCInterface::CalibrateTemperature},
    {Command::eSetCalibrationData, &CAMIPCInterface::SetCalibrationData},
};

// While the state is eAMUnknown the locks below, and those in the two update methods, take
// nothing: obtaining the semaphore would wait for a release that comes only further down in this
// constructor. The state is therefore settled last, after the block has been filled.
CAMIPCInterface::CAMIPCInterface(int unit, int pipe, SAMStatus& status, CAMChain& chain)
    : m_iUnit(unit), m_iPipe(pipe), m_rStatus(status), m_rChain(chain)
{
    {
        CBlockLock lock(m_rStatus);
        m_rStatus.m_iMissedPolls = 0;
    }
    const bool answered = m_rChain.Query(m_iUnit);
    if (answered) {
        UpdateSHM();
        UpdateCalibrationSHM();
    }
    // The start-up process took the semaphore when it made the block: opening the slot is
    // giving it back.
    if (m_rStatus.m_iState == eAMUnknown) {
        // Written before the release, so that a process waiting for the semaphore finds the state
        // already decided.
        m_rStatus.m_iState = answered ? eAMPresent : eAMAbsent;
        m_rStatus.m_cSemaphore.Release();
    } else {
        // This block was opened earlier, so the semaphore is taken and given back as a pair; a
        // lone release here would let two holders in at once.
        CBlockLock lock(m_rStatus);
        m_rStatus.m_iState = answered ? eAMPresent : eAMAbsent;
    }
}

bool CAMIPCInterface::IsPresent() const
{
    return m_rStatus.m_iState == eAMPresent;
}

int CAMIPCInterface::MaxFD(int fd) const
{
    // Folded over the servers to find the highest descriptor for select: starting from -1, pipes
    // 5, 9 and 7 give 5, 9 and 9.
    return std::max(fd, m_iPipe);
}

void CAMIPCInterface::InitFDSet(fd_set* read, fd_set*, fd_set*) const
{
    FD_SET(m_iPipe, read);
}

void CAMIPCInterface::CheckFDActivity(fd_set* read, fd_set*, fd_set*)
{
    if (!FD_ISSET(m_iPipe, read)) return;
    std::int32_t code = 0;
    if (!ReadPayload(&code, sizeof code)) return;
    for (const SHandlerEntry& entry : ms_asHandlers) {
        if (entry.m_eCode != code) continue;
        (this->*entry.m_pHandler)();
        // Polls even when the handler refused its payload or the unit rejected the command, so the
        // block shows what the unit reports and not what was asked for.
        UpdateSHM();
        return;
    }
}

// Messages are written whole; should one arrive in pieces, the rest is waited for, so that a
// payload's bytes are never taken for the next code.
bool CAMIPCInterface::ReadPayload(void* payload, unsigned size)
{
    char* bytes = static_cast<char*>(payload);
    unsigned count = 0;
    // Each read asks only for what is still missing: if three bytes of a four-byte code arrive
    // first, the next read asks for one and cannot run into the payload.
    while (count < size) {
        const ssize_t got = ::read(m_iPipe, bytes + count, size - count);
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the pipe, a negative value an error other than an interruption;
        // either way the caller must not use a partly filled payload.
        if (got <= 0) return false;
        count += static_cast<unsigned>(got);
    }
    return true;
}

// All gets run before the lock is taken, so that readers of the block do not wait for the chain.
// Each value has its own success flag: a get that fails leaves the block's previous value in place
// while the others are still updated.
void CAMIPCInterface::UpdateSHM()
{
    // One zero byte more than the length asked for. All six bytes are copied into the block, so
    // the text stays terminated and a shorter serial number leaves no tail of an earlier one.
    char serial[cuiPolledSerialLength + 1] = {};
    SConfiguration configuration;
    EStatus status = eStatusIdle;
    EValveState valves[4];
    std::copy(m_rStatus.m_aeValves, m_rStatus.m_aeValves + 4, valves);  // this process is their only writer
    SLEDs leds;
    long pressure = 0;
    long temperature = 0;

    const bool hasSerial = m_rChain.GetSerialNumber(m_iUnit, serial, cuiPolledSerialLength);
    const bool hasConfiguration = m_rChain.GetConfiguration(m_iUnit, configuration);
    const bool hasStatus = m_rChain.GetStatus(m_iUnit, status);
    // A reply that is no hexadecimal digit leaves the scratch states as the block has them.
    const bool hasValves = m_rChain.GetValves(m_iUnit, valves[0], valves[1], valves[2], valves[3]);
    const bool hasLEDs = m_rChain.GetLEDs(m_iUnit, leds);
    const bool hasPressure = m_rChain.GetPressure(m_iUnit, pressure);
    const bool hasTemperature = m_rChain.GetTemperature(m_iUnit, temperature);
    const bool answered =
        hasSerial || hasConfiguration || hasStatus || hasValves || hasLEDs || hasPressure || hasTemperature;

    CBlockLock lock(m_rStatus);
    if (hasSerial) std::memcpy(m_rStatus.m_szSerialNumber, serial, sizeof serial);
    if (hasConfiguration) {
        m_rStatus.m_iChamberVolume = configuration.m_iChamberVolume;
        m_rStatus.m_iSpecialBits = configuration.m_iSpecialBits;
    }
    if (hasStatus) m_rStatus.m_iStatus = status;
    if (hasValves) std::copy(valves, valves + 4, m_rStatus.m_aeValves);
    if (hasLEDs) {
        m_rStatus.m_ePowerLED = leds.m_ePower;
        m_rStatus.m_eBusyLED = leds.m_eBusy;
    }
    if (hasPressure) {
        m_rStatus.m_lRawPressure = static_cast<std::int32_t>(pressure);
        // Counts readings, not changes: it moves on even when the pressure stays the same, so a
        // reader can tell a fresh value from an old one.
        ++m_rStatus.m_uiPressureReadings;
    }
    if (hasTemperature) m_rStatus.m_lRawTemperature = static_cast<std::int32_t>(temperature);
    // One reply out of the seven is enough to clear the count, which thus gives the polls in a row
    // that brought nothing at all. It stops at INT32_MAX because signed overflow is undefined. The
    // state is not touched here, however long the unit stays silent.
    if (answered) m_rStatus.m_iMissedPolls = 0;
    else if (m_rStatus.m_iMissedPolls < INT32_MAX) ++m_rStatus.m_iMissedPolls;
}

void CAMIPCInterface::UpdateCalibrationSHM()
{
    SCalibrationData calibration;
    if (!m_rChain.GetCalibrationData(m_iUnit, calibration)) return;
    CBlockLock lock(m_rStatus);
    m_rStatus.m_sCalibration = calibration;
}

void CAMIPCInterface::SetSerialNumber()
{
    // Five bytes are taken from the pipe even if the text is then refused, which keeps the next
    // code aligned. "0042" goes out; "42" has length 2 and five characters without a NUL have
    // length 5, so both are dropped.
    char payload[cuiSerialLength + 1];
    if (!ReadPayload(payload, sizeof payload)) return;
    // The text ends at the first NUL within the payload; only one of exactly four goes out.
    if (::strnlen(payload, sizeof payload) != cuiSerialLength) return;
    m_rChain.SetSerialNumber(m_iUnit, payload);
    CTimer::SleepFor(cdFlashPauseS);
}

void CAMIPCInterface::SetChamberVolume()
{
    std::int32_t volume = 0;
    if (!ReadPayload(&volume, sizeof volume)) return;
    // Volume and special bits go to the unit in one command, so the half that is not being changed
    // comes from the block as last polled. SetSpecialOption does the same the other way round.
    SConfiguration configuration{volume, m_rStatus.m_iSpecialBits};
    m_rChain.SetConfiguration(m_iUnit, configuration);
    CTimer::SleepFor(cdFlashPauseS);
}

void CAMIPCInterface::SetSpecialOption()
{
    std::int32_t bits = 0;
    if (!ReadPayload(&bits, sizeof bits)) return;
    SConfiguration configuration{m_rStatus.m_iChamberVolume, bits};
    m_rChain.SetConfiguration(m_iUnit, configuration);
    CTimer::SleepFor(cdFlashPauseS);
}

void CAMIPCInterface::SetValves()
{
    char digit = 0;
    if (!ReadPayload(&digit, sizeof digit)) return;
    EValveState v[4];
    // Preset from the block, so that the array holds valid states before the digit is converted.
    std::copy(m_rStatus.m_aeValves, m_rStatus.m_aeValves + 4, v);
    EValvesFromChar(digit, v[0], v[1], v[2], v[3]);
    m_rChain.SetValves(m_iUnit, v[0], v[1], v[2], v[3]);
    CTimer::SleepFor(cdCommandPauseS);
}

void CAMIPCInterface::SetValve()
{
    EValveState v[4];
    // The unit is sent all four valves at once, so a single change is made on a copy of the
    // present states. Two such commands in a row add up because the poll after the first one has
    // refreshed the block.
    std::copy(m_rStatus.m_aeValves, m_rStatus.m_aeValves + 4, v);
    SValveOp op;
    if (!ReadPayload(&op, sizeof op)) return;
    // The range test guards the array index; for a valve outside it the present states are sent
    // again unchanged.
    if (op.m_eValve >= eValveFill && op.m_eValve <= eValveBypass) v[op.m_eValve] = op.m_eState;
    m_rChain.SetValves(m_iUnit, v[0], v[1], v[2], v[3]);
    CTimer::SleepFor(cdCommandPauseS);
}

void CAMIPCInterface::SetPowerLEDState()
{
    ELEDState state = eLEDOff;
    if (!ReadPayload(&state, sizeof state)) return;
    // Both LEDs travel in one command, so the busy LED is sent again with its last known state.
    SLEDs leds{state, m_rStatus.m_eBusyLED};
    m_rChain.SetLEDs(m_iUnit, leds);
    CTimer::SleepFor(cdCommandPauseS);
}

void CAMIPCInterface::SetBusyLEDState()
{
    ELEDState state = eLEDOff;
    if (!ReadPayload(&state, sizeof state)) return;
    SLEDs leds{m_rStatus.m_ePowerLED, state};
    m_rChain.SetLEDs(m_iUnit, leds);
    CTimer::SleepFor(cdCommandPauseS);
}

// The slot sees the operation active from here until the unit itself reports on it.
void CAMIPCInterface::DoOperation()
{
    SOperation operation;
    if (!ReadPayload(&operation, sizeof operation)) return;
    {
        CBlockLock lock(m_rStatus);
        m_rStatus.m_iStatus = eStatusActive;
    }
    m_rChain.DoOperation(m_iUnit, operation);
    CTimer::SleepFor(cdCommandPauseS);
    CBlockLock lock(m_rStatus);
    // Cleared only after the status was set to active, so a reader that tests both never finds the
    // operation neither queued nor active in between.
    m_rStatus.m_fOperationQueued = 0;
}

void CAMIPCInterface::CancelOperation()
{
    m_rChain.CancelOperation(m_iUnit);
    CTimer::SleepFor(cdCommandPauseS);
}

void CAMIPCInterface::AveragePressures()
{
    unsigned char on = 0;
    if (!ReadPayload(&on, sizeof on)) return;
    m_rChain.AveragePressures(m_iUnit, on != 0);
    CTimer::SleepFor(cdCommandPauseS);
}

void CAMIPCInterface::SetVolumeCalibration()
{
    SVolumeCalibration volumes;
    if (!ReadPayload(&volumes, sizeof volumes)) return;
    // Read once, so that the cell volume and the expansion volume carry the same time.
    const long now = static_cast<long>(NPlatform::WallTime());
    m_rChain.SetVolumeCalibration(m_iUnit, volumes.m_iInsert, volumes.m_flCellVolume, now,
                                  volumes.m_flExpansionVolume, now);
    CTimer::SleepFor(cdFlashPauseS);
}

void CAMIPCInterface::ZeroPressureGauge()
{
    std::int32_t offset = 0;
    if (ReadPayload(&offset, sizeof offset)) m_rChain.ZeroPressureGauge(m_iUnit, offset);
}

void CAMIPCInterface::CalibratePressure()
{
    float scale = 0.0f;
    if (ReadPayload(&scale, sizeof scale)) m_rChain.CalibratePressure(m_iUnit, scale);
}

void CAMIPCInterface::CalibrateTemperature()
{
    std::int32_t offset = 0;
    if (ReadPayload(&offset, sizeof offset)) m_rChain.CalibrateTemperature(m_iUnit, offset);
}

void CAMIPCInterface::SetCalibrationData()
{
    // The structure crosses the pipe as raw bytes, so the writer must use the same layout and
    // size.
    SCalibrationData calibration;
    if (ReadPayload(&calibration, sizeof calibration)) m_rChain.SetCalibrationData(m_iUnit, calibration);
}
