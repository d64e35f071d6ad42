// Boot control: version texts, the image CRC, boot selection and reboot, the broadcast identity,
// the address operations and the answer to discovery datagrams, all in a fresh sandbox. State
// kept per process (boot version, CRC) is checked in a child of its own.

#include "frame/bootctrl.h"
#include "platform/host/sandbox.h"
#include "remote/comcrc.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Exercises boot control through the files, commands and pauses it leaves behind in the sandbox.
// The plain fixture serves the version, CRC, selection and identity files; AddressTest adds a
// static eth0, a prepared ifconfig answer and virtual time, so that address changes show as a
// rewritten interfaces file and recorded ifdown and ifup calls. Values that the process keeps
// after the first read are checked in child processes. Those children share the sandbox's files
// with the test, so what they write or remove remains visible afterwards.
constexpr const char* cszInterfaces = "/etc/network/interfaces";
constexpr const char* cszIdentity = "/var/opt/lib/zdx_broadcast_id";
constexpr const char* cszRunApp = "/var/opt/lib/zdx_runapp";

class BootControlTest : public SandboxTest {
protected:
    // Writing any file creates the directory above it, and the version, identity and selection
    // files need that directory.
    void SetUp() override { m_sandbox.WriteFile("/var/opt/lib/.keep", ""); }

