// The analyzer's outputs: the printed report on the printer queue, the record on the
// transmission queue, the HTML file of the run and its mail.

#include "analysis/analyzer.h"
#include "analysis/analyzer_output.h"

#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "foundation/filesystem.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/timer.h"
#include "frame/common_settings.h"
#include "frame/controller_console.h"
#include "frame/network_interface.h"
#include "frame/printer.h"
#include "frame/serial_transmit.h"
#include "platform/platform.h"
#include "reports/analysis_report.h"
#include "reports/brintok_report.h"
#include "reports/calibration_report.h"
#include "reports/recutting_report.h"
#include "settings/setup_options.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using NNamedValues::EValue;

namespace NOutputs {

namespace {

// The report of a foam method; none for a method outside A to E.
std::unique_ptr<CReport> FoamReport(SReportSources const& sources)
{
    // The current set is dereferenced at once; the COutputReport constructor has dealt with a null
    // one before it calls this.
    CCollectedData const* current = sources.m_pCurrent;
    switch (current->AnalysisMethod()) {
    case NNamedValues::eMethodA:
        return std::make_unique<CBrintokMethodAReport>(current);
    case NNamedValues::eMethodB:
        // A repeat is reported with the run before its recutting; anything else the previous
        // set may be leaves the current run reported alone.
        if (IsRunBeforeRecutting(sources.m_pPrevious)) {
            return std::make_unique<CBrintokMethodBReport>(sources.m_pPrevious, current);
        }
        // The lone run takes the first place, which the run before the recutting holds in the call
        // above, and the second stays null.
        return std::make_unique<CBrintokMethodBReport>(current, nullptr);
    case NNamedValues::eMethodC:
        return std::make_unique<CBrintokMethodCReport>(current);
    case NNamedValues::eMethodD:
        return std::make_unique<CBrintokMethodDReport>(current);
    case NNamedValues::eMethodE:
        return std::make_unique<CBrintokMethodEReport>(current);
    default:
        return nullptr;
    }
}

}  // namespace

COutputReport::COutputReport(SReportSources const& sources, bool record)
{
    CCollectedData const* current = sources.m_pCurrent;
    // Without a run the caller still gets a report object, built on null data, so Get() is not
    // null in this case.
    if (current == nullptr) {
        m_pReport = std::make_unique<CAnalysisReport>(nullptr, sources.m_eDisplayMode);
        return;
    }
    switch (current->Type()) {
    case CCollectedData::eAnalysis:
        if (current->AnalysisMethod() == NNamedValues::eMethodStandard) {
            m_pReport = std::make_unique<CAnalysisReport>(current, sources.m_eDisplayMode);
        } else {
            m_pReport = FoamReport(sources);
        }
        return;
    case CCollectedData::eOffsetCalibration:
    case CCollectedData::eSlopeCalibration: {
        // The calculator is made first because the report keeps reading it through a plain
        // pointer. Analysis runs leave it null.
        m_pCalculator = std::make_unique<CCalibrationCalculator>(
            current->ChamberVolume(), sources.m_dStandardVolume, sources.m_dCupVolume, current);
        // An empty-chamber run has two forms: printed, it gets its own cell volume report; as a
        // record, it continues below and goes out in the same calibration form as a slope run.
        if (current->Type() == CCollectedData::eOffsetCalibration && !record) {
            m_pReport = std::make_unique<CZeroCellVolumeReport>(m_pCalculator.get());
            return;
        }
        // Set before the report receives the calculator. The offset statistics are those carried
        // in the sources, so computing them from this run is switched off.
        m_pCalculator->m_cStoredOffsetStatistics = sources.m_cOffsetStatistics;
        m_pCalculator->m_fComputeOffsets = false;
        m_pReport = std::make_unique<CCalibrationReport>(sources.m_pPrevious, m_pCalculator.get());
        return;
    }
    default:
        return;
    }
}

// Out of line, where CReport is complete; the report goes before the calculator it reads.
COutputReport::~COutputReport() = default;

std::string HTMLReportPath(CAnalysisDirectory const& directory, CCollectedData const& run,
                           bool newFile, std::string const& keptPath)
{
    // The type is tested before newFile, so a calibration run goes to its fixed file even when a
    // new file is asked for.
    switch (run.Type()) {
    case CCollectedData::eOffsetCalibration:
        return directory.OffsetCalibrationFilePath();
    case CCollectedData::eSlopeCalibration:
        return directory.SlopeCalibrationFilePath();
    default:
        break;
    }
    if (newFile) {
        return directory.MakeUniqueFilePath(run.Parameters().m_szSampleID.m_tValue);
    }
    return keptPath.empty() ? directory.RecentFilePath(0) : keptPath;
}

std::string EscapeHTML(std::string const& text)
{
    // One pass over the input, so the ampersands it inserts are not escaped again: a<b&c becomes
    // a&lt;b&amp;c. Text that already looks like an entity is escaped as well and therefore
    // displays exactly as it was entered.
    std::string escaped;
    escaped.reserve(text.size());
    for (char const c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

bool WriteHTMLFile(std::string const& path, std::string const& continuousReport)
{
    // An empty path gives false before any write is tried. Escaping covers the report alone; the
    // encoding line and the pre tags around it must stay markup.
    return !path.empty() &&
           ReplaceFileContents(path, std::string(cszHTMLEncoding) + "<pre>\n" + EscapeHTML(continuousReport) + "</pre>\n");
}

namespace {

// A header field of outside texts: no byte below 32 nor 127, so no new header line.
std::string WithoutControlBytes(std::string const& text)
{
    std::string clean;
    for (char const c : text) {
        // Where plain char is signed, an ISO-8859-1 letter such as 0xE9 is negative and would fail
        // the test against 32. The cast keeps such letters. Rejected bytes are dropped without a
        // replacement, so two words parted by a line feed are joined.
        auto const byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) clean += c;
    }
    return clean;
}

}  // namespace

std::string MailMessage(std::string const& serialNumber, std::string const& sampleId,
                        std::string const& body)
{
    // Cleaned before the test for emptiness below, so an ID made of control bytes alone leaves no
    // bare ID label in the Subject.
    std::string const id = WithoutControlBytes(sampleId);
    // The text names no recipient; SendMail hands the address to the relay as an argument. Each
    // later header line brings its own leading line end, and the one added after the Subject
    // closes it.
    std::string message = std::string("From: ") + CAnalyzer::s_szEMailSender;
    message += "\nMIME-Version: 1.0\nContent-Type: text/html; charset=ISO-8859-1";
    message += std::string("\nSubject: ") + CAnalyzer::s_szModel + " SN: " +
               WithoutControlBytes(serialNumber);
    if (!id.empty()) message += " ID: " + id;
    message += '\n';
    message += body;
    message += "\n\n";
    return message;
}

}  // namespace NOutputs

namespace {

constexpr char cszMailRelay[] = "/usr/sbin/sendmail";

NOutputs::SReportSources SourcesOf(CAnalyzer const& analyzer)
{
    // The two data sets are borrowed from the analyzer, so the sources and a report built from
    // them must not outlive those sets. Standard volume, cup volume and display mode are read at
    // the time of the call, not taken from the run's data.
    NOutputs::SReportSources sources;
    sources.m_pCurrent = analyzer.GetCurrentData();
    sources.m_pPrevious = analyzer.GetPreviousData();
    sources.m_cOffsetStatistics = analyzer.GetOffsetStatistics();
    sources.m_dStandardVolume = analyzer.GetAnalysisParameters().m_dStandardVolume.m_tValue;
    sources.m_dCupVolume = analyzer.GetAnalysisParameters().GetCupVolume();
    sources.m_eDisplayMode = SSetupOptions::Instance().m_sReportOptions.m_tDisplayMode.m_tValue;
    return sources;
}

// An output error: shown until a key or its time is up, with its beep when it has one, and
// kept in the queue of output errors.
void ReportOutputError(CControllerConsole* console, EValue category, EValue message, bool beep)
{
    // The console comes first here, so the entry reaches the queue once the message has been shown
    // and its wait is over.
    CError const error(category, message, std::string(), beep);
    console->SetMessageAndWait(error);
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueOutputErrors, error);
}

// Print and Transmit fill this by position, and all four fields have the same type: reordering
// them would compile and silently swap the texts.
struct SJobTexts {
    EValue m_ePort;       // "Printer port" or "Transmission port"
    EValue m_eCategory;   // "PRT_ERR:" or "TRN_ERR:"
    EValue m_eQueueFull;  // its queue-full text
    EValue m_eNotice;     // "Queuing print job" or "Queuing transmission"
};

// One job: written at once, then handed to the queue after a 2 s window in which ESCAPE
// withdraws it. An absent device is told but the job still queues.
void QueueJob(CControllerConsole* console, CLPD& spooler, bool present, SJobTexts const& texts,
              std::function<void(std::ostream&)> const& write)
{
    // Presence was determined once by the caller. The missing device is reported without a beep,
    // and control then runs on into the normal queuing below.
    if (!present) {
        console->SetMessageAndWait(CMessage(texts.m_ePort, NNamedValues::eNotResponding));
        CMessageQueue::Instance().AddMessage(
            CMessageQueue::eQueueOutputErrors,
            CError(texts.m_eCategory, NNamedValues::eTimeoutFailedToRespond, std::string(), false));
    }
    console->SetMessage(CMessage(texts.m_eNotice, NNamedValues::eEscapeToCancel), false);
    // The text is complete before the window opens, so what is spooled is the report as it stood
    // now, and ESCAPE has only to discard it.
    write(spooler.OutputStream());
    CTimer timer(2.0, 0.2, 0.0);
    for (;;) {
        // Expiry is tested before the keyboard, so an ESCAPE that arrives as the time runs out no
        // longer withdraws the job.
        if (timer.IsExpired()) {
            // There is one attempt: whether the queue takes the job or not, the function returns
            // afterwards, with an error shown in the second case.
            if (!spooler.Spool()) {
                // A full queue says so; any other failure is the device not taking the job.
                EValue const message = spooler.GetSpoolResult() == CLPD::eSpoolQueueFull
                                           ? texts.m_eQueueFull
                                           : NNamedValues::eTimeoutFailedToRespond;
                ReportOutputError(console, texts.m_eCategory, message, true);
            }
            return;
        }
        EKeyCode const key = console->GetKey();
        if (key == eKeyEscape) {
            spooler.Cancel();
            return;
        }
        // Another key is answered with a beep and neither cancels the job nor shortens the window.
        if (key != eKeyNone) console->Beep(1);
        timer.Sleep();
    }
}

std::string EMailAddress()
{
    SCommonSettings const& common = SSetupOptions::Instance().Common();
    // The field may fill its array without a closing zero, so the length search stops at the
    // array's size. The sizeof holds only while the member is an array and not a pointer.
    return std::string(common.m_szEMailAddress,
                       ::strnlen(common.m_szEMailAddress, sizeof common.m_szEMailAddress));
}

std::string EMailServer()
{
    CNetworkInterface const* network =
        SSetupOptions::Instance().m_sCommunicationsOptions.m_pNetworkInterface;
    // No network interface reads as an empty name, which SendEMailReport then reports as a missing
    // server.
    return network != nullptr ? std::string(network->GetEMailServer()) : std::string();
}

}  // namespace

