// The calibration file copied to and loaded from the USB stick: the host's stick stands in,
// one mount at a time under the lock, the file read whole before it replaces the other side's.
#include "controller/usb_stick.h"
#include "foundation/filesystem.h"
#include "platform/platform.h"
#include "support/controller_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using NPlatform::Host::RecordedCommands;

namespace {

std::string Bytes(std::size_t n, char seed)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

class StickTransferTest : public ControllerTest {
public:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_szStick = m_sandbox.Root() + "/usb-stick";
        ASSERT_EQ(::mkdir(m_szStick.c_str(), 0755), 0);
        NPlatform::MakeDirectories(NPlatform::Path("/mnt/usb"));
        NPlatform::Host::InsertStick(m_szStick);
        m_unit.SetSerialNumber("1001");
        // Starts the record empty, so that the command lists compared in the tests hold only what
        // the transfer ran.
        NPlatform::Host::ClearRecordedCommands();
    }
    // The stick and the command statuses are set through free functions and not held by the
    // fixture, so they would carry over into the next test unless they are put back here.
    void TearDown() override
    {
        NPlatform::Host::RemoveStick();
        NPlatform::Host::SetCommandStatus("mount", 0);
        NPlatform::Host::SetCommandStatus("umount", 0);
        ControllerTest::TearDown();
    }
    std::string CalibrationPath(const std::string& name) const
    {
        return CCalibrationDirectory("8537", 0).PathTo(name);
    }
    // Joins the name as it stands, so it suits plain names only. The test of names with slashes
    // goes through PathTo instead.
    std::string StickPath(const std::string& name) const { return m_szStick + "/" + name; }
    // The assertion ends only this helper when it fails; the calling test goes on.
    static void Write(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(ReplaceFileContents(path, bytes));
    }
    static std::string Read(const std::string& path)
    {
        struct stat st {};
        // Tells a missing file from an empty one, which reads as "".
        if (::stat(path.c_str(), &st) != 0) return "(none)";
        return ReadRealFile(path);
    }
    // Lines 1 and 2 as they change, sampled every 0.1 s over the next seconds.
    void RecordShown(std::uint32_t seconds = 40)
    {
        const std::uint32_t now = m_screen.NowMs();
        // One callback every 100 ms, 400 of them for the default 40 s. A text that stands for less
        // than that may be missed.
        for (std::uint32_t at = now; at < now + seconds * 1000; at += 100)
            m_screen.At(at, [this] {
                const std::string shown = TrimSpaces(m_screen.Line(1)) + "|" + TrimSpaces(m_screen.Line(2));
                // Keeps a pair of lines only when it differs from the last one, so the list is the
                // sequence of screens and not of samples.
                if (m_aszShown.empty() || m_aszShown.back() != shown) m_aszShown.push_back(shown);
            });
    }
    // As the mirror shows them: each line at most 20 characters.
    bool Shown(const std::string& lines) const
    {
        // The expected text must contain the bar. Without it the search gives npos, and the second
        // half would start again at the first character.
        const std::size_t bar = lines.find('|');
        // Cuts the expected lines as the screen does, so a long path is compared by its first 20
        // characters only.
        const std::string shown = lines.substr(0, std::min<std::size_t>(bar, 20)) + "|" +
                                  TrimSpaces(lines.substr(bar + 1, 20));
        return std::find(m_aszShown.begin(), m_aszShown.end(), shown) != m_aszShown.end();
    }
    static std::vector<std::vector<std::string>> StickCommands()
    {
        std::vector<std::vector<std::string>> commands;
        for (const auto& record : RecordedCommands())
            if (record.m_aszArgv[0] == "mount" || record.m_aszArgv[0] == "umount")
                commands.push_back(record.m_aszArgv);
        return commands;
    }

    std::string m_szStick;
    std::vector<std::string> m_aszShown;
};

using Commands = std::vector<std::vector<std::string>>;
const std::vector<std::string> cMountWhole = {"mount", "/dev/sda", "/mnt/usb", "vfat", "MS_SYNCHRONOUS"};
const std::vector<std::string> cMountFirst = {"mount", "/dev/sda1", "/mnt/usb", "vfat", "MS_SYNCHRONOUS"};
const std::vector<std::string> cUnmount = {"umount", "/mnt/usb", "MNT_FORCE"};

