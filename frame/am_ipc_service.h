#pragma once
// The chain process's service of the units found: one server per unit, the module pipes read
// without waiting, a waiting command first, otherwise the next unit's idle poll in turn.

#include "frame/am_ipc_interface.h"

#include <memory>
#include <vector>

class CAMChain;

class CAMIPCService {
public:
    explicit CAMIPCService(CAMChain& chain);

    // Starts the server of the unit at this position (it queries the unit and opens the slot);
    // false, and the unit not served, when it did not answer as expected.
    bool AddUnit(int position, int pipe, SAMStatus& status);
    int ServedUnits() const { return static_cast<int>(m_apServers.size()); }

    // One pass: every waiting command, or else one idle poll. False when no unit is served.
    bool ServePass();
    // For ever; without a served unit the process waits without polling.
    [[noreturn]] void Run();

private:
    CAMChain& m_rChain;
    std::vector<std::unique_ptr<CAMIPCInterface>> m_apServers;
    std::size_t m_uiNextIdle = 0;
    int m_iMaxFD = -1;
};
