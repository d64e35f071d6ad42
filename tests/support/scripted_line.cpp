/*
 * Plays the far end of a serial line on a pseudo-terminal, and that of a FIFO pair, each on its
 * own thread. For the line, Run reads the master, records the bytes with their arrival, passes the
 * unconsumed ones to the responder and sends back its reply. The mutex guards what the test's
 * thread and Run share, and the condition variable announces new bytes and finished Settle
 * requests. A pipe wakes the thread out of poll: on the line 's' asks it to settle and another
 * byte ends it, while on the FIFOs one byte of either kind ends it.
 */
#include "support/scripted_line.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Returns once the last byte is taken. The master is non-blocking, so a full terminal buffer makes
// write fail; poll then waits up to 100 ms for room before the next try.
void WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

// A far end that cannot be made fails the test by an exception, so that the fixture unwinds
// and the sandbox is removed.
void Require(bool ok)
{
    // The message comes from errno, so the check has to follow the failing call directly.
    if (!ok) throw std::runtime_error(std::string("scripted line: ") + std::strerror(errno));
}

}  // namespace

CScriptedLine::CScriptedLine(const std::string& fixedPath) : m_szLink(NPlatform::Path(fixedPath))
{
    m_iMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    Require(m_iMaster >= 0 && ::grantpt(m_iMaster) == 0 && ::unlockpt(m_iMaster) == 0);
    const char* slave = ::ptsname(m_iMaster);
    Require(slave != nullptr);
    // Held open so that the master never sees a hang-up between the controller's opens.
    m_iSlaveHold = ::open(slave, O_RDWR | O_NOCTTY);
    Require(m_iSlaveHold >= 0);
    // Raw mode stops the terminal from echoing replies back to the master, where they would count
    // as received, and from translating carriage returns.
    termios t;
    ::tcgetattr(m_iSlaveHold, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_iSlaveHold, TCSANOW, &t);
    NPlatform::MakeParentDirectories(m_szLink);
    ::unlink(m_szLink.c_str());
    Require(::symlink(slave, m_szLink.c_str()) == 0);
    Require(::pipe(m_aiStop) == 0);
    ::fcntl(m_iMaster, F_SETFL, ::fcntl(m_iMaster, F_GETFL) | O_NONBLOCK);
    // Started last, since Run uses the master and the stop pipe at once.
    m_thread = std::thread([this] { Run(); });
}

CScriptedLine::~CScriptedLine()
{
    // Cleared while the thread still runs: the hook set by RecordPauses calls Settle, which needs
    // Run to answer it.
    NPlatform::Host::SetPauseHook({});
    WriteAll(m_aiStop[1], "x");
    // Joined before the descriptors are closed, so Run does not poll or read a closed one.
    m_thread.join();
    ::unlink(m_szLink.c_str());
    ::close(m_aiStop[0]);
    ::close(m_aiStop[1]);
    ::close(m_iSlaveHold);
    ::close(m_iMaster);
}

void CScriptedLine::SetResponder(FResponder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

void CScriptedLine::SetPacing(unsigned bitsPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_uiBitsPerSecond = bitsPerSecond;
}

// Cuts the pending bytes into frames from the front: "&1RST;1R" gives "&" and "1RST;", and "1R"
// stays until its ';' arrives. An '&' or carriage return stands alone at the front of the buffer;
// further in, it belongs to the frame around it.
void CScriptedLine::AnswerFrames(std::function<std::string(const std::string& frame)> answer)
{
    SetResponder([answer](std::string& pending) {
        std::string reply;
        for (;;) {
            std::size_t end;
            if (!pending.empty() && (pending[0] == '&' || pending[0] == '\r')) {
                end = 1;
            } else {
                const std::size_t semicolon = pending.find(';');
                if (semicolon == std::string::npos) break;
                end = semicolon + 1;
            }
            reply += answer(pending.substr(0, end));
            pending.erase(0, end);
        }
        return reply;
    });
}

void CScriptedLine::Send(const std::string& bytes)
{
    WriteAll(m_iMaster, bytes);
}

std::string CScriptedLine::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_szReceived;
}

void CScriptedLine::ClearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_szReceived.clear();
    m_aArrivals.clear();
}

bool CScriptedLine::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_szReceived.find(text) != std::string::npos; });
}

// Each entry holds the total received after one read: reads of 5 and 3 bytes store 5 and 8, so
// index 5 belongs to the second. An index not yet received gives the default time point.
std::chrono::steady_clock::time_point CScriptedLine::ArrivalOf(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [end, when] : m_aArrivals) {
        if (index < end) return when;
    }
    return {};
}

// Takes a numbered ticket, wakes Run with 's' and waits until Run reports that number or a later
// one, so several callers can wait at once. It must not be called from a responder: that runs on
// Run's thread, which would wait for itself.
void CScriptedLine::Settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned ticket = ++m_uiSettleAsked;
    lock.unlock();
    // Written with the mutex released, because Run takes it to read the ticket.
    WriteAll(m_aiStop[1], "s");
    lock.lock();
    m_changed.wait(lock, [&] { return m_uiSettled >= ticket; });
}

bool CScriptedLine::WaitPending(std::size_t n, std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int pending = 0;
        // FIONREAD counts the readable input without taking it, so the controller still gets the
        // bytes.
        if (::ioctl(m_iSlaveHold, FIONREAD, &pending) == 0 && static_cast<std::size_t>(pending) >= n) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CScriptedLine::RecordPauses()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aPauses.clear();
    }
    NPlatform::Host::SetPauseHook([this] {
        // The pause being reported is the last of the recorded lengths.
        const std::vector<std::uint64_t> lengths = NPlatform::Host::RecordedPauseLengths();
        // Without this, bytes written just before the pause might still be in the terminal, and
        // the pause would be placed too early.
        Settle();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The position is the size of the received text, so ClearReceived makes later pauses count
        // from zero again.
        m_aPauses.push_back({m_szReceived.size(), lengths.empty() ? 0 : lengths.back()});
    });
}