TEST_F(StickTransferTest, CopyAndLoadMoveTheFileByteForByte)
{
    const std::string calibration = Bytes(92, 'a');
    Write(CalibrationPath("1001"), calibration);
    RecordShown();
    // Answers the prompt to insert the stick; the copy takes its file name from the unit's serial.
    m_screen.Type("{ENTER}", 500);
    Controller().CopyCalibrationToStick();
    EXPECT_EQ(Read(StickPath("1001")), calibration);
    EXPECT_EQ(StickCommands(), (Commands{cMountWhole, cMountFirst, cUnmount}));
    EXPECT_TRUE(Shown("Insert USB stick|and press [ENTER]"));
    EXPECT_TRUE(Shown("Calibration for|SN 1001 copied"));
    EXPECT_TRUE(Shown("Remove USB stick|"));
    // The file is still in the stick's directory but can no longer be reached through the mount
    // point.
    EXPECT_FALSE(::access((NPlatform::Path("/mnt/usb") + "/1001").c_str(), F_OK) == 0) << "unmounted";

    // Loaded back over a changed calibration file.
    Write(CalibrationPath("1001"), Bytes(92, 'z'));
    m_aszShown.clear();
    RecordShown();
    // The first ENTER confirms the stick, the second accepts the serial 1001 that the controller
    // offers.
    m_screen.Type("{ENTER}", m_screen.NowMs() + 500);
    m_screen.Type("{ENTER}", m_screen.NowMs() + 1000);
    Controller().LoadCalibrationFromStick();
    EXPECT_EQ(Read(CalibrationPath("1001")), calibration);
    EXPECT_TRUE(Shown("Load cal. for SN:|1001")) << ::testing::PrintToString(m_aszShown);
    EXPECT_TRUE(Shown("Calibration for|SN 1001 loaded"));
    EXPECT_EQ(Analyzer().GetSerialNumber(), "1001");
}

TEST_F(StickTransferTest, LoadingAnotherSerialGivesTheUnitThatSerial)
{
    const std::string calibration = Bytes(92, 'q');
    Write(StickPath("2002"), calibration);
    m_screen.Type("{ENTER}", 500);
    // Types over the offered serial, so the file is looked up on the stick as 2002 and stored
    // under that name.
    m_screen.Type("2002{ENTER}", 1000);
    Controller().LoadCalibrationFromStick();
    EXPECT_EQ(Read(CalibrationPath("2002")), calibration);
    EXPECT_EQ(Analyzer().GetSerialNumber(), "2002");
    // The first 12 characters end with the serial; the volume behind them is not part of this
    // test.
    EXPECT_EQ(m_screen.m_szLabel.substr(0, 12), "Unit  SN2002");
}

TEST_F(StickTransferTest, FailuresAreShownAndChangeNothing)
{
    struct SCase {
        const char* m_szName;
        std::function<void(StickTransferTest&)> m_fnArrange;
        const char* m_szName2;  // the name transferred
        bool m_fToStick;
        // The markers @stick and @cal stand for directories whose paths are known only once the
        // sandbox exists; the loop below puts them in.
        std::string m_szShown;  // lines 1|2 shown, the path relative to the sandbox
        Commands m_aCommands;
    };
    // 65537 bytes, one more than 64 KiB.
    const std::string big = std::string(64 * 1024 + 1, 'b');
    // Only the row without a stick lacks the unmount, as nothing was mounted there. In the others
    // the failure comes after the mount, and the stick must still be released.
    const SCase cases[] = {
        {"no stick", [](StickTransferTest&) { NPlatform::Host::RemoveStick(); }, "1001", true,
         "Check USB stick|", Commands{cMountWhole, cMountFirst}},
        {"missing source on the stick", [](StickTransferTest&) {}, "9999", false, "Can't read|@stick/9999",
         Commands{cMountWhole, cMountFirst, cUnmount}},
        {"source too large",
         [big](StickTransferTest& t) { Write(t.StickPath("1001"), big); }, "1001", false,
         "Can't read|@stick/1001", Commands{cMountWhole, cMountFirst, cUnmount}},
        {"source a directory",
         [](StickTransferTest& t) { ::mkdir(t.StickPath("1001").c_str(), 0755); }, "1001", false,
         "Can't read|@stick/1001", Commands{cMountWhole, cMountFirst, cUnmount}},
        {"blank name", [](StickTransferTest&) {}, "    ", true, "Can't read|@cal/",
         Commands{cMountWhole, cMountFirst, cUnmount}},
        {"destination a slot's link",
         [](StickTransferTest& t) {
             // The source is sound, so the failure comes from the destination. The link points to
             // 1001, so a write that followed it would change the unit's own file, which the
             // comparison with the earlier bytes would show.
             Write(t.StickPath("unit_2"), Bytes(92, 'l'));
             ::symlink("1001", t.CalibrationPath("unit_2").c_str());
         },
         "unit_2", false, "Can't write|@cal/unit_2", Commands{cMountWhole, cMountFirst, cUnmount}},
    };
    const std::string before = Bytes(92, 'o');
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // Inserted again for each row, because the first one takes the stick away.
        NPlatform::Host::InsertStick(m_szStick);
        Write(CalibrationPath("1001"), before);
        c.m_fnArrange(*this);
        NPlatform::Host::ClearRecordedCommands();
        m_aszShown.clear();
        RecordShown(10);
        EXPECT_FALSE(Controller().TransferCalibrationFile(c.m_szName2, c.m_fToStick));
        std::string expected = c.m_szShown;
        if (const auto at = expected.find("@stick"); at != std::string::npos)
            expected.replace(at, 6, NPlatform::Path("/mnt/usb"));
        if (const auto at = expected.find("@cal"); at != std::string::npos)
            expected.replace(at, 4, CCalibrationDirectory("8537", 0).Path());
        // The blank name leaves just the directory, which is shown without its closing slash.
        if (expected.back() == '/') expected.pop_back();
        EXPECT_TRUE(Shown(expected)) << ::testing::PrintToString(m_aszShown);
        EXPECT_EQ(StickCommands(), c.m_aCommands);
        EXPECT_EQ(Read(CalibrationPath("1001")), before);
        EXPECT_EQ(Analyzer().GetSerialNumber(), "1001");
        struct stat st {};
        // Uses lstat to look at the link itself; stat would follow it and report the file 1001.
        if (::lstat(CalibrationPath("unit_2").c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the slot's link stays";
            ::unlink(CalibrationPath("unit_2").c_str());
        }
        ::rmdir(StickPath("1001").c_str());
        ::unlink(StickPath("1001").c_str());
    }
}

