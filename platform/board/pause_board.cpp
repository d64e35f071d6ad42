// Pauses on the board: real sleeps and spins.
#include "platform/platform.h"
#include "platform/platform_real.h"

namespace NPlatform {

void SleepUs(std::uint64_t us)
{
    if (us > 0) Real::SleepUs(us);
}

void BusyWaitUs(std::uint64_t us)
{
    if (us > 0) Real::BusyWaitUs(us);
}

bool WaitReadable(int fd, std::uint64_t timeoutUs)
{
    return Real::WaitReadable(fd, timeoutUs);
}

int RealWaitMs(int programMs)
{
    return programMs;
}

}  // namespace NPlatform
