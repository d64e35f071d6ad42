/*
 * Speaks to the simulated units as raw bytes over a non-blocking descriptor. The timed reads fix a
 * deadline once, then alternate between poll for the time left and read for what has come, so slow
 * bytes don't stretch the time-out. Request joins a write and a read into one exchange, while
 * Interconnect works on its own pair of FIFOs and needs no open line.
 */
#include "support/sim_line.h"

#include "platform/platform.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using CClock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as no limit. After the deadline it gives 0,
// which makes poll look once and return.
int RemainingMs(CClock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - CClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

CClock::time_point After(double seconds)
{
    return CClock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

}  // namespace

CSimTestLine::CSimTestLine()
{
    // Non-blocking, so the read loops below end when the device is empty instead of hanging.
    m_iFd = ::open(NPlatform::Path("/dev/ttyAM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iFd < 0) return;
    termios t;
    // In the terminal's line mode, input would wait for a newline, which frames ending in ';'
    // don't send.
    if (::tcgetattr(m_iFd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_iFd, TCSANOW, &t);
    }
    ::tcflush(m_iFd, TCIOFLUSH);
}

CSimTestLine::~CSimTestLine()
{
    if (m_iFd >= 0) ::close(m_iFd);
}

void CSimTestLine::Write(const std::string& bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_iFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // No room or a failed write: waits up to a second for space, then gives up and leaves the
        // rest unsent.
        pollfd p{m_iFd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return;
    }
}

std::string CSimTestLine::ReadUntil(char end, double timeoutS) const
{
    std::string text;
    const CClock::time_point until = After(timeoutS);
    for (;;) {
        pollfd p{m_iFd, POLLIN, 0};
        if (::poll(&p, 1, RemainingMs(until)) <= 0) return text;
        char c;
        // One byte at a time, so what follows the end byte stays in the device: from "0GSN1234;0G"
        // this returns "0GSN1234;" and leaves "0G" for the next read.
        while (::read(m_iFd, &c, 1) == 1) {
            text += c;
            if (c == end) return text;
        }
    }
}

std::string CSimTestLine::ReadBytes(std::size_t n, double timeoutS) const
{
    std::string text;
    const CClock::time_point until = After(timeoutS);
    while (text.size() < n) {
        pollfd p{m_iFd, POLLIN, 0};
        if (::poll(&p, 1, RemainingMs(until)) <= 0) return text;
        char c;
        while (text.size() < n && ::read(m_iFd, &c, 1) == 1) text += c;
    }
    return text;
}

std::string CSimTestLine::ReadFor(double seconds) const
{
    std::string text;
    const CClock::time_point until = After(seconds);
    for (;;) {
        pollfd p{m_iFd, POLLIN, 0};
        const int wait = RemainingMs(until);
        // An early return of poll, by a signal for instance, doesn't end the read; only a quiet
        // poll with no time left does.
        if (::poll(&p, 1, wait) <= 0 && wait == 0) return text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(m_iFd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string CSimTestLine::Request(const std::string& frame, double timeoutS) const
{
    Write(frame);
    std::string reply = ReadUntil(';', timeoutS);
    // A partial reply is dropped, so a non-empty result is a whole frame. Bytes already waiting
    // before the write are read as part of the reply.
    if (reply.empty() || reply.back() != ';') return std::string();
    return reply;
}

void CSimTestLine::Drain() const
{
    char buffer[256];
    while (::read(m_iFd, buffer, sizeof buffer) > 0) {
    }
}

char CSimTestLine::Interconnect(char c, double timeoutS)
{
    // On Linux, opening a FIFO for both reading and writing doesn't wait for the other end.
    const int in = ::open(NPlatform::Path("/dev/interconnect_in").c_str(), O_RDWR | O_CLOEXEC);
    const int out = ::open(NPlatform::Path("/dev/interconnect_out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char ack = 0;
    if (in >= 0 && out >= 0) {
        char old;
        // Clears old acknowledges, so the one read below belongs to this character.
        while (::read(out, &old, 1) == 1) {
        }
        // No acknowledge is awaited for '3', so it returns 0 even when written.
        if (::write(in, &c, 1) == 1 && c != '3') {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(timeoutS * 1000)) > 0 && ::read(out, &ack, 1) != 1) ack = 0;
        }
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ack;
}