    bool Exists(const char* fixedPath) const
    {
        struct stat st;
        return ::stat(m_sandbox.Real(fixedPath).c_str(), &st) == 0;
    }
    // Gives the permission bits without the file type. For a path that does not exist the
    // structure stays zeroed and the result is 0, which no expected mode here equals.
    unsigned Mode(const char* fixedPath) const
    {
        struct stat st{};
        ::stat(m_sandbox.Real(fixedPath).c_str(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(BootControlTest, AppVersionIsKeptCutAndWrittenReadableByAll)
{
    // With this mask a plainly created file would lose the rights of group and others, and 0644
    // would become 0600. The mask belongs to the whole process, so it is put back before any
    // check.
    const mode_t previous = ::umask(077);
    CBootControl::SetAppVersion("8537 V2.01 Sep 17 2018");
    ::umask(previous);
    EXPECT_EQ(m_sandbox.ReadFile("/var/opt/lib/zdx_appversion"), "8537 V2.01 Sep 17 2018\n");
    EXPECT_EQ(Mode("/var/opt/lib/zdx_appversion"), 0644u);
    // Room for four characters and the NUL, so the text is cut to "8537".
    char small[5] = "xxxx";
    CBootControl::GetAppVer(small, sizeof small);
    EXPECT_STREQ(small, "8537");
    char none = 'z';
    // With size 0 not even the terminating NUL may be written.
    CBootControl::GetAppVer(&none, 0);
    EXPECT_EQ(none, 'z');

    // The kept text holds 31 characters and the NUL. The cut applies to the file too, where the
    // newline comes on top of the 31.
    CBootControl::SetAppVersion(std::string(40, 'v').c_str());
    EXPECT_EQ(m_sandbox.ReadFile("/var/opt/lib/zdx_appversion"), std::string(31, 'v') + "\n");
    char full[64];
    CBootControl::GetAppVer(full, sizeof full);
    EXPECT_EQ(std::string(full), std::string(31, 'v'));
}

TEST_F(BootControlTest, AppVersionWithoutItsDirectoryChangesOnlyTheKeptText)
{
    // Without the directory the file cannot be created. The call must still replace the text in
    // memory, which is what GetAppVer returns.
    RemoveTree(m_sandbox.Real("/var/opt/lib"));
    CBootControl::SetAppVersion("8537 V2.01 Sep 17 2018");
    char text[32];
    CBootControl::GetAppVer(text, sizeof text);
    EXPECT_STREQ(text, "8537 V2.01 Sep 17 2018");
    EXPECT_FALSE(Exists("/var/opt/lib/zdx_appversion"));
}

// Runs the check in a child, so that what the process keeps once read starts afresh.
#define EXPECT_IN_CHILD(check) EXPECT_EXIT(std::exit((check) ? 0 : 1), ::testing::ExitedWithCode(0), "")

std::string BootVer()
{
    char text[64];
    // Filled with a non-zero character, so that an empty result proves that GetBootVer wrote the
    // NUL itself, also when there is no file.
    std::memset(text, 'x', sizeof text);
    CBootControl::GetBootVer(text, sizeof text);
    return text;
}

TEST_F(BootControlTest, BootVersionIsTheFileFirstLineReadOnceKnown)
{
    struct SCase {
        const char* m_szWhat;
        std::string m_szContent;
        std::string m_szExpected;
    };
    // The text ends at the first carriage return, newline or NUL, and at 31 characters at the
    // latest. The binary row passes its length of 5 because the literal would otherwise end at its
    // NUL.
    const SCase cases[] = {
        {"carriage return and newline", "1.2\r\n2nd line\n", "1.2"},
        {"newline", "boot 3.4\nrest", "boot 3.4"},
        {"40 characters without line end", std::string(40, '7'), std::string(31, '7')},
        {"a line end just past the 31st", std::string(31, 'a') + "\n", std::string(31, 'a')},
        {"binary", std::string("\x01\x02\0zz", 5), "\x01\x02"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        m_sandbox.WriteFile("/var/opt/lib/zdx_bootversion", c.m_szContent);
        // One child per row: a version once read is kept, so a second row in the same process
        // would still see the first one's text.
        EXPECT_IN_CHILD(BootVer() == c.m_szExpected);
    }
    // Kept once known; a missing or empty file is asked again.
    EXPECT_IN_CHILD(([this] {
        ::unlink(m_sandbox.Real("/var/opt/lib/zdx_bootversion").c_str());
        // An empty result is not kept, otherwise the later "5.6" could not be seen by this same
        // process.
        const bool missing = BootVer().empty();
        m_sandbox.WriteFile("/var/opt/lib/zdx_bootversion", "");
        const bool empty = BootVer().empty();
        m_sandbox.WriteFile("/var/opt/lib/zdx_bootversion", "5.6\n");
        const bool read = BootVer() == "5.6";
        m_sandbox.WriteFile("/var/opt/lib/zdx_bootversion", "7.8\n");
        // Two characters and the NUL: the kept "5.6" is cut to "5." for this caller, while the
        // next full read still gives all of it.
        char small[3];
        CBootControl::GetBootVer(small, sizeof small);
        return missing && empty && read && BootVer() == "5.6" && std::string(small) == "5.";
    }()));
}

TEST_F(BootControlTest, AppCRCOverTheWholeImageComputedOnce)
{
    EXPECT_IN_CHILD(([this] {
        // A missing image gives 0 and is not kept, so the file written next is still read. Once a
        // CRC has been computed, replacing the image no longer changes the answer.
        const bool missing = CBootControl::GetAppCRC() == 0;
        m_sandbox.WriteFile("/opt/bin/zdx_app.bin", "123456789");
        const bool check = CBootControl::GetAppCRC() == 0x31C3;
        m_sandbox.WriteFile("/opt/bin/zdx_app.bin", "other");
        return missing && check && CBootControl::GetAppCRC() == 0x31C3;
    }()));
    std::string image;
    // The factor 131 is odd, so the bytes run through all 256 values before repeating: 7, 138, 13
    // and so on. Zero bytes and line ends are among them, and a reader that stopped at either
    // would give another CRC.
    for (int i = 0; i < 2500; ++i) image += static_cast<char>((i * 131 + 7) & 0xFF);
    m_sandbox.WriteFile("/opt/bin/zdx_app.bin", image);
    // The reference is computed over all 2500 bytes in one go, starting from 0.
    const unsigned short expected = CCommCRC()(image.data(), 2500, 0);
    EXPECT_IN_CHILD(CBootControl::GetAppCRC() == expected);
    EXPECT_STREQ(CBootControl::AppFilename(), "/opt/bin/zdx_app.bin");
}

TEST_F(BootControlTest, InitStateBootSelectionAndReboot)
{
    // The state is 0 until InitDone is called, then 1 for true and 2 for false. It belongs to the
    // process, hence the child.
    EXPECT_IN_CHILD(([] {
        const bool before = CBootControl::InitState() == 0;
        CBootControl::InitDone(true);
        const bool done = CBootControl::InitState() == 1;
        CBootControl::InitDone(false);
        return before && done && CBootControl::InitState() == 2;
    }()));

    // The selection is nothing but the presence of the file cszRunApp. Selecting twice is the same
    // as selecting once.
    EXPECT_FALSE(CBootControl::IsAppSelected());
    CBootControl::SetBootSelect(true);
    EXPECT_TRUE(CBootControl::IsAppSelected());
    EXPECT_EQ(Mode(cszRunApp), 0600u);
    CBootControl::SetBootSelect(true);
    EXPECT_TRUE(CBootControl::IsAppSelected());
    CBootControl::SetBootSelect(false);
    EXPECT_FALSE(CBootControl::IsAppSelected());
    EXPECT_FALSE(Exists(cszRunApp));

    CBootControl::SetBootSelect(true);
    // Reboot ends its process, so it runs in a child, whose exit status of 255 is checked. The
    // child's change to the selection file stays on disk, and the test reads it there: false
    // removes the file, true creates it.
    EXPECT_EXIT(CBootControl::Reboot(false), ::testing::ExitedWithCode(255), "");
    EXPECT_FALSE(Exists(cszRunApp));
    EXPECT_EXIT(CBootControl::Reboot(true), ::testing::ExitedWithCode(255), "");
    EXPECT_TRUE(Exists(cszRunApp));
}

TEST_F(BootControlTest, BroadcastIdentityFile)
{
    // Non-empty at first, to show that a failed read clears both texts.
    std::string model = "x", serial = "y";
    EXPECT_FALSE(CBootControl::GetBroadcastID(&model, &serial));
    EXPECT_EQ(model, "");
    EXPECT_EQ(serial, "");

    EXPECT_TRUE(CBootControl::SetBroadcastID("8537", "0042"));
    EXPECT_EQ(m_sandbox.ReadFile(cszIdentity), "8537\n0042\n");
    EXPECT_TRUE(CBootControl::GetBroadcastID(&model, &serial));
    EXPECT_EQ(model, "8537");
    EXPECT_EQ(serial, "0042");
    // Either output may be null when the caller does not want it; the result still tells whether
    // the identity is complete.
    EXPECT_TRUE(CBootControl::GetBroadcastID(nullptr, &serial));
    EXPECT_TRUE(CBootControl::GetBroadcastID(nullptr, nullptr));

    struct SCase {
        const char* m_szContent;
        bool m_fResult;
        const char* m_szModel;
        const char* m_szSerial;
    };
    // Two words separated by any white space, with white space required after the second, so that
    // an identity cut short in writing is not taken as complete. The words found are handed out
    // even when the result is false.
    const SCase cases[] = {
        {"8537 12 ", true, "8537", "12"},
        {"  8537\n\n 12\t", true, "8537", "12"},
        {"8537\n12", false, "8537", "12"},  // no white space after the second word
        {"8537\n", false, "8537", ""},
        {"", false, "", ""},
    };
    // model and serial carry over from row to row, so a text left untouched shows up: the row
    // "8537\n" expects an empty serial after a row that gave "12".
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szContent);
        m_sandbox.WriteFile(cszIdentity, c.m_szContent);
        EXPECT_EQ(CBootControl::GetBroadcastID(&model, &serial), c.m_fResult);
        EXPECT_EQ(model, c.m_szModel);
        EXPECT_EQ(serial, c.m_szSerial);
    }
    RemoveTree(m_sandbox.Real("/var/opt/lib"));
    EXPECT_FALSE(CBootControl::SetBroadcastID("8537", "0042"));
}

TEST(DottedToBytes, FourNumbersZeroTo255OrZeros)
{
    struct SCase {
        const char* m_szText;
        bool m_fOk;
        unsigned char m_aucBytes[4];
    };
    // A number may have leading zeros up to three digits, so "01" is 1 but "0004" is refused.
    // Anything before, between or after the four numbers fails the whole text, and the bytes
    // expected then are zeros.
    const SCase cases[] = {
        {"192.168.77.101", true, {192, 168, 77, 101}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.254.0", true, {255, 255, 254, 0}},
        {"10.01.2.3", true, {10, 1, 2, 3}},
        {"", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.", false, {}},
        {"1.2.3.4.", false, {}},
        {"1.2.3.4.5", false, {}},
        {"256.1.1.1", false, {}},
        {"1.2.3.256", false, {}},
        {"1..2.3", false, {}},
        {"a.b.c.d", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {"1.2.3.4x", false, {}},
        {"-1.2.3.4", false, {}},
        {"1234.1.1.1", false, {}},
        {"1.2.3.0004", false, {}},
        {"1,2,3,4", false, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szText);
        // The nines show that a refused text overwrites all four bytes with zeros and leaves none
        // of the numbers read before the fault.
        char bytes[4] = {9, 9, 9, 9};
        EXPECT_EQ(CBootControl::DottedToBytes(c.m_szText, bytes), c.m_fOk);
        EXPECT_EQ(std::memcmp(bytes, c.m_aucBytes, 4), 0);
    }
    char bytes[4] = {9, 9, 9, 9};
    EXPECT_FALSE(CBootControl::DottedToBytes(nullptr, bytes));
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0", 4), 0);
}

// The sandbox's network: a static eth0 whose running addresses ifconfig reports.
class AddressTest : public BootControlTest {
protected:
    static constexpr const char* cszConfiguration =
        "auto eth0\niface eth0 inet static\n\taddress 192.168.77.101\n\tnetmask 255.255.254.0\n";

    void SetUp() override
    {
        // The base goes first because it prepares the directory for the identity file.
        BootControlTest::SetUp();
        m_sandbox.WriteFile(cszInterfaces, cszConfiguration);
        NPlatform::Host::SetCommandOutput(
            "ifconfig", "eth0      Link encap:Ethernet  HWaddr 00:11:22:33:44:55\n"
                        "          inet addr:192.168.77.101  Bcast:192.168.77.255  Mask:255.255.254.0\n");
        // Each test then counts only the commands it causes itself.
        NPlatform::Host::ClearRecordedCommands();
    }

    // The commands run besides the reads of ifconfig.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> run;
        for (const auto& record : NPlatform::Host::RecordedCommands()) {
            std::string line;
            for (const auto& arg : record.m_aszArgv) line += (line.empty() ? "" : " ") + arg;
            // Searching backwards from position 0 can match only at the start of the line, so this
            // drops the ifconfig calls and nothing else.
            if (line.rfind("/sbin/ifconfig", 0) != 0) run.push_back(line);
        }
        return run;
    }
    // Compares every byte, so even a rewrite with the same settings in another layout counts as a
    // change.
    bool Unchanged() const { return m_sandbox.ReadFile(cszInterfaces) == cszConfiguration; }
    // The pauses asked for since the last call, in microseconds.
    static std::vector<std::uint64_t> Pauses()
    {
        std::vector<std::uint64_t> pauses = NPlatform::Host::RecordedPauseLengths();
        // Cleared with each call, so a call whose result is ignored serves to discard earlier
        // pauses.
        NPlatform::Host::ClearRecordedPauses();
        return pauses;
    }

    // Lives as long as the test, so the two-second pause is recorded and not waited for, and the
    // clock moves under the test's control.
    NPlatform::Host::CVirtualTime m_time;

    static CCommTCPBase::SInstrumentIPAddr Datagram(const char* model, const char* serial,
                                                    std::vector<unsigned char> address)
    {
        // Zeroed first, since the texts are fields of four bytes that need no NUL: "0042" fills
        // its field, "004" leaves the last byte 0 and "" leaves all four 0. The address must have
        // at least four numbers.
        CCommTCPBase::SInstrumentIPAddr datagram{};
        std::memcpy(datagram.m_acModel, model, strnlen(model, 4));
        std::memcpy(datagram.m_acSerial, serial, strnlen(serial, 4));
        for (int i = 0; i < 4; ++i) datagram.m_aucAddress[i] = address[i];
        return datagram;
    }
};

// The interface goes down before it comes up; the comparisons check this order too.
const std::vector<std::string> cRestart = {"/sbin/ifdown eth0", "/sbin/ifup eth0"};

TEST_F(AddressTest, CurrentAddressReadAfresh)
{
    char address[4], mask[4];
    CBootControl::GetIP(address, mask);
    // The four bytes are 192, 168, 77 and 101. They are compared as memory because an address or
    // mask may contain a zero byte, as this mask does.
    EXPECT_EQ(std::memcmp(address, "\xC0\xA8\x4D\x65", 4), 0);
    EXPECT_EQ(std::memcmp(mask, "\xFF\xFF\xFE\x00", 4), 0);
    // An empty mask means that only the address is compared.
    EXPECT_TRUE(CBootControl::IsIP("192.168.77.101", ""));
    EXPECT_TRUE(CBootControl::IsIP("192.168.77.101", "255.255.254.0"));
    EXPECT_FALSE(CBootControl::IsIP("192.168.77.101", "255.255.255.0"));
    EXPECT_FALSE(CBootControl::IsIP("192.168.77.10", ""));
}

TEST_F(AddressTest, TheRecentAddressIsReadAgainOnceItCanHaveChanged)
{
    const std::string moved = "eth0      Link encap:Ethernet  HWaddr 00:11:22:33:44:55\n"
                              "          inet addr:10.0.5.17  Bcast:10.0.5.255  Mask:255.255.255.0\n";
    struct SCase {
        const char* m_szWhat;
        std::function<void()> m_fnStep;
        bool m_fReadAgain;
    } const cases[] = {
        {"nothing", [] {}, false},
        {"999 ms", [] { NPlatform::Host::AdvanceMonotonic(999000); }, false},
        {"1 s (a DHCP lease)", [] { NPlatform::Host::AdvanceMonotonic(1000000); }, true},
        {"the interfaces file written again", [this] { m_sandbox.WriteFile(cszInterfaces, cszConfiguration); },
         true},
        {"the same address set (the file rewritten)", [] { CBootControl::SetIP("192.168.77.101", ""); }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        NPlatform::Host::SetCommandOutput(
            "ifconfig", "eth0      Link encap:Ethernet  HWaddr 00:11:22:33:44:55\n"
                        "          inet addr:192.168.77.101  Bcast:192.168.77.255  Mask:255.255.254.0\n");
        // Lets whatever the previous row left behind expire, so that the reading below starts from
        // the address just set for ifconfig.
        NPlatform::Host::AdvanceMonotonic(1000000);
        char address[4], mask[4];
        CBootControl::GetRecentIP(address, mask);
        ASSERT_EQ(std::memcmp(address, "\xC0\xA8\x4D\x65", 4), 0);

        // From here on ifconfig reports 10.0.5.17. The second reading gives that only if ifconfig
        // was really asked again; otherwise it repeats 192.168.77.101.
        NPlatform::Host::SetCommandOutput("ifconfig", moved);
        c.m_fnStep();
        CBootControl::GetRecentIP(address, mask);
        EXPECT_EQ(std::memcmp(address, c.m_fReadAgain ? "\x0A\x00\x05\x11" : "\xC0\xA8\x4D\x65", 4), 0);
        EXPECT_EQ(std::memcmp(mask, c.m_fReadAgain ? "\xFF\xFF\xFF\x00" : "\xFF\xFF\xFE\x00", 4), 0);
    }
}

TEST_F(AddressTest, ADiscoveredAddressShowsAtTheNextRecentReading)
{
    // The laid-out board: ifconfig reports what ifup brought up.
    ASSERT_TRUE(NPlatform::Host::MakeBoardTree());
    CBootControl::SetBroadcastID("8537", "0042");
    char address[4], mask[4];
    CBootControl::GetRecentIP(address, mask);
    ASSERT_EQ(std::memcmp(address, "\xC0\xA8\x4D\x65", 4), 0);

    // Moved away at once by another instrument's datagram, then named with an address.
    EXPECT_TRUE(CBootControl::HandleBroadcast(Datagram("8537", "0099", {192, 168, 77, 101})));
    CBootControl::GetRecentIP(address, mask);
    // The last byte 0xFE is 254; the first three bytes and the mask stay as they were.
    EXPECT_EQ(std::memcmp(address, "\xC0\xA8\x4D\xFE", 4), 0);
    EXPECT_EQ(std::memcmp(mask, "\xFF\xFF\xFE\x00", 4), 0);
    EXPECT_TRUE(CBootControl::HandleBroadcast(Datagram("8537", "0042", {192, 168, 76, 9})));
    CBootControl::GetRecentIP(address, mask);
    EXPECT_EQ(std::memcmp(address, "\xC0\xA8\x4C\x09", 4), 0);
}

TEST_F(AddressTest, SetIPWritesAStaticConfigurationAndRestartsEth0)
{
    EXPECT_TRUE(CBootControl::SetIP("10.20.30.40", "255.255.0.0"));
    const std::string written = m_sandbox.ReadFile(cszInterfaces);
    EXPECT_NE(written.find("iface eth0 inet static"), std::string::npos) << written;
    EXPECT_NE(written.find("address 10.20.30.40"), std::string::npos) << written;
    EXPECT_NE(written.find("netmask 255.255.0.0"), std::string::npos) << written;
    EXPECT_EQ(Commands(), cRestart);

    NPlatform::Host::ClearRecordedCommands();
    m_sandbox.WriteFile(cszInterfaces, cszConfiguration);
    // The result says whether something was changed, so the current address gives false just as a
    // refused one does.
    EXPECT_FALSE(CBootControl::SetIP("192.168.77.101", ""));  // no change
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(AddressTest, SetIPRefusesAddressesAndMasksFitForNoInstrument)
{
    const char* const addresses[] = {"0.1.2.3",     "127.0.0.1",   "224.0.0.1",      "239.1.2.3",
                                     "240.1.1.1",   "255.255.255.255", "192.168.77.0", "192.168.77.255",
                                     "192.168.077.5", "1.2.3",    "",               "10.0.0.1 "};
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(CBootControl::SetIP(address, ""));
    }
    const char* const masks[] = {"255.255.255.255", "255.255.255.254", "254.0.0.0", "0.0.0.0",
                                 "255.0.255.0",     "255.255.255",     "mask"};
    for (const char* mask : masks) {
        SCOPED_TRACE(mask);
        EXPECT_FALSE(CBootControl::SetIP("10.20.30.40", mask));
    }
    // Checked once after both loops: the records add up, so a single write or restart by any of
    // the calls would show.
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(CBootControl::IsAssignableMask("255.0.0.0"));
    EXPECT_TRUE(CBootControl::IsAssignableMask("255.255.255.252"));
    // The highest of the accepted addresses: the first number 224 begins multicast, and 255 at the
    // end is refused.
    EXPECT_TRUE(CBootControl::IsAssignableAddress("223.255.255.254"));
}

TEST_F(AddressTest, DatagramsForOthersAndRefusedAddressesChangeNothingAtOnce)
{
    CBootControl::SetBroadcastID("8537", "0042");
    struct SCase {
        const char* m_szWhat;
        CCommTCPBase::SInstrumentIPAddr m_cDatagram;
    };
    // The first two rows and the last name another instrument and an address that is not ours, so
    // they do not concern us. The others name us but carry an address that may not be set, and are
    // turned down before the pause begins.
    const SCase cases[] = {
        {"another serial, another address", Datagram("8537", "0043", {192, 168, 77, 50})},
        {"another model", Datagram("8538", "0042", {192, 168, 77, 50})},
        {"ours, network 0", Datagram("8537", "0042", {0, 168, 77, 50})},
        {"ours, loopback", Datagram("8537", "0042", {127, 0, 0, 1})},
        {"ours, multicast", Datagram("8537", "0042", {224, 0, 0, 1})},
        {"ours, reserved", Datagram("8537", "0042", {250, 1, 1, 1})},
        {"ours, network address", Datagram("8537", "0042", {192, 168, 77, 0})},
        {"ours, broadcast address", Datagram("8537", "0042", {192, 168, 77, 255})},
        {"a serial ending early", Datagram("8537", "004", {192, 168, 77, 50})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        EXPECT_FALSE(CBootControl::HandleBroadcast(c.m_cDatagram));
        EXPECT_TRUE(Pauses().empty());
        EXPECT_TRUE(Unchanged());
        EXPECT_TRUE(Commands().empty());
    }
}

TEST_F(AddressTest, AnotherInstrumentsDatagramNamingOurAddressMovesUsToDot254)
{
    CBootControl::SetBroadcastID("8537", "0042");
    // The model and address are ours but the serial is not: the address is being given to another
    // instrument. We leave it at once, without the two-second pause, for number 254 of the same
    // network with the same mask.
    EXPECT_TRUE(CBootControl::HandleBroadcast(Datagram("8537", "0099", {192, 168, 77, 101})));
    EXPECT_TRUE(Pauses().empty());
    const std::string written = m_sandbox.ReadFile(cszInterfaces);
    EXPECT_NE(written.find("address 192.168.77.254"), std::string::npos) << written;
    EXPECT_NE(written.find("netmask 255.255.254.0"), std::string::npos) << written;
    EXPECT_EQ(Commands(), cRestart);
}

TEST_F(AddressTest, OurDatagramTakesItsAddressAfterTwoSeconds)
{
    struct SCase {
        const char* m_szWhat;
        const char* m_szIdentity;  // null: no identity file
        CCommTCPBase::SInstrumentIPAddr m_cDatagram;
        bool m_fChanged;
    };
    // Zeroed identity fields match an instrument that has no identity yet, whether its file is
    // missing or empty.
    const SCase cases[] = {
        {"a new address", "8537\n0042\n", Datagram("8537", "0042", {192, 168, 77, 50}), true},
        {"the current address", "8537\n0042\n", Datagram("8537", "0042", {192, 168, 77, 101}), false},
        {"zeroed identities, no identity file", nullptr, Datagram("", "", {10, 0, 0, 7}), true},
        {"zeroed identities, empty identity file", "", Datagram("", "", {10, 0, 0, 8}), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        ::unlink(m_sandbox.Real(cszIdentity).c_str());
        if (c.m_szIdentity != nullptr) m_sandbox.WriteFile(cszIdentity, c.m_szIdentity);
        m_sandbox.WriteFile(cszInterfaces, cszConfiguration);
        NPlatform::Host::ClearRecordedCommands();
        Pauses();
        EXPECT_EQ(CBootControl::HandleBroadcast(c.m_cDatagram), c.m_fChanged);
        // The pause comes even when the address turns out to be the current one and nothing is
        // changed.
        EXPECT_EQ(Pauses(), std::vector<std::uint64_t>{2000000});
        const std::string written = m_sandbox.ReadFile(cszInterfaces);
        if (c.m_fChanged) {
            const auto& a = c.m_cDatagram.m_aucAddress;
            const std::string address = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                                        std::to_string(a[2]) + "." + std::to_string(a[3]);
            EXPECT_NE(written.find("iface eth0 inet static"), std::string::npos) << written;
            EXPECT_NE(written.find("address " + address + "\n"), std::string::npos) << written;
            EXPECT_EQ(Commands(), cRestart);
        } else {
            EXPECT_TRUE(Unchanged());
            EXPECT_TRUE(Commands().empty());
        }
    }
}

}  // namespace
