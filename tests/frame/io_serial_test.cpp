/*
 * These tests drive CIOSerial against a scripted far end of the line and check reads, writes and
 * port settings. The fixture opens the port and puts it into the chain's settings before each
 * test, so a test changes only what it is about. Reads are judged both by the bytes they return
 * and, under the virtual-time fixture, by the list of recorded input waits, which shows how a
 * time-out is divided. Settings are read back as termios attributes. The last tests cover the
 * ports handed out by number, whose failures end the process.
 */
#include "frame/io_serial.h"

#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class IOSerialTest : public SandboxTest {
protected:
    // Declared ahead of the port so that the device exists when the port's constructor opens it,
    // and outlives the port when the members are destroyed in reverse order.
    CScriptedLine m_line;
    CIOSerial m_port{"/dev/ttyAM1"};

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a port that never opened.
        ASSERT_TRUE(m_port.IsOpen());
        m_port.SetupForEmbedded();
    }
};

using NPlatform::Host::SInputWait;

// The read's waits for input are recorded (their time-outs and whether input came).
class IOSerialWaitTest : public IOSerialTest {
protected:
    NPlatform::Host::CVirtualTime m_time;
};

TEST_F(IOSerialWaitTest, LineReadsCollectPiecesAndSkipALeadingLineEnd)
{
    // In line input the pieces arrive a line at a time, however the bytes came.
    struct SCase {
        const char* m_szName;
        const char* m_szSent;
        const char* m_szExpected;
        // How many waits for input the read takes, one for each piece: ";;x;" comes as ";", ";"
        // and "x;", so three.
        std::size_t m_uiReads;
    };
    const SCase cases[] = {
        {"one line", "0GTP123;", "0GTP123;", 1},
        {"a newline ends a piece but not the reply", "0GT\nP1;", "0GT\nP1;", 2},
        {"the line end alone first", ";0GTP5;", ";0GTP5;", 2},
        {"several line ends first", ";;x;", ";;x;", 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        m_port.IFlush();
        m_port.SetEOL(';');
        NPlatform::Host::ClearRecordedInputWaits();
        m_line.Send(c.m_szSent);
        // All the bytes must be there before the read starts; otherwise an early wait could come
        // up empty and the recorded list would differ from the expected one. Each expected wait is
        // a tenth of the 2 s time-out, 200000 µs.
        ASSERT_TRUE(m_line.WaitPending(std::strlen(c.m_szSent)));
        char buffer[256];
        const unsigned n = m_port.Read(buffer, sizeof buffer, 2.0f, ';');
        EXPECT_EQ(std::string(buffer, n), c.m_szExpected);
        // The read ends at the line end, not at its time-out: every wait found input.
        EXPECT_EQ(NPlatform::Host::RecordedInputWaits(),
                  std::vector<SInputWait>(c.m_uiReads, SInputWait{200000u, true}));
    }
}

TEST_F(IOSerialWaitTest, ReadWithoutLineEndGivesNothingWithinItsTimeOut)
{
    // Line input first: bytes that came in raw input are handed over whole when it switches.
    m_port.SetEOL(';');
    m_line.Send("0GTP12");
    char buffer[32];
    EXPECT_EQ(m_port.Read(buffer, sizeof buffer, 0.5f, ';'), 0u);
    // Its time-out in ten waits, none of which found a line.
    EXPECT_EQ(NPlatform::Host::RecordedInputWaits(), std::vector<SInputWait>(10, SInputWait{50000u, false}));
    // The bytes were there all along: with the line end they make the reply.
    m_line.Send(";");
    // Six bytes from before and the line end just sent make 7. The failed read has therefore not
    // consumed the incomplete line.
    EXPECT_EQ(m_port.Read(buffer, sizeof buffer, 0.5f, ';'), 7u);
    EXPECT_EQ(std::string(buffer, 7), "0GTP12;");
}

TEST_F(IOSerialTest, ReadStopsAtAFullBuffer)
{
    m_line.Send("abcdefgh;");
    // One byte larger than the size passed to Read: the last 'x' must survive, which shows that
    // the read writes neither a fifth byte nor a terminating zero.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(m_port.Read(buffer, 4, 1.0f, ';'), 4u);
    EXPECT_EQ(std::string(buffer, 5), "abcdx");
}

TEST_F(IOSerialWaitTest, DefaultTimeOutIsTenLineTimesOfTheBuffer)
{
    char buffer[32];
    EXPECT_EQ(m_port.Read(buffer, sizeof buffer, ';'), 0u);  // 32 x 80 / 19200 = 0.133 s
    // The expected wait is computed with the same float arithmetic, because rounding may move the
    // result by a microsecond. The comparison with 13333 ties it to the real value: 2560 / 19200 /
    // 10 s.
    const timeval slice = CIOSerial::Sec_Timeval(32 * 80 / 19200.0f / 10.0f);
    ASSERT_EQ(slice.tv_sec, 0);
    EXPECT_NEAR(static_cast<double>(slice.tv_usec), 13333.0, 1.0);
    EXPECT_EQ(NPlatform::Host::RecordedInputWaits(),
              std::vector<SInputWait>(10, SInputWait{static_cast<std::uint64_t>(slice.tv_usec), false}));
}

TEST_F(IOSerialTest, ReplyContainsLooksUpToItsLineEndUntranslated)
{
    m_line.Send("E\r\n>");
    // The match includes "\r\n", so it succeeds only if neither character was translated or
    // dropped on input.
    EXPECT_TRUE(m_port.ReplyContains("E\r\n", '>'));
    m_line.Send("Ver 1.0\r\n>");
    EXPECT_FALSE(m_port.ReplyContains("ok", '>'));
}

TEST_F(IOSerialTest, ReplyContainsLooksOnlyWithinItsBuffer)
{
    // The text lies past the 127 bytes that a reply may take.
    m_line.Send(std::string(130, '.') + "ok\r\n>");
    EXPECT_FALSE(m_port.ReplyContains("ok", '>'));
    // The first reply is 135 bytes long, so a tail holding "ok" can remain after 127. Without the
    // flush the next call could find its match in that tail instead of in the second reply.
    m_port.IFlush();
    // Here "ok" takes offsets 120 and 121 and the whole reply is 125 bytes, within the limit.
    m_line.Send(std::string(120, '.') + "ok\r\n>");
    EXPECT_TRUE(m_port.ReplyContains("ok", '>'));
}

TEST_F(IOSerialTest, GetCharTakesOneRawByte)
{
    m_line.Send(".T");
    char c = 0;
    // Neither byte is followed by a line end, so this works only in raw input; the second byte
    // must stay pending for the next call.
    ASSERT_TRUE(m_port.GetChar(c));
    EXPECT_EQ(c, '.');
    ASSERT_TRUE(m_port.GetChar(c));
    EXPECT_EQ(c, 'T');
}

TEST_F(IOSerialTest, WritesReachTheLineUnchanged)
{
    m_port.WriteString("0GTP;\r\n");
    m_port.WriteChar('&');
    // '&' is the last byte written, so once it has arrived everything before it has too.
    ASSERT_TRUE(m_line.WaitFor("&"));
    EXPECT_EQ(m_line.Received(), "0GTP;\r\n&");
}

TEST_F(IOSerialTest, FlushDiscardsPendingInput)
{
    m_port.SetEOL(';');
    m_line.Send("stale;");
    // The flush can only discard what has arrived. Without this wait "stale;" might come in after
    // it and be read as the reply.
    ASSERT_TRUE(m_line.WaitPending(6));
    m_port.IFlush();
    m_line.Send("fresh;");
    char buffer[32];
    const unsigned n = m_port.Read(buffer, sizeof buffer, 1.0f, ';');
    EXPECT_EQ(std::string(buffer, n), "fresh;");
}

bool SameAttributes(const termios& a, const termios& b)
{
    // Compares field by field, since the structure may hold padding or further members that say
    // nothing about the settings. The speeds go through their accessors.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(IOSerialTest, RefusedSettingsLeaveTheLineUnchanged)
{
    const termios before = m_port.GetAttributes();
    EXPECT_FALSE(m_port.SetDataBits(9));
    EXPECT_FALSE(m_port.SetDataBits(4));
    EXPECT_FALSE(m_port.SetStopBits(3));
    EXPECT_FALSE(m_port.SetStopBits(0));
    // The refusal is visible only in the unchanged attributes, as no result is checked for this
    // call.
    m_port.SetParity(static_cast<CIOSerial::EParity>(3));
    EXPECT_TRUE(SameAttributes(before, m_port.GetAttributes()));
}

TEST_F(IOSerialTest, AcceptedSettingsTakeEffect)
{
    EXPECT_TRUE(m_port.SetStopBits(2));
    EXPECT_TRUE(m_port.GetAttributes().c_cflag & CSTOPB);
    EXPECT_TRUE(m_port.SetStopBits(1));
    EXPECT_FALSE(m_port.GetAttributes().c_cflag & CSTOPB);

    m_port.SetBaud(B9600);
    // A named copy, because the speed accessors take a pointer.
    termios t = m_port.GetAttributes();
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));

    m_port.SetFlowControl(true);
    EXPECT_EQ(m_port.GetAttributes().c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    m_port.SetFlowControl(false);
    EXPECT_EQ(m_port.GetAttributes().c_iflag & (IXON | IXOFF), 0u);

    m_port.SetParity(CIOSerial::eParityOdd);
    // Parity checking is on for input, and bytes with parity errors are not silently ignored.
    EXPECT_TRUE(m_port.GetAttributes().c_iflag & INPCK);
    EXPECT_FALSE(m_port.GetAttributes().c_iflag & IGNPAR);
}

TEST_F(IOSerialTest, ChainSettingsAreRawBothWays)
{
    // These are the attributes that the fixture's SetupForEmbedded left. No carriage return or
    // newline is translated, XON and XOFF pass as data, and CLOCAL makes the port disregard the
    // modem control lines.
    const termios t = m_port.GetAttributes();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_oflag & (ONLCR | OCRNL), 0u);
    EXPECT_EQ(t.c_lflag & ECHO, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
}

TEST_F(IOSerialTest, DestructionRestoresTheAttributesFoundAtOpen)
{
    termios before;
    {
        // The fixture's port is open on the same device, and the attributes belong to the device.
        // The inner port's 2400 baud would therefore still be found by the next opening if its
        // destructor did not put the old state back.
        CIOSerial port("/dev/ttyAM1");
        before = port.GetAttributes();
        port.SetupForEmbedded();
        port.SetBaud(B2400);
    }
    CIOSerial again("/dev/ttyAM1");
    const termios after = again.GetAttributes();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_lflag & ECHO, before.c_lflag & ECHO);
}

