// The dialogs that start a unit's operations: Analyze, the Calibrate and Zero menus, the volume
// calibration and zero volume. Each edits a copy of the analyzer's parameters; only the finish
// key or the confirmation store it, and only ENTER at the confirmation starts the operation.
#include "controller/controller.h"

#include "analysis/analyzer.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/units.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <optional>
#include <type_traits>

using namespace NNamedValues;

namespace {

std::string Text(EValue id) { return String(id, eCurrentLanguage); }

bool Requested(const TFormattedValue<EValue>& option) { return option.m_tValue == eYes; }

// How a prompt ended: true goes on, false ends the dialog (the finish key has stored the work
// copy); none asks again.
std::optional<bool> PromptOutcome(EKeyCode key, CAnalyzer* analyzer, const SAnalysisParameters& work)
{
    // Two different ends are folded into false: finish, which has stored the work copy, and
    // ESCAPE, which leaves the analyzer's parameters untouched. The empty result is not an end,
    // and callers must test for it separately from false.
    switch (key) {
    case eKeyEnter: return true;
    case eKeyFinish: analyzer->SetAnalysisParameters(work); return false;
    case eKeyEscape: return false;
    default: return std::nullopt;
    }
}

// The class-wide pressure minimum raised for one prompt, put back however the prompt ends.
class CPressureMinimumHold {
public:
    // The minimum is shared by all DPressure values, so the old one is saved before it is
    // replaced, and the object should live no longer than the one prompt it serves.
    explicit CPressureMinimumHold(double minimum) : m_dPrevious(DPressure::ms_tMinimum)
    {
        DPressure::ms_tMinimum = minimum;
    }
    // Runs after the prompt in the return statement has been evaluated, on ENTER, finish and
    // ESCAPE alike, so the raised limit holds for the whole edit and does not leak into later
    // ones.
    ~CPressureMinimumHold() { DPressure::ms_tMinimum = m_dPrevious; }
    // A copy would put the old minimum back a second time, possibly while another hold is active.
    CPressureMinimumHold(const CPressureMinimumHold&) = delete;
    CPressureMinimumHold& operator=(const CPressureMinimumHold&) = delete;

private:
    double m_dPrevious;
};

// The menu's key as a start: ESCAPE and finish leave the menu without action.
bool Chosen(EKeyCode key) { return key != eKeyEscape && key != eKeyFinish; }

// The confirmation: finish stores the work copy, ENTER stores it too; true only for ENTER.
bool ConfirmStart(CControllerConsole* console, CAnalyzer* analyzer, EValue operation,
                  const SAnalysisParameters& work)
{
    // Every key but ESCAPE stores the work copy, and this must happen before returning true: the
    // operations are called with the console alone and work from the analyzer's own parameters.
    const EKeyCode key = console->ConfirmStartOperation(operation, "");
    if (key == eKeyEscape) return false;
    analyzer->SetAnalysisParameters(work);
    return key == eKeyEnter;
}

// Value and range of a settings choice.
void CopyChoice(const TFormattedValue<EValue>& option, TFormattedValue<EValue>& member)
{
    // Only value and range are taken over; whatever else the member holds stays its own.
    member.m_tValue = option.m_tValue;
    member.m_tMinimum = option.m_tMinimum;
    member.m_tMaximum = option.m_tMaximum;
}

// The insert, when the settings ask for it.
bool AskInsert(CController& controller, SAnalysisParameters& work)
{
    // Not asked for, the insert stays the one in the work copy, which came from the analyzer's
    // last stored parameters.
    if (!Requested(SSetupOptions::Instance().m_sReportOptions.m_tRequestInsert)) return true;
    ESampleCup insert = static_cast<ESampleCup>(work.m_iInsert);
    const bool goOn = controller.EditParameter(eChamberInsertQuery, &insert, work);
    // The choice is written back however the prompt ended. On finish the insert overload has
    // already stored it, so this only keeps the local copy in step.
    work.m_iInsert = insert;
    return goOn;
}

// The cup mass when the settings ask for it, else no cup.
bool AskCupMass(CController& controller, SAnalysisParameters& work)
{
    if (Requested(SSetupOptions::Instance().m_sReportOptions.m_tRequestCupMass))
        return controller.EditParameter(eCupMassLabel, &work.m_dCupMass, work);
    // Zeroed so that a cup mass left from an earlier operation does not carry over into one where
    // the operator is never asked for it.
    work.m_dCupMass = DMass(0.0);
    return true;
}

}  // namespace

