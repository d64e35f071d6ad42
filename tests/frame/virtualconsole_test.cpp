// A unit slot's console: the screen pipe's codes and payloads, the waits in slices with the
// timers run before each, the screen mirror's lines and label, and the buzzer.

#include "foundation/eventgroup.h"
#include "foundation/message_queue.h"
#include "foundation/semaphore.h"
#include "foundation/tm1shot.h"
#include "frame/screen_mirror.h"
#include "frame/screen_pipe.h"
#include "frame/virtualconsole.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "remote/scrsysarm.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// Counts the timer ticks: fires at every Tick and arms itself again.
class CTickCounter : public CTimeOneShotEvH {
public:
    CTickCounter()
    {
        m_cTimer.SetHandler(this);
        // Due at the first Tick after construction, so a test that makes the counter just before a
        // wait counts that wait's ticks alone.
        m_cTimer.Start(0);
    }
    void TimeExpired() override
    {
        ++m_iTicks;
        // The timer is a one-shot: without this line the count would stop at 1 and the slice tests
        // could not tell one tick from several.
        m_cTimer.Start(1);
    }
    int Ticks() const { return m_iTicks; }

private:
    CTimeOneShot m_cTimer;
    int m_iTicks = 0;
};

std::string Bytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Gives the raw bytes of a value as they lie in memory, which is the form the payloads take in the
// pipe. Use it for plain data only: a type holding pointers would put addresses into the stream.
template <typename T>
std::string Bytes(const T& value)
{
    return Bytes(&value, sizeof value);
}

// Fills the record with a rising pattern, so a payload stored one byte out of place fails the
// comparison. The first byte equals the seed, which is why a record made with 9 later shows
// ucInsert as 9.
CComOperTypes::SStartAnalysis StartRecord(unsigned char seed)
{
    unsigned char bytes[sizeof(CComOperTypes::SStartAnalysis)];
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
    CComOperTypes::SStartAnalysis start;
    std::memcpy(&start, bytes, sizeof start);
    return start;
}

SCalibrationData Calibration(float scale)
{
    // Zeroed first, so the fields not set here have known values when the whole block is compared
    // with memcmp.
    SCalibrationData data{};
    data.m_lPressureOffset = 12345;
    data.m_flPressureScale = scale;
    data.m_aflCellVolume[2] = 99.5f;
    return data;
}

