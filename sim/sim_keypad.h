#pragma once
// The simulated front-panel keypad: the master of a raw pseudo-terminal whose slave is linked at
// /dev/kpd in the sandbox. Each key is one character: '0'-'9', '.', 'A' (shift), 'C', 'E', 'S'
// and 'X'.

#include "sim/sim_pty.h"

#include <string>

class CSimKeypad {
public:
    CSimKeypad();
    bool IsOpen() const { return m_cPty.IsOpen(); }
    const std::string& Error() const { return m_cPty.Error(); }
    // False when the key could not be delivered.
    bool Press(char key);
    bool Type(const std::string& keys);
    // Keys typed and not yet read by the controller.
    int Pending() const { return m_cPty.SlavePending(); }

private:
    CSimPty m_cPty;
};

// The keypad character for a key typed on a terminal, or 0 for a key that is no keypad key:
// a/A shift, c/C, e/E and Enter, s/S, x/X, the digits and '.'.
char MapTerminalKey(int key);
