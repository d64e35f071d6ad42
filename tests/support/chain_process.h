#pragma once
// Pieces for tests of the chain process and the unit link: records in an anonymous shared
// mapping (made before forking, so parent and children see one copy), a module pipe, and a
// forked child that is ended by its own pid and reaped.
//
//   CSharedRecords<SAMStatus> blocks(6);   // every semaphore taken, as the start-up takes them
//   CModulePipe pipe;
//   CChildProcess server([&] { ... serve blocks[0] from pipe.Read() ... });
//   CAMControl unit(0, pipe.Write(), blocks[0]);

#include "data/am_app.h"
#include "frame/am_chain.h"
#include "frame/am_ipc.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "support/sim_chain.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <vector>

// A module-pipe message as the unit link wrote it.
struct SPipeMessage {
    std::int32_t m_iCode;
    std::string m_szPayload;
};
// The payload size of a command code; -1 for a code that is none.
int PayloadSize(std::int32_t code);
// Takes every message waiting in the pipe (a code that is none ends the list).
std::vector<SPipeMessage> TakeMessages(int readEnd);
template <class T>
T PayloadAs(const SPipeMessage& message)
{
    T value{};
    std::memcpy(&value, message.m_szPayload.data(), std::min(sizeof value, message.m_szPayload.size()));
    return value;
}

// Simulated units on the chain's line, the line opened, and the chain protocol over it. Build
// inside the test's sandbox.
struct SChainLine {
    explicit SChainLine(const std::vector<SSimUnitConfig>& units, const SSimOptions& options = {})
        : m_sim(units, options), m_fOpen(CIOSerial::ReopenDevice(1))
    {
    }
    bool IsReady() const { return m_sim.IsRunning() && m_fOpen; }

    CSimulatedChain m_sim;
    bool m_fOpen;
    CMSC1211 m_msc{CIOSerial::GetDevice(1), g_ab8537AMApp, cuiAMAppLength};
    CAMChain m_chain{m_msc, 0};
};

class CSharedMapping {
public:
    explicit CSharedMapping(std::size_t size);
    ~CSharedMapping();
    CSharedMapping(const CSharedMapping&) = delete;
    CSharedMapping& operator=(const CSharedMapping&) = delete;
    void* Address() const { return m_pAddress; }

private:
    void* m_pAddress;
    std::size_t m_uiSize;
};

// count records built in place in one shared mapping; destroyed (with their semaphores) at the
// end. Unit status blocks start closed.
template <class T>
class CSharedRecords {
public:
    explicit CSharedRecords(int count) : m_cMapping(sizeof(T) * static_cast<std::size_t>(count)), m_iCount(count)
    {
        for (int i = 0; i < count; ++i) {
            T* record = new (static_cast<T*>(m_cMapping.Address()) + i) T();
            if constexpr (std::is_same_v<T, SAMStatus>) record->m_cSemaphore.Obtain();
        }
    }
    ~CSharedRecords()
    {
        for (int i = 0; i < m_iCount; ++i) (*this)[i].~T();
    }
    T& operator[](int i) const { return static_cast<T*>(m_cMapping.Address())[i]; }
    int Count() const { return m_iCount; }

private:
    CSharedMapping m_cMapping;
    int m_iCount;
};

class CModulePipe {
public:
    CModulePipe();
    ~CModulePipe();
    CModulePipe(const CModulePipe&) = delete;
    CModulePipe& operator=(const CModulePipe&) = delete;
    int Read() const { return m_aiFD[0]; }
    int Write() const { return m_aiFD[1]; }
    // Bytes waiting in the pipe (none are taken out).
    int Pending() const;

private:
    int m_aiFD[2];
};

// The body runs in a forked child, which ends when the body returns. The destructor ends the
// child (SIGKILL to its pid) and reaps it.
class CChildProcess {
public:
    explicit CChildProcess(const std::function<void()>& body);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    pid_t Pid() const { return m_iPid; }
    // Ends and reaps the child now; its CPU time (user + system, seconds) until then.
    double Stop();
    // CPU time used so far, seconds.
    double CPUSeconds() const;
    // The child has not ended (it is left to be reaped by Stop).
    bool IsRunning() const;

private:
    pid_t m_iPid;
};

// Polls the condition at the period (a millisecond unless a latency measured starts or ends
// with it) until it holds or the real-time limit passes (a limit far beyond what any machine
// needs: it only stops a broken test).
bool WaitUntil(const std::function<bool()>& condition, double limitS = 60.0,
               std::chrono::microseconds period = std::chrono::milliseconds(1));

// The service's first poll of the unit ended within the limit, and the unit answered it (the
// block's semaphore, taken until then, need not be waited on).
bool AnsweredFirstPoll(const SAMStatus& block, double limitS = 60.0);

// The frames one unit took, gathered as they come (the simulator keeps only its last thousand).
class CFrameLog {
public:
    CFrameLog(CSimulatedChain& sim, int position) : m_rSim(sim), m_iPosition(position) {}
    // Takes in what came since the last look.
    const std::vector<std::string>& Update();
    void Clear();
    // Waits until count frames equal to this one have come since the last clear.
    bool WaitFor(const std::string& frame, int count = 1, double limitS = 60.0);
    int Count(const std::string& frame);
    // The frames but the seven gets of a status poll ("0GSN" ... "0GTT" of any position).
    std::vector<std::string> Commands();

private:
    CSimulatedChain& m_rSim;
    int m_iPosition;
    std::vector<std::string> m_aszFrames;
};

// The chain process's service of the first units of a simulated chain, in a forked child:
// one server per position (the pipes' read ends), then the service loop for ever.
class CServedUnits {
public:
    CServedUnits(CSharedRecords<SAMStatus>& blocks, const std::vector<const CModulePipe*>& pipes);
    pid_t Pid() const { return m_cChild.Pid(); }
    double Stop() { return m_cChild.Stop(); }
    double CPUSeconds() const { return m_cChild.CPUSeconds(); }
    bool IsRunning() const { return m_cChild.IsRunning(); }

private:
    CChildProcess m_cChild;
};
