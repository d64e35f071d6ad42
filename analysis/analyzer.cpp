/*
 * Carries out the pressure zeroing, calibrations and analyses of one unit by switching its valves
 * and waiting for pressures to settle. An operation goes through RunAnalysis, which prepares the
 * chamber, then repeats a zeroing and a measuring cycle until enough cycles are stored, and hands
 * every outcome to Terminate. A step that fails returns false, and its callers pass that up. The
 * current operation, the current action and the current data set are shared by the steps, so the
 * order in which they change decides what Terminate does. Progress is mirrored into the shared
 * live record for the PC.
 */
#include "analysis/analyzer.h"

#include "analysis/calcfoam.h"
#include "analysis/collected_data.h"
#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

constexpr NNamedValues::EValue Named(int id) { return static_cast<NNamedValues::EValue>(id); }

// Live-record phases and sub-phases.
enum ELivePhase : int { ePhaseZeroing = 0, ePhasePurging = 1, ePhaseCycling = 2, ePhaseEnding = 3 };
// These values are stored as they are in the shared record, so renumbering them changes what its
// readers see. The hold of a purge and the final venting share one value; the phase tells them
// apart.
enum ELiveSubPhase : int {
    eSubFill = 0,
    eSubP1 = 1,
    eSubP2 = 2,
    eSubHoldOrVent = 3,
    eSubZeroing = 4,
};

constexpr NNamedValues::EValue ceMethodB = Named(4202);
constexpr NNamedValues::EValue ceMethodD = Named(4204);
constexpr NNamedValues::EValue ceMethodE = Named(4205);
// Equilibration without a result (zeroing, venting), P1 and P2.
constexpr NNamedValues::EValue ceEquilibrate = Named(1402);
constexpr NNamedValues::EValue ceEquilibrateP1 = Named(1403);
constexpr NNamedValues::EValue ceEquilibrateP2 = Named(1404);

// Returns a reference into the global options: what the operations assign through it changes the
// setup itself, not a copy.
SAnalysisParametersSetup& AnalysisSetup() { return SSetupOptions::Instance().m_sAnalysisParameters; }

bool IsYes(const TFormattedValue<NNamedValues::EValue>& option) { return option.m_tValue == 1; }

// The setup's number of cycles, held within what a data set can store: a count loaded from a
// file as it stands may be 0, negative or beyond 999, and a run would then never end or end
// without a cycle.
int HeldCycleCount()
{
    return std::clamp(AnalysisSetup().m_iCycleCount.m_tValue, 1, CCollectedData::ciMaxCycles);
}

// Cycles of a compressibility ramp, limited before the conversion to int.
int RampCycles(double initial, double increment, double final)
{
    if (increment == 0.0) return 1;
    // The extra cycle is the one at the initial pressure. From 2 to 15 in steps of 10, 1.3 rounds
    // up to 2 and gives 3 cycles.
    const double cycles = std::ceil((final - initial) / increment) + 1.0;
    // NaN fails every comparison and would reach the cast, where its conversion to int is
    // undefined. A final pressure well below the initial one also ends here, as one cycle.
    if (std::isnan(cycles) || cycles < 1.0) return 1;
    if (cycles > CCollectedData::ciMaxCycles) return CCollectedData::ciMaxCycles;
    return static_cast<int>(cycles);
}

}  // namespace

CAnalyzer::CAnalyzer(CAMControlBase* unit, SSharedAnalysisInfo* live, SSharedAnalysisInfo* lastCal1,
                     SSharedAnalysisInfo* lastCal2, ILogHandler* log)
    : m_pAMControl(unit),
      m_pAnalysisInfo(live),
      m_pCal1Info(lastCal1),
      m_pCal2Info(lastCal2),
      m_pLogHandler(log),
      m_iPurgesDone(0),
      m_eAction(NAction::eTermination),
      m_eOperation(NOperation::eNone),
      m_cRunTimer(),
      m_pCurrentData(nullptr),
      m_pPreviousData(nullptr),
      m_cOffsetStatistics(),
      m_sParameters(),
      m_szHTMLReportPath()
{
    m_cRunTimer.Reset();
}

