#pragma once
// The report of foam method B: the analysis before the sample was cut again and the repeat
// after it, in one document and one record, with the open-cell volume the two runs give.

#include "reports/brintok_report.h"

class CBrintokMethodBReport : public CBrintokReport {
public:
    // The second run may be null: then the first run's table alone is reported.
    CBrintokMethodBReport(CCollectedData const* first, CCollectedData const* second);

    // The run whose table is being written: the first until the second table begins.
    CCollectedData const* Data() const override;
    std::string Subtitle() const override;
    std::string ColumnHeading() const override;
    void PrintAnalysisInformation(std::ostream& os) override;
    void PrintBody(std::ostream& os) override;
    void PrintTabularData(std::ostream& os) override;
    void SendSerialData(std::ostream& os) override;
    void PrintSummaryData(std::ostream& os) override;
    int NumberOfSummaryItems() const override;
    void SendBrintokSerialData(std::ostream& os) override;

private:
    // The summary needs a measurement of the repeat: at least one included cycle.
    bool HasMeasuredRepeat() const;
    // Resin plus closed cells: twice the first run's mean minus the repeat's.
    double ClosedVolume() const;

    CCollectedData const* m_pSecond;
    CCollectedData const* m_pCurrent;
};
