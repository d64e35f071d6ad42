#include "analysis/analyzer.h"

#include "analysis/collected_data.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

CAnalyzer::CAnalyzer(CAMControlBase* unit, SSharedAnalysisInfo* live, SSharedAnalysisInfo* lastCal1,
                     SSharedAnalysisInfo* lastCal2, ILogHandler* log)
    : m_pAMControl(unit),
      m_pAnalysisInfo(live),
      m_pCal1Info(lastCal1),
      m_pCal2Info(lastCal2),
      m_pLogHandler(log),
      m_iPurgesDone(0),
      m_eAction(NAction::eTermination),
      m_eOperation(NOperation::eNone),
      m_cRunTimer(),
      m_pCurrentData(nullptr),
      m_pPreviousData(nullptr),
      m_cOffsetStatistics(),
      m_sParameters(),
      m_szHTMLReportPath(),
      m_sStart()
{
    m_cRunTimer.Reset();
}

CAnalyzer::~CAnalyzer()
{
    delete m_pCurrentData;
    delete m_pPreviousData;
}

void CAnalyzer::Analyze(CControllerConsole*) {}
void CAnalyzer::Calibrate(CControllerConsole*) {}
void CAnalyzer::CalibrateVolumeScale(CControllerConsole*) {}
void CAnalyzer::ZeroVolume(CControllerConsole*) {}
void CAnalyzer::ZeroPressure(CControllerConsole*) {}
bool CAnalyzer::RunAnalysis(CControllerConsole*, NOperation::EOperation) { return false; }
void CAnalyzer::SetOperation(NOperation::EOperation operation) { m_eOperation = operation; }
NNamedValues::EValue CAnalyzer::GetContext() const { return static_cast<NNamedValues::EValue>(704); }
bool CAnalyzer::Prompt(CControllerConsole*, NNamedValues::EValue) { return false; }
bool CAnalyzer::IsAnalysisComplete() const { return true; }
bool CAnalyzer::HasDataToReport() const { return false; }
void CAnalyzer::SetInsert(unsigned char insert)
{
    if (insert <= 2) m_sParameters.m_iInsert = insert;
}
double CAnalyzer::FillPressure() const { return 0.0; }
double CAnalyzer::GetOpenCellPercent() const { return 0.0; }
void CAnalyzer::AddDataPoint(double, double, double, const CTimeInterval&) {}
void CAnalyzer::Initialize(CControllerConsole*) {}
bool CAnalyzer::Prepare(CControllerConsole*) { return false; }
bool CAnalyzer::Purge(CControllerConsole*) { return false; }
bool CAnalyzer::Run(CControllerConsole*) { return false; }
bool CAnalyzer::ZeroPressureTransducer(CControllerConsole*, bool) { return false; }
void CAnalyzer::Terminate(CControllerConsole*) {}
bool CAnalyzer::Vent(CControllerConsole*) { return false; }
void CAnalyzer::SetAnalysisParameters(const SAnalysisParameters& parameters) { m_sParameters = parameters; }
int CAnalyzer::LiveMode(NOperation::EOperation) { return 5; }
