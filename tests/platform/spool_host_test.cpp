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
    // The length is given because the content holds a zero byte: three letters, CR, LF, NUL and
    // 0xE9 make 7, and a plain literal would end after 5.
    m_sandbox.WriteFile("/tmp/lpd/a", std::string("one\r\n\0\xE9", 7));
    m_sandbox.WriteFile("/tmp/lpd/b", "two");
    EXPECT_EQ(0, RunCommand({"/usr/bin/lpr", "-r", "-PPrint", a}));
    EXPECT_EQ(0, RunCommand({"/usr/bin/lpr", "-P", "Serial_Transmission", b}));
    const std::string input = "from standard input";
    // The third job comes from standard input in a child process, so its record has to reach the
    // parent by more than the child's memory.
    EXPECT_EQ(0, RunInChild([&] { return RunCommand({"/usr/bin/lpr", "-PPrint"}, &input); }));

    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(3u, jobs.size());
    EXPECT_EQ("Print", jobs[0].m_szQueue);
    // Options are kept as typed, without the file name: -PPrint stays one entry, while -P with a
    // separate queue name gives two.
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
    // One missing file refuses the whole command, so the readable file beside it is neither
    // recorded nor deleted despite -r. The next line tries a directory.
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
    // A failing ifup still notes the file it found, whereas ifconfig below adds no entry: three
    // commands leave two records.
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

// Returns the text even when the command fails, since EXPECT_EQ does not leave the function; an
// ASSERT would not compile where a value is returned.
std::string Ifconfig()
{
    std::string output;
    EXPECT_EQ(0, RunCommand({"/sbin/ifconfig", "eth0"}, nullptr, &output));
    return output;
}

std::string InetLine(const std::string& address, const std::string& broadcast, const std::string& mask)
{
    return "inet addr:" + address + "  Bcast:" + broadcast + "  Mask:" + mask + "\n";
}

TEST_F(HostStandIns, IfupOfAStaticEth0MakesIfconfigReportTheFilesAddressOnTheLaidOutBoard)
{
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    // The mask leaves the lowest bit of the third number to the host part: 77 has that bit set, so
    // the broadcast address stays in 77 and ends in 255.
    const std::string board = InetLine("192.168.77.101", "192.168.77.255", "255.255.254.0");
    EXPECT_NE(std::string::npos, Ifconfig().find(board));

    const std::string moved = InetLine("10.0.5.17", "10.0.5.255", "255.255.255.0");
    struct SCase {
        const char* m_pszFile;
        int m_iIfupStatus;
        std::string m_szReported;  // the inet line ifconfig shows after ifup
    } const acases[] = {
        {"auto eth0\niface eth0 inet static\n\taddress 10.0.5.17\n\tnetmask 255.255.255.0\n", 0, moved},
        {"iface eth0 inet static\n\taddress 10.0.5.17\n\tnetmask 255.255.255.0\n", 1, board},  // ifup failed
        {"iface eth0 inet dhcp\n", 0, board},                                                   // DHCP's own
        {"iface eth0 inet static\n\taddress 10.0.5.17\n", 0, board},                            // no mask
        {"iface eth0 inet static\n\taddress 10.0.5.300\n\tnetmask 255.255.255.0\n", 0, board},
        {"iface eth1 inet static\n\taddress 10.0.5.17\n\tnetmask 255.255.255.0\n", 0, board},
        {"iface eth0 inet static\n\taddress 172.16.3.4\n\tnetmask 255.240.0.0\n"
         "iface eth1 inet static\n\taddress 10.0.5.17\n\tnetmask 255.255.255.0\n",
         0, InetLine("172.16.3.4", "172.31.255.255", "255.240.0.0")},
    };
    for (const SCase& c : acases) {
        SCOPED_TRACE(c.m_pszFile);
        // Back to the board's own address first.
        m_sandbox.WriteFile("/etc/network/interfaces", "iface eth0 inet static\n\taddress 192.168.77.101\n"
                                                       "\tnetmask 255.255.254.0\n");
        // A successful ifup with the board's file undoes the case before; otherwise a case that
        // expects no change would be judged on a leftover address.
        ASSERT_EQ(0, RunCommand({"/sbin/ifup", "eth0"}));
        ASSERT_NE(std::string::npos, Ifconfig().find(board));

        m_sandbox.WriteFile("/etc/network/interfaces", c.m_pszFile);
        // Set after the ifup above, which has to succeed, and put back at the end of the loop for
        // the next round.
        NPlatform::Host::SetCommandStatus("ifup", c.m_iIfupStatus);
        EXPECT_EQ(0, RunCommand({"/sbin/ifdown", "eth0"}));
        EXPECT_EQ(c.m_iIfupStatus, RunCommand({"/sbin/ifup", "eth0"}));
        EXPECT_NE(std::string::npos, Ifconfig().find(c.m_szReported)) << Ifconfig();
        NPlatform::Host::SetCommandStatus("ifup", 0);
    }

    // Laid out again, the tree keeps the changed file and eth0 comes up with it.
    m_sandbox.WriteFile("/etc/network/interfaces", "iface eth0 inet static\n\taddress 10.0.5.17\n"
                                                   "\tnetmask 255.255.255.0\n");
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    EXPECT_NE(std::string::npos, Ifconfig().find(moved));
}

TEST_F(HostStandIns, AnIfconfigOutputATestSetStaysOverIfup)
{
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    const std::string set = "eth0      Link encap:Ethernet\n          inet addr:10.9.8.7  Mask:255.0.0.0\n";
    NPlatform::Host::SetCommandOutput("ifconfig", set);
    m_sandbox.WriteFile("/etc/network/interfaces", "iface eth0 inet static\n\taddress 10.0.5.17\n"
                                                   "\tnetmask 255.255.255.0\n");
    EXPECT_EQ(0, RunCommand({"/sbin/ifup", "eth0"}));
    EXPECT_EQ(set, Ifconfig());
}

TEST_F(HostStandIns, ModemLinesAreThoseSetOnceThePortOpens)
{
    int bits = -1;
    NPlatform::Host::SetModemLines("/dev/ttyAM0", TIOCM_DSR);
    // Setting the lines is not enough: with no file at the port's path yet, reading fails.
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
    m_sandbox.WriteFile("/dev/ttyAM0", "");
    EXPECT_TRUE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
    EXPECT_EQ(TIOCM_DSR, bits);
    // Set once, seen by a forked process; each port has its own.
    EXPECT_EQ(0, RunInChild([] {
                  // The child hands its result back as an exit status, because a failed
                  // expectation there would be counted in the child's copy of the test state.
                  int childBits = 0;
                  return NPlatform::ReadModemLines("/dev/ttyAM0", childBits) && childBits == TIOCM_DSR ? 0 : 1;
              }));
    m_sandbox.WriteFile("/dev/ttyAM1", "");
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM1", bits));  // a file has no modem lines
    NPlatform::Host::SetModemLines("/dev/ttyAM0", -1);
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
}

}  // namespace