class VirtualConsoleTest : public SandboxTest {
protected:
    // The mirror is filled before the console exists, because the console's constructor already
    // writes its label there.
    void SetUp() override
    {
        ASSERT_TRUE(MakeScreenPipe(m_aiPipe));
        std::memset(&m_sScreen, 0, sizeof m_sScreen);
        std::memset(m_sScreen.m_aszLines, ' ', sizeof m_sScreen.m_aszLines);
        m_pScripts = std::make_unique<CScrSystemArm>(m_cEvents, 1);
        m_pConsole = std::make_unique<CVirtualConsole>(m_aiPipe[0], &m_sScreen, *m_pScripts);
    }
    // The console goes first, since it passes commands on to the script system by reference; the
    // pipe ends are closed once neither object is left to use them.
    void TearDown() override
    {
        m_pConsole.reset();
        m_pScripts.reset();
        for (int fd : m_aiPipe) {
            if (fd >= 0) ::close(fd);
        }
    }
    void Write(const std::string& bytes)
    {
        ASSERT_EQ(::write(m_aiPipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseWriter()
    {
        ::close(m_aiPipe[1]);
        // Marks the end as closed, so TearDown does not close the same number twice.
        m_aiPipe[1] = -1;
    }

    // Index 0 is the end the console reads, index 1 the end the tests write.
    int m_aiPipe[2] = {-1, -1};
    STaskUIScreenData m_sScreen;
    CSemaphore m_cLock;
    // Built on m_cLock, so it must stay declared after it: members are constructed in the order of
    // their declaration.
    CEventGroup m_cEvents{m_cLock};
    std::unique_ptr<CScrSystemArm> m_pScripts;
    std::unique_ptr<CVirtualConsole> m_pConsole;
};

TEST_F(VirtualConsoleTest, ConstructionClaimsTheSlotWithItsLabel)
{
    EXPECT_EQ(std::string(m_sScreen.m_szLabel), "Unit                ");
    EXPECT_EQ(m_pConsole->GetTopLine(), "Unit                ");
    EXPECT_EQ(m_pConsole->GetLine(0), std::string(20, ' '));
}

TEST_F(VirtualConsoleTest, EveryFrontEndCommandKeepsItsPayloadAndTheStreamStaysInStep)
{
    const CComOperTypes::SStartAnalysis start = StartRecord(7);
    const float volume = 12.75f, temperature = 25.5f, pressure = 17.25f;
    const SCalibrationData calibration = Calibration(0.0125f);
    const struct {
        const char* m_szName;
        std::string m_szBytes;
        int m_iCode;
        int m_iScriptCommand;  // recorded by the script system, -1: not a script command
        // The length of the data alone. A script sent as command 0 has a four-byte length ahead of
        // it that is not counted, so "abcde" gives 5; command 2 carries one float and gives 4.
        unsigned long m_ulScriptData;
    } cases[] = {
        {"142", "\x8e" + Bytes(start), 142, -1, 0},
        {"143", "\x8f" + Bytes(start) + "\x02", 143, -1, 0},
        {"144", "\x90" + Bytes(start) + Bytes(volume) + "\x01", 144, -1, 0},
        {"145", "\x91" + Bytes(temperature), 145, -1, 0},
        {"146", "\x92" + Bytes(pressure), 146, -1, 0},
        {"147", "\x93", 147, -1, 0},
        {"148", "\x94" + Bytes(calibration), 148, -1, 0},
        {"149 0", "\x95" + std::string(1, '\0') + Bytes(std::uint32_t{5}) + "abcde", 255, 0, 5},
        {"149 0 empty", "\x95" + std::string(1, '\0') + Bytes(std::uint32_t{0}), 255, 0, 0},
        {"149 1", "\x95\x01", 255, 1, 0},
        {"149 2", "\x95\x02" + Bytes(1.5f), 255, 2, 4},
        {"149 3", "\x95\x03", 255, 3, 0},
        {"149 4", "\x95\x04", 255, 4, 0},
        {"149 5", "\x95\x05", 255, 5, 0},
        {"149 6", "\x95\x06", 255, 6, 0},
        {"149 7", "\x95\x07", 255, 7, 0},
        {"149 8", "\x95\x08", 255, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // The trailing Z checks the payload's size: one byte too few read and the next key is a
        // leftover payload byte, one too many and the Z is gone.
        Write(c.m_szBytes + "Z");
        EXPECT_EQ(m_pConsole->GetKey(), c.m_iCode);
        if (c.m_iScriptCommand >= 0) {
            EXPECT_EQ(m_pScripts->GetLastPipeCommand(), c.m_iScriptCommand);
            EXPECT_EQ(m_pScripts->GetLastPipeDataLength(), c.m_ulScriptData);
        }
        EXPECT_EQ(m_pConsole->GetKey(), 'Z') << "the next key follows the payload";
    }
    EXPECT_EQ(std::memcmp(&m_pConsole->GetFrontEndAnalysisParameters(), &start, sizeof start), 0);
    // Code 143 stored 2 here and code 144 replaced it with 1; the later codes leave it alone.
    EXPECT_EQ(m_pConsole->GetFrontEndInsert(), 1);
    EXPECT_EQ(m_pConsole->GetFrontEndReferenceVolume(), volume);
    EXPECT_EQ(m_pConsole->GetFrontEndTemperature(), temperature);
    EXPECT_EQ(m_pConsole->GetFrontEndPressure(), pressure);
    EXPECT_EQ(std::memcmp(&m_pConsole->GetFrontEndAMCalData(), &calibration, sizeof calibration), 0);
}

TEST_F(VirtualConsoleTest, ZeroVolumeKeepsTheEarlierReferenceVolume)
{
    Write("\x90" + Bytes(StartRecord(1)) + Bytes(250.0f) + "\x01");
    ASSERT_EQ(m_pConsole->GetKey(), eKeyStartFrontEndVolumeScale);
    // Code 143 carries a record and an insert but no volume, so the 250 stored by code 144 must
    // survive while the other two values are replaced.
    Write("\x8f" + Bytes(StartRecord(9)) + "\x02");
    ASSERT_EQ(m_pConsole->GetKey(), eKeyStartFrontEndZeroVolume);
    EXPECT_EQ(m_pConsole->GetFrontEndInsert(), 2);
    EXPECT_EQ(m_pConsole->GetFrontEndReferenceVolume(), 250.0f);
    EXPECT_EQ(m_pConsole->GetFrontEndAnalysisParameters().ucInsert, 9);
}

TEST_F(VirtualConsoleTest, RecordArrivingInTwoPiecesIsReadWhole)
{
    const std::string record = Bytes(StartRecord(3));
    // The code and the first 100 bytes only, so GetKey has to wait within the payload for the
    // rest.
    Write("\x8e" + record.substr(0, 100));
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Write(record.substr(100) + "K");
    });
    EXPECT_EQ(m_pConsole->GetKey(), eKeyStartFrontEndAnalysis);
    // The thread uses the local record by reference, so it must end before the test does.
    rest.join();
    EXPECT_EQ(Bytes(m_pConsole->GetFrontEndAnalysisParameters()), record);
    EXPECT_EQ(m_pConsole->GetKey(), 'K');
}

TEST_F(VirtualConsoleTest, PayloadCutShortByTheEndGivesNoneAndKeepsTheStoredOne)
{
    Write("\x91" + Bytes(20.0f));
    ASSERT_EQ(m_pConsole->GetKey(), eKeyCalibrateTemperatureOffset);
    // Two of the float's four bytes, then the end of the pipe: the stored 20.0 may be replaced
    // only by a value read whole.
    Write("\x91\x01\x02");
    CloseWriter();
    EXPECT_EQ(m_pConsole->GetKey(), eKeyNone);
    EXPECT_EQ(m_pConsole->GetFrontEndTemperature(), 20.0f);
    // The ended pipe is no key, and a wait on it still lasts its time.
    CTickCounter ticks;
    const std::uint32_t start = NPlatform::MonotonicMs();
    EXPECT_EQ(m_pConsole->GetKey(150), eKeyNone);
    EXPECT_GE(NPlatform::MonotonicMs() - start, 150u);
    EXPECT_EQ(ticks.Ticks(), 2);
}

TEST_F(VirtualConsoleTest, ScriptLengthIsNeverAllocatedAndAnEndedScriptIsNotApplied)
{
    // The length claims almost 4 GB, yet only 1000 bytes follow before the pipe ends.
    Write("\x95" + std::string(1, '\0') + Bytes(std::uint32_t{0xFFFFFFF0u}) + std::string(1000, 's'));
    CloseWriter();
    EXPECT_EQ(m_pConsole->GetKey(), eKeyNone);
    EXPECT_EQ(m_pScripts->GetLastPipeCommand(), -1);
}

TEST_F(VirtualConsoleTest, ClearMessageQueueEmptiesTheQueues)
{
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, CMessage("one", "two"));
    ASSERT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 1);
    // The literal is split because a hex escape takes every hex digit after it: joined, the E
    // would become part of the number.
    Write("\x96" "E");
    EXPECT_EQ(m_pConsole->GetKey(), eKeyNone);
    EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 0);
    EXPECT_EQ(m_pConsole->GetKey(), 'E');
}

