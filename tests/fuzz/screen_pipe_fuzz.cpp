// A slot's screen pipe as its console reads it: any bytes, then the pipe's end. Every byte is
// taken in order, key codes come back as they are, the commands 149 and 150 never do, and
// nothing is read past the input (a script's announced length allocates at most the cap, and a
// received script is taken here instead of run).
#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "frame/screen_mirror.h"
#include "frame/virtualconsole.h"
#include "remote/scrsysarm.h"
#include "support/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void TakeScript(CScrSystemArm&, char* script, unsigned int length)
{
    if (length > CScrSystemArm::cuiMaxScriptLength) std::abort();
    delete[] script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    CScrSystemArm::SetReceivedScriptHandler(TakeScript);
    static CSemaphore lock;
    static CEventGroup events(lock);
    static const auto scripts = std::make_unique<CScrSystemArm>(events, 1);
    static STaskUIScreenData screen{};

    // What fits in the pipe at once.
    size = std::min<std::size_t>(size, 60000);
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    if (size > 0 && ::write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(ends[1]);
    // Alternately as a unit's console and as the chain process's, which drops script commands.
    static bool applied = false;
    applied = !applied;
    {
        CVirtualConsole console(ends[0], &screen, *scripts, applied);
        int left = 0;
        for (std::size_t keys = 0; keys <= size; ++keys) {
            const EKeyCode key = console.GetKey(0);
            if (key == eKeyScriptCommand || key == eKeyClearMessageQueue) std::abort();
            if (::ioctl(ends[0], FIONREAD, &left) != 0 || left == 0) break;
        }
        if (left != 0) std::abort();
        if (std::strlen(screen.m_szLabel) != 20) std::abort();
        if (console.GetKey(0) != eKeyNone) std::abort();
    }
    ::close(ends[0]);
    return 0;
}
