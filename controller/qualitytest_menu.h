#pragma once
// The quality-test menu of a unit's controller: the test groups behind the quality-test code.
// One per process, made on first use and kept until the process ends.

#include "controller/qt_analysis_test.h"
#include "controller/qt_cpu_test.h"
#include "controller/qt_interconnect_test.h"
#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "frame/virtualconsole.h"

class CAnalyzer;
class CControllerConsole;

struct SQualityTestMenu {
    SQTAnalysisTest m_sAnalysisTest;
    SQTInterconnectTest m_sInterconnectTest;
    SQTCPUTest m_sCPUTest;
    TFormattedValue<NNamedValues::EValue> m_tSelection;
    CAnalyzer* m_pAnalyzer;
    int m_iUIPid;

    static SQualityTestMenu* ms_pInstance;
    // The process's menu; the arguments count only on the first call.
    static SQualityTestMenu* Instance(CAnalyzer* analyzer, int uiPid);

    SQualityTestMenu(CAnalyzer* analyzer, int uiPid);
    void SetDefaults();
    // The group of a menu entry, walked; eKeyNone at once for an entry without tests.
    EKeyCode EditSetupType(NNamedValues::EValue entry, CControllerConsole* console);
    // True when left with finish, false with ESCAPE (the state then as it was before).
    bool Edit(CControllerConsole* console);
};
