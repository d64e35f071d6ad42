#pragma once
// A unit slot's real console for tests: the screen pipe, a screen mirror in the test's memory,
// the slot's script system and the virtual console over them. Keys go in with Write; the
// mirror is read back directly.

#include "foundation/eventgroup.h"
#include "foundation/semaphore.h"
#include "frame/screen_mirror.h"
#include "frame/virtualconsole.h"
#include "remote/scrsysarm.h"

#include <memory>
#include <string>

class CPipeConsole {
public:
    CPipeConsole();
    ~CPipeConsole();
    CPipeConsole(const CPipeConsole&) = delete;
    CPipeConsole& operator=(const CPipeConsole&) = delete;

    // False when the pipe could not be made (nothing else is then built).
    bool IsOpen() const { return m_pConsole != nullptr; }
    CVirtualConsole& Console() { return *m_pConsole; }
    // Writes the bytes into the pipe at once; false when not all went in.
    bool Write(const std::string& bytes);
    const STaskUIScreenData& Mirror() const { return m_sScreen; }
    std::string MirrorLine(unsigned line) const;

private:
    int m_aiPipe[2] = {-1, -1};
    STaskUIScreenData m_sScreen;
    CSemaphore m_cLock;
    CEventGroup m_cEvents{m_cLock};
    std::unique_ptr<CScrSystemArm> m_pScripts;
    std::unique_ptr<CVirtualConsole> m_pConsole;
};
