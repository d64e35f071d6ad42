// Least bodies of the analyzer's members that are still to come, so that everything links.
// Each group goes once its own source takes it over.
#include "analysis/analyzer.h"

#include "analysis/collected_data.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <ostream>


// remote start
void CAnalyzer::SetFrontEndAnalysisParameters(const CComOperTypes::SStartAnalysis& parameters)
{
    m_sStart = parameters;
}
