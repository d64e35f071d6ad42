/*
 * Runs the chain process in a forked child against simulated units, while the test watches it from
 * the parent through shared blocks, pipes and signals. Restart has to come before either start
 * method, because the child uses the line, the blocks and the module table made there. Keys go to
 * the child through the screen pipe; the screen and the unit states are read straight from shared
 * memory. The signal counts live at file scope, since a handler is given no object to write to.
 */
#include "support/task_chain_fixture.h"

#include "frame/am_chain.h"
#include "frame/am_ipc_service.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "frame/task_control.h"
#include "frame/virtualconsole.h"

#include <csignal>
#include <cstring>
#include <sys/sem.h>
#include <unistd.h>

namespace {

// Atomic because the handler may change them between any two steps of the code that reads them.
std::atomic<int> g_iSIGUSR1{0};
std::atomic<int> g_iSIGUSR2{0};

void CountSignal(int signal)
{
    if (signal == SIGUSR1) ++g_iSIGUSR1;
    if (signal == SIGUSR2) ++g_iSIGUSR2;
}

}  // namespace

ChainProcessTest::ChainProcessTest()
{
    for (int i = 0; i < ciSlots; ++i) m_apModulePipes[i] = std::make_unique<CModulePipe>();
    // The counters outlive each fixture object, so every test has to clear what an earlier one
    // left.
    g_iSIGUSR1 = 0;
    g_iSIGUSR2 = 0;
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls that a signal interrupts in the test go on instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, &m_sOldUSR1);
    ::sigaction(SIGUSR2, &action, &m_sOldUSR2);
}

ChainProcessTest::~ChainProcessTest()
{
    // The child goes first because it uses the line, the blocks and the sandbox. The old signal
    // handling comes back last: under the default action, a late SIGUSR1 would end the test
    // process.
    m_pChain.reset();
    m_pLine.reset();
    m_pBlocks.reset();
    m_pSandbox.reset();
    ::sigaction(SIGUSR1, &m_sOldUSR1, nullptr);
    ::sigaction(SIGUSR2, &m_sOldUSR2, nullptr);
}

bool ChainProcessTest::Restart(const std::vector<SSimUnitConfig>& units, const SSimOptions& options)
{
    m_pChain.reset();
    m_pLine.reset();
    m_pBlocks.reset();
    m_pSandbox.reset();
    m_pSandbox = std::make_unique<CSandbox>();
    m_pBlocks = std::make_unique<CSharedRecords<SAMStatus>>(ciSlots);
    // Filled only after the new blocks exist, as each entry holds the address of one. The pipes
    // and slot 0's screen block are not remade, so their contents carry over from one start to the
    // next.
    for (int i = 0; i < ciSlots; ++i) m_asModules[i] = {m_apModulePipes[i]->Read(), &Block(i)};
    m_pLine = std::make_unique<SChainLine>(units, options);
    return m_pLine->IsReady();
}

void ChainProcessTest::StartTaskChain()
{
    // Taken before the fork; inside the child, getpid would give the child's own pid and the
    // signals would miss the test.
    const int self = ::getpid();
    STaskControlData control{0, m_cScreenPipe.Read(), m_apModulePipes[0]->Write(), &m_shared[0], &Block(0), nullptr};
    m_pChain = std::make_unique<CChildProcess>([this, self, control] {
        TaskChain(m_asModules, control, ciSlots, self, self);
    });
}

