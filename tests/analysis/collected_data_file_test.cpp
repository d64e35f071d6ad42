/*
 * Writes runs to data files and reads them back: the text format in its three versions, damaged
 * input, file names, pruning, the choice of the newest file, and a writer killed in the middle of
 * its work. Set makes a run and Text turns it into a string, while SaveDataFile puts it into the
 * sandboxed directory that m_directory looks at. Reading goes into a second set, often with other
 * starting values, so that a value left unread shows. Pruning and loading go by file time, so the
 * tests date files with SetTime instead of relying on the order of saving.
 */
#include "analysis/collected_data.h"
#include "analysis_fixture.h"
#include "foundation/filesystem.h"
#include "support/sandbox.h"

#include <cmath>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/wait.h>

namespace {

// Kept as literal text so that an error made alike in writer and reader still shows. A vector line
// is a count followed by that many values in brackets. The five vectors are P1, P2, temperature,
// elapsed milliseconds and exclusion flags; the number before them is the cycle count, and the
// last line is the operation.
const char* const cszFixture =
    "Collected Data Version 3\n"
    "\n"
    "# Analysis Parameters\n"
    "\"Quartz sand\"\n"
    "\"Lot 7\"\n"
    "\"\"\n"
    "7.5\n"
    "5\n"
    "2.7\n"
    "3.5\n"
    "1\n"
    "4200\n"
    "\n"
    "# Brintok Parameters\n"
    "4400\n"
    "4300\n"
    "4500\n"
    "2.54\n2.54\n2.54\n2.54\n2.54\n2.54\n"
    "1\n1\n1\n1\n1\n1\n"
    "50\n10\n0.1\n0.1\n"
    "2\n10\n15\n2\n10\n"
    "\n"
    "# Header Information\n"
    "12345\n"
    "10\n"
    "3\n"
    "400\n"
    "0.005\n"
    "30\n"
    "03/02/26\n"
    "09:05:07\n"
    "03/02/26\n"
    "09:15:00\n"
    "22.5\n"
    "\n"
    "# Data\n"
    "3\n"
    "3 [ 19.5 19.4985 19.5012 ]\n"
    "3 [ 10.0123 10.0119 10.0131 ]\n"
    "3 [ 22.4 22.5 22.5 ]\n"
    "3 [ 60000 120000 180500 ]\n"
    "3 [ 0 1 0 ]\n"
    "1100\n";

}  // namespace

class CollectedDataFileTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        SetCalibration(0, 10.0, 5.0);
        SetCalibration(1, 10.0, 5.0);
    }

    static CCollectedData Set(CCollectedData::EAnalysisType type = CCollectedData::eAnalysis,
                              const std::string& id = "Test")
    {
        CCollectedData data("8537", "12345", 10, type);
        SAnalysisParameters p;
        p.m_szSampleID.m_tValue = id;
        data.SetAnalysisParameters(p);
        return data;
    }

    // Sets access and modification time of a real path, such as FilePath gives. A failed assertion
    // leaves only this helper, and the calling test goes on.
    static void SetTime(const std::string& path, time_t seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // Version 0 writes the current format, version 3, as the comparison with the hand-written text
    // shows.
    static std::string Text(const CCollectedData& data, int version = 0)
    {
        std::ostringstream out;
        data.WriteDataFile(out, version);
        return out.str();
    }

    // Members are built in this order and destroyed in reverse, so the sandbox exists for the
    // whole life of the directory object.
    CSandbox m_sandbox;
    // The same model and serial number as in Set, so this is where its runs are saved.
    CDataDirectory m_directory{"8537", "12345"};
};

