#pragma once
// The chain process under test, in a forked child, as the start-up process starts it: six unit
// status blocks (closed), slot 0's user-interface block, the six module pipes and slot 0's
// screen pipe, all made before the fork. The test's own pid stands for the start-up process's
// and the user-interface process's; the fixture counts the SIGUSR1 and SIGUSR2 it receives.

#include "frame/task_chain.h"
#include "frame/task_ui.h"
#include "support/chain_process.h"
#include "support/sandbox.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ChainProcessTest : public SandboxTest {
protected:
    static constexpr int ciSlots = 6;

    ChainProcessTest();
    ~ChainProcessTest() override;

    // A start on these units: a fresh sandbox, closed blocks and the units made; false when the
    // units could not be made. Ends a chain process started before.
    bool Restart(const std::vector<SSimUnitConfig>& units, const SSimOptions& options = {});

    // TaskChain itself, with the unit application it carries.
    void StartTaskChain();
    // The same steps with this image; with hold set, the service starts only after Release().
    void StartChainProcess(const std::string& image, bool hold = false);
    void Release();

    static int SIGUSR1Count();
    static int SIGUSR2Count();
    // Slot 0's screen as the chain process left it: label and the three lines.
    std::string Label() const;
    std::string Line(int line) const;
    // Waits until line (-1: the label) shows this text.
    bool WaitForScreen(int line, const std::string& text, double limitS = 120.0) const;
    // A key on slot 0's screen pipe.
    void PressKey(unsigned char key) const;
    // Waits until every slot has its state: the service has started.
    bool WaitForService(double limitS = 180.0) const;
    // The gate of the slot is open: its semaphore reads 1 at some moment within a second. The
    // service takes it for a moment at each write of the block; a closed gate reads 0 throughout.
    bool IsOpen(int slot) const;
    // For failure messages: each block's state, the screen, whether the chain process runs,
    // what each unit and its boot loader took, and the line's last writes.
    std::string ChainState() const;

    SAMStatus& Block(int slot) const { return (*m_pBlocks)[slot]; }
    const CModulePipe& ModulePipe(int slot) const { return *m_apModulePipes[static_cast<std::size_t>(slot)]; }

    std::unique_ptr<CSandbox> m_pSandbox;
    std::unique_ptr<CSharedRecords<SAMStatus>> m_pBlocks;
    std::unique_ptr<SChainLine> m_pLine;
    CSharedRecords<STaskUIShared> m_shared{1};
    std::unique_ptr<CModulePipe> m_apModulePipes[ciSlots];
    CModulePipe m_cScreenPipe;
    CModulePipe m_cGo;
    STaskChainModule m_asModules[ciSlots];
    std::unique_ptr<CChildProcess> m_pChain;

private:
    struct sigaction m_sOldUSR1 {};
    struct sigaction m_sOldUSR2 {};
};
