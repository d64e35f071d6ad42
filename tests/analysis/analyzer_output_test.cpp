// The analyzer's outputs: the report each run gets, the print and transmission jobs with their
// 2 s window, the HTML files of the runs and their mail, in a sandbox and in virtual time.

#include "analysis/analyzer.h"
#include "analysis/analyzer_output.h"
#include "foundation/filesystem.h"
#include "foundation/message_queue.h"
#include "frame/controller_console.h"
#include "frame/lpd.h"
#include "frame/network_interface.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "reports/analysis_report.h"
#include "reports/brintok_report.h"
#include "reports/calibration_report.h"
#include "reports/recutting_report.h"
#include "reports/report_fixture.h"
#include "support/fake_unit_link.h"
#include "support/sandbox.h"
#include "support/scripted_console.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

using NPlatform::Host::RecordedPauseLengths;
using NPlatform::Host::RecordedPrintJobs;

namespace {

// The whole body the tests here expect where there is nothing to report. A print job closes it
// with a line feed and a form feed, a transmission with CR, LF and the byte 0x1A.
std::string const cszNoData = "No collected data to report, or all cycles excluded.";

// Lets the analyzer be built with a log handler without keeping its messages; no test in this
// fixture looks at the log.
class CNoLog : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void SendLogMessage(ELogMessage, unsigned short) override {}
    void ClearMessages() override {}
};

// The names come back sorted, because readdir gives them in no fixed order and the tests compare
// whole lists. A directory that can't be opened gives an empty list, just as an empty one does, so
// an empty result does not prove that the directory exists.
std::vector<std::string> Entries(std::string const& realPath)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(realPath.c_str())) {
        while (dirent const* e = ::readdir(dir)) {
            std::string const name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class OutputTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // A static member outlives the fixture object, so a value left by an earlier test in this
        // process would carry over without this reset.
        CLPD::s_iFile = 0;
        NPlatform::Host::ClearRecordedPrintJobs();
        NPlatform::Host::ClearRecordedCommands();
        CMessageQueue::Instance().Clear();
        m_unit.SetSerialNumber("40217");
    }
    void TearDown() override
    {
        // The modem lines and command statuses are set through free functions, not through a
        // fixture member, so nothing puts them back when the fixture is destroyed. A test that
        // leaves a failing lpr or sendmail behind would otherwise disturb the next one.
        NPlatform::Host::SetModemLines("/dev/ttyAM0", -1);
        NPlatform::Host::SetCommandStatus("lpr", 0);
        NPlatform::Host::SetCommandStatus("sendmail", 0);
        CMessageQueue::Instance().Clear();
        ReportTest::TearDown();
    }

    int OutputErrors() const
    {
        return CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueOutputErrors);
    }
    // The lines of the last output error queued.
    std::pair<std::string, std::string> LastOutputError()
    {
        // Walks the queue to its end and overwrites the pair at each message, so the last one
        // remains; with no message both strings stay empty. The kind of message is not looked at,
        // so the tests compare the count from OutputErrors() as well. The walk leaves the queue's
        // position at the end.
        CMessageQueue& queue = CMessageQueue::Instance();
        queue.GoToFirstMessage();
        std::pair<std::string, std::string> lines;
        for (queue.GoToNextMessage(); !queue.OffEnd(); queue.GoToNextMessage()) {
            lines = {queue.GetCurrentMessage()->GetLine1(), queue.GetCurrentMessage()->GetLine2()};
        }
        return lines;
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The console takes a pointer to the screen, and the analyzer takes pointers to the
    // unit, the three info blocks and the log, so the analyzer must stay last.
    CSandbox m_sandbox;
    NPlatform::Host::CVirtualTime m_time;
    CScriptedConsole m_screen;
    CControllerConsole m_console{&m_screen};
    CFakeUnitLink m_unit;
    SSharedAnalysisInfo m_live, m_cal1, m_cal2;
    CNoLog m_log;
    CAnalyzer m_analyzer{&m_unit, &m_live, &m_cal1, &m_cal2, &m_log};
};

// ---- which report a run gets

