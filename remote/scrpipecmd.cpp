#include "remote/scrpipecmd.h"

#include "foundation/fdio.h"

bool ReadScrPipeCommand(int fd, SScrPipeCommand& command)
{
    command = SScrPipeCommand{};
    unsigned char sub = 0;
    if (!ReadFull(fd, &sub, 1)) return false;
    command.m_iCommand = sub;
    switch (sub) {
    case 0: {
        std::uint32_t length = 0;
        if (!ReadFull(fd, &length, sizeof length)) return false;
        command.m_ulDataLength = length;
        return SkipFull(fd, length);
    }
    case 2:
        command.m_ulDataLength = sizeof command.m_flValue;
        return ReadFull(fd, &command.m_flValue, sizeof command.m_flValue);
    default:
        return true;
    }
}
