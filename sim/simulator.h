#pragma once
// The simulated units on this machine's devices, inside the sandbox root of the platform layer:
// the master of a pseudo-terminal whose slave is linked at /dev/ttyAM1, and the two
// interconnect FIFOs /dev/interconnect_in (read: "1", "2", "3") and /dev/interconnect_out
// (written: one acknowledge after "1" and "2"), and the control FIFO <root>/sim8537/control
// (sim/sim_control.h; what it does and refuses goes to stderr, and as an answer line to
// <root>/sim8537/answers). Simulated time follows the monotonic clock of the platform layer,
// at the time scale. It refuses a root that would put the devices into
// the machine's own /dev, and opens no device but the pseudo-terminal it made. Its files (the
// units' memory, the state, the answers) are written on a thread of their own, a moment after
// the change, so that the line's timing never depends on the disk.

#include "sim/sim_chain.h"
#include "sim/sim_control.h"
#include "sim/sim_file_writer.h"
#include "sim/sim_types.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CSimulator {
public:
    CSimulator(const std::vector<SSimUnitConfig>& units, const SSimOptions& options);
    // Removes the link and the FIFOs it made, closes everything; returns once every file write
    // is done.
    ~CSimulator();
    CSimulator(const CSimulator&) = delete;
    CSimulator& operator=(const CSimulator&) = delete;

    // The devices are there and the units run; otherwise Error() says why not.
    bool IsOpen() const { return m_iMaster >= 0; }
    const std::string& Error() const { return m_szError; }
    // The pseudo-terminal's slave, which /dev/ttyAM1 links to.
    const std::string& SlaveName() const { return m_szSlave; }

    // One pass: waits at most maxWaitUs (real time) for the controller or the next due byte,
    // then runs the chain up to now and writes what is due.
    void Poll(std::uint64_t maxWaitUs);
    // Polls until stop is set.
    void Run(const std::atomic<bool>& stop);
    // Waits until every file write asked for so far is done; not under Mutex(), or the line
    // waits for the disk.
    void FlushFiles() { m_cWriter.Flush(); }
    // File writes asked for that the writer's thread has not yet taken up.
    std::size_t FilesQueued() { return m_cWriter.Queued(); }
    // Held (after Mutex()), the writer's thread stands between its writes: a fork may take it.
    std::unique_lock<std::mutex> FilesStill() { return m_cWriter.Still(); }

    // Everything below, and every use of Chain(), under this lock while another thread polls.
    std::mutex& Mutex() { return m_cMutex; }
    CSimChain& Chain() { return m_cChain; }

    // Simulated time now.
    std::uint64_t NowUs() const;
    // What the controller wrote on the line and on the interconnect since the start or the last
    // clear (bounded: the oldest bytes go first).
    const std::string& LineWrites() const { return m_szLineWrites; }
    const std::string& InterconnectWrites() const { return m_szInterconnectWrites; }
    void ClearWrites();
    // Bytes for the controller that no unit sent (tests of the controller's line reading).
    void InjectToController(const std::string& bytes);
    // Writes every byte of the line, both ways, with its simulated time to the stream (none: off).
    void SetTrace(std::FILE* stream) { m_pTrace = stream; }

private:
    bool MakeDevices();
    bool MakeFifo(const std::string& path, int& fd);
    void Process(std::uint64_t nowUs);
    void WritePending();
    void Trace(const char* direction, const char* data, std::size_t size) const;
    void ReadControl();
    void HandleControl(std::string_view bytes);
    void Answer(const std::string& line, bool done, const std::string& message);
    void WriteState();

    SSimOptions m_sOptions;
    std::mutex m_cMutex;
    CSimFileWriter m_cWriter;  // outlives the chain, whose units queue their memory on it
    CSimChain m_cChain;
    std::uint64_t m_ulStartUs;
    double m_dClockFactor = 1.0;  // simulated time per platform clock time
    std::string m_szError;
    std::string m_szSlave;
    std::string m_szLink;
    std::string m_szInPath;
    std::string m_szOutPath;
    std::string m_szControlPath;
    int m_iMaster = -1;
    int m_iSlaveHold = -1;  // keeps the line open while no controller has it
    int m_iIn = -1;
    int m_iOut = -1;
    int m_iControl = -1;
    CSimControlLines m_cControlLines;
    std::string m_szPending;  // bytes due to the controller that the line did not yet take
    std::FILE* m_pTrace = nullptr;
    std::string m_szLineWrites;
    std::string m_szInterconnectWrites;
    std::string m_szStateWritten;
    std::uint64_t m_ulStateWrittenUs = 0;
};

// Where the memory files of the units live (real path).
std::string SimMemoryDirectory();
// The control FIFO (real path).
std::string SimControlPath();
// The answers to the control lines (real path), one line each in the order handled:
//   <the line as given> TAB ok|refused TAB <what was done, or why not>
// The file is begun anew once it would pass cuiMaxSimAnswers bytes.
std::string SimAnswersPath();
constexpr std::size_t cuiMaxSimAnswers = 65536;
// Answer lines from the file's bytes (whole lines only).
struct SSimAnswer {
    std::string m_szLine;
    bool m_fDone = false;
    std::string m_szMessage;
};
std::vector<SSimAnswer> ParseSimAnswers(std::string_view bytes);
// The units' state as they stand (sim/sim_state.h), replaced whole at most five times a second
// when it changed (real path).
std::string SimStatePath();
