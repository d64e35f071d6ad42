#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using HostPlatform = SandboxTest;

TEST_F(HostPlatform, FixedPathsResolveUnderTheRoot)
{
    const std::string root = m_sandbox.Root();
    EXPECT_EQ(root + "/dev/ttyAM1", NPlatform::Path("/dev/ttyAM1"));
    EXPECT_EQ("relative/name", NPlatform::Path("relative/name"));
    // Whatever it looks like, an absolute path is a fixed one: nothing passes unresolved.
    EXPECT_EQ(root + root + "/x", NPlatform::Path(root + "/x"));
    // The root is put in front even of itself, so a path must be resolved just once: with the root
    // /tmp/s, resolving /tmp/s/x gives /tmp/s/tmp/s/x.
    EXPECT_EQ(root + root, NPlatform::Path(root));
    EXPECT_FALSE(NPlatform::OnBoard());

    EXPECT_FALSE(NPlatform::DevicePresent("/dev/lcd"));
    m_sandbox.WriteFile("/dev/lcd", "");
    EXPECT_TRUE(NPlatform::DevicePresent("/dev/lcd"));
}

TEST_F(HostPlatform, StandInsRecordWhatTheyWereAskedAndFailOnRequest)
{
    // Newlines, a tab and a closing backslash are in the text because the record is compared with
    // it whole below, and must give such characters back unchanged.
    const std::string mail = "To: a@b\n\nbody\twith tab\\";
    EXPECT_EQ(0, NPlatform::RunCommand({"/usr/sbin/sendmail", "a@b"}, &mail));
    // Set under the bare name, yet it applies to /usr/bin/lpr, and it holds until set again, hence
    // the return to 0 further down.
    NPlatform::Host::SetCommandStatus("lpr", 2);
    NPlatform::Host::SetCommandOutput("lpr", "queued\n");
    std::string out;
    EXPECT_EQ(2, NPlatform::RunCommand({"/usr/bin/lpr", "-P", "Print", "/tmp/lpd/job 1"}, nullptr, &out));
    EXPECT_EQ("queued\n", out);
    NPlatform::Host::SetCommandStatus("lpr", 0);
    EXPECT_EQ(0, NPlatform::RunCommand({"/usr/bin/lpr"}));
    // Nothing but the stand-ins ever runs on the host.
    EXPECT_EQ(-1, NPlatform::RunCommand({"/bin/true"}));
    EXPECT_EQ(-1, NPlatform::RunCommand({}));

    const auto records = NPlatform::Host::RecordedCommands();
    // Five calls leave four records: /bin/true is refused but still recorded, the empty command is
    // not.
    ASSERT_EQ(4u, records.size());
    EXPECT_TRUE(records[0].m_fHasInput);
    EXPECT_EQ(mail, records[0].m_szInput);
    EXPECT_EQ((std::vector<std::string>{"/usr/sbin/sendmail", "a@b"}), records[0].m_aszArgv);
    EXPECT_FALSE(records[1].m_fHasInput);
    EXPECT_EQ("/tmp/lpd/job 1", records[1].m_aszArgv.at(3));
    EXPECT_EQ("/bin/true", records[3].m_aszArgv.at(0));

    NPlatform::Host::ClearRecordedCommands();
    EXPECT_TRUE(NPlatform::Host::RecordedCommands().empty());
}

TEST_F(HostPlatform, ClockSetInOneProcessIsSeenByTheOthers)
{
    const time_t before = NPlatform::WallTime();
    // The child reports through its exit status alone, and leaves by _exit so that it neither runs
    // the exit handlers nor flushes the buffers it inherited from the test.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(NPlatform::SetWallClock(before + 86400) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    const time_t after = NPlatform::WallTime();
    // The 5 seconds either way allow for time passing between the two readings: 86395 to 86405 is
    // accepted.
    EXPECT_GE(after - before, 86400 - 5);
    EXPECT_LE(after - before, 86400 + 5);
    // The machine's own clock did not move.
    EXPECT_LE(std::labs(static_cast<long>(::time(nullptr) - before)), 5L);
}

// A root on the machine's own directories would let the fixed paths reach its devices and
// files: the program refuses it and ends, also when a link leads there.
TEST(HostSandboxRoot, MachineDirectoriesAreRefused)
{
    CSandbox sandbox;
    const std::string link = sandbox.Root() + "/to-etc";
    ASSERT_EQ(0, ::symlink("/etc", link.c_str()));
    // The list holds more than plain names: doubled and trailing slashes, and dots that lead
    // elsewhere, as /tmp/../etc/x is really /etc/x and /tmp/./../var is /var.
    const char* const refused[] = {"/", "//", "/dev", "/dev/", "/etc/quorvel", "/var/tmp/q", "/opt",
                                   "/mnt/usb", "/usr/local", "/proc/self", "/sys", "/tmp/../etc/x",
                                   "/tmp/./../var"};
    for (const char* root : refused) {
        // EXPECT_EXIT makes the call in a child process, so the test itself goes on and its own
        // root stays as it was.
        EXPECT_EXIT(NPlatform::Host::SetRoot(root), testing::ExitedWithCode(2), "refusing the sandbox root") << root;
    }
    EXPECT_EXIT(NPlatform::Host::SetRoot(link), testing::ExitedWithCode(2), "machine's /etc");
    EXPECT_EXIT(NPlatform::Host::SetRoot(link + "/sub"), testing::ExitedWithCode(2), "machine's /etc");
    // Names that only start like one of them are fine.
    for (const std::string root : {"/tmp/quorvel-x", "/devices", "/optional", "/home/var"}) {
        NPlatform::Host::SetRoot(root);
        EXPECT_EQ(root, NPlatform::Host::Root());
    }
    // The loop above moved the root in this very process, so it is put back on the sandbox here.
    // The trailing slash must be gone from what Root() returns.
    NPlatform::Host::SetRoot(sandbox.Root() + "/");
    EXPECT_EQ(sandbox.Root(), NPlatform::Host::Root());
}

TEST(HostSandboxRoot, AnUnsafeRootFromTheEnvironmentEndsTheProgramAtItsStart)
{
    const std::string self = "/proc/self/exe";
    char program[4096];
    // readlink writes no terminator; one byte is kept free for the zero set below.
    const ssize_t n = ::readlink(self.c_str(), program, sizeof program - 1);
    ASSERT_GT(n, 0);
    program[n] = 0;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The environment is changed in the child only. With --gtest_list_tests a program that
    // accepted the root would merely list its tests and end with 0, and not come back to this one.
    if (pid == 0) {
        ::setenv("QUORVEL_SANDBOX", "/dev", 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::execl(program, program, "--gtest_list_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // Under a user-mode emulator a program of the target cannot run itself.
    if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "this program cannot run itself here";
    EXPECT_EQ(2, WEXITSTATUS(status));
}
