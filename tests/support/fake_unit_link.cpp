/*
 * Plays a unit for the engine: it logs the calls made on it, holds valves, lights and settings in
 * fields, and models the gas in a cell and an expansion chamber. DoOperation sets the start valves
 * and an end time on the platform clock. Nothing runs in the background: later calls go through
 * Advance, which finishes an operation that is due, sets its end valves and lets ApplyValves move
 * the gas. Pressure readings come from a frozen value, the queue, a test's function or the model,
 * in that order. Even const queries can therefore change the state.
 */
#include "support/fake_unit_link.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace {

// Joins the states in the order fill, expansion, vent, bypass, the form SetValves and DoOperation
// put in the call log.
std::string States(EValveState fill, EValveState expansion, EValveState vent, EValveState bypass)
{
    std::ostringstream out;
    out << fill << ',' << expansion << ',' << vent << ',' << bypass;
    return out.str();
}

const char* WaitText(bool wait) { return wait ? "wait" : "no wait"; }

}  // namespace

CFakeUnitLink::CFakeUnitLink() : m_ullStartUs(NPlatform::MonotonicUs()) {}

CFakeUnitLink::~CFakeUnitLink() = default;

// The function gets the seconds since construction or the last ResetTime, and replaces the chamber
// model for readings once the queue is empty.
void CFakeUnitLink::SetPressureFunction(std::function<double(double)> pressure)
{
    m_fnPressure = std::move(pressure);
}

// Added behind readings still waiting; each GetPressure that is not frozen uses up one.
void CFakeUnitLink::QueuePressures(const std::vector<double>& readings)
{
    m_adQueued.insert(m_adQueued.end(), readings.begin(), readings.end());
}

void CFakeUnitLink::SetTemperatureFunction(std::function<double(double)> temperature)
{
    m_fnTemperature = std::move(temperature);
}

// Without this function an operation '1' lasts its parameter in milliseconds and others last one
// second.
void CFakeUnitLink::SetOperationSeconds(std::function<double(const SOperation&)> seconds)
{
    m_fnOperationSeconds = std::move(seconds);
}

// An extra gate on top of the time: the operation ends when its time has passed and the condition
// holds. While one is set, DoOperation returns with the operation still running even when told to
// wait.
void CFakeUnitLink::SetOperationEnd(std::function<bool(const CFakeUnitLink&)> condition)
{
    m_fnOperationEnd = std::move(condition);
}

// The hook runs inside Record, which setters call before they store the new value, so it still
// sees the old one.
void CFakeUnitLink::SetCallHook(std::function<void(CFakeUnitLink&, const SCall&)> hook)
{
    m_fnHook = std::move(hook);
}

// Moves the zero of Seconds. The end of a running operation is an absolute time and stays where it
// was.
void CFakeUnitLink::ResetTime() { m_ullStartUs = NPlatform::MonotonicUs(); }

double CFakeUnitLink::Seconds() const
{
    return static_cast<double>(NPlatform::MonotonicUs() - m_ullStartUs) / 1e6;
}

std::vector<CFakeUnitLink::SCall> CFakeUnitLink::CallsNamed(const std::string& name) const
{
    std::vector<SCall> calls;
    for (const SCall& call : m_aCalls)
        if (call.m_szName == name) calls.push_back(call);
    return calls;
}

std::vector<std::string> CFakeUnitLink::Commands() const
{
    // Queries, which do not count as commands. A new query method needs its name here, or its
    // calls will show up among the commands.
    static const std::set<std::string> readings = {
        "GetPressure", "GetTemperature", "GetValveState", "IsOpen", "IsClosed", "IsIdle",
        "IsActive", "IsOperationFinished", "IsAnswering", "IsPresent", "GetStatus",
        "IsHighPressure", "IsReversePlumbed", "GetChamberVolume", "GetPressureScale",
        "GetPressureOffset", "GetCellVolume", "GetExpansionVolume", "GetSerialNumber",
        "GetUnitNumber", "GetBusyLEDState", "GetPowerLEDState", "IsTemperatureControl"};
    std::vector<std::string> names;
    for (const SCall& call : m_aCalls)
        if (!readings.count(call.m_szName)) names.push_back(call.m_szName);
    return names;
}

