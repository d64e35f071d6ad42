#pragma once
// The analysis engine of one unit slot, as far as the slot's start-up and idle loop need it:
// the unit's calibration and settings at start, the start record of the PC, the live state.

#include "analysis/analysis_info.h"
#include "frame/am_control.h"
#include "remote/comopertypes.h"

#include <string>

class CControllerConsole;
class ILogHandler;

class CAnalyzer {
public:
    static constexpr const char* s_szModel = "8537";

    // Does not touch the unit, so it never waits at the slot's status gate.
    CAnalyzer(CAMControlBase* unit, SSharedAnalysisInfo* live, SSharedAnalysisInfo* emptyChamberRun,
              SSharedAnalysisInfo* standardRun, ILogHandler* log);
    ~CAnalyzer();
    CAnalyzer(const CAnalyzer&) = delete;
    CAnalyzer& operator=(const CAnalyzer&) = delete;

    // The unit's serial number (the first unit access of the slot), then its calibration: the
    // file of that serial number, else the unit's own copy. False when none could be read; the
    // console has then said so.
    bool LoadCalibrationData(CControllerConsole* console);
    // Asks whether a unit without a calibration file is new to this slot; the PC may answer
    // with the remote yes and no keys. True for yes.
    bool IsNewAM(CControllerConsole* console, const std::string& serialNumber,
                 const std::string& previousSerialNumber);
    // The unit's setup (nominal volumes from its chamber, plumbing direction) loaded and saved.
    void LoadDataSetsFromDisk();
    // Opens the vent so that the chamber holds no pressure.
    void ReleasePressure();
    void SetFrontEndAnalysisParameters(const CComOperTypes::SStartAnalysis& parameters);
    const CComOperTypes::SStartAnalysis& GetFrontEndAnalysisParameters() const { return m_sStart; }

    std::string GetSerialNumber() const;
    EValveState GetValveState(EValve valve) const;
    bool IsPressureOutOfRange() const;
    bool IsTemperatureOutOfRange() const;
    CAMControlBase* GetAMControl() const { return m_pUnit; }

    // The cell and expansion volumes of the three inserts, read from the unit into the setup.
    void LoadVolumeCalibration();

private:
    std::string ReadSerialNumber() const;

    CAMControlBase* m_pUnit;
    SSharedAnalysisInfo* m_pLive;
    SSharedAnalysisInfo* m_pEmptyChamberRun;
    SSharedAnalysisInfo* m_pStandardRun;
    ILogHandler* m_pLog;
    CComOperTypes::SStartAnalysis m_sStart;
};
