/*
 * Provides the system-level pieces for tests that run the chain service in a process of its own:
 * shared memory, pipes, a killable forked child, a poll with a deadline, and readers for what the
 * units and pipes received. CServedUnits joins them: its child builds the chain, attaches one pipe
 * and one status block per unit, and enters the service loop. Requests reach the child through the
 * pipes and results come back through the shared blocks, so both must exist before the child is
 * forked. CFrameLog works on the other side, gathering what the simulator says a unit received.
 */
#include "support/chain_process.h"

#include "data/am_app.h"
#include "frame/am_chain.h"
#include "frame/am_ipc_service.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

CSharedMapping::CSharedMapping(std::size_t size)
    : m_pAddress(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)), m_uiSize(size)
{
    if (m_pAddress == MAP_FAILED) std::abort();
}

CSharedMapping::~CSharedMapping()
{
    ::munmap(m_pAddress, m_uiSize);
}

CModulePipe::CModulePipe()
{
    // Without this check the two descriptors would hold garbage, which the destructor would later
    // close.
    if (::pipe(m_aiFD) != 0) std::abort();
}

CModulePipe::~CModulePipe()
{
    ::close(m_aiFD[0]);
    ::close(m_aiFD[1]);
}

int CModulePipe::Pending() const
{
    // Stays 0 if the ioctl fails, so a failure reads as an empty pipe.
    int count = 0;
    ::ioctl(m_aiFD[0], FIONREAD, &count);
    return count;
}

CChildProcess::CChildProcess(const std::function<void()>& body) : m_iPid(ForkWhileUnitsStill())
{
    if (m_iPid == 0) {
        // The child must not return into the test code it was forked from. _exit also skips the
        // exit handlers and the flush of stdio buffers copied from the parent, which could print
        // output twice.
        body();
        ::_exit(0);
    }
}

CChildProcess::~CChildProcess()
{
    Stop();
}