std::vector<CScriptedLine::SPauseAt> CScriptedLine::Pauses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aPauses;
}

void CScriptedLine::Run()
{
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_iMaster, POLLIN, 0}, {m_aiStop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        bool settle = false;
        unsigned asked = 0;
        if (fds[1].revents) {
            char c = 0;
            // Bytes leave the pipe in order, so requests written before the stop byte are taken
            // first.
            if (::read(m_aiStop[0], &c, 1) == 1 && c != 's') return;
            settle = true;
            std::lock_guard<std::mutex> lock(m_mutex);
            // Noted before the read below, so a request made after that read is not reported as
            // settled by it.
            asked = m_uiSettleAsked;
        } else if (!(fds[0].revents & POLLIN)) {
            ::usleep(1000);
            // A terminal event without data would make poll return at once again; the short sleep
            // before this keeps the loop from spinning.
            continue;
        }
        // A read that finds nothing has first taken in whatever the terminal still carried,
        // so once it fails every byte written before the request is here.
        const ssize_t n = ::read(m_iMaster, buffer, sizeof buffer);
        if (n <= 0) {
            if (settle) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // The maximum keeps the number from going back, which would leave a waiting
                    // caller stuck.
                    m_uiSettled = std::max(m_uiSettled, asked);
                }
                m_changed.notify_all();
            }
            continue;
        }
        // Data was found, so the request goes back into the pipe. The next pass comes after this
        // pass's reply has been sent, which is how Settle covers the answers too.
        if (settle) WriteAll(m_aiStop[1], "s");  // until a read finds nothing
        FResponder responder;
        unsigned bitsPerSecond;
        const auto arrival = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_szReceived.append(buffer, static_cast<std::size_t>(n));
            m_aArrivals.emplace_back(m_szReceived.size(), arrival);
            // Copied so that the call below runs without the mutex; a responder can then use
            // Received or SetResponder without a deadlock.
            responder = m_responder;
            bitsPerSecond = m_uiBitsPerSecond;
        }
        // Sent before the responder runs, so WaitFor can return before the reply has left.
        m_changed.notify_all();
        // Used by this thread alone, hence outside the lock. Without a responder the bytes collect
        // here, and one set later gets them with the next arrival.
        m_szPending.append(buffer, static_cast<std::size_t>(n));
        if (!responder) continue;
        const std::string reply = responder(m_szPending);
        if (reply.empty()) continue;
        if (bitsPerSecond) {
            const auto bytes = static_cast<long long>(n) + static_cast<long long>(reply.size());
            // Ten bits a byte, in microseconds: 5 bytes in and 7 out at 9600 bits per second are
            // 12 * 10,000,000 / 9600 = 12,500 us after the arrival. If the responder took longer
            // than that, the reply leaves at once.
            std::this_thread::sleep_until(arrival + std::chrono::microseconds(bytes * 10'000'000 / bitsPerSecond));
        }
        Send(reply);
    }
}

CScriptedInterconnect::CScriptedInterconnect(bool acknowledge) : m_fAcknowledge(acknowledge)
{
    const std::string in = NPlatform::Path("/dev/interconnect_in");
    const std::string out = NPlatform::Path("/dev/interconnect_out");
    NPlatform::MakeParentDirectories(in);
    Require(::mkfifo(in.c_str(), 0666) == 0 && ::mkfifo(out.c_str(), 0666) == 0);
    // On Linux, opening a FIFO for both reading and writing succeeds with no peer there, and the
    // own write end prevents an end-of-file when the controller closes its side.
    m_iIn = ::open(in.c_str(), O_RDWR | O_NONBLOCK);
    m_iOut = ::open(out.c_str(), O_RDWR | O_NONBLOCK);
    Require(m_iIn >= 0 && m_iOut >= 0 && ::pipe(m_aiStop) == 0);
    m_thread = std::thread([this] { Run(); });
}

CScriptedInterconnect::~CScriptedInterconnect()
{
    WriteAll(m_aiStop[1], "x");
    m_thread.join();
    ::unlink(NPlatform::Path("/dev/interconnect_in").c_str());
    ::unlink(NPlatform::Path("/dev/interconnect_out").c_str());
    ::close(m_aiStop[0]);
    ::close(m_aiStop[1]);
    ::close(m_iIn);
    ::close(m_iOut);
}

std::string CScriptedInterconnect::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_szReceived;
}

bool CScriptedInterconnect::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_szReceived.find(text) != std::string::npos; });
}

void CScriptedInterconnect::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_iIn, POLLIN, 0}, {m_aiStop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Unlike the line's pipe, this one carries no settle requests, so its one meaning is to
        // stop.
        if (fds[1].revents) return;
        char c;
        // Empties the FIFO byte by byte; the non-blocking read fails once nothing is left, and
        // control returns to poll.
        while (::read(m_iIn, &c, 1) == 1) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_szReceived += c;
            }
            m_changed.notify_all();
            // The acknowledgement is the same byte sent back on the other FIFO; other bytes are
            // just recorded.
            if (m_fAcknowledge && (c == '1' || c == '2')) WriteAll(m_iOut, std::string(1, c));
        }
    }
}
