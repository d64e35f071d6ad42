// The whole program with two simulated units: a long script for a slot without a unit waits in
// its channel while unit 1 runs a script; once the PC has gone the panel serves its keys (TAB 2,
// TAB 1) and the script runs on; SIGTERM to main while it runs ends every process, main with
// status 0, and leaves no System V object and no FIFO of the run behind.
#include "platform/host/sandbox.h"
#include "sim/sim_pc.h"
#include "sim/sim_pc_scripts.h"
#include "support/instrument.h"
#include "support/script_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace NSimScripts;
using NPlatform::Host::ESysVTable;

// The FIFOs and sockets under the sandbox root (the simulator's are made before the program
// starts; the calibration links the program makes are its stored data).
std::set<std::string> Specials(const std::string& root)
{
    std::set<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::file_status status = it->symlink_status(error);
        if (status.type() == std::filesystem::file_type::fifo || status.type() == std::filesystem::file_type::socket)
            found.insert(it->path().string());
    }
    return found;
}

// The System V objects that one of the processes made or used last.
std::vector<int> ObjectsOf(const std::vector<pid_t>& pids)
{
    std::vector<int> ids;
    for (ESysVTable table : {ESysVTable::eSemaphores, ESysVTable::eSharedMemory})
        for (const NPlatform::Host::SSysVObject& object : NPlatform::Host::SysVObjects(table))
            if (std::find(pids.begin(), pids.end(), object.m_iCreator) != pids.end() ||
                std::find(pids.begin(), pids.end(), object.m_iLastOperation) != pids.end())
                ids.push_back(object.m_iId);
    return ids;
}

class ScriptsPanelAndEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

    bool Connect()
    {
        const int port = NPlatform::Host::ServerPort(m_cInstrument.Root(), SOCK_STREAM, 1040);
        return port > 0 && m_cPC.Connect(port) && m_cPC.Reset();
    }
    // Slot 0's status, once one holds.
    std::optional<SStatus> AwaitStatus(const std::function<bool(const SStatus&)>& holds)
    {
        return AwaitScriptStatus(m_cClient, 0, holds, 120);
    }

    CInstrument m_cInstrument{2};
    CSimPC m_cPC;
    CScriptClient m_cClient{m_cPC};
};

TEST_F(ScriptsPanelAndEndTest, WhileAScriptWaitsForAnEmptySlotThePanelServesAndTheEndLeavesNothing)
{
    const std::set<std::string> before = Specials(m_cInstrument.Root());
    ASSERT_GT(m_cInstrument.Start(), 0.0);
    ASSERT_TRUE(m_cInstrument.AwaitIdle());
    const std::vector<pid_t> nine = m_cInstrument.Nine();
    ASSERT_EQ(nine.size(), 9u);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_cInstrument.AwaitPanel("", "  Remote Operation", 30));

    // Slot 4 has no unit: its 60,000 bytes stay in the channel for good.
    ASSERT_TRUE(m_cClient.Run(4, std::string(60000, '\0')));
    std::string error;
    const auto twoWaits = Assemble("StepNotify\nStep 1\nWaitTime 600000\nStep 2\nWaitTime 600000\n", error);
    ASSERT_TRUE(twoWaits) << error;
    ASSERT_TRUE(m_cClient.Run(0, *twoWaits));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 1 && s.m_uiStep == 1; }));

    // While a PC is connected the panel shows the remote operation and takes no keys; once it
    // has gone the panel shows unit 1 and serves TAB 2 and TAB 1.
    m_cPC.Close();
    EXPECT_TRUE(m_cInstrument.AwaitPanel("Unit1 SN1001", "Reload", 30)) << m_cInstrument.Picture().Row(1);
    ASSERT_TRUE(m_cInstrument.Type("\t2"));
    EXPECT_TRUE(m_cInstrument.AwaitPanel("Unit2 SN1002", "Reload", 30)) << m_cInstrument.Picture().Row(0);
    ASSERT_TRUE(m_cInstrument.Type("\t1"));
    EXPECT_TRUE(m_cInstrument.AwaitPanel("Unit1 SN1001", "Reload", 30)) << m_cInstrument.Picture().Row(0);

    // The script ran on meanwhile; a skip ends its first wait.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 1 && s.m_uiStep == 1; }));
    ASSERT_TRUE(m_cClient.Send(0, eSkip));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 1 && s.m_uiStep == 2; }));
    m_cPC.Close();

    // SIGTERM to main while unit 1's script waits: main ends its children and returns 0.
    ASSERT_FALSE(ObjectsOf(nine).empty()) << "the run's System V objects are not seen";
    ASSERT_EQ(::kill(nine[0], SIGTERM), 0);
    const std::map<pid_t, int> ends = AwaitEnds(nine);
    for (pid_t pid : nine) EXPECT_EQ(ends.at(pid), pid == nine[0] ? 0 : 128 + SIGTERM) << pid;
    EXPECT_EQ(ObjectsOf(nine), std::vector<int>{}) << "System V objects left";
    EXPECT_EQ(Specials(m_cInstrument.Root()), before) << "FIFOs or sockets of the run left";
}

}  // namespace
