#include "platform/platform.h"

#include <sys/stat.h>
#include <time.h>

namespace NPlatform {

bool DevicePresent(const std::string& fixedPath)
{
    struct stat st;
    return ::stat(Path(fixedPath).c_str(), &st) == 0;
}

time_t WallTime()
{
    return WallClock().tv_sec;
}

std::uint32_t MonotonicMs()
{
    return static_cast<std::uint32_t>(MonotonicUs() / 1000u);
}

}  // namespace NPlatform