CAnalyzer::~CAnalyzer()
{
    // Only the two data sets are deleted here. The unit, the shared records and the log handler
    // were passed in and are left alone.
    delete m_pCurrentData;
    delete m_pPreviousData;
}

// ---- operations

void CAnalyzer::ZeroPressure(CControllerConsole* console)
{
    if (!console->IsRemote()) m_pAMControl->SetBusyLEDState(eLEDOn);
    // Set before Initialize, which chooses by operation: for a zeroing it creates no data set, so
    // the results of the last run stay in place.
    SetOperation(NOperation::eZero);
    Initialize(console);
    ZeroPressureTransducer(console, true);
    Terminate(console);
}

void CAnalyzer::ZeroVolume(CControllerConsole* console)
{
    // The parameters return to their defaults only after a complete run; after a stopped one they
    // remain for another try.
    if (RunAnalysis(console, NOperation::eCalibration1)) m_sParameters.SetDefaults();
    // Terminate leaves a finished empty-chamber run's operation open so that Calibrate can go on
    // to the second run. Here no second run follows, so the operation is closed now.
    SetOperation(NOperation::eNone);
}

void CAnalyzer::CalibrateVolumeScale(CControllerConsole* console)
{
    if (RunAnalysis(console, NOperation::eCalibration2)) m_sParameters.SetDefaults();
    SetOperation(NOperation::eNone);
}

void CAnalyzer::Calibrate(CControllerConsole* console)
{
    if (!RunAnalysis(console, NOperation::eCalibration1)) {
        SetOperation(NOperation::eNone);
        return;
    }
    // During this prompt the operation is still eCalibration1 and the action is eTermination.
    // Terminate recognises a refusal by that pair and skips the calibration update, the reports
    // and the venting that the first run already went through.
    if (!Prompt(console, Named(3904))) {
        // Still the empty-chamber run, now terminated: this only ends the operation.
        Terminate(console);
        return;
    }
    if (RunAnalysis(console, NOperation::eCalibration2)) m_sParameters.SetDefaults();
}

void CAnalyzer::Analyze(CControllerConsole* console)
{
    SAnalysisParametersSetup& setup = AnalysisSetup();
    const NNamedValues::EValue method = setup.m_tAnalysisMethod.m_tValue;
    if (method == ceMethodE) {
        // FillPressure maps the three cycles to low, fracture and low pressure, so another count
        // would change the sequence.
        setup.m_iCycleCount = ICycleCount(3);
    } else if (method == ceMethodD) {
        setup.m_iCycleCount = ICycleCount(RampCycles(m_sParameters.m_dInitialPressure.m_tValue,
                                                     m_sParameters.m_dPressureIncrement.m_tValue,
                                                     m_sParameters.m_dFinalPressure.m_tValue));
    }
    if (!RunAnalysis(console, NOperation::eAnalysis)) {
        SetOperation(NOperation::eNone);
        return;
    }
    // Terminate kept the operation at eAnalysis and held back the reports for this first run. The
    // run after recutting uses it as the previous data set and reports at its own end.
    if (m_pCurrentData && m_pCurrentData->AnalysisMethod() == ceMethodB) {
        m_pAnalysisInfo->m_iPrompt = 1;
        // The count rises both when the prompt appears and when it goes. A reader that misses the
        // flag going 0, 1, 0 still finds the count higher by 2.
        ++m_pAnalysisInfo->m_iChangeCount;
        const bool recut = Prompt(console, Named(3905));
        m_pAnalysisInfo->m_iPrompt = 0;
        ++m_pAnalysisInfo->m_iChangeCount;
        if (recut && RunAnalysis(console, NOperation::eRepeat)) m_sParameters.SetDefaults();
        SetOperation(NOperation::eNone);
        return;
    }
    m_sParameters.SetDefaults();
    SetOperation(NOperation::eNone);
}

