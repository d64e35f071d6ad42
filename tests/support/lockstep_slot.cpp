/*
 * Runs the chain service and the unit link together in the test's process, in step with a frozen
 * clock. Both are given the same pipe and block: commands pending in the pipe are taken by a
 * service pass, and most readings first go through Pump, which makes a pass when the present
 * instant has not been polled yet. Waiting moves the clock, and the two pause hooks act around
 * each move: BeforePause hands over pending commands, AfterPause runs the console and the watches.
 * m_fServing keeps the hooks from starting a pass inside a pass.
 */
#include "support/lockstep_slot.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Steps of the unit link's own waits (CAMControl::Wait) in ten virtual minutes.
constexpr int ciMostWaitSteps = 60000;
// Polls in a row that a unit may miss (each a reply timeout) before the slot gives up.
constexpr int ciMostMissedPolls = 30;

}  // namespace

namespace {

// Works on a copy, so the caller's options keep their own pacing and time scale.
SSimOptions Unpaced(SSimOptions options)
{
    options.m_fPacing = false;
    options.m_dTimeScale = 1.0;
    return options;
}

}  // namespace

CLockstepSlot::CLockstepSlot(const std::vector<SSimUnitConfig>& units, int position, const SSimOptions& options)
    : CLockstepSlot(position, std::make_unique<CSimulatedChain>(units, Unpaced(options)), {})
{
}

// With no simulator of its own, the slot passes samples to the given function and gathers no
// frames, so Commands stays empty.
CLockstepSlot::CLockstepSlot(SUnitsElsewhere units, int position)
    : CLockstepSlot(position, nullptr, std::move(units.m_fnSetSample))
{
}

// Members are initialised in the order of their declaration, not of this list. m_fServed calls
// IsLineReady, which reads m_fOpen and m_pSim, so both must be declared before it. AddUnit is
// tried only when the line is ready.
CLockstepSlot::CLockstepSlot(int position, std::unique_ptr<CSimulatedChain> sim,
                             std::function<void(double, int)> setSample)
    : m_iPosition(position),
      m_pSim(std::move(sim)),
      m_fnSetSample(std::move(setSample)),
      m_fOpen(CIOSerial::ReopenDevice(1)),
      m_cService(m_cChain),
      m_fServed(IsLineReady() && m_cService.AddUnit(position, m_cPipe.Read(), m_cBlocks[0])),
      m_cLink(position, m_cPipe.Write(), m_cBlocks[0]),
      m_fFrozen(NPlatform::Host::MonotonicFrozen())
{
    // The server's start ended with a full poll.
    m_ulPolledAtUs = NPlatform::MonotonicUs();
    // That poll counts for the present instant, so the first Pump makes no second one unless the
    // clock has moved or a command is pending.
    m_fPolled = m_fServed;
    if (IsLineReady()) GatherFrames();
    // The hooks hold this object's address; the destructor must clear them, or a later pause would
    // call into a destroyed slot.
    NPlatform::Host::SetBeforePauseHook([this] { BeforePause(); });
    NPlatform::Host::SetPauseHook([this] { AfterPause(); });
}

bool CLockstepSlot::IsLineReady() const
{
    // Without a simulator here, the open port alone decides.
    return m_fOpen && (!m_pSim || m_pSim->IsRunning());
}

CLockstepSlot::~CLockstepSlot()
{
    NPlatform::Host::SetBeforePauseHook({});
    NPlatform::Host::SetPauseHook({});
}

// The frozen state is read once, at construction, so the clock has to be frozen before the slot is
// made.
bool CLockstepSlot::IsReady() const
{
    return m_fServed && m_fFrozen;
}