void CFakeUnitLink::Record(const std::string& name, const std::string& arguments) const
{
    m_aCalls.push_back({name, arguments, NPlatform::MonotonicUs()});
    // Calls the hook makes on this unit are logged but do not start the hook again, which would
    // otherwise recurse without end.
    if (m_fnHook && !m_fInHook) {
        m_fInHook = true;
        // A copy, because calls made by the hook append to m_aCalls while it is still using its
        // argument.
        const SCall call = m_aCalls.back();
        m_fnHook(const_cast<CFakeUnitLink&>(*this), call);
        m_fInHook = false;
    }
}

void CFakeUnitLink::Advance() const
{
    if (!m_fOperationRunning) return;
    if (NPlatform::MonotonicUs() < m_ullOperationEndUs) return;
    // The operation still counts as running here, so the condition must not use a method that goes
    // through Advance, such as IsIdle or GetPressure: it would be asked again without end.
    if (m_fnOperationEnd && !m_fnOperationEnd(*this)) return;
    FinishOperation();
}

void CFakeUnitLink::FinishOperation() const
{
    m_fOperationRunning = false;
    // Turns counts back into pressure and undoes the shortfall: for a wanted 20 the engine's count
    // stands for 20 * 0.9995 = 19.99, and 19.99 / 0.9995 gives 20.
    if (m_sOperation.m_iOperation == '2') {
        // The unit fills to its count target, which the engine set 0.05 % short of its own.
        const double target =
            static_cast<double>(m_sOperation.m_lParameter - clOffset) * cflScale / 0.9995;
        m_sChamber.m_dCellPressure = target;
        // Decided by the valves as they stand during the operation, so this must come before the
        // end valves are set. A closed expansion valve keeps the expansion chamber at its old
        // pressure.
        if (m_aeValves[eValveExpansion] == eValveOpen) m_sChamber.m_dExpansionPressure = target;
    }
    for (int valve = 0; valve < 4; ++valve) m_aeValves[valve] = m_sOperation.m_aeEndValves[valve];
    ApplyValves();
}

void CFakeUnitLink::ApplyValves() const
{
    SChamber& c = m_sChamber;
    // The vent is on the expansion side, so the cell loses its pressure through it just when the
    // expansion valve is open too.
    if (m_aeValves[eValveVent] == eValveOpen) {
        c.m_dExpansionPressure = 0.0;
        if (m_aeValves[eValveExpansion] == eValveOpen) c.m_dCellPressure = 0.0;
    }
    // Balances by volume: 5 cm3 at 20 joined with 5 cm3 at 0 gives (5 * 20 + 5 * 0) / 10 = 10 in
    // both. Two zero volumes give 0 instead of a division by zero. After venting through both
    // valves this leaves 0.
    if (m_aeValves[eValveExpansion] == eValveOpen) {
        const double volume = c.m_dCellVolume + c.m_dExpansionVolume;
        const double balanced = volume > 0.0 ? (c.m_dCellPressure * c.m_dCellVolume +
                                                c.m_dExpansionPressure * c.m_dExpansionVolume) /
                                                   volume
                                             : 0.0;
        c.m_dCellPressure = c.m_dExpansionPressure = balanced;
    }
}

double CFakeUnitLink::ModelPressure() const
{
    // An operation that is due must end first, or the reading would show the pressure from before
    // it.
    Advance();
    return m_sChamber.m_dCellPressure;
}

bool CFakeUnitLink::IsPresent() const
{
    Record("IsPresent");
    return m_fPresent;
}

int CFakeUnitLink::GetUnitNumber() const
{
    Record("GetUnitNumber");
    return 0;
}

