/*
 * Builds the slots' blocks in one shared mapping, with a screen pipe for each slot, and plays the
 * other side of them. Children forked after construction see the same blocks; the vectors here
 * only hold pointers and descriptors to them.
 */
#include "support/ui_slots.h"

#include "frame/screen_pipe.h"
#include "support/pipe_writer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

CUISlots::CUISlots(int count) : m_iCount(count)
{
    m_pMemory = ::mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m_pMemory == MAP_FAILED) std::abort();
    // All user-interface blocks come first, then all status blocks: with 6 slots, the first status
    // block starts 6 * sizeof(STaskUIShared) bytes in.
    SAMStatus* statuses = reinterpret_cast<SAMStatus*>(static_cast<STaskUIShared*>(m_pMemory) + count);
    for (int i = 0; i < count; ++i) {
        STaskUIShared* shared = new (static_cast<STaskUIShared*>(m_pMemory) + i) STaskUIShared;
        SAMStatus* status = new (statuses + i) SAMStatus;
        m_apStatus.push_back(status);
        int ends[2];
        if (!MakeScreenPipe(ends)) std::abort();
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        m_apShared.push_back(shared);
        m_asData.push_back(STaskUIData{shared, ends[1], status});
        m_aiReadEnds.push_back(ends[0]);
    }
}

CUISlots::~CUISlots()
{
    // Placement new made these objects, so their destructors are called by hand, while the memory
    // is still mapped.
    for (int i = 0; i < m_iCount; ++i) {
        m_apShared[static_cast<std::size_t>(i)]->~STaskUIShared();
        m_apStatus[static_cast<std::size_t>(i)]->~SAMStatus();
        ::close(m_aiReadEnds[static_cast<std::size_t>(i)]);
        ::close(m_asData[static_cast<std::size_t>(i)].m_iScreenPipeWrite);
    }
    ::munmap(m_pMemory, Bytes());
}

std::size_t CUISlots::Bytes() const
{
    // Keeps the status blocks aligned behind any number of user-interface blocks.
    static_assert(sizeof(STaskUIShared) % alignof(SAMStatus) == 0);
    return (sizeof(STaskUIShared) + sizeof(SAMStatus)) * static_cast<std::size_t>(m_iCount);
}

std::string CUISlots::Drain(int slot)
{
    return DrainPipe(ReadEnd(slot));
}

std::string CUISlots::WaitForBytes(int slot, std::size_t count, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out = Drain(slot);
    // Polls in slices of at most 20 ms, so the deadline is looked at again even if nothing
    // arrives. On time-out the bytes so far are returned, fewer than count.
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd pfd{ReadEnd(slot), POLLIN, 0};
        ::poll(&pfd, 1, 20);
        out += Drain(slot);
    }
    return out;
}

void CUISlots::WriteLabel(int slot, const std::string& label)
{
    char* target = Screen(slot).m_szLabel;
    // At most 20 characters are kept and the terminator follows them, at index 20 for a full
    // label.
    const std::size_t n = std::min<std::size_t>(label.size(), 20);
    std::memcpy(target, label.data(), n);
    target[n] = '\0';
}

void CUISlots::WriteLine(int slot, int line, const std::string& text)
{
    // Rows have a fixed width and no terminator: "Ready" is stored with 15 spaces after it.
    std::string row = text.substr(0, 20);
    row.resize(20, ' ');
    std::memcpy(Screen(slot).m_aszLines[line], row.data(), 20);
}
