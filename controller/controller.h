#pragma once
// The operator logic of one unit slot: its key loop, the idle screen with the live readings,
// and the viewing of queued messages. Operations not built yet beep.

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/virtualconsole.h"

class CAnalyzer;
class CControllerConsole;
class ILogHandler;

class CController {
public:
    // Loads the unit's calibration (the slot's first unit access), takes the unit's chamber
    // volume as the nominal one and writes the unit label through the console beneath.
    CController(CControllerConsole* console, CAnalyzer* analyzer, ILogHandler* log, int uiPid,
                CConsoleBase* label = nullptr);
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // The first screen: valves, version, "Initialization"; then the pressure is released.
    void Initialize();
    [[noreturn]] void StartInputLoop();
    // One pass: a key if one waits, its dispatch, the idle screen, the loop's pause.
    void ProcessAKey();

    void UpdateIdleDisplay();
    void ShowCurrentPressure(bool wide) const;
    void ShowCurrentTemperature() const;
    void ClearFrontEndMessages();

private:
    void Dispatch(EKeyCode key);
    void EditSetup();
    void CheckForReset();

    CControllerConsole* m_pConsole;
    CAnalyzer* m_pAnalyzer;
    ILogHandler* m_pLog;
    CConsoleBase* m_pLabel;
    int m_iUIPid;
    TFormattedValue<NNamedValues::EValue> m_tIdleItem;
    CTimer m_cTimer;
    bool m_fMessageOnScreen;
};