TEST_F(OutputTest, ReportChoice)
{
    CCollectedData const standard = Analysis();
    SAnalysisParameters foam = SampleParameters();
    foam.m_eMethod.m_tValue = NNamedValues::eMethodC;
    CCollectedData foamRun = Analysis();
    foamRun.SetAnalysisParameters(foam);
    SAnalysisParameters unknown = SampleParameters();
    // A value for which the table expects no report at all: Get() must then return null, both for
    // printing and for the record.
    unknown.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(4299);
    CCollectedData unknownRun = Analysis();
    unknownRun.SetAnalysisParameters(unknown);
    SAnalysisParameters recutting = SampleParameters();
    recutting.m_eMethod.m_tValue = NNamedValues::eMethodB;
    CCollectedData beforeRecutting = Analysis();
    beforeRecutting.SetAnalysisParameters(recutting);
    CCollectedData repeat = Analysis();
    repeat.SetAnalysisParameters(recutting);
    CCollectedData const empty = EmptyChamberRun();
    CCollectedData const standardRun = StandardRun();

    NOutputs::SReportSources sources;
    sources.m_eDisplayMode = NNamedValues::eSpecificGravity;
    sources.m_dStandardVolume = 3.0;
    // Two offsets whose mean, (0.0012 + 0.0018) / 2 = 0.0015, is what the calibration reports
    // below must show when they use the stored statistics.
    sources.m_cOffsetStatistics.Add(0.0012);
    sources.m_cOffsetStatistics.Add(0.0018);
    enum EKind { eNone, eAnalysis, eZero, eCalibration, eMethodC, eMethodB };
    // One row is checked twice: "printed" is the report expected with record false, "record" the
    // one with record true. They differ for the empty-chamber run alone, which prints a
    // zero-volume report but is recorded as a calibration. "kind" is compared for plain analysis
    // reports only, so its value in the other rows has no effect.
    struct {
        char const* name;
        CCollectedData const* current;
        CCollectedData const* previous;
        EKind printed;
        EKind record;
        NNamedValues::EValue kind;
        CCollectedData const* data;  // the report's data set
    } const cases[] = {
        {"no data set", nullptr, nullptr, eAnalysis, eAnalysis, NNamedValues::eSpecificGravity, nullptr},
        {"standard", &standard, nullptr, eAnalysis, eAnalysis, NNamedValues::eSpecificGravity, &standard},
        {"method C", &foamRun, nullptr, eMethodC, eMethodC, NNamedValues::eVolume, &foamRun},
        {"method 4299", &unknownRun, nullptr, eNone, eNone, NNamedValues::eVolume, nullptr},
        {"empty-chamber run", &empty, nullptr, eZero, eCalibration, NNamedValues::eVolume, &empty},
        {"standard run", &standardRun, &empty, eCalibration, eCalibration, NNamedValues::eVolume, &standardRun},
        // A repeat is reported with the run before its recutting, which the report starts with.
        {"method B paired", &repeat, &beforeRecutting, eMethodB, eMethodB, NNamedValues::eVolume,
         &beforeRecutting},
        {"method B alone", &repeat, nullptr, eMethodB, eMethodB, NNamedValues::eVolume, &repeat},
        // A previous set that is not a method-B analysis is no run before recutting.
        {"method B after a standard analysis", &repeat, &standard, eMethodB, eMethodB,
         NNamedValues::eVolume, &repeat},
        {"method B after a calibration", &repeat, &standardRun, eMethodB, eMethodB,
         NNamedValues::eVolume, &repeat},
    };
    for (auto const& c : cases) {
        sources.m_pCurrent = c.current;
        sources.m_pPrevious = c.previous;
        for (bool const record : {false, true}) {
            NOutputs::COutputReport const report(sources, record);
            EKind const expected = record ? c.record : c.printed;
            CReport* const r = report.Get();
            EXPECT_EQ(r == nullptr, expected == eNone) << c.name;
            if (r == nullptr) continue;
            // Compares addresses, not contents: the report must refer to the very data set of the
            // row. This is how the paired method-B row shows that the run before recutting was
            // taken and not the current one.
            EXPECT_EQ(r->Data(), c.data) << c.name;
            // The more particular classes are tried first. Were one of them derived from
            // CAnalysisReport or CCalibrationReport, trying the base first would accept it as the
            // plain report and hide a wrong choice.
            if (dynamic_cast<CBrintokMethodCReport*>(r) != nullptr) {
                EXPECT_EQ(expected, eMethodC) << c.name;
            } else if (dynamic_cast<CBrintokMethodBReport*>(r) != nullptr) {
                EXPECT_EQ(expected, eMethodB) << c.name;
            } else if (auto* analysis = dynamic_cast<CAnalysisReport*>(r)) {
                EXPECT_EQ(expected, eAnalysis) << c.name;
                EXPECT_EQ(analysis->Kind(), c.kind) << c.name;
            } else if (dynamic_cast<CZeroCellVolumeReport*>(r) != nullptr) {
                EXPECT_EQ(expected, eZero) << c.name;
                EXPECT_TRUE(report.Calculator()->m_fComputeOffsets) << c.name;
            } else {
                ASSERT_NE(dynamic_cast<CCalibrationReport*>(r), nullptr) << c.name;
                EXPECT_EQ(expected, eCalibration) << c.name;
                // The analyzer's stored offsets, not the run's own.
                EXPECT_FALSE(report.Calculator()->m_fComputeOffsets) << c.name;
                // Reached by the standard run in both forms and by the empty-chamber run's record.
                // 0.0015 is the mean of the two offsets added to the sources above, so a
                // calculator working out offsets from the run itself would not be expected to
                // match it.
                EXPECT_DOUBLE_EQ(report.Calculator()->OffsetStatistics().Ave(), 0.0015) << c.name;
            }
        }
    }
    // The standard run's printed report is the calibration fixture; an empty-chamber run's
    // record is the no-data text.
    sources.m_pCurrent = &standardRun;
    std::ostringstream printed;
    // The temporary COutputReport lives until the end of the whole statement, so the pointer from
    // Get() stays valid while Print runs. Splitting this into two statements would need a named
    // COutputReport.
    NOutputs::COutputReport(sources, false).Get()->Print(printed, false);
    EXPECT_EQ(printed.str(), Expected("calibration_paginated.txt"));
    sources.m_pCurrent = &empty;
    std::ostringstream record;
    NOutputs::COutputReport(sources, true).Get()->SendSerialTransmission(record);
    EXPECT_EQ(record.str(), cszNoData + "\r\n\x1a");
}

