#pragma once
#include <cstdint>

// A duration in milliseconds.
class CTimeInterval {
public:
    CTimeInterval(std::uint32_t ms = 0) : m_uiMs(ms) {}
    operator std::uint32_t() const { return m_uiMs; }
    std::uint32_t Ms() const { return m_uiMs; }

private:
    std::uint32_t m_uiMs;
};

// A millisecond stopwatch that can be suspended. Counts a monotonic clock, so setting the date
// or time does not move it; wraps every 2^32 ms.
class CTimeTimer {
public:
    static std::uint32_t Now();

    void Reset();
    std::uint32_t Elapsed() const;
    void Suspend();
    void Resume();
    bool IsSuspended() const { return m_fSuspended; }

private:
    std::uint32_t m_uiStart = 0;
    std::uint32_t m_uiSuspendTime = 0;
    bool m_fSuspended = false;
};
