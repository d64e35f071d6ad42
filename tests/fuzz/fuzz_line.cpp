/*
 * Plays the far end of a serial line over a pseudo-terminal: what is written to the master is what
 * the CIOSerial on the slave reads. Feed sends from the caller's thread, while FeedOnRequest hands
 * the bytes to a worker that waits until the port has sent something. The mutex and condition
 * variable guard that hand-over. Call Settle after FeedOnRequest and before the next feed, or both
 * threads may use the master at once.
 */
#include "fuzz_line.h"

#include "platform/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

void Require(bool ok, const char* what)
{
    if (!ok) FuzzFault(what);
}

}  // namespace

void FuzzFault(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

CFuzzLine::CFuzzLine()
{
    m_iMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    Require(m_iMaster >= 0 && ::grantpt(m_iMaster) == 0 && ::unlockpt(m_iMaster) == 0, "no pseudo-terminal");
    const char* slave = ::ptsname(m_iMaster);
    Require(slave != nullptr, "no pseudo-terminal slave");
    const std::string link = NPlatform::Path("/dev/ttyAM1");
    ::mkdir(NPlatform::Path("/dev").c_str(), 0777);
    Require(::symlink(slave, link.c_str()) == 0, "cannot link the line");
    ::fcntl(m_iMaster, F_SETFL, ::fcntl(m_iMaster, F_GETFL) | O_NONBLOCK);
    m_pPort = std::make_unique<CIOSerial>("/dev/ttyAM1");
    Require(m_pPort->IsOpen(), "cannot open the line");
    // The slave keeps a fresh terminal's settings, as a serial port has them at boot: the
    // system's own setup must make the line fit for the chain.
    m_pPort->SetupForEmbedded();
    // Started last, because the worker uses the master set up above.
    m_thread = std::thread([this] { Answer(); });
}

CFuzzLine::~CFuzzLine()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fStop = true;
    }
    m_changed.notify_all();
    // The worker may still be polling or writing, so it must end before the port and the master
    // are closed. This can take up to the second that its poll lasts.
    m_thread.join();
    m_pPort.reset();
    ::close(m_iMaster);
}

// Tail('>', 2) gives "\nZ>\nZ>".
std::string CFuzzLine::Tail(char eol, int copies)
{
    std::string tail;
    for (int i = 0; i < copies; ++i) {
        tail += '\n';
        tail += 'Z';
        tail += eol;
    }
    return tail;
}

void CFuzzLine::Discard()
{
    char buffer[4096];
    // The master is non-blocking, so the read fails once nothing is left and the loop ends.
    while (::read(m_iMaster, buffer, sizeof buffer) > 0) {
    }
    m_pPort->IOFlush();
}

void CFuzzLine::Send(std::string_view bytes) const
{
    std::size_t done = 0;
    int stalls = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_iMaster, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // The line holds far more than any input of the targets.
        Require(++stalls < 100, "the line does not take the input");
        // Stalls are counted over the whole call and not reset by progress; at 10 ms each, the
        // hundredth comes after about a second.
        pollfd p{m_iMaster, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
}

void CFuzzLine::Feed(std::string_view bytes, char eol, const std::string& tail)
{
    Discard();
    m_pPort->SetEOL(eol);
    Send(std::string(bytes) + tail);
}

void CFuzzLine::FeedOnRequest(std::string_view bytes, char eol, const std::string& tail)
{
    Discard();
    m_pPort->SetEOL(eol);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_szOnRequest = std::string(bytes) + tail;
        m_fOnRequest = true;
    }
    m_changed.notify_all();
}

void CFuzzLine::Settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_fOnRequest; });
}

void CFuzzLine::Answer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_fStop || m_fOnRequest; });
        if (m_fStop) return;
        const std::string bytes = m_szOnRequest;
        // Unlocked while polling and sending, so that the destructor can set the stop flag
        // meanwhile.
        lock.unlock();
        pollfd p{m_iMaster, POLLIN, 0};
        const bool asked = ::poll(&p, 1, 1000) > 0;
        if (asked) Send(bytes);
        lock.lock();
        // Cleared only after the send, so when Settle returns the bytes have left. It is cleared
        // after a time-out as well, or Settle would wait forever.
        m_fOnRequest = false;
        m_changed.notify_all();
    }
}

namespace {
// A store to a volatile must be carried out, so the value has to be computed.
volatile double g_dUsed;
}

void FuzzUse(double value)
{
    g_dUsed = value;
}
