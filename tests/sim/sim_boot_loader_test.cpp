// The simulated units' boot loader and the switches between application, boot loader and
// pass-through, driven with the controller's byte sequences on the pseudo-terminal.
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Digit(int position)
{
    return std::string(1, static_cast<char>('0' + position));
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Intel HEX text of the given bytes from address 0, 14 bytes a record, two more bytes at
// 0x807E, and the end record; records separated by CR LF.
std::string HexImage(unsigned dataBytes)
{
    auto record = [](unsigned address, const std::vector<unsigned>& bytes) {
        char text[80];
        unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
        int n = std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(bytes.size()), address);
        std::string line(text, static_cast<std::size_t>(n));
        for (unsigned b : bytes) {
            std::snprintf(text, sizeof text, "%02X", b);
            line += text;
            sum += b;
        }
        std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        return line + text;
    };
    std::string hex;
    for (unsigned address = 0; address < dataBytes; address += 14) {
        std::vector<unsigned> bytes;
        for (unsigned a = address; a < dataBytes && a < address + 14; ++a) bytes.push_back((a * 7 + 3) & 0xFF);
        hex += record(address, bytes);
    }
    hex += record(0x807E, {0x12, 0x34});
    return hex + ":00000001FF\r\n";
}

// The controller's side of the switches and of the download, byte for byte.
class CControllerSide {
public:
    explicit CControllerSide(const CSimTestLine& line) : m_rLine(line) {}

    void StartApplication(int position) const
    {
        if (position == 0) {
            CSimTestLine::Interconnect('2');
            return;
        }
        m_rLine.Write(Digit(position - 1) + "EXE;");
        Pause(150);
    }

    // One attempt of putting the unit into its boot loader; true when the banner came.
    bool EnterBootLoader(int position, int attempt) const
    {
        if (position == 0) {
            CSimTestLine::Interconnect('1');
        } else {
            if (attempt > 0) m_rLine.Write("&");
            m_rLine.Write(Digit(position - 1) + "RST;");
            for (int j = position - 1; j >= 0; --j) m_rLine.Write(Digit(j) + "DWN;");
            Pause(150);
        }
        m_rLine.Drain();
        m_rLine.Write("\r");
        return Answer().find("Ver") != std::string::npos;
    }

    // The whole download; empty when it succeeded, else the step that failed.
    std::string Program(const std::string& hex) const
    {
        const char* const steps[][2] = {{"E", "E\r\n"},     {"RWFB15", "\r\n"}, {"RWFC65", "\r\n"},
                                        {"RWFD56", "\r\n"}, {"RRFB", "15"},     {"RRFC", "65"},
                                        {"RRFD", "56"}};
        std::string failed;
        for (const auto& step : steps) {
            m_rLine.Write(step[0]);
            if (failed.empty() && Answer().find(step[1]) == std::string::npos) failed = step[0];
        }
        if (failed.empty()) {
            char command[8];
            for (unsigned page = 0; page <= 0x7B80 && failed.empty(); page += 0x80) {
                std::snprintf(command, sizeof command, "CP%04X", page);
                m_rLine.Write(command);
                if (Answer().find("ok") == std::string::npos) failed = command;
            }
            if (failed.empty()) {
                m_rLine.Write("M8000");
                if (Answer().find("ok") == std::string::npos) failed = "M8000";
            }
        }
        m_rLine.Write("L");
        if (!failed.empty()) return failed;
        std::size_t start = 0;
        for (int record = 0;; ++record) {
            const std::size_t end = hex.find('\n', start);
            m_rLine.Write(hex.substr(start, end + 1 - start));
            const bool last = end + 1 >= hex.size();
            const std::string ack = m_rLine.ReadBytes(1, 5.0);
            if (ack != (last ? "T" : ".")) return last ? "final" : "record " + std::to_string(record);
            if (last) return "";
            start = end + 1;
        }
    }

    void ResetChain() const { m_rLine.Write("&"); }

private:
    // Every answer ends with the prompt; the time-out only ends a hung test.
    std::string Answer() const { return m_rLine.ReadUntil('>', 5.0); }

    const CSimTestLine& m_rLine;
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
    CSimTestLine line;
    CControllerSide controller(line);

    controller.StartApplication(k);
    EXPECT_EQ(line.Request(Digit(k) + "QRY;"), Digit(k) + "QRY8537,0.8;");
    ASSERT_TRUE(controller.EnterBootLoader(k, 0));
    EXPECT_EQ(chain.State(k).m_eMode, ESimMode::eBootLoader);
    for (int i = 0; i < k; ++i) EXPECT_EQ(chain.State(i).m_eMode, ESimMode::ePassThrough) << i;
    EXPECT_EQ(controller.Program(HexImage(300)), "");
    EXPECT_TRUE(chain.Memory(k).m_fApplicationLoaded);
    if (k > 0) controller.ResetChain();
    controller.StartApplication(k);

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(line.Request(Digit(i) + "QRY;"), Digit(i) + "QRY8537,0.9;") << i;
        EXPECT_EQ(chain.State(i).m_eMode, ESimMode::eApplication) << i;
    }
    // The memory of the unit survived the download.
    EXPECT_EQ(line.Request(Digit(k) + "GSN;"), Digit(k) + "GSN" + units[k].m_sMemory.m_szSerialNumber + ";");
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
    CSimTestLine line;
    CControllerSide controller(line);
    SSimFaults faults;
    faults.m_eBootFault = ESimBootFault::eNoBanner;
    chain.SetFaults(2, faults);
    EXPECT_FALSE(controller.EnterBootLoader(2, 0));
    chain.SetFaults(2, SSimFaults{});
    chain.ClearWrites();
    // Without the chain reset the pass-through units would carry "RST" on to the boot loader.
    EXPECT_TRUE(controller.EnterBootLoader(2, 1));
    EXPECT_EQ(chain.LineWrites(), "&1RST;1DWN;0DWN;\r");
    EXPECT_EQ(controller.Program(HexImage(100)), "");
    controller.ResetChain();
    controller.StartApplication(2);
    EXPECT_EQ(line.Request("2QRY;"), "2QRY8537,0.9;");
}

