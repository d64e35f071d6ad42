// The operation service's cost in the user-interface process: one state report of six present
// units against the 10 ms pass it runs in, and the memory a PC's reading of every curve and all
// run data makes resident in the six slots' blocks of an idle instrument.
#include "frame/am_ipc.h"
#include "frame/task_ui.h"
#include "platform/platform.h"
#include "remote/comdlink.h"
#include "support/recording_physical.h"

#include "support/resident_pages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Measures the operation service against real shared segments and a recording physical layer that
// keeps the packets written. CSlotBlocks supplies the six slots' blocks and status, and
// TakeReplies picks replies out of the recorded packets and empties the record. One benchmark
// times the state report; the other counts the pages that become resident while curves and run
// data are read. Both check that the requests were really answered and end with an error
// otherwise, so no figure stands for work that was not done.
constexpr int ciSlots = 6;

// Six slots' blocks in System V segments, as the start-up builds them, and their status blocks.
class CSlotBlocks {
public:
    // Stops at the first segment that cannot be created or attached, leaving fewer than six
    // entries. Callers must ask IsReady before using Data, since the service is handed a bare
    // pointer without a length.
    CSlotBlocks()
    {
        for (int i = 0; i < ciSlots; ++i) {
            const int id = NPlatform::CreateSharedSegment(sizeof(STaskUIShared));
            void* attached = id >= 0 ? NPlatform::AttachSharedSegment(id) : nullptr;
            if (!attached) {
                // This id has not been stored yet, so the destructor would not remove it.
                if (id >= 0) NPlatform::RemoveSharedSegment(id, nullptr);
                return;
            }
            m_aiIds.push_back(id);
            STaskUIShared* block = new (attached) STaskUIShared;
            // The entry points into this object's own m_asStatus, which is why copying is deleted:
            // a copy's entries would still refer to the first object's status and segments.
            m_asData.push_back(STaskUIData{block, -1, &m_asStatus[i]});
            m_asStatus[i].m_iState = eAMPresent;
        }
    }
    ~CSlotBlocks()
    {
        for (std::size_t i = 0; i < m_asData.size(); ++i) {
            // The block is destroyed while its memory is still attached; the segment goes only
            // afterwards.
            m_asData[i].m_pShared->~STaskUIShared();
            NPlatform::RemoveSharedSegment(m_aiIds[i], m_asData[i].m_pShared);
        }
    }
    CSlotBlocks(const CSlotBlocks&) = delete;
    CSlotBlocks& operator=(const CSlotBlocks&) = delete;

    bool IsReady() const { return m_asData.size() == ciSlots; }
    const STaskUIData* Data() const { return m_asData.data(); }
    std::optional<std::size_t> ResidentPages() const
    {
        std::size_t pages = 0;
        for (const STaskUIData& slot : m_asData) {
            const std::optional<std::size_t> resident = ::ResidentPages(slot.m_pShared, sizeof(STaskUIShared));
            // One slot that cannot be counted voids the sum, as a partial total would look like a
            // smaller footprint.
            if (!resident) return std::nullopt;
            pages += *resident;
        }
        return pages;
    }

private:
    std::vector<int> m_aiIds;
    std::vector<STaskUIData> m_asData;
    SAMStatus m_asStatus[ciSlots];
};

// The written packets that carry a reply of this id (each reply here fits one packet: the CRC
// and the head word, then the id and the body); cleared.
std::vector<std::string> TakeReplies(CRecordingPhysical& physical, unsigned char id)
{
    std::vector<std::string> bodies;
    for (const std::string& packet : physical.Written()) {
        // The id is the byte after the four leading ones, so a packet shorter than five bytes has
        // none. A packet of exactly five gives an empty body.
        if (packet.size() >= 5 && static_cast<unsigned char>(packet[4]) == id) bodies.push_back(packet.substr(5));
    }
    physical.ClearWritten();
    return bodies;
}

