// The simulated units' application, spoken to in raw frames on the pseudo-terminal.
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

class SimApplicationTest : public SandboxTest {
protected:
    SimApplicationTest() : m_cChain({SimUnitConfig(10, "1234")}) {}

    CSimulatedChain m_cChain;
};

TEST_F(SimApplicationTest, AnswersEveryGetInItsReplyForm)
{
    ASSERT_TRUE(m_cChain.IsRunning()) << m_cChain.Error();
    CSimTestLine line;
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Request("0QRY;"), "0QRY8537,0.9;");
    EXPECT_EQ(line.Request("0GSN;"), "0GSN1234;");
    EXPECT_EQ(line.Request("0GCF;"), "0GCF10,0;");
    EXPECT_EQ(line.Request("0GTS;"), "0GTSI;");
    EXPECT_EQ(line.Request("0GTV;"), "0GTV0;");
    EXPECT_EQ(line.Request("0GTL;"), "0GTL1,0;");
    EXPECT_EQ(line.Request("0GTP;"), "0GTP636100;");
    EXPECT_EQ(line.Request("0GTT;"), "0GTT1493680;");
    EXPECT_EQ(line.Request("0GCD;"), "0GCD635813,0,2.56e-06,0,1427188,0,10,5,0,0,3.5,5,0,0,1,5,0,0;");
}

}  // namespace

namespace {

// A set is applied and never answered; the get after it shows its effect.
struct SSetCase {
    const char* m_szSet;
    const char* m_szGet;
    const char* m_szReply;
};

const SSetCase s_asSetCases[] = {
    {"0SSNAB 7;", "0GSN;", "0GSNAB 7;"},
    {"0SCF100,6;", "0GCF;", "0GCF100,6;"},
    {"0STV5;", "0GTV;", "0GTV5;"},
    {"0STVf;", "0GTV;", "0GTVF;"},
    {"0STL2,1;", "0GTL;", "0GTL2,1;"},
    {"0CVL1,3.4567,5.0123,1700000000,1700000001;", "0GCD;",
     "0GCD635813,0,2.56e-06,0,1427188,0,10,5,0,0,3.4567,5.0123,1700000000,1700000001,1,5,0,0;"},
    {"0CPR640000,1700000002;", "0GCD;", "0GCD640000,1700000002,2.56e-06,0,1427188,0,10,5,0,0,3.5,5,0,0,1,5,0,0;"},
    {"0CPS2.5512e-06,1700000003;", "0GCD;",
     "0GCD635813,0,2.5512e-06,1700000003,1427188,0,10,5,0,0,3.5,5,0,0,1,5,0,0;"},
    {"0CTP1427173,1700000004;", "0GCD;", "0GCD635813,0,2.56e-06,0,1427173,1700000004,10,5,0,0,3.5,5,0,0,1,5,0,0;"},
    {"0SCD1,2,3e-06,4,5,6,7.5,8.5,9,10,11.5,12.5,13,14,15.5,16.5,17,18;", "0GCD;",
     "0GCD1,2,3e-06,4,5,6,7.5,8.5,9,10,11.5,12.5,13,14,15.5,16.5,17,18;"},
};

// Malformed or unknown frames change nothing and get no answer.
const char* const s_aszIgnored[] = {
    "0STVG;", "0STV12;", "0STV;", "0SCF,6;", "0SCF100,X;", "0SCF-5,0;", "0SCF100;", "0STL3,0;", "0STL1;",
    "0SSN12345;", "0SSN;", "0SSN1,2;", "0CVL3,1,1,1,1;", "0CVL0,abc,1,1,1;", "0CPR12x,1;", "0CPSnan,1;",
    "0SCD1,2,3;", "0XYZ;", "0GTP1;", "0DOP0,3,100,0;", "0DOP0,1,1e3,0;", "0AVG2;", "0CAN1;", "0;", "0G;",
};

}  // namespace

TEST_F(SimApplicationTest, AppliesEverySetWithoutAnswering)
{
    CSimTestLine line;
    const SSimNonVolatile factory = m_cChain.Memory(0);
    for (const SSetCase& c : s_asSetCases) {
        m_cChain.SetMemory(0, factory);
        line.Write(c.m_szSet);
        // An answer to the set would come before the get's reply.
        EXPECT_EQ(line.Request(c.m_szGet), c.m_szReply) << c.m_szSet;
    }
}