void CLockstepSlot::ServePass()
{
    if (!m_fServed) return;
    // The service pauses while it works, which calls the hooks. Without this mark BeforePause
    // could start another pass within this one.
    m_fServing = true;
    m_cService.ServePass();
    m_fServing = false;
    // Each unanswered poll costs a reply timeout in real time while the clock stands: a unit
    // that stopped answering would hold the test for hours. None of these tests silences one.
    if (Status().m_iMissedPolls >= ciMostMissedPolls) {
        std::fprintf(stderr, "lockstep slot: the unit missed %d polls in a row\n", Status().m_iMissedPolls);
        std::abort();
    }
    GatherFrames();
    // Read after the pass, because its pauses may have moved the clock; the poll belongs to the
    // time at which it ended.
    m_ulPolledAtUs = NPlatform::MonotonicUs();
    m_fPolled = true;
}

void CLockstepSlot::GatherFrames()
{
    // The simulator keeps only its latest frames: gather them as they come.
    if (!m_pSim) return;
    const std::vector<std::string> frames = Sim().TakeReceivedFrames(m_iPosition);
    m_aszFrames.insert(m_aszFrames.end(), frames.begin(), frames.end());
}

void CLockstepSlot::Pump()
{
    if (m_fServing || !m_fServed) return;
    while (m_cPipe.Pending() > 0) ServePass();
    // One poll serves all readings of an instant: after a pass at 5000 us, further calls at 5000
    // do nothing and one at 15000 polls again. A pass made for a pending command counts as well.
    if (!m_fPolled || m_ulPolledAtUs != NPlatform::MonotonicUs()) ServePass();
}

// Checks before the first wait, so a condition that already holds costs no wait step. After 60000
// steps it returns without telling that the condition never held.
void CLockstepSlot::PumpUntil(const std::function<bool()>& condition)
{
    for (int step = 0; step < ciMostWaitSteps; ++step) {
        Pump();
        if (condition()) return;
        m_cLink.Wait();
    }
}

void CLockstepSlot::BeforePause()
{
    if (!m_fServed) return;
    if (m_fServing) {
        // The server pauses after each command: the unit takes it before the clock moves.
        EStatus status = eStatusIdle;
        // Only the exchange with the chain matters here; the status it gives is not used.
        m_cChain.GetStatus(m_iPosition, status);
        return;
    }
    while (m_cPipe.Pending() > 0) ServePass();
}

// Leaves out the frames with 'G' as their second character, so "1Gx" is dropped and "1Sx" kept. A
// frame of fewer than two characters has none to test and is kept.
std::vector<std::string> CLockstepSlot::Commands() const
{
    std::vector<std::string> commands;
    for (const std::string& frame : m_aszFrames)
        if (frame.size() < 2 || frame[1] != 'G') commands.push_back(frame);
    return commands;
}

void CLockstepSlot::AfterPause()
{
    // Pauses inside a pass belong to the service; the console and the watches wait for one outside
    // it.
    if (m_fServing) return;
    m_cConsole.Check();
    // An action may add watches through WhenTrue, which can move the vector's elements. An index
    // with the size read anew each round stays valid where an iterator would not.
    for (std::size_t i = 0; i < m_asWatches.size(); ++i) {
        if (m_asWatches[i].m_fDone || !m_asWatches[i].m_fnCondition()) continue;
        // Marked before the action runs, since a pause within the action comes back here and would
        // otherwise run it again.
        m_asWatches[i].m_fDone = true;
        m_fPolled = false;  // the action may change the units
        // A copy, because the stored function may be moved by a new watch while it is still
        // running.
        const std::function<void()> action = m_asWatches[i].m_fnAction;
        action();
    }
}

// The condition is first tested after the next pause outside a pass, not here, and the action runs
// once. A finished watch stays in the list and is skipped.
void CLockstepSlot::WhenTrue(std::function<bool()> condition, std::function<void()> action)
{
    m_asWatches.push_back({std::move(condition), std::move(action), false});
}

void CLockstepSlot::SetSample(double cm3, int insert)
{
    if (m_pSim)
        m_pSim->SetSample(m_iPosition, cm3, insert);
    else if (m_fnSetSample)
        m_fnSetSample(cm3, insert);
    // The last poll predates the new sample, so the next Pump polls again even at the same
    // instant.
    m_fPolled = false;
}

void CLockstepSlot::KeyOnScreen(const std::string& text, int key)
{
    // The key's time is read when the action runs, not when it is registered.
    m_cConsole.OnScreen(text, [this, key] { m_cConsole.Key(key, m_cConsole.NowMs()); });
}

