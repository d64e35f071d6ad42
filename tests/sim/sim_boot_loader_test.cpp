// The simulated units' boot loader and the switches between application, boot loader and
// pass-through, driven by the controller's own download code on the pseudo-terminal; the
// record checks with raw bytes.
#include "frame/am_chain.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "platform/intel_hex.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Intel HEX text of the given bytes from address 0, 14 bytes a record, two more bytes at
// 0x807E, and the end record; records separated by CR LF.
std::string HexImage(unsigned dataBytes)
{
    std::vector<NIntelHex::SRecord> records;
    for (unsigned address = 0; address < dataBytes; address += 14) {
        NIntelHex::SRecord record{static_cast<std::uint16_t>(address), NIntelHex::eData, {}};
        for (unsigned a = address; a < dataBytes && a < address + 14; ++a) {
            record.m_aucData.push_back(static_cast<std::uint8_t>(a * 7 + 3));
        }
        records.push_back(record);
    }
    records.push_back({0x807E, NIntelHex::eData, {0x12, 0x34}});
    records.push_back({0, NIntelHex::eEndOfFile, {}});
    return NIntelHex::FormatLines(records);
}

// The controller's chain and download code on the sandbox's unit line; made after the units.
class CController {
public:
    explicit CController(const std::string& hex) : m_szHex(hex) {}

    CAMChain& Chain() { return m_chain; }
    CMSC1211& Loader() { return m_msc; }
    std::string SerialNumber(int unit)
    {
        char serial[8] = {};
        return m_chain.GetSerialNumber(unit, serial, 7) ? serial : "";
    }

private:
    std::string m_szHex;
    CIOSerial m_port{"/dev/ttyAM1"};
    CMSC1211 m_msc{m_port, m_szHex.c_str(), static_cast<unsigned>(m_szHex.size())};
    CAMChain m_chain{m_msc, 0};
};

SSimUnitConfig WithVersion(const std::string& serial, const std::string& version)
{
    SSimUnitConfig config = SimUnitConfig(10, serial);
    config.m_sMemory.m_szVersion = version;
    return config;
}

}  // namespace

class SimProgramAtPositionTest : public ::testing::TestWithParam<int> {};

// A unit with an old application anywhere on a chain of six is switched into its boot loader,
// loaded, and started with the new one; the units in front of it work again afterwards.
TEST_P(SimProgramAtPositionTest, LoadsTheUnitAndStartsTheNewApplication)
{
    const int k = GetParam();
    CSandbox sandbox;
    std::vector<SSimUnitConfig> units;
    for (int i = 0; i < 6; ++i) units.push_back(WithVersion("10" + std::to_string(10 + i), i == k ? "0.8" : "0.9"));
    CSimulatedChain chain(units);
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();
    CController controller(HexImage(300));
    CAMChain& c = controller.Chain();

    // The old application answers, but is not the controller's version.
    c.AppMode(k);
    EXPECT_FALSE(c.Query(k));
    EXPECT_FALSE(c.IsNoReply());
    EXPECT_EQ(c.GetModel(), "8537");
    ASSERT_TRUE(c.FlashMode(k));
    EXPECT_EQ(chain.State(k).m_eMode, ESimMode::eBootLoader);
    for (int i = 0; i < k; ++i) EXPECT_EQ(chain.State(i).m_eMode, ESimMode::ePassThrough) << i;
    // Loaded, the chain reset and the new application started.
    EXPECT_TRUE(c.Program(k));
    EXPECT_TRUE(chain.Memory(k).m_fApplicationLoaded);

    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(c.Query(i)) << i;
        EXPECT_EQ(chain.State(i).m_eMode, ESimMode::eApplication) << i;
        EXPECT_EQ(chain.Memory(i).m_szVersion, "0.9") << i;
    }
    // The memory of the unit survived the download.
    EXPECT_EQ(controller.SerialNumber(k), units[k].m_sMemory.m_szSerialNumber);
    chain.WithUnit(k, [](CSimUnit& unit) {
        EXPECT_EQ(unit.FlashByte(0x0001), 10);
        EXPECT_EQ(unit.FlashByte(0x807F), 0x34);
    });
}

INSTANTIATE_TEST_SUITE_P(Positions, SimProgramAtPositionTest, ::testing::Range(0, 6));

