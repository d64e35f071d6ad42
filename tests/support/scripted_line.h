#pragma once
// Scripted far ends of the controller's unit lines for tests, run on a thread of the test:
// - CScriptedLine: the master of a pseudo-terminal whose slave is linked at a fixed device path
//   of the sandbox (default /dev/ttyAM1); a responder answers what arrives;
// - CScriptedInterconnect: the two interconnect FIFOs, acknowledging "1" and "2".
// Both record what they received, with the time of arrival.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <ostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CScriptedLine {
public:
    // Given what has arrived and not yet been consumed; consumes what it handles from the front
    // and returns the bytes to send back (may be empty).
    using FResponder = std::function<std::string(std::string& pending)>;

    explicit CScriptedLine(const std::string& fixedPath = "/dev/ttyAM1");
    ~CScriptedLine();
    CScriptedLine(const CScriptedLine&) = delete;
    CScriptedLine& operator=(const CScriptedLine&) = delete;

    void SetResponder(FResponder responder);
    // Paces the far end like a line of this speed (10 bits a byte): a reply leaves once the
    // bytes that brought it and the reply itself would have crossed the line. 0: no pacing.
    void SetPacing(unsigned bitsPerSecond);
    // Answers each chain frame (up to ';', or a lone '&' or carriage return) with the reply the
    // function gives for it.
    void AnswerFrames(std::function<std::string(const std::string& frame)> answer);
    // Sends bytes to the controller now.
    void Send(const std::string& bytes);

    std::string Received() const;
    void ClearReceived();
    // Waits until the bytes received hold the text; false after the time-out.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;
    // The time at which the received byte at this index arrived.
    std::chrono::steady_clock::time_point ArrivalOf(std::size_t index) const;
    // Returns once every byte written to the line before the call has been received (and
    // answered); for a pause hook that places the controller's pauses between its bytes.
    void Settle();
    // Waits until the controller's end holds at least n bytes of input that it could read now
    // (in line input: of complete lines), without taking them; false after the time-out.
    bool WaitPending(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
    // Records every pause the controller asks for in virtual time, with the count of bytes it
    // had written before it. Needs the frozen clock (NPlatform::Host::CVirtualTime).
    struct SPauseAt {
        std::size_t m_uiAfterBytes;
        std::uint64_t m_ullUs;
        bool operator==(const SPauseAt&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const SPauseAt& p)
        {
            return out << p.m_ullUs << " us after byte " << p.m_uiAfterBytes;
        }
    };
    void RecordPauses();
    std::vector<SPauseAt> Pauses() const;

private:
    void Run();

    int m_iMaster = -1;
    int m_iSlaveHold = -1;
    int m_aiStop[2] = {-1, -1};
    std::string m_szLink;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    FResponder m_responder;
    unsigned m_uiBitsPerSecond = 0;
    std::string m_szPending;
    std::string m_szReceived;
    std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> m_aArrivals;
    unsigned m_uiSettleAsked = 0;
    unsigned m_uiSettled = 0;
    std::vector<SPauseAt> m_aPauses;
    std::thread m_thread;
};

class CScriptedInterconnect {
public:
    explicit CScriptedInterconnect(bool acknowledge = true);
    ~CScriptedInterconnect();
    CScriptedInterconnect(const CScriptedInterconnect&) = delete;
    CScriptedInterconnect& operator=(const CScriptedInterconnect&) = delete;

    std::string Received() const;
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

private:
    void Run();

    bool m_fAcknowledge;
    int m_iIn = -1;
    int m_iOut = -1;
    int m_aiStop[2] = {-1, -1};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_szReceived;
    std::thread m_thread;
};