// Pump changes members through the cast, so the slot object itself must not be declared const.
void CLockstepSlot::Fresh() const
{
    // Reading the unit serves the slot first: the pumping is the chain process's, not state of
    // the unit link's.
    const_cast<CLockstepSlot*>(this)->Pump();
}

bool CLockstepSlot::IsPresent() const
{
    Fresh();
    return m_cLink.IsPresent();
}

int CLockstepSlot::GetUnitNumber() const { return m_cLink.GetUnitNumber(); }

bool CLockstepSlot::ReadCalibrationFile(const std::string& serialNumber)
{
    return m_cLink.ReadCalibrationFile(serialNumber);
}

bool CLockstepSlot::LoadAMCalibration()
{
    Pump();
    return m_cLink.LoadAMCalibration();
}

std::string CLockstepSlot::GetSerialNumber(bool fromUnit) const
{
    // Only a number asked from the unit needs a current poll; otherwise the link answers without a
    // pass.
    if (fromUnit) Fresh();
    return m_cLink.GetSerialNumber(fromUnit);
}

// The calls in this group go to the link without a pass first. A command left in the pipe is
// served by the next Pump or pause.
void CLockstepSlot::SetSerialNumber(const std::string& serialNumber) { m_cLink.SetSerialNumber(serialNumber); }
int CLockstepSlot::GetChamberVolume() const { return m_cLink.GetChamberVolume(); }
void CLockstepSlot::SetChamberVolume(int volume) { m_cLink.SetChamberVolume(volume); }
bool CLockstepSlot::IsTemperatureControl() const { return m_cLink.IsTemperatureControl(); }
void CLockstepSlot::SetTemperatureControl(bool on) { m_cLink.SetTemperatureControl(on); }
int CLockstepSlot::IsReversePlumbed() const { return m_cLink.IsReversePlumbed(); }
void CLockstepSlot::SetReversePlumbed(bool reversed) { m_cLink.SetReversePlumbed(reversed); }
bool CLockstepSlot::IsHighPressure() const { return m_cLink.IsHighPressure(); }
void CLockstepSlot::SetHighPressure(bool on) { m_cLink.SetHighPressure(on); }

ELEDState CLockstepSlot::GetPowerLEDState() const
{
    Fresh();
    return m_cLink.GetPowerLEDState();
}

void CLockstepSlot::SetPowerLEDState(ELEDState state)
{
    Pump();
    m_cLink.SetPowerLEDState(state);
}

ELEDState CLockstepSlot::GetBusyLEDState() const
{
    Fresh();
    return m_cLink.GetBusyLEDState();
}

void CLockstepSlot::SetBusyLEDState(ELEDState state)
{
    Pump();
    m_cLink.SetBusyLEDState(state);
}

float CLockstepSlot::GetPressure(bool averaged) const
{
    Fresh();
    return m_cLink.GetPressure(averaged);
}

float CLockstepSlot::GetTemperature() const
{
    Fresh();
    return m_cLink.GetTemperature();
}

void CLockstepSlot::OpenValve(EValve valve, bool wait)
{
    // The link is told not to wait, as its own wait would bring no regular polls. PumpUntil waits
    // in its place and polls as the clock moves, so the valve state can change.
    m_cLink.OpenValve(valve, false);
    if (wait) PumpUntil([this, valve] { return m_cLink.IsValveState(valve, eValveOpen); });
}

void CLockstepSlot::CloseValve(EValve valve, bool wait)
{
    m_cLink.CloseValve(valve, false);
    if (wait) PumpUntil([this, valve] { return m_cLink.IsValveState(valve, eValveClosed); });
}