bool CAnalyzer::RunAnalysis(CControllerConsole* console, NOperation::EOperation operation)
{
    // Comes first because Initialize, the live record and Terminate all depend on the operation.
    // Each way out below calls Terminate exactly once, and true means that the run reached its
    // end.
    SetOperation(operation);
    if (!console->IsRemote()) m_pAMControl->SetBusyLEDState(eLEDOn);
    // The run, its progress and its messages all use the held count.
    AnalysisSetup().m_iCycleCount.m_tValue = HeldCycleCount();
    // The data set and its report record the interval the run keeps.
    AnalysisSetup().m_iIntervalTime.m_tValue = AnalysisSetup().m_iIntervalTime.Held();
    if (!Prepare(console)) {
        Terminate(console);
        return false;
    }
    for (;;) {
        // Tested before each cycle, so a run whose precision is reached early stops without
        // measuring again.
        if (IsAnalysisComplete()) {
            Terminate(console);
            return true;
        }
        if (!ZeroPressureTransducer(console, false) || !Run(console)) {
            Terminate(console);
            return false;
        }
        ShowResult(console);
    }
}

int CAnalyzer::LiveMode(NOperation::EOperation operation)
{
    // Analysis and repeat share mode 0; a reader tells them apart by m_eOperation. Every operation
    // not listed, eNone among them, gives 5.
    switch (operation) {
    case NOperation::eAnalysis:
    case NOperation::eRepeat:
        return 0;
    case NOperation::eCalibration1:
        return 1;
    case NOperation::eCalibration2:
        return 2;
    case NOperation::eZero:
        return 4;
    default:
        return 5;
    }
}

void CAnalyzer::SetOperation(NOperation::EOperation operation)
{
    // The operations end through more than one caller (the termination, then the operation's
    // own end): between the two the PC may already have started the next one.
    const bool endedBefore = operation == NOperation::eNone && m_eOperation == NOperation::eNone;
    if (m_pCurrentData) m_pCurrentData->SetOperation(operation);
    m_eOperation = operation;
    if (!endedBefore) PublishOperation(operation);
}

void CAnalyzer::DropAnnouncedStart()
{
    // Goes past SetOperation on purpose: with no operation running, that would see none follow
    // none and publish nothing, and the announced start would stay in the record.
    PublishOperation(NOperation::eNone);
}

void CAnalyzer::PublishOperation(NOperation::EOperation operation)
{
    std::atomic_ref<int>(m_pAnalysisInfo->m_eOperation).store(operation, std::memory_order_release);
    m_pAnalysisInfo->m_iMode = LiveMode(operation);
    // Only the flags are cleared. The last density and counter values stay in the record, so they
    // mean something only together with their flags.
    if (operation == NOperation::eNone) {
        m_pAnalysisInfo->m_iWaiting = 0;
        m_pAnalysisInfo->m_iResultValid = 0;
        m_pAnalysisInfo->m_iCounterValid = 0;
        m_pAnalysisInfo->m_iEquilibrating = 0;
    }
}

NNamedValues::EValue CAnalyzer::GetContext() const
{
    switch (m_eOperation) {
    case NOperation::eAnalysis:
    case NOperation::eRepeat:
        return Named(1200);
    case NOperation::eCalibration1:
    case NOperation::eCalibration2:
        return Named(1203);
    case NOperation::eZero:
        return Named(1205);
    default:
        return Named(704);
    }
}

bool CAnalyzer::Prompt(CControllerConsole* console, NNamedValues::EValue text)
{
    if (!console->IsRemote()) m_pAMControl->SetBusyLEDState(eLEDBlink);
    const std::string prompt = NNamedValues::String(text, NNamedValues::CurrentLanguage());
    for (;;) {
        const EKeyCode key = console->ConfirmStartOperation(GetContext(), prompt);
        // The finish key is neither a yes nor a no: it beeps and the question is asked again. Of
        // the remaining keys only ESCAPE refuses.
        if (key == eKeyFinish) {
            console->Beep(1);
            continue;
        }
        return key != eKeyEscape;
    }
}

bool CAnalyzer::IsAnalysisComplete() const
{
    // Without a data set no cycle could ever be counted, so this counts as complete and the loop
    // in RunAnalysis ends.
    if (!m_pCurrentData) return true;
    if (IsYes(AnalysisSetup().m_tUseRunPrecision) && m_pCurrentData->RunPrecisionReached())
        return true;
    // At least, not equal: the held count may lie below cycles already stored.
    return m_pCurrentData->Cycles() >= HeldCycleCount();
}