TEST_F(StickTransferTest, AFailingUnmountIsShownAndKeepsTheResult)
{
    Write(CalibrationPath("1001"), Bytes(92, 'u'));
    NPlatform::Host::SetCommandStatus("umount", EBUSY);
    RecordShown(10);
    // The copy counts as done although the unmount fails: the error is shown, but the result stays
    // true.
    EXPECT_TRUE(Controller().TransferCalibrationFile("1001", true));
    EXPECT_TRUE(Shown("umount: " + std::string(std::strerror(EBUSY)) + "|")) << ::testing::PrintToString(m_aszShown);
    NPlatform::Host::SetCommandStatus("umount", 0);
    // An unmount returns 0 only while something is mounted and gives EINVAL otherwise, so this
    // proves the state and also clears it.
    EXPECT_EQ(NPlatform::Unmount("/mnt/usb", 0), 0) << "it was left mounted";
}

TEST_F(StickTransferTest, NamesLandAsPlainNamesInBothDirectories)
{
    for (const char* name : {"../x", "a/b"}) {
        SCOPED_TRACE(name);
        Write(CalibrationPath(name), Bytes(92, 'n'));
        EXPECT_TRUE(Controller().TransferCalibrationFile(name, true));
        // PathTo gives the name below the mount point, which is empty again after the unmount. Its
        // prefix is therefore exchanged for the stick's own directory before reading.
        EXPECT_EQ(Read(CDirectory("/mnt/usb").PathTo(name).replace(0, NPlatform::Path("/mnt/usb").size(), m_szStick)), Bytes(92, 'n'));
    }
    // Taken literally, "../x" on the stick would land here, one level above the stick's directory.
    EXPECT_EQ(Read(m_sandbox.Root() + "/x"), "(none)");
}

