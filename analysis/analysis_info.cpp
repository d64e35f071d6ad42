/*
 * Keeps the live analysis record in shared memory current without a lock. The writer fills an
 * array entry first and stores the count after it with release order, so a reader that loads the
 * count with acquire order finds finished entries below it. Repeat runs and other runs write the
 * same arrays from index 0 and differ only in the count they publish. The equilibration traces
 * follow the same pattern, with a growing counter over a ring.
 */
#include "analysis/analysis_info.h"

#include "analysis/collected_data.h"

#include <algorithm>
#include <cstring>

namespace {

// Release: the values stored before are visible to whoever acquires the new count.
template <class T>
void Publish(T& count, T value)
{
    std::atomic_ref<T>(count).store(value, std::memory_order_release);
}

template <class T>
T Acquire(const T& count)
{
    // The atomic view is taken on a non-const type, so the const is cast away. Only a load
    // follows, which leaves the record unchanged.
    return std::atomic_ref<T>(const_cast<T&>(count)).load(std::memory_order_acquire);
}

}  // namespace

void SSharedCollectedData::SetData(CCollectedData const& data)
{
    // A data set may count -1 cycles; that becomes 0, so no entry is touched and a count of 0 is
    // published.
    const int n = std::clamp(data.Cycles(), 0, ciMaxPoints);
    for (int i = 0; i < n; ++i) {
        m_aflP1[i] = static_cast<float>(data.P1(i));
        m_aflP2[i] = static_cast<float>(data.P2(i));
        m_aflTemperature[i] = static_cast<float>(data.Temperature(i));
        m_aulSeconds[i] = data.ElapsedTime(i).Ms() / 1000;
        m_afExcluded[i] = data.IsExcluded(i) ? 1 : 0;
    }
    const auto usCount = static_cast<std::uint16_t>(n);
    Publish(data.Operation() == NOperation::eRepeat ? m_usRepeatPoints : m_usPoints, usCount);
}

void SSharedCollectedData::AddDataPoint(int i, float p1, float p2, float temperature,
                                        unsigned long seconds)
{
    if (i < 0 || i >= ciMaxPoints) return;
    m_aflP1[i] = p1;
    m_aflP2[i] = p2;
    m_aflTemperature[i] = temperature;
    m_aulSeconds[i] = static_cast<std::uint32_t>(seconds);
    // The slot may still hold the flag of an earlier run, so a new point starts as included.
    m_afExcluded[i] = 0;
    // The count follows from the index and is not incremented: after a run of 12 points, writing
    // index 0 sets it back to 1.
    const auto usCount = static_cast<std::uint16_t>(i + 1);
    Publish(m_eOperation == NOperation::eRepeat ? m_usRepeatPoints : m_usPoints, usCount);
}

void SSharedCollectedData::SetExclusionFlags(CCollectedData const* data)
{
    if (data == nullptr) return;
    const int n = std::clamp(data->Cycles(), 0, ciMaxPoints);
    for (int i = 0; i < n; ++i) m_afExcluded[i] = data->IsExcluded(i) ? 1 : 0;
}

std::uint16_t SSharedCollectedData::Points() const
{
    return std::min<std::uint16_t>(Acquire(m_usPoints), ciMaxPoints);
}

std::uint16_t SSharedCollectedData::RepeatPoints() const
{
    return std::min<std::uint16_t>(Acquire(m_usRepeatPoints), ciMaxPoints);
}

void SSharedCollectedData::CopyStateBlock(std::int32_t (&block)[ciStateWords]) const
{
    // The array comes by reference, so sizeof gives its full size in bytes. The copy starts at
    // m_iMode and therefore leaves out m_eOperation.
    std::memcpy(block, &m_iMode, sizeof block);
}

void SSharedEquilibrationInfo::SetEquilibrationDataSize(unsigned long n)
{
    m_ulRequested = static_cast<std::uint32_t>(std::min<unsigned long>(n, ciSets));
    for (std::uint32_t& written : m_aulWritten) {
        // Only touch the counters that hold something: the rest stays untouched memory.
        if (Acquire(written) != 0) Publish(written, std::uint32_t{0});
    }
}

void SSharedEquilibrationInfo::AddEquilibrationPoint(unsigned long set, float value)
{
    if (set >= static_cast<unsigned long>(ciSets)) return;
    // The counter is read, used and stored in separate steps, so one set needs a single appending
    // thread: two would take the same k.
    const std::uint32_t k = m_aulWritten[set];
    m_aflValues[set][k % ciRing] = value;
    Publish(m_aulWritten[set], k + 1);
}

CNumVector<float> SSharedEquilibrationInfo::GetEquilibrationPoints(unsigned long set) const
{
    if (set >= static_cast<unsigned long>(ciSets)) return CNumVector<float>();
    const std::uint32_t written = Acquire(m_aulWritten[set]);
    const std::uint32_t m =
        std::min({Acquire(m_ulRequested), written, static_cast<std::uint32_t>(ciRing)});
    CNumVector<float> result(m);
    // Oldest first. With 1203 written and m = 500, j = 0 takes reading 703 from slot 203 and j =
    // 499 takes reading 1202 from slot 202.
    for (std::uint32_t j = 0; j < m; ++j) result[j] = m_aflValues[set][(written - m + j) % ciRing];
    return result;
}
