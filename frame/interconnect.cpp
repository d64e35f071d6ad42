#include "frame/interconnect.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

constexpr int ciAcknowledgeTimeoutS = 5;

void WriteByte(int fd, char c)
{
    [[maybe_unused]] const ssize_t written = ::write(fd, &c, 1);
}

}  // namespace

// Open failures are not checked: the writes and reads then fail silently, and a missing
// acknowledge only costs its time-out.
CInterconnect::CInterconnect()
    : m_iFDIn(::open(NPlatform::Path("/dev/interconnect_in").c_str(), O_RDWR | O_NOCTTY)),
      m_iFDOut(::open(NPlatform::Path("/dev/interconnect_out").c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY))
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
    timeval wait{ciAcknowledgeTimeoutS, 0};
    fd_set set;
    FD_ZERO(&set);
    if (m_iFDOut >= 0) FD_SET(m_iFDOut, &set);
    // Without the line this still waits out the time-out, as a missing acknowledge does.
    if (::select(m_iFDOut + 1, &set, nullptr, nullptr, &wait) <= 0 || m_iFDOut < 0) return 0;
    char c;
    return ::read(m_iFDOut, &c, 1) == 1 ? 1 : 0;
}
