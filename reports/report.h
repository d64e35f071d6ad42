#pragma once
// The frame of every report: a report is built over one data set, writes either the printed
// text (paginated for the printer, continuous for the HTML file) or the transmission record,
// and is destroyed. Derived reports fill in the virtual operations; the frame calls them in a
// fixed order and keeps the page and line count.

#include "reports/report_text.h"

#include <ostream>
#include <string>

class CCollectedData;

// "Completed:" and, once the run has ended, the date and time of its last data.
std::string EndTime(CCollectedData const* data);
// "Cup Mass:" and the cup mass with its unit; empty for a cup mass of 0 or no data set.
std::string CupMass(CCollectedData const* data);
// True when the records are written one field per line (format 500), read at each use.
bool IsSingleColumnFormat();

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
    // The transmission record: the common header, the report's own header and data, and the
    // end byte 0x1A; without data the no-data text instead.
    void SendSerialTransmission(std::ostream& os);
    void StartPage(std::ostream& os);
    // The page line, ending in the last column, without a line end.
    void PrintPageNumber(std::ostream& os);
    // Called after each data row: once the page is full and more than three rows are to come,
    // the table goes on on a new page that repeats its header, information and heading.
    void CheckForPageBreak(std::ostream& os, int rowsLeft);
    void PrintColumnHeading(std::ostream& os);
    // n line ends, counted on the page.
    std::string Newline(int n);
    // How the reported run ended its equilibrations: the rate or the interval, with its unit.
    std::string EndingCondition() const;
    // The identification shared by the records of every report; none for a run of type 0 or 2.
    void SendCommonSerialHeader(std::ostream& os);
    // Every recorded cycle of the data set, excluded ones too, in the selected format.
    void SendSerialDataTable(std::ostream& os, CCollectedData const* data);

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
