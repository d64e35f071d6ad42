#pragma once
// The report of a density analysis: every cycle's volume, density (or specific gravity),
// elapsed time and temperature, with the run's identification, conditions and statistics.
// The foam reports derive from it and reuse its data set, title block and statistics.

#include "foundation/named_values.h"
#include "reports/report.h"

class CAnalysisReport : public CReport {
public:
    // A kind other than 102, 103 or 104 is taken as 103.
    CAnalysisReport(CCollectedData const* data, NNamedValues::EValue kind);

    CCollectedData const* Data() const override;
    bool HasData() const override;
    std::string Title() const override;
    std::string SerialNumber() const override;
    std::string ColumnHeading() const override;
    void PrintAnalysisInformation(std::ostream& os) override;
    void PrintTabularData(std::ostream& os) override;
    void PrintStatistics(std::ostream& os) override;
    void PrintTitleBlock(std::ostream& os) override;
    void SendSerialHeader(std::ostream& os) override;
    void SendSerialData(std::ostream& os) override;
    // Comes after the frame's operations, so that the foam reports can replace it.
    virtual void PrintVolumeStatistics(std::ostream& os);

    NNamedValues::EValue Kind() const { return m_eKind; }

protected:
    bool IsSpecificGravity() const { return m_eKind == NNamedValues::eSpecificGravity; }

    CCollectedData const* m_pData;
    NNamedValues::EValue m_eKind;
};
