// tools/outputs against a sandbox of recorded outputs: numbered in the order they were made, the
// numbers kept while outputs are added, rewritten or removed, the count, and the ISO-8859-1 reports shown in the
// terminal's encoding unless the bytes are asked for as sent.
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Finds the program from the test binary's own place: /b/tests/x loses its last two parts and
// becomes /b/tools/outputs. readlink adds no terminator, so the length comes from its result.
std::string OutputsProgram()
{
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/tools/outputs";
}

// What the program wrote to its standard output, run with the locale given.
std::string RunOutputs(const std::vector<std::string>& args, const std::string& locale = "C.UTF-8", int* status = nullptr)
{
    int ends[2];
    if (::pipe(ends) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::setenv("LC_ALL", locale.c_str(), 1);
        std::vector<std::string> argv = {OutputsProgram()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers are taken only after the last argument is in argv, because growing that
        // vector could move the strings. execv needs the closing null pointer.
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    // The parent's write end is closed by now, or the read would never see the end of the output.
    // Reading comes before waitpid because a child with a full pipe would block and never exit.
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int s = -1;
    ::waitpid(pid, &s, 0);
    // An exit status of 127 means the program could not be run; -1 means it did not exit normally.
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

class OutputsTool : public SandboxTest {
protected:
    // An ASSERT in a helper leaves only the helper; the test itself goes on after the recorded
    // failure.
    void Print(const std::string& queue, const std::string& text)
    {
        ASSERT_EQ(0, NPlatform::RunCommand({"/usr/bin/lpr", "-P", queue}, &text));
    }
    void Mail(const std::string& text)
    {
        ASSERT_EQ(0, NPlatform::RunCommand({"/usr/sbin/sendmail", "lab@example.org"}, &text));
    }
    // An HTML file whose time is that many seconds from now.
    void Html(const std::string& name, const std::string& text, long fromNowS)
    {
        m_sandbox.WriteFile("/var/www/40217/" + name, text);
        // Set after the write, which would otherwise leave the current time on the file.
        const timespec when{::time(nullptr) + fromNowS, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, m_sandbox.Real("/var/www/40217/" + name).c_str(), times, 0));
    }
    std::vector<std::string> List()
    {
        std::vector<std::string> lines;
        const std::string out = RunOutputs({m_sandbox.Root()});
        std::size_t start = 0;
        // Takes only lines ended by a newline. For an empty sandbox the program prints a "No
        // outputs" line, so this list would hold one entry, not none.
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        return lines;
    }
};

TEST_F(OutputsTool, NumbersGoByTheTimeMadeAndStayWhileOutputsAreAdded)
{
    // Dated an hour back, so it comes before the print job and the mail made right after it.
    Html("old.html", "<pre>\nold\n</pre>\n", -3600);
    Print("Print", "report\n");
    Mail("From: x\n\nbody\n");
    const std::vector<std::string> before = List();
    ASSERT_EQ(3u, before.size()) << RunOutputs({m_sandbox.Root()});
    // Position 0 means the line begins with this text; the rest of it is left unchecked.
    EXPECT_EQ(0u, before[0].find("1  HTML file, ")) << before[0];
    EXPECT_EQ(0u, before[1].find("2  print job, queue Print, 7 bytes")) << before[1];
    EXPECT_EQ(0u, before[2].find("3  mail, to lab@example.org, ")) << before[2];

    Print("Transmit", "24 bytes of a record....");
    const std::vector<std::string> after = List();
    ASSERT_EQ(4u, after.size());
    // Whole lines are compared here, so neither the numbers nor the descriptions may change when
    // an output is added.
    EXPECT_EQ(before, std::vector<std::string>(after.begin(), after.begin() + 3));
    EXPECT_EQ("4  transmission, queue Transmit, 24 bytes", after[3]);
    EXPECT_EQ("4\n", RunOutputs({m_sandbox.Root(), "--count"}));
    EXPECT_EQ(after[3] + "\n", RunOutputs({m_sandbox.Root(), "--last"}));
    EXPECT_EQ("report\n", RunOutputs({m_sandbox.Root(), "2"}));

    // A report file rewritten keeps its number; one removed leaves its number unused.
    Html("old.html", "<pre>\nold, rewritten\n</pre>\n", 0);
    // old.html now has a recent time yet must stay number 1, which an order by present times alone
    // would not give; the new file takes 5.
    Html("new.html", "<pre>\nnew\n</pre>\n", 0);
    const std::vector<std::string> rewritten = List();
    ASSERT_EQ(5u, rewritten.size());
    EXPECT_EQ(0u, rewritten[0].find("1  HTML file, ")) << rewritten[0];
    EXPECT_EQ("<pre>\nold, rewritten\n</pre>\n", RunOutputs({m_sandbox.Root(), "1"}));
    EXPECT_EQ(0u, rewritten[4].find("5  HTML file, ")) << rewritten[4];
    ASSERT_EQ(0, ::unlink(m_sandbox.Real("/var/www/40217/old.html").c_str()));
    const std::vector<std::string> removed = List();
    ASSERT_EQ(4u, removed.size());
    // Numbers 2 to 5 remain as they were, so the count is 4 while the highest number is 5.
    EXPECT_EQ(std::vector<std::string>(rewritten.begin() + 1, rewritten.end()), removed);
    EXPECT_EQ("4\n", RunOutputs({m_sandbox.Root(), "--count"}));
}

TEST_F(OutputsTool, AnEmptySandboxHasNoneAndABadNumberIsRefused)
{
    EXPECT_EQ("0\n", RunOutputs({m_sandbox.Root(), "--count"}));
    EXPECT_EQ("", RunOutputs({m_sandbox.Root(), "--last"}));
    // No output exists yet, so 1 and 0 match none, "x" and the empty word are not numbers, and
    // --cooked is an unknown option that gets the usage message.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"1"}, {"0"}, {"x"}, {""}, {"1", "--cooked"}}) {
        std::vector<std::string> all = {m_sandbox.Root()};
        all.insert(all.end(), args.begin(), args.end());
        int status = 0;
        // The messages go to standard error, which is not captured, so the text must be empty
        // while the exit status tells of the refusal.
        EXPECT_EQ("", RunOutputs(all, "C.UTF-8", &status));
        EXPECT_NE(0, status) << args[0];
    }
}

TEST_F(OutputsTool, AReportShowsInTheTerminalsEncodingAndRawAsSent)
{
    // The literal is split because C is a hex digit and would be read as part of the \xB0 escape.
    // That byte is the degree sign in ISO-8859-1; UTF-8 writes it as C2 B0.
    const std::string report = "T: 25.0 \xB0" "C\n\x0c";
    Print("Print", report);
    const struct {
        const char* m_szLocale;
        bool m_fRaw;
        std::string m_szShown;
    } cases[] = {
        {"C.UTF-8", false, "T: 25.0 \xC2\xB0" "C\n\x0c"},
        {"C.UTF-8", true, report},
        {"C", true, report},
    };
    // The raw cases expect the same bytes under both locales, as --raw skips the conversion.
    for (const auto& c : cases) {
        std::vector<std::string> args = {m_sandbox.Root(), "1"};
        if (c.m_fRaw) args.push_back("--raw");
        EXPECT_EQ(c.m_szShown, RunOutputs(args, c.m_szLocale)) << c.m_szLocale << (c.m_fRaw ? " raw" : "");
    }
    // A terminal of plain ASCII gets no byte it cannot show; the rest stays.
    const std::string ascii = RunOutputs({m_sandbox.Root(), "1"}, "C");
    // What stands in for the degree sign is left open: each byte must be ASCII, and the text
    // before and after the sign must be unchanged.
    for (const char ch : ascii) EXPECT_LT(static_cast<unsigned char>(ch), 0x80u) << ascii;
    EXPECT_EQ(0u, ascii.find("T: 25.0 ")) << ascii;
    EXPECT_EQ("C\n\x0c", ascii.substr(ascii.size() - 3));
}

}  // namespace
