// The common settings block built in place: the network settings read from the sandbox's files
// and the option defaults, whatever the memory held before.

#include "frame/shared_setup.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

// Builds the settings block with placement new in memory filled with 0x5A, so that a field the
// constructor leaves alone shows up as a wrong value instead of passing as a lucky zero. The
// sandbox's interfaces file and canned ifconfig output feed the network part. Two settings are
// then changed and SetDefaults must put them back while the address read at construction stays.
class SharedSetupTest : public SandboxTest {};

TEST_F(SharedSetupTest, ConstructionReadsTheNetworkAndSetsTheDefaults)
{
    m_sandbox.WriteFile("/etc/network/interfaces",
                        "auto eth0\niface eth0 inet static\n"
                        "address 10.1.2.3\nnetmask 255.255.0.0\n");
    // The addresses come from the running interface.
    NPlatform::Host::SetCommandOutput(
        "ifconfig", "eth0      Link encap:Ethernet\n"
                    "          inet addr:10.1.2.3  Bcast:10.1.255.255  Mask:255.255.0.0\n");
    // Placement new needs storage aligned for the type, which a plain array of unsigned char does
    // not promise.
    alignas(SSharedSetup) unsigned char memory[sizeof(SSharedSetup)];
    std::memset(memory, 0x5A, sizeof memory);
    auto* setup = new (memory) SSharedSetup;
    EXPECT_STREQ(setup->m_cNetworkInterface.GetIPAddress(), "10.1.2.3");
    EXPECT_FALSE(setup->m_cNetworkInterface.UsingDHCP());
    const SCommonSettings& common = setup->m_cCommonSettings;
    EXPECT_EQ(common.m_szEMailAddress[0], '\0');
    EXPECT_EQ(common.m_tBaudRate, 608);
    EXPECT_EQ(common.m_tDataBits, 701);
    EXPECT_EQ(common.m_tStopBits, 702);
    EXPECT_EQ(common.m_tParity, 704);
    EXPECT_EQ(common.m_tXonXoff, 707);
    EXPECT_EQ(common.m_tLanguage, 900);
    EXPECT_EQ(common.m_tPressureUnit, 800);
    EXPECT_EQ(common.m_tSampleSizeUnit, 802);

    // The reference common names this same object, so the checks after SetDefaults see both these
    // changes and their undoing.
    setup->m_cCommonSettings.m_tLanguage = NNamedValues::EValue(902);
    std::strcpy(setup->m_cCommonSettings.m_szEMailAddress, "lab@example.org");
    setup->SetDefaults();
    EXPECT_EQ(common.m_tLanguage, 900);
    EXPECT_EQ(common.m_szEMailAddress[0], '\0');
    EXPECT_STREQ(setup->m_cNetworkInterface.GetIPAddress(), "10.1.2.3");
    // An object made by placement new is not destroyed with its buffer, so its destructor is
    // called by hand.
    setup->~SSharedSetup();
}

}  // namespace
