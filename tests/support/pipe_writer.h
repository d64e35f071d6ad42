#pragma once
// The tests' two ends of a pipe: a writer of bytes from a thread of its own, so that the test's
// thread can read more than the pipe holds from the other end, and a reader of what it holds.

#include <string>
#include <thread>

class CPipeWriter {
public:
    // Starts writing the bytes to the descriptor. closeAtEnd: the descriptor is closed once all
    // went in or a write failed, and the reader sees the end of the pipe.
    CPipeWriter(int fd, std::string bytes, bool closeAtEnd);
    ~CPipeWriter();
    CPipeWriter(const CPipeWriter&) = delete;
    CPipeWriter& operator=(const CPipeWriter&) = delete;

    // Waits for the writer; true when every byte went in.
    bool Join();

private:
    void Write();

    int m_iFd;
    std::string m_szBytes;
    bool m_fClose;
    bool m_fComplete = false;
    std::thread m_cThread;
};

// What the pipe holds now, read without waiting (the read end is non-blocking).
std::string DrainPipe(int fd);
