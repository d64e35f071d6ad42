// The slot's start: the unit's serial number and calibration, the question for a unit new to the
// slot, the unit's setup and the data sets of its newest files, over the real unit link.
#include "analyzer_unit_fixture.h"

#include "foundation/filesystem.h"
#include "platform/host/sandbox.h"

#include <filesystem>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the link itself without following it, so a link to a file that does not exist still gives
// its target. readlink adds no terminator, hence the string is built from the returned length. A
// missing path or one that is not a link gives an empty string.
std::string LinkTarget(const std::string& realPath)
{
    char target[256] = {};
    const ssize_t n = ::readlink(realPath.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

class AttachTest : public AnalyzerUnitTest {
protected:
    NPlatform::Host::CVirtualTime m_time;
    CScriptedConsole m_screen;
    CControllerConsole m_console{&m_screen};

    // The unit as the chain process reports it: its serial number and its own calibration.
    void UnitReports(const std::string& serial, const SCalibrationData& calibration = TestCalibration())
    {
        // The whole field is cleared first, so a shorter serial number leaves no tail of a longer
        // one, and the copy stops one byte early to keep the terminator.
        std::memset(Block().m_szSerialNumber, 0, sizeof Block().m_szSerialNumber);
        serial.copy(Block().m_szSerialNumber, sizeof Block().m_szSerialNumber - 1);
        Block().m_sCalibration = calibration;
        Block().m_iChamberVolume = 10;
        Block().m_iSpecialBits = '0';
    }

    // A calibration file of another unit, and the slot's link to it, as an earlier start left them.
    void KnownUnit(const std::string& serial, const SCalibrationData& calibration)
    {
        // The other unit gets its own block and pipe, so its commands do not show up among the
        // messages of the unit under test.
        CSharedRecords<SAMStatus> blocks(1);
        blocks[0].m_cSemaphore.Release();
        CModulePipe pipe;
        CAMControl other(0, pipe.Write(), blocks[0]);
        // The serial number has to be set first, because the calibration is filed under it.
        other.SetSerialNumber(serial);
        ASSERT_TRUE(other.SetCalibrationData(calibration));
        ASSERT_TRUE(CCalibrationDirectory("8537", 1).UpdateUnitLink(serial));
    }

    std::string UnitLink() const { return LinkTarget(m_sandbox.Real(cszCalibrationDirectory + std::string("unit_1"))); }

    // Every file and link the start made under the system's directories, relative to the root.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        namespace fs = std::filesystem;
        for (const auto& e : fs::recursive_directory_iterator(m_sandbox.Root())) {
            // A link to a directory is kept in the list, since a link made in the wrong place must
            // be seen as well; plain directories are passed over.
            if (e.is_directory() && !e.is_symlink()) continue;
            const std::string relative = e.path().lexically_relative(m_sandbox.Root()).string();
            if (relative.rfind("dev/", 0) == 0) continue;  // the test's port
            entries.push_back(relative);
        }
        return entries;
    }
};

// Changes insert 0 alone, so a test can tell from one cell volume which copy of the calibration
// was used; the other inserts keep the test values.
SCalibrationData CalibrationWithCell(float cell, float expansion)
{
    SCalibrationData c = TestCalibration();
    c.m_aflCellVolume[0] = cell;
    c.m_aflExpansionVolume[0] = expansion;
    return c;
}

TEST_F(AttachTest, TheCalibrationOfAUnitComesFromItsFileItsPredecessorsOrItsOwnCopy)
{
    // The two sources differ in insert 0: 10.1234 means the unit's own copy was taken, 11.5 means
    // a file was.
    const SCalibrationData own = CalibrationWithCell(10.1234f, 5.0321f);
    const SCalibrationData filed = CalibrationWithCell(11.5f, 6.25f);
    const struct {
        const char* m_szName;
        bool m_fFileOfSerial;   // a file under the reported serial number
        bool m_fKnownUnit;      // the slot's link points at unit 7777's file
        const char* m_szKeys;   // the answer to the question; null: none is asked
        const char* m_szSerial; // the serial number in use afterwards
        float m_flCell;         // insert 0's cell volume in the settings
    } cases[] = {
        {"its own file", true, true, nullptr, "1234", 11.5f},
        {"new, answered yes", false, true, "{NEXT}{ENTER}", "1234", 10.1234f},
        {"new, answered yes by the PC", false, true, "{140}", "1234", 10.1234f},
        {"the known unit, answered no", false, true, "{ENTER}", "7777", 11.5f},
        {"the known unit, answered no by the PC", false, true, "{NEXT}{141}", "7777", 11.5f},
        {"no file, no link", false, false, nullptr, "1234", 10.1234f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        RemoveTree(m_sandbox.Real("/var/opt/lib"));
        Settings().SetDefaults();
        if (c.m_fKnownUnit) KnownUnit("7777", filed);
        // This call also moves the slot's link, so in the first row the link points at 1234 when
        // the start begins, and there is nothing to ask.
        if (c.m_fFileOfSerial) KnownUnit("1234", filed);
        UnitReports("1234", own);
        // Unit and analyzer are made anew for each row, after the block is filled, so no serial
        // number or calibration is carried over from the row before.
        CAMControl unit(0, m_pipe.Write(), Block());
        CAnalyzer analyzer(&unit, &m_records[0], &m_records[1], &m_records[2], &m_log);
        // The clock runs on from row to row, so the keys are timed from now and not from 0.
        m_screen.Type(c.m_szKeys ? c.m_szKeys : "", m_screen.NowMs());
        const int beeps = m_screen.Buzzes();
        // Reading the pipe empties it, so the messages collected below come from this start alone.
        Messages();

        EXPECT_TRUE(analyzer.LoadCalibrationData(&m_console));
        // The buzzer sounds with the question, so a higher count stands for "asked" and has to
        // agree with whether the row has keys.
        EXPECT_EQ(m_screen.Buzzes() > beeps, c.m_szKeys != nullptr) << "asked";
        EXPECT_FALSE(m_screen.KeysLeft());
        EXPECT_EQ(analyzer.GetSerialNumber(), c.m_szSerial);
        EXPECT_EQ(UnitLink(), m_sandbox.Real(cszCalibrationDirectory + std::string(c.m_szSerial)));
        EXPECT_EQ(Calibration().m_aCellVolumes[0].m_tValue, c.m_flCell);
        EXPECT_EQ(Block().m_fQueryPosted, 0);
        bool renamed = false;
        // After a No the unit still carries the new number, so it has to be told to take 7777
        // again; after a Yes, or without a question, no such command may go out.
        for (const SPipeMessage& m : Messages()) renamed = renamed || m.m_iCode == Command::eSetSerialNumber;
        EXPECT_EQ(renamed, std::string(c.m_szSerial) == "7777") << "the unit gets its old serial number back";
        // When 1234 stays in use a file of that name exists afterwards, even in the rows that
        // began without one: the unit's own copy is filed. After a No none may be left behind.
        EXPECT_EQ(CalibrationFileExists("1234"), std::string(c.m_szSerial) == "1234");
        // At this point the settings in memory are still the defaults. A save here would write
        // them over the setup that the unit has on disk.
        EXPECT_FALSE(SetupFileExists("7777")) << "no setup is saved before it is loaded";
        EXPECT_FALSE(SetupFileExists("common"));
    }
}

// Neither a file nor the unit's own copy: the error waits in the first queue, and a Yes to the
// question starts the slot on the nominal calibration.
TEST_F(AttachTest, NothingReadableAsksToResetToNominal)
{
    // A value-initialized calibration is all zeros, which the start does not accept as a copy of
    // the unit's own.
    UnitReports("1234", SCalibrationData{});
    std::string question;
    // The screen is caught while the question stands, because the answer replaces it with the
    // notice that is checked further down.
    m_screen.At(0, [&] { question = m_screen.Line(0) + "|" + m_screen.Line(1) + "|" + m_screen.Line(2); });
    m_screen.Type("{NEXT}{ENTER}");
    Messages();

    EXPECT_TRUE(m_analyzer.LoadCalibrationData(&m_console));
    // Each panel line is padded to 20 characters. The question opens on No, which is why the
    // script needs {NEXT} before {ENTER}.
    EXPECT_EQ(question, "CAL_ERR:            |Reset Pressure Cal.?|No                  ");
    EXPECT_FALSE(m_screen.KeysLeft());
    const CMessageQueue& queue = CMessageQueue::Instance();
    ASSERT_EQ(queue.GetMessageCount(CMessageQueue::eQueueErrors), 1);
    EXPECT_EQ(m_log.Count(eLogCalibrationNotRead), 1);
    EXPECT_EQ(m_log.m_asCodes.front().second, 1) << "the unit number";
    // The notice stays its 5 s.
    EXPECT_EQ(m_screen.Line(1), "Pressure calibration");
    // The notice lasts on the virtual clock, so the test does not wait in real time.
    EXPECT_GE(m_screen.NowMs(), 5000u);
    int sent = 0;
    for (const SPipeMessage& m : Messages()) sent += m.m_iCode == Command::eSetCalibrationData;
    EXPECT_EQ(sent, 2) << "pressure, then temperature";
}

TEST_F(AttachTest, TheKnownUnitUnderANewSerialNumberKeepsItsSetupAndLoadsIt)
{
    KnownUnit("7777", TestCalibration());
    SetVariant(Settings(), Common(), 1);
    Settings().Save("8537", "7777");
    const std::string setup = SetupFile("7777");
    const std::string common = SetupFile("common");
    const SSetupOptions saved = Settings();
    // With the defaults back in memory, the values compared at the end can come only from the
    // setup file.
    Settings().SetDefaults();
    UnitReports("1234");
    m_screen.Type("{ENTER}");

    ASSERT_TRUE(m_analyzer.LoadCalibrationData(&m_console));
    // The calibration step must leave the setup files alone, and the answer No must not create one
    // for 1234. The comparison is taken before the data sets are loaded, since that is the step
    // that reads the setup.
    EXPECT_EQ(SetupFile("7777"), setup) << "byte for byte";
    EXPECT_EQ(SetupFile("common"), common);
    EXPECT_FALSE(SetupFileExists("1234"));

    // The setup is looked up under the serial number in use, which the answer No turned back to
    // 7777.
    m_analyzer.LoadDataSetsFromDisk();
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_iPurgeCount.m_tValue,
              saved.m_sAnalysisParameters.m_iPurgeCount.m_tValue);
    EXPECT_EQ(Settings().m_sReportOptions.m_tPrintReport.m_tValue, saved.m_sReportOptions.m_tPrintReport.m_tValue);
    EXPECT_EQ(Settings().m_sCalibrationData.m_aCellVolumesBeforeEmptyRun[1].m_tValue,
              saved.m_sCalibrationData.m_aCellVolumesBeforeEmptyRun[1].m_tValue);
}

TEST_F(AttachTest, AUnitNewToTheControllerBringsItsOwnVolumes)
{
    // A setup file takes precedence over the unit: with one, insert 0 keeps the filed 9.75 and
    // 4.5. Without one, the settings take the unit's 10.1234 and 5.0321.
    for (bool setupFile : {false, true}) {
        SCOPED_TRACE(setupFile ? "with a setup file" : "without a setup file");
        RemoveTree(m_sandbox.Real("/var/opt/lib"));
        Settings().SetDefaults();
        if (setupFile) {
            Calibration().m_aCellVolumes[0] = DCellVolume(9.75);
            Calibration().m_aExpansionVolumes[0] = DExpansionVolume(4.5);
            Settings().Save("8537", "1234");
            // The defaults go back in after the save, so 9.75 has to be read from the file.
            Settings().SetDefaults();
        }
        UnitReports("1234", CalibrationWithCell(10.1234f, 5.0321f));
        CAMControl unit(0, m_pipe.Write(), Block());
        CAnalyzer analyzer(&unit, &m_records[0], &m_records[1], &m_records[2], &m_log);
        ASSERT_TRUE(analyzer.LoadCalibrationData(&m_console));
        analyzer.LoadDataSetsFromDisk();

        // The unit holds floats. 10.1234f widened to double is not the double 10.1234, so the
        // expected value takes the same way through float for the exact comparison.
        const double cell = setupFile ? 9.75 : static_cast<double>(10.1234f);
        const double expansion = setupFile ? 4.5 : static_cast<double>(5.0321f);
        EXPECT_EQ(Calibration().m_aCellVolumes[0].m_tValue, cell);
        EXPECT_EQ(Calibration().m_aExpansionVolumes[0].m_tValue, expansion);
        if (!setupFile) {
            EXPECT_EQ(Calibration().m_aCellVolumes[2].m_tValue, static_cast<double>(8.5f));
        }
        // The volumes have to be in the setup file as well as in memory, or the next start would
        // find other values.
        const SSetupOptions loaded = LoadedSetup("1234");
        EXPECT_EQ(loaded.m_sCalibrationData.m_aCellVolumes[0].m_tValue, cell);
        EXPECT_EQ(loaded.m_sCalibrationData.m_aExpansionVolumes[0].m_tValue, expansion);
    }
}

TEST_F(AttachTest, NoSerialNumberLeadsOutOfItsDirectories)
{
    // Each [^/]+ matches a single path component, so a serial number that climbed up or opened a
    // subdirectory would produce an entry that does not match.
    const std::regex allowed("var/opt/lib/8537/(calibration|setup)/[^/]+|var/opt/lib/8537/data/[^/]+/[^/]+");
    // In a plain path join these would climb two levels, open a subdirectory, name the directory
    // itself and add no name at all.
    for (const char* serial : {"../..", "a/b", ".", ""}) {
        SCOPED_TRACE(std::string("\"") + serial + "\"");
        RemoveTree(m_sandbox.Real("/var"));
        Settings().SetDefaults();
        KnownUnit("7777", TestCalibration());
        UnitReports(serial);
        CAMControl unit(0, m_pipe.Write(), Block());
        CAnalyzer analyzer(&unit, &m_records[0], &m_records[1], &m_records[2], &m_log);
        // The answer Yes keeps the odd serial number in use, so the saves below run with it and
        // not with 7777.
        m_screen.Type("{140}", m_screen.NowMs());
        ASSERT_TRUE(analyzer.LoadCalibrationData(&m_console));
        analyzer.LoadDataSetsFromDisk();
        analyzer.SaveVolumeCalibration(Calibration());
        if (*serial != '\0') CCollectedData("8537", analyzer.GetSerialNumber(), 10, CCollectedData::eAnalysis).SaveDataFile(true);

        for (const std::string& entry : Entries()) EXPECT_TRUE(std::regex_match(entry, allowed)) << entry;
        // Without a serial number there is no unit to ask about: the key stays unread, the link
        // still points at 7777, and the setup directory ends up with one regular file, the common
        // one.
        if (*serial == '\0') {
            EXPECT_TRUE(m_screen.KeysLeft()) << "the question is asked only for a serial number";
            EXPECT_EQ(UnitLink(), m_sandbox.Real(cszCalibrationDirectory + std::string("7777")));
            EXPECT_TRUE(SetupFileExists("common")) << "only the common file";
            int setupFiles = 0;
            for (const auto& e : std::filesystem::directory_iterator(m_sandbox.Real(cszSetupDirectory)))
                setupFiles += e.is_regular_file();
            EXPECT_EQ(setupFiles, 1);
        }
    }
}

TEST_F(AttachTest, SettingTheSerialNumberTakesTheSetupAlong)
{
    UnitReports("1234");
    ASSERT_TRUE(m_analyzer.LoadCalibrationData(&m_console));
    Messages();
    // The change is made in memory alone, so finding 7 under 2468 shows that setting the number
    // also wrote the setup.
    Settings().m_sAnalysisParameters.m_iPurgeCount.m_tValue = 7;
    m_analyzer.SetSerialNumber("2468");
    const std::vector<SPipeMessage> sent = Messages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().m_iCode, Command::eSetSerialNumber);
    // The payload may be longer than the number, so its first four characters are compared.
    EXPECT_EQ(sent.back().m_szPayload.substr(0, 4), "2468");
    EXPECT_EQ(LoadedSetup("2468").m_sAnalysisParameters.m_iPurgeCount.m_tValue, 7);
    EXPECT_EQ(CalibrationFile("2468").m_sCalibration.m_lPressureOffset, clTestPressureOffset);
}

