#pragma once
// A wait for descriptors with select's contract, for a loop that waits on the same few
// descriptors over and over: they are handed to the kernel once and kept there, so a wait that
// ends without input costs no more than its timer. Level-triggered: a descriptor left unread is
// reported again.

#include <sys/select.h>

class CReadyWait {
public:
    CReadyWait() = default;
    ~CReadyWait();
    CReadyWait(const CReadyWait&) = delete;
    CReadyWait& operator=(const CReadyWait&) = delete;

    // As select(maxFD + 1, read, write, except) waiting at most timeoutMs: on return the sets
    // hold the ready descriptors, and the result is their count (a descriptor counted once per
    // set), 0 at the time-out, -1 when a signal cut the wait short (the sets then empty).
    // A set may be null.
    int Wait(int maxFD, fd_set* read, fd_set* write, fd_set* except, int timeoutMs);

private:
    void Watch(int maxFD, const fd_set& read, const fd_set& write, const fd_set& except);
    void Close();

    // None while a descriptor of the sets cannot be watched this way (a regular file): then
    // those sets are waited for by select itself.
    int m_iEpoll = -1;
    // The sets last handed over.
    int m_iMaxFD = -1;
    fd_set m_sRead{}, m_sWrite{}, m_sExcept{};
    // The handlers of ready descriptors may have closed one and opened another under its number.
    bool m_fRenew = true;
};
