/*
 * Drives a report from start to end, as printed text or as a transmission record, and leaves the
 * content to virtual operations. Print opens a page, then writes the analysis information and the
 * body; a table calls CheckForPageBreak after each row, which repeats the page opening and column
 * heading on a new page. Breaks depend on m_iLineNumber, so a line end in printed text has to go
 * through Newline or be added to the count by hand.
 */
#include "reports/report.h"

#include "analysis/collected_data.h"
#include "foundation/named_values.h"
#include "settings/setup_options.h"

#include <algorithm>

namespace {

constexpr char ccFormFeed = '\x0c';

std::string Text(NNamedValues::EValue value)
{
    return NNamedValues::String(value, NNamedValues::eCurrentLanguage);
}

// Ends the no-data record too, so a receiver can always tell where a transmission stops.
constexpr char ccEndOfRecord = '\x1a';

bool HasEnded(CCollectedData const* data)
{
    return data != nullptr && data->Operation() == NOperation::eNone;
}

}  // namespace

std::string EndTime(CCollectedData const* data)
{
    std::string text = Text(NNamedValues::eCompletedLabel) + ' ';
    if (HasEnded(data)) {
        text += data->LastDate().GetValueString() + "  " + data->LastTime().GetValueString(true, true);
    }
    return text;
}

std::string CupMass(CCollectedData const* data)
{
    if (data == nullptr || data->Parameters().m_dCupMass.m_tValue == 0.0) {
        return std::string();
    }
    return Text(NNamedValues::eCupMassLabel) + ' ' +
           data->Parameters().m_dCupMass.GetValueString(true, 0);
}

bool IsSingleColumnFormat()
{
    return SSetupOptions::Instance().m_sReportOptions.m_tTransmissionFormat.m_tValue ==
           NNamedValues::eFormatSingleColumn;
}

std::string CReport::Version() const
{
    return Text(NNamedValues::eVersionQuorvel);
}

std::string CReport::Subtitle() const
{
    return std::string();
}

void CReport::Print(std::ostream& os, bool continuous)
{
    m_fContinuous = continuous;
    // Asked before a page is begun: without data there is no title or page number, just one line
    // and, in paged output, the form feed.
    if (!HasData()) {
        os << Text(NNamedValues::eNoCollectedDataToReport) << Newline(1);
    } else {
        // StartPage raises the number before it prints it, so the first page is 1.
        m_iPageNumber = 0;
        StartPage(os);
        PrintAnalysisInformation(os);
        os << Newline(3);
        PrintBody(os);
    }
    if (!m_fContinuous) {
        os << ccFormFeed;
    }
}

void CReport::StartPage(std::ostream& os)
{
    ++m_iPageNumber;
    m_iLineNumber = 1;
    if (!m_fContinuous) {
        os << Newline(4);
        PrintPageNumber(os);
        os << Newline(3);
    }
    PrintTitleBlock(os);
    os << Newline(3);
}

void CReport::PrintPageNumber(std::ostream& os)
{
    os << RightAligned(Text(NNamedValues::eReportPage) + ' ' + std::to_string(m_iPageNumber));
}

void CReport::PrintTitleBlock(std::ostream& os)
{
    os << Centered(Version()) << Newline(1);
    os << Centered(Text(NNamedValues::eSerialNumberLabel) + ' ' + SerialNumber()) << Newline(1);
    os << Centered(Title());
    std::string const subtitle = Subtitle();
    if (!subtitle.empty()) {
        os << Newline(1) << Centered(subtitle);
    }
}

void CReport::PrintBody(std::ostream& os)
{
    PrintDataTable(os);
    os << Newline(2);
    PrintStatistics(os);
}

void CReport::PrintDataTable(std::ostream& os)
{
    PrintColumnHeading(os);
    PrintTabularData(os);
}

void CReport::PrintColumnHeading(std::ostream& os)
{
    std::string const heading = FillInUnits(ColumnHeading());
    os << heading;
    // The heading brings its own line ends, which did not pass through Newline. A heading with two
    // of them adds 2 here and 1 below, so the count grows by 3.
    m_iLineNumber += static_cast<int>(std::count(heading.begin(), heading.end(), '\n'));
    os << Newline(1);
}

void CReport::CheckForPageBreak(std::ostream& os, int rowsLeft)
{
    if (m_fContinuous || m_iLineNumber <= ciLastLineBeforeBreak || rowsLeft <= ciRowsThatStayOnThePage) {
        return;
    }
    os << ccFormFeed;
    // Resets the line count, without which the next row would break the page again. The steps from
    // here on follow the order of Print, up to the column heading.
    StartPage(os);
    PrintAnalysisInformation(os);
    os << Newline(3);
    PrintColumnHeading(os);
}

