#pragma once
// Numbered messages for the PC: the analyzer and the controller send them through ILogHandler;
// the same numbers are the codes of the unit's script log records.

enum ELogMessage {
    eLogFillFailure = 1,
    eLogOverrange = 2,
    eLogUnderrange = 3,
    eLogEquilibrationFailure = 4,
    eLogPowerFail = 5,
    eLogLowVolume = 6,
    eLogLowStandardVolume = 8,
    eLogValveFailure = 9,
    eLogCalibrationNotRead = 10,
    eLogCalibrationRefused = 11,
    eLogRepeatEnd = 12,
    eLogRepeatPressureStable = 13,
    eLogPressureWaitStart = 14,
    eLogPressureWaitEnd = 15,
    eLogPressureWaitTimeout = 16,
    eLogPressureStable = 17,
    eLogStep = 18,
    eLogSuspend = 19,
    eLogResume = 20,
    eLogCancel = 21
};

// Holders keep a pointer and never delete through it, hence no virtual destructor.
class ILogHandler {
public:
    virtual void SendLogMessage(ELogMessage code) = 0;
    virtual void SendLogMessage(ELogMessage code, unsigned short value) = 0;
    // Discards the messages logged so far.
    virtual void ClearMessages() = 0;

protected:
    ILogHandler() = default;
    ILogHandler(const ILogHandler&) = default;
    ILogHandler& operator=(const ILogHandler&) = default;
    ~ILogHandler() = default;
};