bool CFakeUnitLink::ReadCalibrationFile(const std::string& serialNumber)
{
    Record("ReadCalibrationFile", serialNumber);
    return true;
}

bool CFakeUnitLink::LoadAMCalibration()
{
    Record("LoadAMCalibration");
    return true;
}

std::string CFakeUnitLink::GetSerialNumber(bool fromUnit) const
{
    // The argument changes the logged text, not the answer: both sources give the same number.
    Record("GetSerialNumber", fromUnit ? "unit" : "held");
    return m_szSerialNumber;
}

void CFakeUnitLink::SetSerialNumber(const std::string& serialNumber)
{
    Record("SetSerialNumber", serialNumber);
    m_szSerialNumber = serialNumber;
}

int CFakeUnitLink::GetChamberVolume() const
{
    Record("GetChamberVolume");
    return m_iChamberVolume;
}

void CFakeUnitLink::SetChamberVolume(int volume)
{
    Record("SetChamberVolume", std::to_string(volume));
    m_iChamberVolume = volume;
}

bool CFakeUnitLink::IsTemperatureControl() const
{
    Record("IsTemperatureControl");
    return m_fTemperatureControl;
}

void CFakeUnitLink::SetTemperatureControl(bool on)
{
    Record("SetTemperatureControl", on ? "1" : "0");
    m_fTemperatureControl = on;
}

int CFakeUnitLink::IsReversePlumbed() const
{
    Record("IsReversePlumbed");
    return m_iReversed;
}

void CFakeUnitLink::SetReversePlumbed(bool reversed)
{
    Record("SetReversePlumbed", reversed ? "1" : "0");
    m_iReversed = reversed ? 1 : 0;
}

bool CFakeUnitLink::IsHighPressure() const
{
    Record("IsHighPressure");
    return m_fHighPressure;
}

void CFakeUnitLink::SetHighPressure(bool on)
{
    Record("SetHighPressure", on ? "1" : "0");
    m_fHighPressure = on;
}

ELEDState CFakeUnitLink::GetPowerLEDState() const
{
    Record("GetPowerLEDState");
    return m_ePowerLED;
}

void CFakeUnitLink::SetPowerLEDState(ELEDState state)
{
    Record("SetPowerLEDState", std::string(1, static_cast<char>(state)));
    m_ePowerLED = state;
}

ELEDState CFakeUnitLink::GetBusyLEDState() const
{
    Record("GetBusyLEDState");
    return m_eBusyLED;
}

void CFakeUnitLink::SetBusyLEDState(ELEDState state)
{
    // Logged as the state's own character; the engine fixture waits for "2" here to type the next
    // prepared answer.
    Record("SetBusyLEDState", std::string(1, static_cast<char>(state)));
    m_eBusyLED = state;
}

float CFakeUnitLink::GetPressure(bool averaged) const
{
    double pressure;
    // Repeats the last reading without taking from the queue or counting a new one, as a stuck
    // gauge would. Time still moves on, so a running operation can end.
    if (m_fFrozen) {
        pressure = m_dLastReading;
        Advance();
    } else if (!m_adQueued.empty()) {
        pressure = m_adQueued.front();
        m_adQueued.pop_front();
        // The reading does not depend on the model here, but without this call an operation would
        // not end while the engine just reads pressures.
        Advance();
    } else if (m_fnPressure) {
        pressure = m_fnPressure(Seconds());
        Advance();
    } else {
        pressure = ModelPressure();
    }
    std::ostringstream text;
    text << (averaged ? "averaged," : "now,") << pressure;
    // Logged after the value is chosen, so a hook that changes the pressure affects the next
    // reading, not this one.
    Record("GetPressure", text.str());
    if (!m_fFrozen) {
        ++m_uiReadings;
        m_dLastReading = pressure;
    }
    // Keeps the status block in step, so a caller holding the reference from GetStatus sees the
    // last reading.
    m_sStatus.m_flPressure = static_cast<float>(pressure);
    return static_cast<float>(pressure);
}

