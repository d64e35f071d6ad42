// Pauses in the host build: real while the monotonic clock runs (each its length divided by the
// run's time scale), virtual while a test has frozen it (the clock moves on by the pause, which
// is recorded instead of taken). Real pauses are recorded too when asked (figures of a run in
// real time), with the lengths the program asked for.
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "platform/platform_real.h"

#include <atomic>
#include <mutex>

namespace NPlatform {
namespace {

struct SPauseRecord {
    std::mutex m_mutex;
    std::vector<Host::SPause> m_aPauses;
    std::vector<Host::SInputWait> m_aInputWaits;
    std::function<void()> m_hook;
    std::function<void()> m_before;
    std::atomic<bool> m_fRecordReal{false};
};

SPauseRecord& Record()
{
    static SPauseRecord s_record;
    return s_record;
}

// True when the pause was taken in virtual time.
bool PauseVirtually(Host::EPause kind, std::uint64_t us)
{
    if (!Host::MonotonicFrozen()) return false;
    std::function<void()> before;
    {
        const std::lock_guard<std::mutex> lock(Record().m_mutex);
        before = Record().m_before;
    }
    if (before) before();
    Host::AdvanceMonotonic(static_cast<long long>(us));
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> lock(Record().m_mutex);
        Record().m_aPauses.push_back({kind, us});
        hook = Record().m_hook;
    }
    if (hook) hook();
    return true;
}

void RecordRealPause(Host::EPause kind, std::uint64_t us)
{
    if (!Record().m_fRecordReal.load(std::memory_order_relaxed)) return;
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    Record().m_aPauses.push_back({kind, us});
}

// The real length of a pause or time-out of the program's length.
std::uint64_t RealUs(std::uint64_t us)
{
    const double scale = Host::TimeScale();
    return scale == 1.0 ? us : static_cast<std::uint64_t>(static_cast<double>(us) / scale + 0.5);
}

}  // namespace

void SleepUs(std::uint64_t us)
{
    if (us == 0 || PauseVirtually(Host::EPause::eSleep, us)) return;
    RecordRealPause(Host::EPause::eSleep, us);
    Real::SleepUs(RealUs(us));
}

void BusyWaitUs(std::uint64_t us)
{
    // Spins on the machine's own clock: freezing the clock meanwhile cannot make it spin on.
    if (us == 0 || PauseVirtually(Host::EPause::eBusyWait, us)) return;
    RecordRealPause(Host::EPause::eBusyWait, us);
    Real::BusyWaitUs(RealUs(us));
}

bool WaitReadable(int fd, std::uint64_t timeoutUs)
{
    const bool ready = Real::WaitReadable(fd, Host::MonotonicFrozen() ? timeoutUs : RealUs(timeoutUs));
    if (Host::MonotonicFrozen()) {
        const std::lock_guard<std::mutex> lock(Record().m_mutex);
        Record().m_aInputWaits.push_back({timeoutUs, ready});
    }
    return ready;
}

int RealWaitMs(int programMs)
{
    const double scale = Host::TimeScale();
    if (programMs <= 0 || scale == 1.0) return programMs;
    // Rounded up: a wait of a millisecond or two is never cut to none, which would spin.
    const double real = static_cast<double>(programMs) / scale;
    const int whole = static_cast<int>(real);
    return whole < real ? whole + 1 : whole;
}

namespace Host {

std::vector<SInputWait> RecordedInputWaits()
{
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    return Record().m_aInputWaits;
}

void ClearRecordedInputWaits()
{
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    Record().m_aInputWaits.clear();
}

std::vector<SPause> RecordedPauses()
{
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    return Record().m_aPauses;
}

std::vector<std::uint64_t> RecordedPauseLengths()
{
    std::vector<std::uint64_t> lengths;
    for (const SPause& p : RecordedPauses()) lengths.push_back(p.m_ullUs);
    return lengths;
}

std::uint64_t RecordedPauseTotalUs()
{
    std::uint64_t total = 0;
    for (const SPause& p : RecordedPauses()) total += p.m_ullUs;
    return total;
}

void ClearRecordedPauses()
{
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    Record().m_aPauses.clear();
}

void RecordRealPauses(bool on)
{
    Record().m_fRecordReal.store(on, std::memory_order_relaxed);
}

void SetPauseHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    Record().m_hook = std::move(hook);
}

void SetBeforePauseHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(Record().m_mutex);
    Record().m_before = std::move(hook);
}

}  // namespace Host
}  // namespace NPlatform
