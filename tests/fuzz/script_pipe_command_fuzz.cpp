// A unit's script commands as they follow the route byte on its screen pipe: any bytes, then the
// pipe's end. A handed-over script has exactly its announced length, at most the cap; a longer
// length allocates nothing; every command consumes exactly its own bytes, so the next is read
// in step.
#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "remote/scrsysarm.h"
#include "support/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

long g_lHanded = -1;
std::string g_szHanded;

void TakeScript(CScrSystemArm&, char* script, unsigned int length)
{
    if (length > CScrSystemArm::cuiMaxScriptLength) std::abort();
    g_lHanded = static_cast<long>(length);
    g_szHanded.assign(script, length);
    delete[] script;
}

int Available(int fd)
{
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) std::abort();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static CSemaphore lock;
    static CEventGroup events(lock);
    static const auto scripts = std::make_unique<CScrSystemArm>(events, 1);
    CScrSystemArm::SetReceivedScriptHandler(TakeScript);

    size = std::min<std::size_t>(size, 60000);
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    if (size > 0 && ::write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(ends[1]);
    std::size_t at = 0;
    while (Available(ends[0]) > 0) {
        g_lHanded = -1;
        const int before = Available(ends[0]);
        scripts->ReadPipeCommand(ends[0]);
        const int after = Available(ends[0]);
        const int command = scripts->GetLastPipeCommand();
        if (command < 0) {
            // Cut off: the rest was read, nothing ran.
            if (after != 0 || g_lHanded >= 0) std::abort();
            break;
        }
        if (static_cast<unsigned char>(data[at]) != command) std::abort();
        std::size_t expected = 1;
        if (command == 0) {
            std::uint32_t length;
            std::memcpy(&length, data + at + 1, 4);
            expected += 4 + length;
            if (scripts->GetLastPipeDataLength() != length) std::abort();
            if (g_lHanded != static_cast<long>(length)) std::abort();
            if (g_szHanded != std::string(reinterpret_cast<const char*>(data) + at + 5, length)) std::abort();
        } else if (command == 2) {
            expected += 4;
        } else if (g_lHanded >= 0) {
            std::abort();
        }
        if (static_cast<std::size_t>(before - after) != expected) std::abort();
        at += expected;
    }
    ::close(ends[0]);
    return 0;
}
