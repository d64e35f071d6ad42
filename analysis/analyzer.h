#pragma once
// The measurement engine of one unit slot: its operations (analysis, calibration runs, zeroing)
// as sequences of purges, fills, equilibrations and cycles, their live record and display,
// the unit's calibration values and the outputs of the run.

#include "analysis/analysis_info.h"
#include "analysis/analysis_parameters.h"
#include "analysis/operations.h"
#include "foundation/numdist.h"
#include "foundation/numvect.h"
#include "foundation/tmtimer.h"
#include "foundation/units.h"
#include "frame/am_control.h"
#include "frame/option_group.h"
#include "remote/comopertypes.h"
#include "remote/logh.h"

#include <iosfwd>
#include <string>

class CCalibrationCalculator;
class CCollectedData;
class CControllerConsole;
class CTimer;
struct SCalibrationDataSetup;

// Status-line pieces of the live display. FormatAction writes the action's text at position 12
// and the counter right-aligned in positions 17 to 19; FormatProgress writes "nnn/total" at the
// current position (the current number plus 1 when asked, never below 0).
void FormatAction(std::ostream& out, NAction::EAction action, int counter);
void FormatProgress(std::ostream& out, int current, int total, bool plusOne);
// The pressure line: the label, blanks to 6 characters, "P1=", "P2=" or "P =", the pressure.
std::string FormatPressureReading(const std::string& label, NAction::EAction action,
                                  const DPressure& pressure);
// One result line: label, optional index in brackets, "=", the value and its unit, ending in
// the 20th column. A negative index shows none.
std::string FormatResult(NNamedValues::EValue label, const TFormattedValue<double>& value,
                         int index);

class CAnalyzer {
public:
    static constexpr const char* s_szModel = "8537";
    static constexpr const char* s_szEMailSender = "Zandrovix_8537";
    // Highest pressure of a high-pressure unit, psig.
    static constexpr double cdHighMaximumPressure = 520.0;

    // Does not touch the unit, so it never waits at the slot's status gate.
    CAnalyzer(CAMControlBase* unit, SSharedAnalysisInfo* live, SSharedAnalysisInfo* lastCal1,
              SSharedAnalysisInfo* lastCal2, ILogHandler* log);
    ~CAnalyzer();
    CAnalyzer(const CAnalyzer&) = delete;
    CAnalyzer& operator=(const CAnalyzer&) = delete;

    // Operations: each runs to its end and reports through the console, the live record, the
    // message queues and the log handler.
    void Analyze(CControllerConsole* console);
    void Calibrate(CControllerConsole* console);
    void CalibrateVolumeScale(CControllerConsole* console);
    void ZeroVolume(CControllerConsole* console);
    void ZeroPressure(CControllerConsole* console);
    // One operation from its start to its termination; true when it completed.
    bool RunAnalysis(CControllerConsole* console, NOperation::EOperation operation);

    // Ending an operation that has already ended leaves the live record's operation alone: the
    // PC's operation service may have announced its next start there since.
    void SetOperation(NOperation::EOperation operation);
    // The operation's name in confirmations.
    NNamedValues::EValue GetContext() const;
    // Asks the operator to go on with the text; false on ESCAPE.
    bool Prompt(CControllerConsole* console, NNamedValues::EValue text);
    bool IsAnalysisComplete() const;
    bool HasDataToReport() const;
    // Chamber insert 0 to 2; other values are ignored.
    void SetInsert(unsigned char insert);
    // Target of the next measurement fill, psig.
    double FillPressure() const;
    double GetOpenCellPercent() const;
    void AddDataPoint(double p1, double p2, double temperature, const CTimeInterval& elapsed);

    // Steps of the sequence; false when the step failed or was cancelled.
    void Initialize(CControllerConsole* console);
    bool Prepare(CControllerConsole* console);
    bool Purge(CControllerConsole* console);
    bool Run(CControllerConsole* console);
    bool ZeroPressureTransducer(CControllerConsole* console, bool send);
    void Terminate(CControllerConsole* console);
    bool Vent(CControllerConsole* console);

