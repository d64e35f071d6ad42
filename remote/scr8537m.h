#pragma once
// The analyzer unit's side of the script system: the hooks a unit's process attaches to its
// slot's script system, and the log handler through which the unit's analyzer and controller
// leave their messages for the PC in the same script log.

#include "remote/logh.h"
#include "remote/scrsysarm.h"

class CAMControlBase;

class CScrScript8537 {
public:
    // Registers the instrument's script vocabulary with the script engine; called once before
    // the processes fork, so that every process inherits it.
    static void Init();

    explicit CScrScript8537(CScrSystemArm& system);
    ~CScrScript8537();
    CScrScript8537(const CScrScript8537&) = delete;
    CScrScript8537& operator=(const CScrScript8537&) = delete;

    // The unit link through which the script steps read the unit and move its valves (one per
    // process).
    void SetAMControl(CAMControlBase* unit);
    static CAMControlBase* GetAMControl() { return s_pAMControl; }

    CScrSystemArm& GetSystem() { return m_rSystem; }

private:
    CScrSystemArm& m_rSystem;
    static CAMControlBase* s_pAMControl;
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
