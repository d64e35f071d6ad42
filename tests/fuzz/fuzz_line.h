#pragma once
// The far end of the unit chain's line for fuzz targets, without threads of the target's own
// timing: a pseudo-terminal whose slave is the sandbox's /dev/ttyAM1, opened by a CIOSerial of
// the system. The target puts its input on the line, followed by a tail that ends every line
// read still waiting, so that no read waits out its time-out.

#include "frame/io_serial.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class CFuzzLine {
public:
    CFuzzLine();
    ~CFuzzLine();
    CFuzzLine(const CFuzzLine&) = delete;
    CFuzzLine& operator=(const CFuzzLine&) = delete;

    CIOSerial& Port() { return *m_pPort; }

    // A tail that completes a reply to a line read ending at eol: a line end, an ordinary
    // character and eol, repeated. It holds none of the texts the dialogues look for.
    static std::string Tail(char eol, int copies = 1);

    // Discards what is on the line both ways, puts the port into the line mode of eol (0: raw
    // input), then sends the bytes and the tail to the controller.
    void Feed(std::string_view bytes, char eol, const std::string& tail);
    // As Feed, but the bytes leave only once the controller has sent its next byte: for a
    // dialogue that discards pending input before it asks.
    void FeedOnRequest(std::string_view bytes, char eol, const std::string& tail);
    // Waits until bytes given to FeedOnRequest have left (or were not asked for within a
    // second, when they are dropped).
    void Settle();

private:
    void Discard();
    void Send(std::string_view bytes) const;
    void Answer();

    CSandbox m_sandbox;
    int m_iMaster = -1;
    std::unique_ptr<CIOSerial> m_pPort;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_szOnRequest;
    bool m_fOnRequest = false;
    bool m_fStop = false;
    std::thread m_thread;
};

// The pauses of the code under test pass at once: the monotonic clock stays frozen, so each
// pause moves it on instead of sleeping or spinning. Forget() empties the records of pauses and
// input waits, which would otherwise grow with the inputs.
class CQuickWaits {
public:
    static void Forget()
    {
        NPlatform::Host::ClearRecordedPauses();
        NPlatform::Host::ClearRecordedInputWaits();
    }
    template <class F>
    void Run(F&& body)
    {
        body();
        Forget();
    }

private:
    NPlatform::Host::CVirtualTime m_time;
};

// A fault the target itself detects (a result past its buffer, a broken promise of a reader).
[[noreturn]] void FuzzFault(const char* what);

// Keeps a result, so that the work that made it is not optimised away.
void FuzzUse(double value);
