#pragma once
// The built program started against simulated units in a fresh sandbox, with the simulated
// display, keypad and external port attached; host only.

#include "sim/sim_display.h"
#include "sim/sim_keypad.h"
#include "sim/sim_pty.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

std::vector<pid_t> ChildrenOf(pid_t parent);
// The end of each process: its exit status, or 128 + the signal that ended it (-errno when it
// could not be waited for). A grandchild is waited for once the test, as subreaper, inherits it.
std::map<pid_t, int> AwaitEnds(const std::vector<pid_t>& pids);

class CInstrument {
public:
    // units 0: nothing on the chain answers (the chain port is a terminal nobody reads).
    // trace: the simulator writes every byte of the chain line to TracePath(). simOptions: more
    // of the simulator's options (--time-scale X, --sample CM3, ...).
    explicit CInstrument(int units = 6, bool pace = true, bool trace = false,
                         const std::vector<std::string>& simOptions = {});
    ~CInstrument();
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    // Starts the program; seconds until the expected children are there (0 on a time-out).
    double Start(std::size_t children = 8);
    // Waits until the label row starts with the label and another row with the line.
    bool AwaitPanel(const std::string& label, const std::string& line, int seconds = 60);
    bool AwaitIdle() { return AwaitPanel("", "Reload"); }
    // main first, then its children.
    std::vector<pid_t> Nine() const;
    pid_t Main() const { return m_iMain; }
    // Bytes to the program's standard input.
    bool Type(const std::string& bytes);
    // SIGTERM to main, then waits until main and its children are gone; false when main had
    // not ended within a minute and was killed.
    bool Stop();
    void Pump() { m_pDisplay->Pump(); }
    const SSimPicture& Picture() const { return m_pDisplay->Picture(); }
    const std::string& Root() const { return m_szRoot; }
    std::string TracePath() const { return m_szRoot + "/sim8537.trace"; }
    // A line to the simulated units' control FIFO (without its end).
    bool Control(const std::string& line) const;

private:
    pid_t Spawn(const std::vector<std::string>& argv, int input, const std::string& output = "");

    std::string m_szRoot;
    CSimDisplay* m_pDisplay = nullptr;
    CSimKeypad* m_pKeypad = nullptr;
    CSimPty* m_pExternal = nullptr;
    CSimPty* m_pSilentChain = nullptr;
    pid_t m_iSim = -1;
    pid_t m_iMain = -1;
    int m_iInput = -1;
};
