#pragma once
// A unit slot's console: the key codes of the screen pipe, the console interface every unit
// operation writes lines to and reads keys from, and the console over the slot's screen mirror
// and screen pipe.

#include "foundation/eventgroup.h"
#include "frame/am_ipc.h"
#include "remote/comopertypes.h"

#include <string>

struct STaskUIScreenData;
class CScrSystemArm;

// One byte on the screen pipe. Front-panel keys are ASCII control codes (so a terminal can type
// them), entry characters are '0'..'9' and '.', 128..141 come from the remote services only and
// 142..150 are front-end commands, some followed by a payload. Any other byte value may travel too.
enum EKeyCode : unsigned char {
    eKeyAnalyze = 1,
    eKeyRestricted = 2,
    eKeyPrintScreen = 4,
    eKeyBackspace = 8,
    eKeyEnter = 13,
    eKeyNext = 14,
    eKeyCalibrate = 15,
    eKeyPrint = 16,
    eKeyReview = 18,
    eKeyTransmit = 20,
    eKeySetup = 21,
    eKeyVersion = 22,
    eKeyFinish = 23,
    eKeyClear = 24,
    eKeyManual = 25,
    eKeyZero = 26,
    eKeyEscape = 27,
    // Valve code minus 128: 0 fill, 1 expansion, 2 vent, 3 bypass.
    eKeyOpenValve = 128,
    // Valve code minus 132.
    eKeyCloseValve = 132,
    eKeyCloseAllValves = 136,
    eKeyBusyLEDBlink = 137,
    eKeyBusyLEDOn = 138,
    eKeyBusyLEDOff = 139,
    eKeyRemoteYes = 140,
    eKeyRemoteNo = 141,
    // Followed by the 188-byte start record.
    eKeyStartFrontEndAnalysis = 142,
    // Start record, then the chamber insert (1 signed byte).
    eKeyStartFrontEndZeroVolume = 143,
    // Start record, the reference volume (float), then the chamber insert.
    eKeyStartFrontEndVolumeScale = 144,
    // Followed by the temperature (float).
    eKeyCalibrateTemperatureOffset = 145,
    // Followed by the pressure (float).
    eKeyCalibratePressureScale = 146,
    eKeyResetPressureCalibration = 147,
    // Followed by the 84-byte unit calibration.
    eKeySetAMCalibration = 148,
    // Followed by a script sub-command byte and its data.
    eKeyScriptCommand = 149,
    eKeyClearMessageQueue = 150,
    // No key arrived within the wait; never written to a pipe.
    eKeyNone = 255,
};

// The console of a unit, as the controller and the analysis see it.
class CConsoleBase {
public:
    virtual void SetUnitString(const std::string& serial, int volume) = 0;
    virtual std::string GetUnitString() const = 0;
    virtual EKeyCode GetKey() = 0;
    // The 20 characters of line 0 to 2.
    virtual std::string GetLine(unsigned line) const = 0;
    virtual void SetLine(unsigned line, const std::string& text) = 0;
    virtual std::string GetTopLine() const = 0;
    virtual void SetTopLine(const std::string& text) = 0;
    virtual void ShowCursor(unsigned line, unsigned column) = 0;
    virtual void HideCursor() = 0;
    virtual void Beep(int count) = 0;
    virtual const CComOperTypes::SStartAnalysis& GetFrontEndAnalysisParameters() const = 0;
    virtual signed char GetFrontEndInsert() const = 0;
    virtual float GetFrontEndReferenceVolume() const = 0;
    virtual float GetFrontEndTemperature() const = 0;
    virtual float GetFrontEndPressure() const = 0;
    virtual const SCalibrationData& GetFrontEndAMCalData() const = 0;
    virtual void UpdateDisplay() {}
    virtual bool IsRemote() const { return false; }
    // True when the last GetKey read a byte from the pipe, whatever it made of it.
    virtual bool ByteArrived() const { return false; }

protected:
    CConsoleBase() = default;
    CConsoleBase(const CConsoleBase&) = default;
    CConsoleBase& operator=(const CConsoleBase&) = default;
    ~CConsoleBase() = default;
};

// The console of a unit-slot process: writes the slot's screen mirror, reads the slot's screen
// pipe. Also the event waiter of the slot's script system.
class CVirtualConsole final : public CConsoleBase, public CEventGroupArmImp {
public:
    // The chain process passes applyScriptCommands = false: it has none of the slot's script
    // hooks, so its console reads script commands off the pipe and drops them.
    CVirtualConsole(int screenPipe, STaskUIScreenData* screen, CScrSystemArm& scripts,
                    bool applyScriptCommands = true);
    CVirtualConsole(const CVirtualConsole&) = delete;
    CVirtualConsole& operator=(const CVirtualConsole&) = delete;
    ~CVirtualConsole() = default;

    // Waits up to ms milliseconds (a negative ms acts as 0) in slices of at most 100 ms, running
    // the process's one-shot timers before each slice.
    EKeyCode GetKey(int ms);

    void SetUnitString(const std::string& serial, int volume) override;
    std::string GetUnitString() const override;
    EKeyCode GetKey() override;
    std::string GetLine(unsigned line) const override;
    void SetLine(unsigned line, const std::string& text) override;
    std::string GetTopLine() const override;
    void SetTopLine(const std::string& text) override;
    void ShowCursor(unsigned line, unsigned column) override;
    void HideCursor() override;
    void Beep(int count) override;
    const CComOperTypes::SStartAnalysis& GetFrontEndAnalysisParameters() const override;
    signed char GetFrontEndInsert() const override;
    float GetFrontEndReferenceVolume() const override;
    float GetFrontEndTemperature() const override;
    float GetFrontEndPressure() const override;
    const SCalibrationData& GetFrontEndAMCalData() const override;
    bool IsRemote() const override;
    bool WaitHandleEvents(unsigned long ms) override;
    bool ByteArrived() const override { return m_fArrived; }

private:
    bool WaitReadable(int ms);
    EKeyCode HandleByte(unsigned char code);

    int m_iScreenPipe;
    bool m_fArrived = false;
    STaskUIScreenData* m_pScreen;
    CScrSystemArm& m_rScripts;
    CComOperTypes::SStartAnalysis m_sFrontEndAnalysis{};
    signed char m_cFrontEndInsert = 0;
    float m_flFrontEndReferenceVolume = 0.0f;
    float m_flFrontEndTemperature = 0.0f;
    float m_flFrontEndPressure = 0.0f;
    SCalibrationData m_sFrontEndAMCalData{};
    bool m_fApplyScriptCommands;
    bool m_fPipeEnded = false;
};