// The data sets of the start: the newest file and the one before it, each typed by its name.
class DataSetsAtStartTest : public AttachTest {
protected:
    void SetUp() override
    {
        // The calibration has to be loaded first, because it settles the serial number under which
        // the runs are looked up.
        AttachTest::SetUp();
        UnitReports("1234");
        ASSERT_TRUE(m_analyzer.LoadCalibrationData(&m_console));
    }

    // A run's file, dated so many seconds back.
    void File(CCollectedData::EAnalysisType type, const std::string& sample, int cycles, int ageS)
    {
        CCollectedData data("8537", "1234", 10, type);
        SAnalysisParameters parameters;
        parameters.m_szSampleID.m_tValue = sample;
        data.SetAnalysisParameters(parameters);
        // Cycle times are in milliseconds, one second apart and starting at 1000.
        for (int i = 0; i < cycles; ++i) data.AddDataPoint(18.0, 12.0, 22.0, CTimeInterval(1000 * (i + 1)));
        data.SetOperation(NOperation::eNone);
        data.SaveDataFile(true);
        // Files written in quick succession could share a time, so the modification time is set by
        // hand; it decides which file is the newest.
        const timespec times[2] = {{ctNow - ageS, 0}, {ctNow - ageS, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, data.FilePath().c_str(), times, 0), 0);
    }
};