bool CAnalyzer::HasDataToReport() const
{
    // Also covers the -1 of a conditioning run. The operation is checked next, so this must be
    // asked before SetOperation puts it back to none.
    if (!m_pCurrentData || m_pCurrentData->Cycles() < 1) return false;
    switch (m_eOperation) {
    case NOperation::eAnalysis:
    case NOperation::eCalibration1:
    case NOperation::eCalibration2:
    case NOperation::eRepeat:
        return true;
    default:
        return false;
    }
}

void CAnalyzer::SetInsert(unsigned char insert)
{
    // A number above 2 is ignored and the earlier insert stays selected.
    if (insert <= 2) m_sParameters.m_iInsert = insert;
}

double CAnalyzer::FillPressure() const
{
    const NNamedValues::EValue method = m_pCurrentData ? m_pCurrentData->AnalysisMethod() : Named(4200);
    if (method == ceMethodD) {
        const SAnalysisParameters& p = m_pCurrentData->Parameters();
        // The count is that of the cycles already stored, so it serves as the index of the coming
        // one. With 2, 10 and 15 as initial, increment and final pressure, the cycles fill to 2,
        // 12 and 15, the last capped from 22. A count of -1 is raised to 0 so that it cannot lower
        // the first pressure.
        const int cycles = std::max(m_pCurrentData->Cycles(), 0);
        return std::min(p.m_dInitialPressure.m_tValue + cycles * p.m_dPressureIncrement.m_tValue,
                        p.m_dFinalPressure.m_tValue);
    }
    if (method == ceMethodE) {
        const SAnalysisParameters& p = m_pCurrentData->Parameters();
        return m_pCurrentData->Cycles() == 1 ? p.m_dFracturePressure.m_tValue
                                             : p.m_dLowPressure.m_tValue;
    }
    return AnalysisSetup().m_dCycleFillPressure.m_tValue;
}

double CAnalyzer::GetOpenCellPercent() const
{
    if (!m_pCurrentData) return 0.0;
    // The calculator is owned here and freed on every return.
    const std::unique_ptr<CCalcBrintok> foam(m_pCurrentData->GetBrintokCalculator());
    if (!foam) return 0.0;
    const double geometric = foam->m_dGeometricVolume;
    if (geometric < 1e-9) return 0.0;
    const double volume = m_pCurrentData->VolumeDistribution().Ave();
    switch (static_cast<int>(m_pCurrentData->AnalysisMethod())) {
    case 4201: {
        const auto* methodA = dynamic_cast<const CCalcBrintokMethodA*>(foam.get());
        const double cutCells = methodA ? methodA->m_dCutCellVolume : 0.0;
        // The cut-cell volume is taken off as well: a geometric volume of 50, a measured volume of
        // 10 and cut cells of 2 give 76 percent.
        return 100.0 * (geometric - volume - cutCells) / geometric;
    }
    case 4202: {
        if (!IsRunBeforeRecutting(m_pPreviousData)) return 0.0;
        const double before = m_pPreviousData->VolumeDistribution().Ave();
        // The drop caused by recutting is added back to the volume before it. With 50 geometric,
        // 10 before and 8 after, the corrected volume is 12 and the result 76 percent.
        return 100.0 * (geometric - (2.0 * before - volume)) / geometric;
    }
    case 4203:
        return 100.0 * (geometric - volume) / geometric;
    default:
        return 0.0;
    }
}

void CAnalyzer::AddDataPoint(double p1, double p2, double temperature, const CTimeInterval& elapsed)
{
    if (!m_pCurrentData) return;
    // A conditioning run's data set counts -1 cycles: the live record drops index -1 as the
    // data set drops the point.
    m_pAnalysisInfo->AddDataPoint(m_pCurrentData->Cycles(), static_cast<float>(p1),
                                  static_cast<float>(p2), static_cast<float>(temperature),
                                  elapsed.Ms() / 1000);
    // Must follow the live record's update, which takes its index from the count before this point
    // is added. The other way round the first point would land at index 1.
    m_pCurrentData->AddDataPoint(p1, p2, temperature, elapsed);
}

