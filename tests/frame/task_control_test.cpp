// The unit-slot process in a forked child of the test, beside the chain process: what it shows
// and logs while its unit's gate is closed, and its screens once the gate opens.
#include "frame/task_control.h"

#include "frame/shared_setup.h"
#include "frame/io_serial.h"
#include "support/scripted_line.h"
#include "support/task_chain_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class TaskControlTest : public ChainProcessTest {
protected:
    // The slot's log as the PC would copy it.
    std::string LogBytes() const
    {
        char* copy = nullptr;
        const unsigned short n = m_shared[0].m_cLogMonitor.CopyData(0, &copy);
        std::string bytes(copy, n);
        delete[] copy;
        return bytes;
    }

    CSharedRecords<SSharedSetup> m_setup{1};
    // The external port's far end, as the board's port is open before any process starts.
    std::unique_ptr<CScriptedLine> m_pExternal;
};

std::string Padded(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

TEST_F(TaskControlTest, WaitsAtTheClosedGateWithItsLabelAndStartRecordThenShowsItsUnit)
{
    ASSERT_TRUE(Restart({SimUnitConfig(10, "1000")})) << m_pLine->m_sim.Error();
    m_pExternal = std::make_unique<CScriptedLine>("/dev/ttyAM0");
    ASSERT_TRUE(CIOSerial::ReopenDevice(0));
    const int self = ::getpid();
    const STaskControlData data{0, m_cScreenPipe.Read(), m_apModulePipes[0]->Write(), &m_shared[0], &Block(0),
                                &m_setup[0]};
    CChildProcess slot([data, self] { TaskControl(data, self); });

    ASSERT_TRUE(WaitForScreen(-1, "Unit" + std::string(16, ' ')));
    // Nothing more comes while the gate stays closed: the start record is the only one.
    ASSERT_TRUE(WaitUntil([&] { return !LogBytes().empty(); }));
    const std::string log = LogBytes();
    ASSERT_EQ(log.size(), sizeof(SScrLogRecord));
    SScrLogRecord record{};
    std::memcpy(&record, log.data(), sizeof record);
    EXPECT_EQ(record.m_usLength, 16);
    EXPECT_EQ(record.m_usNumber, 0);
    EXPECT_EQ(record.m_ulTime, 0u);
    EXPECT_EQ(record.m_usCode, 0);
    EXPECT_EQ(record.m_usKind, SScrLogRecord::cusKindStart);
    EXPECT_EQ(record.m_usCount, 0);
    EXPECT_FALSE(IsOpen(0));

    StartTaskChain();
    EXPECT_TRUE(WaitForScreen(-1, "Unit  SN1000   10cm3")) << Label();
    // The first screen stays through the pressure's release.
    EXPECT_TRUE(WaitForScreen(2, Padded("Initialization"))) << Line(1) << "|" << Line(2);
    EXPECT_EQ(Line(1), "QuorvelII 8537 V2.01");
    EXPECT_TRUE(WaitForScreen(1, Padded("Reload"))) << Line(1) << "|" << Line(2);
    EXPECT_EQ(LogBytes(), log) << "no second start record";
}

}  // namespace
