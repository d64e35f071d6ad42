/*
 * Searches the unit chain from its first position, programs units that need it, then serves the
 * units found for as long as the process runs. TaskChain fixes the order: DiscoverUnits fills an
 * SChainDiscovery, the signal functions pass its result to the other processes, and StartService
 * prepares the service loop. Search and service share one chain object, while the console belongs
 * to the search alone.
 */
#include "frame/task_chain.h"

#include "data/am_app.h"
#include "foundation/filesystem.h"
#include "foundation/timer.h"
#include "frame/am_chain.h"
#include "frame/am_ipc.h"
#include "frame/am_ipc_service.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "frame/task_control.h"
#include "frame/task_ui.h"
#include "frame/virtualconsole.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// Caps the search whatever slot count is passed, which also keeps the unit number on the screens a
// single digit.
constexpr int ciMaxPositions = 6;
constexpr unsigned cuiPolledSerialLength = 5;
const char* const cszBlank = "                    ";
const char* const cszNeverGivenSerial = "0000";
const char* const cszModel = "8537";

void ShowScreen(CConsoleBase& console, const std::string& label, const std::string& line0,
                const std::string& line1, const std::string& line2)
{
    console.SetTopLine(label);
    console.SetLine(0, line0);
    console.SetLine(1, line1);
    console.SetLine(2, line2);
}

// The text with the unit number at this column.
std::string WithUnitNumber(std::string text, std::size_t column, int position)
{
    // Replaces one character and never lengthens the text, so the column must lie inside it:
    // column 14 with position 2 gives "Updating Unit 3".
    text[column] = static_cast<char>('1' + position);
    return text;
}

std::string UpdatingLabel(int position)
{
    return WithUnitNumber("Updating Unit       ", 14, position);
}

// Waits, a second at a time, for CLEAR on slot 0's screen pipe.
void WaitForClear(CConsoleBase& console)
{
    do {
        CTimer::SleepFor(1.0);
    } while (console.GetKey() != eKeyClear);
}

}  // namespace

// Each position either adds a unit or ends the search, so the units found hold positions 0 to
// m_iUnits - 1. StartService relies on this when it pairs unit i with modules[i].
SChainDiscovery DiscoverUnits(CAMChain& chain, CConsoleBase& console, int slots)
{
    SChainDiscovery outcome;
    std::vector<std::string> serials;
    const int positions = std::min(slots, ciMaxPositions);
    for (int k = 0; k < positions; ++k) {
        chain.AppMode(k);
        if (chain.Query(k)) {
            char serial[cuiPolledSerialLength + 1] = {};
            chain.GetSerialNumber(k, serial, cuiPolledSerialLength);
            const std::string text = TrimSpaces(serial);
            // A serial met before is the chain seen again; a unit never given one is no repeat.
            if (text != cszNeverGivenSerial && std::find(serials.begin(), serials.end(), text) != serials.end()) break;
            serials.push_back(text);
            chain.SetNumDevices(++outcome.m_iUnits);
            continue;
        }
        // Returning from here skips the no-unit screen at the end, so the reload message stays. An
        // empty model goes on to the boot loader test.
        if (!chain.GetModel().empty() && chain.GetModel() != cszModel) {
            ShowScreen(console, "Instrument has 8537", "software.           ", "Reload the " + chain.GetModel(),
                       "application.        ");
            outcome.m_fOtherModel = true;
            outcome.m_fAllWell = false;
            return outcome;
        }
        // IsNoReply is read after this attempt. Silence without a boot loader means an empty
        // position; a reply without one goes straight to the failure screens, with no programming
        // tried.
        const bool bootLoader = chain.FlashMode(k);
        if (!chain.IsNoReply() || bootLoader) {
            ShowScreen(console, UpdatingLabel(k), "with new software...", cszBlank, cszBlank);
            if (bootLoader && chain.Program(k)) {
                chain.SetNumDevices(++outcome.m_iUnits);
                continue;
            }
            // Units found earlier still count: if position 0 answers and position 1 fails,
            // m_iUnits is 1 and m_fAllWell false, so the user-interface process is signalled but
            // the start-up process is not.
            outcome.m_fAllWell = false;
            console.SetTopLine(UpdatingLabel(k));
            console.SetLine(0, "failed: Press[CLEAR]");
            WaitForClear(console);
            ShowScreen(console, "Shut down the       ", "controller and      ",
                       WithUnitNumber("unplug Unit  .      ", 12, k), "Then, turn power on.");
            break;
        }
        // Nothing answered at all: no unit at this position. The programming attempt ends by
        // switching the position back to its application.
        chain.Program(k);
        ShowScreen(console, cszBlank, cszBlank, cszBlank, cszBlank);
        break;
    }
    if (outcome.m_iUnits == 0) {
        outcome.m_fAllWell = false;
        ShowScreen(console, cszBlank, "No A.C. Found       ", cszBlank, cszBlank);
    }
    return outcome;
}

void SignalUIProcess(const SChainDiscovery& outcome, int uiPid)
{
    if (outcome.m_iUnits > 0 && uiPid > 0) ::kill(uiPid, SIGUSR2);
}

void SignalMainProcess(const SChainDiscovery& outcome, int mainPid)
{
    if (outcome.m_fAllWell && mainPid > 0) ::kill(mainPid, SIGUSR1);
}

// With 2 units and 6 slots, slots 2 to 5 are marked absent.
void StartService(CAMIPCService& service, const STaskChainModule* modules, int units, int slots)
{
    for (int i = 0; i < units; ++i) {
        if (!service.AddUnit(i, modules[i].m_iModulePipeRead, *modules[i].m_pAMStatus)) break;
    }
    // The start-up process still holds these blocks' semaphores: their slots stay closed.
    for (int i = units; i < slots; ++i) modules[i].m_pAMStatus->m_iState = eAMAbsent;
}

void TaskChain(const STaskChainModule* modules, const STaskControlData& control, int slots, int mainPid,
               int uiPid)
{
    STaskUIShared& shared = *control.m_pShared;
    auto console = std::make_unique<CVirtualConsole>(control.m_iScreenPipeRead, &shared.m_cScreen,
                                                     shared.m_cScriptSystem, false);
    CIOSerial& io = CIOSerial::GetDevice(1);
    CMSC1211 msc(io, g_ab8537AMApp, cuiAMAppLength);
    CAMChain chain(msc, 0);

    const SChainDiscovery outcome = DiscoverUnits(chain, *console, slots);
    if (outcome.m_fOtherModel) {
        // Waits here before either signal is sent, so units found ahead of the other model are not
        // served.
        for (;;) CTimer::SleepFor(1.0);
    }
    SignalUIProcess(outcome, uiPid);
    // The slot's own process reads the same screen pipe, and two readers would split the keys
    // between them, so this one goes before the start-up process is signalled.
    console.reset();
    SignalMainProcess(outcome, mainPid);

    CAMIPCService service(chain);
    StartService(service, modules, outcome.m_iUnits, slots);
    service.Run();
}