namespace NOutputs {

void WriteHTMLReport(CAnalysisDirectory& directory, SReportSources const& sources, bool newFile,
                     std::string& keptPath)
{
    CCollectedData const* run = sources.m_pCurrent;
    if (run == nullptr) return;
    std::string const path = HTMLReportPath(directory, *run, newFile, keptPath);
    // The path was worked out from the old kept path just above, so the update has to follow it.
    // Rewriting an analysis run's file leaves the kept path as it is, even when it is empty and
    // the newest file was used.
    if (newFile || run->Type() != CCollectedData::eAnalysis) keptPath = path;
    std::ostringstream text;
    COutputReport const report(sources, false);
    // A run without a report still gets its file, with nothing between the pre tags.
    if (report.Get() != nullptr) report.Get()->Print(text, true);
    // A file that cannot be written loses the report silently; its mail then fails.
    WriteHTMLFile(path, text.str());
    // Pruning comes after the write, and by then keptPath names the new file, which is how that
    // file is spared.
    if (newFile) directory.DeleteOldFiles(-1, keptPath);
}

void SendEMailReport(CControllerConsole* console, CAnalyzer const& analyzer,
                     std::string const& sampleId, std::string const& htmlPath)
{
    // The empty text id stands for success. The checks run in order and stop at the first failure,
    // so one message at most is shown, and no mail is tried without an address and a server.
    EValue error = NNamedValues::eEmpty;
    if (EMailAddress().empty()) {
        error = NNamedValues::eNoEMailAddressSpecified;
    } else if (EMailServer().empty()) {
        error = NNamedValues::eNoEMailServerSpecified;
    } else if (!analyzer.SendMail(analyzer.GetSerialNumber(), sampleId, htmlPath)) {
        error = NNamedValues::eErrorSendingEMail;
    }
    if (error != NNamedValues::eEmpty) {
        ReportOutputError(console, NNamedValues::eErrTransmit, error, true);
    }
}

}  // namespace NOutputs

