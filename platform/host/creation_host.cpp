// Creation of processes, pipes and segments, with failures a test can inject.

#include "platform/creation_direct.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <cerrno>
#include <unistd.h>

namespace {

struct SInjected {
    int m_iCountdown = 0;
    int m_iError = 0;
};
SInjected g_asInjected[4];

// True when this call is the one told to fail; errno is then set.
bool Injected(NPlatform::Host::ECreation kind, int defaultError)
{
    SInjected& injected = g_asInjected[static_cast<int>(kind)];
    if (injected.m_iCountdown <= 0 || --injected.m_iCountdown > 0) return false;
    errno = injected.m_iError != 0 ? injected.m_iError : defaultError;
    return true;
}

}  // namespace

namespace NPlatform::Host {

void FailNthCreation(ECreation kind, int n, int error)
{
    g_asInjected[static_cast<int>(kind)] = SInjected{n < 0 ? 0 : n, error};
}

}  // namespace NPlatform::Host

namespace NPlatform {

int Fork()
{
    if (Injected(Host::ECreation::eFork, EAGAIN)) return -1;
    return ::fork();
}

bool MakePipe(int fds[2])
{
    if (Injected(Host::ECreation::ePipe, EMFILE)) return false;
    return ::pipe(fds) == 0;
}

int CreateSharedSegment(std::size_t size)
{
    if (Injected(Host::ECreation::eSegment, ENOSPC)) return -1;
    return NDirect::CreateSharedSegment(size);
}

void* AttachSharedSegment(int id)
{
    if (Injected(Host::ECreation::eAttach, ENOMEM)) return nullptr;
    return NDirect::AttachSharedSegment(id);
}

}  // namespace NPlatform
