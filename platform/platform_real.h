#pragma once
// Inside the platform layer only: the machine's own clock and pauses, under both builds.

#include <cstdint>

namespace NPlatform::Real {

std::uint64_t MonotonicUs();
void SleepUs(std::uint64_t us);
void BusyWaitUs(std::uint64_t us);
bool WaitReadable(int fd, std::uint64_t timeoutUs);

}  // namespace NPlatform::Real