    // Fill, equilibration and waits.
    bool Fill(CControllerConsole* console, double target, bool throughExpansion);
    bool CheckFillTime(CControllerConsole* console, CTimer& fillTimer);
    bool CheckForPressureDrop(CControllerConsole* console, double target, CTimer& fillTimer);
    // action: 1402 (no result), 1403 (P1) or 1404 (P2); result may be null.
    bool Equilibrate(CControllerConsole* console, NNamedValues::EValue action, double* result);
    void CondOpenBypassValve(double pressure, NNamedValues::EValue action);
    // Both false when the operator cancelled.
    bool Wait(CControllerConsole* console, CTimer& timer);
    bool Wait(CControllerConsole* console, double seconds);
    void WaitAndUpdateValves(CControllerConsole* console, double seconds) const;
    void ShowValveStates(CControllerConsole* console) const;
    EValveState GetValveState(EValve valve) const;
    bool HasBypassValve() const;
    double GetMaximumPressure() const;
    bool IsPressureOutOfRange(double pressure) const;
    void ToggleValve(EValve valve);
    void AveragePressures(bool on);
    void SetReversePlumbed(bool reversed);

    // Progress and result display.
    void ShowRealtimeMessage(CControllerConsole* console, NAction::EAction action, int counter);
    bool WarnIfNoData() const;
    bool WarnIfNoStandardDeviation() const;
    void ShowResult(CControllerConsole* console);
    void ShowCycleResult(CControllerConsole* console);
    void ShowZeroVolumeResult(CControllerConsole* console);
    void ShowCalibrationResult(CControllerConsole* console);
    void ShowError(CControllerConsole* console, NNamedValues::EValue message, ELogMessage code);

    // Unit attachment at start-up.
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
    void ReleasePressure(CControllerConsole* console, double valveTimeout, bool retryUntilConfirmed);
    std::string GetSerialNumber() const;
    void SetSerialNumber(const std::string& serialNumber);

    // Parameters of the next operation.
    // The PC's start record made the parameters and, for what the sequence reads from there,
    // the slot's setup in memory; the live record's traces emptied.
    void SetFrontEndAnalysisParameters(const CComOperTypes::SStartAnalysis& start);
    void SetAnalysisParameters(const SAnalysisParameters& parameters);
    const SAnalysisParameters& GetAnalysisParameters() const { return m_sParameters; }

    // Calibration values of the unit.
    bool SetCalibrationTemperature(const DEnteredTemperature& temperature);
    bool SetCalibrationPressure(const DPressure& pressure);
    void SaveVolumeCalibration(const SCalibrationDataSetup& calibration) const;
    void SetNominalCellVolumes(int nominalVolume);
    bool IsTemperatureOutOfRange() const;
    DPressure GetCalibrationPressure() const;
    bool IsPressureOutOfRange() const;
    void SetReferenceVolume(float volume, unsigned char insert);
    void UpdateVolumeCalibration();
    // The same with the insert, standard volume and cup of the given parameters (the review
    // gives a run's own, so another insert's calibration is never written).
    void UpdateVolumeCalibration(const SAnalysisParameters& parameters);
    // The cell and expansion volumes of the three inserts, read from the unit into the setup.
    void LoadVolumeCalibration(SCalibrationDataSetup& calibration) const;
    void SetAMCalibration(const SCalibrationData& calibration);

    // Outputs of the current data set.
    void SendReport(std::ostream& out, bool continuous);
    void SendData(std::ostream& out);
    void Print(CControllerConsole* console);
    void Transmit(CControllerConsole* console);
    void PrintHTMLReport(bool newFile);
    void SendEMailReport(CControllerConsole* console);
    bool SendMail(const std::string& serialNumber, const std::string& sampleId,
                  const std::string& htmlPath) const;

    // Review of the stored run.
    void Review(CControllerConsole* console);
    void ReviewAnalysisData(CControllerConsole* console);
    void ReviewZeroVolumeData(CControllerConsole* console);
    void ReviewCalibrationData(CControllerConsole* console);
    // The cycle screens of one data set; false when the review is to end.
    bool ReviewCycleResults(CControllerConsole* console, CCollectedData* data,
                            const SAnalysisParameters& working, const SAnalysisParameters& initial,
                            const CNumVector<bool>& initialFlags);
    // One item of the review: false when the review is to end. The value points into the
    // working parameters, or is built for the occasion when only shown.
    template <class T>
    bool EditParameter(CControllerConsole* console, NNamedValues::EValue prompt, T* value,
                       const SAnalysisParameters& working, const SAnalysisParameters& initial,
                       bool readOnly);
    bool EditParameter(CControllerConsole* console, NNamedValues::EValue prompt, ESampleCup* insert,
                       const SAnalysisParameters& working, const SAnalysisParameters& initial);

