// The PC's decoders of a unit's script replies: the first byte picks status, log or block, the
// rest is the body. The log walk ends (never a loop on a length of 0) and keeps to the body,
// a status reports at most 128 tables within the body, a block no point past it; the printed
// forms take every decoded value.
#include "sim/sim_pc_scripts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NSimScripts;
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const auto status = DecodeStatus(body);
        if (!status) {
            if (body.size() >= 24) std::abort();
            break;
        }
        if (status->m_asTables.size() > cuiMaxTables || 24 + 8 * status->m_asTables.size() > body.size()) std::abort();
        FormatStatus(*status);
        break;
    }
    case 1: {
        const auto records = DecodeLog(body);
        std::size_t bytes = 0;
        for (const SLogRecord& r : records) {
            bytes += 16 + 4 * r.m_aulValues.size();
            FormatLogRecord(r);
        }
        if (bytes > body.size() || records.size() > body.size() / 16) std::abort();
        break;
    }
    default: {
        const auto block = DecodeBlock(body);
        if (!block) {
            if (body.size() >= 12) std::abort();
            break;
        }
        const std::size_t pointSize = (static_cast<std::size_t>(block->m_uiSignals) + 1) * 4;
        if (block->m_asPoints.size() > block->m_uiPoints || 12 + block->m_asPoints.size() * pointSize > body.size())
            std::abort();
        for (const SPoint& p : block->m_asPoints) {
            if (p.m_aflValues.size() != block->m_uiSignals) std::abort();
        }
        FormatBlock(*block);
        break;
    }
    }
    return 0;
}