void CAnalyzer::SendReport(std::ostream& out, bool continuous)
{
    NOutputs::COutputReport const report(SourcesOf(*this), false);
    if (report.Get() != nullptr) report.Get()->Print(out, continuous);
}

void CAnalyzer::SendData(std::ostream& out)
{
    // Passing true selects the record form, which differs from the printed one for an
    // empty-chamber run. A run without a report writes nothing to the stream.
    NOutputs::COutputReport const report(SourcesOf(*this), true);
    if (report.Get() != nullptr) report.Get()->SendSerialTransmission(out);
}

void CAnalyzer::Print(CControllerConsole* console)
{
    CPrinter printer;
    // QueueJob calls the lambda before it returns, so capturing this and using the local printer
    // are both within their lifetimes.
    QueueJob(console, printer, static_cast<bool>(printer),
             {NNamedValues::ePrinterPort, NNamedValues::eErrPrint,
              NNamedValues::eQueueFullPrintCancelled, NNamedValues::eQueuingPrintJob},
             [this](std::ostream& out) { SendReport(out, false); });
}

void CAnalyzer::Transmit(CControllerConsole* console)
{
    CSerialTransmit transmission;
    QueueJob(console, transmission, static_cast<bool>(transmission),
             {NNamedValues::eTransmissionPort, NNamedValues::eErrTransmit,
              NNamedValues::eQueueFullTransCancelled, NNamedValues::eQueuingTransmission},
             [this](std::ostream& out) { SendData(out); });
}