// The chain's port keeps the line mode it set; every change of the attributes through the port
// itself makes the next SetEOL apply the mode again. A shared port reads it back each time.
TEST_F(IOSerialTest, LineModeIsAppliedAgainAfterEveryOtherChange)
{
    const auto lineInput = [](const termios& t) { return (t.c_lflag & ICANON) && t.c_cc[VEOL] == ';'; };
    // Goes through the port's own SetAttributes, so a port that remembers its line mode can notice
    // the change.
    const auto makeRaw = [](CIOSerial& port) {
        termios t = port.GetAttributes();
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        port.SetAttributes(t);
    };
    CIOSerial sole("/dev/ttyAM1", true);
    const std::function<void(CIOSerial&)> changes[] = {
        makeRaw, [](CIOSerial& port) { port.SetBaud(B9600); }, [](CIOSerial& port) { port.SetEOL(0); },
        [](CIOSerial& port) { port.Reopen(); }};
    for (const auto& change : changes) {
        // The first SetEOL gives the port a mode to remember, the change undoes or disturbs it,
        // and the second call must not be skipped as already done.
        sole.SetEOL(';');
        change(sole);
        sole.SetEOL(';');
        EXPECT_TRUE(lineInput(sole.GetAttributes()));
    }
    // Behind the back of the shared port m_port, through another descriptor.
    m_port.SetEOL(';');
    makeRaw(sole);
    m_port.SetEOL(';');
    EXPECT_TRUE(lineInput(m_port.GetAttributes()));
}

