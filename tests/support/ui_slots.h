#pragma once
// The unit slots as the start-up process gives them to the user-interface process: each slot's
// user-interface block in shared memory (so that a forked process sees the same) and its screen
// pipe, the write end non-blocking. The test plays the slots' processes: it writes the mirrors
// (through a console of its own when it likes) and reads the keys from the read ends.
//
// Destruction removes the blocks with their semaphores and closes the pipes.
// Each slot also has its unit status block, which the test writes as the chain process would.

#include "frame/am_ipc.h"
#include "frame/task_ui.h"

#include <string>
#include <vector>

class CUISlots {
public:
    explicit CUISlots(int count = 6);
    ~CUISlots();
    CUISlots(const CUISlots&) = delete;
    CUISlots& operator=(const CUISlots&) = delete;

    int Count() const { return m_iCount; }
    const STaskUIData* Data() const { return m_asData.data(); }
    STaskUIShared& Shared(int slot) { return m_apShared[static_cast<std::size_t>(slot)][0]; }
    STaskUIScreenData& Screen(int slot) { return Shared(slot).m_cScreen; }
    // The slot's unit status block, in shared memory too; its state unknown at first.
    SAMStatus& Status(int slot) { return *m_apStatus[static_cast<std::size_t>(slot)]; }
    // The read end of the slot's screen pipe (non-blocking).
    int ReadEnd(int slot) const { return m_aiReadEnds[static_cast<std::size_t>(slot)]; }
    // What the slot's pipe holds now.
    std::string Drain(int slot);
    // Collects the slot's bytes until there are at least as many as expected (at most timeoutMs).
    std::string WaitForBytes(int slot, std::size_t count, int timeoutMs = 5000);
    // As the slot's console does: claims the slot with its label.
    void WriteLabel(int slot, const std::string& label);
    void WriteLine(int slot, int line, const std::string& text);

private:
    std::size_t Bytes() const;

    int m_iCount;
    void* m_pMemory = nullptr;
    std::vector<STaskUIShared*> m_apShared;
    std::vector<SAMStatus*> m_apStatus;
    std::vector<STaskUIData> m_asData;
    std::vector<int> m_aiReadEnds;
};
