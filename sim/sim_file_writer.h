#pragma once
// The simulator's file writes on a thread of their own, so that the line's loop never waits on
// the file system: whole replacements of a file and appended lines, each file's in the order
// queued. Memory stays bounded however long the disk stalls: a replacement still queued gives way
// to a newer one of the same path, and lines queued for one file never pass that file's bound.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Replaces the file at the path by the text: written beside it (path + ".new"), then renamed, so
// that a reader, or a simulator stopped half-way, finds the old file or the new one whole. False
// when it could not (the old file stays).
bool SimReplaceFile(const std::string& path, const std::string& text);

class CSimFileWriter {
public:
    CSimFileWriter();
    // Writes everything queued, then ends the thread.
    ~CSimFileWriter();
    CSimFileWriter(const CSimFileWriter&) = delete;
    CSimFileWriter& operator=(const CSimFileWriter&) = delete;

    // Queues SimReplaceFile(path, text); a replacement of the path still queued is dropped.
    void Replace(const std::string& path, std::string text);
    // Queues a line to append in one write, so that a reader never sees half of it but at the
    // file's end; the file is begun anew when the line would take it past maxBytes. Of the lines
    // queued for the path, only the newest maxBytes in all stay.
    void Append(const std::string& path, std::string line, std::size_t maxBytes);
    // Waits until everything queued before the call is written (or failed).
    void Flush();
    // Writes queued that the thread has not yet taken up.
    std::size_t Queued();
    // Holds the thread between its writes for as long as the lock returned is held: it then
    // neither allocates nor makes a system call, and a fork may take place.
    std::unique_lock<std::mutex> Still();

private:
    struct SJob {
        bool m_fAppend = false;
        std::string m_szPath;
        std::string m_szBeside;  // a replacement's, made when queued: the thread makes no strings
        std::string m_szText;
        std::size_t m_uiMaxBytes = 0;
    };

    void Loop();

    std::mutex m_cMutex;
    std::condition_variable m_cWork;
    std::condition_variable m_cWritten;
    std::deque<SJob> m_aQueued;
    std::size_t m_uiAppendBytes = 0;  // of the lines queued, all paths
    std::uint64_t m_ulQueued = 0;     // calls so far
    std::uint64_t m_ulWritten = 0;    // of those, the calls whose writes are done
    bool m_fStarted = false;
    bool m_fWriting = false;  // the thread writes a batch, outside the lock
    bool m_fStop = false;
    std::thread m_cThread;
};
