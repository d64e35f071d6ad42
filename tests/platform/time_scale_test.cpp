// The run's time scale in the host build: the monotonic clock, the pauses and the input waits
// all run at it, the wall clock does not, and frozen (virtual) time is untouched by it.
#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double RealSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process runs at the scale for the test's length.
class TimeScale : public ::testing::Test {
protected:
    void SetUp() override { NPlatform::Host::SetTimeScale(20.0); }
    void TearDown() override { NPlatform::Host::SetTimeScale(1.0); }
};

TEST(TimeScaleText, OnlyPlainPositiveNumbersUpToAThousandAreTaken)
{
    const struct {
        const char* m_szText;
        double m_dScale;
    } cases[] = {
        {"10", 10.0},   {"2.5", 2.5},  {"0.5", 0.5},  {"1000", 1000.0}, {"1e1", 10.0},
        {"0", 0.0},     {"-3", 0.0},   {"1000.5", 0.0}, {"", 0.0},        {"ten", 0.0},
        {"10x", 0.0},   {" 10", 0.0},  {"inf", 0.0},  {"nan", 0.0},     {"0x10", 0.0},
        {"1e400", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.m_dScale, NPlatform::Host::ParseTimeScale(c.m_szText)) << c.m_szText;
    EXPECT_EQ(0.0, NPlatform::Host::ParseTimeScale(nullptr));
}

TEST_F(TimeScale, APauseTakesItsLengthDividedByTheScaleAndTheClockRunsFaster)
{
    const std::uint64_t start = NPlatform::MonotonicUs();
    const time_t wallStart = NPlatform::WallTime();
    const Clock::time_point real = Clock::now();
    NPlatform::SleepUs(2000000);
    NPlatform::BusyWaitUs(200000);
    const double tookS = RealSecondsSince(real);
    // The program's clock saw at least the pauses; the real time is a twentieth of them, with a
    // wide margin for a loaded machine (unscaled they would take 2.2 s).
    EXPECT_GE(NPlatform::MonotonicUs() - start, 2200000u);
    EXPECT_LT(tookS, 1.5);
    EXPECT_GE(tookS, 0.1);
    // The wall clock is the machine's.
    EXPECT_LE(NPlatform::WallTime() - wallStart, 1);
}

TEST_F(TimeScale, AnInputWaitTimesOutAtTheScaleAndInputStillEndsItAtOnce)
{
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    const std::uint64_t start = NPlatform::MonotonicUs();
    const Clock::time_point real = Clock::now();
    EXPECT_FALSE(NPlatform::WaitReadable(ends[0], 4000000));
    EXPECT_LT(RealSecondsSince(real), 2.0);
    EXPECT_GE(NPlatform::MonotonicUs() - start, 4000000u);
    ASSERT_EQ(1, ::write(ends[1], "x", 1));
    EXPECT_TRUE(NPlatform::WaitReadable(ends[0], 60000000));
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(TimeScale, DirectWaitsGetTheirRealTimeOutRoundedUp)
{
    const struct {
        int m_iProgramMs;
        int m_iRealMs;
    } cases[] = {{-1, -1}, {0, 0}, {1, 1}, {19, 1}, {20, 1}, {21, 2}, {1000, 50}, {1010, 51}};
    for (const auto& c : cases) EXPECT_EQ(c.m_iRealMs, NPlatform::RealWaitMs(c.m_iProgramMs)) << c.m_iProgramMs;
    NPlatform::Host::SetTimeScale(1.0);
    EXPECT_EQ(7, NPlatform::RealWaitMs(7));
}

TEST_F(TimeScale, FrozenTimeStaysVirtualAndRecordsTheLengthsAsked)
{
    NPlatform::Host::CVirtualTime time;
    const std::uint64_t start = NPlatform::MonotonicUs();
    const Clock::time_point real = Clock::now();
    NPlatform::SleepUs(3600000000ull);
    EXPECT_LT(RealSecondsSince(real), 10.0);
    EXPECT_EQ(3600000000ull, NPlatform::MonotonicUs() - start);
    EXPECT_EQ(std::vector<std::uint64_t>{3600000000ull}, NPlatform::Host::RecordedPauseLengths());
}

TEST_F(TimeScale, AForkedChildRunsAtTheSameScaleOnTheSameClock)
{
    const std::uint64_t before = NPlatform::MonotonicUs();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::uint64_t child = NPlatform::MonotonicUs();
        // The same origin: the child's reading follows the parent's, not a clock of its own.
        ::_exit(NPlatform::Host::TimeScale() == 20.0 && child >= before && child - before < 60000000u ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The scale from the environment: a bad one ends the program at its start, as a bad root does.
int RunSelfWithScale(const char* scale)
{
    char program[4096];
    const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0) return -1;
    program[n] = 0;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::setenv("QUORVEL_TIME_SCALE", scale, 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::execl(program, program, "--gtest_list_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(TimeScaleEnvironment, ABadScaleEndsTheProgramAtItsStartAndAGoodOneRuns)
{
    const int bad = RunSelfWithScale("fast");
    if (bad == 127) GTEST_SKIP() << "this program cannot run itself here";
    EXPECT_EQ(2, bad);
    EXPECT_EQ(2, RunSelfWithScale("0"));
    EXPECT_EQ(0, RunSelfWithScale("10"));
}

}  // namespace
