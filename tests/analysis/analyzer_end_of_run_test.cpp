// What a whole analysis on a simulated unit sends out when it ends: the print and transmission
// jobs and the mail, in order, for each choice of outputs and devices, in virtual time.
#include "lockstep_fixture.h"

#include "analysis/analyzer_output.h"
#include "frame/network_interface.h"

#include <cstring>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char cszSerial[] = "5201";

constexpr char cszPrinterAbsent[] = "PRT_ERR: Timeout,|failed to respond";
constexpr char cszReceiverAbsent[] = "TRN_ERR: Timeout,|failed to respond";

// The choice decides when the supply fault is set and how many cycles must be stored: 2, 1 or 0 in
// this order.
enum class EEnd { eComplete, eFailsAfterOneCycle, eFailsBeforeACycle };

// The wanted outputs and the devices present vary independently, so a row can ask for a print with
// no printer, or have no printer and not ask for one.
struct SEndRow {
    const char* m_szName;
    bool m_fPrint, m_fTransmit, m_fEMail;
    bool m_fPrinter, m_fReceiver;
    EEnd m_eEnd;
    // Expected: the jobs' queues and "mail", in order, and the queued output errors' lines.
    std::vector<std::string> m_aszOutputs;
    std::vector<std::string> m_aszErrors;
};

// An absent device costs an error line but not its job, which is still expected in the queue. A
// device that is absent and not asked for gives no error, as PrintAndMail shows without a
// receiver.
const SEndRow casEndRows[] = {
    {"NothingChosen", false, false, false, true, true, EEnd::eComplete, {}, {}},
    {"AllThreeInOrder", true, true, true, true, true, EEnd::eComplete,
     {"Print", "Serial_Transmission", "mail"}, {}},
    {"PrintWithoutPrinterStillQueues", true, false, false, false, true, EEnd::eComplete,
     {"Print"}, {cszPrinterAbsent}},
    {"TransmitWithoutReceiverStillQueues", false, true, false, true, false, EEnd::eComplete,
     {"Serial_Transmission"}, {cszReceiverAbsent}},
    {"BothDevicesAbsent", true, true, true, false, false, EEnd::eComplete,
     {"Print", "Serial_Transmission", "mail"}, {cszPrinterAbsent, cszReceiverAbsent}},
    {"TransmitAndMail", false, true, true, false, true, EEnd::eComplete,
     {"Serial_Transmission", "mail"}, {}},
    {"PrintAndMail", true, false, true, true, false, EEnd::eComplete, {"Print", "mail"}, {}},
    {"FailedAfterOneCycleIsReported", true, true, true, true, true, EEnd::eFailsAfterOneCycle,
     {"Print", "Serial_Transmission", "mail"}, {}},
    {"FailedBeforeACycleSendsNothing", true, true, true, true, true, EEnd::eFailsBeforeACycle,
     {}, {}},
};

// GoogleTest finds this overload by argument type and shows the row's name in a failure instead of
// the bytes of the struct.
void PrintTo(const SEndRow& row, std::ostream* out) { *out << row.m_szName; }

NNamedValues::EValue YesNo(bool yes) { return static_cast<NNamedValues::EValue>(yes ? 1 : 0); }

class EndOfRunTest : public LockstepTest, public ::testing::WithParamInterface<SEndRow> {
protected:
    // The options are a singleton that outlives the fixture, so the pointer to m_network has to be
    // cleared before that member is destroyed. The modem lines are host state too and would carry
    // over into the next test.
    void TearDown() override
    {
        SSetupOptions::Instance().m_sCommunicationsOptions.m_pNetworkInterface = nullptr;
        NPlatform::Host::SetModemLines("/dev/ttyAM0", -1);
        LockstepTest::TearDown();
    }

    CNetworkInterface m_network;
};

}  // namespace

