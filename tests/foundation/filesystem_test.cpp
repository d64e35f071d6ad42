/*
 * Checks the directory classes against real files in a sandbox: where each directory lies, which
 * file names they accept, and how they list, number and prune their files. Building one of the
 * data, HTML, calibration or plain directory objects also creates its path. Order by age matters
 * to both RecentFilePath and DeleteOldFiles, so the fixture gives files fixed modification times.
 * The last tests follow the link that ties a unit's slot to its calibration file.
 */
#include "foundation/filesystem.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows links, so a link to a directory counts as one.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the entry itself, so a link whose target is gone still counts.
bool EntryExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The directories under the root, as fixed paths.
std::set<std::string>* g_pDirectories = nullptr;
// nftw hands its callback no pointer of the caller's, so the set and the root's length reach
// CollectDirectory through these two globals.
std::size_t g_uiRootLength = 0;

int CollectDirectory(const char* path, const struct stat*, int type, struct FTW*)
{
    // The length test leaves out the root itself; the cut then turns "<root>/var/www" into
    // "/var/www".
    if (type == FTW_D && std::string(path).size() > g_uiRootLength) {
        g_pDirectories->insert(std::string(path).substr(g_uiRootLength));
    }
    // Any other value would stop the walk.
    return 0;
}

std::set<std::string> DirectoriesUnder(const std::string& root)
{
    std::set<std::string> directories;
    // Points to a local set, so it holds for the length of the walk and is cleared before the
    // return. FTW_PHYS keeps the walk from following links out of the root.
    g_pDirectories = &directories;
    g_uiRootLength = root.size();
    ::nftw(root.c_str(), CollectDirectory, 16, FTW_PHYS);
    g_pDirectories = nullptr;
    return directories;
}

std::string DirectoryOf(const std::string& path)
{
    // Drops the last slash and what follows it, so "/a/b" gives "/a".
    return path.substr(0, path.rfind('/'));
}

class FileStoreTest : public SandboxTest {
protected:
    // A file with a modification time of its own, so that the order is known.
    static void MakeFile(const std::string& path, time_t modified, const std::string& text = "x")
    {
        // The unnamed stream is closed at the end of this statement. Were it still open at the
        // next line, its late write would replace the time set there.
        std::ofstream(path) << text;
        SetTime(path, modified);
    }
    static void SetTime(const std::string& path, time_t modified)
    {
        // Access and modification time are both set. The flag in the call below makes a link take
        // the time itself instead of passing it to its target.
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
    }
};

}  // namespace

// Blanks alone are cut: a tab stays and also protects what follows it.
TEST(TrimSpaces, RemovesOnlyOuterBlanks)
{
    EXPECT_EQ("a b", TrimSpaces("  a b  "));
    EXPECT_EQ("", TrimSpaces("   "));
    EXPECT_EQ("", TrimSpaces(""));
    EXPECT_EQ("\tx", TrimSpaces("\tx "));
    EXPECT_EQ("abc", TrimSpaces("abc"));
}

TEST_F(FileStoreTest, DirectoriesOfTheTreeAreCreatedWhereTheyBelong)
{
    // The serial number is trimmed before it becomes a directory name.
    const CDataDirectory data("8537", " 123 ");
    EXPECT_EQ(m_sandbox.Real("/var/opt/lib/8537/data/123"), data.Path());
    EXPECT_TRUE(data.Extension().empty());

    const CHTMLDirectory html("8537", "123");
    EXPECT_EQ(m_sandbox.Real("/var/www/123"), html.Path());
    EXPECT_EQ(".html", html.Extension());

    const CSetupDirectory setup("8537", " 123 ");
    // The setup directory is shared by the serial numbers: the number names a file in it and not a
    // level of its own.
    EXPECT_EQ(m_sandbox.Real("/var/opt/lib/8537/setup"), setup.Path());
    EXPECT_EQ("123", setup.SetupFileName());
    EXPECT_EQ(m_sandbox.Real("/var/opt/lib/8537/setup/common"), setup.CommonSettingsFilePath());
    EXPECT_FALSE(setup.CommonSettingsFileExists());
    m_sandbox.WriteFile("/var/opt/lib/8537/setup/common", "");
    EXPECT_TRUE(setup.CommonSettingsFileExists());

    const CCalibrationDirectory calibration("8537", 0);
    EXPECT_EQ(m_sandbox.Real("/var/opt/lib/8537/calibration"), calibration.Path());

    const CDirectory usb("/mnt/usb");
    for (const std::string& path : {data.Path(), html.Path(), calibration.Path(), usb.Path()}) {
        EXPECT_TRUE(IsDirectory(path)) << path;
    }
    // The listing opens the resolved path as it is.
    MakeFile(usb.PathTo("stick-file"), 1000);
    ASSERT_EQ(1u, usb.GetListing().size());
    EXPECT_EQ("stick-file", usb.GetListing()[0].m_szName);
}