float CFakeUnitLink::GetTemperature() const
{
    Record("GetTemperature");
    // A steady 25 degrees unless a test has set a function of time.
    return static_cast<float>(m_fnTemperature ? m_fnTemperature(Seconds()) : 25.0);
}

void CFakeUnitLink::OpenValve(EValve valve, bool wait)
{
    // Ends a due operation first; otherwise its end valves would later overwrite this change.
    Advance();
    Record("OpenValve", std::to_string(valve) + "," + WaitText(wait));
    // Keeps a number outside the four valves from indexing past the array; the call is logged all
    // the same.
    if (valve < eValveFill || valve > eValveBypass) return;
    m_aeValves[valve] = eValveOpen;
    ApplyValves();
}

void CFakeUnitLink::CloseValve(EValve valve, bool wait)
{
    Advance();
    Record("CloseValve", std::to_string(valve) + "," + WaitText(wait));
    if (valve < eValveFill || valve > eValveBypass) return;
    // Closing moves no gas, so the pressures stay and ApplyValves is not needed.
    m_aeValves[valve] = eValveClosed;
}

void CFakeUnitLink::SetValves(EValveState fill, EValveState expansion, EValveState vent,
                              EValveState bypass, bool wait)
{
    Advance();
    Record("SetValves", States(fill, expansion, vent, bypass) + "," + WaitText(wait));
    m_aeValves[eValveFill] = fill;
    m_aeValves[eValveExpansion] = expansion;
    m_aeValves[eValveVent] = vent;
    m_aeValves[eValveBypass] = bypass;
    // Called once all four are set, so that no half-changed combination vents or balances the
    // chambers.
    ApplyValves();
}

EValveState CFakeUnitLink::GetValveState(EValve valve) const
{
    Advance();
    Record("GetValveState", std::to_string(valve));
    // A number outside the four valves reads as closed.
    if (valve < eValveFill || valve > eValveBypass) return eValveClosed;
    return m_aeValves[valve];
}

// Goes through GetValveState and is logged under that name.
bool CFakeUnitLink::IsOpen(EValve valve) const { return GetValveState(valve) == eValveOpen; }

bool CFakeUnitLink::IsClosed(EValve valve) const { return GetValveState(valve) == eValveClosed; }

void CFakeUnitLink::DoOperation(const SOperation& operation, bool wait)
{
    // A previous operation that is due gets its end valves and pressures here; one not yet due is
    // replaced without them.
    Advance();
    std::ostringstream text;
    text << '\'' << static_cast<char>(operation.m_iOperation) << "'," << operation.m_lParameter
         << ',' << States(operation.m_aeStartValves[0], operation.m_aeStartValves[1],
                          operation.m_aeStartValves[2], operation.m_aeStartValves[3])
         << "->" << States(operation.m_aeEndValves[0], operation.m_aeEndValves[1],
                           operation.m_aeEndValves[2], operation.m_aeEndValves[3])
         << ',' << WaitText(wait);
    Record("DoOperation", text.str());
    m_aOperations.push_back(operation);
    m_sOperation = operation;
    for (int valve = 0; valve < 4; ++valve) m_aeValves[valve] = operation.m_aeStartValves[valve];
    // The start valves act at once: opening the vent drops the pressure now, not at the end of the
    // operation.
    ApplyValves();
    // An operation '1' with parameter 2500 lasts 2.5 s unless the test's function decides the
    // time.
    double seconds = 1.0;
    if (m_fnOperationSeconds)
        seconds = m_fnOperationSeconds(operation);
    else if (operation.m_iOperation == '1')
        seconds = operation.m_lParameter / 1000.0;
    // Negative times become 0, because a negative double has no defined conversion to an unsigned
    // integer.
    m_ullOperationEndUs =
        NPlatform::MonotonicUs() + static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e6);
    m_fOperationRunning = true;
    // A waiting call finishes here without moving the clock. With an end condition set, it is left
    // to Advance.
    if (wait && !m_fnOperationEnd) FinishOperation();
}

