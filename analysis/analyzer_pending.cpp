// Least bodies of the analyzer's members that are still to come, so that everything links.
// Each group goes once its own source takes it over.
#include "analysis/analyzer.h"

#include "analysis/collected_data.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <ostream>

// steps
bool CAnalyzer::Fill(CControllerConsole*, double, bool) { return true; }
bool CAnalyzer::CheckFillTime(CControllerConsole*, CTimer&) { return true; }
bool CAnalyzer::CheckForPressureDrop(CControllerConsole*, double, CTimer&) { return true; }
bool CAnalyzer::Equilibrate(CControllerConsole*, NNamedValues::EValue, double* result)
{
    if (result) *result = m_pAMControl->GetPressure(true);
    return true;
}
void CAnalyzer::CondOpenBypassValve(double, NNamedValues::EValue) {}
bool CAnalyzer::Wait(CControllerConsole*, CTimer&) { return true; }
bool CAnalyzer::Wait(CControllerConsole*, double) { return true; }
void CAnalyzer::WaitAndUpdateValves(CControllerConsole*, double) const {}
void CAnalyzer::ShowValveStates(CControllerConsole*) const {}
EValveState CAnalyzer::GetValveState(EValve valve) const { return m_pAMControl->GetValveState(valve); }
bool CAnalyzer::HasBypassValve() const { return false; }
double CAnalyzer::GetMaximumPressure() const { return cdHighMaximumPressure; }
bool CAnalyzer::IsPressureOutOfRange(double) const { return false; }
void CAnalyzer::ToggleValve(EValve) {}
void CAnalyzer::AveragePressures(bool) {}
void CAnalyzer::SetReversePlumbed(bool) {}

// display
void FormatAction(std::ostream&, NAction::EAction, int) {}
void FormatProgress(std::ostream&, int, int, bool) {}
std::string FormatPressureReading(const std::string&, NAction::EAction, const DPressure&)
{
    return std::string();
}
std::string FormatResult(NNamedValues::EValue, const TFormattedValue<double>&, int)
{
    return std::string();
}
void CAnalyzer::ShowRealtimeMessage(CControllerConsole*, NAction::EAction, int) {}
bool CAnalyzer::WarnIfNoData() const { return false; }
bool CAnalyzer::WarnIfNoStandardDeviation() const { return false; }
void CAnalyzer::ShowResult(CControllerConsole*) {}
void CAnalyzer::ShowCycleResult(CControllerConsole*) {}
void CAnalyzer::ShowZeroVolumeResult(CControllerConsole*) {}
void CAnalyzer::ShowCalibrationResult(CControllerConsole*) {}
void CAnalyzer::ShowError(CControllerConsole*, NNamedValues::EValue, ELogMessage code)
{
    m_pLogHandler->SendLogMessage(code);
}

// remote start
void CAnalyzer::SetFrontEndAnalysisParameters(const CComOperTypes::SStartAnalysis& parameters)
{
    m_sStart = parameters;
}

// review
void CAnalyzer::Review(CControllerConsole*) {}
