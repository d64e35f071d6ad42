#pragma once
// One unit slot on simulated units, run in lockstep with the frozen clock, for tests of the
// analysis engine and of what drives it. Everything of the slot sits in the calling process: the
// unit status block, the module pipe, the chain process's server of the unit and the slot's
// CAMControl. The slot itself is the engine's CAMControlBase and forwards every call to that
// CAMControl:
// - before a call that reads the unit, it runs the server's single passes until the pipe is
//   empty and a full poll has ended since the clock last moved, so that every reading is the
//   unit's state at the virtual now;
// - a call with wait true pumps the same way until the status shows the change;
// - before each pause, it serves the commands waiting in the pipe, and after each command of
//   the server (before the server's own pause moves the clock) asks the unit once for its
//   status, so that the unit has taken the command at the time it was sent.
// The units run unpaced (whatever the options say). Only pauses move the clock: the pauses the code asks for and the
// server's pauses after each command, as in the chain process.
//
// Triggers fire when a console line first shows a text: a key for the slot's console, or any
// action (a sample change). They are watched in the order they were given, each once, and
// checked at each key read of the console and after each pause.
//
//   CSandbox sandbox;
//   NPlatform::Host::CVirtualTime time;      // first: the slot needs the frozen clock
//   CLockstepSlot slot({SimUnitConfig(10, "1234")});
//   CControllerConsole console(&slot.Console());
//   slot.KeyOnScreen("Cycl", eKeyEscape);
//   ... CAnalyzer analyzer(&slot, ...); analyzer.Analyze(&console); ...
//
// For a slot that a test kills, the units can stay in the test process: the test builds the
// CSimulatedChain, forks (ForkWhileUnitsStill), and the child builds the slot on the sandbox's
// line with SUnitsElsewhere (the frozen clock is shared with forked children). Such a slot has
// no Sim() and gathers no frames; its sample changes go to the given function.

#include "frame/am_control.h"
#include "frame/am_ipc_service.h"
#include "support/chain_process.h"
#include "support/trigger_console.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The units run in another process on the sandbox's line; a sample change is passed on.
struct SUnitsElsewhere {
    std::function<void(double cm3, int insert)> m_fnSetSample;
};

class CLockstepSlot : public CAMControlBase {
public:
    // Build inside the test's sandbox, with the clock frozen; the unit at the position (0 next
    // to the controller) is the slot's.
    explicit CLockstepSlot(const std::vector<SSimUnitConfig>& units, int position = 0,
                           const SSimOptions& options = {});
    explicit CLockstepSlot(SUnitsElsewhere units, int position = 0);
    ~CLockstepSlot();
    CLockstepSlot(const CLockstepSlot&) = delete;
    CLockstepSlot& operator=(const CLockstepSlot&) = delete;

    // The units run, the line is open, the unit answered and the clock is frozen.
    bool IsReady() const;
    CSimulatedChain& Sim() { return *m_pSim; }
    CAMControl& Link() { return m_cLink; }
    SAMStatus& Status() const { return m_cBlocks[0]; }
    CTriggerConsole& Console() { return m_cConsole; }
    int Position() const { return m_iPosition; }

    // Serves what waits in the pipe, then polls unless a poll has ended since the clock last
    // moved.
    void Pump();
    // Another sample or insert in the unit's cell (which opens the chamber); the next reading
    // polls afresh.
    void SetSample(double cm3, int insert);

    // When a console line first shows the text: the keys arrive (key notation of ParseKeys), or
    // the action runs (the console's triggers, also checked after each pause).
    void KeyOnScreen(const std::string& text, int key);
    void KeysOnScreen(const std::string& text, const std::string& keys) { m_cConsole.KeysOnScreen(text, keys); }
    void OnScreen(const std::string& text, std::function<void()> action)
    {
        m_cConsole.OnScreen(text, std::move(action));
    }
    std::size_t TriggersLeft() const { return m_cConsole.TriggersLeft(); }
    // The frames the unit took from the chain server, oldest first, and those but the gets
    // (the status polls, the calibration's and the slot's own waits).
    const std::vector<std::string>& Frames() const { return m_aszFrames; }
    std::vector<std::string> Commands() const;
    // The action runs after the first pause at whose end the condition holds (e.g. on the live
    // record's phase); each once.
    void WhenTrue(std::function<bool()> condition, std::function<void()> action);