void ChainProcessTest::StartChainProcess(const std::string& image, bool hold)
{
    const int self = ::getpid();
    m_pChain = std::make_unique<CChildProcess>([this, self, image, hold] {
        auto console = std::make_unique<CVirtualConsole>(m_cScreenPipe.Read(), &m_shared[0].m_cScreen,
                                                         m_shared[0].m_cScriptSystem, false);
        CMSC1211 msc(CIOSerial::GetDevice(1), image.c_str(), static_cast<unsigned>(image.size()));
        CAMChain chain(msc, 0);
        const SChainDiscovery outcome = DiscoverUnits(chain, *console, ciSlots);
        // With another model found, the child sends no signal and starts no service, but stays
        // alive. pause returns after a handled signal, hence the loop.
        if (outcome.m_fOtherModel) {
            for (;;) ::pause();
        }
        SignalUIProcess(outcome, self);
        // The console object is gone before the second signal is sent.
        console.reset();
        SignalMainProcess(outcome, self);
        if (hold) {
            char go = 0;
            // A read that fails or brings nothing is repeated, so only a byte from Release lets
            // the service start.
            while (::read(m_cGo.Read(), &go, 1) != 1) {
            }
        }
        CAMIPCService service(chain);
        StartService(service, m_asModules, outcome.m_iUnits, ciSlots);
        service.Run();
    });
}

void ChainProcessTest::Release()
{
    // The byte waits in the pipe, so Release may be called before the child reaches its read.
    const char go = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_cGo.Write(), &go, 1);
}

int ChainProcessTest::SIGUSR1Count()
{
    return g_iSIGUSR1;
}

int ChainProcessTest::SIGUSR2Count()
{
    return g_iSIGUSR2;
}

std::string ChainProcessTest::Label() const
{
    const char* label = m_shared[0].m_cScreen.m_szLabel;
    return std::string(label, ::strnlen(label, sizeof m_shared[0].m_cScreen.m_szLabel));
}

std::string ChainProcessTest::Line(int line) const
{
    // Always 20 characters, without looking for a terminator; a text that WaitForScreen is to
    // match on a line needs its padding spaces too.
    return std::string(m_shared[0].m_cScreen.m_aszLines[line], 20);
}

bool ChainProcessTest::WaitForScreen(int line, const std::string& text, double limitS) const
{
    return WaitUntil([&] { return (line < 0 ? Label() : Line(line)) == text; }, limitS);
}

void ChainProcessTest::PressKey(unsigned char key) const
{
    [[maybe_unused]] const ssize_t written = ::write(m_cScreenPipe.Write(), &key, 1);
}

bool ChainProcessTest::WaitForService(double limitS) const
{
    return WaitUntil(
        [&] {
            for (int i = 0; i < ciSlots; ++i) {
                if (Block(i).m_iState == eAMUnknown) return false;
            }
            return true;
        },
        limitS);
}

bool ChainProcessTest::IsOpen(int slot) const
{
    // GETVAL reads the value without taking the semaphore, so polling does not hold up the
    // service.
    const int semaphore = Block(slot).m_cSemaphore.Id();
    return WaitUntil([&] { return ::semctl(semaphore, 0, GETVAL) == 1; }, 1.0);
}

std::string ChainProcessTest::ChainState() const
{
    std::string text = "\nstates:";
    for (int i = 0; i < ciSlots; ++i) text += " " + std::to_string(Block(i).m_iState);
    text += "\nscreen: " + Label() + "|" + Line(0) + "|" + Line(1) + "|" + Line(2);
    text += "\nchain process " + std::string(m_pChain && m_pChain->IsRunning() ? "running" : "ended");
    for (int i = 0; m_pLine && i < m_pLine->m_sim.UnitCount(); ++i) {
        text += "\nunit " + std::to_string(i) + " took:";
        for (const std::string& frame : m_pLine->m_sim.ReceivedFrames(i)) text += " " + frame;
        text += "\nits boot loader took:";
        for (const std::string& command : m_pLine->m_sim.BootCommands(i)) text += " " + command;
    }
    if (m_pLine) {
        const std::string writes = m_pLine->m_sim.LineWrites();
        constexpr std::size_t cuiShown = 2000;
        // Keeps the tail: of 5000 characters, the text from offset 3000 on is shown.
        text += "\nthe line's last writes: " + writes.substr(writes.size() > cuiShown ? writes.size() - cuiShown : 0);
    }
    return text;
}