TEST(SimBootLoaderTest, SecondAttemptResetsThePassThroughUnitsFirst)
{
    CSandbox sandbox;
    CSimulatedChain chain({WithVersion("2001", "0.9"), WithVersion("2002", "0.9"), WithVersion("2003", "0.8")});
    CController controller(HexImage(100));
    CAMChain& c = controller.Chain();
    SSimFaults faults;
    faults.m_eBootFault = ESimBootFault::eNoBanner;
    chain.SetFaults(2, faults);
    // Every retry resets the pass-through units first: without it they would carry "RST" on to
    // the boot loader.
    const std::string attempt = "1RST;1DWN;0DWN;\r";
    EXPECT_FALSE(c.FlashMode(2));
    EXPECT_EQ(chain.LineWrites(), attempt + "&" + attempt + "&" + attempt);
    EXPECT_EQ(chain.State(2).m_eMode, ESimMode::eBootLoader);
    chain.SetFaults(2, SSimFaults{});
    chain.ClearWrites();
    EXPECT_TRUE(c.FlashMode(2));
    EXPECT_EQ(chain.LineWrites(), attempt);
    EXPECT_TRUE(c.Program(2));
    EXPECT_TRUE(c.Query(2));
    EXPECT_EQ(chain.Memory(2).m_szVersion, "0.9");
}

TEST(SimBootLoaderTest, AnUnloadedUnitIsDeadUntilItsBootLoaderRuns)
{
    CSandbox sandbox;
    SSimUnitConfig empty = SimUnitConfig(10, "3002");
    empty.m_sMemory.m_fApplicationLoaded = false;
    CSimulatedChain chain({SimUnitConfig(10, "3001"), empty, SimUnitConfig(10, "3003")});
    {
        // It neither answers nor relays to the unit behind it; the unit before it answers.
        CSimTestLine line;
        EXPECT_EQ(line.Request("1QRY;", 0.3), "");
        EXPECT_EQ(line.Request("2QRY;", 0.3), "");
        EXPECT_EQ(line.Request("0QRY;"), "0QRY8537,0.9;");
    }
    CController controller(HexImage(50));
    CAMChain& c = controller.Chain();
    ASSERT_TRUE(c.FlashMode(1));
    EXPECT_TRUE(c.Program(1));
    EXPECT_TRUE(c.Query(1));
    EXPECT_EQ(controller.SerialNumber(2), "3003");
}

struct SBootFaultCase {
    ESimBootFault m_eFault;
    unsigned m_uiPage;
    unsigned m_uiRecord;
    // The last command the boot loader took before the load, and the last of all.
    const char* m_szBeforeLoad;
    const char* m_szLast;
    bool m_fErased;  // the old application is gone
};

// Each failure of the boot loader fails the download at its own step; what it erased stays
// erased.
TEST(SimBootLoaderTest, FailsAtTheStepItIsToldTo)
{
    const SBootFaultCase cases[] = {
        {ESimBootFault::eEcho, 0, 0, "RRFD", "L", false},
        {ESimBootFault::eRegisterWrite, 0, 0, "RRFD", "L", false},
        {ESimBootFault::eRegisterRead, 0, 0, "RRFD", "L", false},
        {ESimBootFault::ePageErase, 0x1000, 0, "CP1000", "L", true},
        {ESimBootFault::eMassErase, 0, 0, "M8000", "L", true},
        {ESimBootFault::eRecord, 0, 3, "M8000", "refused record 3", true},
        {ESimBootFault::eNoFinalT, 0, 0, "M8000", "loaded 10 records", true},
    };
    for (const SBootFaultCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m_eFault));
        CSandbox sandbox;
        CSimulatedChain chain({WithVersion("4001", "0.8")});
        CController controller(HexImage(100));
        SSimFaults faults;
        faults.m_eBootFault = c.m_eFault;
        faults.m_uiBootFaultPage = c.m_uiPage;
        faults.m_uiBootFaultRecord = c.m_uiRecord;
        chain.SetFaults(0, faults);
        ASSERT_TRUE(controller.Chain().FlashMode(0));
        EXPECT_FALSE(controller.Loader().Program());
        // The commands written after the failure may still be on their way: the unit is
        // switched back only once its boot loader took them all.
        std::vector<std::string> log = chain.BootCommands(0);
        for (int i = 0; i < 5000 && (log.empty() || log.back() != c.m_szLast); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            log = chain.BootCommands(0);
        }
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.m_szLast);
        const auto load = std::find(log.begin(), log.end(), "L");
        ASSERT_NE(load, log.end());
        ASSERT_NE(load, log.begin());
        EXPECT_EQ(*(load - 1), c.m_szBeforeLoad);
        controller.Chain().AppMode(0);
        EXPECT_EQ(chain.Memory(0).m_fApplicationLoaded, !c.m_fErased);
        // The old application still answers; an erased unit never does (its own test).
        // The query's wait is real time: a reply that a busy machine delays past it is asked
        // for again, so only a unit that never answers fails.
        if (!c.m_fErased) {
            bool answered = false;
            for (int i = 0; i < 5 && !answered; ++i) {
                EXPECT_FALSE(controller.Chain().Query(0));
                answered = !controller.Chain().IsNoReply();
            }
            EXPECT_TRUE(answered);
        }
        if (c.m_eFault == ESimBootFault::eEcho) {
            // After the failed first check the commands still came, but no erase.
            EXPECT_EQ(log, (std::vector<std::string>{"E", "RWFB15", "RWFC65", "RWFD56", "RRFB", "RRFC", "RRFD", "L"}));
        }
    }
}

