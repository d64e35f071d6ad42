/*
 * Feeds key characters into the master side of a pseudo-terminal, so that whatever reads the slave
 * sees them as key presses. A single key takes the same write loop as a whole string.
 * MapTerminalKey stands apart and sends nothing: it turns a terminal's key into the character to
 * type.
 */
#include "sim/sim_keypad.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

CSimKeypad::CSimKeypad() : m_cPty("/dev/kpd") {}

bool CSimKeypad::Press(char key)
{
    return Type(std::string(1, key));
}

bool CSimKeypad::Type(const std::string& keys)
{
    if (!m_cPty.IsOpen()) return false;
    std::size_t done = 0;
    while (done < keys.size()) {
        const ssize_t n = ::write(m_cPty.Master(), keys.data() + done, keys.size() - done);
        // A short write moves done forward and the next turn sends just the rest; when a later
        // write fails, the keys before done are already out.
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The controller reads its keypad every 10 ms; wait for room, not for ever.
            pollfd pfd{m_cPty.Master(), POLLOUT, 0};
            if (::poll(&pfd, 1, 5000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

char MapTerminalKey(int key)
{
    switch (key) {
    case 'a':
    case 'A':
        return 'A';
    case 'c':
    case 'C':
        return 'C';
    case 'e':
    case 'E':
    case '\r':
    case '\n':
        return 'E';
    case 's':
    case 'S':
        return 'S';
    case 'x':
    case 'X':
        return 'X';
    case '.':
        return '.';
    default:
        return key >= '0' && key <= '9' ? static_cast<char>(key) : 0;
    }
}
