/*
 * Runs the quality-test menu: Next steps through the entries, Enter opens the shown entry's test
 * group, and Finish or ESCAPE leaves. One heap object holds the three groups and the selection, so
 * Edit can keep a copy of the whole and put it back on ESCAPE. The key code a group returns
 * decides whether the menu goes on or ends with it.
 */
#include "controller/qualitytest_menu.h"

#include "foundation/timer.h"
#include "frame/controller_console.h"

using namespace NNamedValues;

namespace {

constexpr double cdKeyPauseS = 0.2;

std::string Text(EValue id) { return String(id, CurrentLanguage()); }

void ShowMenu(CControllerConsole* console, EValue selection)
{
    console->SetLines(std::string(), Text(eQualityTestQuery), Text(selection), false);
}

}  // namespace

SQualityTestMenu* SQualityTestMenu::ms_pInstance = nullptr;

SQualityTestMenu* SQualityTestMenu::Instance(CAnalyzer* analyzer, int uiPid)
{
    if (!ms_pInstance) ms_pInstance = new SQualityTestMenu(analyzer, uiPid);
    return ms_pInstance;
}

SQualityTestMenu::SQualityTestMenu(CAnalyzer* analyzer, int uiPid)
    : m_sAnalysisTest(analyzer),
      m_sInterconnectTest(analyzer),
      m_sCPUTest(analyzer, uiPid),
      m_tSelection(eQTAnalysisTest, eQTAnalysisTest, eQTVolumeCheckData),
      m_pAnalyzer(analyzer),
      m_iUIPid(uiPid)
{
}

// Rebuilds the object in place, so pointers from Instance stay good.
void SQualityTestMenu::SetDefaults() { *this = SQualityTestMenu(m_pAnalyzer, m_iUIPid); }

EKeyCode SQualityTestMenu::EditSetupType(EValue entry, CControllerConsole* console)
{
    switch (entry) {
    case eQTAnalysisTest: return console->EditQltyTestGroup(m_sAnalysisTest);
    case eQTInterconnectTest: return console->EditQltyTestGroup(m_sInterconnectTest);
    case eQTCPUTest: return console->EditQltyTestGroup(m_sCPUTest);
    // Neither finish nor escape, so Edit redraws the menu and stays in it.
    default: return eKeyNone;
    }
}

bool SQualityTestMenu::Edit(CControllerConsole* console)
{
    // Taken before the selection is reset, so ESCAPE brings back the earlier selection as well.
    const SQualityTestMenu kept(*this);
    m_tSelection.m_tValue = eQTAnalysisTest;
    ShowMenu(console, m_tSelection.m_tValue);
    for (;;) {
        const EKeyCode key = console->GetKey();
        switch (key) {
        case eKeyFinish: return true;
        case eKeyEscape: *this = kept; return false;
        case eKeyEnter: {
            const EKeyCode result = EditSetupType(m_tSelection.m_tValue, console);
            if (result == eKeyEscape) {
                *this = kept;
                return false;
            }
            if (result == eKeyFinish) return true;
            ShowMenu(console, m_tSelection.m_tValue);
            break;
        }
        case eKeyNext:
            StepOption(m_tSelection);
            ShowMenu(console, m_tSelection.m_tValue);
            break;
        case eKeyNone: break;
        default: console->Beep(1); break;
        }
        // GetKey can come back with eKeyNone, and without this pause the loop could spin.
        CTimer::SleepFor(cdKeyPauseS);
    }
}
