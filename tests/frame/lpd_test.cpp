/*
 * These tests follow print jobs from the text streamed into a CPrinter or CSerialTransmit to the
 * lpr command that hands the temporary file to its queue. Commands and jobs are recorded by the
 * sandbox, so the tests compare arguments, contents and the files left behind. A job's file name
 * is built from the process id and the static counter CLPD::s_iFile, which the spooling fixture
 * sets to 0 so that names can be predicted. Further fixtures check the symbolic link that selects
 * the printer driver, and how each device's presence is determined.
 */
#include "frame/lpd.h"
#include "frame/printer.h"
#include "frame/serial_transmit.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/child_process.h"
#include "support/directory_entries.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using NPlatform::Host::RecordedPrintJobs;

std::string JobName(int number)
{
    // For process 1234 the first file is "1234-0". The process id keeps two processes apart even
    // when their counters are equal.
    return std::to_string(::getpid()) + "-" + std::to_string(number);
}

int LprCalls()
{
    int calls = 0;
    // Adds 1 for each command whose program is lpr, as the comparison yields 0 or 1; other
    // recorded commands do not count.
    for (const auto& r : NPlatform::Host::RecordedCommands()) calls += r.m_aszArgv.at(0) == "/usr/bin/lpr";
    return calls;
}

class Spooling : public SandboxTest {
protected:
    void SetUp() override { CLPD::s_iFile = 0; }

    // Fills a queue directory to that many entries, "." and ".." counted.
    void FillQueue(const std::string& queue, int entries)
    {
        // Two entries are already there as "." and "..", so 85 asks for 83 files, cf0 to cf82. A
        // later call with a larger number writes the same names again and adds only the
        // difference.
        for (int i = 0; i < entries - 2; ++i) m_sandbox.WriteFile(queue + "/cf" + std::to_string(i), "");
    }
};

struct SJobKind {
    const char* m_szName;
    // Makes a fresh job each time, so that the object's lifetime lies within the test that calls
    // it.
    std::function<std::unique_ptr<CLPD>()> m_fnMake;
    const char* m_szQueue;
    const char* m_szQueueDirectory;
};

const SJobKind s_aKinds[] = {
    {"Printer", [] { return std::make_unique<CPrinter>(); }, "Print", "/var/spool/lpd/lp"},
    {"SerialTransmit", [] { return std::make_unique<CSerialTransmit>(); }, "Serial_Transmission",
     "/var/spool/lpd/serial"},
};

class SpoolingKinds : public Spooling, public ::testing::WithParamInterface<SJobKind> {};

TEST_P(SpoolingKinds, AJobReachesItsQueueByteForByteAndLeavesNoFile)
{
    const SJobKind& kind = GetParam();
    // The literal is split after \xB0 because the following C is a hexadecimal digit and would
    // become part of the escape. Line ends, control characters and a byte above 0x7F show that the
    // text is passed on unconverted.
    const std::string text = std::string("Sample  \xB0" "C\r\nline two\r\n\x01\x7F\xFF", 24) + "end";
    {
        // The block ends the job before the directories are checked: a successful Spool leaves a
        // fresh empty file ready for the next text, and the destructor removes it.
        std::unique_ptr<CLPD> job = kind.m_fnMake();
        EXPECT_EQ(kind.m_szQueueDirectory, std::string(job->GetQueueDirectory()));
        job->OutputStream() << text;
        ASSERT_TRUE(job->Spool());
        EXPECT_EQ(CLPD::eSpoolDone, job->GetSpoolResult());
    }
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(kind.m_szQueue, jobs[0].m_szQueue);
    // With -r, lpr removes the file after taking it over, so nothing has to delete a spooled file
    // later.
    EXPECT_EQ((std::vector<std::string>{"-r", std::string("-P") + kind.m_szQueue}), jobs[0].m_aszOptions);
    EXPECT_EQ(NPlatform::Path("/tmp/lpd/" + JobName(0)), jobs[0].m_szPath);
    EXPECT_EQ(text, jobs[0].m_szContent);
    // lpr is run by an argument vector: the path is one argument, whatever it holds.
    const auto commands = NPlatform::Host::RecordedCommands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ((std::vector<std::string>{"/usr/bin/lpr", "-r", std::string("-P") + kind.m_szQueue,
                                        jobs[0].m_szPath}),
              commands[0].m_aszArgv);
    EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
    EXPECT_TRUE(DirectoryEntries(kind.m_szQueueDirectory).empty());
}

