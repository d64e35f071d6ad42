/*
 * Reads script commands from a pipe and writes them into one without waiting for room. The reader
 * takes one command per call with all its data, so that the next call starts at a command
 * boundary. The writer tries a small command directly, queues it when the pipe does not take it,
 * and holds one script that later Pump calls push on. Order is kept by counting the commands
 * queued ahead of the script.
 */
#include "remote/scrpipecmd.h"

#include "foundation/fdio.h"
#include "foundation/pipe_write.h"

#include <cstring>

bool ReadScrPipeCommand(int fd, SScrPipeCommand& command)
{
    char* script = nullptr;
    // A cap of 0 skips even an empty script, so script stays null and there is nothing to free.
    return ReadScrPipeCommand(fd, command, script, 0);
}

bool ReadScrPipeCommand(int fd, SScrPipeCommand& command, char*& script, std::uint32_t cap)
{
    command = SScrPipeCommand{};
    script = nullptr;
    unsigned char sub = 0;
    if (!ReadFull(fd, &sub, 1)) return false;
    command.m_iCommand = sub;
    switch (sub) {
    case 0: {
        std::uint32_t length = 0;
        if (!ReadFull(fd, &length, sizeof length)) return false;
        // Set for a skipped script too: the call then returns true, and a null script beside this
        // length tells the caller.
        command.m_ulDataLength = length;
        // A length the PC may not send is never allocated: read on and dropped, so that the
        // next command follows in step.
        if (length > cap || cap == 0) return SkipFull(fd, length);
        char* bytes = new char[length];
        if (!ReadFull(fd, bytes, length)) {
            delete[] bytes;
            return false;
        }
        script = bytes;
        return true;
    }
    case 2:
        command.m_ulDataLength = sizeof command.m_flValue;
        return ReadFull(fd, &command.m_flValue, sizeof command.m_flValue);
    default:
        return true;
    }
}

CScrPipeStream::~CScrPipeStream()
{
    DropScript();
}

bool CScrPipeStream::SendScript(char* script, std::uint32_t length)
{
    // ReservePipe is tried last, so a script refused for another reason takes no reservation.
    if (m_pScript || m_iFD < 0 || !ReservePipe(m_iFD)) {
        delete[] script;
        ++m_ulDropped;
        return false;
    }
    const std::size_t size = 6 + static_cast<std::size_t>(length);
    m_pScript = new char[size];
    m_pScript[0] = m_cRoute;
    m_pScript[1] = 0;
    std::memcpy(m_pScript + 2, &length, sizeof length);
    if (length > 0) std::memcpy(m_pScript + 6, script, length);
    delete[] script;
    m_ulScriptSize = static_cast<std::uint32_t>(size);
    m_ulScriptAt = 0;
    // With 3 commands queued now and 2 added later, the 3 go in first, then the whole script, then
    // the 2.
    m_uiBeforeScript = m_uiQueued;
    Pump();
    return true;
}

bool CScrPipeStream::SendCommand(unsigned char command)
{
    SCommand entry{2, {m_cRoute, static_cast<char>(command)}};
    return Send(entry);
}

bool CScrPipeStream::SendCommand(unsigned char command, float value)
{
    static_assert(sizeof value == 4);
    SCommand entry{6, {m_cRoute, static_cast<char>(command)}};
    std::memcpy(entry.m_acBytes + 2, &value, sizeof value);
    return Send(entry);
}

bool CScrPipeStream::Send(const SCommand& command)
{
    if (m_iFD < 0) {
        ++m_ulDropped;
        return false;
    }
    if (IsIdle() && WritePipeSome(m_iFD, command.m_acBytes, command.m_ucLength) == command.m_ucLength) return true;
    if (m_uiQueued == cuiQueueSize) {
        ++m_ulDropped;
        return false;
    }
    // With the first at 30 and 3 queued, the new entry goes to slot 33 % 32 = 1.
    m_asQueue[(m_uiFirst + m_uiQueued) % cuiQueueSize] = command;
    ++m_uiQueued;
    return true;
}

void CScrPipeStream::Pump()
{
    if (IsIdle()) return;
    if (m_pScript) {
        WriteQueued(m_uiBeforeScript);
        // Commands left here mean the pipe is full, and the script must not overtake them.
        if (m_uiBeforeScript > 0) return;
        WriteScript();
        if (m_pScript) return;
    }
    WriteQueued(m_uiQueued);
}

void CScrPipeStream::WriteQueued(unsigned count)
{
    while (count > 0 && m_uiQueued > 0) {
        const SCommand& command = m_asQueue[m_uiFirst];
        const long written = WritePipeSome(m_iFD, command.m_acBytes, command.m_ucLength);
        if (written == 0) return;
        // A broken pipe loses it; one taken in part cannot happen at this size.
        if (written != command.m_ucLength) ++m_ulDropped;
        m_uiFirst = (m_uiFirst + 1) % cuiQueueSize;
        --m_uiQueued;
        --count;
        if (m_uiBeforeScript > 0) --m_uiBeforeScript;
    }
}

void CScrPipeStream::WriteScript()
{
    while (m_ulScriptAt < m_ulScriptSize) {
        const long written = WritePipeSome(m_iFD, m_pScript + m_ulScriptAt, m_ulScriptSize - m_ulScriptAt);
        // The pipe is full; m_ulScriptAt keeps the place for the next Pump.
        if (written == 0) return;
        if (written < 0) {
            ++m_ulDropped;
            break;
        }
        m_ulScriptAt += static_cast<std::uint32_t>(written);
    }
    DropScript();
}

void CScrPipeStream::DropScript()
{
    // Without a script this stream has no reservation to give back. The destructor comes here too,
    // so a script sent only in part does not keep the pipe reserved.
    if (!m_pScript) return;
    delete[] m_pScript;
    m_pScript = nullptr;
    m_ulScriptSize = m_ulScriptAt = 0;
    ReleasePipe(m_iFD);
}
