/*
 * Feeds a pipe from a thread that starts in the constructor and ends by the join in Join or the
 * destructor; m_fComplete is that thread's until then, so it is read only after the join.
 */
#include "support/pipe_writer.h"

#include <unistd.h>

#include <utility>

CPipeWriter::CPipeWriter(int fd, std::string bytes, bool closeAtEnd)
    : m_iFd(fd), m_szBytes(std::move(bytes)), m_fClose(closeAtEnd), m_cThread([this] { Write(); })
{
}

CPipeWriter::~CPipeWriter() { Join(); }

bool CPipeWriter::Join()
{
    if (m_cThread.joinable()) m_cThread.join();
    return m_fComplete;
}

void CPipeWriter::Write()
{
    std::size_t at = 0;
    while (at < m_szBytes.size()) {
        const ssize_t n = ::write(m_iFd, m_szBytes.data() + at, m_szBytes.size() - at);
        // A short write only moves the position on; an error ends the loop with m_fComplete false.
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    m_fComplete = at == m_szBytes.size();
    if (m_fClose) ::close(m_iFd);
}

std::string DrainPipe(int fd)
{
    std::string out;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}
