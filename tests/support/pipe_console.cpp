/*
 * Builds a virtual console over a pipe and a screen record the test holds, and takes it down in
 * the order its parts depend on each other.
 */
#include "support/pipe_console.h"

#include "frame/screen_pipe.h"

#include <cstring>
#include <unistd.h>

CPipeConsole::CPipeConsole()
{
    std::memset(&m_sScreen, 0, sizeof m_sScreen);
    // Lines start as spaces rather than zero bytes, so MirrorLine gives blank text before anything
    // is drawn.
    std::memset(m_sScreen.m_aszLines, ' ', sizeof m_sScreen.m_aszLines);
    if (!MakeScreenPipe(m_aiPipe)) return;
    m_pScripts = std::make_unique<CScrSystemArm>(m_cEvents, 1);
    m_pConsole = std::make_unique<CVirtualConsole>(m_aiPipe[0], &m_sScreen, *m_pScripts);
}

CPipeConsole::~CPipeConsole()
{
    // The console was built on the script system and the read end, so it goes before both.
    m_pConsole.reset();
    m_pScripts.reset();
    for (int fd : m_aiPipe) {
        if (fd >= 0) ::close(fd);
    }
}

bool CPipeConsole::Write(const std::string& bytes)
{
    return ::write(m_aiPipe[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string CPipeConsole::MirrorLine(unsigned line) const
{
    return line < 3 ? std::string(m_sScreen.m_aszLines[line], sizeof m_sScreen.m_aszLines[line])
                    : std::string();
}