TEST_F(VirtualConsoleTest, WaitsInSlicesWithTheTimersBeforeEach)
{
    const struct {
        int m_iMs;
        // The counts fit slices of 100 ms: both 200 and 250 ms see ticks at 0, 100 and 200. A zero
        // or negative wait still runs the timers once.
        int m_iTicks;
    } cases[] = {{0, 1}, {-5, 1}, {200, 3}, {250, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_iMs);
        CTickCounter ticks;
        const std::uint32_t start = NPlatform::MonotonicMs();
        EXPECT_EQ(m_pConsole->GetKey(c.m_iMs), eKeyNone);
        // Raised to 0 before the cast, since -5 as an unsigned number would demand a wait of some
        // 4 billion ms.
        EXPECT_GE(NPlatform::MonotonicMs() - start, static_cast<std::uint32_t>(std::max(c.m_iMs, 0)));
        EXPECT_EQ(ticks.Ticks(), c.m_iTicks);
    }
}

TEST_F(VirtualConsoleTest, KeyEndsTheWaitAtOnce)
{
    Write("7");
    CTickCounter ticks;
    EXPECT_EQ(m_pConsole->GetKey(100000), '7');
    // One tick, although the key was already there: the timers run before the pipe is looked at.
    EXPECT_EQ(ticks.Ticks(), 1);
}

TEST_F(VirtualConsoleTest, EventWaitLosesAKeyButAppliesAScriptCommand)
{
    EXPECT_FALSE(m_pConsole->WaitHandleEvents(0));
    Write("AB");
    // Takes the A and drops it; the B stays in the pipe for GetKey.
    EXPECT_TRUE(m_pConsole->WaitHandleEvents(0));
    EXPECT_EQ(m_pConsole->GetKey(), 'B');
    Write("\x95\x06");
    EXPECT_TRUE(m_pConsole->WaitHandleEvents(0xFFFFFFFFul));
    EXPECT_EQ(m_pScripts->GetLastPipeCommand(), 6);
}

TEST_F(VirtualConsoleTest, ChainProcessConsoleReadsAndDropsScriptCommands)
{
    // Shares the pipe, mirror and script system with the fixture's console, which must not read
    // here or it would take bytes from this one. The last argument turns off the passing on of
    // script commands.
    CVirtualConsole chainConsole(m_aiPipe[0], &m_sScreen, *m_pScripts, false);
    Write("\x95" + std::string(1, '\0') + Bytes(std::uint32_t{3}) + "abc" + "\x95\x02" + Bytes(2.0f) + "K");
    EXPECT_EQ(chainConsole.GetKey(), eKeyNone);
    EXPECT_EQ(chainConsole.GetKey(), eKeyNone);
    EXPECT_EQ(m_pScripts->GetLastPipeCommand(), -1) << "nothing reached the script system";
    EXPECT_EQ(chainConsole.GetKey(), 'K');
}

