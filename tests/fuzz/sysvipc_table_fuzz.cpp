// A /proc/sysvipc table as the launcher and the tests read it, the first byte choosing the
// table ('m' shared memory, else semaphores): every object comes from one whole line of its
// own, with an id and times that the kernel could have given.
#include "fuzz_line.h"
#include "platform/host/sandbox.h"

#include <cstdint>
#include <string>

using NPlatform::Host::ESysVTable;
using NPlatform::Host::SSysVObject;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const ESysVTable table = data[0] == 'm' ? ESysVTable::eSharedMemory : ESysVTable::eSemaphores;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto objects = NPlatform::Host::ParseSysVTable(text, table);
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    if (!objects.empty() && objects.size() + 1 > lines) FuzzFault("more objects than lines after the heading");
    for (const SSysVObject& object : objects) {
        if (object.m_iId < 0) FuzzFault("a negative id");
        if (object.m_llCreatedS < 0) FuzzFault("a creation before 1970");
        if (object.m_iCreator < 0 || object.m_iLastOperation < 0) FuzzFault("a negative process id");
        if (table == ESysVTable::eSemaphores && (object.m_iCreator != 0 || object.m_iLastOperation != 0))
            FuzzFault("a semaphore's process read from its table");
    }
    return 0;
}