// The value must point into the work copy: finish stores the work copy as it stands, and only then
// does it include the edit just made. As a template defined in this file, it can be used elsewhere
// only with an explicit instantiation.
template <class T>
bool CController::EditParameter(EValue prompt, T* value, const SAnalysisParameters& work)
{
    const std::string text = Text(prompt);
    for (;;) {
        EKeyCode key;
        // The branch is picked at compile time by the type of the value: a choice from named
        // values, text, a whole number, and otherwise a decimal one. A new parameter type that
        // matches none of the first three is edited as a double.
        if constexpr (std::is_same_v<T, TFormattedValue<EValue>>)
            key = m_pConsole->Edit(text, value, false, false);
        else if constexpr (std::is_base_of_v<TFormattedValue<std::string>, T>)
            key = m_pConsole->Edit(text, static_cast<TFormattedValue<std::string>*>(value), false);
        else if constexpr (std::is_base_of_v<TFormattedValue<int>, T>)
            key = m_pConsole->Edit<int>(text, value, false);
        else
            key = m_pConsole->Edit<double>(text, value, false);
        // The condition tests whether there is an outcome, not whether it is true: an outcome of
        // false also returns, and only the empty one prompts again.
        if (const std::optional<bool> outcome = PromptOutcome(key, m_pAnalyzer, work)) return *outcome;
    }
}

bool CController::EditParameter(EValue prompt, ESampleCup* insert, const SAnalysisParameters& work)
{
    const std::string text = Text(prompt);
    for (;;) {
        // The chamber may have been changed since the last attempt.
        const int chamber = m_pAnalyzer->GetAMControl()->GetChamberVolume();
        const EKeyCode key = m_pConsole->EditSampleCup(text, insert, chamber);
        // Here the insert is a separate variable, not part of the work copy, so finish is handled
        // before PromptOutcome, which would store the work copy with the old insert. The chosen
        // insert goes into a second copy because the work copy is read-only here.
        if (key == eKeyFinish) {
            SAnalysisParameters stored(work);
            stored.m_iInsert = *insert;
            m_pAnalyzer->SetAnalysisParameters(stored);
            return false;
        }
        if (const std::optional<bool> outcome = PromptOutcome(key, m_pAnalyzer, work)) return *outcome;
    }
}

bool CController::ChamberVolumesArePositive(ESampleCup insert) const
{
    const SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
    // An insert index from a stored set may lie outside the three the settings hold.
    const bool known = insert >= eSampleCupNone && insert <= eSampleCupSmaller;
    // The range test comes first and guards both array accesses. Both volumes must be above zero;
    // a cell volume of 10 with an expansion volume of 0 is refused.
    if (known && calibration.m_aCellVolumes[static_cast<unsigned>(insert)].m_tValue > 0.0 &&
        calibration.m_aExpansionVolumes[static_cast<unsigned>(insert)].m_tValue > 0.0)
        return true;
    // The refusal is queued as well as shown, so it can still be viewed from the idle screen after
    // the operator has dismissed it.
    const CError error(eErrData, eChamberVolumesMustBePositive, "", false);
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, error);
    m_pConsole->SetMessageAndWait(error);
    return false;
}