void BM_StateReport(benchmark::State& state)
{
    CSlotBlocks blocks;
    if (!blocks.IsReady()) {
        state.SkipWithError("no System V segment");
        return;
    }
    CRecordingPhysical physical;
    CCommDataLink link(&physical);
    CComOperBE operation(&link, nullptr, blocks.Data());
    // The report measured is the one a PC reads: one record counting the six units.
    operation.MessageRecieved(CComOperBaseBE::eReqOperState, nullptr, 0);
    const std::vector<std::string> reports = TakeReplies(physical, CComOperBaseBE::eRplOperState);
    std::uint32_t units = 0;
    // The count is read only from a single report of the full size; otherwise it stays 0 and the
    // check below ends the run.
    if (reports.size() == 1 && reports[0].size() == sizeof(CComOperTypes::SOperationState))
        std::memcpy(&units, reports[0].data(), sizeof units);
    if (units != ciSlots) {
        state.SkipWithError(("no state report of the six units (" + std::to_string(reports.size()) + " reports, " +
                             std::to_string(units) + " units)")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        operation.MessageRecieved(CComOperBaseBE::eReqOperState, nullptr, 0);
        // Checking and clearing stay outside the timing. Clearing on each pass also keeps the
        // recorded packets from piling up.
        state.PauseTiming();
        const bool reported = TakeReplies(physical, CComOperBaseBE::eRplOperState).size() == 1;
        state.ResumeTiming();
        if (!reported) {
            state.SkipWithError("a state request went unanswered");
            return;
        }
    }
    // Rate and invert together give measured time / (0.01 s x iterations), the mean share of a 10
    // ms pass. A report taking 50 us gives 0.005; the target of 0.01 is 100 us.
    state.counters["ratio_to_10ms_pass"] = benchmark::Counter(0.01 * static_cast<double>(state.iterations()),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["target_ratio"] = 0.01;
}
BENCHMARK(BM_StateReport)->Unit(benchmark::kMicrosecond);

void BM_ReadEverythingResident(benchmark::State& state)
{
    std::size_t before = 0, after = 0;
    for (auto _ : state) {
        // Fresh blocks for each iteration, since pages touched by an earlier reading would already
        // be resident.
        CSlotBlocks blocks;
        if (!blocks.IsReady()) {
            state.SkipWithError("no System V segment");
            return;
        }
        CRecordingPhysical physical;
        CCommDataLink link(&physical);
        CComOperBE operation(&link, nullptr, blocks.Data());
        // Taken after the service is built and before the first request, so pages touched by
        // construction are not charged to the reads.
        const std::optional<std::size_t> idle = blocks.ResidentPages();
        // Pages counted after reads that were not answered would be no figure of the reads.
        std::size_t curves = 0, runs = 0;
        for (signed char slot = 0; slot < ciSlots; ++slot) {
            for (unsigned long cycle = 0; cycle < 999; ++cycle) {
                operation.ReqP1EquilData(cycle, slot);
                operation.ReqP2EquilData(cycle, slot);
                // Two replies are due per cycle, 6 x 999 x 2 = 11988 in all.
                curves += TakeReplies(physical, CComOperBaseBE::eRplEquilData).size();
            }
            operation.ReqAnalysisData(slot);
            operation.ReqRepeatData(slot);
            operation.ReqZeroVolumeReportData(slot, 0);
            operation.ReqScaleVolumeReportData(slot, 0);
            // Counts packets of whatever id, because the four requests differ in their replies;
            // the curve packets were already cleared above. Six slots give 24.
            for (const std::string& packet : physical.Written()) runs += packet.size() >= 5;
            physical.ClearWritten();
        }
        const std::optional<std::size_t> read = blocks.ResidentPages();
        if (curves != ciSlots * 999 * 2 || runs != ciSlots * 4) {
            state.SkipWithError(("of the reads " + std::to_string(curves) + " of " + std::to_string(ciSlots * 999 * 2) +
                                 " curves and " + std::to_string(runs) + " of " + std::to_string(ciSlots * 4) +
                                 " run data were answered")
                                    .c_str());
            return;
        }
        // The counts are unsigned, so a drop would wrap to a huge difference below.
        if (!idle || !read || *read < *idle) {
            state.SkipWithError("the blocks' resident pages could not be counted");
            return;
        }
        before = *idle;
        after = *read;
    }
    state.counters["pages_before"] = static_cast<double>(before);
    state.counters["pages_after"] = static_cast<double>(after);
    // Twelve more pages over the six slots would give 2, just the target, which is reported beside
    // the figure and not enforced.
    state.counters["more_pages_per_slot"] = static_cast<double>(after - before) / ciSlots;
    state.counters["target_more_pages_per_slot"] = 2;
}
BENCHMARK(BM_ReadEverythingResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
