// The board tree laid out under a sandbox: the first configuration reads back as the board's,
// and a second lay-out keeps what the system has changed since.

#include "frame/bootctrl.h"
#include "frame/network_interface.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// Lays out the board's files inside the sandbox and reads them back through the classes that use
// them on the board, so that the files and their readers are checked together. MakeBoardTree must
// run before these readers, and may run again over a tree that already exists.
class BoardTreeTest : public SandboxTest {};

TEST_F(BoardTreeTest, FirstConfigurationReadsBackAsTheBoards)
{
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    for (const char* directory : {"/var/opt/lib", "/etc/network", "/dev", "/opt/bin"}) {
        struct stat info = {};
        EXPECT_EQ(::stat(m_sandbox.Real(directory).c_str(), &info), 0) << directory;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << directory;
    }
    CNetworkInterface network;
    EXPECT_FALSE(network.UsingDHCP());
    EXPECT_STREQ(network.GetIPAddress(), "192.168.77.101");
    EXPECT_STREQ(network.GetSubnetMask(), "255.255.254.0");
    EXPECT_STREQ(network.GetBroadcastAddress(), "192.168.77.255");
    EXPECT_STREQ(network.GetEMailServer(), "mail");
    char version[64] = {};
    CBootControl::GetBootVer(version, sizeof version);
    EXPECT_STREQ(version, NPlatform::Host::cszBootLoaderVersion);
}

TEST_F(BoardTreeTest, LayingOutAgainKeepsChangedFiles)
{
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    m_sandbox.WriteFile("/etc/ssmtp/ssmtp.conf", "mailhub=relay.example\n");
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    EXPECT_EQ(m_sandbox.ReadFile("/etc/ssmtp/ssmtp.conf"), "mailhub=relay.example\n");
}

}  // namespace