void CController::Analyze()
{
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    // Nothing in this dialog turns the blinking off again; the key loop does so when it returns to
    // the idle screen.
    if (!m_pConsole->IsRemote()) unit->SetBusyLEDState(eLEDBlink);
    SSetupOptions& setup = SSetupOptions::Instance();
    SAnalysisParametersSetup& options = setup.m_sAnalysisParameters;
    const SReportOptionsSetup& report = setup.m_sReportOptions;
    // This changes the setting itself, not just the work copy, so the mass and method decisions
    // below already see the standard method for a chamber that does not support the others.
    if (!SSetupOptions::IsBrintokSupported(unit->GetChamberVolume()))
        options.m_tAnalysisMethod.m_tValue = eMethodStandard;

    // All prompts edit this copy. Leaving by ESCAPE discards it, so the analyzer keeps the
    // parameters it had.
    SAnalysisParameters work(m_pAnalyzer->GetAnalysisParameters());
    m_pConsole->SetLine(CControllerConsole::eLine0, Text(eAnalyze), false);
    // The setting is tested first, so a prompt that is not requested is skipped and its old value
    // stays in the work copy.
    if (Requested(report.m_tRequestSampleID) && !EditParameter(eSampleIDLabel, &work.m_szSampleID, work))
        return;
    if (Requested(report.m_tRequestDescription) &&
        (!EditParameter(eDescriptionLine1Label, &work.m_szDescription1, work) ||
         !EditParameter(eDescriptionLine2Label, &work.m_szDescription2, work)))
        return;
    // A volume-only standard analysis needs no mass.
    const bool volumeOnly = report.m_tDisplayMode.m_tValue == eVolume &&
                            options.m_tAnalysisMethod.m_tValue == eMethodStandard;
    if (!volumeOnly &&
        !EditParameter(eSampleMassLabel, &work.m_dSampleMass, work))
        return;
    if (!AskInsert(*this, work) || !AskCupMass(*this, work)) return;
    // Checked only after the insert prompt, since the volumes tested belong to the insert chosen
    // there, and before the longer list of method prompts.
    if (!ChamberVolumesArePositive(static_cast<ESampleCup>(work.m_iInsert))) return;
    CopyChoice(options.m_tAnalysisMethod, work.m_eMethod);
    if (work.m_eMethod.m_tValue != eMethodStandard && !EditBrintokParameters(work)) return;
    if (ConfirmStart(m_pConsole, m_pAnalyzer, eAnalyze, work)) m_pAnalyzer->Analyze(m_pConsole);
}

