/*
 * Builds the objects that serve one slot and runs its key loop. The scripts and the analyzer work
 * on the same CAMControl, while screen, log and analysis results live in the slot's shared block,
 * where other processes can reach them. The objects are locals holding pointers to one another,
 * which stay valid because the loop never returns.
 */
#include "frame/task_control.h"

#include "analysis/analyzer.h"
#include "controller/controller.h"
#include "frame/am_control.h"
#include "frame/controller_console.h"
#include "frame/shared_setup.h"
#include "frame/task_ui.h"
#include "frame/virtualconsole.h"
#include "remote/scr8537m.h"
#include "settings/setup_options.h"

#include <cstdlib>

namespace {

// The first record of the slot's log: the PC sees from it that the slot's process started.
void WriteStartRecord(CScrLogMonitor& log)
{
    // With no record to be had, the start goes on without one.
    SScrLogRecord* record = log.GetNextLog(0);
    if (record == nullptr) return;
    record->m_ulTime = 0;
    record->m_usCode = 0;
    record->m_usKind = 6;
    record->m_usCount = 0;
    log.StoreNextLog();
}

}  // namespace

void TaskControl(const STaskControlData& data, int uiPid)
{
    STaskUIShared& shared = *data.m_pShared;
    SSharedSetup& setup = *data.m_pSharedSetup;
    // Bound before the objects below are built, so that settings they use come from the shared
    // block.
    SSetupOptions::BindShared(&setup.m_cNetworkInterface, &setup.m_cCommonSettings);

    CScrScript8537 scripts(shared.m_cScriptSystem);
    WriteStartRecord(shared.m_cLogMonitor);
    CAMControl unit(data.m_iSlot, data.m_iModulePipeWrite, *data.m_pAMStatus);
    scripts.SetAMControl(&unit);
    CVirtualConsole virtualConsole(data.m_iScreenPipeRead, &shared.m_cScreen, shared.m_cScriptSystem);
    CControllerConsole console(&virtualConsole);
    shared.m_cEvents.SetWaiter(&virtualConsole);
    CFrontEndLogHandler log(shared.m_cScriptSystem);
    CAnalyzer analyzer(&unit, &shared.m_acAnalysisInfo[STaskUIShared::eLiveInfo],
                       &shared.m_acAnalysisInfo[STaskUIShared::eEmptyChamberInfo],
                       &shared.m_acAnalysisInfo[STaskUIShared::eStandardInfo], &log);
    CController controller(&console, &analyzer, &log, uiPid);
    controller.SetStandardVolumesOut(shared.m_aflStandardVolumes);
    analyzer.LoadDataSetsFromDisk();
    controller.Initialize();
    // Must stay last: the data sets are loaded and the controller initialised before the first key
    // is handled.
    controller.StartInputLoop();
}
