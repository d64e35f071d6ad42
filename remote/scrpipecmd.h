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