void CAnalyzer::SetAnalysisParameters(const SAnalysisParameters& parameters)
{
    m_sParameters = parameters;
}

// ---- steps

void CAnalyzer::Initialize(CControllerConsole* console)
{
    m_eAction = NAction::eInitialization;
    m_iPurgesDone = 0;
    ShowRealtimeMessage(console, NAction::eReports, 0);

    bool hasType = true;
    CCollectedData::EAnalysisType type = CCollectedData::eAnalysis;
    // The operation decides the kind of data set and whether old messages are dropped. A zeroing
    // has no type and skips the block below.
    switch (m_eOperation) {
    case NOperation::eAnalysis:
    case NOperation::eRepeat:
        CMessageQueue::Instance().Clear();
        break;
    case NOperation::eCalibration1:
        CMessageQueue::Instance().Clear();
        type = CCollectedData::eOffsetCalibration;
        break;
    case NOperation::eCalibration2:
        // The empty-chamber run's messages stay.
        type = CCollectedData::eSlopeCalibration;
        break;
    default:
        hasType = false;
        break;
    }

    if (hasType) {
        delete m_pPreviousData;
        m_pPreviousData = m_pCurrentData;
        // Cleared before the new set is built: if building it throws, the two pointers do not
        // share one object that the destructor would delete twice.
        m_pCurrentData = nullptr;
        // A method-B analysis starts afresh: its previous run is its own first run only.
        if (m_sParameters.m_eMethod.m_tValue == ceMethodB && m_eOperation != NOperation::eRepeat) {
            delete m_pPreviousData;
            m_pPreviousData = nullptr;
        }
        m_pCurrentData = new CCollectedData(s_szModel, m_pAMControl->GetSerialNumber(false),
                                            m_pAMControl->GetChamberVolume(), type);
        m_pCurrentData->SetAnalysisParameters(m_sParameters);
        m_pCurrentData->SetBeginningOfAnalysis(m_eOperation);
        m_pCurrentData->SaveDataFile(true, 0);
        PrintHTMLReport(m_eOperation != NOperation::eRepeat);
        // The elapsed times of the data points count from here, so they include the purges that
        // follow.
        m_cRunTimer.Reset();
    }
    m_pAMControl->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
}

bool CAnalyzer::Prepare(CControllerConsole* console)
{
    Initialize(console);
    const int purges = AnalysisSetup().m_iPurgeCount.m_tValue;
    for (int purge = 0; purge < purges; ++purge)
        if (!Purge(console)) return false;
    // Without a bypass valve, purges are followed by one conditioning cycle. With no purge done,
    // or for methods D and E, the run goes straight to its measured cycles.
    if (m_iPurgesDone == 0 || HasBypassValve()) return true;
    if (m_pCurrentData) {
        const NNamedValues::EValue method = m_pCurrentData->AnalysisMethod();
        if (method == ceMethodD || method == ceMethodE) return true;
        // Must come before the cycle: it makes the data set count -1, by which both the live
        // record and the data set drop the point that Run delivers.
        m_pCurrentData->DoDummyRun();
    }
    return ZeroPressureTransducer(console, false) && Run(console);
}

