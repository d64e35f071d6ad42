#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

namespace {

using NPlatform::Host::RecordedPrintJobs;
using NPlatform::RunCommand;
using HostStandIns = SandboxTest;

TEST_F(HostStandIns, LprKeepsEachJobItAcceptsAndDeletesItsFileUnderR)
{
    const std::string a = NPlatform::Path("/tmp/lpd/a"), b = NPlatform::Path("/tmp/lpd/b");
    m_sandbox.WriteFile("/tmp/lpd/a", std::string("one\r\n\0\xE9", 7));
    m_sandbox.WriteFile("/tmp/lpd/b", "two");
    EXPECT_EQ(0, RunCommand({"/usr/bin/lpr", "-r", "-PPrint", a}));
    EXPECT_EQ(0, RunCommand({"/usr/bin/lpr", "-P", "Serial_Transmission", b}));
    const std::string input = "from standard input";
    EXPECT_EQ(0, RunInChild([&] { return RunCommand({"/usr/bin/lpr", "-PPrint"}, &input); }));

    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(3u, jobs.size());
    EXPECT_EQ("Print", jobs[0].m_szQueue);
    EXPECT_EQ((std::vector<std::string>{"-r", "-PPrint"}), jobs[0].m_aszOptions);
    EXPECT_EQ(a, jobs[0].m_szPath);
    EXPECT_EQ(std::string("one\r\n\0\xE9", 7), jobs[0].m_szContent);
    EXPECT_FALSE(NPlatform::DevicePresent("/tmp/lpd/a"));
    EXPECT_EQ("Serial_Transmission", jobs[1].m_szQueue);
    EXPECT_EQ((std::vector<std::string>{"-P", "Serial_Transmission"}), jobs[1].m_aszOptions);
    EXPECT_EQ("two", jobs[1].m_szContent);
    EXPECT_TRUE(NPlatform::DevicePresent("/tmp/lpd/b"));  // no -r: the file stays
    // A forked process's job is seen.
    EXPECT_EQ("", jobs[2].m_szPath);
    EXPECT_EQ(input, jobs[2].m_szContent);
    // The spool directories are the spooler's, not the stand-in's.
    EXPECT_FALSE(NPlatform::DevicePresent("/var/spool/lpd"));

    NPlatform::Host::ClearRecordedPrintJobs();
    EXPECT_TRUE(RecordedPrintJobs().empty());
}

TEST_F(HostStandIns, LprToldToFailOrGivenNoReadableFileKeepsAndDeletesNothing)
{
    const std::string a = NPlatform::Path("/tmp/lpd/a");
    m_sandbox.WriteFile("/tmp/lpd/a", "job");
    NPlatform::Host::SetCommandStatus("lpr", 3);
    EXPECT_EQ(3, RunCommand({"/usr/bin/lpr", "-r", "-PPrint", a}));
    NPlatform::Host::SetCommandStatus("lpr", 0);
    EXPECT_NE(0, RunCommand({"/usr/bin/lpr", "-r", "-PPrint", a, NPlatform::Path("/tmp/lpd/missing")}));
    EXPECT_NE(0, RunCommand({"/usr/bin/lpr", "-r", "-PPrint", NPlatform::Path("/tmp/lpd")}));
    EXPECT_TRUE(RecordedPrintJobs().empty());
    EXPECT_EQ("job", m_sandbox.ReadFile("/tmp/lpd/a"));
}

TEST_F(HostStandIns, IfupAndIfdownNoteTheInterfacesFileTheyFind)
{
    EXPECT_EQ(0, RunCommand({"/sbin/ifdown", "eth0"}));
    m_sandbox.WriteFile("/etc/network/interfaces", "iface eth0 inet dhcp\n");
    NPlatform::Host::SetCommandStatus("ifup", 1);
    EXPECT_EQ(1, RunCommand({"/sbin/ifup", "eth0"}));
    NPlatform::Host::SetCommandStatus("ifup", 0);
    EXPECT_EQ(0, RunCommand({"/sbin/ifconfig", "eth0"}));

    const auto seen = NPlatform::Host::RecordedInterfacesFiles();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("ifdown", seen[0].m_szCommand);
    EXPECT_FALSE(seen[0].m_fPresent);
    EXPECT_EQ("ifup", seen[1].m_szCommand);
    EXPECT_TRUE(seen[1].m_fPresent);
    EXPECT_EQ("iface eth0 inet dhcp\n", seen[1].m_szContent);
    NPlatform::Host::ClearRecordedInterfacesFiles();
    EXPECT_TRUE(NPlatform::Host::RecordedInterfacesFiles().empty());
}

TEST_F(HostStandIns, ModemLinesAreThoseSetOnceThePortOpens)
{
    int bits = -1;
    NPlatform::Host::SetModemLines("/dev/ttyAM0", TIOCM_DSR);
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
    m_sandbox.WriteFile("/dev/ttyAM0", "");
    EXPECT_TRUE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
    EXPECT_EQ(TIOCM_DSR, bits);
    // Set once, seen by a forked process; each port has its own.
    EXPECT_EQ(0, RunInChild([] {
                  int childBits = 0;
                  return NPlatform::ReadModemLines("/dev/ttyAM0", childBits) && childBits == TIOCM_DSR ? 0 : 1;
              }));
    m_sandbox.WriteFile("/dev/ttyAM1", "");
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM1", bits));  // a file has no modem lines
    NPlatform::Host::SetModemLines("/dev/ttyAM0", -1);
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
}

}  // namespace