void CLockstepSlot::SetValves(EValveState fill, EValveState expansion, EValveState vent, EValveState bypass,
                              bool wait)
{
    m_cLink.SetValves(fill, expansion, vent, bypass, false);
    if (!wait) return;
    // All four valves must show their wanted states in the same check; one that matched earlier is
    // tested again.
    PumpUntil([this, fill, expansion, vent, bypass] {
        return m_cLink.IsValveState(eValveFill, fill) && m_cLink.IsValveState(eValveExpansion, expansion) &&
               m_cLink.IsValveState(eValveVent, vent) && m_cLink.IsValveState(eValveBypass, bypass);
    });
}

EValveState CLockstepSlot::GetValveState(EValve valve) const
{
    Fresh();
    return m_cLink.GetValveState(valve);
}

bool CLockstepSlot::IsOpen(EValve valve) const
{
    Fresh();
    return m_cLink.IsOpen(valve);
}

bool CLockstepSlot::IsClosed(EValve valve) const
{
    Fresh();
    return m_cLink.IsClosed(valve);
}

void CLockstepSlot::DoOperation(const SOperation& operation, bool wait)
{
    m_cLink.DoOperation(operation, false);
    // PumpUntil empties the pipe before its first check, so a command waiting there has been
    // served before the end of the operation is tested.
    if (wait) PumpUntil([this] { return m_cLink.IsOperationFinished(); });
}

void CLockstepSlot::AveragePressures(bool on) { m_cLink.AveragePressures(on); }

bool CLockstepSlot::IsIdle() const
{
    Fresh();
    return m_cLink.IsIdle();
}

bool CLockstepSlot::IsActive() const
{
    Fresh();
    return m_cLink.IsActive();
}

bool CLockstepSlot::IsOperationFinished() const
{
    Fresh();
    return m_cLink.IsOperationFinished();
}

// Makes no pass of its own; a cancel left in the pipe is taken at the next Pump or pause.
void CLockstepSlot::CancelOperation() { m_cLink.CancelOperation(); }

// The slot is served only by the call itself. Reading on through a kept reference brings no new
// poll, so call again after the clock has moved.
SAMStatus& CLockstepSlot::GetStatus() const
{
    Fresh();
    return m_cLink.GetStatus();
}

void CLockstepSlot::SetSerialNumberQuery(const std::string& serialNumber)
{
    m_cLink.SetSerialNumberQuery(serialNumber);
}

void CLockstepSlot::UnsetSerialNumberQuery() { m_cLink.UnsetSerialNumberQuery(); }

bool CLockstepSlot::ZeroPressureGauge(bool send)
{
    // Brings the poll up to the present instant before the link does the zeroing; the two
    // calibrations below do the same.
    Pump();
    return m_cLink.ZeroPressureGauge(send);
}

void CLockstepSlot::SetSampleVolume(float volume) { m_cLink.SetSampleVolume(volume); }

void CLockstepSlot::SetVolumeCalibration(int insert, float cellVolume, float expansionVolume)
{
    m_cLink.SetVolumeCalibration(insert, cellVolume, expansionVolume);
}

bool CLockstepSlot::CalibrateTemperature(float celsius)
{
    Pump();
    return m_cLink.CalibrateTemperature(celsius);
}

bool CLockstepSlot::CalibratePressure(float psig)
{
    Pump();
    return m_cLink.CalibratePressure(psig);
}

bool CLockstepSlot::SetCalibrationData(const SCalibrationData& calibration)
{
    return m_cLink.SetCalibrationData(calibration);
}

// These getters and resets make no pass, so they can be called without causing a poll.
float CLockstepSlot::GetPressureScale() const { return m_cLink.GetPressureScale(); }
std::int32_t CLockstepSlot::GetPressureOffset() const { return m_cLink.GetPressureOffset(); }
float CLockstepSlot::GetCellVolume(int insert) const { return m_cLink.GetCellVolume(insert); }
float CLockstepSlot::GetExpansionVolume(int insert) const { return m_cLink.GetExpansionVolume(insert); }
void CLockstepSlot::ResetPressureCalibration() { m_cLink.ResetPressureCalibration(); }
void CLockstepSlot::ResetTemperatureCalibration() { m_cLink.ResetTemperatureCalibration(); }

bool CLockstepSlot::IsAnswering() const
{
    Fresh();
    return m_cLink.IsAnswering();
}