bool CController::EditBrintokParameters(SAnalysisParameters& work)
{
    const SAnalysisParametersSetup& options = SSetupOptions::Instance().m_sAnalysisParameters;
    CopyChoice(options.m_tAnalysisMethod, work.m_eMethod);
    CopyChoice(options.m_tComputeVolume, work.m_eVolumeMode);
    CopyChoice(options.m_tMeasureCellBy, work.m_eCellMeasure);
    // A shape fixed in the settings is taken without a prompt. Otherwise the choice starts at the
    // cube, whatever shape the previous analysis used.
    if (options.m_tShapeType.m_tValue != eShapeSetAtRunTime) {
        work.m_eShape.m_tValue = options.m_tShapeType.m_tValue;
    } else {
        work.m_eShape.m_tValue = eShapeCube;
        if (!EditParameter(eShapeTypeQuery, &work.m_eShape, work)) return false;
    }
    // Read only now, after the shape prompt may have changed the work copy; the branches below
    // rely on these two values. For example, method A with a computed cylinder asks diameter,
    // height, pieces, skins, and then the cell measure.
    const EValue method = work.m_eMethod.m_tValue;
    const EValue shape = work.m_eShape.m_tValue;
    if (work.m_eVolumeMode.m_tValue == eVolumeCompute) {
        if (shape == eShapeCube && !EditParameter(eEdgeLengthLabel, &work.m_dEdgeLength, work)) return false;
        if (shape == eShapeCylinder &&
            (!EditParameter(eCylinderDiameterLabel, &work.m_dCylinderDiameter, work) ||
             !EditParameter(eCylinderHeightLabel, &work.m_dCylinderHeight, work)))
            return false;
        if (shape == eShapeRectangularSolid &&
            (!EditParameter(eLongestEdgeLabel, &work.m_dLongestEdge, work) ||
             !EditParameter(eShortestEdgeLabel, &work.m_dShortestEdge, work) ||
             !EditParameter(eRemainingEdgeLabel, &work.m_dRemainingEdge, work)))
            return false;
        if (!EditParameter(eNumberOfPiecesLabel, &work.m_iPieces, work)) return false;
        // The skin counts matter to method A alone. Each shape has its own members for them, so
        // the count entered for a cube does not overwrite that of a cylinder.
        if (method == eMethodA) {
            if (shape == eShapeCube && !EditParameter(eNumberOfSkinsLabel, &work.m_iCubeSkins, work))
                return false;
            if (shape == eShapeCylinder && !EditParameter(eNumberOfSkinsLabel, &work.m_iCylinderSkins, work))
                return false;
            if (shape == eShapeRectangularSolid &&
                (!EditParameter(eNumberLargeSkinsLabel, &work.m_iLargeSkins, work) ||
                 !EditParameter(eNumberSmallSkinsLabel, &work.m_iSmallSkins, work) ||
                 !EditParameter(eRemainingSkinsLabel, &work.m_iRemainingSkins, work)))
                return false;
        }
    } else if (work.m_eVolumeMode.m_tValue == eVolumeUserComputed) {
        if (!EditParameter(eGeometricVolumeLabel, &work.m_dGeometricVolume, work)) return false;
        if (method == eMethodA && !EditParameter(eActiveAreaLabel, &work.m_dActiveArea, work)) return false;
    }
    if (method == eMethodA) {
        if (work.m_eCellMeasure.m_tValue == eMeasureChordLength)
            return EditParameter(eChordLengthLabel, &work.m_dChordLength, work);
        // Any measure other than chord length or cell diameter ends here with true and no prompt,
        // because the left side already decides the result.
        return work.m_eCellMeasure.m_tValue != eMeasureCellDiameter ||
               EditParameter(eCellDiameterLabel, &work.m_dCellDiameter, work);
    }
    if (method == eMethodD) {
        if (!EditParameter(eInitialPressureLabel, &work.m_dInitialPressure, work) ||
            !EditParameter(ePressureIncrementLabel, &work.m_dPressureIncrement, work))
            return false;
        // The ramp ends above its start.
        const CPressureMinimumHold hold(work.m_dInitialPressure.m_tValue);
        return EditParameter(eFinalPressureLabel, &work.m_dFinalPressure, work);
    }
    if (method == eMethodE) {
        if (!EditParameter(eLowPressureLabel, &work.m_dLowPressure, work)) return false;
        // The fracture fill lies above the low one.
        const CPressureMinimumHold hold(work.m_dLowPressure.m_tValue);
        return EditParameter(eFracturePressureLabel, &work.m_dFracturePressure, work);
    }
    return true;
}

void CController::Calibrate()
{
    if (!m_pConsole->IsRemote()) m_pAnalyzer->GetAMControl()->SetBusyLEDState(eLEDBlink);
    // The menu opens on the volume entry and ranges up to the pressure reset, so the named values
    // between these two must be just the entries handled below.
    TFormattedValue<EValue> choice(eVolumeEntry, eVolumeEntry, eResetPressureCal);
    const EKeyCode key = m_pConsole->Edit(Text(eCalibrationTypeQuery), &choice, false, false);
    if (!Chosen(key)) return;
    switch (choice.m_tValue) {
    case eVolumeEntry: CalibrateVolume(); break;
    case eTemperatureEntry: CalibrateTemperature(); break;
    case ePressureEntry: CalibratePressure(); break;
    case eCopyToUSBStick: CopyCalibrationToStick(); break;
    case eLoadFromUSBStick: LoadCalibrationFromStick(); break;
    case eResetPressureCal: ResetPressureCalibration(); break;
    default: break;
    }
}

