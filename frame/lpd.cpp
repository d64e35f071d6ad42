/*
 * Collects a job's text in a temporary file and hands that file to the spooler command. Text
 * written to the stream fills a fixed buffer, which goes to the descriptor when it is full or
 * synced; Spool() closes the file, checks the queue, runs the command and opens the next file. A
 * write failure is remembered until that next file is opened, so one check in Spool() covers the
 * whole job.
 */
#include "frame/lpd.h"

#include "foundation/filesystem.h"
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int CLPD::s_iFile = 0;

CLPDFileBuffer::CLPDFileBuffer() : m_iFD(-1), m_fFailed(false)
{
    setp(m_acBuffer, m_acBuffer + sizeof m_acBuffer);
}

CLPDFileBuffer::~CLPDFileBuffer()
{
    Close();
}

void CLPDFileBuffer::Attach(int fd)
{
    Close();
    m_iFD = fd;
    m_fFailed = fd < 0;
    setp(m_acBuffer, m_acBuffer + sizeof m_acBuffer);
}

bool CLPDFileBuffer::Flush()
{
    // Once a write has failed, later flushes write nothing more to this descriptor, but the buffer
    // is still emptied.
    if (!m_fFailed && !WriteDescriptor(m_iFD, pbase(), static_cast<std::size_t>(pptr() - pbase())))
        m_fFailed = true;
    setp(m_acBuffer, m_acBuffer + sizeof m_acBuffer);
    return !m_fFailed;
}

// With the buffer full, flushing makes room and the character that did not fit becomes its first
// byte.
CLPDFileBuffer::int_type CLPDFileBuffer::overflow(int_type c)
{
    if (m_iFD < 0 || !Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int CLPDFileBuffer::sync()
{
    return m_iFD >= 0 && Flush() ? 0 : -1;
}

bool CLPDFileBuffer::Close()
{
    if (m_iFD < 0) return false;
    bool ok = Flush();
    // The close comes first in the condition so that the descriptor is released even when the
    // flush failed.
    ok = ::close(m_iFD) == 0 && ok;
    m_iFD = -1;
    m_fFailed = !ok;
    return ok;
}

CLPD::CLPD()
    : m_Stream(&m_Buffer),
      m_szTemporaryDirectory(s_szTemporaryDirectory),
      m_fWriteFailed(false),
      m_eSpoolResult(eSpoolDone)
{
    open();
}

CLPD::~CLPD()
{
    RemoveTemporaryFile();
}

bool CLPD::open()
{
    const CDirectory directory(m_szTemporaryDirectory);
    // The processes share the directory and each counts from 0: the process id tells them apart.
    m_szFilePath = directory.Path() + "/" + std::to_string(::getpid()) + "-" + std::to_string(s_iFile);
    s_iFile = (s_iFile + 1) % 100;
    // A leftover of the name goes (a link itself, never what it points at); the file is then
    // made anew, so nothing planted at the name can be written through.
    ::unlink(m_szFilePath.c_str());
    const int fd = ::open(m_szFilePath.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    m_Buffer.Attach(fd);
    m_Stream.clear();
    m_fWriteFailed = fd < 0;
    if (fd < 0) {
        m_szFilePath.clear();
        m_Stream.setstate(std::ios::badbit);
    }
    return m_Stream.good();
}

bool CLPD::QueueFull() const
{
    const CDirectoryResource directory(GetQueueDirectory());
    if (!directory.Stream()) return false;
    int count = 0;
    while (::readdir(directory.Stream())) ++count;
    // The count includes the . and .. entries: 84 in all give 80, not yet full, and 85 give 81,
    // which is.
    return count - 4 > 80;
}

bool CLPD::Spool()
{
    if (m_szFilePath.empty()) {
        m_eSpoolResult = eSpoolNoFile;
        return false;
    }
    // After a failed hand-over the file is already closed, so another Spool() skips this block and
    // offers the same file again; a recorded write failure keeps refusing it.
    if (m_Buffer.IsOpen()) {
        const bool streamGood = !m_Stream.bad() && !m_Stream.fail();
        const bool closed = m_Buffer.Close();
        m_fWriteFailed = m_fWriteFailed || !streamGood || !closed;
    }
    if (m_fWriteFailed) {
        m_eSpoolResult = eSpoolWriteFailed;
        return false;
    }
    if (QueueFull()) {
        m_eSpoolResult = eSpoolQueueFull;
        return false;
    }
    std::vector<std::string> argv;
    const std::string command = GetCommand();
    // Runs of blanks yield no empty arguments, and there is no quoting, so a single argument
    // cannot contain a blank.
    for (std::size_t start = 0; start < command.size();) {
        const std::size_t blank = command.find(' ', start);
        const std::size_t end = blank == std::string::npos ? command.size() : blank;
        if (end > start) argv.push_back(command.substr(start, end - start));
        start = end + 1;
    }
    argv.push_back(m_szFilePath);
    if (NPlatform::RunCommand(argv) != 0) {
        m_eSpoolResult = eSpoolCommandFailed;
        return false;
    }
    // lpr took the file (and deletes it): it is no longer ours to remove.
    m_szFilePath.clear();
    m_eSpoolResult = eSpoolDone;
    // If the next file cannot be made, this job still counts as done; a following Spool() reports
    // eSpoolNoFile.
    open();
    return true;
}

void CLPD::Cancel()
{
    RemoveTemporaryFile();
    open();
}

void CLPD::RemoveTemporaryFile()
{
    m_Buffer.Close();
    m_Stream.setstate(std::ios::badbit);
    if (!m_szFilePath.empty()) ::unlink(m_szFilePath.c_str());
    m_szFilePath.clear();
}