TEST_F(DataSetsAtStartTest, TheNewestFileGivesTheCurrentSetOfItsType)
{
    const struct {
        const char* m_szName;
        CCollectedData::EAnalysisType m_eNewest;
        CCollectedData::EAnalysisType m_eBefore;
    } cases[] = {
        {"an empty-chamber run", CCollectedData::eOffsetCalibration, CCollectedData::eAnalysis},
        {"a standard run", CCollectedData::eSlopeCalibration, CCollectedData::eOffsetCalibration},
        {"an analysis", CCollectedData::eAnalysis, CCollectedData::eSlopeCalibration},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        RemoveTree(m_sandbox.Real(cszDataDirectory));
        // The cycle counts 1, 2 and 3 identify the files. The oldest must not turn up in either
        // set, even in the rows where it is of the type being looked for.
        File(CCollectedData::eAnalysis, "old", 1, 300);
        File(c.m_eBefore, "before", 2, 200);
        File(c.m_eNewest, "newest", 3, 100);
        m_analyzer.LoadDataSetsFromDisk();
        ASSERT_NE(m_analyzer.GetCurrentData(), nullptr);
        ASSERT_NE(m_analyzer.GetPreviousData(), nullptr);
        EXPECT_EQ(m_analyzer.GetCurrentData()->Type(), c.m_eNewest);
        EXPECT_EQ(m_analyzer.GetCurrentData()->Cycles(), 3);
        EXPECT_EQ(m_analyzer.GetPreviousData()->Type(), c.m_eBefore);
        EXPECT_EQ(m_analyzer.GetPreviousData()->Cycles(), 2);
    }

    // The sets of the last row are still loaded here. With no file left they must give way to two
    // empty analyses and not to null pointers.
    RemoveTree(m_sandbox.Real(cszDataDirectory));
    m_analyzer.LoadDataSetsFromDisk();
    for (const CCollectedData* data : {m_analyzer.GetCurrentData(), m_analyzer.GetPreviousData()}) {
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Type(), CCollectedData::eAnalysis);
        EXPECT_EQ(data->Cycles(), 0);
        EXPECT_EQ(data->Operation(), NOperation::eNone);
    }
}

}  // namespace
