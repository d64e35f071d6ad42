#include "frame/msc1211.h"

#include "frame/am_chain.h"
#include "frame/interconnect.h"
#include "frame/io_serial.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const cszRegisterDialogue = "ERWFB15RWFC65RWFD56RRFBRRFCRRFD";

// Every page erase command, 0x0000 to 0x7B80, then the page at 0x8000.
std::string EraseCommands()
{
    std::string s;
    char page[8];
    for (int p = 0; p <= 0x7B80; p += 0x80) {
        std::snprintf(page, sizeof page, "CP%04X", p);
        s += page;
    }
    return s + "M8000";
}

// The boot loader has no flow control: the controller waits after each page erase, after each
// character, and longer before each record. Arrivals are seen by the peer's thread a little after
// they were written, so single gaps jitter: the sums of the pauses are what must hold.
void ExpectPacedDownload(const CScriptedLine& line, const std::string& sent, const std::string& image)
{
    const std::size_t firstPage = sent.find("CP0000");
    const std::size_t lastPage = sent.find("M8000");
    ASSERT_NE(lastPage, std::string::npos);
    EXPECT_GE(line.ArrivalOf(lastPage) - line.ArrivalOf(firstPage), 248 * 11ms - 5ms);
    const std::size_t start = sent.size() - image.size();
    std::chrono::milliseconds expected{0};
    for (std::size_t i = 1; i < image.size(); ++i) expected += image[i] == ':' ? 10ms : 1ms;
    EXPECT_GE(line.ArrivalOf(sent.size() - 1) - line.ArrivalOf(start), expected - 5ms);
}

class MSC1211Test : public SandboxTest {
protected:
    const std::string m_szImage = MakeHexImage(3);
    CScriptedLine m_line;
    CIOSerial m_port{"/dev/ttyAM1"};
    CMSC1211 m_msc{m_port, m_szImage.c_str(), static_cast<unsigned>(m_szImage.size())};

    void Use(CScriptedBootLoader& loader) { m_line.SetResponder(loader.Responder()); }
};

TEST_F(MSC1211Test, TimingRegistersComeFromTheCrystal)
{
    EXPECT_EQ(CMSC1211::GetCrystalHz(), 22118400u);
}

TEST_F(MSC1211Test, FlashModeWantsTheBannerVersion)
{
    CScriptedBootLoader loader;
    Use(loader);
    EXPECT_TRUE(m_msc.FlashMode());
    EXPECT_EQ(m_line.Received(), "\r");
    m_line.SetResponder([](std::string& pending) {
        pending.clear();
        return std::string("\r\nhello\r\n>");
    });
    EXPECT_FALSE(m_msc.FlashMode());
    // A banner left over from before is discarded, not taken as the answer.
    m_line.SetResponder(nullptr);
    m_line.Send("\r\nBoot Ver 1.2\r\n>");
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(m_msc.FlashMode());
}

TEST_F(MSC1211Test, AWrongDialogueAnswerStillWritesTheRestButErasesNothing)
{
    for (int step = 1; step <= 7; ++step) {
        SCOPED_TRACE(step);
        m_line.ClearReceived();
        CScriptedBootLoader loader({.m_iWrongAnswerStep = step});
        Use(loader);
        EXPECT_FALSE(m_msc.Program());
        ASSERT_TRUE(m_line.WaitFor("L"));
        EXPECT_EQ(m_line.Received(), std::string(cszRegisterDialogue) + "L");
        EXPECT_EQ(loader.PagesErased(), 0);
        m_port.IFlush();
    }
}

TEST_F(MSC1211Test, AFailedPageStopsTheEraseAndSkipsTheLastPage)
{
    CScriptedBootLoader loader({.m_iFailedPage = 0x0100});
    Use(loader);
    EXPECT_FALSE(m_msc.Program());
    ASSERT_TRUE(m_line.WaitFor("L"));
    EXPECT_EQ(m_line.Received(), std::string(cszRegisterDialogue) + "CP0000CP0080CP0100L");
    EXPECT_EQ(loader.RecordsLoaded(), 0);
}

TEST_F(MSC1211Test, ABadRecordAcknowledgeStopsTheDownloadAtOnce)
{
    CScriptedBootLoader loader({.m_iBadAckRecord = 1});
    Use(loader);
    EXPECT_FALSE(m_msc.Program());
    // The text stops after the second record; the rest is never sent.
    const std::size_t secondEnd = m_szImage.find("\r\n", m_szImage.find("\r\n") + 2) + 2;
    EXPECT_EQ(m_line.Received(), cszRegisterDialogue + EraseCommands() + "L" + m_szImage.substr(0, secondEnd));
}

TEST_F(MSC1211Test, TheEndOfTheTextMustBeAcknowledgedWithT)
{
    // Every record, the end record too, answered with '.': the load is not complete.
    CScriptedBootLoader loader({.m_fNoFinalT = true});
    Use(loader);
    EXPECT_FALSE(m_msc.Program());
    EXPECT_EQ(loader.RecordsLoaded(), 4);
    EXPECT_EQ(m_line.Received(), cszRegisterDialogue + EraseCommands() + "L" + m_szImage);
}