TEST_F(CollectedDataFileTest, HandWrittenFixtureReadsAndWritesBackByteForByte)
{
    CCollectedData data = Set();
    std::istringstream in(cszFixture);
    ASSERT_TRUE(data.ReadDataFile(in));
    EXPECT_EQ(data.Cycles(), 3);
    EXPECT_EQ(data.Parameters().m_szSampleID.m_tValue, "Quartz sand");
    EXPECT_EQ(data.Parameters().m_iInsert, 1);
    EXPECT_EQ(data.ElapsedTime(2).Ms(), 180500u);
    EXPECT_TRUE(data.IsExcluded(1));
    EXPECT_EQ(data.Calculator().m_dSampleMass, 7.5);
    // The cup volume is not in the file: it is derived from the cup mass 5 and density 2.7 that
    // were read.
    EXPECT_DOUBLE_EQ(data.Calculator().m_dCupVolume, 5 / 2.7);
    // Comparing whole texts also catches a changed order, spacing or number format, which the
    // single values above would miss.
    EXPECT_EQ(Text(data), cszFixture);
}

TEST_F(CollectedDataFileTest, RoundTripsOverTypesAndVersionsKeepDoublesExact)
{
    for (auto type : {CCollectedData::eAnalysis, CCollectedData::eOffsetCalibration,
                      CCollectedData::eSlopeCalibration}) {
        for (int version : {3, 2, 1}) {
            CCollectedData data = Set(type, "Round trip");
            SAnalysisParameters p = data.Parameters();
            // Thirds, sevenths and roots have no short decimal form, so the exact comparisons
            // below hold only if enough digits are written.
            p.m_dCupMass.m_tValue = 1.0 / 3.0;
            p.m_eMethod.m_tValue = NNamedValues::eMethodC;
            p.m_dChordLength.m_tValue = std::sqrt(2.0) / 10;
            data.SetAnalysisParameters(p);
            data.SetBeginningOfAnalysis(NOperation::eAnalysis);
            for (int i = 0; i < 4; ++i) {
                data.AddDataPoint(19.5 + 1e-6 * i + 1.0 / 7.0, 10.0 / 3.0 + i, 22.0 + M_PI / 100,
                                  1000u * i + 1);
            }
            data.SetExcluded(1, true);
            CCollectedData back = Set(type, "other");
            std::istringstream in(Text(data, version));
            ASSERT_TRUE(back.ReadDataFile(in));
            EXPECT_EQ(back.P1Vector(), data.P1Vector());
            EXPECT_EQ(back.P2Vector(), data.P2Vector());
            EXPECT_EQ(back.TemperatureVector(), data.TemperatureVector());
            EXPECT_EQ(back.ExcludedVector(), data.ExcludedVector());
            EXPECT_EQ(back.Type(), type);
            if (version == 1) continue;  // its choices are read in the old numbering
            EXPECT_EQ(Text(back, version), Text(data, version)) << type << " " << version;
            EXPECT_EQ(back.Operation(), NOperation::eAnalysis);
            EXPECT_EQ(back.AnalysisMethod(), NNamedValues::eMethodC);
            EXPECT_EQ(back.Parameters().m_dChordLength.m_tValue, std::sqrt(2.0) / 10);
            // Version 2 does not carry the cup mass, so it reads back as 0.
            EXPECT_EQ(back.Parameters().m_dCupMass.m_tValue, version == 3 ? 1.0 / 3.0 : 0.0);
        }
    }
}

TEST_F(CollectedDataFileTest, OldNumberingConvertsOnlyWhatWasRead)
{
    std::string text = Text(Set(), 1);
    // Puts an old number in place of the method: 250 has to arrive as method A.
    text.replace(text.find("\n4200\n"), 6, "\n250\n");
    // The operation is the last line, hence the search from the end. The old 70 has to arrive as
    // the first calibration.
    text.replace(text.rfind("1100\n"), 5, "70\n");
    CCollectedData data = Set();
    std::istringstream in(text);
    ASSERT_TRUE(data.ReadDataFile(in));
    EXPECT_EQ(data.AnalysisMethod(), NNamedValues::eMethodA) << text;
    EXPECT_EQ(data.Operation(), NOperation::eCalibration1);
    EXPECT_EQ(data.EndBy().m_tValue, NNamedValues::eEndByEquilibrate);

    // Cut before the operation: the kept one is not converted.
    std::string cut = text.substr(0, text.rfind("70\n"));
    CCollectedData kept = Set();
    // This value is already in the new numbering. Converting it because the file is version 1
    // would change it, although the file never supplied it.
    kept.SetOperation(NOperation::eNone);
    std::istringstream cutIn(cut);
    kept.ReadDataFile(cutIn);
    EXPECT_EQ(kept.Operation(), NOperation::eNone);
}

