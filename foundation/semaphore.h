#pragma once
// A lock shared by the system's processes: one System V semaphore. It is built in shared memory
// before the processes fork, so that every process uses the same one.

class CSemaphore {
public:
    // Free at first. A semaphore the system cannot give is a broken invariant: the process ends.
    CSemaphore();
    // Removes the semaphore for every process; only the owner of the shared block calls it.
    ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    // Waits until the semaphore is free and takes it; a signal does not end the wait.
    void Obtain();
    void Release();

    int Id() const { return m_iId; }

private:
    int m_iId;
};
