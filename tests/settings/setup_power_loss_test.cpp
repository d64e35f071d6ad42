// Saves cut short at any moment, a save that cannot write, and unit processes that load and
// save at the same time.

#include "settings/setup_options.h"

#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const cszSerial = "12345";
const char* const cszTemporaryPrefix = " saving.";

// A child process that is killed and reaped however the test leaves.
struct SChild {
    explicit SChild(pid_t pid) : m_pid(pid) {}
    ~SChild() { Kill(); }
    SChild(const SChild&) = delete;
    SChild& operator=(const SChild&) = delete;

    void Kill()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    pid_t m_pid;
};

class SetupPowerLossTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        g_fIsBrintok = true;
        for (int k : {1, 2}) {
            Settings().SetDefaults();
            SetVariant(Settings(), Common(), k);
            m_aSets.push_back({Settings(), Common(), {}, {}});
            Settings().Save("8537", cszSerial);
            m_aSets.back().m_szUnitText = m_sandbox.ReadFile(UnitPath(cszSerial));
            m_aSets.back().m_szCommonText = m_sandbox.ReadFile(CommonPath());
        }
        // The files start as set A.
        Use(0);
        Settings().Save("8537", cszSerial);
    }

    struct SSet {
        SSetupOptions m_sSettings;
        SCommonSettings m_sCommon;
        std::string m_szUnitText;
        std::string m_szCommonText;
    };

    void Use(std::size_t set)
    {
        Settings() = m_aSets[set].m_sSettings;
        Common() = m_aSets[set].m_sCommon;
    }

    // A child that saves the sets by turns until it is killed.
    pid_t StartSaver()
    {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (std::size_t i = 0;; i ^= 1) {
                Use(i);
                Settings().Save("8537", cszSerial);
            }
        }
        return pid;
    }

    int Temporaries() const
    {
        int count = 0;
        if (DIR* dir = ::opendir(m_sandbox.Real("/var/opt/lib/8537/setup").c_str())) {
            while (const dirent* entry = ::readdir(dir))
                count += std::string(entry->d_name).rfind(cszTemporaryPrefix, 0) == 0;
            ::closedir(dir);
        }
        return count;
    }

    bool IsSetText(const std::string& text, bool common) const
    {
        for (const SSet& set : m_aSets)
            if (text == (common ? set.m_szCommonText : set.m_szUnitText)) return true;
        return false;
    }

    // Loads in a fresh process, as the instrument does after a restart: each file must read
    // whole as one of the sets, without a message.
    void ExpectFreshLoadReadsASet()
    {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            Settings().SetDefaults();
            Settings().Load("8537", cszSerial);
            const bool fUnitB = Settings().m_sCalibrationData.GetNominalCellVolume() == 2000;
            ExpectSameUnitValues(Settings(), m_aSets[fUnitB ? 1 : 0].m_sSettings);
            const bool fCommonB = std::strlen(Common().m_szEMailAddress) < 100;
            ExpectSameCommonValues(Common(), m_aSets[fCommonB ? 1 : 0].m_sCommon);
            EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), 0);
            std::fflush(nullptr);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    std::vector<SSet> m_aSets;
};

TEST_F(SetupPowerLossTest, ASaveKilledAtAnyMomentLeavesEachFileWholeAsOneSet)
{
    const unsigned seed = std::random_device{}();
    std::printf("power-loss seed %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A save here takes about a millisecond: kill within a few.
    std::uniform_int_distribution<int> delayUs(0, 4000);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        SChild saver(StartSaver());
        ASSERT_GT(saver.m_pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        saver.Kill();
        EXPECT_TRUE(IsSetText(m_sandbox.ReadFile(UnitPath(cszSerial)), false));
        EXPECT_TRUE(IsSetText(m_sandbox.ReadFile(CommonPath()), true));
        EXPECT_LE(Temporaries(), 1);
        ExpectFreshLoadReadsASet();
        EXPECT_EQ(Temporaries(), 0) << "a temporary of an ended save is removed";
        if (HasFailure()) break;
    }
}

TEST_F(SetupPowerLossTest, ASaveThatCannotWriteLeavesTheOldFilesAndNoTemporary)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Smaller than either file; the signal would end the process instead of failing the
        // write.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        Use(1);
        Settings().Save("8537", cszSerial);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(m_sandbox.ReadFile(UnitPath(cszSerial)), m_aSets[0].m_szUnitText);
    EXPECT_EQ(m_sandbox.ReadFile(CommonPath()), m_aSets[0].m_szCommonText);
    EXPECT_EQ(Temporaries(), 0);
}

TEST_F(SetupPowerLossTest, ALoadWithoutAUnitFileNeverLetsAnotherUnitSaveDefaults)
{
    // Another unit process keeps saving the common record that both processes share.
    std::fflush(nullptr);
    SChild saver(::fork());
    if (saver.m_pid == 0) {
        for (;;) Settings().Save("8537", cszSerial);
    }
    ASSERT_GT(saver.m_pid, 0);
    for (int i = 0; i < 1000 && !HasFailure(); ++i) {
        Settings().Load("8537", "99999");
        EXPECT_EQ(Common().m_tBaudRate, m_aSets[0].m_sCommon.m_tBaudRate) << i;
    }
    saver.Kill();
    EXPECT_EQ(m_sandbox.ReadFile(CommonPath()), m_aSets[0].m_szCommonText);
    ExpectSameCommonValues(Common(), m_aSets[0].m_sCommon);
    EXPECT_EQ(Settings().m_sCalibrationData.GetNominalCellVolume(), 10);
}

}  // namespace