TEST_F(MSC1211Test, AMissingRecordAcknowledgeFailsAfterItsTimeOut)
{
    CScriptedBootLoader loader({.m_iSilentRecord = 0});
    Use(loader);
    const auto start = Clock::now();
    EXPECT_FALSE(m_msc.Program());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 4900ms);
    EXPECT_EQ(loader.RecordsLoaded(), 1);
}

class InterconnectTest : public SandboxTest {};

TEST_F(InterconnectTest, ModesAreAcknowledgedAndTheBuzzerIsNot)
{
    CScriptedInterconnect lines;
    const auto start = Clock::now();
    EXPECT_EQ(CInterconnect().FlashMode(), 1);
    EXPECT_EQ(CInterconnect().AppMode(), 1);
    CInterconnect().Buzzer();
    EXPECT_LT(Clock::now() - start, 1s);
    ASSERT_TRUE(lines.WaitFor("123"));
    EXPECT_EQ(lines.Received(), "123");
}

TEST_F(InterconnectTest, StaleAcknowledgesAreDiscardedAndAMissingOneCostsFiveSeconds)
{
    CScriptedInterconnect lines(false);
    const int out = ::open(m_sandbox.Real("/dev/interconnect_out").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "22", 2), 2);
    const auto start = Clock::now();
    EXPECT_EQ(CInterconnect().AppMode(), 0);
    const auto took = Clock::now() - start;
    ::close(out);
    EXPECT_GE(took, 4900ms);
    EXPECT_LT(took, 6500ms);
}

// The mode operations of the chain: the first unit through the interconnect, later ones
// through the units before them.
class ChainModeTest : public SandboxTest {
protected:
    const std::string m_szImage = MakeHexImage(2);
    CScriptedInterconnect m_lines;
    CScriptedLine m_line;
    CIOSerial m_port{"/dev/ttyAM1"};
    CMSC1211 m_msc{m_port, m_szImage.c_str(), static_cast<unsigned>(m_szImage.size())};
    CAMChain m_chain{m_msc, 0};
};

TEST_F(ChainModeTest, FlashModeOfALaterUnitResetsTheChainOnEveryRetry)
{
    // The boot loader answers the third carriage return only.
    int returns = 0;
    m_line.AnswerFrames([&returns](const std::string& frame) {
        return frame == "\r" && ++returns == 3 ? std::string("\r\nBoot Ver 1.2\r\n>") : std::string();
    });
    EXPECT_TRUE(m_chain.FlashMode(2));
    const std::string attempt = "1RST;1DWN;0DWN;\r";
    const std::string sent = m_line.Received();
    EXPECT_EQ(sent, attempt + "&" + attempt + "&" + attempt);
    for (std::size_t at = sent.find("0DWN;"); at != std::string::npos; at = sent.find("0DWN;", at + 1)) {
        const auto pause = m_line.ArrivalOf(at + 5) - m_line.ArrivalOf(at + 4);
        EXPECT_GE(pause, 145ms) << "before the carriage return at " << at + 5;
    }
    EXPECT_EQ(m_lines.Received(), "");
}

TEST_F(ChainModeTest, FlashModeOfTheFirstUnitUsesTheInterconnect)
{
    EXPECT_FALSE(m_chain.FlashMode(0));
    EXPECT_EQ(m_lines.Received(), "111");
    EXPECT_EQ(m_line.Received(), "\r\r\r");
}

TEST_F(ChainModeTest, ProgramOfTheFirstUnitSwitchesBackWithoutResettingTheChain)
{
    CScriptedBootLoader loader;
    m_line.SetResponder(loader.Responder());
    EXPECT_TRUE(m_chain.Program(0));
    EXPECT_TRUE(loader.LoadComplete());
    EXPECT_EQ(m_line.Received(), cszRegisterDialogue + EraseCommands() + "L" + m_szImage);
    ExpectPacedDownload(m_line, m_line.Received(), m_szImage);
    EXPECT_TRUE(m_lines.WaitFor("2"));
    EXPECT_EQ(m_lines.Received(), "2");
}

TEST_F(ChainModeTest, ProgramOfALaterUnitResetsTheChainAndStartsItThroughTheUnitBefore)
{
    CScriptedBootLoader loader({.m_iWrongAnswerStep = 1});
    m_line.SetResponder(loader.Responder());
    EXPECT_FALSE(m_chain.Program(3));
    ASSERT_TRUE(m_line.WaitFor("2EXE;"));
    EXPECT_EQ(m_line.Received(), std::string(cszRegisterDialogue) + "L&2EXE;");
    EXPECT_EQ(m_lines.Received(), "");
}

TEST_F(ChainModeTest, AppModeAndDownChain)
{
    m_chain.AppMode(0);
    EXPECT_EQ(m_lines.Received(), "2");
    const auto start = Clock::now();
    m_chain.AppMode(4);
    EXPECT_GE(Clock::now() - start, 150ms) << "the unit's start is awaited";
    m_chain.DWNChain(3);
    m_chain.DWNChain(0);
    ASSERT_TRUE(m_line.WaitFor("0DWN;"));
    EXPECT_EQ(m_line.Received(), "3EXE;2DWN;1DWN;0DWN;");
}

}  // namespace
