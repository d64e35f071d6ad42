// The option groups' walk until their editors are built: each group steps through its whole
// range and edits nothing.

#include "settings/setup_options.h"

using namespace NNamedValues;

namespace {

using TChoice = TFormattedValue<EValue>;

// The key code of an option the group does not edit.
constexpr EKeyCode ceKeyNone = static_cast<EKeyCode>(255);

}  // namespace

EValue SAnalysisParametersSetup::GetFirstOption() const { return m_tOption.m_tMinimum; }
EValue SAnalysisParametersSetup::GetLastOption() const { return m_tOption.m_tMaximum; }
TChoice& SAnalysisParametersSetup::IncrementOption(TChoice& option)
{
    return CEditor::IncrementOption(option);
}
EKeyCode SAnalysisParametersSetup::EditOption(TChoice const&, CControllerConsole*)
{
    return ceKeyNone;
}
std::string SAnalysisParametersSetup::Title() const
{
    return String(eSetupAnalysisParameters, eCurrentLanguage);
}

EValue SReportOptionsSetup::GetFirstOption() const { return m_tOption.m_tMinimum; }
EValue SReportOptionsSetup::GetLastOption() const { return m_tOption.m_tMaximum; }
EKeyCode SReportOptionsSetup::EditOption(TChoice const&, CControllerConsole*) { return ceKeyNone; }
std::string SReportOptionsSetup::Title() const
{
    return String(eSetupReportOptions, eCurrentLanguage);
}

EValue SCalibrationDataSetup::GetFirstOption() const { return m_tOption.m_tMinimum; }
EValue SCalibrationDataSetup::GetLastOption() const { return m_tOption.m_tMaximum; }
EKeyCode SCalibrationDataSetup::EditOption(TChoice const&, CControllerConsole*)
{
    return ceKeyNone;
}
std::string SCalibrationDataSetup::Title() const
{
    return String(eSetupCalibrationData, eCurrentLanguage);
}

EValue SCommunicationsOptionsSetup::GetFirstOption() const { return m_tOption.m_tMinimum; }
EValue SCommunicationsOptionsSetup::GetLastOption() const { return m_tOption.m_tMaximum; }
TChoice& SCommunicationsOptionsSetup::IncrementOption(TChoice& option)
{
    return CEditor::IncrementOption(option);
}
EKeyCode SCommunicationsOptionsSetup::EditOption(TChoice const&, CControllerConsole*)
{
    return ceKeyNone;
}
std::string SCommunicationsOptionsSetup::Title() const
{
    return String(eSetupCommunications, eCurrentLanguage);
}

EValue SUnitOptionsSetup::GetFirstOption() const { return m_tOption.m_tMinimum; }
EValue SUnitOptionsSetup::GetLastOption() const { return m_tOption.m_tMaximum; }
TChoice& SUnitOptionsSetup::IncrementOption(TChoice& option)
{
    return CEditor::IncrementOption(option);
}
EKeyCode SUnitOptionsSetup::EditOption(TChoice const&, CControllerConsole*) { return ceKeyNone; }
std::string SUnitOptionsSetup::Title() const { return String(eSetupUnitTypes, eCurrentLanguage); }