TEST(IOSerialTimeval, SplitsWholeSecondsAndMicroseconds)
{
    const struct {
        float m_dSeconds;
        time_t m_iSec;
        long m_iUsec;
    } cases[] = {{0.5f, 0, 500000}, {5.0f, 5, 0}, {0.0f, 0, 0}, {2.25f, 2, 250000}};
    // The samples are exactly representable as float, so the microseconds can be compared without
    // a tolerance: 2.25 gives 2 s and 250000 µs.
    for (const auto& c : cases) {
        const timeval tv = CIOSerial::Sec_Timeval(c.m_dSeconds);
        EXPECT_EQ(tv.tv_sec, c.m_iSec) << c.m_dSeconds;
        EXPECT_EQ(tv.tv_usec, c.m_iUsec) << c.m_dSeconds;
    }
}

TEST(IOSerialDevice, OnlyPortsZeroAndOneExist)
{
    // GetDevice ends the process for a number out of range, so the call runs in a death test's
    // child; 255 is the status that exit(-1) yields.
    EXPECT_EXIT(CIOSerial::GetDevice(2), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(CIOSerial::GetDevice(-1), testing::ExitedWithCode(255), "");
}

TEST(IOSerialDevice, AMissingPortFailsAtFirstUseAndCanBeReopened)
{
    CSandbox sandbox;
    EXPECT_FALSE(CIOSerial::ReopenDevice(1));
    // The exit happens in a child, so this process goes on and can open the port once the device
    // has appeared.
    EXPECT_EXIT(CIOSerial::GetDevice(1), testing::ExitedWithCode(255), "");

    CScriptedLine line("/dev/ttyAM1");
    ASSERT_TRUE(CIOSerial::ReopenDevice(1));
    CIOSerial& port = CIOSerial::GetDevice(1);
    port.SetupForEmbedded();
    port.WriteString("0QRY;");
    EXPECT_TRUE(line.WaitFor("0QRY;"));

    CScriptedLine external("/dev/ttyAM0");
    ASSERT_TRUE(CIOSerial::ReopenDevice(0));
    EXPECT_NE(&CIOSerial::GetDevice(0), &port);
}

}  // namespace
