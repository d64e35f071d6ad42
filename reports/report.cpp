#include "reports/report.h"

#include "foundation/named_values.h"

#include <algorithm>

namespace {

constexpr char ccFormFeed = '\x0c';

std::string Text(NNamedValues::EValue value)
{
    return NNamedValues::String(value, NNamedValues::eCurrentLanguage);
}

}  // namespace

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
    if (!HasData()) {
        os << Text(NNamedValues::eNoCollectedDataToReport) << Newline(1);
    } else {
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
    m_iLineNumber += static_cast<int>(std::count(heading.begin(), heading.end(), '\n'));
    os << Newline(1);
}

void CReport::CheckForPageBreak(std::ostream& os, int rowsLeft)
{
    if (m_fContinuous || m_iLineNumber <= ciLastLineBeforeBreak || rowsLeft <= ciRowsThatStayOnThePage) {
        return;
    }
    os << ccFormFeed;
    StartPage(os);
    PrintAnalysisInformation(os);
    os << Newline(3);
    PrintColumnHeading(os);
}

std::string CReport::Newline(int n)
{
    if (n <= 0) {
        return std::string();
    }
    m_iLineNumber += n;
    return std::string(static_cast<std::size_t>(n), '\n');
}