TEST_F(CollectedDataFileTest, DamagedFiles)
{
    const std::string good = Text([&] {
        CCollectedData d = Set();
        for (int i = 0; i < 5; ++i) d.AddDataPoint(19.5, 10, 22, i);
        return d;
    }());
    const std::string p1Line = "5 [ 19.5 19.5 19.5 19.5 19.5 ]\n";
    // Replaces the first occurrence. A text that is not found makes std::string::replace throw, so
    // a row cannot pass with the good file by mistake.
    const auto Replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const struct {
        std::string m_szText;
        // False only for an unusable heading. Damage further down still counts as read, so the
        // cycle count is what shows how far the reading got.
        bool m_fRead;
        // Never more than the vectors hold: a stated 7 with five values gives 5, and -9 gives 0.
        int m_iCycles;
    } rows[] = {
        // A vector not read whole keeps the set's two earlier points, and stops the reading.
        {Replace(p1Line, "4000000000 [ 1 ]\n"), true, 2},
        {Replace(p1Line, "-5 [ ]\n"), true, 2},
        {Replace(p1Line, "1000 [ 1 ]\n"), true, 2},
        {Replace(p1Line, "5 19.5 19.5 19.5 19.5 19.5 ]\n"), true, 2},
        {Replace(p1Line, "5 [ 19.5 x 19.5 19.5 19.5 ]\n"), true, 2},
        {good.substr(0, good.find(p1Line) + 12), true, 2},
        {"", false, 2},
        {"Collected Data Version x\n" + good.substr(good.find('\n')), false, 2},
        {Replace("# Data\n5\n", "# Data\n7\n"), true, 5},
        {Replace("# Data\n5\n", "# Data\n-9\n"), true, 0},
        {good, true, 5},
    };
    for (const auto& row : rows) {
        CCollectedData data = Set(CCollectedData::eAnalysis, "before");
        // The two points held before the reading, which the rows expecting 2 cycles must leave in
        // place.
        data.AddDataPoint(1, 2, 3, 4);
        data.AddDataPoint(1, 2, 3, 4);
        std::istringstream in(row.m_szText);
        EXPECT_EQ(data.ReadDataFile(in), row.m_fRead) << row.m_szText.substr(0, 60);
        EXPECT_EQ(data.Cycles(), row.m_iCycles) << row.m_szText;
        // Callers index all five vectors up to Cycles(), so none may be shorter, even when the
        // reading stopped between them. The upper bound shows that a huge count in the file does
        // not size a vector.
        for (const unsigned n : {data.P1Vector().GetCount(), data.P2Vector().GetCount(),
                                 data.TemperatureVector().GetCount(),
                                 data.ElapsedTimeVector().GetCount(),
                                 data.ExcludedVector().GetCount()}) {
            EXPECT_LE(data.Cycles(), static_cast<int>(n));
            EXPECT_LE(n, 999u);
        }
    }
    // An insert outside the vectors is kept and computes nothing.
    CCollectedData data = Set();
    // The neighbouring lines are part of the search text because a lone 0 would not single out the
    // insert.
    std::istringstream in(Replace("\n1\n0\n4200\n", "\n1\n3\n4200\n"));
    ASSERT_TRUE(data.ReadDataFile(in));
    EXPECT_EQ(data.Parameters().m_iInsert, 3);
    EXPECT_FALSE(data.IsInsertValid());
    EXPECT_EQ(data.Cycles(), 5);
    EXPECT_EQ(data.Volume(0), 0.0);
    EXPECT_EQ(data.Calculator().m_dExpansionVolume, 0.0);
}