void CController::CalibrateVolume()
{
    m_pConsole->SetLine(CControllerConsole::eLine0, Text(eCalibrateVolume), false);
    SAnalysisParameters work(m_pAnalyzer->GetAnalysisParameters());
    if (!AskInsert(*this, work)) return;
    const ESampleCup insert = static_cast<ESampleCup>(work.m_iInsert);
    // Must stay ahead of the array accesses below: it also turns away an insert index outside the
    // three that the settings hold.
    if (!ChamberVolumesArePositive(insert)) return;
    SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
    const unsigned index = static_cast<unsigned>(insert);
    // An insert never calibrated starts from the whole cell's expansion volume.
    if (calibration.ExpansionVolumeIsNominal(insert))
        calibration.m_aExpansionVolumes[index] = calibration.m_aExpansionVolumes[0];
    // The prompt starts from the standard last used with this insert, not from the one in the
    // analyzer's parameters.
    work.m_dStandardVolume = calibration.m_aStandardVolumes[index];
    const bool entered = EditParameter(eVolumeOfCalStdLabel, &work.m_dStandardVolume, work);
    // Remembered per insert, however the prompt ended.
    calibration.m_aStandardVolumes[index] = work.m_dStandardVolume;
    if (!entered || !AskCupMass(*this, work)) return;
    StartVolumeCalibration(work);
}

void CController::StartVolumeCalibration(SAnalysisParameters& parameters)
{
    const SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
    const unsigned index = static_cast<unsigned>(parameters.m_iInsert);
    // The cast turns a negative insert into a very large number, so the one comparison rejects
    // both ends of the range. A standard below a tenth of the cell volume only brings a warning:
    // with a cell of 100, a standard of 9 warns and 12 does not, and both go on to the
    // confirmation.
    if (index <= 2 &&
        parameters.m_dStandardVolume.m_tValue < 0.1 * calibration.m_aCellVolumes[index].m_tValue)
        m_pConsole->SetMessageAndWait(CError(eErrUser, eCalStdBelow10PercentFullScale, "", true));
    if (ConfirmStart(m_pConsole, m_pAnalyzer, eCalibrateVolume, parameters))
        m_pAnalyzer->Calibrate(m_pConsole);
}

void CController::ZeroPressureOrVolume()
{
    if (!m_pConsole->IsRemote()) m_pAnalyzer->GetAMControl()->SetBusyLEDState(eLEDBlink);
    TFormattedValue<EValue> choice(ePressure, ePressure, eVolume);
    const EKeyCode key = m_pConsole->Edit(Text(eZeroTypeQuery), &choice, false, false);
    // After any other key the current choice counts, and with only two entries in the range,
    // whatever is not pressure means volume.
    if (!Chosen(key)) return;
    if (choice.m_tValue == ePressure) ZeroPressure();
    else ZeroVolume();
}

void CController::ZeroVolume()
{
    SAnalysisParameters work(m_pAnalyzer->GetAnalysisParameters());
    m_pConsole->SetLine(CControllerConsole::eLine0, Text(eZeroVolume), false);
    if (!AskInsert(*this, work) || !AskCupMass(*this, work)) return;
    // The same check as before an analysis, placed after the insert prompt because it tests the
    // insert chosen there.
    if (!ChamberVolumesArePositive(static_cast<ESampleCup>(work.m_iInsert))) return;
    if (ConfirmStart(m_pConsole, m_pAnalyzer, eZeroVolume, work)) m_pAnalyzer->ZeroVolume(m_pConsole);
}

void CController::ZeroPressure()
{
    // There are no parameters to edit here and so nothing to store; finish leaves just as ESCAPE
    // does.
    if (m_pConsole->ConfirmStartOperation(eZeroPressure, "") == eKeyEnter)
        m_pAnalyzer->ZeroPressure(m_pConsole);
}
