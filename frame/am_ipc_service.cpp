/*
 * Creates a server for each unit that answers and shares the process's time between them, with
 * commands going before idle polls.
 */
#include "frame/am_ipc_service.h"

#include <unistd.h>

CAMIPCService::CAMIPCService(CAMChain& chain) : m_rChain(chain) {}

bool CAMIPCService::AddUnit(int position, int pipe, SAMStatus& status)
{
    auto server = std::make_unique<CAMIPCInterface>(position, pipe, status, m_rChain);
    if (!server->IsPresent()) return false;
    // Raised only for units kept, since select watches only their pipes.
    m_iMaxFD = server->MaxFD(m_iMaxFD);
    m_apServers.push_back(std::move(server));
    return true;
}

bool CAMIPCService::ServePass()
{
    if (m_apServers.empty()) return false;
    fd_set read;
    FD_ZERO(&read);
    // The set is rebuilt in each pass because select overwrites it.
    for (const auto& server : m_apServers) server->InitFDSet(&read, nullptr, nullptr);
    timeval none{};
    if (::select(m_iMaxFD + 1, &read, nullptr, nullptr, &none) > 0) {
        for (const auto& server : m_apServers) server->CheckFDActivity(&read, nullptr, nullptr);
        return true;
    }
    m_apServers[m_uiNextIdle]->UpdateSHM();
    // Three units are polled in the order 0, 1, 2, 0.
    m_uiNextIdle = (m_uiNextIdle + 1) % m_apServers.size();
    return true;
}

void CAMIPCService::Run()
{
    for (;;) {
        if (!ServePass()) ::pause();
    }
}