TEST(SimBootLoaderTest, AnUnloadedUnitIsDeadUntilItsBootLoaderRuns)
{
    CSandbox sandbox;
    SSimUnitConfig empty = SimUnitConfig(10, "3002");
    empty.m_sMemory.m_fApplicationLoaded = false;
    CSimulatedChain chain({SimUnitConfig(10, "3001"), empty, SimUnitConfig(10, "3003")});
    CSimTestLine line;
    CControllerSide controller(line);
    // It neither answers nor relays to the unit behind it.
    EXPECT_EQ(line.Request("1QRY;", 0.3), "");
    EXPECT_EQ(line.Request("2QRY;", 0.3), "");
    ASSERT_TRUE(controller.EnterBootLoader(1, 0));
    EXPECT_EQ(controller.Program(HexImage(50)), "");
    controller.ResetChain();
    controller.StartApplication(1);
    EXPECT_EQ(line.Request("1QRY;"), "1QRY8537,0.9;");
    EXPECT_EQ(line.Request("2GSN;"), "2GSN3003;");
}

struct SBootFaultCase {
    ESimBootFault m_eFault;
    unsigned m_uiPage;
    unsigned m_uiRecord;
    const char* m_szFailedStep;
    bool m_fErased;  // the old application is gone
};

// Each failure of the boot loader shows at its own step; what it erased stays erased.
TEST(SimBootLoaderTest, FailsAtTheStepItIsToldTo)
{
    const SBootFaultCase cases[] = {
        {ESimBootFault::eEcho, 0, 0, "E", false},
        {ESimBootFault::eRegisterWrite, 0, 0, "RWFB15", false},
        {ESimBootFault::eRegisterRead, 0, 0, "RRFB", false},
        {ESimBootFault::ePageErase, 0x1000, 0, "CP1000", true},
        {ESimBootFault::eMassErase, 0, 0, "M8000", true},
        {ESimBootFault::eRecord, 0, 3, "record 3", true},
        {ESimBootFault::eNoFinalT, 0, 0, "final", true},
    };
    for (const SBootFaultCase& c : cases) {
        CSandbox sandbox;
        CSimulatedChain chain({WithVersion("4001", "0.8")});
        CSimTestLine line;
        CControllerSide controller(line);
        SSimFaults faults;
        faults.m_eBootFault = c.m_eFault;
        faults.m_uiBootFaultPage = c.m_uiPage;
        faults.m_uiBootFaultRecord = c.m_uiRecord;
        chain.SetFaults(0, faults);
        ASSERT_TRUE(controller.EnterBootLoader(0, 0)) << c.m_szFailedStep;
        EXPECT_EQ(controller.Program(HexImage(100)), c.m_szFailedStep);
        controller.StartApplication(0);
        EXPECT_EQ(chain.Memory(0).m_fApplicationLoaded, !c.m_fErased) << c.m_szFailedStep;
        // The answers to the commands written after the failure come first (none holds ';'). An
        // erased unit never answers, so its short wait cannot fail on a busy machine.
        const std::string reply = line.Request("0QRY;", c.m_fErased ? 0.3 : 5.0);
        if (c.m_fErased) {
            EXPECT_EQ(reply, "") << c.m_szFailedStep;
        } else {
            EXPECT_TRUE(reply.ends_with("0QRY8537,0.8;")) << c.m_szFailedStep << ": " << reply;
        }
        const std::vector<std::string> log = chain.BootCommands(0);
        ASSERT_FALSE(log.empty());
        if (c.m_eFault == ESimBootFault::eEcho) {
            // After the failed first check the commands still came, but no erase.
            EXPECT_EQ(log, (std::vector<std::string>{"E", "RWFB15", "RWFC65", "RWFD56", "RRFB", "RRFC", "RRFD", "L"}));
        }
        if (c.m_eFault == ESimBootFault::eRecord) {
            EXPECT_EQ(log.back(), "refused record 3");
        }
        if (c.m_eFault == ESimBootFault::eNoFinalT) {
            EXPECT_EQ(log.back(), "loaded 10 records");
        }
    }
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
        CControllerSide controller(line);
        ASSERT_TRUE(controller.EnterBootLoader(0, 0));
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
    CControllerSide controller(line);
    ASSERT_TRUE(controller.EnterBootLoader(0, 0));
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
