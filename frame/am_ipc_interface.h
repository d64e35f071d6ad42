#pragma once
// The chain process's server of one unit slot: reads the commands of the slot's module pipe,
// sends each to the unit and keeps the slot's status block current from the unit's replies.

#include "frame/am_ipc.h"

#include <sys/select.h>

class CAMChain;

class CAMIPCInterface {
public:
    // Queries the unit; when it answers as expected, fills the block and marks it present,
    // otherwise absent; then opens the slot (releases the block's semaphore).
    CAMIPCInterface(int unit, int pipe, SAMStatus& status, CAMChain& chain);
    CAMIPCInterface(const CAMIPCInterface&) = delete;
    CAMIPCInterface& operator=(const CAMIPCInterface&) = delete;

    bool IsPresent() const;
    int MaxFD(int fd) const;
    void InitFDSet(fd_set* read, fd_set* write, fd_set* except) const;
    // One waiting command, when the pipe is in the read set: sent, paused after, then a full
    // status poll.
    void CheckFDActivity(fd_set* read, fd_set* write, fd_set* except);

    // The full status poll: seven gets, then one copy into the block.
    void UpdateSHM();
    // The unit's calibration, copied only when it came whole.
    void UpdateCalibrationSHM();

private:
    using FHandler = void (CAMIPCInterface::*)();
    struct SHandlerEntry {
        Command::ECommand m_eCode;
        FHandler m_pHandler;
    };
    static const SHandlerEntry ms_asHandlers[15];

    // The whole payload, short reads and signals retried; false when the pipe gave nothing.
    bool ReadPayload(void* payload, unsigned size);

    void SetSerialNumber();
    void SetChamberVolume();
    void SetSpecialOption();
    void SetValves();
    void SetValve();
    void SetPowerLEDState();
    void SetBusyLEDState();
    void DoOperation();
    void CancelOperation();
    void AveragePressures();
    void SetVolumeCalibration();
    void ZeroPressureGauge();
    void CalibratePressure();
    void CalibrateTemperature();
    void SetCalibrationData();

    int m_iUnit;
    int m_iPipe;
    SAMStatus& m_rStatus;
    CAMChain& m_rChain;
};
