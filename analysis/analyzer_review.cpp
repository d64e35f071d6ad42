// Review of the unit's last run.
#include "analysis/analyzer.h"

#include "analysis/collected_data.h"
#include "foundation/message.h"
#include "frame/controller_console.h"

void CAnalyzer::Review(CControllerConsole* console)
{
    if (m_pCurrentData == nullptr || m_pCurrentData->Cycles() < 1) {
        console->SetMessageAndWait(CError(NNamedValues::eErrUser, NNamedValues::eNoDataToReview, "", true));
        return;
    }
    // The walk through the run's parameters and cycles is still to come.
}
