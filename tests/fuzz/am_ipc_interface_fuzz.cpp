// Module-pipe messages as the chain process's server reads them (CAMIPCInterface::
// CheckFDActivity): the input is what the slot wrote into the pipe, whose write end is then
// closed. Every known code is followed by its status poll, whatever its payload, and the pipe
// stays in step: the polls counted are those of the known codes the bytes hold. The unit's line
// is closed, so every request fails at once and the block keeps its values.
#include "frame/am_chain.h"
#include "frame/am_ipc_interface.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "fuzz_line.h"
#include "support/sandbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "am_ipc_interface: %s\n", what);
    std::abort();
}

int PayloadSize(std::int32_t code)
{
    static const int cSizes[] = {5, 4, 4, 1, 8, 4, 4, 40, 0, 1, 12, 4, 4, 4, 84};
    return code < Command::ciFirst || code > Command::ciLast ? -1 : cSizes[code - Command::ciFirst];
}

// The polls that the bytes ask for: one per known code read whole, its payload whole or not.
int ExpectedPolls(const std::uint8_t* data, std::size_t size)
{
    int polls = 0;
    std::size_t at = 0;
    while (at + 4 <= size) {
        std::int32_t code = 0;
        std::memcpy(&code, data + at, 4);
        at += 4;
        const int payload = PayloadSize(code);
        if (payload < 0) continue;
        ++polls;
        at += static_cast<std::size_t>(payload);
    }
    return polls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    // Each command pauses before its poll.
    static CQuickWaits waits;
    static CIOSerial port("/dev/ttyAM1");  // no device in the sandbox: the port stays closed
    static CMSC1211 msc(port, "", 0);
    static CAMChain chain(msc, 1);
    static SAMStatus block;
    CQuickWaits::Forget();
    // A pipe holds 64 KB; more would need a reader while writing.
    if (size > 16384) return 0;

    int ends[2];
    if (::pipe(ends) != 0) Fault("no pipe");
    if (size > 0 && ::write(ends[1], data, size) != static_cast<ssize_t>(size)) Fault("pipe write");
    ::close(ends[1]);

    block.m_iState = eAMUnknown;
    block.m_cSemaphore.Obtain();
    std::memcpy(block.m_szSerialNumber, "1234", 5);
    block.m_aeValves[2] = eValveOpen;
    block.m_iMissedPolls = 0;
    {
        CAMIPCInterface server(0, ends[0], block, chain);
        if (server.IsPresent() || block.m_iState != eAMAbsent) Fault("a closed line answered");
        int pending = 0;
        while (::ioctl(ends[0], FIONREAD, &pending) == 0 && pending > 0) {
            fd_set read;
            FD_ZERO(&read);
            server.InitFDSet(&read, nullptr, nullptr);
            server.CheckFDActivity(&read, nullptr, nullptr);
        }
    }
    ::close(ends[0]);
    if (block.m_iMissedPolls != ExpectedPolls(data, size)) Fault("the pipe fell out of step");
    if (std::strcmp(block.m_szSerialNumber, "1234") != 0 || block.m_aeValves[2] != eValveOpen)
        Fault("a field changed without an answer");
    return 0;
}
