/*
 * Checks that saving a file by way of a temporary and a rename leaves either the whole old file or
 * the whole new one. CFileReplacement writes the temporary in Write and puts it in place in
 * Commit; if it ends without a commit, the temporary goes. ReplaceFileWhole and
 * ReplaceFileContents do the whole save in one call. The tests make each stage fail in turn,
 * through names already in use, a size limit, a directory in the way or a killed process, and then
 * compare contents, mode and directory entries.
 */
#include "foundation/filesystem.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A directory that cannot be opened gives an empty set: the loop does not start, and unique_ptr
// does not call closedir for a null pointer.
std::set<std::string> Entries(const std::string& directory)
{
    std::set<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    return names;
}

// Reads the entry itself and not the target of a link. A missing entry gives 0, which matches none
// of the modes expected here.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The pid of a process that has ended and been reaped.
pid_t EndedProcess()
{
    // The child leaves through _exit so that it does not flush buffers or run exit handlers copied
    // from the test. The wait is needed because a child that is not reaped still holds its pid and
    // would look alive.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Gives each test an empty directory inside the sandbox, with the path of the file to be replaced
// in m_szPath.
class FileReplacementTest : public SandboxTest {
protected:
    void SetUp() override
    {
        m_szDirectory = m_sandbox.Real("/var/opt/lib/replaced");
        // mkdir makes one level at a time, so the parents have to come first.
        ASSERT_EQ(0, ::mkdir(m_sandbox.Real("/var").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir(m_sandbox.Real("/var/opt").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir(m_sandbox.Real("/var/opt/lib").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir(m_szDirectory.c_str(), 0755));
        m_szPath = m_szDirectory + "/file";
        // The umask belongs to the whole process and some cases change it, so the old value is
        // kept for TearDown.
        m_iUmask = ::umask(022);
    }
    void TearDown() override { ::umask(m_iUmask); }

    // The mode is set again after opening because open reduces it by the umask and ignores it for
    // a file that already exists.
    void WriteOld(const std::string& text, mode_t mode = 0644) const
    {
        const int fd = ::open(m_szPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteDescriptor(fd, text.data(), text.size()));
        ::fchmod(fd, mode);
        ::close(fd);
    }

    std::string m_szDirectory;
    std::string m_szPath;
    mode_t m_iUmask = 022;
};

// A name stands alone in the directory, while a suffix is added to the target's name: " saving."
// with the process id gives " saving.<pid>", and ".partial-2" without it gives "file.partial-2".
SReplacementOptions Options(const char* name, const char* suffix, bool pid, mode_t mode,
                            SReplacementOptions::EMode how, bool removeAbandoned = false)
{
    SReplacementOptions options;
    options.m_szTemporaryName = name;
    options.m_szTemporarySuffix = suffix;
    options.m_fProcessId = pid;
    options.m_iMode = mode;
    options.m_eMode = how;
    options.m_fRemoveAbandoned = removeAbandoned;
    return options;
}

using EMode = SReplacementOptions::EMode;

void WriteRealFile(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed ASSERT returns from this helper only; the calling test records the failure and runs
    // on.
    ASSERT_GE(fd, 0) << path;
    ASSERT_TRUE(WriteDescriptor(fd, text.data(), text.size()));
    ::close(fd);
}

// One way of saving, with the state of the directory before it and the result expected after it.
// An empty m_fnPrepare means that the directory holds just the old file.
struct SReplacementCase {
    const char* m_szName;
    SReplacementOptions m_options;
    // Done to the directory before the save; the old file is "old", mode 0600, the umask 022.
    std::function<void(const std::string& directory)> m_fnPrepare;
    bool m_fSaved;
    mode_t m_iExpectedMode;
    // What is left in the directory besides the file.
    std::set<std::string> m_asLeft;
};

TEST_F(FileReplacementTest, EachWayOfSavingEndsWithTheOldFileOrTheNewOneAndNoTemporary)
{
    // The saver runs in this same process, so names built with this pid are exactly the ones it
    // will want for its temporary.
    const std::string pid = std::to_string(::getpid());
    const std::string victim = m_sandbox.Real("/victim");
    // The modes follow from the umask: 0666 under 077 is created as 0600, while the exact mode
    // stays 0666. Keeping the old mode gives 0600 although 0644 is asked for. Among the leftovers,
    // process 1 is alive and "x1" is not a process id, so both stay. The suffix "/missing" asks
    // for an entry below "file", which is no directory, so the temporary cannot be opened.
    const SReplacementCase cases[] = {
        {"temporary by name, creation mode", Options(" saving.", "", true, 0644, EMode::eCreation), {},
         true, 0644, {}},
        {"temporary by suffix", Options("", ".partial-3", false, 0644, EMode::eCreation), {}, true, 0644,
         {}},
        {"old file's mode kept", Options("", ".new", true, 0644, EMode::eKeepOld), {}, true, 0600, {}},
        {"exact mode over the umask", Options("", ".new", true, 0666, EMode::eExact),
         [](const std::string&) { ::umask(077); }, true, 0666, {}},
        {"creation mode under the umask", Options("", ".new", true, 0666, EMode::eCreation),
         [](const std::string&) { ::umask(077); }, true, 0600, {}},
        // The link is taken away, never written through.
        {"link planted at the temporary's name", Options(" partial.", "", true, 0644, EMode::eCreation),
         [&](const std::string& directory) {
             ASSERT_EQ(0, ::symlink(victim.c_str(), (directory + "/ partial." + pid).c_str()));
         },
         true, 0644, {}},
        {"link planted at the suffixed name", Options("", ".partial-2", false, 0644, EMode::eCreation),
         [&](const std::string& directory) {
             ASSERT_EQ(0, ::symlink(victim.c_str(), (directory + "/file.partial-2").c_str()));
         },
         true, 0644, {}},
        {"longer leftover of the same name", Options(" saving.", "", true, 0644, EMode::eCreation),
         [&](const std::string& directory) {
             WriteRealFile(directory + "/ saving." + pid, "a longer leftover than the new contents");
         },
         true, 0644, {}},
        // An ended process's temporary goes, a living one's stays.
        {"leftovers of ended processes removed", Options(" saving.", "", true, 0644, EMode::eCreation, true),
         [](const std::string& directory) {
             WriteRealFile(directory + "/ saving." + std::to_string(EndedProcess()), "x");
             WriteRealFile(directory + "/ saving.1", "x");
             WriteRealFile(directory + "/ saving.x1", "x");
         },
         true, 0644, {" saving.1", " saving.x1"}},
        {"leftovers kept without the option", Options(" saving.", "", true, 0644, EMode::eCreation),
         [](const std::string& directory) { WriteRealFile(directory + "/ saving.999999999", "x"); }, true,
         0644, {" saving.999999999"}},
        // No room for the temporary: the old file stays.
        {"temporary cannot be made", Options("", "/missing", false, 0644, EMode::eCreation), {}, false,
         0600, {}},
    };
    for (const SReplacementCase& test : cases) {
        SCOPED_TRACE(test.m_szName);
        ::umask(022);
        // The cases share one directory, so what the last one left must go before the next begins.
        for (const std::string& name : Entries(m_szDirectory)) RemoveTree(m_szDirectory + "/" + name);
        WriteRealFile(victim, "victim");
        // Mode 0600 differs from the 0644 that most cases ask for, so the mode afterwards tells
        // whether the old file or a new one is there.
        WriteOld("old", 0600);
        if (test.m_fnPrepare) test.m_fnPrepare(m_szDirectory);
        {
            // The inner block ends the object before the directory is looked at, so that a
            // temporary removed by its destructor is already gone.
            CFileReplacement file(m_szPath, test.m_options);
            EXPECT_EQ(file.Write("new contents") && file.Commit(), test.m_fSaved);
        }
        EXPECT_EQ(ReadRealFile(m_szPath), test.m_fSaved ? "new contents" : "old");
        EXPECT_EQ(ModeOf(m_szPath), test.m_iExpectedMode);
        // Had the save written through the link, the new contents would be in this file.
        EXPECT_EQ(ReadRealFile(victim), "victim");
        std::set<std::string> left = Entries(m_szDirectory);
        left.erase("file");
        EXPECT_EQ(left, test.m_asLeft);
    }
}

// A directory in the file's place: the rename fails, nothing else changes.
TEST_F(FileReplacementTest, FailedRenameLeavesTheOldEntryAndNoTemporary)
{
    // A file cannot be renamed over a directory, so Write succeeds in its temporary and the
    // failure comes in Commit alone.
    ASSERT_EQ(0, ::mkdir(m_szPath.c_str(), 0700));
    WriteRealFile(m_szPath + "/inside", "old");
    CFileReplacement file(m_szPath, Options(" saving.", "", true, 0644, EMode::eCreation));
    EXPECT_TRUE(file.Write("new contents"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadRealFile(m_szPath + "/inside"), "old");
    EXPECT_EQ(Entries(m_szDirectory), std::set<std::string>{"file"});
    // A second call must not report success either, now that the temporary is gone.
    EXPECT_FALSE(file.Commit());
}

// The file-size limit stops the write half way: the old file stays whole, the part goes.
TEST_F(FileReplacementTest, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    WriteOld("old");
    rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the saver can handle.
    const sighandler_t handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered: a process may raise that again up to the hard limit without
    // special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    // The 10000 bytes exceed the limit of 4096, so the file can be written in part at most. The
    // result is kept and checked after the limit and the signal handler are back.
    const bool written = ReplaceFileWhole(m_szPath, std::string(10000, 'n'),
                                          Options("", ".new", true, 0644, EMode::eKeepOld));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadRealFile(m_szPath), "old");
    EXPECT_EQ(Entries(m_szDirectory), std::set<std::string>{"file"});
}

// Written but never committed: the object's end takes the temporary away.
TEST_F(FileReplacementTest, UncommittedReplacementIsDiscarded)
{
    WriteOld("old");
    {
        CFileReplacement file(m_szPath, Options("", ".new", true, 0644, EMode::eKeepOld));
        ASSERT_TRUE(file.Write("new contents"));
        // The old file and the temporary stand side by side until the commit.
        EXPECT_EQ(Entries(m_szDirectory).size(), 2u);
    }
    EXPECT_EQ(ReadRealFile(m_szPath), "old");
    EXPECT_EQ(Entries(m_szDirectory), std::set<std::string>{"file"});
}

// A power cut between the write and the commit, as a killed saver: the old file stays whole,
// and the next save takes the dead saver's temporary away.
TEST_F(FileReplacementTest, SaverKilledBeforeTheCommitLeavesTheOldFileForTheNextSave)
{
    WriteOld("old");
    const SReplacementOptions options = Options(" saving.", "", true, 0644, EMode::eCreation, true);
    // The pipe tells the parent that the temporary has been written. Without it the kill could
    // come before there was anything to leave behind.
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFileReplacement file(m_szPath, options);
        const char result = file.Write("cut short") ? 'w' : 'f';
        (void)!::write(ready[1], &result, 1);
        // The child never leaves this block, so the destructor cannot tidy up, and SIGKILL gives
        // it no chance to do so later.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char result = 0;
    // The parent has closed its own writing end, so a child that dies early gives end of file here
    // and a failed check, not an endless wait.
    ASSERT_EQ(1, ::read(ready[0], &result, 1));
    ::close(ready[0]);
    ASSERT_EQ(result, 'w');
    ::kill(child, SIGKILL);
    // The child must be reaped before the next save: until then its pid is still taken, and its
    // temporary would not count as abandoned.
    ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
    const std::string leftover = " saving." + std::to_string(child);
    EXPECT_EQ(Entries(m_szDirectory), (std::set<std::string>{"file", leftover}));
    EXPECT_EQ(ReadRealFile(m_szPath), "old");
    // This saver has another pid, so its own temporary has another name. The child's goes because
    // the options ask for abandoned ones to be removed.
    ASSERT_TRUE(ReplaceFileWhole(m_szPath, "new contents", options));
    EXPECT_EQ(ReadRealFile(m_szPath), "new contents");
    EXPECT_EQ(Entries(m_szDirectory), std::set<std::string>{"file"});
}

// Data files: a link planted where the temporary goes is not written through, two savers
// never share a temporary, and a dead saver's temporary goes with the next save.
TEST_F(FileReplacementTest, DataFileSavesNeitherFollowLinksNorShareTemporaries)
{
    const CDataDirectory directory("8537", "12345");
    const std::string path = directory.PathTo("run");
    const std::string victim = m_sandbox.Real("/victim");
    WriteRealFile(victim, "victim");
    // The very name that the save below uses for its temporary, here already taken by a link to
    // the victim.
    const std::string own = directory.Path() + "/" + cszPartialFileName + std::to_string(::getpid());
    ASSERT_EQ(0, ::symlink(victim.c_str(), own.c_str()));
    const std::string dead = directory.Path() + "/" + cszPartialFileName + std::to_string(EndedProcess());
    WriteRealFile(dead, "half a set");
    // Before the process id was in the name.
    WriteRealFile(directory.Path() + "/ partial", "half a set");
    ASSERT_TRUE(ReplaceFileContents(path, "a set"));
    EXPECT_EQ(ReadRealFile(path), "a set");
    EXPECT_EQ(ReadRealFile(victim), "victim");
    // The old name without a process id cannot be assigned to a dead saver, so it stays on disk.
    // The listing must still leave it out, as the single entry below shows.
    EXPECT_EQ(Entries(directory.Path()), (std::set<std::string>{"run", " partial"}));
    ASSERT_EQ(directory.GetListing().size(), 1u);
    EXPECT_EQ(directory.GetListing()[0].m_szName, "run");
}

}  // namespace
