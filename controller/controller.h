#pragma once
// The operator logic of one unit slot: its key loop, the idle screen with the live readings,
// the viewing of queued messages, and the dialogs behind the operation keys.

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/option_group.h"
#include "frame/virtualconsole.h"

#include <string>

class CAnalyzer;
class CControllerConsole;
class ILogHandler;
struct SAnalysisParameters;

// The marker a factory reset leaves: the one process that removes it queues the notice and
// gets true.
bool CheckForReset();

class CController {
public:
    // Loads the unit's calibration (the slot's first unit access), takes the unit's chamber
    // volume as the nominal one and writes the unit label through the console beneath.
    CController(CControllerConsole* console, CAnalyzer* analyzer, ILogHandler* log, int uiPid);
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // ---- key loop
    // The first screen: valves, version, "Initialization"; then the pressure is released.
    void Initialize();
    [[noreturn]] void StartInputLoop();
    // One pass: a key if one waits, its dispatch, the idle screen, the loop's pause.
    void ProcessAKey();
    void UpdateIdleDisplay();
    // wide: one more digit of width and precision (manual mode).
    void ShowCurrentPressure(bool wide) const;
    void ShowCurrentTemperature() const;
    // Each is true when it has put a message on the screen.
    bool ViewCurrentMessage() const;
    bool ViewNextMessage() const;
    bool ClearCurrentMessage() const;
    void ClearFrontEndMessages();

    // ---- operation dialogs
    void Analyze();
    void Calibrate();
    void CalibrateVolume();
    void StartVolumeCalibration(SAnalysisParameters& parameters);
    void ZeroPressureOrVolume();
    void ZeroVolume();
    void ZeroPressure();
    bool ChamberVolumesArePositive(ESampleCup insert) const;
    bool EditBrintokParameters(SAnalysisParameters& parameters);
    // One prompt on a member of the work copy: true goes on, false ends the dialog (after
    // finish the work copy is already the analyzer's).
    template <class T>
    bool EditParameter(NNamedValues::EValue prompt, T* value, const SAnalysisParameters& parameters);
    bool EditParameter(NNamedValues::EValue prompt, ESampleCup* insert,
                       const SAnalysisParameters& parameters);

    // ---- calibration dialogs, manual mode, setup
    void CalibratePressure();
    void CalibrateTemperature();
    void ResetPressureCalibration();
    void EnterManualMode();
    void SetUp();

    // ---- restricted access and the stick transfer
    // Key 2: ESCAPE within a second asks for the service code, finish for the quality-test one.
    void EnterRestrictedMode();
    // True when the operator enters the code; the title goes on line 0.
    bool CheckPassword(std::string const& code, std::string title);
    void EditServiceParameters();
    void EnterQltyTestMenu();
    // Copies the calibration file of that name to the stick (toStick) or from it; true when it
    // was read and written whole.
    bool TransferCalibrationFile(std::string const& name, bool toStick);
    void CopyCalibrationToStick();
    void LoadCalibrationFromStick();

    // ---- what the PC's calibration read shows
    // Where the slot's calibration-standard volumes are published (null: nowhere): at once, on
    // every pass of the key loop and after each front-end command.
    void SetStandardVolumesOut(float* volumes);

private:
    // True when Next or CLEAR has put a message on the screen.
    bool Dispatch(EKeyCode key);
    void RunFrontEndCommand(EKeyCode key);
    // The console beneath the controller's console: remote flag, label, front-end payloads.
    CConsoleBase* ConsoleBase() const;
    // The silent unit's message in place of a reading; false while the unit answers.
    bool ShowNotAnswering() const;
    // "Insert USB stick": true on ENTER, false on ESCAPE.
    bool WaitForStick();

    TFormattedValue<NNamedValues::EValue> m_tIdleItem;
    CControllerConsole* m_pConsole;
    CAnalyzer* m_pAnalyzer;
    ILogHandler* m_pLog;
    CTimer m_cTimer;
    bool m_fMessageOnScreen;
    int m_iUIPid;
    float* m_pStandardVolumes = nullptr;

    void PublishStandardVolumes() const;
};
