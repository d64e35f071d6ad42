#pragma once
// The screen mirror of one unit slot, in that slot's user-interface block (shared memory).
// The slot's virtual console writes it, the front-panel process reads it. No lock: a reader may
// see a half-written line, which the next refresh corrects.

#include <cstddef>

struct STaskUIScreenData {
    // Top row: at most 20 characters and a terminator; first byte 0 = no console has claimed the slot.
    char m_szLabel[21];
    // Rows 2 to 4: always 20 characters, blank-padded, no terminator.
    char m_aszLines[3][20];
    bool m_fCursorVisible;
    // Line (0 to 2) times 256 plus column (0 to 19).
    int m_iCursorPosition;
    // The panel is in remote mode.
    bool m_fRemote;
};
static_assert(sizeof(bool) == 1);
static_assert(offsetof(STaskUIScreenData, m_szLabel) == 0);
static_assert(offsetof(STaskUIScreenData, m_aszLines) == 21);
static_assert(offsetof(STaskUIScreenData, m_fCursorVisible) == 81);
static_assert(offsetof(STaskUIScreenData, m_iCursorPosition) == 84);
static_assert(offsetof(STaskUIScreenData, m_fRemote) == 88);
static_assert(sizeof(STaskUIScreenData) == 92);
