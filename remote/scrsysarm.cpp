/*
 * Builds and links the parts of one slot's script system and carries script commands over a pipe.
 * The static Pipe functions write a command as route byte, sub-command and data. ReadPipeCommand
 * takes it up after the route byte and passes it to the control, the process or the
 * received-script handler. An execute command runs its script inside that call, so the call
 * returns only when the script has ended.
 */
#include "remote/scrsysarm.h"

#include "foundation/pipe_write.h"
#include "remote/scrdata.h"
#include "remote/scrpipecmd.h"

#include <climits>
#include <cstdint>
#include <cstring>

// The parts are built in the order of their declaration: the semaphore and the process must come
// before the parts that are given them here. The parts keep addresses within this object, so it
// has to stay where it was built.
CScrSystemArm::CScrSystemArm(CEventGroup& events, unsigned short id)
    : m_cSemaphore(),
      m_cProcess(id),
      m_cControl(&m_cProcess, events),
      m_cLogMonitor(m_cSemaphore, m_acLogMemory, cusLogSize),
      m_cRecData(&m_cProcess, m_cSemaphore, cusRecordBlocks, m_acRecordMemory),
      m_cRecTask(&m_cProcess, &m_cRecData)
{
    m_cControl.SetRecData(&m_cRecData);
    m_cControl.SetLog(&m_cLogMonitor);
    m_cControl.SetRecTask(&m_cRecTask);
    m_cProcess.SetControl(&m_cControl);
}

CScrSystemArm::~CScrSystemArm()
{
    // The parts end in reverse order, so the recording task, the recorded data and the log are
    // gone before the control. Its pointers to them are cleared first.
    m_cProcess.SetControl(nullptr);
    m_cControl.SetLog(nullptr);
    m_cControl.SetRecData(nullptr);
    m_cControl.SetRecTask(nullptr);
}

// Holds compile-time checks only and need not be called. As a member it may name the private
// fields.
void CScrSystemArm::CheckLayout()
{
// GCC and Clang give the offsets of this non-standard-layout record as laid out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(CScrSystemArm, m_acLogMemory) == 0);
    static_assert(offsetof(CScrSystemArm, m_acRecordMemory) == cusLogSize);
    static_assert(sizeof(CScrRecBlock) == 2 * sizeof(void*));
    static_assert(CScrRecBlockSet::MemoryBytes(cusRecordBlocks) == sizeof(m_acRecordMemory));
    // 257 is the 256 blocks and the spare, each with its view and 1024 bytes. With 8-byte pointers
    // that is 16384 + 257 * 1040 = 283664.
    static_assert(offsetof(CScrSystemArm, m_cSemaphore) ==
                  cusLogSize + 257 * (sizeof(CScrRecBlock) + 1024));
    static_assert(offsetof(CScrSystemArm, m_cProcess) >= offsetof(CScrSystemArm, m_cSemaphore) + sizeof(CSemaphore));
    static_assert(offsetof(CScrSystemArm, m_cControl) >= offsetof(CScrSystemArm, m_cProcess) + sizeof(CScrProcess));
    static_assert(offsetof(CScrSystemArm, m_cLogMonitor) >= offsetof(CScrSystemArm, m_cControl) + sizeof(CScrControl));
    static_assert(offsetof(CScrSystemArm, m_cRecData) >= offsetof(CScrSystemArm, m_cLogMonitor) + sizeof(CScrLogMonitor));
    static_assert(offsetof(CScrSystemArm, m_cRecTask) >= offsetof(CScrSystemArm, m_cRecData) + sizeof(CScrRecData));
#pragma GCC diagnostic pop
}

bool CScrSystemArm::PipeHeader(int fd, char route, char command)
{
    const char header[2] = {route, command};
    return WritePipeCommand(fd, header, sizeof header);
}

bool CScrSystemArm::PipeCommandExecute(int fd, char route, const char* script, unsigned int length)
{
    constexpr std::size_t head = 2 + sizeof(std::uint32_t);
    // Tested by subtraction, so a huge length cannot wrap round. The head takes 6 bytes: where
    // PIPE_BUF is 4096, scripts of up to 4090 bytes pass. Up to PIPE_BUF a pipe write is atomic,
    // so commands of several writers do not mix.
    if (length > PIPE_BUF - head) return false;
    char command[PIPE_BUF];
    command[0] = route;
    command[1] = static_cast<char>(eCommandExecute);
    const std::uint32_t size = length;
    std::memcpy(command + 2, &size, sizeof size);
    if (length > 0) std::memcpy(command + head, script, length);
    return WritePipeCommand(fd, command, head + length);
}

bool CScrSystemArm::PipeCommandContinueData(int fd, char route, float value)
{
    static_assert(sizeof(float) == 4);
    char command[2 + sizeof(float)] = {route, static_cast<char>(eCommandContinueData)};
    std::memcpy(command + 2, &value, sizeof value);
    return WritePipeCommand(fd, command, sizeof command);
}

namespace {

// Starts with the default and is not set to null later, so it is called without a test.
CScrSystemArm::TReceivedScriptHandler g_fnReceivedScript = CScrSystemArm::RunReceivedScript;

}  // namespace

void CScrSystemArm::SetReceivedScriptHandler(TReceivedScriptHandler handler)
{
    g_fnReceivedScript = handler ? handler : RunReceivedScript;
}

void CScrSystemArm::RunReceivedScript(CScrSystemArm& system, char* script, unsigned int length)
{
    CScrProcess& process = system.m_cProcess;
    // A script already loaded or running keeps the unit; this one is dropped.
    if (process.GetState() != CScrProcess::eIdle || process.IsLoaded() ||
        !process.SetScript(reinterpret_cast<unsigned char*>(script), length, true)) {
        // Until SetScript accepts it the script belongs to this function, which must free it on
        // every refusal.
        delete[] script;
        return;
    }
    // Returns after the whole run. The script then stays loaded, in state done or cancelled, until
    // DoneScript is called.
    process.StartScript();
}

void CScrSystemArm::ReadPipeCommand(int fd)
{
    SScrPipeCommand command;
    char* script = nullptr;
    const bool whole = ReadScrPipeCommand(fd, command, script, cuiMaxScriptLength);
    // Recorded for a broken read too, so that -1 replaces the previous command.
    m_iLastPipeCommand = whole ? command.m_iCommand : -1;
    m_ulLastPipeDataLength = command.m_ulDataLength;
    if (!whole) return;
    switch (command.m_iCommand) {
    case eCommandExecute:
        // Without a script buffer there is nothing to run and the command has no effect.
        if (script) g_fnReceivedScript(*this, script, command.m_ulDataLength);
        break;
    case eCommandContinue:
        m_cControl.OnContinueExternal();
        break;
    case eCommandContinueData:
        m_cControl.OnContinueExternalData(command.m_flValue);
        break;
    case eCommandSkip:
        // The channel, this command's one writer, set the skip when it sent it: reading the
        // command wakes the wait, and setting it again would end the next wait too.
        break;
    case eCommandSuspend:
        m_cControl.OnSuspend();
        break;
    case eCommandResume:
        m_cControl.OnResume();
        break;
    case eCommandCancel:
        m_cControl.OnCancel();
        break;
    case eCommandDone:
        // Has an effect only after a run has ended. Until it arrives the default handler drops
        // further scripts, since the process is not idle.
        m_cProcess.DoneScript();
        break;
    default:
        break;
    }
}