// Puts the only unit into its boot loader with raw bytes; true when its banner came.
bool EnterBootLoader(const CSimTestLine& line)
{
    if (CSimTestLine::Interconnect('1') != '1') return false;
    line.Drain();
    line.Write("\r");
    return line.ReadUntil('>', 5.0).find("Ver") != std::string::npos;
}

// Records are checked one by one: a bad checksum, a byte written twice or outside the flash,
// a record type it does not take, a load without the flash timing.
TEST(SimBootLoaderTest, RefusesBadRecords)
{
    const char* const records[] = {
        ":03000000010203F8\r\n",                 // checksum off by one
        ":02000000AABB99\r\n",                   // good, then the same bytes again below
        ":03000000010203F7\r\n:020000040100F9\r\n",  // data, then an extended address record
        ":02900000AABB09\r\n",                   // beyond the flash
        ":0X000000AA55\r\n",           // not hexadecimal
    };
    const char* const expected[] = {"X", ".X", ".X", "X", "X"};
    for (std::size_t i = 0; i < std::size(records); ++i) {
        CSandbox sandbox;
        CSimulatedChain chain({SimUnitConfig()});
        CSimTestLine line;
        ASSERT_TRUE(EnterBootLoader(line));
        for (const char* command : {"RWFB15", "RWFC65", "RWFD56", "CP0000"}) {
            line.Write(command);
            line.ReadUntil('>', 5.0);
        }
        line.Write("L");
        std::string text = records[i];
        if (i == 1) text += text;
        line.Write(text);
        EXPECT_EQ(line.ReadBytes(std::strlen(expected[i]), 5.0), expected[i]) << records[i];
        // Records that follow a refused one are not taken as a load: they get no answer, so
        // the answer to the next command is the next bytes.
        line.Write(":0100100055AA\r\n");
        line.Write("RRFB");
        EXPECT_EQ(line.ReadUntil('>', 5.0), "15\r\n>") << records[i];
        const std::vector<std::string> log = chain.BootCommands(0);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "stray record");
    }
    // Without the flash timing registers nothing is erased or programmed.
    CSandbox sandbox;
    CSimulatedChain chain({SimUnitConfig()});
    CSimTestLine line;
    ASSERT_TRUE(EnterBootLoader(line));
    line.Write("CP0000");
    EXPECT_EQ(line.ReadUntil('>', 5.0), "er\r\n>");
    EXPECT_TRUE(chain.Memory(0).m_fApplicationLoaded);
}

TEST(SimBootLoaderTest, InterconnectSwitchesTheFirstUnitAndCountsBuzzes)
{
    CSandbox sandbox;
    CSimulatedChain chain({SimUnitConfig()});
    EXPECT_EQ(CSimTestLine::Interconnect('1'), '1');
    EXPECT_EQ(chain.State(0).m_eMode, ESimMode::eBootLoader);
    EXPECT_EQ(CSimTestLine::Interconnect('2'), '2');
    EXPECT_EQ(chain.State(0).m_eMode, ESimMode::eApplication);
    CSimTestLine::Interconnect('3');
    CSimTestLine::Interconnect('3');
    SSimFaults faults;
    faults.m_fNoInterconnectAck = true;
    chain.SetFaults(0, faults);
    EXPECT_EQ(CSimTestLine::Interconnect('1', 0.3), 0);
    EXPECT_EQ(chain.State(0).m_eMode, ESimMode::eBootLoader);
    EXPECT_EQ(chain.BuzzCount(), 2u);
    EXPECT_EQ(chain.InterconnectWrites(), "12331");
    EXPECT_EQ(chain.LineWrites(), "");
}