bool CAnalyzer::Purge(CControllerConsole* console)
{
    m_pAnalysisInfo->m_iPhase = ePhasePurging;
    m_eAction = NAction::ePurge;
    if (!Fill(console, AnalysisSetup().m_dPurgeFillPressure.m_tValue,
              SSetupOptions::Instance().m_sCalibrationData.m_fReversedPlumbing))
        return false;

    const int holdSeconds = SSetupOptions::Instance().m_sCalibrationData.HasLargeCell() ? 20 : 10;
    SOperation hold;
    hold.m_aeStartValves[eValveFill] = eValveClosed;
    hold.m_aeStartValves[eValveExpansion] = eValveOpen;
    hold.m_aeStartValves[eValveVent] = eValveOpen;
    hold.m_aeStartValves[eValveBypass] = eValveClosed;
    hold.m_iOperation = '1';
    // In milliseconds: 20 seconds become 20000.
    hold.m_lParameter = holdSeconds * 1000;
    m_pAMControl->DoOperation(hold, false);

    m_pAnalysisInfo->m_iSubPhase = eSubHoldOrVent;
    int remaining = holdSeconds;
    for (;;) {
        // The unit decides when the hold is over. The count of remaining seconds is only shown,
        // and is kept from going below 0 if the unit takes longer. Since the hold runs on the unit
        // by itself, each early return below has to cancel it.
        if (m_pAMControl->IsOperationFinished()) {
            // Counts completed purges only; Prepare uses the number to decide on the conditioning
            // cycle.
            ++m_iPurgesDone;
            return true;
        }
        // A silent unit's status keeps its last readings: they would hide an overrange.
        if (!CheckAnswering(console)) {
            m_pAMControl->CancelOperation();
            return false;
        }
        const double pressure = m_pAMControl->GetPressure(true);
        if (IsPressureOutOfRange(pressure)) {
            m_pAMControl->CancelOperation();
            ShowError(console, Named(4004), eLogOverrange);
            return false;
        }
        CondOpenBypassValve(pressure, ceEquilibrate);
        if (!Wait(console, 1.0)) {
            m_pAMControl->CancelOperation();
            return false;
        }
        ShowRealtimeMessage(console, NAction::eWait, std::max(remaining, 0));
        --remaining;
    }
}

bool CAnalyzer::Run(CControllerConsole* console)
{
    m_eAction = NAction::eCycle;
    m_pAnalysisInfo->m_iPhase = ePhaseCycling;
    if (!Fill(console, FillPressure(), false)) return false;

    double p1 = 0.0;
    double p2 = 0.0;
    m_pAnalysisInfo->m_iSubPhase = eSubP1;
    if (!Equilibrate(console, ceEquilibrateP1, &p1)) return false;
    // P1 must have settled before this valve opens, because the gas then expands and the first
    // pressure can no longer be read.
    m_pAMControl->OpenValve(eValveExpansion, false);
    m_pAnalysisInfo->m_iSubPhase = eSubP2;
    if (!Equilibrate(console, ceEquilibrateP2, &p2)) return false;

    m_pAMControl->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
    m_pAMControl->OpenValve(eValveVent, false);

    const double temperature = m_pAMControl->GetTemperature();
    AddDataPoint(p1, p2, temperature, CTimeInterval(m_cRunTimer.Elapsed()));
    if (IsYes(AnalysisSetup().m_tUseRunPrecision) && m_pCurrentData) {
        m_pCurrentData->UpdateRunPrecision();
        // New precision figures can change the exclusion of earlier points too, so the flags of
        // the whole set are copied, not just the last one.
        m_pAnalysisInfo->SetExclusionFlags(m_pCurrentData);
    }
    // Saved after each cycle, so the cycles finished so far are on file if the run is interrupted.
    if (m_pCurrentData) m_pCurrentData->SaveDataFile(false, 0);
    PrintHTMLReport(false);
    return true;
}

bool CAnalyzer::ZeroPressureTransducer(CControllerConsole* console, bool send)
{
    m_pAnalysisInfo->m_iSubPhase = eSubZeroing;
    m_eAction = NAction::eZero;
    m_pAnalysisInfo->m_iPhase = ePhaseZeroing;

    // The pressure has to settle in two valve settings, one after the other, before the gauge is
    // zeroed; a failure in either leaves the gauge as it was.
    m_pAMControl->SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, false);
    if (!Equilibrate(console, ceEquilibrate, nullptr)) return false;
    m_pAMControl->SetValves(eValveClosed, eValveOpen, eValveClosed, eValveOpen, false);
    if (!Equilibrate(console, ceEquilibrate, nullptr)) return false;

    // The result is kept and judged later, so that the expansion valve closes whether or not the
    // zeroing worked.
    const bool zeroed = m_pAMControl->ZeroPressureGauge(send);
    m_pAMControl->CloseValve(eValveExpansion, false);
    if (!zeroed) {
        ShowError(console, Named(4005), eLogUnderrange);
        return false;
    }
    return true;
}