// ---- print and transmit

TEST_F(OutputTest, PrintAndTransmitTable)
{
    enum EDevice { ePrinter, eReceiver };
    enum ESpool { eOk, eFull, eLprFails };
    struct {
        char const* name;
        EDevice device;
        bool present;
        ESpool spool;
        int key;          // -1: none
        unsigned keyAtMs;
        bool queued;
        int beeps;
        std::vector<std::pair<std::string, std::string>> queuedErrors;
        // The counts add up from two parts: the cancel window is 10 pauses (2 s) and a message
        // about a failure 25 (5 s), hence 35 when both run out. Escape at 1.0 s ends the window
        // after 5. With the receiver absent the message comes first, so Escape at 6.0 s falls 1 s
        // into the window: 25 + 5 = 30.
        std::size_t pauses;  // of 0.2 s
    } const cases[] = {
        {"printer", ePrinter, true, eOk, -1, 0, true, 0, {}, 10},
        {"printer absent", ePrinter, false, eOk, -1, 0, true, 0,
         {{"PRT_ERR: Timeout,", "failed to respond"}}, 35},
        {"print queue full", ePrinter, true, eFull, -1, 0, false, 1,
         {{"PRT_ERR: Queue full", "Print cancelled"}}, 35},
        {"lpr failing", ePrinter, true, eLprFails, -1, 0, false, 1,
         {{"PRT_ERR: Timeout,", "failed to respond"}}, 35},
        {"escape at 1.0 s", ePrinter, true, eOk, eKeyEscape, 1000, false, 0, {}, 5},
        {"a digit at 0.4 s", ePrinter, true, eOk, '5', 400, true, 1, {}, 10},
        {"receiver", eReceiver, true, eOk, -1, 0, true, 0, {}, 10},
        {"receiver absent", eReceiver, false, eOk, -1, 0, true, 0,
         {{"TRN_ERR: Timeout,", "failed to respond"}}, 35},
        {"transmission queue full", eReceiver, true, eFull, -1, 0, false, 1,
         {{"TRN_ERR: Queue full", "Trans. cancelled"}}, 35},
        {"escape during a transmission", eReceiver, false, eOk, eKeyEscape, 6000, false, 0,
         {{"TRN_ERR: Timeout,", "failed to respond"}}, 30},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A sandbox and a clock for each case, besides the fixture's own: files of one case, such
        // as a full queue, don't reach the next, and the key times count from the case's start.
        // The analyzer is the fixture's and is shared by all cases.
        CSandbox sandbox;
        NPlatform::Host::CVirtualTime time;
        NPlatform::Host::ClearRecordedPrintJobs();
        CMessageQueue::Instance().Clear();
        CScriptedConsole screen;
        CControllerConsole console(&screen);
        bool const printer = c.device == ePrinter;
        if (c.present && printer) sandbox.WriteFile("/dev/usb/lp0", "");
        // The serial device exists in every case, so an absent receiver differs from a present one
        // only by its DSR line. For the printer it is the device file that is there or missing.
        sandbox.WriteFile("/dev/ttyAM0", "");
        NPlatform::Host::SetModemLines("/dev/ttyAM0", c.present && !printer ? TIOCM_DSR : 0);
        std::string const queue = printer ? "/var/spool/lpd/lp" : "/var/spool/lpd/serial";
        if (c.spool == eFull) {
            for (int i = 0; i < 83; ++i) sandbox.WriteFile(queue + "/cf" + std::to_string(i), "");
        }
        NPlatform::Host::SetCommandStatus("lpr", c.spool == eLprFails ? 1 : 0);
        if (c.key >= 0) screen.Key(c.key, c.keyAtMs);
        std::string shownAtFirst;
        // Read at 100 ms, within the first pause of 200 ms, so this catches the first message
        // shown and not one that follows it. The lambda refers to locals, which outlive the call
        // to the analyzer.
        screen.At(100, [&] { shownAtFirst = screen.Line(1) + "|" + screen.Line(2); });

        if (printer) {
            m_analyzer.Print(&console);
        } else {
            m_analyzer.Transmit(&console);
        }

        std::string const port = printer ? "Printer port" : "Transmission port";
        std::string const notice = printer ? "Queuing print job" : "Queuing transmission";
        std::string const blanks(20, ' ');
        // Screen lines are compared at their full 20 columns: "Printer port" has 12 characters and
        // gets 8 blanks. This way remains of a longer earlier text would be noticed.
        auto const padded = [&blanks](std::string const& text) { return (text + blanks).substr(0, 20); };
        EXPECT_EQ(shownAtFirst, c.present ? padded(notice) + "|" + padded("[ESCAPE] to cancel.")
                                          : padded(port) + "|" + padded("not responding"));
        EXPECT_EQ(screen.Buzzes(), c.beeps);
        // Compares the length of each pause as well as their number, so one long sleep of the same
        // total would fail; a window made of short pauses can notice a key in between.
        EXPECT_EQ(RecordedPauseLengths(), std::vector<std::uint64_t>(c.pauses, 200000u));
        EXPECT_EQ(OutputErrors(), static_cast<int>(c.queuedErrors.size()));
        if (!c.queuedErrors.empty()) {
            EXPECT_EQ(LastOutputError(), c.queuedErrors.back());
        }
        auto const jobs = RecordedPrintJobs();
        // An assertion that ends the test, because jobs[0] is read below and must exist. The
        // cancelled and failed cases expect no job.
        ASSERT_EQ(jobs.size(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_EQ(jobs[0].m_szQueue, printer ? "Print" : "Serial_Transmission");
            EXPECT_EQ(jobs[0].m_aszOptions,
                      (std::vector<std::string>{"-r", printer ? "-PPrint" : "-PSerial_Transmission"}));
            EXPECT_EQ(jobs[0].m_szContent, printer ? cszNoData + "\n\f" : cszNoData + "\r\n\x1a");
        }
        // No temporary file may be left, whether the job was queued, cancelled by Escape or
        // refused by lpr.
        EXPECT_EQ(Entries(sandbox.Real("/tmp/lpd")), std::vector<std::string>{});
        NPlatform::Host::SetModemLines("/dev/ttyAM0", -1);
    }
}

// ---- HTML files

class HTMLTest : public OutputTest {
protected:
    // m_szKept goes in and out: a new file stores its path there, and a later call with newFile
    // false writes on into the file it names. The previous data set is left unset, so the reports
    // are chosen from the run alone.
    void Write(CCollectedData const& run, bool newFile)
    {
        NOutputs::SReportSources sources;
        sources.m_pCurrent = &run;
        sources.m_eDisplayMode = NNamedValues::eDensity;
        sources.m_dStandardVolume = 3.0;
        sources.m_cOffsetStatistics.Add(0.0012);
        sources.m_cOffsetStatistics.Add(0.0018);
        NOutputs::WriteHTMLReport(m_directory, sources, newFile, m_szKept);
    }
    // Moves a file's time back, as a clock set back by the operator leaves it.
    void SetFileTime(std::string const& path, time_t seconds)
    {
        timespec const times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Adds the frame around a text without escaping it; callers pass text that already went
    // through EscapeHTML.
    static std::string Html(std::string const& text)
    {
        return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n<pre>\n" + text +
               "</pre>\n";
    }
    // A one-page fixture without its page header and form feed.
    static std::string Continuous(std::string const& fixture)
    {
        std::string const text = Expected(fixture);
        // The header is 4 line feeds, a line of 76 characters and 3 line feeds, 83 characters in
        // all; the further 1 below drops the closing form feed. A fixture of 1000 characters would
        // keep 1000 - 83 - 1 = 916.
        std::size_t const header = std::string("\n\n\n\n").size() + 76 + std::string("\n\n\n").size();
        return text.substr(header, text.size() - header - 1);
    }

    CHTMLDirectory m_directory{"8537", "40217"};
    std::string m_szKept;
};

TEST_F(HTMLTest, SameSampleIdGetsItsOwnFile)
{
    CCollectedData const first = Analysis();
    CCollectedData const second = Analysis();
    Write(first, true);
    EXPECT_EQ(m_szKept, m_directory.PathTo("Quartz-7.html"));
    Write(second, true);
    EXPECT_EQ(m_szKept, m_directory.PathTo("Quartz-7-2.html"));
    // In the sorted list "Quartz-7-2.html" comes first, because '-' sorts before '.'.
    EXPECT_EQ(Entries(m_directory.Path()), (std::vector<std::string>{"Quartz-7-2.html", "Quartz-7.html"}));
    EXPECT_EQ(ReadRealFile(m_szKept), Html(NOutputs::EscapeHTML(Expected("analysis_density_continuous.txt"))));
}

TEST_F(HTMLTest, RewritesKeepTheirFileWhileAnotherIsNewer)
{
    CCollectedData run = Analysis(false);
    Write(run, true);
    std::string const own = m_szKept;
    // Another report with a later time, as after the clock was put back.
    m_sandbox.WriteFile("/var/www/40217/later.html", "another run");
    // Later than any rewrite of the test's own file, in whatever second those fall.
    SetFileTime(m_directory.PathTo("later.html"), ::time(nullptr) + 86400);
    // Makes the test's own file by far the older one. A rewrite that went by file times would now
    // pick later.html, so the unchanged text of that file shows that the kept path decides.
    SetFileTime(own, 1000);
    run.AddDataPoint(18, 8, 20, 120000);  // a cycle
    Write(run, false);
    run.SetOperation(NOperation::eNone);  // the end
    Write(run, false);
    // The repeat run after recutting is a new data set writing on into the same file.
    CCollectedData const repeat = Analysis();
    Write(repeat, false);
    EXPECT_EQ(m_szKept, own);
    EXPECT_EQ(ReadRealFile(own), Html(NOutputs::EscapeHTML(Expected("analysis_density_continuous.txt"))));
    EXPECT_EQ(m_sandbox.ReadFile("/var/www/40217/later.html"), "another run");
    // Without a kept path (a run loaded at start-up) the newest file is taken, as before.
    m_szKept.clear();
    Write(repeat, false);
    // Writing by file time does not fill in the path, so a following rewrite would look for the
    // newest file again.
    EXPECT_EQ(m_szKept, "");
    EXPECT_NE(m_sandbox.ReadFile("/var/www/40217/later.html"), "another run");
}

TEST_F(HTMLTest, CalibrationFilesAndPruning)
{
    CCollectedData const empty = EmptyChamberRun();
    CCollectedData const standardRun = StandardRun();
    Write(empty, true);
    EXPECT_EQ(m_szKept, m_directory.OffsetCalibrationFilePath());
    Write(standardRun, true);
    EXPECT_EQ(m_szKept, m_directory.SlopeCalibrationFilePath());
    // The fixture is paginated while the HTML file is one continuous text, so the page header and
    // form feed are taken off before comparing.
    EXPECT_EQ(ReadRealFile(m_szKept), Html(NOutputs::EscapeHTML(Continuous("calibration_paginated.txt"))));
    SAnalysisParameters p = SampleParameters();
    for (int i = 1; i <= 6; ++i) {
        p.m_szSampleID.m_tValue = "run" + std::to_string(i);
        CCollectedData run = Analysis();
        run.SetAnalysisParameters(p);
        Write(run, true);
        // The older files are older by their times; the sixth is the newest.
        SetFileTime(m_szKept, 1000 + i);
    }
    EXPECT_EQ(Entries(m_directory.Path()),
              (std::vector<std::string>{"offset-calibration.html", "run2.html", "run3.html", "run4.html",
                                        "run5.html", "run6.html", "slope-calibration.html"}));
    // With the clock set back the new file is the oldest; it survives the prune all the same.
    for (int i = 2; i <= 6; ++i) {
        SetFileTime(m_directory.PathTo("run" + std::to_string(i) + ".html"), ::time(nullptr) + 86400 + i);
    }
    p.m_szSampleID.m_tValue = "run7";
    CCollectedData seventh = Analysis();
    seventh.SetAnalysisParameters(p);
    // The five others are dated a day ahead, which makes run7 the oldest by time. It must stay,
    // and the oldest of the others, run2, goes in its place.
    Write(seventh, true);
    EXPECT_EQ(Entries(m_directory.Path()),
              (std::vector<std::string>{"offset-calibration.html", "run3.html", "run4.html", "run5.html",
                                        "run6.html", "run7.html", "slope-calibration.html"}));
}

TEST_F(HTMLTest, HostileSampleIdIsEscaped)
{
    SAnalysisParameters p = SampleParameters();
    // Besides the characters that have a meaning in HTML, this ID contains a '/', which would act
    // as a directory separator if it went into the file name unchanged.
    p.m_szSampleID.m_tValue = "</pre><script>&\"'";
    CCollectedData run = Analysis();
    run.SetAnalysisParameters(p);
    Write(run, true);
    std::string const file = ReadRealFile(m_szKept);
    EXPECT_NE(file.find("Sample ID: &lt;/pre&gt;&lt;script&gt;&amp;&quot;&#39;"), std::string::npos);
    EXPECT_EQ(file.find("<script>"), std::string::npos);
    // find gives the first match, and "</pre>" with its line feed is 7 characters long. A match at
    // size - 7 therefore means that the closing tag of the frame is the only one in the file.
    EXPECT_EQ(file.find("</pre>"), file.size() - 7);
    // The file stays inside the directory.
    EXPECT_EQ(Entries(m_directory.Path()).size(), 1u);
}

// The files a browser and the HTML checker read (tests/reports/html_check.py runs this test with
// the directory to leave them in).
TEST_F(HTMLTest, FilesForReaders)
{
    char const* const out = std::getenv("QUORVEL_HTML_READER_DIR");
    if (out == nullptr) GTEST_SKIP() << "only for the HTML checker";
    SAnalysisParameters p = SampleParameters();
    for (char const* name : {"normal", "hostile"}) {
        if (std::string(name) == "hostile") p.m_szSampleID.m_tValue = "</pre><script>&\"'";
        CCollectedData run = Analysis();
        run.SetAnalysisParameters(p);
        Write(run, true);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next one is written. Binary mode keeps the bytes as they are.
        std::ofstream(std::string(out) + "/" + name + ".html", std::ios::binary) << ReadRealFile(m_szKept);
    }
}

// ---- e-mail

class MailTest : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        m_network.SetEMailServer("mail.example.org");
        // The global settings hold a bare pointer to a member of this fixture. TearDown sets it
        // back to null before the member is destroyed, so no later test meets a dangling pointer.
        Settings().m_sCommunicationsOptions.m_pNetworkInterface = &m_network;
    }
    void TearDown() override
    {
        Settings().m_sCommunicationsOptions.m_pNetworkInterface = nullptr;
        OutputTest::TearDown();
    }
    static void SetAddress(std::string const& address)
    {
        std::strcpy(Settings().Common().m_szEMailAddress, address.c_str());
    }

    CNetworkInterface m_network;
};

