#include "frame/interconnect.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int ciAcknowledgeTimeoutS = 5;

void WriteByte(int fd, char c)
{
    [[maybe_unused]] const ssize_t written = ::write(fd, &c, 1);
}

}  // namespace

// Close-on-exec: the commands run for the system must not inherit the unit's control lines.
// Open failures are not checked: the writes and reads then fail silently, and a missing
// acknowledge only costs its time-out.
CInterconnect::CInterconnect()
    : m_iFDIn(::open(NPlatform::Path("/dev/interconnect_in").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)),
      m_iFDOut(::open(NPlatform::Path("/dev/interconnect_out").c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
{
}

CInterconnect::~CInterconnect()
{
    if (m_iFDIn >= 0) ::close(m_iFDIn);
    if (m_iFDOut >= 0) ::close(m_iFDOut);
}

int CInterconnect::FlashMode()
{
    return Switch('1');
}

int CInterconnect::AppMode()
{
    return Switch('2');
}

void CInterconnect::Buzzer() const
{
    WriteByte(m_iFDIn, '3');
}

int CInterconnect::Switch(char mode)
{
    FlushFIFO();
    WriteByte(m_iFDIn, mode);
    return WaitAfterReset();
}

void CInterconnect::FlushFIFO() const
{
    if (m_iFDOut < 0) return;
    char c;
    while (::read(m_iFDOut, &c, 1) == 1) {
    }
}

int CInterconnect::WaitAfterReset() const
{
    // Without the line this still waits out the time-out, as a missing acknowledge does.
    if (m_iFDOut < 0) {
        NPlatform::SleepUs(ciAcknowledgeTimeoutS * 1000000ull);
        return 0;
    }
    if (!NPlatform::WaitReadable(m_iFDOut, ciAcknowledgeTimeoutS * 1000000ull)) return 0;
    char c;
    return ::read(m_iFDOut, &c, 1) == 1 ? 1 : 0;
}
