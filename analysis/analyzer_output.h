#pragma once
// The pieces of the analyzer's outputs that do not need the analyzer: which report a run gets,
// where its HTML file goes, how the file and the mail are made.

#include "foundation/named_values.h"
#include "foundation/numdist.h"

#include <memory>
#include <string>

class CAnalysisDirectory;
class CAnalyzer;
class CCalibrationCalculator;
class CControllerConsole;
class CCollectedData;
class CReport;

namespace NOutputs {

// What a report of the analyzer's current run is built from.
struct SReportSources {
    CCollectedData const* m_pCurrent = nullptr;
    CCollectedData const* m_pPrevious = nullptr;
    // Stored at the end of the last empty-chamber run.
    CNumDistribution m_cOffsetStatistics;
    double m_dStandardVolume = 0.0;
    double m_dCupVolume = 0.0;
    // The report options' display mode (102, 103 or 104).
    NNamedValues::EValue m_eDisplayMode = NNamedValues::eVolume;
};

// The report of a run, chosen by its type and method for the printed text or the record, with
// the calculator it reads; both are deleted with it, the report through its base first.
class COutputReport {
public:
    COutputReport(SReportSources const& sources, bool record);
    ~COutputReport();
    COutputReport(COutputReport const&) = delete;
    COutputReport& operator=(COutputReport const&) = delete;

    // Null where the run gets no report (a method without one).
    CReport* Get() const { return m_pReport.get(); }
    CCalibrationCalculator const* Calculator() const { return m_pCalculator.get(); }

private:
    std::unique_ptr<CCalibrationCalculator> m_pCalculator;
    std::unique_ptr<CReport> m_pReport;
};

// The HTML file of the run: a calibration run's own file; with newFile a new file named after
// the sample; else the file kept from the run's start, or, without one, the newest file.
std::string HTMLReportPath(CAnalysisDirectory const& directory, CCollectedData const& run,
                           bool newFile, std::string const& keptPath);
// & < > " and ' as entities, every other byte as it is.
std::string EscapeHTML(std::string const& text);
// The reports are ISO-8859-1, as the printer and the serial peers take them; an HTML file says
// so on its first line, so that a browser does not guess.
constexpr char cszHTMLEncoding[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n";
// The report between its "<pre>" lines, escaped, after the encoding line, in place of the
// file's contents; false when the file could not be written (it then stays as it was).
bool WriteHTMLFile(std::string const& path, std::string const& continuousReport);
// The continuous report of the run written into its HTML file. A new file, or a calibration
// run's file, becomes the kept one (so rewrites and the mail never follow file times); a new
// file prunes the directory to the five newest reports, sparing the kept one.
void WriteHTMLReport(CAnalysisDirectory& directory, SReportSources const& sources, bool newFile,
                     std::string& keptPath);
// Mails the HTML file at the path for the analyzer's unit; an address or server missing, or a
// failed mail, is shown with a beep and queued with the output errors.
void SendEMailReport(CControllerConsole* console, CAnalyzer const& analyzer,
                     std::string const& sampleId, std::string const& htmlPath);
// The whole mail: the header lines (From, the MIME version and the content type with its
// ISO-8859-1 charset, Subject), a line end, the body unchanged and two line ends.
// Control bytes of the serial number and the sample ID never reach the Subject.
std::string MailMessage(std::string const& serialNumber, std::string const& sampleId,
                        std::string const& body);

}  // namespace NOutputs
