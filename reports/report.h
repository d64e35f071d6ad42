#pragma once
// The frame of every report: a report is built over one data set, writes either the printed
// text (paginated for the printer, continuous for the HTML file) or the transmission record,
// and is destroyed. Derived reports fill in the virtual operations; the frame calls them in a
// fixed order and keeps the page and line count.

#include "reports/report_text.h"

#include <ostream>
#include <string>

class CCollectedData;

class CReport {
public:
    CReport() = default;
    CReport(CReport const&) = delete;
    CReport& operator=(CReport const&) = delete;
    // A report deleted through this class releases what a derived report owns.
    virtual ~CReport() = default;

    // The order of these operations is fixed: the derived reports rely on it.
    virtual CCollectedData const* Data() const = 0;
    virtual bool HasData() const = 0;
    virtual std::string Version() const;
    virtual std::string Title() const = 0;
    virtual std::string Subtitle() const;
    virtual std::string SerialNumber() const = 0;
    // Lines separated by '\n', may hold the unit tokens "[P]" and "[V]".
    virtual std::string ColumnHeading() const = 0;
    virtual void PrintAnalysisInformation(std::ostream& os) = 0;
    virtual void PrintBody(std::ostream& os);
    virtual void PrintDataTable(std::ostream& os);
    virtual void PrintTabularData(std::ostream& os) = 0;
    virtual void PrintStatistics(std::ostream& os) = 0;
    virtual void PrintTitleBlock(std::ostream& os);
    virtual void SendSerialHeader(std::ostream& os) = 0;
    virtual void SendSerialData(std::ostream& os) = 0;

    void Print(std::ostream& os, bool continuous);
    void StartPage(std::ostream& os);
    // The page line, ending in the last column, without a line end.
    void PrintPageNumber(std::ostream& os);
    // Called after each data row: once the page is full and more than three rows are to come,
    // the table goes on on a new page that repeats its header, information and heading.
    void CheckForPageBreak(std::ostream& os, int rowsLeft);
    void PrintColumnHeading(std::ostream& os);
    // n line ends, counted on the page.
    std::string Newline(int n);

    int PageNumber() const { return m_iPageNumber; }
    int LineNumber() const { return m_iLineNumber; }
    bool IsContinuous() const { return m_fContinuous; }

    static constexpr int ciLastLineBeforeBreak = 56;
    static constexpr int ciRowsThatStayOnThePage = 3;

protected:
    int m_iPageNumber = 0;
    int m_iLineNumber = 1;
    bool m_fContinuous = false;
};