bool CAnalyzer::Vent(CControllerConsole* console)
{
    m_pAnalysisInfo->m_iSubPhase = eSubHoldOrVent;
    m_pAMControl->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
    m_pAMControl->SetValves(eValveClosed, eValveOpen, eValveOpen, eValveClosed, false);
    const bool vented = Equilibrate(console, ceEquilibrate, nullptr);
    // The valves are closed even when the pressure did not settle; the caller learns of that only
    // from the return value.
    m_pAMControl->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
    return vented;
}

void CAnalyzer::Terminate(CControllerConsole* console)
{
    const bool zero = m_eOperation == NOperation::eZero;
    // These conditions are worked out up front because m_eAction is overwritten further down. For
    // an empty-chamber run it tells the end of the run, with the action still at a working step,
    // from a refused second run, with the action already at eTermination.
    const bool firstCalibrationEnd =
        m_eOperation == NOperation::eCalibration1 && m_eAction != NAction::eTermination;
    // An empty-chamber run that a power loss interrupted is closed like the others, but its
    // results are not applied.
    const bool recoveredEmptyChamberRun = m_fRecoveringRun && m_eOperation == NOperation::eCalibration1;
    const bool calibrationAbandoned = m_eOperation == NOperation::eCalibration1 &&
                                      m_eAction == NAction::eTermination && !m_fRecoveringRun;
    const bool firstRecutRun = m_pCurrentData && m_pCurrentData->AnalysisMethod() == ceMethodB &&
                               m_eOperation == NOperation::eAnalysis;
    const bool hasCycles = m_pCurrentData && m_pCurrentData->Cycles() >= 1;

    if (hasCycles && !calibrationAbandoned && !recoveredEmptyChamberRun) {
        if (m_eOperation == NOperation::eCalibration1) {
            UpdateVolumeCalibration();
            m_pCal1Info->SetData(*m_pCurrentData);
        } else if (m_eOperation == NOperation::eCalibration2) {
            UpdateVolumeCalibration();
            m_pCal2Info->SetData(*m_pCurrentData);
        }
    }

    if (!zero && !calibrationAbandoned) {
        // The closing phase starts before the pressure display, so that ESCAPE there ends the
        // display at once.
        m_eAction = NAction::eTermination;
        m_pAnalysisInfo->m_iPhase = ePhaseEnding;
        if (hasCycles && !firstRecutRun) {
            const DPressure pressure(m_pAMControl->GetPressure(false));
            const std::string label = NNamedValues::String(static_cast<NNamedValues::EValue>(m_eOperation),
                                                           NNamedValues::CurrentLanguage());
            console->SetLinesWithValves(GetValveState(eValveFill), GetValveState(eValveExpansion),
                                        GetValveState(eValveVent), GetValveState(eValveBypass),
                                        FormatPressureReading(label, NAction::eReports, pressure),
                                        NNamedValues::String(Named(1405), NNamedValues::CurrentLanguage()),
                                        false);
            Wait(console, 2.0);
        }
        if (m_pCurrentData) {
            m_pCurrentData->SetEndTemperature(m_pAMControl->GetTemperature());
            m_pCurrentData->SetLastTimeToNow();
            // Ends the operation in the data set only. m_eOperation keeps its value, since
            // HasDataToReport and the label of the run still depend on it.
            m_pCurrentData->SetOperation(NOperation::eNone);
            m_pCurrentData->SaveDataFile(false, 0);
            PrintHTMLReport(false);
        }
        if (!firstRecutRun) {
            if (HasDataToReport()) {
                const SReportOptionsSetup& report = SSetupOptions::Instance().m_sReportOptions;
                if (IsYes(report.m_tPrintReport)) Print(console);
                if (IsYes(report.m_tTransmitReport)) Transmit(console);
                if (IsYes(report.m_tEMailReport)) SendEMailReport(console);
            } else {
                // With no stored cycle there is nothing to print or send, so a message goes into
                // the data queue instead.
                CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueData,
                                                     CError(Named(3704), Named(4011), "", false));
            }
        }
        Vent(console);
    }

    // After an empty-chamber run or the first run of method B the operation stays open: a second
    // run may follow, and the PC should not see the unit idle in between. The calling operation
    // closes it if none does.
    if (!firstCalibrationEnd && !firstRecutRun) SetOperation(NOperation::eNone);
    console->Beep(3);
}
