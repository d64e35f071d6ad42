#include "sim/sim_file_writer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// No string is made here: the writer's thread calls it outside its lock.
bool ReplaceBeside(const char* path, const char* beside, const std::string& text)
{
    const int fd = ::open(beside, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool whole = WriteAll(fd, text);
    if (::close(fd) == 0 && whole && ::rename(beside, path) == 0) return true;
    ::unlink(beside);
    return false;
}

void AppendLine(const char* path, const std::string& line, std::size_t maxBytes)
{
    struct stat st;
    const bool full = ::stat(path, &st) == 0 && static_cast<std::size_t>(st.st_size) + line.size() > maxBytes;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (full ? O_TRUNC : 0), 0644);
    if (fd < 0) return;
    // One write: a reader never sees half a line but at the file's end.
    [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace

bool SimReplaceFile(const std::string& path, const std::string& text)
{
    return ReplaceBeside(path.c_str(), (path + ".new").c_str(), text);
}

CSimFileWriter::CSimFileWriter()
{
    // The thread takes none of the process's signals, and a FIFO without a reader at one of its
    // paths gives it an error rather than a SIGPIPE.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    m_cThread = std::thread([this] { Loop(); });
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Until then the thread may allocate at any moment (see Mutex()).
    std::unique_lock<std::mutex> lock(m_cMutex);
    m_cWritten.wait(lock, [this] { return m_fStarted; });
}

CSimFileWriter::~CSimFileWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_cMutex);
        m_fStop = true;
    }
    m_cWork.notify_one();
    m_cThread.join();
}

void CSimFileWriter::Replace(const std::string& path, std::string text)
{
    const std::lock_guard<std::mutex> lock(m_cMutex);
    ++m_ulQueued;
    for (SJob& job : m_aQueued) {
        if (job.m_fAppend || job.m_szPath != path) continue;
        job.m_szText = std::move(text);
        return;
    }
    m_aQueued.push_back({false, path, path + ".new", std::move(text), 0});
    m_cWork.notify_one();
}

void CSimFileWriter::Append(const std::string& path, std::string line, std::size_t maxBytes)
{
    const std::lock_guard<std::mutex> lock(m_cMutex);
    ++m_ulQueued;
    if (m_uiAppendBytes + line.size() > maxBytes) {
        // The file would be begun anew on the way: the oldest lines would not stay in it anyway.
        std::size_t pending = line.size();
        for (const SJob& job : m_aQueued) {
            if (job.m_fAppend && job.m_szPath == path) pending += job.m_szText.size();
        }
        for (auto it = m_aQueued.begin(); pending > maxBytes && it != m_aQueued.end();) {
            if (!it->m_fAppend || it->m_szPath != path) {
                ++it;
                continue;
            }
            pending -= it->m_szText.size();
            m_uiAppendBytes -= it->m_szText.size();
            it = m_aQueued.erase(it);
        }
    }
    m_uiAppendBytes += line.size();
    m_aQueued.push_back({true, path, {}, std::move(line), maxBytes});
    m_cWork.notify_one();
}

void CSimFileWriter::Flush()
{
    std::unique_lock<std::mutex> lock(m_cMutex);
    const std::uint64_t queued = m_ulQueued;
    m_cWritten.wait(lock, [&] { return m_ulWritten >= queued; });
}

std::unique_lock<std::mutex> CSimFileWriter::Still()
{
    std::unique_lock<std::mutex> lock(m_cMutex);
    m_cWritten.wait(lock, [this] { return !m_fWriting; });
    return lock;
}

std::size_t CSimFileWriter::Queued()
{
    const std::lock_guard<std::mutex> lock(m_cMutex);
    return m_aQueued.size();
}

void CSimFileWriter::Loop()
{
    std::unique_lock<std::mutex> lock(m_cMutex);
    // Made, swapped and emptied under the lock only: outside it the thread just writes.
    std::deque<SJob> batch;
    m_fStarted = true;
    m_cWritten.notify_all();
    for (;;) {
        m_cWork.wait(lock, [this] { return m_fStop || !m_aQueued.empty(); });
        if (m_aQueued.empty()) return;
        batch.swap(m_aQueued);
        m_uiAppendBytes = 0;
        const std::uint64_t taken = m_ulQueued;
        m_fWriting = true;
        lock.unlock();
        for (const SJob& job : batch) {
            if (job.m_fAppend) AppendLine(job.m_szPath.c_str(), job.m_szText, job.m_uiMaxBytes);
            else ReplaceBeside(job.m_szPath.c_str(), job.m_szBeside.c_str(), job.m_szText);
        }
        lock.lock();
        batch.clear();
        m_fWriting = false;
        m_ulWritten = taken;
        m_cWritten.notify_all();
    }
}
