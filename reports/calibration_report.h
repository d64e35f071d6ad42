#pragma once
// The reports of a unit's volume calibration runs. The zero report shows the cell volume each
// cycle of an empty-chamber run found and the zero offset; the calibration report shows the
// cell and expansion volumes and scale factor each cycle of a standard run found, with the
// offset of the empty-chamber run before it. Every value comes from a calculator built over
// the reported run; cell and expansion volumes are instrument volumes, always in cm3.

#include "reports/report.h"

class CCalibrationCalculator;

class CZeroCellVolumeReport : public CReport {
public:
    explicit CZeroCellVolumeReport(CCalibrationCalculator const* calculator);

    CCollectedData const* Data() const override;
    bool HasData() const override;
    std::string Title() const override;
    std::string SerialNumber() const override;
    std::string ColumnHeading() const override;
    void PrintAnalysisInformation(std::ostream& os) override;
    void PrintTabularData(std::ostream& os) override;
    void PrintStatistics(std::ostream& os) override;
    // An empty-chamber run is never transmitted with this report: both write nothing.
    void SendSerialHeader(std::ostream& os) override;
    void SendSerialData(std::ostream& os) override;

private:
    CCalibrationCalculator const* m_pCalculator;
};

class CCalibrationReport : public CReport {
public:
    // The companion is the run before the reported one (the empty-chamber run); only the
    // record reads it, and a missing one counts as zeros.
    CCalibrationReport(CCollectedData const* companion, CCalibrationCalculator const* calculator);

    CCollectedData const* Data() const override;
    bool HasData() const override;
    std::string Title() const override;
    std::string SerialNumber() const override;
    std::string ColumnHeading() const override;
    void PrintAnalysisInformation(std::ostream& os) override;
    void PrintTabularData(std::ostream& os) override;
    void PrintStatistics(std::ostream& os) override;
    void SendSerialHeader(std::ostream& os) override;
    void SendSerialData(std::ostream& os) override;

private:
    CCollectedData const* m_pCompanion;
    CCalibrationCalculator const* m_pCalculator;
};

// The text a calibration report gives the chamber insert of a cell of that nominal volume:
// the insert's name where the cell size has one, else the insert number.
std::string ChamberInsertText(int chamberVolume, int insert);
