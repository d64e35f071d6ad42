#include "remote/scrsysarm.h"

#include "foundation/pipe_write.h"
#include "remote/scrdata.h"
#include "remote/scrpipecmd.h"

#include <climits>
#include <cstdint>
#include <cstring>

CScrSystemArm::CScrSystemArm(CEventGroup& events, unsigned short id)
    : m_cSemaphore(),
      m_usId(id),
      m_pEvents(&events),
      m_cLogMonitor(m_cSemaphore, m_acLogMemory, cusLogSize)
{
}

CScrSystemArm::~CScrSystemArm() = default;

void CScrSystemArm::CheckLayout()
{
    static_assert(offsetof(CScrSystemArm, m_acLogMemory) == 0);
    static_assert(offsetof(CScrSystemArm, m_acRecordMemory) == cusLogSize);
    static_assert(sizeof(SRecBlockView) == 2 * sizeof(void*));
    static_assert(CScrRecBlockSet::MemoryBytes(cusRecordBlocks) == sizeof(m_acRecordMemory));
    static_assert(offsetof(CScrSystemArm, m_cSemaphore) ==
                  cusLogSize + 257 * (2 * sizeof(void*) + 1024));
    static_assert(offsetof(CScrSystemArm, m_cLogMonitor) > offsetof(CScrSystemArm, m_cSemaphore));
}

bool CScrSystemArm::PipeHeader(int fd, char route, char command)
{
    const char header[2] = {route, command};
    return WritePipeCommand(fd, header, sizeof header);
}

bool CScrSystemArm::PipeCommandExecute(int fd, char route, const char* script, unsigned int length)
{
    constexpr std::size_t head = 2 + sizeof(std::uint32_t);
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

void CScrSystemArm::ReadPipeCommand(int fd)
{
    SScrPipeCommand command;
    const bool whole = ReadScrPipeCommand(fd, command);
    m_iLastPipeCommand = whole ? command.m_iCommand : -1;
    m_ulLastPipeDataLength = command.m_ulDataLength;
}
