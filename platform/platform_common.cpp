/*
 * Builds some platform calls on others: WallTime on WallClock, MonotonicMs on MonotonicUs,
 * DevicePresent on Path. The functions in Real ask the machine itself for time, pauses and input.
 * Real::BusyWaitUs therefore measures with the real clock.
 */
#include "platform/platform.h"
#include "platform/platform_real.h"

#include <cerrno>
#include <sys/select.h>
#include <sys/stat.h>
#include <time.h>

namespace NPlatform {

bool DevicePresent(const std::string& fixedPath)
{
    struct stat st;
    return ::stat(Path(fixedPath).c_str(), &st) == 0;
}

bool MakeDirectories(const std::string& realPath)
{
    // Each pass that ends at a slash or at the text's end makes one more level: "/a/b" makes "/a"
    // at i = 2 and "/a/b" at i = 4. Starting at 1 skips the root.
    for (std::size_t i = 1; i <= realPath.size(); ++i) {
        if (i < realPath.size() && realPath[i] != '/') continue;
        if (::mkdir(realPath.substr(0, i).c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool MakeParentDirectories(const std::string& realPath)
{
    const std::size_t slash = realPath.rfind('/');
    // A bare name or a path directly under the root has no parent to make, which counts as
    // success.
    return slash == std::string::npos || slash == 0 || MakeDirectories(realPath.substr(0, slash));
}

time_t WallTime()
{
    return WallClock().tv_sec;
}

std::uint32_t MonotonicMs()
{
    // The cast wraps to 0 after about 49.7 days, so compare times by unsigned difference, not by
    // size.
    return static_cast<std::uint32_t>(MonotonicUs() / 1000u);
}

}  // namespace NPlatform

namespace NPlatform::Real {

std::uint64_t MonotonicUs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

void SleepUs(std::uint64_t us)
{
    timespec left{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
    // A signal must not cut a pause short.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void BusyWaitUs(std::uint64_t us)
{
    const std::uint64_t start = MonotonicUs();
    while (MonotonicUs() - start < us) {
    }
}

bool WaitReadable(int fd, std::uint64_t timeoutUs)
{
    // FD_SET with a descriptor outside this range would write past the set.
    if (fd < 0 || fd >= FD_SETSIZE) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval wait{static_cast<time_t>(timeoutUs / 1000000u), static_cast<suseconds_t>(timeoutUs % 1000000u)};
    // A time-out and an error, a signal's interruption included, both give false.
    return ::select(fd + 1, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace NPlatform::Real
