/*
 * Gives the remote services a view of six unit slots whose memory other processes write, and the
 * buffers their messages travel in. The constructor only borrows the pointers in the slot entries,
 * and lookups turn a slot number out of range or a missing block into null or absent. Presence is
 * read afresh from the shared state word at each call, so two calls may differ. Message bodies
 * come from Allocate or RequestBuffer and go back through Free.
 */
#include "remote/comui.h"

#include "frame/am_ipc.h"
#include "frame/task_ui.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

// A copy of a text array another process writes, taken once, so that every look at it sees
// the same bytes.
template <std::size_t N>
std::string Snapshot(const char (&text)[N], std::size_t limit)
{
    char copy[N];
    std::memcpy(copy, text, N);
    // Without a terminator the search ends at the limit, which is then the length of the text.
    const std::size_t end = std::find(copy, copy + std::min(N, limit), '\0') - copy;
    return std::string(copy, end);
}

}  // namespace

SAMLink::SAMLink(const STaskUIData* slots)
{
    if (!slots) return;
    for (unsigned i = 0; i < ciSlots; ++i) {
        SSlot& slot = m_asSlots[i];
        slot.m_pStatus = slots[i].m_pAMStatus;
        slot.m_pShared = slots[i].m_pShared;
        if (STaskUIShared* shared = slots[i].m_pShared)
            for (int k = 0; k < 3; ++k) slot.m_apInfo[k] = &shared->m_acAnalysisInfo[k];
    }
}

int SAMLink::State(unsigned int slot) const
{
    const SAMStatus* status = Status(slot);
    if (!status) return eAMAbsent;
    return std::atomic_ref<std::int32_t>(const_cast<SAMStatus*>(status)->m_iState).load(std::memory_order_acquire);
}

bool SAMLink::IsPresent(unsigned int slot) const
{
    return slot < ciSlots && State(slot) == eAMPresent;
}

unsigned int SAMLink::NumberOfAMs() const
{
    unsigned int n = 0;
    while (n < ciSlots && IsPresent(n)) ++n;
    return n;
}

bool SAMLink::IsInitDone() const
{
    // Present, absent, unknown gives true, since the first absent slot settles it; present,
    // unknown gives false.
    for (unsigned slot = 0; slot < ciSlots; ++slot) {
        const int state = State(slot);
        if (state == eAMAbsent) return true;
        if (state != eAMPresent) return false;
    }
    return true;
}

SAMStatus* SAMLink::Status(unsigned int slot) const
{
    return slot < ciSlots ? m_asSlots[slot].m_pStatus : nullptr;
}

SSharedAnalysisInfo* SAMLink::Info(unsigned int slot, int which) const
{
    return slot < ciSlots ? m_asSlots[slot].m_apInfo[which] : nullptr;
}

SSharedAnalysisInfo* SAMLink::Live(unsigned int slot) const { return Info(slot, STaskUIShared::eLiveInfo); }
SSharedAnalysisInfo* SAMLink::EmptyChamberRun(unsigned int slot) const
{
    return Info(slot, STaskUIShared::eEmptyChamberInfo);
}
SSharedAnalysisInfo* SAMLink::StandardRun(unsigned int slot) const { return Info(slot, STaskUIShared::eStandardInfo); }

const float* SAMLink::StandardVolumes(unsigned int slot) const
{
    return slot < ciSlots && m_asSlots[slot].m_pShared ? m_asSlots[slot].m_pShared->m_aflStandardVolumes : nullptr;
}

std::string SAMLink::SerialWord(const SAMStatus& status)
{
    const std::string text = Snapshot(status.m_szSerialNumber, sizeof status.m_szSerialNumber);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    // "  AB1 X" has first 2 and the next blank at 5, so 3 characters are taken. With no later
    // blank the count is huge and substr stops at the end.
    return text.substr(first, text.find(' ', first) - first);
}

std::string SAMLink::Question(const SAMStatus& status)
{
    return Snapshot(status.m_szSerialNumberQuery, sizeof status.m_szSerialNumberQuery - 1);
}

namespace NComReply {

char* Allocate(unsigned long size)
{
    // An empty body still gets one byte, so null means only that the allocation failed.
    return new (std::nothrow) char[size > 0 ? size : 1]();
}

void Free(const char* body)
{
    delete[] body;
}

char* RequestBuffer(unsigned long size, unsigned long maxSize)
{
    // Not zeroed, unlike Allocate. Null stands for both an oversized body and a failed allocation.
    return size <= maxSize ? new (std::nothrow) char[size > 0 ? size : 1] : nullptr;
}

}  // namespace NComReply