// Uses no fixture, because each case needs a fresh sandbox of its own: directories made by an
// earlier case would otherwise appear in the set.
TEST(FileStore, BuildingADirectoryCreatesItsPathAndNothingElse)
{
    const struct {
        const char* m_szWhat;
        void (*m_pBuild)();
        std::set<std::string> m_aszDirectories;
    } cases[] = {
        {"html", [] { CHTMLDirectory("8537", "123"); }, {"/var", "/var/www", "/var/www/123"}},
        {"data",
         [] { CDataDirectory("8537", "123"); },
         {"/var", "/var/opt", "/var/opt/lib", "/var/opt/lib/8537", "/var/opt/lib/8537/data",
          "/var/opt/lib/8537/data/123"}},
        {"calibration",
         [] { CCalibrationDirectory("8537", 1); },
         {"/var", "/var/opt", "/var/opt/lib", "/var/opt/lib/8537",
          "/var/opt/lib/8537/calibration"}},
        {"plain", [] { CDirectory("/mnt/usb"); }, {"/mnt", "/mnt/usb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        const CSandbox sandbox;
        c.m_pBuild();
        EXPECT_EQ(c.m_aszDirectories, DirectoriesUnder(sandbox.Root()));
    }
}

TEST_F(FileStoreTest, CalibrationFilePathsCarryTheExtension)
{
    const CHTMLDirectory html("8537", "123");
    EXPECT_EQ(html.Path() + "/offset-calibration.html", html.OffsetCalibrationFilePath());
    EXPECT_EQ(html.Path() + "/slope-calibration.html", html.SlopeCalibrationFilePath());
    // The data directory has no extension, so the same two names come out bare here.
    const CDataDirectory data("8537", "123");
    const CAnalysisDirectory& analysis = data;
    EXPECT_EQ(data.Path() + "/offset-calibration", analysis.OffsetCalibrationFilePath());
    EXPECT_EQ(data.Path() + "/slope-calibration", analysis.SlopeCalibrationFilePath());
}

// A slash and a zero byte each become "_". The names "." and ".." are replaced dot by dot because
// they stand for directories, while "..." and ".hidden" are ordinary names and stay. Trimming
// comes first, so " .. " is caught as well.
TEST_F(FileStoreTest, NamesFromOutsideStayInsideTheirDirectory)
{
    const CDataDirectory data("8537", "123");
    const struct {
        std::string m_szName;
        std::string m_szFile;
    } cases[] = {
        {"ABC-1", "ABC-1"},
        {"  ABC  ", "ABC"},
        {"   ", ""},
        {"a/b", "a_b"},
        {"../../../etc/passwd", ".._.._.._etc_passwd"},
        {"/", "_"},
        {".", "_"},
        {"..", "__"},
        {" .. ", "__"},
        {"...", "..."},
        {".hidden", ".hidden"},
        {std::string("a\0b", 3), "a_b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const std::string path = data.PathTo(c.m_szName);
        EXPECT_EQ(data.Path() + "/" + c.m_szFile, path);
        // Whatever the name, its last slash must be the one that follows the directory's own path.
        EXPECT_EQ(data.Path(), DirectoryOf(path));
    }

    // Serial numbers name directories: they stay one level below their branch.
    EXPECT_EQ(m_sandbox.Real("/var/opt/lib/8537/data/.._.._x"), CDataDirectory("8537", "../../x").Path());
    // Without the replacement this would be /var/www itself, the parent of the reports of each
    // serial number.
    EXPECT_EQ(m_sandbox.Real("/var/www/__"), CHTMLDirectory("8537", "..").Path());
    EXPECT_FALSE(EntryExists(m_sandbox.Real("/var/opt/lib/x")));
}

TEST_F(FileStoreTest, FileExistsCountsFilesAndLinksButNotDirectories)
{
    const CDirectory dir("/mnt/usb");
    MakeFile(dir.PathTo("file"), 1000);
    ASSERT_EQ(0, ::mkdir(dir.PathTo("sub").c_str(), 0777));
    // The target is never made, which leaves a dangling link.
    ASSERT_EQ(0, ::symlink(dir.PathTo("gone").c_str(), dir.PathTo("dangling").c_str()));

    EXPECT_TRUE(dir.FileExists("file"));
    EXPECT_TRUE(dir.FileExists(" file "));
    EXPECT_FALSE(dir.FileExists("sub"));
    // The name is taken even though nothing can be read through it.
    EXPECT_TRUE(dir.FileExists("dangling"));
    EXPECT_FALSE(dir.FileExists("gone"));
}

TEST_F(FileStoreTest, RecentFilesCountFromTheNewest)
{
    const CDataDirectory data("8537", "123");
    // An empty directory has no newest file and gives an empty path.
    EXPECT_EQ("", data.RecentFilePath(0));

    MakeFile(data.PathTo("old"), 1000);
    MakeFile(data.PathTo("offset-calibration"), 3000);
    MakeFile(data.PathTo("middle"), 2000);
    ASSERT_EQ(0, ::mkdir(data.PathTo("sub").c_str(), 0777));
    // Set to 500 so that the subdirectory comes last; left alone it would have the present time
    // and come first.
    SetTime(data.PathTo("sub"), 500);
    // A dangling link has the time of the link itself.
    ASSERT_EQ(0, ::symlink(data.PathTo("gone").c_str(), data.PathTo("link").c_str()));
    SetTime(data.PathTo("link"), 4000);

    EXPECT_EQ(5u, data.GetListing().size());
    EXPECT_EQ(data.PathTo("link"), data.RecentFilePath(0));
    // A negative index counts as 0, the newest entry.
    EXPECT_EQ(data.PathTo("link"), data.RecentFilePath(-3));
    EXPECT_EQ(data.PathTo("offset-calibration"), data.RecentFilePath(1));
    EXPECT_EQ(data.PathTo("middle"), data.RecentFilePath(2));
    EXPECT_EQ(data.PathTo("old"), data.RecentFilePath(3));
    EXPECT_EQ(data.PathTo("sub"), data.RecentFilePath(4));
    // Five entries take the indices 0 to 4, so 5 lies past the end.
    EXPECT_EQ("", data.RecentFilePath(5));

    // The data file listing leaves out the directory's own calibration files only.
    EXPECT_EQ(4u, data.GetDataFileListing().size());
}

TEST_F(FileStoreTest, UniqueNamesCountOnFromTwo)
{
    const CHTMLDirectory html("8537", "123");
    EXPECT_EQ(html.PathTo("ABC.html"), html.MakeUniqueFilePath(" ABC "));
    MakeFile(html.PathTo("ABC.html"), 1000);
    EXPECT_EQ(html.PathTo("ABC-2.html"), html.MakeUniqueFilePath("ABC"));
    MakeFile(html.PathTo("ABC-2.html"), 1000);
    EXPECT_EQ(html.PathTo("ABC-3.html"), html.MakeUniqueFilePath("ABC"));

    // A name that is empty after trimming is replaced by "untitled".
    EXPECT_EQ(html.PathTo("untitled.html"), html.MakeUniqueFilePath("   "));
    // A subdirectory of the name does not take it.
    ASSERT_EQ(0, ::mkdir(html.PathTo("XYZ.html").c_str(), 0777));
    EXPECT_EQ(html.PathTo("XYZ.html"), html.MakeUniqueFilePath("XYZ"));

    // A sample identification never leads out of the directory, nor onto the directory itself.
    const CDataDirectory data("8537", "123");
    EXPECT_EQ(data.Path() + "/.._x", data.MakeUniqueFilePath("../x"));
    EXPECT_EQ(data.Path() + "/__", data.MakeUniqueFilePath(".."));
    MakeFile(data.Path() + "/__", 1000);
    // The number is added before the name is cleaned: ".." alone becomes "__", but "..-2" is an
    // ordinary name and keeps its dots.
    const std::string second = data.MakeUniqueFilePath("..");
    EXPECT_EQ(data.Path() + "/..-2", second);
    EXPECT_EQ(data.Path(), DirectoryOf(second));
}

TEST_F(FileStoreTest, PruningKeepsNewestReportsAndBothCalibrationReports)
{
    CHTMLDirectory html("8537", "123");
    for (int i = 1; i <= 8; ++i) {
        // R1 is the oldest report and R8 the newest.
        MakeFile(html.PathTo("R" + std::to_string(i) + ".html"), 1000 + i);
    }
    // Older than the numbered reports, so pruning by age alone would take these two first.
    MakeFile(html.OffsetCalibrationFilePath(), 10);
    MakeFile(html.SlopeCalibrationFilePath(), 20);
    // Without the extension it is a report like any other in this directory.
    MakeFile(html.PathTo("offset-calibration"), 5);

    // A negative count falls back to five. Nine entries are open to pruning, so the four oldest
    // go: the bare offset-calibration, R1, R2 and R3. R4 to R8 and the two calibration reports
    // make seven.
    html.DeleteOldFiles(-1);
    EXPECT_EQ(7u, html.GetListing().size());
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "R" + std::to_string(i) + ".html";
        EXPECT_EQ(i > 3, html.FileExists(name)) << name;
    }
    EXPECT_FALSE(html.FileExists("offset-calibration"));
    EXPECT_TRUE(html.FileExists("offset-calibration.html"));
    EXPECT_TRUE(html.FileExists("slope-calibration.html"));
}

// Five entries with two to keep means three to handle, oldest first: a, sub and b. The
// subdirectory cannot be deleted but uses up its turn; if it did not, c would go in its place.
TEST_F(FileStoreTest, PruningCountsAnUndeletableEntryAsHandled)
{
    CDataDirectory data("8537", "123");
    MakeFile(data.PathTo("a"), 100);
    ASSERT_EQ(0, ::mkdir(data.PathTo("sub").c_str(), 0777));
    SetTime(data.PathTo("sub"), 200);
    MakeFile(data.PathTo("b"), 300);
    MakeFile(data.PathTo("c"), 400);
    MakeFile(data.PathTo("d"), 500);
    MakeFile(data.PathTo("slope-calibration"), 1);

    data.DeleteOldFiles(2);
    EXPECT_FALSE(data.FileExists("a"));
    EXPECT_TRUE(IsDirectory(data.PathTo("sub")));
    EXPECT_FALSE(data.FileExists("b"));
    EXPECT_TRUE(data.FileExists("c"));
    EXPECT_TRUE(data.FileExists("d"));
    EXPECT_TRUE(data.FileExists("slope-calibration"));

    // Zero is taken as it stands and keeps no ordinary file, unlike a negative count. The
    // calibration file is still exempt.
    data.DeleteOldFiles(0);
    EXPECT_FALSE(data.FileExists("c"));
    EXPECT_FALSE(data.FileExists("d"));
    EXPECT_TRUE(data.FileExists("slope-calibration"));
}

TEST_F(FileStoreTest, UnitLinkFollowsTheCalibrationFileOfItsSlot)
{
    CCalibrationDirectory calibration("8537", 2);
    // The slot number given to the constructor makes the name of the link.
    const std::string link = calibration.PathTo("unit_2");
    EXPECT_EQ("", calibration.GetUnitLinkTarget());
    EXPECT_FALSE(calibration.UnitLinkExists());

    // There is no calibration file S100 yet, so no link may be made that would point at nothing.
    EXPECT_FALSE(calibration.UpdateUnitLink("S100"));
    EXPECT_FALSE(EntryExists(link));

    MakeFile(calibration.PathTo("S100"), 1000, "first");
    MakeFile(calibration.PathTo("S200"), 1000, "second");
    EXPECT_TRUE(calibration.UpdateUnitLink(" S100 "));
    EXPECT_TRUE(calibration.UnitLinkExists());
    EXPECT_EQ(calibration.PathTo("S100"), calibration.GetUnitLinkTarget());
    EXPECT_EQ("first", ReadRealFile(link));
    // Setting the same target again succeeds although the link is already there.
    EXPECT_TRUE(calibration.UpdateUnitLink("S100"));

    // The link is moved to the new file; reading through it shows which one it reaches.
    EXPECT_TRUE(calibration.UpdateUnitLink("S200"));
    EXPECT_EQ("second", ReadRealFile(link));
    // A file that is not there leaves the link alone.
    EXPECT_FALSE(calibration.UpdateUnitLink("S999"));
    EXPECT_EQ(calibration.PathTo("S200"), calibration.GetUnitLinkTarget());

    // The calibration file went: the next look removes the stale link.
    ASSERT_EQ(0, ::unlink(calibration.PathTo("S200").c_str()));
    // This question has a side effect: it removes a link whose target is gone, so a caller must
    // not expect the link to survive a false answer.
    EXPECT_FALSE(calibration.UnitLinkExists());
    EXPECT_FALSE(EntryExists(link));
}

TEST_F(FileStoreTest, UnitLinkWithoutDirectoryInItsTargetIsStale)
{
    CCalibrationDirectory calibration("8537", 1);
    MakeFile(calibration.PathTo("S100"), 1000);
    const std::string link = calibration.PathTo("unit_1");
    // The system resolves this relative target to the S100 beside the link, so the file is
    // reachable. UnitLinkExists still rejects the link because its text names no directory, and
    // removes it.
    ASSERT_EQ(0, ::symlink("S100", link.c_str()));
    EXPECT_EQ("S100", calibration.GetUnitLinkTarget());
    EXPECT_FALSE(calibration.UnitLinkExists());
    EXPECT_FALSE(EntryExists(link));
}