TEST_F(VirtualConsoleTest, LinesArePaddedAndCutToTwenty)
{
    const struct {
        unsigned m_uiLine;
        std::string m_szText;
        std::string m_szLine;
    } cases[] = {
        {1, "", std::string(20, ' ')},
        {0, "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
        {2, "short", "short" + std::string(15, ' ')},
        {0, std::string(20, 'x'), std::string(20, 'x')},
    };
    for (const auto& c : cases) {
        m_pConsole->SetLine(c.m_uiLine, c.m_szText);
        EXPECT_EQ(m_pConsole->GetLine(c.m_uiLine), c.m_szLine);
    }
    // Nothing else of the mirror changed.
    EXPECT_EQ(std::string(m_sScreen.m_szLabel), "Unit                ");
    EXPECT_EQ(m_pConsole->GetLine(1), std::string(20, ' '));
}

TEST_F(VirtualConsoleTest, LineBeyondTheThirdIsABrokenInvariant)
{
    // The death runs in a child process, so the console here lives on for the next check. The
    // empty pattern accepts any message.
    EXPECT_DEATH(m_pConsole->SetLine(3, "x"), "");
    EXPECT_DEATH(m_pConsole->GetLine(3), "");
}

TEST_F(VirtualConsoleTest, UnitStringFormats)
{
    const struct {
        std::string m_szSerial;
        int m_iVolume;
        std::string m_szLabel;
    } cases[] = {
        {"1234", 100, "Unit  SN1234  100cm3"},
        {"1234", 1000, "Unit  SN1234   1.00L"},
        {"1234", 2000, "Unit  SN1234   2.00L"},
        {"1234", 10, "Unit  SN1234   10cm3"},
        {"12345678", 100, "Unit  SN12345678 100"},
        {"", 999, "Unit  SN      999cm3"},
    };
    // The labels fit a serial number padded to 5, a space and a volume 6 wide: with the 8
    // characters of "Unit  SN" that makes 20. An 8-digit serial pushes the volume right and the
    // cut leaves " 100". Litres begin at 1000.
    for (const auto& c : cases) {
        m_pConsole->SetUnitString(c.m_szSerial, c.m_iVolume);
        EXPECT_EQ(m_pConsole->GetUnitString(), c.m_szLabel) << c.m_szSerial << " " << c.m_iVolume;
    }
    m_pConsole->SetTopLine(std::string(30, 'L'));
    EXPECT_EQ(m_pConsole->GetTopLine(), std::string(20, 'L'));
    EXPECT_EQ(m_sScreen.m_szLabel[20], '\0');
}

TEST_F(VirtualConsoleTest, CursorAndRemoteFlagLiveInTheMirror)
{
    m_pConsole->ShowCursor(2, 7);
    EXPECT_TRUE(m_sScreen.m_fCursorVisible);
    EXPECT_EQ(m_sScreen.m_iCursorPosition, 2 * 256 + 7);
    m_pConsole->HideCursor();
    EXPECT_FALSE(m_sScreen.m_fCursorVisible);
    EXPECT_FALSE(m_pConsole->IsRemote());
    m_sScreen.m_fRemote = true;
    EXPECT_TRUE(m_pConsole->IsRemote());
    CConsoleBase& base = *m_pConsole;
    EXPECT_TRUE(base.IsRemote());
}

// Polls for up to 5 s, as the chain may count a buzz after Beep has returned. The final test is
// for equality, so a buzz too many fails as well.
bool WaitForBuzzes(const CSimulatedChain& chain, unsigned count)
{
    for (int i = 0; i < 500 && chain.BuzzCount() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return chain.BuzzCount() == count;
}

TEST_F(VirtualConsoleTest, BeepSoundsTheBuzzerCountTimesHalfASecondApart)
{
    CSimulatedChain chain({SimUnitConfig()});
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();
    NPlatform::Host::CVirtualTime time;
    m_pConsole->Beep(0);
    m_pConsole->Beep(-1);
    EXPECT_TRUE(NPlatform::Host::RecordedPauses().empty());
    m_pConsole->Beep(3);
    // Three beeps have two pauses between them, in microseconds, and none after the last.
    EXPECT_EQ(NPlatform::Host::RecordedPauseLengths(), (std::vector<std::uint64_t>{500000, 500000}));
    // Exactly 3 also shows that the calls with 0 and -1 made no sound. The count runs on, so the
    // next beep brings it to 4.
    EXPECT_TRUE(WaitForBuzzes(chain, 3)) << chain.BuzzCount();
    m_pConsole->Beep(1);
    EXPECT_TRUE(WaitForBuzzes(chain, 4)) << chain.BuzzCount();
}

}  // namespace
