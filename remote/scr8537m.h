#pragma once
// The analyzer unit's side of the script system: its vocabulary (microsteps on the recorded
// data, the waits, the pressure and the valves; the repeat condition on a stable pressure; the
// two signals), the hooks a unit's process attaches to its slot's script system, and the log
// handler through which the unit's analyzer and controller leave their messages for the PC in
// the same script log.
//
// Parameters from the PC are read by their fixed fields, never past len: a step shorter than
// its fixed part does nothing (the condition answers false), a list of signals is cut to what
// len holds, longer parameters are ignored.

#include "remote/commanum.h"
#include "remote/logh.h"
#include "remote/scrctrl.h"
#include "remote/scrprcs.h"
#include "remote/scrsysarm.h"

class CAMControlBase;

class CScrScript8537 : public CScrProcessMon, public CScrControlMon {
public:
    // The microsteps by their op.
    enum EMicrostep : unsigned short {
        eRecTables = 0,
        eRecSetupTable = 1,
        eRecStart = 2,
        eRecEnd = 3,
        eRecData = 4,
        eWaitTime = 5,
        eWaitUser = 6,
        eWaitPressCondition = 7,
        eWaitPressStable = 8,
        eSetValves = 9,
        eMicrosteps = 10
    };
    enum ESignal : unsigned short { eSigPressure = 0, eSigTemperature = 1, eSignals = 2 };
    // The repeat condition of a block that repeats while the pressure is not stable.
    static constexpr unsigned short cusConditionPressureNotStable = 0;

    // Registers the instrument's script vocabulary with the script engine; called once before
    // the processes fork, so that every process inherits it.
    static void Init();

    // Observes the system's process and control until destroyed.
    explicit CScrScript8537(CScrSystemArm& system);
    ~CScrScript8537() override;
    CScrScript8537(const CScrScript8537&) = delete;
    CScrScript8537& operator=(const CScrScript8537&) = delete;

    // The unit link through which the script steps read the unit and move its valves (one per
    // process).
    void SetAMControl(CAMControlBase* unit);
    static CAMControlBase* GetAMControl() { return s_pAMControl; }

    CScrSystemArm& GetSystem() { return m_rSystem; }

    void OnStep(unsigned short step, CScrProcess* process) override;
    void OnSuspend(CScrControl* control) override;
    void OnResume(CScrControl* control) override;
    void OnCancel(CScrControl* control) override;

    // The vocabulary, also for tests.
    static void RecTables(const unsigned char* p, unsigned short len, CScrControl* c);
    static void RecSetupTable(const unsigned char* p, unsigned short len, CScrControl* c);
    static void RecStart(const unsigned char* p, unsigned short len, CScrControl* c);
    static void RecEnd(const unsigned char* p, unsigned short len, CScrControl* c);
    static void RecData(const unsigned char* p, unsigned short len, CScrControl* c);
    static void WaitTime(const unsigned char* p, unsigned short len, CScrControl* c);
    static void WaitUser(const unsigned char* p, unsigned short len, CScrControl* c);
    static void WaitPressCondition(const unsigned char* p, unsigned short len, CScrControl* c);
    static void WaitPressStable(const unsigned char* p, unsigned short len, CScrControl* c);
    static void SetValves(const unsigned char* p, unsigned short len, CScrControl* c);
    static bool IsPressureNotStable(const unsigned char* p, unsigned short len, CScrControl* c);
    static void DoRepeatEndLog(unsigned short condition, unsigned short count, CScrControl* c);
    static double SigPressure();
    static double SigTemperature();
    static double ReadPressure() { return SigPressure(); }
    // The absolute smoothed slope (pressure per sample) of the condition's last evaluation.
    static float GetLastSlope() { return s_flLastSlope; }

    static unsigned ValveMaskFromMCValve(CComManualTypes::EValve valve);
    // A script record (kind 1) with the code and the two values, timed by the script's clock.
    static void LogMessage(CScrControl* control, ELogMessage code, float first, float second);

private:
    CScrSystemArm& m_rSystem;
    static CAMControlBase* s_pAMControl;
    static float s_flLastSlope;
};

// Writes each message as a front-end record (kind 7, time 0) into the slot's script log.
class CFrontEndLogHandler : public ILogHandler {
public:
    explicit CFrontEndLogHandler(CScrSystemArm& system) : m_pSystem(&system) {}
    void SendLogMessage(ELogMessage code) override;
    // The value is widened to the record's one 32-bit value.
    void SendLogMessage(ELogMessage code, unsigned short value) override;
    // Removes every record of the log, the script's own included.
    void ClearMessages() override;
    virtual ~CFrontEndLogHandler() = default;

private:
    CScrSystemArm* m_pSystem;
};