    CAMControlBase* GetAMControl() const { return m_pAMControl; }
    NOperation::EOperation GetOperation() const { return m_eOperation; }
    // The operation the live record reads: the PC's operation service writes the one it
    // started there before the slot's controller has read its command.
    NOperation::EOperation LiveOperation() const;
    // A start announced there whose command never came: the live record reads idle again.
    void DropAnnouncedStart();
    NAction::EAction GetAction() const { return m_eAction; }
    int GetPurgesDone() const { return m_iPurgesDone; }
    const CCollectedData* GetCurrentData() const { return m_pCurrentData; }
    const CCollectedData* GetPreviousData() const { return m_pPreviousData; }
    const CNumDistribution& GetOffsetStatistics() const { return m_cOffsetStatistics; }

private:
    std::string ReadSerialNumber() const;
    // The live record's mode of an operation.
    static int LiveMode(NOperation::EOperation operation);
    // The operation, its mode and (when none) the cleared flags into the live record.
    void PublishOperation(NOperation::EOperation operation);

    CAMControlBase* m_pAMControl;
    SSharedAnalysisInfo* m_pAnalysisInfo;
    SSharedAnalysisInfo* m_pCal1Info;
    SSharedAnalysisInfo* m_pCal2Info;
    ILogHandler* m_pLogHandler;
    int m_iPurgesDone;
    NAction::EAction m_eAction;
    NOperation::EOperation m_eOperation;
    CTimeTimer m_cRunTimer;
    CCollectedData* m_pCurrentData;
    CCollectedData* m_pPreviousData;
    CNumDistribution m_cOffsetStatistics;
    SAnalysisParameters m_sParameters;

    // The HTML file the current analysis writes into, kept from its start: "most recent" by
    // file time follows the wall clock, which the operator may set back.
    std::string m_szHTMLReportPath;

    // fills, equilibration and waits
    // Cancels the unit's fill and closes the fill valve.
    void StopFill();
    // Clears the live equilibrating flag and ends the averaging; returns reached.
    bool EndEquilibration(bool reached);
    // The reading into the live record's P1 or P2 trace, when the parameters ask for it.
    void TraceEquilibration(NNamedValues::EValue action, double pressure);
    // False, after the unit's not-responding error (shown and queued), while the unit does not
    // answer: its readings are stale. Every step that reads the unit's pressure asks it first.
    bool CheckAnswering(CControllerConsole* console);

    // attachment and calibration values
    // Closes the run a power loss interrupted, as found in the newest data file.
    void RecoverInterruptedRun(CControllerConsole* console);
    // While a run a power loss interrupted is closed: its results are not applied.
    bool m_fRecoveringRun = false;

    // review
    // What the key that ended an item does; false when the review is to end.
    bool ActOnItemKey(EKeyCode key, const SAnalysisParameters& working, const SAnalysisParameters& initial);
    // The parameter items of an analysis review, in their order; false when the review ends.
    bool ReviewAnalysisItems(CControllerConsole* console, SAnalysisParameters& working,
                             const SAnalysisParameters& initial);
    // The insert and cup items of a calibration review; false when the review ends.
    bool ReviewCalibrationItems(CControllerConsole* console, SAnalysisParameters& working,
                                const SAnalysisParameters& initial);
    // The cycle screens of a calibration review, with the cell (or expansion) volume each
    // cycle gives; false when the review is to end.
    bool ReviewCalibrationCycles(CControllerConsole* console, const CCalibrationCalculator& calculator,
                                 bool expansion, const SAnalysisParameters& working,
                                 const SAnalysisParameters& initial);
    // FINISH on a calibration cycle screen: the means into the settings of the working insert,
    // in memory only, when they are sound; the working parameters to the run and the analyzer.
    void ApplyReviewedCalibration(CControllerConsole* console,
                                  const CCalibrationCalculator& calculator,
                                  const SAnalysisParameters& working);
};