    bool IsPresent() const override;
    int GetUnitNumber() const override;
    bool ReadCalibrationFile(const std::string& serialNumber) override;
    bool LoadAMCalibration() override;
    std::string GetSerialNumber(bool fromUnit) const override;
    void SetSerialNumber(const std::string& serialNumber) override;
    int GetChamberVolume() const override;
    void SetChamberVolume(int volume) override;
    bool IsTemperatureControl() const override;
    void SetTemperatureControl(bool on) override;
    int IsReversePlumbed() const override;
    void SetReversePlumbed(bool reversed) override;
    bool IsHighPressure() const override;
    void SetHighPressure(bool on) override;
    ELEDState GetPowerLEDState() const override;
    void SetPowerLEDState(ELEDState state) override;
    ELEDState GetBusyLEDState() const override;
    void SetBusyLEDState(ELEDState state) override;
    float GetPressure(bool averaged) const override;
    float GetTemperature() const override;
    void OpenValve(EValve valve, bool wait) override;
    void CloseValve(EValve valve, bool wait) override;
    void SetValves(EValveState fill, EValveState expansion, EValveState vent, EValveState bypass,
                   bool wait) override;
    EValveState GetValveState(EValve valve) const override;
    bool IsOpen(EValve valve) const override;
    bool IsClosed(EValve valve) const override;
    void DoOperation(const SOperation& operation, bool wait) override;
    void AveragePressures(bool on) override;
    bool IsIdle() const override;
    bool IsActive() const override;
    bool IsOperationFinished() const override;
    void CancelOperation() override;
    SAMStatus& GetStatus() const override;
    void SetSerialNumberQuery(const std::string& serialNumber) override;
    void UnsetSerialNumberQuery() override;
    bool ZeroPressureGauge(bool send) override;
    void SetSampleVolume(float volume) override;
    void SetVolumeCalibration(int insert, float cellVolume, float expansionVolume) override;
    bool CalibrateTemperature(float celsius) override;
    bool CalibratePressure(float psig) override;
    bool SetCalibrationData(const SCalibrationData& calibration) override;
    float GetPressureScale() const override;
    std::int32_t GetPressureOffset() const override;
    float GetCellVolume(int insert) const override;
    float GetExpansionVolume(int insert) const override;
    void ResetPressureCalibration() override;
    void ResetTemperatureCalibration() override;
    bool IsAnswering() const override;
    std::uint32_t GetPressureReadings() const override { return m_cLink.GetPressureReadings(); }

private:
    CLockstepSlot(int position, std::unique_ptr<CSimulatedChain> sim, std::function<void(double, int)> setSample);
    bool IsLineReady() const;
    // Every reading is taken at the virtual now: the reads pump first.
    void Fresh() const;
    // One pass of the server (a command, else a full poll); it ends with a full poll.
    void ServePass();
    void GatherFrames();
    // Pumps until the condition holds, stepping the clock as the unit link's own waits do; gives
    // up after ten virtual minutes (a stuck valve would otherwise hold the test for ever).
    void PumpUntil(const std::function<bool()>& condition);
    void BeforePause();
    void AfterPause();

    int m_iPosition;
    // None when the units run elsewhere.
    std::unique_ptr<CSimulatedChain> m_pSim;
    std::function<void(double, int)> m_fnSetSample;
    bool m_fOpen;
    CMSC1211 m_cMsc{CIOSerial::GetDevice(1), g_ab8537AMApp, cuiAMAppLength};
    CAMChain m_cChain{m_cMsc, 0};
    CSharedRecords<SAMStatus> m_cBlocks{1};
    CModulePipe m_cPipe;
    CAMIPCService m_cService;
    bool m_fServed;
    CAMControl m_cLink;
    CTriggerConsole m_cConsole;
    bool m_fFrozen;
    // The clock at the end of the last full poll; none yet when the clock has moved since.
    std::uint64_t m_ulPolledAtUs = 0;
    bool m_fPolled = false;
    bool m_fServing = false;
    struct SWatch {
        std::function<bool()> m_fnCondition;
        std::function<void()> m_fnAction;
        bool m_fDone;
    };
    std::vector<SWatch> m_asWatches;
    std::vector<std::string> m_aszFrames;
};