TEST_P(EndOfRunTest, SendsTheChosenOutputsInOrder)
{
    const SEndRow& row = GetParam();
    Attach(SimUnitConfig(10, cszSerial));
    // Two cycles without purges let the failure after one cycle strike while a cycle is still to
    // be done.
    AnalysisSetup().m_iPurgeCount.m_tValue = 0;
    AnalysisSetup().m_iCycleCount.m_tValue = 2;
    SReportOptionsSetup& report = SSetupOptions::Instance().m_sReportOptions;
    report.m_tPrintReport.m_tValue = YesNo(row.m_fPrint);
    report.m_tTransmitReport.m_tValue = YesNo(row.m_fTransmit);
    report.m_tEMailReport.m_tValue = YesNo(row.m_fEMail);
    ASSERT_TRUE(m_network.SetEMailServer("mail.example.org"));
    SSetupOptions::Instance().m_sCommunicationsOptions.m_pNetworkInterface = &m_network;
    std::strcpy(SSetupOptions::Instance().Common().m_szEMailAddress, "lab@example.org");
    // A printer is present when its device file exists in the sandbox, a receiver when DSR is
    // raised on the serial line.
    if (row.m_fPrinter) m_sandbox.WriteFile("/dev/usb/lp0", "");
    NPlatform::Host::SetModemLines("/dev/ttyAM0", row.m_fReceiver ? TIOCM_DSR : 0);

    SSimFaults lowSupply;
    lowSupply.m_fSupplyLow = true;
    // Set before the run starts, the low supply spoils the first fill, so nothing is stored.
    if (row.m_eEnd == EEnd::eFailsBeforeACycle) Sim().SetFaults(0, lowSupply);
    if (row.m_eEnd == EEnd::eFailsAfterOneCycle) {
        // The condition can be tested before a data set exists, hence the null check. Once one
        // cycle is stored the supply drops and the second fill fails.
        Slot().WhenTrue([this] { return Analyzer().GetCurrentData() && Analyzer().GetCurrentData()->Cycles() == 1; },
                        [this, lowSupply] { Sim().SetFaults(0, lowSupply); });
    }
    // The parameters are read, changed and written back so that the rest of them stay as they
    // were. The sample ID returns below in the HTML file's name and the mail's subject.
    SAnalysisParameters parameters = Analyzer().GetAnalysisParameters();
    parameters.m_szSampleID.m_tValue = "Quartz-9";
    Analyzer().SetAnalysisParameters(parameters);
    // Clearing both records just before the run leaves only what this run sends for the checks
    // below.
    NPlatform::Host::ClearRecordedCommands();
    NPlatform::Host::ClearRecordedPrintJobs();
    Slot().SetSample(4.0, 0);
    Analyzer().Analyze(m_pConsole.get());

    ASSERT_NE(Analyzer().GetCurrentData(), nullptr);
    const int cycles = row.m_eEnd == EEnd::eComplete ? 2 : row.m_eEnd == EEnd::eFailsAfterOneCycle ? 1 : 0;
    EXPECT_EQ(Analyzer().GetCurrentData()->Cycles(), cycles);
    EXPECT_EQ(m_log.Codes(), row.m_eEnd == EEnd::eComplete ? std::vector<ELogMessage>{}
                                                           : std::vector<ELogMessage>{eLogFillFailure});
    EXPECT_EQ(EndBeeps(), 1);

    // The outputs in the order the stand-ins were run.
    std::vector<std::string> outputs;
    std::vector<NPlatform::Host::SCommandRecord> mails;
    // Mail is known by the program's full path and a print job by a path ending in "lpr". The
    // length test comes first because size() - 3 would wrap for a shorter name. An argument
    // "-PPrint" yields the queue "Print".
    for (const auto& command : NPlatform::Host::RecordedCommands()) {
        const std::string program = command.m_aszArgv.at(0);
        if (program == "/usr/sbin/sendmail") {
            outputs.push_back("mail");
            mails.push_back(command);
        } else if (program.size() >= 3 && program.compare(program.size() - 3, 3, "lpr") == 0) {
            for (const std::string& argument : command.m_aszArgv)
                if (argument.rfind("-P", 0) == 0) outputs.push_back(argument.substr(2));
        }
    }
    EXPECT_EQ(outputs, row.m_aszOutputs);

    // Each job is the ended run's own report: what the analyzer prints and sends of it now.
    std::ostringstream printed, record;
    // The expected text is made after the run from the data set the analyzer still holds, so a job
    // printed from other data would differ.
    Analyzer().SendReport(printed, false);
    Analyzer().SendData(record);
    for (const NPlatform::Host::SPrintJob& job : NPlatform::Host::RecordedPrintJobs())
        EXPECT_EQ(job.m_szContent, job.m_szQueue == "Print" ? printed.str() : record.str()) << job.m_szQueue;
    if (!mails.empty()) {
        // The mail is the run's own HTML file under its header.
        const std::string file = ReadRealFile(CHTMLDirectory(CAnalyzer::s_szModel, cszSerial).PathTo("Quartz-9.html"));
        std::ostringstream continuous;
        Analyzer().SendReport(continuous, true);
        // Only the report's text is escaped. The encoding line and the pre tags are added outside
        // it and must stay as markup.
        EXPECT_EQ(file, std::string(NOutputs::cszHTMLEncoding) + "<pre>\n" + NOutputs::EscapeHTML(continuous.str()) +
                            "</pre>\n");
        EXPECT_EQ(mails[0].m_aszArgv, (std::vector<std::string>{"/usr/sbin/sendmail", "lab@example.org"}));
        EXPECT_EQ(mails[0].m_szInput, std::string("From: Zandrovix_8537\nMIME-Version: 1.0\n"
                                                      "Content-Type: text/html; charset=ISO-8859-1\nSubject: 8537 SN: ") +
                                          cszSerial + " ID: Quartz-9\n" + file + "\n\n");
    }

    // The absent devices were told and queued; a run without data queues its warning instead.
    std::vector<std::string> errors;
    int noData = 0;
    CMessageQueue& queue = CMessageQueue::Instance();
    queue.GoToFirstMessage();
    // The cursor is moved on once before the first read, so the place where GoToFirstMessage
    // leaves it is not read as a message.
    for (queue.GoToNextMessage(); !queue.OffEnd(); queue.GoToNextMessage()) {
        const CMessage* message = queue.GetCurrentMessage();
        if (message == nullptr) continue;
        const std::string line1 = message->GetLine1();
        // Other messages are passed over, which is why the rows that end in a fill failure can
        // expect an empty error list.
        if (line1.rfind("PRT_ERR:", 0) == 0 || line1.rfind("TRN_ERR:", 0) == 0)
            errors.push_back(line1 + "|" + message->GetLine2());
        noData += message->GetLine1() == "DTA_ERR:" && message->GetLine2() == "No data to compute";
    }
    EXPECT_EQ(errors, row.m_aszErrors);
    EXPECT_EQ(Slot().Console().Showed("not responding"), !row.m_aszErrors.empty());
    EXPECT_EQ(noData, cycles == 0 ? 1 : 0);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Outputs, EndOfRunTest, ::testing::ValuesIn(casEndRows),
                         [](const ::testing::TestParamInfo<SEndRow>& info) { return std::string(info.param.m_szName); });