// Two slots copy at once: the second waits for the first's unmount, and both succeed.
TEST_F(StickTransferTest, TwoSlotsAtOnceNeverInterleaveTheirMounts)
{
    Write(CalibrationPath("1001"), Bytes(92, '1'));
    Write(CalibrationPath("2002"), Bytes(92, '2'));
    // The slot that waits retries in real time: the other holds the stick for real
    // milliseconds, far inside the wait's 10 s.
    NPlatform::Host::FreezeMonotonic(false);
    std::vector<pid_t> children;
    for (const char* name : {"1001", "2002"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Failed expectations in a child never reach the parent's test result, so the outcome
            // travels as the exit status and the screen lines go to stderr.
            const bool ok = Controller().TransferCalibrationFile(name, true);
            if (!ok) std::fprintf(stderr, "%s: %s|%s\n", name, m_screen.Line(1).c_str(), m_screen.Line(2).c_str());
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Read(StickPath("1001")), Bytes(92, '1'));
    EXPECT_EQ(Read(StickPath("2002")), Bytes(92, '2'));
    // Either slot may come first, as both leave the same three commands. Any overlap would put a
    // second mount before the first unmount and break the sequence.
    EXPECT_EQ(StickCommands(), (Commands{cMountWhole, cMountFirst, cUnmount, cMountWhole, cMountFirst, cUnmount}));
}

TEST_F(StickTransferTest, AStickHeldByAnotherSlotCountsAsAFailedMountAfterTenSeconds)
{
    Write(CalibrationPath("1001"), Bytes(92, 'h'));
    // The lock belongs to this open file description, so it also shuts out the controller in the
    // same process, which opens the file for itself.
    const int lock = ::open(NPlatform::Path(cszUSBLockPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    RecordShown(30);
    EXPECT_FALSE(Controller().TransferCalibrationFile("1001", true));
    ::close(lock);
    EXPECT_TRUE(Shown("Check USB stick|"));
    // The lock is taken before the first mount, so a slot that never gets it leaves no command
    // behind.
    EXPECT_TRUE(StickCommands().empty());
    const auto pauses = Pauses();
    const auto retries = std::count(pauses.begin(), pauses.end(), 200000u);
    // 10 s in pauses of 0.2 s make 50 retries, with one more allowed at the edge. The message
    // polls with the same pause, hence the wider upper bound.
    EXPECT_GE(retries, 50);
    EXPECT_LE(retries, 51 + 25);  // and the message's own polls
    EXPECT_EQ(Read(StickPath("1001")), "(none)");
}

// ---- the host's stick

TEST(HostStickTest, MountsOnlyTheInsertedDeviceOnceAndUnmountsWhatIsMounted)
{
    CSandbox sandbox;
    const std::string stick = sandbox.Root() + "/stick";
    ASSERT_EQ(::mkdir(stick.c_str(), 0755), 0);
    NPlatform::MakeDirectories(NPlatform::Path("/mnt/usb"));
    EXPECT_EQ(NPlatform::Mount("/dev/sda1", "/mnt/usb", "vfat", 0), ENOENT) << "no stick";
    NPlatform::Host::InsertStick(stick, "/dev/sda1");
    // A stick inserted as the first partition makes the whole device present too, although only
    // the partition can be mounted.
    EXPECT_TRUE(NPlatform::DevicePresent("/dev/sda"));
    EXPECT_TRUE(NPlatform::DevicePresent("/dev/sda1"));
    EXPECT_EQ(NPlatform::Mount("/dev/sda", "/mnt/usb", "vfat", 0), EINVAL) << "not the stick's device";
    EXPECT_EQ(NPlatform::Mount("/dev/sda1", "/mnt/usb", "ext2", 0), EINVAL) << "not vfat";
    EXPECT_EQ(NPlatform::Unmount("/mnt/usb", 0), EINVAL) << "nothing mounted";
    ASSERT_EQ(NPlatform::Mount("/dev/sda1", "/mnt/usb", "vfat", 0), 0);
    EXPECT_EQ(NPlatform::Mount("/dev/sda1", "/mnt/usb", "vfat", 0), EBUSY);
    ReplaceFileContents(NPlatform::Path("/mnt/usb") + "/Pass1", "");
    EXPECT_EQ(::access((stick + "/Pass1").c_str(), F_OK), 0) << "written to the stick";
    NPlatform::Host::SetCommandStatus("umount", EIO);
    // A failed unmount leaves the stick mounted, which is why the next one returns 0 and not
    // EINVAL.
    EXPECT_EQ(NPlatform::Unmount("/mnt/usb", MNT_FORCE), EIO);
    NPlatform::Host::SetCommandStatus("umount", 0);
    EXPECT_EQ(NPlatform::Unmount("/mnt/usb", MNT_FORCE), 0);
    struct stat st {};
    // Looks at the mount point without following links, so it must be a directory of its own again
    // after the unmount.
    ASSERT_EQ(::lstat(NPlatform::Path("/mnt/usb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(::access((NPlatform::Path("/mnt/usb") + "/Pass1").c_str(), F_OK), 0);
    NPlatform::Host::SetCommandStatus("mount", EPERM);
    // The set status wins although the stick is in and nothing is mounted, so this call would
    // otherwise succeed.
    EXPECT_EQ(NPlatform::Mount("/dev/sda1", "/mnt/usb", "vfat", 0), EPERM);
    NPlatform::Host::SetCommandStatus("mount", 0);
    NPlatform::Host::RemoveStick();
    EXPECT_FALSE(NPlatform::DevicePresent("/dev/sda"));
    EXPECT_FALSE(NPlatform::DevicePresent("/dev/sda1"));
    const auto records = RecordedCommands();
    ASSERT_FALSE(records.empty());
    // The last entry is the mount refused with EPERM: failed commands are recorded as well, and
    // flags of zero are written as "0".
    EXPECT_EQ(records.back().m_aszArgv, (std::vector<std::string>{"mount", "/dev/sda1", "/mnt/usb", "vfat", "0"}));
}

}  // namespace