TEST_F(CollectedDataFileTest, NamesArePlainAndUnique)
{
    // Spaces around a name are dropped, a name already taken gets -2 and then -3, and an empty one
    // becomes untitled.
    for (const char* id : {"  Test  ", "Test", "Test", "", "../x"}) Set(CCollectedData::eAnalysis, id).SaveDataFile(true);
    for (const char* name : {"Test", "Test-2", "Test-3", "untitled"}) EXPECT_TRUE(m_directory.FileExists(name)) << name;
    // This is where "../x" would land if the sample ID were used as a path. The count of five
    // below shows that the run was saved inside the directory all the same.
    EXPECT_NE(::access(m_sandbox.Real("/var/opt/lib/8537/data/x").c_str(), F_OK), 0);
    EXPECT_EQ(m_directory.GetListing().size(), 5u);
}

TEST_F(CollectedDataFileTest, PruningKeepsTheCalibrationFilesAndTheNewFile)
{
    Set(CCollectedData::eOffsetCalibration).SaveDataFile(true);
    Set(CCollectedData::eSlopeCalibration).SaveDataFile(true);
    // The calibrations are made the oldest files, so pruning by age alone would remove them first.
    SetTime(m_directory.OffsetCalibrationFilePath(), 1000);
    SetTime(m_directory.SlopeCalibrationFilePath(), 1001);
    for (int i = 0; i < 6; ++i) {
        CCollectedData data = Set(CCollectedData::eAnalysis, "Run" + std::to_string(i));
        data.SaveDataFile(true);
        // Dated after each save, because the next save prunes by these times. When Run5 is saved,
        // Run0 is the oldest of six runs and goes.
        SetTime(data.FilePath(), 2000 + i);
    }
    // Two calibration files and the five newest runs.
    EXPECT_EQ(m_directory.GetListing().size(), 7u);
    EXPECT_FALSE(m_directory.FileExists("Run0"));
    EXPECT_TRUE(m_directory.FileExists("offset-calibration"));
    EXPECT_TRUE(m_directory.FileExists("slope-calibration"));
}

TEST_F(CollectedDataFileTest, ARunWritesOnlyItsOwnFile)
{
    CCollectedData run = Set(CCollectedData::eAnalysis, "Mine");
    run.SaveDataFile(true);
    SetTime(run.FilePath(), 1000);
    // Another sample's file dated in the future, and five newer others.
    for (int i = 0; i < 5; ++i) {
        CCollectedData other = Set(CCollectedData::eAnalysis, "Other" + std::to_string(i));
        other.SaveDataFile(true);
        SetTime(other.FilePath(), 5000 + i);
    }
    const std::string otherText = m_sandbox.ReadFile("/var/opt/lib/8537/data/12345/Other4");
    run.AddDataPoint(19.5, 10, 22, 1);
    // With false the run goes to the path it got at its first save. Neither a new name nor the
    // newest file in the directory is used.
    run.SaveDataFile(false);
    EXPECT_EQ(m_sandbox.ReadFile("/var/opt/lib/8537/data/12345/Other4"), otherText);
    CCollectedData back = Set();
    back.LoadDataFile(run.FilePath());
    EXPECT_EQ(back.Cycles(), 1);
    EXPECT_EQ(back.Parameters().m_szSampleID.m_tValue, "Mine");
    // A fresh run's file survives pruning though older than five others.
    CCollectedData fresh = Set(CCollectedData::eAnalysis, "Fresh");
    fresh.SaveDataFile(true);
    EXPECT_TRUE(m_directory.FileExists("Fresh"));
}

TEST_F(CollectedDataFileTest, AQuoteIsWrittenAsAnApostrophe)
{
    CCollectedData data = Set(CCollectedData::eAnalysis, "5\" rod");
    // A quote ends a string in the file, so one written as it is would cut the text short and
    // shift the values after it. The sample mass, which follows the three strings, checks that
    // nothing moved.
    SAnalysisParameters p = data.Parameters();
    p.m_szDescription1.m_tValue = "a\"b";
    p.m_szDescription2.m_tValue = "\"";
    p.m_dSampleMass.m_tValue = 4.25;
    data.SetAnalysisParameters(p);
    CCollectedData back = Set();
    std::istringstream in(Text(data));
    ASSERT_TRUE(back.ReadDataFile(in));
    EXPECT_EQ(back.Parameters().m_szSampleID.m_tValue, "5' rod");
    EXPECT_EQ(back.Parameters().m_szDescription1.m_tValue, "a'b");
    EXPECT_EQ(back.Parameters().m_szDescription2.m_tValue, "'");
    EXPECT_EQ(back.Parameters().m_dSampleMass.m_tValue, 4.25);
    // Only the written text changes; the run in memory keeps its quote.
    EXPECT_EQ(data.Parameters().m_szSampleID.m_tValue, "5\" rod");
}

