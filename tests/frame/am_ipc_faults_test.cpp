// A served unit that stops answering properly: the status block keeps what it knew, counts the
// polls the unit missed, and the unit link stops calling its readings current.
#include "frame/am_ipc_interface.h"

#include "frame/am_control.h"
#include "support/chain_process.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// One reply time-out of a get, less a margin for the clock's granularity.
constexpr double cdReplyTimeoutS = 1.0;

// How long a poll of the faulty unit takes.
enum class EPollTime { eWaitsOut, eShort, eAny };

struct SFaultCase {
    const char* m_szName;
    std::function<void(SSimFaults&)> m_fnFault;
    bool m_fAnswered;     // the replies still count (and land in their fields)
    EPollTime m_eTime;
};

// What the block showed, to compare with what it shows later.
struct SSnapshot {
    std::string m_szSerial;
    int m_iChamberVolume;
    EValveState m_eFill;
    std::int32_t m_lRawPressure;

    explicit SSnapshot(const SAMStatus& block)
        : m_szSerial(block.m_szSerialNumber), m_iChamberVolume(block.m_iChamberVolume), m_eFill(block.m_aeValves[0]),
          m_lRawPressure(block.m_lRawPressure)
    {
    }
};

class AMIPCFaultsTest : public SandboxTest {
protected:
    SChainLine m_line{{SimUnitConfig(10, "1234")}};
    CSimulatedChain& m_sim = m_line.m_sim;
    CAMChain& m_chain = m_line.m_chain;
    CSharedRecords<SAMStatus> m_blocks{1};
    CModulePipe m_pipe;

    void SetUp() override
    {
        ASSERT_TRUE(m_line.IsReady()) << m_sim.Error();
    }
};

TEST_F(AMIPCFaultsTest, ASilentOrGarbledUnitKeepsItsLastValuesAndIsNoLongerAnswering)
{
    const SFaultCase cases[] = {
        {"silent", [](SSimFaults& f) { f.m_fSilent = true; }, false, EPollTime::eWaitsOut},
        {"garbled", [](SSimFaults& f) { f.m_fGarbled = true; }, false, EPollTime::eShort},
        {"late", [](SSimFaults& f) { f.m_uiReplyDelayMs = 1500; }, false, EPollTime::eAny},
        // The chain protocol takes a get's reply whatever address digit it carries.
        {"wrong address", [](SSimFaults& f) { f.m_fWrongAddress = true; }, true, EPollTime::eShort},
    };
    SAMStatus& block = m_blocks[0];
    CAMIPCInterface server(0, m_pipe.Read(), block, m_chain);
    CAMControl unit(0, m_pipe.Write(), block);
    ASSERT_TRUE(unit.IsPresent());

    int volume = 20;
    for (const SFaultCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        server.UpdateSHM();
        ASSERT_TRUE(unit.IsAnswering());
        const SSnapshot before(block);

        SSimFaults faults;
        c.m_fnFault(faults);
        m_sim.SetFaults(0, faults);
        // The unit changes meanwhile: its serial, its chamber volume, its fill valve and so its
        // pressure.
        SSimNonVolatile memory = m_sim.Memory(0);
        memory.m_szSerialNumber = std::to_string(9000 + volume);
        memory.m_iChamberVolume = ++volume;
        m_sim.SetMemory(0, memory);
        const EValveState fill = before.m_eFill == eValveOpen ? eValveClosed : eValveOpen;
        m_chain.SetValves(0, fill, eValveClosed, eValveClosed, eValveClosed);

        // A pressure taken in counts as a reading; a poll without one leaves the last standing.
        const std::uint32_t readings = unit.GetPressureReadings();
        for (int poll = 1; poll <= 2; ++poll) {
            const auto start = Clock::now();
            server.UpdateSHM();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Every request waits out its time-out; or each reply ends its wait at once.
            if (c.m_eTime == EPollTime::eWaitsOut) {
                EXPECT_GE(seconds, 7 * cdReplyTimeoutS) << poll;
            } else if (c.m_eTime == EPollTime::eShort) {
                EXPECT_LT(seconds, 3.5) << poll;
            }
            EXPECT_EQ(block.m_iState, eAMPresent);
            EXPECT_EQ(block.m_iMissedPolls, c.m_fAnswered ? 0 : poll);
            EXPECT_EQ(unit.IsAnswering(), c.m_fAnswered || poll < 2) << poll;
            EXPECT_EQ(unit.GetPressureReadings(), readings + (c.m_fAnswered ? poll : 0)) << poll;
        }
        const SSnapshot after(block);
        if (c.m_fAnswered) {
            EXPECT_EQ(after.m_szSerial, memory.m_szSerialNumber);
            EXPECT_EQ(after.m_iChamberVolume, volume);
            EXPECT_EQ(after.m_eFill, fill);
        } else {
            EXPECT_EQ(after.m_szSerial, before.m_szSerial);
            EXPECT_EQ(after.m_iChamberVolume, before.m_iChamberVolume);
            EXPECT_EQ(after.m_eFill, before.m_eFill);
            EXPECT_EQ(after.m_lRawPressure, before.m_lRawPressure);
        }

        m_sim.SetFaults(0, SSimFaults{});
        server.UpdateSHM();
        EXPECT_EQ(block.m_iMissedPolls, 0);
        EXPECT_TRUE(unit.IsAnswering());
        server.UpdateSHM();
        EXPECT_EQ(std::string(block.m_szSerialNumber), memory.m_szSerialNumber);
        EXPECT_EQ(block.m_iChamberVolume, volume);
        EXPECT_EQ(block.m_aeValves[0], fill);
    }
}

}  // namespace
