// Memory of one slot's three live analysis records (about 4 MB each, nearly all traces): the
// slot's block is built in a System V segment as the start-up builds it, and the records'
// resident bytes are counted (mincore) after construction and after one analysis and
// calibration written through the records' own operations.
#include "analysis/analysis_info.h"
#include "analysis/collected_data.h"
#include "frame/task_ui.h"
#include "platform/platform.h"

#include "support/resident_pages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t cuiRecordsSize = 3 * sizeof(SSharedAnalysisInfo);

bool SharedHugePages()
{
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/shmem_enabled", "r");
    if (!f) return false;
    char text[128] = {};
    const bool huge = std::fgets(text, sizeof text, f) && std::strstr(text, "[always]");
    std::fclose(f);
    return huge;
}

constexpr int ciCycles = 10;
constexpr int ciReadings = 100;

// What an analysis of ten cycles and the two calibration runs leave in the records.
void RunAnalysisAndCalibration(STaskUIShared& block)
{
    constexpr int cycles = ciCycles;
    constexpr int readings = ciReadings;
    SSharedAnalysisInfo& live = block.m_acAnalysisInfo[STaskUIShared::eLiveInfo];
    CCollectedData data("8537", "1", 10, CCollectedData::eAnalysis);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const float p1 = 19.5f + 0.01f * static_cast<float>(cycle);
        const float p2 = 13.0f + 0.01f * static_cast<float>(cycle);
        live.AddDataPoint(cycle, p1, p2, 22.0f, 60u * static_cast<unsigned>(cycle));
        data.AddDataPoint(p1, p2, 22.0, 60u * static_cast<unsigned>(cycle));
    }
    data.SetExcluded(0, true);
    live.SetExclusionFlags(&data);
    for (SSharedEquilibrationInfo* trace : {&live.m_cP1Trace, &live.m_cP2Trace}) {
        trace->SetEquilibrationDataSize(readings);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            for (int reading = 0; reading < readings; ++reading)
                trace->AddEquilibrationPoint(static_cast<unsigned long>(cycle), 19.0f + 0.001f * static_cast<float>(reading));
        }
    }
    block.m_acAnalysisInfo[STaskUIShared::eEmptyChamberInfo].SetData(data);
    block.m_acAnalysisInfo[STaskUIShared::eStandardInfo].SetData(data);
}

// What the records fail to hold of it (empty when they hold it all): pages counted after
// writes that were lost would be no figure of the records.
std::string MissingFromRecords(const STaskUIShared& block)
{
    const SSharedAnalysisInfo& live = block.m_acAnalysisInfo[STaskUIShared::eLiveInfo];
    if (live.Points() != ciCycles) return "the analysis holds " + std::to_string(live.Points()) + " points";
    for (const SSharedEquilibrationInfo* trace : {&live.m_cP1Trace, &live.m_cP2Trace}) {
        for (int cycle = 0; cycle < ciCycles; ++cycle) {
            if (trace->GetEquilibrationPoints(static_cast<unsigned long>(cycle)).GetCount() != ciReadings)
                return "a trace lacks cycle " + std::to_string(cycle) + "'s readings";
        }
    }
    for (int run : {STaskUIShared::eEmptyChamberInfo, STaskUIShared::eStandardInfo}) {
        if (block.m_acAnalysisInfo[run].Points() != ciCycles)
            return "a calibration run holds " + std::to_string(block.m_acAnalysisInfo[run].Points()) + " points";
    }
    return {};
}

void BM_SlotRecordsResident(benchmark::State& state)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t idle = 0, used = 0;
    for (auto _ : state) {
        const int id = NPlatform::CreateSharedSegment(sizeof(STaskUIShared));
        void* attached = id >= 0 ? NPlatform::AttachSharedSegment(id) : nullptr;
        if (!attached) {
            if (id >= 0) NPlatform::RemoveSharedSegment(id, nullptr);
            state.SkipWithError("no System V segment");
            return;
        }
        STaskUIShared* block = new (attached) STaskUIShared;
        const std::optional<std::size_t> before = ResidentPages(block->m_acAnalysisInfo, cuiRecordsSize);
        RunAnalysisAndCalibration(*block);
        const std::optional<std::size_t> after = ResidentPages(block->m_acAnalysisInfo, cuiRecordsSize);
        const std::string missing = MissingFromRecords(*block);
        block->~STaskUIShared();
        NPlatform::RemoveSharedSegment(id, attached);
        if (!missing.empty()) {
            state.SkipWithError(missing.c_str());
            return;
        }
        // The records written can only have made pages resident.
        if (!before || !after || *after < *before || *after == 0) {
            state.SkipWithError("the records' resident pages could not be counted");
            return;
        }
        idle = *before;
        used = *after;
    }
    if (SharedHugePages()) state.SetLabel("shared-memory huge pages are on: every page counts resident");
    state.counters["records_MB"] = static_cast<double>(cuiRecordsSize) / (1024.0 * 1024.0);
    state.counters["idle_pages"] = static_cast<double>(idle);
    state.counters["idle_KiB"] = static_cast<double>(idle * page) / 1024.0;
    state.counters["used_pages"] = static_cast<double>(used);
    state.counters["used_KiB"] = static_cast<double>(used * page) / 1024.0;
    // Targets in 4 KB pages: 8 idle, 64 after the analysis and calibration.
    state.counters["idle_target_pages"] = 8;
    state.counters["used_target_pages"] = 64;
}
BENCHMARK(BM_SlotRecordsResident)->Unit(benchmark::kMillisecond);

}  // namespace
