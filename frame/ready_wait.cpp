/*
 * Waits on descriptor sets through an epoll instance that is kept between calls. Wait compares the
 * caller's sets with the ones last handed over and calls Watch to rebuild the instance when they
 * differ or when an earlier call reported something ready. If the instance cannot be built, the
 * same sets go to select. Either way the caller's sets are overwritten with the results, so they
 * must be filled again before the next call.
 */
#include "frame/ready_wait.h"

#include "platform/platform.h"

#include <initializer_list>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// More ready descriptors than this stay pending and come with a later wait.
constexpr int ciEvents = 16;

// Only the descriptors up to maxFD count, as for select; each pass looks at those few bits alone.
bool SameSet(const fd_set& kept, const fd_set* given, int maxFD)
{
    for (int fd = 0; fd <= maxFD; ++fd) {
        // A null set equals an empty one.
        if (FD_ISSET(fd, &kept) != (given && FD_ISSET(fd, given))) return false;
    }
    return true;
}

void Clear(fd_set* set, int maxFD)
{
    if (!set) return;
    for (int fd = 0; fd <= maxFD; ++fd) FD_CLR(fd, set);
}

void Copy(fd_set& to, const fd_set* from)
{
    if (from) to = *from;
    else FD_ZERO(&to);
}

// What select reports for each set (its read, write and exception conditions).
constexpr unsigned cuiReadEvents = EPOLLIN | EPOLLRDNORM | EPOLLRDBAND | EPOLLHUP | EPOLLERR;
constexpr unsigned cuiWriteEvents = EPOLLOUT | EPOLLWRNORM | EPOLLWRBAND | EPOLLERR;
constexpr unsigned cuiExceptEvents = EPOLLPRI;

int Report(int fd, unsigned events, const fd_set& watched, fd_set* ready)
{
    // epoll reports errors and hang-ups unasked, so a descriptor counts only in the sets it was
    // watched in.
    if (!ready || events == 0 || !FD_ISSET(fd, &watched)) return 0;
    FD_SET(fd, ready);
    return 1;
}

}  // namespace

CReadyWait::~CReadyWait()
{
    Close();
}

void CReadyWait::Close()
{
    if (m_iEpoll >= 0) ::close(m_iEpoll);
    m_iEpoll = -1;
}

void CReadyWait::Watch(int maxFD, const fd_set& read, const fd_set& write, const fd_set& except)
{
    Close();
    m_iMaxFD = maxFD;
    // Recorded before anything can fail, so that Wait finds the sets unchanged and keeps using
    // select instead of retrying each time.
    m_sRead = read;
    m_sWrite = write;
    m_sExcept = except;
    m_iEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_iEpoll < 0) return;
    for (int fd = 0; fd <= maxFD; ++fd) {
        epoll_event event{};
        if (FD_ISSET(fd, &read)) event.events |= EPOLLIN | EPOLLRDNORM | EPOLLRDBAND;
        if (FD_ISSET(fd, &write)) event.events |= EPOLLOUT | EPOLLWRNORM | EPOLLWRBAND;
        if (FD_ISSET(fd, &except)) event.events |= EPOLLPRI;
        if (event.events == 0) continue;
        event.data.fd = fd;
        // One refused descriptor gives up the whole instance, since a partial one would miss its
        // input.
        if (::epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            Close();
            return;
        }
    }
}

int CReadyWait::Wait(int maxFD, fd_set* read, fd_set* write, fd_set* except, int timeoutMs)
{
    if (maxFD >= FD_SETSIZE) maxFD = FD_SETSIZE - 1;
    if (m_fRenew || maxFD != m_iMaxFD || !SameSet(m_sRead, read, maxFD) || !SameSet(m_sWrite, write, maxFD) ||
        !SameSet(m_sExcept, except, maxFD)) {
        fd_set r, w, e;
        Copy(r, read);
        Copy(w, write);
        Copy(e, except);
        Watch(maxFD, r, w, e);
        m_fRenew = false;
    }
    int ready;
    timeoutMs = NPlatform::RealWaitMs(timeoutMs);
    if (m_iEpoll < 0) {
        // 2500 ms become 2 s and 500000 microseconds; a negative time waits without limit.
        timeval timeout{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
        ready = ::select(maxFD + 1, read, write, except, timeoutMs < 0 ? nullptr : &timeout);
    } else {
        epoll_event events[ciEvents];
        const int n = ::epoll_wait(m_iEpoll, events, ciEvents, timeoutMs);
        for (fd_set* set : {read, write, except}) Clear(set, maxFD);
        ready = n < 0 ? -1 : 0;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            const unsigned got = events[i].events;
            ready += Report(fd, got & cuiReadEvents, m_sRead, read);
            ready += Report(fd, got & cuiWriteEvents, m_sWrite, write);
            ready += Report(fd, got & cuiExceptEvents, m_sExcept, except);
        }
    }
    if (ready < 0) {
        // select leaves the sets untouched on failure.
        for (fd_set* set : {read, write, except}) Clear(set, maxFD);
    }
    if (ready > 0) m_fRenew = true;
    return ready;
}
