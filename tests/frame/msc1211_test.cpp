#include "frame/msc1211.h"

#include "frame/am_chain.h"
#include "frame/interconnect.h"
#include "frame/io_serial.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>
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

using SPauseAt = CScriptedLine::SPauseAt;

// The boot loader has no flow control: the controller waits 11 ms after each page erase
// command, 1 ms after each character of the text, 10 ms instead before each record but the
// first, and 10 ms more after the end. The pauses asked for, each after the bytes before it.
std::vector<SPauseAt> PacedDownload(const std::string& sent, const std::string& image)
{
    std::vector<SPauseAt> pauses;
    for (std::size_t at = sent.find("CP"); at != std::string::npos; at = sent.find("CP", at + 1)) {
        pauses.push_back({at + 6, 11000});
    }
    const std::size_t start = sent.size() - image.size();
    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool recordFollows = i + 1 < image.size() && image[i + 1] == ':';
        pauses.push_back({start + i + 1, recordFollows ? 10000u : 1000u});
    }
    pauses.push_back({sent.size(), 10000});
    return pauses;
}

// Equal lists, or the first place where they differ.
void ExpectPauses(const std::vector<SPauseAt>& actual, const std::vector<SPauseAt>& expected)
{
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "pause " << i;
    }
    EXPECT_EQ(actual.size(), expected.size());
}

class MSC1211Test : public SandboxTest {
protected:
    NPlatform::Host::CVirtualTime m_time;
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
    const std::string banner = "\r\nBoot Ver 1.2\r\n>";
    m_line.Send(banner);
    ASSERT_TRUE(m_line.WaitPending(banner.size()));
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
    EXPECT_FALSE(m_msc.Program());
    EXPECT_EQ(loader.RecordsLoaded(), 1);
    // The last wait was the acknowledge's, 5 s, and nothing came.
    const auto waits = NPlatform::Host::RecordedInputWaits();
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.back(), (NPlatform::Host::SInputWait{5000000u, false}));
}

class InterconnectTest : public SandboxTest {};

TEST_F(InterconnectTest, ModesAreAcknowledgedAndTheBuzzerIsNot)
{
    NPlatform::Host::CVirtualTime time;
    CScriptedInterconnect lines;
    EXPECT_EQ(CInterconnect().FlashMode(), 1);
    EXPECT_EQ(CInterconnect().AppMode(), 1);
    // Each mode waited once for its acknowledge and got it.
    const NPlatform::Host::SInputWait acknowledged{5000000u, true};
    EXPECT_EQ(NPlatform::Host::RecordedInputWaits(),
              (std::vector<NPlatform::Host::SInputWait>{acknowledged, acknowledged}));
    CInterconnect().Buzzer();
    ASSERT_TRUE(lines.WaitFor("123"));
    EXPECT_EQ(lines.Received(), "123");
    EXPECT_EQ(NPlatform::Host::RecordedInputWaits().size(), 2u) << "the buzzer waits for nothing";
}

TEST_F(InterconnectTest, StaleAcknowledgesAreDiscardedAndAMissingOneCostsFiveSeconds)
{
    NPlatform::Host::CVirtualTime time;
    CScriptedInterconnect lines(false);
    const int out = ::open(m_sandbox.Real("/dev/interconnect_out").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "22", 2), 2);
    const auto start = Clock::now();
    EXPECT_EQ(CInterconnect().AppMode(), 0);
    const auto took = Clock::now() - start;
    ::close(out);
    EXPECT_EQ(NPlatform::Host::RecordedInputWaits(),
              (std::vector<NPlatform::Host::SInputWait>{{5000000u, false}}));
    // The wait is real: at least its length, from the waiting side.
    EXPECT_GE(took, 5000ms);
}

