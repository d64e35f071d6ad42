// The simulator's files are written on a thread of their own: the line keeps its timing while the
// file system stalls, a queued replacement gives way to a newer one, lines queued keep to their
// file's bound, and every file is written by the time the simulator ends.
//
// A stall is a FIFO at the path to be written: whoever opens it to write waits there until a
// reader comes.
#include "sim/sim_file_writer.h"

#include "platform/platform.h"
#include "sim/simulator.h"
#include "support/chain_process.h"
#include "support/sandbox.h"
#include "support/sim_chain.h"
#include "support/sim_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// FIFOs in the way of the writes; the readers, once released, stay open until the end, so that
// no write into them finds its reader gone.
class CStalls {
public:
    explicit CStalls(std::vector<std::string> paths)
        : m_aszPaths(std::move(paths)), m_aiFds(m_aszPaths.size(), -1), m_aszTaken(m_aszPaths.size())
    {
    }
    ~CStalls()
    {
        for (int fd : m_aiFds) {
            if (fd >= 0) ::close(fd);
        }
    }
    CStalls(const CStalls&) = delete;
    CStalls& operator=(const CStalls&) = delete;

    // A file there is one being written: it is renamed away in a moment.
    bool Make() const
    {
        for (const std::string& path : m_aszPaths) {
            if (!WaitUntil([&] { return ::mkfifo(path.c_str(), 0644) == 0 || errno != EEXIST; })) return false;
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
        }
        return true;
    }
    // The readers come: the writes waiting at the FIFOs go on.
    void Release()
    {
        for (std::size_t i = 0; i < m_aszPaths.size(); ++i) {
            if (m_aiFds[i] < 0) m_aiFds[i] = ::open(m_aszPaths[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    // What was written into the FIFO so far (after Release).
    std::string Taken(std::size_t i)
    {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; m_aiFds[i] >= 0 && (n = ::read(m_aiFds[i], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return m_aszTaken[i] += bytes;
    }

private:
    std::vector<std::string> m_aszPaths;
    std::vector<int> m_aiFds;
    std::vector<std::string> m_aszTaken;
};

// Declared after the simulator, so that its end finds the stalls released whatever the test did
// (unless they are left to another thread).
struct SReleaseFirst {
    CStalls& m_rStalls;
    bool m_fLeft = false;
    ~SReleaseFirst()
    {
        if (!m_fLeft) m_rStalls.Release();
    }
};

// Holds the writer's thread inside a write of its own: a replacement bigger than a FIFO holds,
// whose reader takes nothing until Finish.
class CBusyWriter {
public:
    static constexpr std::size_t cuiSize = 1 << 20;

    CBusyWriter(CSimFileWriter& writer, const std::string& path)
    {
        if (::mkfifo((path + ".new").c_str(), 0644) != 0) return;
        m_iFd = ::open((path + ".new").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_iFd < 0) return;
        writer.Replace(path, std::string(cuiSize, 'x'));
        // Its first bytes in the FIFO: the thread has taken what was queued and is writing.
        pollfd p{m_iFd, POLLIN, 0};
        m_fBusy = ::poll(&p, 1, 60000) == 1 && (p.revents & POLLIN);
    }
    ~CBusyWriter()
    {
        Finish();
        if (m_iFd >= 0) ::close(m_iFd);
    }
    CBusyWriter(const CBusyWriter&) = delete;
    CBusyWriter& operator=(const CBusyWriter&) = delete;

    bool IsBusy() const { return m_fBusy; }
    // Takes the write to its end; true when it came whole.
    bool Finish()
    {
        char buffer[65536];
        while (m_iFd >= 0) {
            const ssize_t n = ::read(m_iFd, buffer, sizeof buffer);
            if (n == 0) break;  // the writer closed it
            if (n > 0) {
                m_uiRead += static_cast<std::size_t>(n);
                continue;
            }
            if (errno != EAGAIN && errno != EINTR) break;
            pollfd p{m_iFd, POLLIN, 0};
            if (::poll(&p, 1, 60000) != 1) break;
        }
        return m_uiRead == cuiSize;
    }

private:
    int m_iFd = -1;
    bool m_fBusy = false;
    std::size_t m_uiRead = 0;
};

void SendControl(const std::string& line)
{
    const int fd = ::open(SimControlPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string text = line + "\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

}  // namespace

TEST(SimFileWriterTest, TheLineKeepsItsTimingWhileTheFilesStall)
{
    CSandbox sandbox;
    CStalls stalls({sandbox.Real("/sim8537/state.new"), sandbox.Real("/sim8537/unit_0.new"),
                    sandbox.Real("/sim8537/answers")});
    SSimOptions options;
    options.m_fPacing = true;
    CSimulatedChain chain({SimUnitConfig(10, "1001")}, options);
    const SReleaseFirst release{stalls};
    ASSERT_TRUE(chain.IsRunning()) << chain.Error();
    CSimTestLine line;
    ASSERT_EQ(line.Request("0GSN;"), "0GSN1001;");
    ASSERT_TRUE(stalls.Make());
    // The state, the memory and the answers change: each write waits at its stall.
    line.Write("0STL1,2;0SSN4321;");
    SendControl("sample 1 1");
    // Well past the state's next write (five a second at most), every get is answered at once.
    const auto start = std::chrono::steady_clock::now();
    int gets = 0;
    do {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(line.Request("0GSN;", 1.0), "0GSN4321;")
            << "get " << gets << " sent "
            << std::chrono::duration<double>(sent - start).count() << " s after the changes";
        ++gets;
    } while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1));
    // Each write went to its stall, and goes through once the reader came.
    stalls.Release();
    chain.FlushFiles();
    EXPECT_NE(stalls.Taken(0).find("unit 1 valves 0000 power 1 busy 2 "), std::string::npos) << stalls.Taken(0);
    EXPECT_NE(stalls.Taken(1).find("serial=4321\n"), std::string::npos) << stalls.Taken(1);
    EXPECT_EQ(stalls.Taken(2), "sample 1 1\tok\tunit 1: sample 1 cm3\n");
}

TEST(SimFileWriterTest, EveryFileIsWrittenByTheTimeTheSimulatorEnds)
{
    CSandbox sandbox;
    CStalls stalls({sandbox.Real("/sim8537/unit_0.new")});
    std::thread releaser;
    {
        CSimulatedChain chain({SimUnitConfig(10, "1001")});
        SReleaseFirst release{stalls};
        ASSERT_TRUE(chain.IsRunning()) << chain.Error();
        CSimTestLine line;
        ASSERT_EQ(line.Request("0GSN;"), "0GSN1001;");
        ASSERT_TRUE(stalls.Make());
        // The first change waits at the stall, once the writer's thread has taken it up (queued
        // with the others, it would give way to them); the others queue behind it.
        line.Write("0SSN1111;");
        ASSERT_EQ(line.Request("0GSN;"), "0GSN1111;");
        ASSERT_TRUE(WaitUntil([&] { return chain.FilesQueued() == 0; }));
        for (const std::string serial : {"2222", "3333"}) {
            line.Write("0SSN" + serial + ";");
            ASSERT_EQ(line.Request("0GSN;"), "0GSN" + serial + ";");
        }
        line.Write("0STL1,2;");
        ASSERT_EQ(line.Request("0GTL;"), "0GTL1,2;");
        SendControl("power");
        // The units start afresh: the control line was taken, and its answer queued.
        ASSERT_TRUE(WaitUntil([&] { return line.Request("0GTL;", 1.0) == "0GTL1,0;"; }, 60));
        // Released only once the simulator is ending (its devices gone): its end must wait for
        // what queued behind the stall.
        release.m_fLeft = true;
        releaser = std::thread([&stalls] {
            WaitUntil([] { return !NPlatform::DevicePresent("/dev/ttyAM1"); });
            stalls.Release();
        });
    }
    releaser.join();
    EXPECT_NE(stalls.Taken(0).find("serial="), std::string::npos) << "a memory write went to the stall";
    // Written after the stall (which was renamed into place), so no FIFO any more.
    struct stat st;
    ASSERT_EQ(::lstat(sandbox.Real("/sim8537/unit_0").c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(sandbox.ReadFile("/sim8537/unit_0").find("serial=3333\n"), std::string::npos);
    const std::vector<SSimAnswer> answers = ParseSimAnswers(sandbox.ReadFile("/sim8537/answers"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_szLine, "power");
    EXPECT_TRUE(answers[0].m_fDone);
    // A second simulator in the same sandbox starts with the memory the first one left.
    CSimulatedChain again({SimUnitConfig(10, "1001")});
    CSimTestLine line;
    EXPECT_EQ(line.Request("0GSN;"), "0GSN3333;");
}

TEST(SimFileWriterTest, AQueuedReplacementGivesWayToTheLatest)
{
    CSandbox sandbox;
    const std::string directory = sandbox.Real("/files");
    ASSERT_TRUE(NPlatform::MakeDirectories(directory));
    const std::string file = directory + "/file";
    // A FIFO with its reader where the file is written: it shows every write made there.
    CStalls seen({file + ".new"});
    ASSERT_TRUE(seen.Make());
    seen.Release();
    CSimFileWriter writer;
    CBusyWriter busy(writer, directory + "/busy");
    ASSERT_TRUE(busy.IsBusy());
    writer.Replace(file, "first");
    writer.Replace(file, "second");
    writer.Replace(file, "latest");
    ASSERT_TRUE(busy.Finish());
    writer.Flush();
    // Written once, the latest text: the older ones, still queued, never were.
    EXPECT_EQ(seen.Taken(0), "latest");
    struct stat st;
    ASSERT_EQ(::lstat((file + ".new").c_str(), &st), -1) << "renamed into place";
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SimFileWriterTest, LinesQueuedBehindAStallKeepToTheFilesBound)
{
    CSandbox sandbox;
    const std::string directory = sandbox.Real("/files");
    ASSERT_TRUE(NPlatform::MakeDirectories(directory));
    const std::string file = directory + "/lines";
    // Lines appended into a FIFO are never begun anew: it shows every line written.
    CStalls seen({file});
    ASSERT_TRUE(seen.Make());
    seen.Release();
    CSimFileWriter writer;
    CBusyWriter busy(writer, directory + "/busy");
    ASSERT_TRUE(busy.IsBusy());
    std::string newest;
    for (int i = 10; i < 40; ++i) {
        const std::string text = "line " + std::to_string(i) + "\n";
        writer.Append(file, text, 80);
        if (i >= 30) newest += text;
    }
    ASSERT_TRUE(busy.Finish());
    writer.Flush();
    // Thirty lines of eight bytes queued: the newest eighty bytes of them written, in order.
    EXPECT_EQ(seen.Taken(0), newest);
}
