#pragma once
// A unit link without a unit, for tests of the engine and the controller. Its readings are
// functions of virtual time or lists, or follow a small chamber model; its valves follow the
// commands; a unit operation ends at a time or once a condition holds. Every call is recorded
// with the monotonic time it came at (virtual under NPlatform::Host::CVirtualTime).

#include "frame/am_control.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CFakeUnitLink : public CAMControlBase {
public:
    struct SCall {
        std::string m_szName;
        std::string m_szArguments;  // the arguments as text, e.g. "0,1,1,0,wait" or "'2',12345"
        std::uint64_t m_ullUs;      // monotonic time of the call
    };

    // The chamber model that gives the readings unless a function or a list is set: the cell
    // and the expansion volume, each with its pressure (psig). A finished fill sets the cell
    // (and the expansion volume when its valve is open) to the fill's target; an open
    // expansion valve balances both; an open vent empties what is connected to it.
    struct SChamber {
        double m_dCellVolume = 10.0;
        double m_dExpansionVolume = 5.0;
        double m_dCellPressure = 0.0;
        double m_dExpansionPressure = 0.0;
    };

    CFakeUnitLink();
    ~CFakeUnitLink();
    CFakeUnitLink(const CFakeUnitLink&) = delete;
    CFakeUnitLink& operator=(const CFakeUnitLink&) = delete;

    // ---- what a test sets
    // Pressure as a function of the seconds since construction (or ResetTime).
    void SetPressureFunction(std::function<double(double seconds)> pressure);
    // Readings taken one per GetPressure call; once used up, the function or the model again.
    void QueuePressures(const std::vector<double>& readings);
    void SetTemperatureFunction(std::function<double(double seconds)> temperature);
    // How long an operation runs, by its operation: default, a purge its parameter's
    // milliseconds, anything else 1 s.
    void SetOperationSeconds(std::function<double(const SOperation&)> seconds);
    // An operation then ends only once this holds (checked at each IsOperationFinished).
    void SetOperationEnd(std::function<bool(const CFakeUnitLink&)> condition);
    // Runs after each recorded call, e.g. to make the unit fall silent at some point.
    void SetCallHook(std::function<void(CFakeUnitLink&, const SCall&)> hook);
    void SetAnswering(bool answering) { m_fAnswering = answering; }
    // While frozen, the unit's status is not refreshed: every reading is the last one again.
    void FreezeReadings(bool frozen) { m_fFrozen = frozen; }
    void SetZeroResult(bool ok) { m_fZeroResult = ok; }
    // What the unit answers to a pressure or a temperature calibration.
    void SetPressureCalibrationResult(bool ok) { m_fPressureCalibrationResult = ok; }
    void SetTemperatureCalibrationResult(bool ok) { m_fTemperatureCalibrationResult = ok; }
    void SetHighPressure(bool on) override;
    void SetChamberVolume(int volume) override;
    void SetReversePlumbed(bool reversed) override;
    void SetPresent(bool present) { m_fPresent = present; }
    SChamber& Chamber() { return m_sChamber; }
    void ResetTime();
    double Seconds() const;

    // ---- what a test reads
    const std::vector<SCall>& Calls() const { return m_aCalls; }
    // The calls of that name, in order.
    std::vector<SCall> CallsNamed(const std::string& name) const;
    // The names only, in order, without the readings (GetPressure, GetTemperature, state
    // queries), which poll far too often to compare.
    std::vector<std::string> Commands() const;
    void ClearCalls() { m_aCalls.clear(); }
    const std::vector<SOperation>& Operations() const { return m_aOperations; }
    bool OperationRunning() const { return m_fOperationRunning; }
    bool IsAveraging() const { return m_fAveraging; }
    int ZeroCount() const { return m_iZeroCount; }
    // The lamps as last set, read without recording a call.
    ELEDState BusyLED() const { return m_eBusyLED; }
    ELEDState PowerLED() const { return m_ePowerLED; }
    bool HighPressure() const { return m_fHighPressure; }

    // ---- the unit link
    bool IsPresent() const override;
    int GetUnitNumber() const override;
    bool ReadCalibrationFile(const std::string& serialNumber) override;
    bool LoadAMCalibration() override;
    std::string GetSerialNumber(bool fromUnit) const override;
    void SetSerialNumber(const std::string& serialNumber) override;
    int GetChamberVolume() const override;
    bool IsTemperatureControl() const override;
    void SetTemperatureControl(bool on) override;
    int IsReversePlumbed() const override;
    bool IsHighPressure() const override;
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
    std::uint32_t GetPressureReadings() const override { return m_uiReadings; }

    // Counts per psig of the fake transducer: 1 count is 0.0001 psig, zero at 635813 counts.
    static constexpr float cflScale = 0.0001f;
    static constexpr std::int32_t clOffset = 635813;

private:
    void Record(const std::string& name, const std::string& arguments = std::string()) const;
    // Moves the operation and the chamber on to the present.
    void Advance() const;
    void FinishOperation() const;
    void ApplyValves() const;
    double ModelPressure() const;

    mutable SAMStatus m_sStatus;
    mutable std::vector<SCall> m_aCalls;
    mutable std::deque<double> m_adQueued;
    mutable std::vector<SOperation> m_aOperations;
    mutable SChamber m_sChamber;
    mutable EValveState m_aeValves[4] = {eValveClosed, eValveClosed, eValveClosed, eValveClosed};
    mutable bool m_fOperationRunning = false;
    mutable SOperation m_sOperation;
    mutable std::uint64_t m_ullOperationEndUs = 0;
    std::function<double(double)> m_fnPressure;
    std::function<double(double)> m_fnTemperature;
    std::function<double(const SOperation&)> m_fnOperationSeconds;
    std::function<bool(const CFakeUnitLink&)> m_fnOperationEnd;
    std::function<void(CFakeUnitLink&, const SCall&)> m_fnHook;
    mutable bool m_fInHook = false;
    std::uint64_t m_ullStartUs = 0;
    bool m_fPresent = true;
    bool m_fAnswering = true;
    bool m_fFrozen = false;
    mutable std::uint32_t m_uiReadings = 0;
    mutable double m_dLastReading = 0.0;
    bool m_fZeroResult = true;
    bool m_fPressureCalibrationResult = true;
    bool m_fTemperatureCalibrationResult = true;
    bool m_fHighPressure = false;
    bool m_fTemperatureControl = false;
    int m_iReversed = 0;
    int m_iChamberVolume = 10;
    std::string m_szSerialNumber = "123";
    bool m_fAveraging = false;
    int m_iZeroCount = 0;
    ELEDState m_ePowerLED = eLEDOff;
    ELEDState m_eBusyLED = eLEDOff;
    float m_aflCell[3] = {10.0f, 10.0f, 10.0f};
    float m_aflExpansion[3] = {5.0f, 5.0f, 5.0f};
};
