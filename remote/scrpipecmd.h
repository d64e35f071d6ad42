#pragma once
// A script command as it follows the route byte on a slot's screen pipe: the sub-command byte
// and its data (0: a 32-bit length and that many script bytes; 2: a float; others: nothing).

#include <cstdint>

struct SScrPipeCommand {
    // The sub-command byte, or -1 when none could be read.
    int m_iCommand = -1;
    // Data bytes that followed the sub-command: 4 for a value, the script's length for a script.
    std::uint32_t m_ulDataLength = 0;
    float m_flValue = 0.0f;
};

// Reads the sub-command and exactly its data. Script bytes are read in bounded pieces and
// dropped, never buffered by their announced length. False when the pipe ended or failed before
// the command was whole.
bool ReadScrPipeCommand(int fd, SScrPipeCommand& command);

// As above, and for a script of at most cap bytes its bytes too: a new char[] of exactly the
// length, handed to the caller in script (who frees it with delete[]). A longer script is read
// in pieces and dropped, and script stays null; so does it when the pipe ends inside the
// script (what came is freed).
bool ReadScrPipeCommand(int fd, SScrPipeCommand& command, char*& script, std::uint32_t cap);

// The script commands of one slot's channel on their way into the slot's screen pipe, whose
// write end is non-blocking: the user-interface process must never wait for a unit to read.
// At most one script is held, written as far as the pipe takes it on each Pump(); while it is
// held the pipe is reserved (foundation/pipe_write.h), so no key or front-end command lands
// inside it. Small commands go in at once when nothing waits before them, else they queue (up
// to cuiQueueSize; a full queue drops the newest) and keep their order with the script.
class CScrPipeStream {
public:
    static constexpr unsigned cuiQueueSize = 32;

    CScrPipeStream(int fd, char route) : m_iFD(fd), m_cRoute(route) {}
    ~CScrPipeStream();
    CScrPipeStream(const CScrPipeStream&) = delete;
    CScrPipeStream& operator=(const CScrPipeStream&) = delete;

    // Takes the script (allocated with new[]; freed here in every case). False when another
    // script is still on its way or the pipe is reserved by another writer: this one is dropped.
    bool SendScript(char* script, std::uint32_t length);
    // A command without payload (1, 3 to 7) or with a float (2). False when it was dropped.
    bool SendCommand(unsigned char command);
    bool SendCommand(unsigned char command, float value);

    // Writes what the pipe takes of what is held. Makes no system call when nothing is held.
    void Pump();

    bool IsIdle() const { return !m_pScript && m_uiQueued == 0; }
    bool HoldsScript() const { return m_pScript != nullptr; }
    unsigned Queued() const { return m_uiQueued; }
    // Script bytes (with their 6-byte head) not yet in the pipe.
    std::uint32_t ScriptLeft() const { return m_pScript ? m_ulScriptSize - m_ulScriptAt : 0; }
    unsigned long Dropped() const { return m_ulDropped; }
    int GetPipe() const { return m_iFD; }

private:
    struct SCommand {
        unsigned char m_ucLength;
        char m_acBytes[6];
    };
    bool Send(const SCommand& command);
    // Writes queued commands from the front while the pipe takes them, at most up to count.
    void WriteQueued(unsigned count);
    void WriteScript();
    void DropScript();

    int m_iFD;
    char m_cRoute;
    // The script with its head in front: route, 0, u32 length.
    char* m_pScript = nullptr;
    std::uint32_t m_ulScriptSize = 0;
    std::uint32_t m_ulScriptAt = 0;
    // Queued commands that came before the script, which go in first.
    unsigned m_uiBeforeScript = 0;
    SCommand m_asQueue[cuiQueueSize] = {};
    unsigned m_uiFirst = 0;
    unsigned m_uiQueued = 0;
    unsigned long m_ulDropped = 0;
};