void CAnalyzer::PrintHTMLReport(bool newFile)
{
    if (m_pCurrentData == nullptr) return;
    CHTMLDirectory directory(s_szModel, GetSerialNumber());
    // The kept path is passed by reference: the call may replace it, and SendEMailReport later
    // reads it to find the file to mail.
    NOutputs::WriteHTMLReport(directory, SourcesOf(*this), newFile, m_szHTMLReportPath);
}

void CAnalyzer::SendEMailReport(CControllerConsole* console)
{
    if (m_pCurrentData == nullptr) return;
    // A copy, so falling back to the newest file serves this one mail and does not change the kept
    // path.
    std::string path = m_szHTMLReportPath;
    if (path.empty()) path = CHTMLDirectory(s_szModel, GetSerialNumber()).RecentFilePath(0);
    NOutputs::SendEMailReport(console, *this, m_pCurrentData->Parameters().m_szSampleID.m_tValue,
                              path);
}

bool CAnalyzer::SendMail(const std::string& serialNumber, const std::string& sampleId,
                         const std::string& htmlPath) const
{
    std::string const address = EMailAddress();
    // An address taken as an option would let a stored file change what the relay does.
    if (address.empty() || address[0] == '-') return false;
    // The body first: no mail goes out without it.
    std::ifstream file(htmlPath, std::ios::binary);
    if (htmlPath.empty() || !file) return false;
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string. The file was opened in binary mode, so its bytes
    // reach the mail unchanged.
    std::string const body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return false;
    std::string const message = NOutputs::MailMessage(serialNumber, sampleId, body);
    // The address travels as an argument of its own, apart from the program path. Any result other
    // than 0 counts as a failed mail, which SendEMailReport shows and queues.
    return NPlatform::RunCommand({cszMailRelay, address}, &message) == 0;
}