TEST_F(CollectedDataFileTest, NewestFileReadsBackAtStart)
{
    CCollectedData run = Set(CCollectedData::eAnalysis, "Sample");
    run.AddDataPoint(19.5, 10, 22, 1);
    run.SaveDataFile(true);
    SetTime(run.FilePath(), 1000);
    CCollectedData cal = Set(CCollectedData::eOffsetCalibration);
    cal.AddDataPoint(19.5, 13, 22, 1);
    cal.AddDataPoint(19.5, 13, 22, 1);
    cal.SaveDataFile(true);
    SetTime(cal.FilePath(), 2000);
    CCollectedData current = Set(CCollectedData::eAnalysis, "");
    CCollectedData previous = Set(CCollectedData::eAnalysis, "");
    // Index 0 is the file with the latest time and 1 the one before it. The calibration with two
    // points is dated after the sample with one, so the cycle counts tell which file was loaded.
    current.LoadDataFile(0);
    previous.LoadDataFile(1);
    EXPECT_EQ(current.Cycles(), 2);
    EXPECT_EQ(previous.Cycles(), 1);
    // Without a serial number nothing is loaded, although the directory of another unit holds
    // files.
    CCollectedData noSerial("8537", "", 10, CCollectedData::eAnalysis);
    noSerial.LoadDataFile(0);
    EXPECT_EQ(noSerial.Cycles(), 0);
}

// A power cut during a rewrite: a child saving two sets in turn is killed at random moments. A
// fresh read always gets one whole set; the next save leaves no temporary.
TEST_F(CollectedDataFileTest, KilledWhileSavingLeavesAWholeSet)
{
    // The printed seed repeats the delays, but not the exact point at which the child is stopped.
    const unsigned seed = static_cast<unsigned>(::time(nullptr));
    std::printf("seed %u\n", seed);
    std::srand(seed);
    CCollectedData one = Set(CCollectedData::eAnalysis, "One");
    one.AddDataPoint(19.5, 10, 22, 1);
    CCollectedData two = Set(CCollectedData::eAnalysis, "Two");
    // The 10 given to the constructor does not limit the points: all 200 are stored and read back.
    for (int i = 0; i < 200; ++i) two.AddDataPoint(19.5, 11, 22, i);
    const std::string path = m_directory.PathTo("run");
    // The file has to exist before the first round, as a child may be killed before it finishes a
    // save.
    one.SaveDataFile(path);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        // A failed fork has to end the test here: kill with a pid of -1 would signal every process
        // it is allowed to reach.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run the rest of the test or the
            // fixture's clean-up on the shared sandbox.
            for (;;) {
                one.SaveDataFile(path);
                two.SaveDataFile(path);
            }
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the writer is gone before the file is read, and leaves no zombie
        // behind.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        CCollectedData back = Set(CCollectedData::eAnalysis, "");
        std::ifstream in(path);
        ASSERT_TRUE(back.ReadDataFile(in));
        ASSERT_TRUE(back.Cycles() == 1 || back.Cycles() == 200) << "round " << round;
        // The sets differ in both name and length, so a mixture of the two would show as a
        // mismatch.
        EXPECT_EQ(back.Parameters().m_szSampleID.m_tValue, back.Cycles() == 1 ? "One" : "Two");
        EXPECT_EQ(back.Operation(), NOperation::eNone);
    }
    // A killed child may have left a temporary, and this save has to clear it away.
    one.SaveDataFile(path);
    // The listing hides temporaries: the directory itself is read.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_directory.Path().c_str()), ::closedir);
    ASSERT_TRUE(dir);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            EXPECT_EQ(name, "run");
        }
    }
    for (const SDirectoryEntry& entry : m_directory.GetListing()) EXPECT_EQ(entry.m_szName, "run");
}