void CFakeUnitLink::AveragePressures(bool on)
{
    Record("AveragePressures", on ? "1" : "0");
    m_fAveraging = on;
}

bool CFakeUnitLink::IsIdle() const
{
    Advance();
    Record("IsIdle");
    return !m_fOperationRunning;
}

bool CFakeUnitLink::IsActive() const
{
    Advance();
    Record("IsActive");
    return m_fOperationRunning;
}

bool CFakeUnitLink::IsOperationFinished() const
{
    Advance();
    Record("IsOperationFinished");
    return !m_fOperationRunning;
}

void CFakeUnitLink::CancelOperation()
{
    Record("CancelOperation");
    // Dropped without its end: the valves stay as they are, and a fill does not reach its target.
    // There is no Advance first, so this holds even for an operation already due.
    m_fOperationRunning = false;
}

SAMStatus& CFakeUnitLink::GetStatus() const
{
    Record("GetStatus");
    return m_sStatus;
}

void CFakeUnitLink::SetSerialNumberQuery(const std::string& serialNumber)
{
    Record("SetSerialNumberQuery", serialNumber);
}

void CFakeUnitLink::UnsetSerialNumberQuery() { Record("UnsetSerialNumberQuery"); }

bool CFakeUnitLink::ZeroPressureGauge(bool send)
{
    Record("ZeroPressureGauge", send ? "send" : "keep");
    // Counts attempts, including those for which the test has set a failing result.
    ++m_iZeroCount;
    return m_fZeroResult;
}

void CFakeUnitLink::SetSampleVolume(float volume)
{
    Record("SetSampleVolume", std::to_string(volume));
}

void CFakeUnitLink::SetVolumeCalibration(int insert, float cellVolume, float expansionVolume)
{
    Record("SetVolumeCalibration", std::to_string(insert) + "," + std::to_string(cellVolume) +
                                       "," + std::to_string(expansionVolume));
    // Three inserts, 0 to 2; another number is logged but stores nothing.
    if (insert < 0 || insert > 2) return;
    m_aflCell[insert] = cellVolume;
    m_aflExpansion[insert] = expansionVolume;
}

bool CFakeUnitLink::CalibrateTemperature(float celsius)
{
    Record("CalibrateTemperature", std::to_string(celsius));
    return m_fTemperatureCalibrationResult;
}

bool CFakeUnitLink::CalibratePressure(float psig)
{
    Record("CalibratePressure", std::to_string(psig));
    return m_fPressureCalibrationResult;
}

bool CFakeUnitLink::SetCalibrationData(const SCalibrationData&)
{
    Record("SetCalibrationData");
    return true;
}

float CFakeUnitLink::GetPressureScale() const
{
    Record("GetPressureScale");
    // Together with clOffset this is what FinishOperation uses to turn counts into pressure, so
    // counts the engine derives from these two values lead back to the pressure it wanted.
    return cflScale;
}

std::int32_t CFakeUnitLink::GetPressureOffset() const
{
    Record("GetPressureOffset");
    return clOffset;
}

float CFakeUnitLink::GetCellVolume(int insert) const
{
    Record("GetCellVolume", std::to_string(insert));
    // An insert outside 0 to 2 reads as volume 0.
    return insert >= 0 && insert <= 2 ? m_aflCell[insert] : 0.0f;
}

float CFakeUnitLink::GetExpansionVolume(int insert) const
{
    Record("GetExpansionVolume", std::to_string(insert));
    return insert >= 0 && insert <= 2 ? m_aflExpansion[insert] : 0.0f;
}

void CFakeUnitLink::ResetPressureCalibration() { Record("ResetPressureCalibration"); }

void CFakeUnitLink::ResetTemperatureCalibration() { Record("ResetTemperatureCalibration"); }

bool CFakeUnitLink::IsAnswering() const
{
    Record("IsAnswering");
    // Separate from m_fPresent, so a unit can be present and yet not answer.
    return m_fAnswering;
}
