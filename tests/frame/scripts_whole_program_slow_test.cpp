// The whole program with two simulated units and a PC on the remote link: unit 1 runs the
// sample scripts over its script channel (channel 4), the PC follows them by the pushed status
// and reads the log and the recorded table, continues, cancels and releases them.
#include "platform/host/sandbox.h"
#include "sim/sim_pc.h"
#include "sim/sim_pc_scripts.h"
#include "support/instrument.h"
#include "support/script_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace NSimScripts;

std::string Sample(const char* name)
{
    std::ifstream file(std::string(QUORVEL_TEST_SOURCE_DIR) + "/../tools/scripts/" + name);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    const auto script = Assemble(text.str(), error);
    EXPECT_TRUE(script) << error;
    return script ? *script : std::string();
}

float Value(const SLogRecord& r, std::size_t i)
{
    float f;
    std::memcpy(&f, &r.m_aulValues.at(i), 4);
    return f;
}

class ScriptsWholeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(m_cInstrument.Start(), 0.0);
        ASSERT_TRUE(m_cInstrument.AwaitIdle());
        const int port = NPlatform::Host::ServerPort(m_cInstrument.Root(), SOCK_STREAM, 1040);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(m_cPC.Connect(port));
        ASSERT_TRUE(m_cPC.Reset());
    }
    void TearDown() override
    {
        m_cPC.Close();
        m_cInstrument.Stop();
    }
    // Slot 0's status, once one holds.
    std::optional<SStatus> AwaitStatus(const std::function<bool(const SStatus&)>& holds, int seconds = 240)
    {
        return AwaitScriptStatus(m_cClient, 0, holds, seconds);
    }
    std::vector<unsigned> ScriptCodes(const std::vector<SLogRecord>& records)
    {
        std::vector<unsigned> codes;
        for (const SLogRecord& r : records)
            if (r.m_uiKind == 1) codes.push_back(r.m_uiCode);
        return codes;
    }

    CInstrument m_cInstrument{2};
    CSimPC m_cPC;
    CScriptClient m_cClient{m_cPC};
};

TEST_F(ScriptsWholeProgramTest, FillAndWaitThenALongWaitCancelled)
{
    ASSERT_TRUE(m_cClient.Run(0, Sample("fill_and_wait.txt")));
    const auto waiting = AwaitStatus([](const SStatus& s) { return s.m_uiState == 1 && s.m_fExternalActive; });
    ASSERT_TRUE(waiting) << "the external wait";
    EXPECT_EQ(waiting->m_uiStep, 2u);
    EXPECT_EQ(waiting->m_uiHighestStep, 2u);
    const auto log = m_cClient.Log(0, 0, 5000);
    ASSERT_TRUE(log);
    EXPECT_EQ(ScriptCodes(*log), (std::vector<unsigned>{18, 14, 15, 14, 17, 18}));
    for (const SLogRecord& r : *log) {
        if (r.m_uiCode == 15) {
            EXPECT_GE(Value(r, 0), 17.0f);
            EXPECT_LT(Value(r, 0), 19.0f);
        }
    }
    const auto block = m_cClient.Block(0, 0, 0, 5000);
    ASSERT_TRUE(block);
    ASSERT_GE(block->m_asPoints.size(), 3u);
    for (std::size_t i = 1; i < block->m_asPoints.size(); ++i) {
        const std::uint32_t gap = block->m_asPoints[i].m_ulTime - block->m_asPoints[i - 1].m_ulTime;
        EXPECT_GE(gap, 900u);
        EXPECT_LE(gap, 1600u);
    }

    ASSERT_TRUE(m_cClient.Send(0, eContinue));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 3; })) << "done";
    ASSERT_TRUE(m_cClient.Send(0, eDone));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 0; })) << "idle";

    ASSERT_TRUE(m_cClient.Run(0, Sample("long_wait.txt")));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 1 && s.m_uiStep == 1; }));
    ASSERT_TRUE(m_cClient.Send(0, eCancel));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 4; })) << "cancelled";
    const auto cancelled = m_cClient.Log(0, 0, 5000);
    ASSERT_TRUE(cancelled);
    const std::vector<unsigned> codes = ScriptCodes(*cancelled);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 21u), codes.end());
    ASSERT_TRUE(m_cClient.Send(0, eDone));
    EXPECT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 0; })) << "idle";
}

}  // namespace

namespace {

// A skip sent while the script sits in one wait ends that wait alone; a script for a slot
// without a unit waits in its channel and holds nothing else up; the program stops with a
// script running.
TEST_F(ScriptsWholeProgramTest, SkipEndsOneWaitAndAScriptForAnEmptySlotWaits)
{
    // Slot 4 has no unit: 60,000 bytes of steps that do nothing stay in its channel.
    ASSERT_TRUE(m_cClient.Run(4, std::string(60000, '\0')));
    std::string error;
    const auto twoWaits = Assemble("StepNotify\nStep 1\nWaitTime 600000\nStep 2\nWaitTime 600000\nStep 3\n", error);
    ASSERT_TRUE(twoWaits) << error;
    ASSERT_TRUE(m_cClient.Run(0, *twoWaits));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiState == 1 && s.m_uiStep == 1; }));
    ASSERT_TRUE(m_cClient.Send(0, eSkip));
    ASSERT_TRUE(AwaitStatus([](const SStatus& s) { return s.m_uiStep == 2; }));
    // The skip's pipe command, read in the second wait, does not end it too.
    EXPECT_FALSE(AwaitStatus([](const SStatus& s) { return s.m_uiStep == 3; }, 5));
    const auto empty = m_cClient.Status(4, 5000);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->m_uiState, 0u) << "the empty slot's script never ran";
    // TearDown stops the program while unit 1's script waits.
}

}  // namespace
