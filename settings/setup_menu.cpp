// The setup menu of a unit: the five setup types, each opened as a group of options; FINISH
// keeps what was edited, ESCAPE gives the unit back its own settings as they were.

#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "frame/network_interface.h"
#include "settings/setup_options.h"

#include <memory>

using namespace NNamedValues;

namespace {

// Handed to CTimer::SleepFor on every pass that stays in the menu, so passes that find no key do
// not follow each other without a rest.
constexpr double cdKeyPause = 0.2;

void ShowMenu(CControllerConsole* console, const TFormattedValue<EValue>& type)
{
    console->SetLines("", String(eSetupTypeQuery, eCurrentLanguage),
                      String(type.m_tValue, eCurrentLanguage), false);
}

}  // namespace

// Returns the key that ended the group, for Edit to act on. A type without a group gives eKeyNone,
// which makes Edit show the menu again.
EKeyCode SSetupOptions::EditSetupType(EValue type, CControllerConsole* console)
{
    switch (type) {
    case eSetupAnalysisParameters:
        return console->EditOptionGroup(m_sAnalysisParameters);
    case eSetupReportOptions:
        return console->EditOptionGroup(m_sReportOptions);
    case eSetupCalibrationData:
        return console->EditOptionGroup(m_sCalibrationData);
    case eSetupCommunications:
        return console->EditOptionGroup(m_sCommunicationsOptions);
    case eSetupUnitTypes:
        return console->EditOptionGroup(m_sUnitOptions);
    default:
        return eKeyNone;
    }
}

bool SSetupOptions::Edit(CControllerConsole* console, int nominalCellVolume)
{
    // The common block is shared, not copied: only the unit's own parts come back on ESCAPE.
    const auto backup = std::make_unique<SSetupOptions>(*this);
    // Both the process-wide flag and the cell must allow it: with the flag set, 10 cm3 gives true,
    // 1 and 1000 give false. The backup is older than these assignments, so ESCAPE undoes the two
    // flags and the menu position too.
    const bool foam = g_fIsBrintok && IsBrintokSupported(nominalCellVolume);
    m_sAnalysisParameters.m_fIsBrintok = foam;
    m_sUnitOptions.m_fIsBrintok = foam;
    m_tSetupType.m_tValue = eSetupAnalysisParameters;

    ShowMenu(console, m_tSetupType);
    for (;;) {
        EKeyCode key = console->GetKey();
        if (key == eKeyEnter) {
            key = EditSetupType(m_tSetupType.m_tValue, console);
            // ESCAPE and FINISH pressed inside a group go on to the switch below and end the whole
            // menu; another key just closes the group.
            if (key != eKeyEscape && key != eKeyFinish) {
                ShowMenu(console, m_tSetupType);
                CTimer::SleepFor(cdKeyPause);
                continue;
            }
        }
        switch (key) {
        case eKeyNext:
            // Wraps from the last type to the first, 1505 to 1501. Stepping by one relies on the
            // types being numbered without gaps.
            m_tSetupType.m_tValue = m_tSetupType.m_tValue >= m_tSetupType.m_tMaximum
                                        ? m_tSetupType.m_tMinimum
                                        : static_cast<EValue>(m_tSetupType.m_tValue + 1);
            ShowMenu(console, m_tSetupType);
            break;
        case eKeyFinish:
            if (m_sCommunicationsOptions.m_pNetworkInterface)
                m_sCommunicationsOptions.m_pNetworkInterface->RestartIfChanged();
            return true;
        case eKeyEscape:
            *this = *backup;
            return false;
        case eKeyNone:
            break;
        default:
            console->Beep(1);
            break;
        }
        CTimer::SleepFor(cdKeyPause);
    }
}