TEST_F(MailTest, Table)
{
    // The literal is split after \xB0 because a hex escape takes in all hex digits that follow,
    // and the C would be read as one. The byte is the degree sign in ISO-8859-1, the character set
    // named in the mail header.
    std::string const body = "<pre>\nreport \xB0" "C\n</pre>\n";
    m_sandbox.WriteFile("/var/www/40217/Quartz-7.html", body);
    std::string const path = CHTMLDirectory("8537", "40217").PathTo("Quartz-7.html");
    // Ends without a line feed because the subject may go on: a sample ID adds " ID: " and its
    // text, an empty one adds nothing.
    std::string const header =
        "From: Zandrovix_8537\nMIME-Version: 1.0\nContent-Type: text/html; charset=ISO-8859-1\nSubject: 8537 SN: 40217";
    struct {
        char const* name;
        std::string address;
        std::string server;
        int status;  // of the relay; -1 not run
        bool fileThere;
        std::string sampleId;
        std::string error;  // second line of the queued error; empty for none
        std::string input;  // what the relay got; empty when it is not run
    } const cases[] = {
        {"sent", "lab@example.org", "mail.example.org", 0, true, "Quartz-7", "",
         header + " ID: Quartz-7\n" + body + "\n\n"},
        {"no address", "", "mail.example.org", 0, true, "Quartz-7", "address specified", ""},
        {"no server", "lab@example.org", "", 0, true, "Quartz-7", "server specified", ""},
        {"relay refuses", "lab@example.org", "mail.example.org", 75, true, "Quartz-7",
         "sending e-mail", header + " ID: Quartz-7\n" + body + "\n\n"},
        {"relay not run", "lab@example.org", "mail.example.org", -1, true, "Quartz-7",
         "sending e-mail", header + " ID: Quartz-7\n" + body + "\n\n"},
        {"file missing", "lab@example.org", "mail.example.org", 0, false, "Quartz-7",
         "sending e-mail", ""},
        {"address as an option", "-oQ/x", "mail.example.org", 0, true, "Quartz-7", "sending e-mail",
         ""},
        {"line ends in the sample ID", "lab@example.org", "mail.example.org", 0, true,
         "Q7\r\nBcc: x@y", "", header + " ID: Q7Bcc: x@y\n" + body + "\n\n"},
        {"empty sample ID", "lab@example.org", "mail.example.org", 0, true, "", "",
         header + "\n" + body + "\n\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        NPlatform::Host::ClearRecordedCommands();
        CMessageQueue::Instance().Clear();
        SetAddress(c.address);
        m_network.SetEMailServer(c.server);
        NPlatform::Host::SetCommandStatus("sendmail", c.status);
        CScriptedConsole screen;
        CControllerConsole console(&screen);
        NOutputs::SendEMailReport(&console, m_analyzer, c.sampleId,
                                  c.fileThere ? path : path + ".missing");
        EXPECT_EQ(OutputErrors(), c.error.empty() ? 0 : 1);
        // A row with an error text expects exactly one queued error and one beep. The first line
        // of the message is not compared.
        if (!c.error.empty()) {
            EXPECT_EQ(LastOutputError().second, c.error);
            EXPECT_EQ(screen.Buzzes(), 1);
        }
        std::vector<NPlatform::Host::SCommandRecord> mails;
        for (auto const& r : NPlatform::Host::RecordedCommands()) {
            // Other commands may have been recorded too, so the mails are picked out by the
            // program's path.
            if (r.m_aszArgv.at(0) == "/usr/sbin/sendmail") mails.push_back(r);
        }
        ASSERT_EQ(mails.size(), c.input.empty() ? 0u : 1u);
        if (!c.input.empty()) {
            // The address must be a single argument after the program. One starting with '-' could
            // be read by sendmail as an option, which is why the "-oQ/x" row expects an error and
            // no command.
            EXPECT_EQ(mails[0].m_aszArgv, (std::vector<std::string>{"/usr/sbin/sendmail", c.address}));
            // The line ends in the sample ID must be gone: "Q7\r\nBcc: x@y" becomes "Q7Bcc: x@y"
            // within the subject, where a kept line end would start a Bcc header of its own. When
            // the relay fails or is not run, the input is still recorded in full.
            EXPECT_EQ(mails[0].m_szInput, c.input);
        }
    }
}

// Without a data set there is no sample nor file to mail, and no HTML file to write.
TEST_F(MailTest, NothingWithoutADataSet)
{
    // An empty address queues an error in the table above. Expecting none here shows that a
    // missing data set ends the job before the address is complained about.
    SetAddress("");
    m_analyzer.SendEMailReport(&m_console);
    m_analyzer.PrintHTMLReport(true);
    EXPECT_EQ(OutputErrors(), 0);
    EXPECT_EQ(Entries(m_sandbox.Real("/var/www/40217")), std::vector<std::string>{});
}

}  // namespace