// The kind's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, SpoolingKinds, ::testing::ValuesIn(s_aKinds),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(Spooling, OneObjectRunsJobsInTurnAndCancelDropsTheEarlierText)
{
    CPrinter job;
    job.OutputStream() << "first";
    ASSERT_TRUE(job.Spool());
    job.OutputStream() << "second";
    ASSERT_TRUE(job.Spool());
    job.OutputStream() << "dropped";
    // Cancel removes file 2 with its text and opens file 3. The texts thus use files 0 to 3, and
    // the last Spool opens file 4, the one found at the end.
    job.Cancel();
    job.OutputStream() << "third";
    ASSERT_TRUE(job.Spool());

    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(3u, jobs.size());
    EXPECT_EQ("first", jobs[0].m_szContent);
    EXPECT_EQ("second", jobs[1].m_szContent);
    EXPECT_EQ("third", jobs[2].m_szContent);
    // The cancelled file is gone; only the fresh, empty one is there.
    EXPECT_EQ((std::set<std::string>{JobName(4)}), DirectoryEntries("/tmp/lpd"));
}

TEST_F(Spooling, AJobNotSpooledLeavesNoFile)
{
    {
        CSerialTransmit job;
        job.OutputStream() << "never sent";
        // The file exists before any Spool, so an abandoned job has something to clean up; the
        // destructor does that without calling lpr.
        EXPECT_EQ((std::set<std::string>{JobName(0)}), DirectoryEntries("/tmp/lpd"));
    }
    EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
    EXPECT_EQ(0, LprCalls());
}

TEST_F(Spooling, FileNumbersRunFrom0To99AndAgain)
{
    CPrinter job;
    // One job more than there are numbers: job 99 has the last one, and job 100 takes number 0
    // again. That name is free by then, because the first file went with its job.
    for (int i = 0; i < 101; ++i) {
        job.OutputStream() << i;
        ASSERT_TRUE(job.Spool()) << i;
    }
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(101u, jobs.size());
    std::set<std::string> paths;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(NPlatform::Path("/tmp/lpd/" + JobName(i)), jobs[i].m_szPath);
        EXPECT_EQ(std::to_string(i), jobs[i].m_szContent);
        paths.insert(jobs[i].m_szPath);
    }
    EXPECT_EQ(100u, paths.size());
    EXPECT_EQ(jobs[0].m_szPath, jobs[100].m_szPath);
}