std::string CReport::Newline(int n)
{
    // Without this test a negative n would turn into a huge string size.
    if (n <= 0) {
        return std::string();
    }
    // The count changes when the string is made, not when it is written, so each result must be
    // written exactly once.
    m_iLineNumber += n;
    return std::string(static_cast<std::size_t>(n), '\n');
}

std::string CReport::EndingCondition() const
{
    CCollectedData const* data = Data();
    if (data == nullptr) {
        return std::string();
    }
    if (data->EndBy().m_tValue == NNamedValues::eEndByEquilibrate) {
        return Text(NNamedValues::eEquilibrationRateLabel) + ' ' +
               data->EquilibrationRate().GetValueString(true, 0);
    }
    return Text(NNamedValues::eIntervalTimeLabel) + ' ' + data->Interval().GetValueString(true, 0);
}

void CReport::SendSerialTransmission(std::ostream& os)
{
    if (!HasData()) {
        os << Text(NNamedValues::eNoCollectedDataToReport) << "\r\n";
    } else {
        SendCommonSerialHeader(os);
        SendSerialHeader(os);
        SendSerialData(os);
    }
    os << ccEndOfRecord;
}

void CReport::SendCommonSerialHeader(std::ostream& os)
{
    CCollectedData const* data = Data();
    // A missing run is treated like type 0, so data is not null after the return below.
    int const type = data != nullptr ? static_cast<int>(data->Type()) : 0;
    if (type == 0 || type == CCollectedData::eOffsetCalibration) {
        return;
    }
    std::string typeText;
    if (type == CCollectedData::eAnalysis) {
        typeText = Text(NNamedValues::eReportAnalysis);
    } else if (type == CCollectedData::eSlopeCalibration) {
        typeText = Text(NNamedValues::eReportCalibration);
    }
    bool const singleColumn = IsSingleColumnFormat();
    os << Quote(NNamedValues::VersionString(NNamedValues::eCurrentLanguage), true);
    os << SerialNumber() << "\r\n";
    os << Quote(typeText, true);
    // This line is sent for methods other than the standard one only, so the number of header
    // lines varies.
    if (data->AnalysisMethod() != NNamedValues::eMethodStandard) {
        os << Quote(Text(data->AnalysisMethod()), true);
    }
    // In table form the date is followed by the time on the same line; in single-column form each
    // has its own line.
    os << Quote(data->StartDate().GetValueString(), singleColumn);
    os << Quote(data->StartTime().GetValueString(true, true), true);
    bool const ended = HasEnded(data);
    // A run still in progress sends empty quoted fields, which keeps the later fields in their
    // places.
    os << Quote(ended ? data->LastDate().GetValueString() : std::string(), singleColumn);
    os << Quote(ended ? data->LastTime().GetValueString(true, true) : std::string(), true);
    os << Line(data->EndTemperature());
}

void CReport::SendSerialDataTable(std::ostream& os, CCollectedData const* data)
{
    int const n = data != nullptr ? std::max(data->Cycles(), 0) : 0;
    auto const flag = [data](int i) { return Line<int>(data->IsExcluded(i) ? 0 : 1); };
    auto const seconds = [data](int i) {
        // Whole seconds, cut off and not rounded: 1999 ms gives 1.
        return Line<int>(static_cast<int>(data->ElapsedTime(i).Ms() / 1000u));
    };
    if (IsSingleColumnFormat()) {
        // Grouped by quantity, all cycles of one before the next. Volumes and densities are sent
        // in table form alone.
        for (int i = 0; i < n; ++i) os << Line(data->P1(i));
        for (int i = 0; i < n; ++i) os << Line(data->P2(i));
        for (int i = 0; i < n; ++i) os << flag(i);
        for (int i = 0; i < n; ++i) os << seconds(i);
        for (int i = 0; i < n; ++i) os << Line(data->Temperature(i));
        return;
    }
    os << "\r\n\r\n\r\n";
    if (n == 0) {
        return;
    }
    double const meanVolume = data->VolumeDistribution().Ave();
    double const meanDensity = data->DensityDistribution().Ave();
    // The report's own run decides on the density columns, not the run passed in, which may be a
    // different one.
    bool const withDensity =
        Data() != nullptr && Data()->AnalysisMethod() == NNamedValues::eMethodStandard;
    for (int i = 0; i < n; ++i) {
        std::string const cycle = NumberText(i + 1) + ", ";
        std::string const included = NumberText(data->IsExcluded(i) ? 0 : 1) + ", ";
        std::string const elapsed =
            NumberText(static_cast<int>(data->ElapsedTime(i).Ms() / 1000u)) + ", ";
        double const volume = data->Volume(i);
        os << cycle << Column(data->P1(i)) << Column(data->P2(i)) << included << elapsed
           << Column(volume) << Column(volume - meanVolume);
        if (withDensity) {
            double const density = data->Density(i);
            os << Column(density) << Column(density - meanDensity);
        }
        os << Line(data->Temperature(i));
    }
}
