#pragma once
// One unit slot's script system, built in place in the slot's shared block before the processes
// fork: the script log and the recorded tables with the memory they live in, and the semaphore
// that guards them. The unit's process runs the scripts; the PC's script channel in the
// user-interface process reads the log and sends the script commands through the screen pipe.

#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "remote/scrctrl.h"
#include "remote/scrdata.h"
#include "remote/scrlogm.h"
#include "remote/scrprcs.h"
#include "remote/scrrec.h"

#include <cstddef>

class CScrSystemArm {
public:
    static constexpr unsigned short cusLogSize = 16384;
    // Blocks of recorded data: 256 for the tables and one spare.
    static constexpr unsigned short cusRecordBlocks = 256;
    static constexpr unsigned short cusRecordBlockSize = 1024;
    // The longest script the PC may send, for the channel that takes it and the unit that reads it.
    static constexpr unsigned int cuiMaxScriptLength = 65536;

    // The route byte of a script command among the screen pipe's key codes.
    static constexpr unsigned char cucRoute = 149;
    enum ECommand {
        eCommandExecute = 0,
        eCommandContinue = 1,
        eCommandContinueData = 2,
        eCommandSkip = 3,
        eCommandSuspend = 4,
        eCommandResume = 5,
        eCommandCancel = 6,
        eCommandDone = 7
    };

    // The process identifier is 1 in every slot. The control, the recorded data and the
    // recording task observe the process in that order.
    CScrSystemArm(CEventGroup& events, unsigned short id);
    // Unlinks, then ends the parts in reverse and the semaphore last; only the owner of the
    // shared block calls it. What the slot's process allocated (a script, the parameter buffer,
    // the recording timer's links) is left to that process's heap and timer list.
    ~CScrSystemArm();
    CScrSystemArm(const CScrSystemArm&) = delete;
    CScrSystemArm& operator=(const CScrSystemArm&) = delete;

    CScrLogMonitor& GetLogMonitor() { return m_cLogMonitor; }
    CSemaphore& GetSemaphore() { return m_cSemaphore; }
    CScrProcess& GetProcess() { return m_cProcess; }
    CScrControl& GetControl() { return m_cControl; }
    CScrRecData& GetRecData() { return m_cRecData; }
    CScrRecTask& GetRecTask() { return m_cRecTask; }
    CEventGroup& GetEvents() { return m_cControl.GetEvents(); }
    unsigned short GetId() const { return m_cProcess.GetId(); }

    // Script commands for the screen pipe, each written whole in one write (see
    // foundation/pipe_write.h): true when it went in, false when it was dropped. A script too
    // long for one write is refused.
    static bool PipeHeader(int fd, char route, char command);
    static bool PipeCommandExecute(int fd, char route, const char* script, unsigned int length);
    static bool PipeCommandContinueData(int fd, char route, float value);

    // Reads one script command after its route byte: the sub-command and exactly its data
    // (remote/scrpipecmd.h), and carries it out. A script of at most cuiMaxScriptLength bytes
    // goes to the received-script handler; a longer one is read on and dropped unkept.
    void ReadPipeCommand(int fd);

    // Takes a script read from the pipe (new[], length bytes) and owns it from then on.
    using TReceivedScriptHandler = void (*)(CScrSystemArm& system, char* script, unsigned int length);
    // Process-wide; null restores the default, which runs the script when the unit is idle and
    // else drops it. A fuzz harness takes the scripts instead of running them.
    static void SetReceivedScriptHandler(TReceivedScriptHandler handler);
    // The default: hands an idle process the script and runs it to its end.
    static void RunReceivedScript(CScrSystemArm& system, char* script, unsigned int length);
    // The last sub-command read (-1: none, or the pipe ended first) and its data length.
    int GetLastPipeCommand() const { return m_iLastPipeCommand; }
    unsigned long GetLastPipeDataLength() const { return m_ulLastPipeDataLength; }

private:
    alignas(4) char m_acLogMemory[cusLogSize];
    // The block views, then the blocks.
    alignas(alignof(CScrRecBlock)) char m_acRecordMemory[CScrRecBlockSet::MemoryBytes(cusRecordBlocks)];
    CSemaphore m_cSemaphore;
    CScrProcess m_cProcess;
    CScrControl m_cControl;
    CScrLogMonitor m_cLogMonitor;
    CScrRecData m_cRecData;
    CScrRecTask m_cRecTask;
    int m_iLastPipeCommand = -1;
    unsigned long m_ulLastPipeDataLength = 0;

    static void CheckLayout();
};