TEST_F(SimApplicationTest, IgnoresMalformedAndUnknownFrames)
{
    CSimTestLine line;
    const SSimNonVolatile memory = m_cChain.Memory(0);
    const SSimVolatile state = m_cChain.State(0);
    for (const char* frame : s_aszIgnored) line.Write(frame);
    // Stray bytes between frames and an overlong frame do not upset the next frame either.
    line.Write("\r\nxx" + std::string(300, '1') + ";");
    // Nothing answered: the reply to this get is the next bytes on the line.
    EXPECT_EQ(line.Request("0GTV;"), "0GTV0;");
    EXPECT_EQ(m_cChain.Memory(0), memory);
    EXPECT_EQ(m_cChain.State(0).m_cPowerLED, state.m_cPowerLED);
    EXPECT_EQ(m_cChain.State(0).m_cStatus, 'I');
}

TEST_F(SimApplicationTest, KeepsTheFramesItTook)
{
    CSimTestLine line;
    m_cChain.ClearReceivedFrames(0);
    line.Write("0STV1;1GTP;0XYZ;");
    EXPECT_EQ(line.Request("0GTV;"), "0GTV1;");
    // The frame for position 1 is relayed, not taken.
    EXPECT_EQ(m_cChain.ReceivedFrames(0), (std::vector<std::string>{"0STV1", "0XYZ", "0GTV"}));
}

TEST(SimChainTest, RelaysFramesToTheUnitsBehind)
{
    CSandbox sandbox;
    CSimulatedChain chain({SimUnitConfig(10, "A001"), SimUnitConfig(100, "A002"), SimUnitConfig(2000, "A003")});
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();
    CSimTestLine line;
    EXPECT_EQ(line.Request("1GSN;"), "1GSNA002;");
    EXPECT_EQ(line.Request("2GCF;"), "2GCF2000,0;");
    line.Write("2STV9;");
    EXPECT_EQ(line.Request("2GTV;"), "2GTV9;");
    EXPECT_EQ(chain.State(2).m_aiValves[3], 1);
    EXPECT_EQ(chain.State(0).m_aiValves[3], 0);
    EXPECT_EQ(chain.State(1).m_aiValves[3], 0);
    // Nothing answers for a position behind the last unit.
    EXPECT_EQ(line.Request("3QRY;", 0.3), "");
}

// The controller reads its line in canonical mode with ';' as the extra line end: each reply is
// one line to it.
TEST_F(SimApplicationTest, RepliesAreLinesInTheControllersLineMode)
{
    const int fd = ::open(NPlatform::Path("/dev/ttyAM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t;
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::cfmakeraw(&t);
    t.c_lflag |= ICANON;
    t.c_cc[VEOL] = ';';
    t.c_cc[VEOF] = 4;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    ASSERT_EQ(::write(fd, "0GSN;0GTS;", 10), 10);
    char buffer[64];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "0GSN1234;");
    n = ::read(fd, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "0GTSI;");
    ::close(fd);
}

TEST_F(SimApplicationTest, InjectedBytesReachTheController)
{
    CSimTestLine line;
    m_cChain.InjectToController("0GT");
    EXPECT_EQ(line.ReadBytes(3, 5.0), "0GT");
    m_cChain.InjectToController("P1;");
    EXPECT_EQ(line.ReadUntil(';', 5.0), "P1;");
}

TEST(SimPacingTest, RoundTripTakesTheLineTime)
{
    CSandbox sandbox;
    SSimOptions options;
    options.m_fPacing = true;
    CSimulatedChain chain({SimUnitConfig(10, "8001"), SimUnitConfig(10, "8002")}, options);
    CSimTestLine line;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Request("1GTP;"), "1GTP636100;");
    // 5 request bytes and 11 reply bytes, each over both links, 10 bits at 19200 baud.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(32 * 520));
}

// The system's processes under test run in forked children; the units serve them from the
// parent's thread.
TEST_F(SimApplicationTest, ServesAForkedChild)
{
    const pid_t child = ForkWhileUnitsStill();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CSimTestLine line;
        line.Write("0STV3;");
        ::_exit(line.Request("0GTV;") == "0GTV3;" ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(m_cChain.State(0).m_aiValves[1], 1);
}
