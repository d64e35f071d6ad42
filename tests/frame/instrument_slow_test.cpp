// The built program against simulated units, with this test as the subreaper of its processes:
// the nine processes and the unit screens, the shut-down whichever process ends, a chain where
// nothing answers, and keys for a slot that never reads.

#include "support/instrument.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class InstrumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

    // The end of each process: its exit status, or 128 + the signal that ended it.
    static std::map<pid_t, int> AwaitEnds(const std::vector<pid_t>& pids)
    {
        std::map<pid_t, int> ends;
        for (pid_t pid : pids) {
            int status = 0;
            pid_t got;
            // A grandchild is ours to wait for once its parent has gone.
            for (int tries = 0; (got = ::waitpid(pid, &status, 0)) < 0 && tries < 1000; ++tries)
                if (errno == ECHILD) ::usleep(10000);
            ends[pid] = got != pid ? -errno : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
        return ends;
    }
};

TEST_F(InstrumentTest, SixUnitsShowTheirIdleScreensAndAnyEndEndsAll)
{
    CInstrument instrument(6);
    ASSERT_GT(instrument.Start(8), 0.0);
    const std::vector<pid_t> nine = instrument.Nine();
    ASSERT_EQ(nine.size(), 9u);
    for (int unit = 1; unit <= 6; ++unit) {
        SCOPED_TRACE(unit);
        ASSERT_TRUE(instrument.Type(std::string("\t") + static_cast<char>('0' + unit)));
        const std::string label = "Unit" + std::to_string(unit) + " SN100" + std::to_string(unit);
        EXPECT_TRUE(instrument.AwaitPanel(label, "Reload"));
    }
    // The fourth unit's process ends as a failed assertion would end it.
    const pid_t ended = nine[1 + 2 + 3];
    ::kill(ended, SIGKILL);
    const std::map<pid_t, int> ends = AwaitEnds(nine);
    for (pid_t pid : nine) {
        if (pid == nine[0]) EXPECT_EQ(ends.at(pid), 0) << "main";
        else EXPECT_EQ(ends.at(pid), 128 + (pid == ended ? SIGKILL : SIGTERM)) << pid;
    }
}

TEST_F(InstrumentTest, KeysForASlotThatNeverReadsDoNotStopThePanel)
{
    CInstrument instrument(2);
    ASSERT_GT(instrument.Start(8), 0.0);
    ASSERT_TRUE(instrument.AwaitIdle());
    ASSERT_TRUE(instrument.Type("\t3"));
    EXPECT_TRUE(instrument.AwaitPanel("Unit3", "   Not Connected    ", 20));
    // Far more than the slot's pipe holds.
    ASSERT_TRUE(instrument.Type("\t3" + std::string(70000, '5')));
    ASSERT_TRUE(instrument.Type("\t1\x15"));
    EXPECT_TRUE(instrument.AwaitPanel("Unit1 SN1001", "Set-up Type?", 30));
    const std::vector<pid_t> nine = instrument.Nine();
    ::kill(instrument.Main(), SIGTERM);
    const std::map<pid_t, int> ends = AwaitEnds(nine);
    for (pid_t pid : nine) EXPECT_EQ(ends.at(pid), pid == nine[0] ? 0 : 128 + SIGTERM) << pid;
}

TEST_F(InstrumentTest, WithoutAnswerNoSlotStartsAndTheUserInterfacesEndShutsDown)
{
    CInstrument instrument(0);
    ASSERT_GT(instrument.Start(2), 0.0);
    const std::vector<pid_t> three = instrument.Nine();
    ASSERT_EQ(three.size(), 3u);
    // The chain process says that it found nothing, and nothing more starts.
    EXPECT_TRUE(instrument.AwaitPanel("", "No A.C. Found", 60)) << instrument.Picture().Row(1);
    EXPECT_EQ(instrument.Nine().size(), 3u);
    ::kill(three[1], SIGKILL);
    const std::map<pid_t, int> ends = AwaitEnds(three);
    EXPECT_EQ(ends.at(three[0]), 0);
    EXPECT_EQ(ends.at(three[2]), 128 + SIGTERM);
}

}  // namespace