// The mode operations of the chain: the first unit through the interconnect, later ones
// through the units before them.
class ChainModeTest : public SandboxTest {
protected:
    NPlatform::Host::CVirtualTime m_time;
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
    m_line.RecordPauses();
    EXPECT_TRUE(m_chain.FlashMode(2));
    const std::string attempt = "1RST;1DWN;0DWN;\r";
    const std::string sent = m_line.Received();
    EXPECT_EQ(sent, attempt + "&" + attempt + "&" + attempt);
    // 150 ms for the unit's boot loader to start, before each carriage return.
    std::vector<SPauseAt> expected;
    for (std::size_t at = sent.find('\r'); at != std::string::npos; at = sent.find('\r', at + 1)) {
        expected.push_back({at, 150000});
    }
    EXPECT_EQ(m_line.Pauses(), expected);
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
    m_line.RecordPauses();
    EXPECT_TRUE(m_chain.Program(0));
    EXPECT_TRUE(loader.LoadComplete());
    EXPECT_EQ(m_line.Received(), cszRegisterDialogue + EraseCommands() + "L" + m_szImage);
    ExpectPauses(m_line.Pauses(), PacedDownload(m_line.Received(), m_szImage));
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

// A reply may arrive at once after its request. The line mode it needs (line input up to its
// line end, or raw for the load's acknowledges) must be set before the request leaves: a reply
// taken in while the line still ended lines at another character would not complete a line and
// would read as nothing, and a unit that answered would count as silent.
TEST_F(ChainModeTest, EveryRequestFindsTheLineReadyForItsReply)
{
    struct SArrival {
        std::string m_szPending;
        bool m_fLineInput;
        char m_cLineEnd;
    };
    std::mutex mutex;
    std::vector<SArrival> arrivals;
    CScriptedBootLoader loader;
    CScriptedLine::FResponder bootLoader = loader.Responder();
    m_line.SetResponder([&](std::string& pending) {
        const termios t = m_port.GetAttributes();
        {
            std::lock_guard<std::mutex> lock(mutex);
            arrivals.push_back({pending, (t.c_lflag & ICANON) != 0, static_cast<char>(t.c_cc[VEOL])});
        }
        if (pending.empty() || pending[0] < '0' || pending[0] > '9') return bootLoader(pending);
        const std::size_t end = pending.find(';');
        if (end == std::string::npos) return std::string();
        const std::string frame = pending.substr(0, end + 1);
        pending.erase(0, end + 1);
        return frame == "0QRY;" ? std::string("0QRY8537,0.9;") : frame == "0GSN;" ? std::string("0GSN1234;") : std::string();
    });

    // Every change of line mode, several times over: set too late, the mode would still be in
    // place before most answers arrive.
    for (int round = 0; round < 5; ++round) {
        char serial[6] = {};
        EXPECT_TRUE(m_chain.Query(0));
        EXPECT_TRUE(m_msc.FlashMode());
        EXPECT_TRUE(m_chain.GetSerialNumber(0, serial, 5));
        EXPECT_TRUE(m_msc.Program());
    }

    struct SExpected {
        const char* m_szRequest;
        bool m_fLineInput;
        char m_cLineEnd;  // in line input
    } const expected[] = {
        {"0QRY;", true, ';'}, {"\r", true, '>'},    {"0GSN;", true, ';'}, {"E", true, '>'},
        {"RWFB15", true, '>'}, {"CP0000", true, '>'}, {"M8000", true, '>'}, {":", false, 0},
    };
    std::lock_guard<std::mutex> lock(mutex);
    for (const SExpected& e : expected) {
        SCOPED_TRACE(e.m_szRequest);
        int seen = 0;
        for (const SArrival& a : arrivals) {
            if (a.m_szPending.rfind(e.m_szRequest, 0) != 0) continue;
            ++seen;
            EXPECT_EQ(a.m_fLineInput, e.m_fLineInput);
            if (e.m_fLineInput) {
                EXPECT_EQ(a.m_cLineEnd, e.m_cLineEnd);
            }
        }
        EXPECT_GT(seen, 0);
    }
}

TEST_F(ChainModeTest, AppModeAndDownChain)
{
    m_chain.AppMode(0);
    EXPECT_EQ(m_lines.Received(), "2");
    m_line.RecordPauses();
    m_chain.AppMode(4);
    EXPECT_EQ(m_line.Pauses(), (std::vector<SPauseAt>{{5, 150000}})) << "the unit's start is awaited";
    m_chain.DWNChain(3);
    m_chain.DWNChain(0);
    ASSERT_TRUE(m_line.WaitFor("0DWN;"));
    EXPECT_EQ(m_line.Received(), "3EXE;2DWN;1DWN;0DWN;");
}

}  // namespace
