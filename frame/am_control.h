#pragma once
// A unit-slot process's link to its analyzer unit. It never talks to the unit: commands go into
// the slot's module pipe, the unit's state comes from the slot's status block, and the unit's
// calibration, serial number and configuration are kept here with their file.

#include "frame/am_ipc.h"

#include <cstdint>
#include <string>

// Option bits of the unit's special-bits character ('0' plus a 4-bit mask).
enum ESpecialOption : int {
    eTemperatureControl = '1',
    eReversePlumbed = '2',
    ePlumbingDirectionKnown = '4',
    eHighPressure = '8',
};

// What everything in a unit-slot process operates its unit through.
class CAMControlBase {
public:
    virtual bool IsPresent() const = 0;
    virtual int GetUnitNumber() const = 0;
    virtual bool ReadCalibrationFile(const std::string& serialNumber) = 0;
    virtual bool LoadAMCalibration() = 0;
    // true: the serial number the unit reports now; false: the one held here.
    virtual std::string GetSerialNumber(bool fromUnit) const = 0;
    virtual void SetSerialNumber(const std::string& serialNumber) = 0;
    virtual int GetChamberVolume() const = 0;
    virtual void SetChamberVolume(int volume) = 0;
    virtual bool IsTemperatureControl() const = 0;
    virtual void SetTemperatureControl(bool on) = 0;
    // 2 while the plumbing direction is not known, else 1 reversed, 0 normal.
    virtual int IsReversePlumbed() const = 0;
    virtual void SetReversePlumbed(bool reversed) = 0;
    virtual bool IsHighPressure() const = 0;
    virtual void SetHighPressure(bool on) = 0;
    virtual ELEDState GetPowerLEDState() const = 0;
    virtual void SetPowerLEDState(ELEDState state) = 0;
    virtual ELEDState GetBusyLEDState() const = 0;
    virtual void SetBusyLEDState(ELEDState state) = 0;
    virtual float GetPressure(bool averaged) const = 0;
    virtual float GetTemperature() const = 0;
    virtual void OpenValve(EValve valve, bool wait) = 0;
    virtual void CloseValve(EValve valve, bool wait) = 0;
    virtual void SetValves(EValveState fill, EValveState expansion, EValveState vent, EValveState bypass,
                           bool wait) = 0;
    virtual EValveState GetValveState(EValve valve) const = 0;
    virtual bool IsOpen(EValve valve) const = 0;
    virtual bool IsClosed(EValve valve) const = 0;
    virtual void DoOperation(const SOperation& operation, bool wait) = 0;
    virtual void AveragePressures(bool on) = 0;
    virtual bool IsIdle() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsOperationFinished() const = 0;
    virtual void CancelOperation() = 0;
    virtual SAMStatus& GetStatus() const = 0;
    virtual void SetSerialNumberQuery(const std::string& serialNumber) = 0;
    virtual void UnsetSerialNumberQuery() = 0;
    virtual bool ZeroPressureGauge(bool send) = 0;
    virtual void SetSampleVolume(float volume);
    virtual void SetVolumeCalibration(int insert, float cellVolume, float expansionVolume);
    virtual bool CalibrateTemperature(float celsius) = 0;
    virtual bool CalibratePressure(float psig) = 0;
    virtual bool SetCalibrationData(const SCalibrationData& calibration) = 0;
    virtual float GetPressureScale() const = 0;
    virtual std::int32_t GetPressureOffset() const = 0;
    virtual float GetCellVolume(int insert) const = 0;
    virtual float GetExpansionVolume(int insert) const = 0;
    virtual void ResetPressureCalibration() = 0;
    virtual void ResetTemperatureCalibration() = 0;
    // False while the unit's readings are stale: it has stopped answering the chain's polls.
    virtual bool IsAnswering() const = 0;
    // The pressure readings the unit has given so far: unchanged since a pressure was read, the
    // pressure read now is that same reading (the chain has not polled the unit since).
    virtual std::uint32_t GetPressureReadings() const = 0;

protected:
    CAMControlBase() = default;
    // Never deleted through the interface.
    ~CAMControlBase() = default;
};

class CAMControl : public CAMControlBase {
public:
    // Pressure offset and temperature offset of a reset calibration, raw counts.
    static constexpr std::int32_t clDefaultPressureOffset = 635813;
    static constexpr std::int32_t clDefaultTemperatureOffset = 1427188;
    // Degrees Celsius per count of the temperature sensor.
    static constexpr float cflTemperatureScale = 0.0003759f;
    // A zero below this many counts is no zero of a working transducer.
    static constexpr std::int32_t clLowestZeroCounts = 2000;
    // A new pressure scale must lie within these factors of the nominal scale.
    static constexpr float cflLowestScaleFactor = 0.8f;
    static constexpr float cflHighestScaleFactor = 1.2f;
    // The calibration file: chamber volume, special bits, calibration.
    static constexpr unsigned cuiCalibrationFileSize = 92;

    CAMControl(int slot, int pipe, SAMStatus& status);
    virtual ~CAMControl();
    CAMControl(const CAMControl&) = delete;
    CAMControl& operator=(const CAMControl&) = delete;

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
    virtual bool IsOperationQueued() const;
    virtual std::int32_t GetPressureOffsetTime() const;

    // False once the unit has missed two full polls in a row: the block's readings are then
    // stale, whatever its state says.
    bool IsAnswering() const override;
    std::uint32_t GetPressureReadings() const override;

    float GetNominalPressureScale() const;
    // The option mask without the character's 0x30 bits.
    int GetSpecialBits() const;
    bool GetSpecialOption(ESpecialOption option) const;
    // The special-bits character with the option set or cleared (not stored).
    int SetSpecialBits(ESpecialOption option, bool on) const;
    bool IsValveState(EValve valve, EValveState state) const;
    void ActuateValve(SValveOp& op, bool wait);
    // One step of the optional waits: 10 ms.
    void Wait() const;
    std::int32_t GetPressureScaleTime() const;
    std::int32_t GetTemperatureOffsetTime() const;
    std::int32_t GetCellVolumeTime(int insert) const;
    std::int32_t GetExpansionVolumeTime(int insert) const;

    bool IsCalibrationGood(const SCalibrationData& calibration) const;
    // Files chamber volume, special bits and calibration under the held serial number (and
    // copies them into the block in any case).
    bool WriteCalibrationFile();
    const SCalibrationData& GetCalibrationData() const { return m_sCalibration; }

    // One module-pipe message, code and payload in a single write.
    void Write(Command::ECommand code);
    void Write(Command::ECommand code, const char* payload, unsigned size);
    void Write(Command::ECommand code, const SCalibrationData& value);
    void Write(Command::ECommand code, const SOperation& value);
    void Write(Command::ECommand code, const SVolumeCalibration& value);
    void Write(Command::ECommand code, const SValveOp& value);
    void Write(Command::ECommand code, std::int32_t value);
    void Write(Command::ECommand code, float value);
    void Write(Command::ECommand code, unsigned value);
    void Write(Command::ECommand code, ELEDState value);
    void Write(Command::ECommand code, char value);
    void Write(Command::ECommand code, bool value);

private:
    // Sets the special-bits character, files it and sends it.
    void ChangeSpecialBits(int bits);
    // The path of the held serial number's file; empty when the serial is blank.
    std::string CalibrationFilePath() const;

    int m_iSlot;
    int m_iPipe;
    SAMStatus& m_rStatus;
    SCalibrationData m_sCalibration;
    std::string m_szSerialNumber;
    int m_iChamberVolume = 10;
    int m_iSpecialBits = '0';
};