double CChildProcess::Stop()
{
    // Zero and negative pids must not reach kill: 0 would signal the caller's whole process group
    // and -1 every process it may signal.
    if (m_iPid <= 0) return 0.0;
    ::kill(m_iPid, SIGKILL);
    int status = 0;
    // wait4 fills this with the usage of this one child, where RUSAGE_CHILDREN would add up all
    // children reaped so far.
    rusage usage{};
    ::wait4(m_iPid, &status, 0, &usage);
    // Makes a second Stop, such as the destructor's, return 0 instead of signalling a pid the
    // system may have given to another process.
    m_iPid = -1;
    // User 1 s 200000 us and system 0 s 900000 us give 1 + 1100000 / 1e6 = 2.1 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The scheduler's count of the time the child ran, in nanoseconds.
double CChildProcess::CPUSeconds() const
{
    if (m_iPid <= 0) return 0.0;
    const std::string path = "/proc/" + std::to_string(m_iPid) + "/schedstat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0.0;
    unsigned long long ns = 0;
    const int read = std::fscanf(file, "%llu", &ns);
    std::fclose(file);
    // The first field is enough: 1500000000 gives 1.5 s. Text that does not parse counts as 0.
    return read == 1 ? static_cast<double>(ns) / 1e9 : 0.0;
}

bool CChildProcess::IsRunning() const
{
    if (m_iPid <= 0) return false;
    // Looked at without reaping it.
    siginfo_t info{};
    // While the child runs, WNOHANG makes waitid succeed and leave si_pid at 0; once it has ended,
    // si_pid is its pid. WNOWAIT keeps its status for wait4 in Stop.
    return ::waitid(P_PID, static_cast<id_t>(m_iPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool WaitUntil(const std::function<bool()>& condition, double limitS, std::chrono::microseconds period)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitS);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of 0. The wait can overrun by one sleep and one call of the condition.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(period);
    }
    return true;
}

bool AnsweredFirstPoll(const SAMStatus& block, double limitS)
{
    // The wait ends on whatever state replaces unknown, so a unit found not to be present fails at
    // once instead of using up the limit.
    return WaitUntil([&] { return block.m_iState != eAMUnknown; }, limitS) && block.m_iState == eAMPresent;
}

CServedUnits::CServedUnits(CSharedRecords<SAMStatus>& blocks, const std::vector<const CModulePipe*>& pipes)
    : m_cChild([&blocks, pipes] {
          CMSC1211 msc(CIOSerial::GetDevice(1), g_ab8537AMApp, cuiAMAppLength);
          CAMChain chain(msc, static_cast<int>(pipes.size()));
          CAMIPCService service(chain);
          for (std::size_t i = 0; i < pipes.size(); ++i) {
              // Pipe i and block i belong to unit i. The first refusal ends the loop, and the
              // service runs with the units added before it.
              if (!service.AddUnit(static_cast<int>(i), pipes[i]->Read(), blocks[static_cast<int>(i)])) break;
          }
          service.Run();
      })
{
}

// The reference is to the growing log itself, so a later Update can invalidate iterators and
// element references taken from it.
const std::vector<std::string>& CFrameLog::Update()
{
    const std::vector<std::string> frames = m_rSim.TakeReceivedFrames(m_iPosition);
    m_aszFrames.insert(m_aszFrames.end(), frames.begin(), frames.end());
    return m_aszFrames;
}

void CFrameLog::Clear()
{
    // Fetches first, so that frames the simulator already holds are dropped too and do not turn up
    // in the next Update.
    Update();
    m_aszFrames.clear();
}

int CFrameLog::Count(const std::string& frame)
{
    Update();
    return static_cast<int>(std::count(m_aszFrames.begin(), m_aszFrames.end(), frame));
}

bool CFrameLog::WaitFor(const std::string& frame, int count, double limitS)
{
    // Each try goes through Count and so Update, which collects frames while waiting.
    return WaitUntil([&] { return Count(frame) >= count; }, limitS);
}

std::vector<std::string> CFrameLog::Commands()
{
    static const char* const cPollGets[] = {"GSN", "GCF", "GTS", "GTV", "GTL", "GTP", "GTT"};
    std::vector<std::string> commands;
    for (const std::string& frame : Update()) {
        // One position character and three letters: "0GSN" is left out, while a longer frame such
        // as "0GSN1" is kept.
        const bool poll = frame.size() == 4 && std::any_of(std::begin(cPollGets), std::end(cPollGets),
                                                           [&](const char* get) { return frame.substr(1) == get; });
        if (!poll) commands.push_back(frame);
    }
    return commands;
}

int PayloadSize(std::int32_t code)
{
    // Indexed by the distance from ciFirst, so the order must follow the codes: ciFirst + 3 has a
    // payload of 1 byte. A 0 is a command without payload, unlike the -1 for an unknown code.
    static const int cSizes[] = {5, 4, 4, 1, 8, 4, 4, 40, 0, 1, 12, 4, 4, 4, 84};
    if (code < Command::ciFirst || code > Command::ciLast) return -1;
    return cSizes[code - Command::ciFirst];
}

std::vector<SPipeMessage> TakeMessages(int readEnd)
{
    int pending = 0;
    ::ioctl(readEnd, FIONREAD, &pending);
    std::string bytes(static_cast<std::size_t>(pending), '\0');
    // Asks for no more than is waiting, and skips the read when that is nothing, because reading
    // an empty pipe would block.
    if (pending > 0 && ::read(readEnd, bytes.data(), bytes.size()) != pending) return {};
    std::vector<SPipeMessage> messages;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        std::int32_t code = 0;
        // Copied because a payload of 1 byte can leave the next code unaligned.
        std::memcpy(&code, bytes.data() + at, 4);
        const int size = PayloadSize(code);
        // A cut-off payload ends the list as well; the bytes from there on have already left the
        // pipe and are dropped.
        if (size < 0 || at + 4 + static_cast<std::size_t>(size) > bytes.size()) break;
        messages.push_back({code, bytes.substr(at + 4, static_cast<std::size_t>(size))});
        // A payload of 8 bytes moves the position by 12, to the next code.
        at += 4 + static_cast<std::size_t>(size);
    }
    return messages;
}
