#pragma once
// The foam method reports: a "Corrected Volume Report" whose subtitle names the method, with
// the sample's geometric volume, a per-cycle table whose columns depend on the method, the
// volume statistics and a summary block between two dashed lines. Each report owns the foam
// record of its run and frees it with itself.

#include "analysis/calcfoam.h"
#include "reports/analysis_report.h"

#include <memory>

class CBrintokReport : public CAnalysisReport {
public:
    explicit CBrintokReport(CCollectedData const* data);
    ~CBrintokReport() override;

    std::string Version() const override;
    std::string Title() const override;
    void PrintAnalysisInformation(std::ostream& os) override;
    void PrintBody(std::ostream& os) override;
    void PrintTabularData(std::ostream& os) override = 0;
    void PrintStatistics(std::ostream& os) override;
    void SendSerialHeader(std::ostream& os) override;
    void SendSerialData(std::ostream& os) override;
    void PrintVolumeStatistics(std::ostream& os) override;
    // These come after the analysis report's operations, in this order.
    virtual void PrintSummaryData(std::ostream& os) = 0;
    virtual int NumberOfSummaryItems() const;
    virtual void SendBrintokSerialData(std::ostream& os) = 0;

    // 8 blanks and the label.
    static std::string Indent(NNamedValues::EValue label);
    // n dashes centred like the title lines, and a line end.
    void PrintSeparator(std::ostream& os, int n);
    // The summary between two dashed lines; on a new page when it does not fit on this one.
    void PrintSummary(std::ostream& os, bool blankLines);

protected:
    // The run's foam record; an empty one when the run has none (no run, a standard method).
    CCalcBrintok const& Record() const;
    double GeometricVolume() const { return Record().m_dGeometricVolume; }
    // Sample mass over resin density; 0 for a resin density of 0 or below.
    double ResinVolume() const;
    // 100 x value / g; 0 when g is below 1e-09 (the percentages on a volume difference).
    double PercentOfGeometric(double value) const;
    // As above, but 0 when g is not above 0 (the resin-volume percentages).
    double ResinPercent() const;
    // The open-cell percentage for one volume; with the cut cells of method A's record.
    double OpenCellPercent(double volume, bool withCutCells) const;
    // The line with a label, one blank and a value with unit.
    std::string SummaryLine(NNamedValues::EValue label, std::string const& value);
    // The six information lines: "Started:" from started, "Completed:" and the temperature from
    // ended; everything else from Data().
    void PrintFoamInformation(std::ostream& os, CCollectedData const* started,
                              CCollectedData const* ended);
    // Methods A and C: rows of pressures, volume, deviation, open and closed cells; the
    // summary; the record's fields.
    void PrintOpenCellRows(std::ostream& os, bool withCutCells);
    void PrintOpenCellSummary(std::ostream& os, bool withCutCells);
    void SendOpenCellFields(std::ostream& os, bool withCutCells);

    std::unique_ptr<CCalcBrintok> m_pBrintok;
};

class CBrintokMethodAReport : public CBrintokReport {
public:
    using CBrintokReport::CBrintokReport;

    std::string Subtitle() const override;
    std::string ColumnHeading() const override;
    void PrintAnalysisInformation(std::ostream& os) override;
    void PrintTabularData(std::ostream& os) override;
    void PrintSummaryData(std::ostream& os) override;
    void SendBrintokSerialData(std::ostream& os) override;
};

class CBrintokMethodCReport : public CBrintokReport {
public:
    using CBrintokReport::CBrintokReport;

    std::string Subtitle() const override;
    std::string ColumnHeading() const override;
    void PrintTabularData(std::ostream& os) override;
    void PrintSummaryData(std::ostream& os) override;
    void SendBrintokSerialData(std::ostream& os) override;
};

class CBrintokMethodDReport : public CBrintokReport {
public:
    using CBrintokReport::CBrintokReport;

    std::string Subtitle() const override;
    std::string ColumnHeading() const override;
    void PrintTabularData(std::ostream& os) override;
    void PrintSummaryData(std::ostream& os) override;
    void SendBrintokSerialData(std::ostream& os) override;

private:
    // The mean volume change per psi against P1 (true) or P2 (false), over the included cycles.
    double Slope(bool againstP1) const;
};

class CBrintokMethodEReport : public CBrintokReport {
public:
    using CBrintokReport::CBrintokReport;

    std::string Subtitle() const override;
    std::string ColumnHeading() const override;
    void PrintTabularData(std::ostream& os) override;
    void PrintStatistics(std::ostream& os) override;
    void PrintSummaryData(std::ostream& os) override;
    int NumberOfSummaryItems() const override;
    void SendBrintokSerialData(std::ostream& os) override;

private:
    // The third cycle's volume minus the first's; only for a run of more than 2 cycles.
    double PhaseChange() const;
};