TEST_F(Spooling, TwoProcessesSpoolingAtOnceKeepTheirOwnFiles)
{
    // Each child makes its file, then both wait until both files exist before they spool.
    int ready[2], go[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(go));
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok;
            {
                // The job lives in an inner block because _exit runs no destructors: its leftover
                // file has to be removed before the child leaves. _exit also keeps the child out
                // of the rest of the test run.
                CPrinter job;
                job.OutputStream() << "job of child " << c;
                char byte = 'r';
                ok = ::write(ready[1], &byte, 1) == 1 && ::read(go[0], &byte, 1) == 1;
                ok = ok && job.Spool();
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    char bytes[2];
    // Two reads of one byte each, since a single read for two could return after the first child
    // alone had reported.
    ASSERT_EQ(1, ::read(ready[0], bytes, 1));
    ASSERT_EQ(1, ::read(ready[0], bytes + 1, 1));
    EXPECT_EQ(2u, DirectoryEntries("/tmp/lpd").size());
    // One byte for each child; each reads exactly one and goes on to spool.
    ASSERT_EQ(2, ::write(go[1], "gg", 2));
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(2u, jobs.size());
    EXPECT_NE(jobs[0].m_szPath, jobs[1].m_szPath);
    std::set<std::string> texts{jobs[0].m_szContent, jobs[1].m_szContent};
    // Compared as a set, as either child may spool first.
    EXPECT_EQ((std::set<std::string>{"job of child 0", "job of child 1"}), texts);
    EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
}

TEST_F(Spooling, AQueueIsFullFrom85EntriesAndAFullQueueRunsNoLpr)
{
    CPrinter printer;
    EXPECT_FALSE(printer.QueueFull());  // no queue directory
    // 84 entries is the largest number still accepted; the next step, 85, is refused.
    FillQueue("/var/spool/lpd/lp", 84);
    EXPECT_FALSE(printer.QueueFull());
    FillQueue("/var/spool/lpd/lp", 85);
    EXPECT_TRUE(printer.QueueFull());
    printer.OutputStream() << "report";
    EXPECT_FALSE(printer.Spool());
    EXPECT_EQ(CLPD::eSpoolQueueFull, printer.GetSpoolResult());
    EXPECT_EQ(0, LprCalls());
    // The refused file stays until the object goes, then nothing is left.
    EXPECT_EQ((std::set<std::string>{JobName(0)}), DirectoryEntries("/tmp/lpd"));
    // Cancel replaces the refused file, number 0, with a new one, number 1. RemoveTemporaryFile
    // then removes that one without opening another.
    printer.Cancel();
    EXPECT_EQ((std::set<std::string>{JobName(1)}), DirectoryEntries("/tmp/lpd"));
    printer.RemoveTemporaryFile();
    EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
    // Each queue counts its own directory.
    EXPECT_FALSE(CSerialTransmit().QueueFull());
}

TEST_F(Spooling, AFailingLprIsToldApartAndItsFileIsDroppedWithTheObject)
{
    for (int status : {1, -1}) {  // lpr exiting 1, lpr not run
        SCOPED_TRACE(status);
        NPlatform::Host::SetCommandStatus("lpr", status);
        {
            CSerialTransmit job;
            job.OutputStream() << "record";
            EXPECT_FALSE(job.Spool());
            EXPECT_EQ(CLPD::eSpoolCommandFailed, job.GetSpoolResult());
            // The failed command has not taken the file, so it is still there while the object
            // lives. The count is checked instead of the name because the file number goes on from
            // one round to the next.
            EXPECT_EQ(1u, DirectoryEntries("/tmp/lpd").size());
        }
        EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
        EXPECT_TRUE(RecordedPrintJobs().empty());
    }
}

TEST_F(Spooling, AFileWhereTheTemporaryDirectoryGoesGivesNoFile)
{
    // A plain file takes the directory's place, so no job file can be created below it. The stream
    // is in a failed state from the start and drops what is written; Spool is where the caller
    // learns of it.
    m_sandbox.WriteFile("/tmp/lpd", "not a directory");
    CPrinter job;
    EXPECT_FALSE(job.OutputStream().good());
    job.OutputStream() << "lost";
    EXPECT_FALSE(job.Spool());
    EXPECT_EQ(CLPD::eSpoolNoFile, job.GetSpoolResult());
    EXPECT_EQ(0, LprCalls());
    // The obstacle itself must be neither removed nor overwritten.
    EXPECT_EQ("not a directory", m_sandbox.ReadFile("/tmp/lpd"));
}

TEST_F(Spooling, AWriteCutShortByAFileSizeLimitIsReportedAndNotSpooled)
{
    // Beyond the stream's buffer (fails while writing) and within it (fails at the last flush).
    for (std::size_t size : {std::size_t{20000}, std::size_t{3000}}) {
        SCOPED_TRACE(size);
        const int result = RunWithFileSizeLimit(1000, [&] {
            CPrinter job;
            job.OutputStream() << std::string(size, 'x');
            // The return codes tell which step went wrong: 1 if the cut job was spooled, 2 if the
            // wrong result was given, 3 if a second attempt did not fail in the same way.
            if (job.Spool()) return 1;
            if (job.GetSpoolResult() != CLPD::eSpoolWriteFailed) return 2;
            // Still failed when asked again: the cut file is never handed over.
            if (job.Spool() || job.GetSpoolResult() != CLPD::eSpoolWriteFailed) return 3;
            return 0;
        });
        EXPECT_EQ(0, result);
        EXPECT_EQ(0, LprCalls());
        EXPECT_TRUE(DirectoryEntries("/tmp/lpd").empty());
    }
}

TEST_F(Spooling, ALinkPlantedAtTheNextNameIsNotWrittenThrough)
{
    m_sandbox.WriteFile("/var/opt/lib/victim", "precious");
    // Creates the temporary directory, so that the link can be placed in it before the job exists.
    m_sandbox.WriteFile("/tmp/lpd/.keep", "");
    // Fixes the next file number, which makes the name the job will try first the one that the
    // link occupies.
    CLPD::s_iFile = 7;
    ASSERT_EQ(0, ::symlink(NPlatform::Path("/var/opt/lib/victim").c_str(),
                           NPlatform::Path("/tmp/lpd/" + JobName(7)).c_str()));
    CPrinter job;
    job.OutputStream() << "the job";
    ASSERT_TRUE(job.Spool());
    // A file opened through the link would have put the job's text here. The job must still
    // succeed with its own text.
    EXPECT_EQ("precious", m_sandbox.ReadFile("/var/opt/lib/victim"));
    const auto jobs = RecordedPrintJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ("the job", jobs[0].m_szContent);
}

class PrinterDriver : public SandboxTest {
protected:
    void SetUp() override
    {
        // A file name cannot contain a slash, so the driver "HP/LaserJet 4" is stored with a
        // single backslash in its place.
        m_sandbox.WriteFile("/var/opt/lib/print_filters/HP\\LaserJet 4", "hp filter");
        m_sandbox.WriteFile("/var/opt/lib/print_filters/Epson", "epson filter");
    }

    std::string LinkTarget() const
    {
        char buffer[512];
        // Reads the link itself, independently of CPrinter. readlink adds no terminating zero, so
        // the string's length comes from its result; a negative result means that there is no link
        // to read.
        const ssize_t n = ::readlink(NPlatform::Path(CPrinter::s_cszSymlink).c_str(), buffer, sizeof buffer);
        return n < 0 ? std::string("(none)") : std::string(buffer, static_cast<std::size_t>(n));
    }

    CPrinter m_printer;
};

TEST_F(PrinterDriver, ASlashInTheNameLinksToTheBackslashFileAndReadsBackWithSlash)
{
    EXPECT_EQ("", m_printer.GetCurrentDriver());
    const auto drivers = m_printer.GetDrivers();
    EXPECT_EQ((std::set<std::string>{"HP/LaserJet 4", "Epson"}),
              std::set<std::string>(drivers.begin(), drivers.end()));

    ASSERT_TRUE(m_printer.SetDriver("HP/LaserJet 4"));
    EXPECT_EQ(NPlatform::Path("/var/opt/lib/print_filters/") + "HP\\LaserJet 4", LinkTarget());
    EXPECT_EQ("HP/LaserJet 4", m_printer.GetCurrentDriver());
    // Reading through the link gives the filter's contents, so the target is a path that really
    // resolves.
    EXPECT_EQ("hp filter", m_sandbox.ReadFile(CPrinter::s_cszSymlink));
    ASSERT_TRUE(m_printer.SetDriver("Epson"));
    EXPECT_EQ("Epson", m_printer.GetCurrentDriver());
    // No temporary link is left beside it.
    EXPECT_EQ((std::set<std::string>{"print_filter", "print_filters"}), DirectoryEntries("/var/opt/lib"));
}

TEST_F(PrinterDriver, ALongTargetReadsBackWhole)
{
    const std::string name(100, 'd');
    // The target is 113 characters long and is not created here: the driver's name comes from the
    // link's text alone, as the part after the last slash.
    ASSERT_EQ(0, ::symlink(("/opt/filters/" + name).c_str(), NPlatform::Path(CPrinter::s_cszSymlink).c_str()));
    EXPECT_EQ(name, m_printer.GetCurrentDriver());
}

TEST_F(PrinterDriver, AnUnlistedNameIsRefusedAndTheLinkStays)
{
    ASSERT_TRUE(m_printer.SetDriver("Epson"));
    const std::string before = LinkTarget();
    // A name must match a listed driver exactly. The stored spelling with the backslash is refused
    // too, since the list shows that driver with a slash; so are an empty name, path steps and a
    // trailing slash.
    for (const char* name : {"Canon", "", "..", ".", "HP\\LaserJet 4", "../victim", "Epson/"}) {
        EXPECT_FALSE(m_printer.SetDriver(name)) << name;
        EXPECT_EQ(before, LinkTarget()) << name;
    }
}

TEST_F(PrinterDriver, ALinkThatCannotBeReplacedIsReportedAndNothingIsLeft)
{
    // A directory in the link's place: the new link cannot be renamed over it.
    m_sandbox.WriteFile(std::string(CPrinter::s_cszSymlink) + "/keep", "");
    EXPECT_FALSE(m_printer.SetDriver("Epson"));
    EXPECT_EQ("", m_sandbox.ReadFile(std::string(CPrinter::s_cszSymlink) + "/keep"));
    EXPECT_EQ((std::set<std::string>{"print_filter", "print_filters"}), DirectoryEntries("/var/opt/lib"));
}

TEST_F(PrinterDriver, AReaderNeverFindsTheLinkMissingWhileDriversSwitch)
{
    // The link has to exist before the child starts, otherwise an empty answer could simply mean
    // that no driver had been set yet.
    ASSERT_TRUE(m_printer.SetDriver("Epson"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPrinter printer;
        bool ok = true;
        // Even passes select the HP driver and odd ones Epson, so each call really changes the
        // link's target.
        for (int i = 0; i < 500 && ok; ++i) ok = printer.SetDriver(i % 2 ? "Epson" : "HP/LaserJet 4");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0, reads = 0, missing = 0;
    // With WNOHANG the result is 0 while the child still runs, so the driver is read as often as
    // possible during the switching. An empty name would mean that the link was absent for a
    // moment.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        ++reads;
        if (m_printer.GetCurrentDriver().empty()) ++missing;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Guards against an empty check: had the child ended before the first read, zero missing links
    // would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(0, missing);
}

using Presence = SandboxTest;

TEST_F(Presence, ThePrinterIsThereWhenItsDeviceIsAndAskingCreatesNothing)
{
    CPrinter printer;
    EXPECT_FALSE(static_cast<bool>(printer));
    EXPECT_FALSE(NPlatform::DevicePresent("/dev/usb"));
    EXPECT_FALSE(printer.RawPrint("test page\n"));
    // A failed RawPrint must not have created the device's path, or a plain file there would
    // afterwards pass for a printer.
    EXPECT_FALSE(NPlatform::DevicePresent("/dev/usb"));
    EXPECT_FALSE(static_cast<bool>(printer));

    // Longer than the test page, so that the comparison below fails if RawPrint leaves the end of
    // the old contents in place.
    m_sandbox.WriteFile("/dev/usb/lp0", "an older and longer text");
    EXPECT_TRUE(static_cast<bool>(printer));
    EXPECT_TRUE(printer.RawPrint("test page\n"));
    EXPECT_EQ("test page\n", m_sandbox.ReadFile("/dev/usb/lp0"));
}

TEST_F(Presence, TheReceiverIsThereWhenDSRIsAsserted)
{
    CSerialTransmit port;
    // The lines are set while the device is absent, so the first check shows that DSR alone is not
    // enough.
    NPlatform::Host::SetModemLines("/dev/ttyAM0", TIOCM_DSR | TIOCM_CTS);
    EXPECT_FALSE(static_cast<bool>(port));  // the port is missing
    m_sandbox.WriteFile("/dev/ttyAM0", "");
    EXPECT_TRUE(static_cast<bool>(port));
    // CTS and carrier detect are on but DSR is off: the other lines do not stand in for it.
    NPlatform::Host::SetModemLines("/dev/ttyAM0", TIOCM_CTS | TIOCM_CD);
    EXPECT_FALSE(static_cast<bool>(port));
    // A plain file has no modem lines to read.
    NPlatform::Host::SetModemLines("/dev/ttyAM0", -1);
    EXPECT_FALSE(static_cast<bool>(port));
    int bits = 0;
    EXPECT_FALSE(NPlatform::ReadModemLines("/dev/ttyAM0", bits));
}

}  // namespace
