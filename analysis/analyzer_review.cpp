// Review of the unit's last run: its parameters one item at a time, then its cycles one screen
// at a time, where cycles are left out of the statistics or taken back in. Every change acts on
// the data set in memory; the data file stays as the run wrote it.
#include "analysis/analyzer.h"

#include "analysis/calccal.h"
#include "analysis/calcfoam.h"
#include "analysis/collected_data.h"
#include "foundation/message.h"
#include "frame/controller_console.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

namespace {

using NNamedValues::EValue;

// Labels are looked up at each call, so a change of language shows from the next screen on.
std::string Text(EValue value) { return NNamedValues::String(value, NNamedValues::eCurrentLanguage); }

SReportOptionsSetup const& ReportOptions() { return SSetupOptions::Instance().m_sReportOptions; }

bool IsYes(TFormattedValue<EValue> const& option) { return option.m_tValue == NNamedValues::eYes; }

// A value that is only shown gets limits that hold it, and the text it is shown as: the
// editor checks even an untouched entry on ENTER, and a run's own value (a large sample, a
// damaged file's temperature) must not end the review with a range message.
template <class V>
V Shown(V value)
{
    // The margin is worked out in the value's own units. If ConvertUnits(1.0) gives 0.5, one unit
    // of the display is 2 of these, so a value of 10 gets a minimum of at most 8 and a maximum of
    // at least 12.
    double const v = value.m_tValue;
    double const factor = value.ConvertUnits(1.0);
    // A value that is not finite would make useless limits, and a zero factor has no inverse.
    // Either way the value goes back with the limits it came with.
    if (std::isfinite(v) && factor != 0.0) {
        // One unit of the display more than the value, either way, holds its rounded text.
        double const margin = std::fabs(1.0 / factor);
        // The limits are only ever widened, so a value well inside its usual range keeps both of
        // them.
        value.m_tMinimum = std::min(value.m_tMinimum, v - margin);
        value.m_tMaximum = std::max(value.m_tMaximum, v + margin);
    }
    return value;
}

// "hh:mm:ss  dd/mm/yy", 20 characters.
TFormattedValue<std::string> Stamp(CTime const& time, CDate const& date)
{
    std::string text = time.GetValueString(true, true) + "  " + date.GetValueString();
    // The two parts and the gap come to 18 characters. Padding to 20 makes the text fill the width
    // given to the formatted value below, and a longer text would be cut there.
    text.resize(20, ' ');
    return TFormattedValue<std::string>(text, 20, 0, '-');
}

bool IsCalibrationRun(CCollectedData const& data)
{
    return data.Type() == CCollectedData::eOffsetCalibration || data.Type() == CCollectedData::eSlopeCalibration;
}

// The two lines of a cycle screen of an analysis, by the display mode.
std::pair<std::string, std::string> CycleLines(CCollectedData const& data, int i)
{
    // The data set counts its cycles from 0, the screens from 1.
    int const index = i + 1;
    switch (ReportOptions().m_tDisplayMode.m_tValue) {
    case NNamedValues::eDensity: {
        double const value = data.Density(i);
        // The mean is asked for again at each call, so lines built after a mark has changed show
        // the deviation from the mean as the data set then gives it.
        return {FormatResult(NNamedValues::eShortDensity, DDensity(value), index),
                FormatResult(NNamedValues::eShortDeviation,
                             DDensity(value - data.DensityDistribution().Ave()), index)};
    }
    case NNamedValues::eSpecificGravity: {
        double const value = data.SpecificGravity(i);
        return {FormatResult(NNamedValues::eShortSpecificGravity, DSpecificGravity(value), index),
                FormatResult(NNamedValues::eShortDeviation,
                             DSpecificGravity(value - data.SpecificGravityDistribution().Ave()), index)};
    }
    // Besides the volume mode, a display mode without a case of its own ends here too, so there
    // are always two lines to show.
    default: {
        double const value = data.Volume(i);
        return {FormatResult(NNamedValues::eShortVolume, DGlobalVolume(value), index),
                FormatResult(NNamedValues::eShortDeviation,
                             DGlobalVolume(value - data.VolumeDistribution().Ave()), index)};
    }
    }
}

// The mark of cycle i in the flags; a cycle beyond them is included.
bool Mark(CNumVector<bool> const& flags, int i)
{
    // The order of the tests matters: a negative index must be ruled out before the cast makes a
    // huge unsigned number of it, and the count must be checked before the element is read. With
    // two flags, cycle 5 gives false.
    return i >= 0 && static_cast<unsigned>(i) < flags.GetCount() && flags[static_cast<unsigned>(i)];
}

void SetMark(CNumVector<bool>& flags, int i, bool mark)
{
    if (i < 0) return;
    // The flags may be shorter than the run, so they grow before the write. With two flags,
    // marking index 4 resizes them to five.
    if (static_cast<unsigned>(i) >= flags.GetCount()) flags.Resize(static_cast<unsigned>(i) + 1);
    flags[static_cast<unsigned>(i)] = mark;
}

// The cycle screens of a data set: NEXT marks or unmarks the cycle and shows it again with its
// lines built anew, ENTER goes on; FINISH and ESCAPE act and end. True after the last cycle.
template <class Lines, class Finish, class Escape>
bool WalkCycles(CControllerConsole* console, CCollectedData* data, Lines lines, Finish finish, Escape escape)
{
    // The walk works on this vector and hands it back whole after each NEXT, so marks made on
    // earlier screens go along with the new one.
    CNumVector<bool> marks = data->ExcludedVector();
    // The loop has no step of its own. Only ENTER moves on, so NEXT and any key without a case
    // show the same cycle again.
    for (int i = 0; i < data->Cycles();) {
        std::pair<std::string, std::string> const shown = lines(i);
        // The console changes this local mark through its pointer. It is stored on NEXT alone;
        // after ENTER it is dropped and the next screen reads its own mark from the vector.
        bool mark = Mark(marks, i);
        switch (static_cast<int>(console->Edit(shown.first, shown.second, &mark, false))) {
        case eKeyNext:
            SetMark(marks, i, mark);
            // The data set must have the new flags before the next pass calls lines(i), or the
            // screen would show figures from before the change.
            data->SetExclusionFlags(marks);
            break;
        case eKeyEnter:
            ++i;
            break;
        case eKeyFinish:
            finish();
            // False tells the caller that the review is over, as opposed to true, after which it
            // starts another round of items.
            return false;
        case eKeyEscape:
            escape();
            return false;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

void CAnalyzer::Review(CControllerConsole* console)
{
    // The pointer is tested before it is used. Fewer than one cycle also covers the count of -1
    // that a data set has before its first cycle.
    if (m_pCurrentData == nullptr || m_pCurrentData->Cycles() < 1) {
        console->SetMessageAndWait(CError(NNamedValues::eErrUser, NNamedValues::eNoDataToReview, "", true));
        return;
    }
    switch (m_pCurrentData->Type()) {
    case CCollectedData::eAnalysis:
        ReviewAnalysisData(console);
        break;
    case CCollectedData::eOffsetCalibration:
        ReviewZeroVolumeData(console);
        break;
    case CCollectedData::eSlopeCalibration:
        ReviewCalibrationData(console);
        break;
    default:
        break;
    }
}

// Shows one item and lets ActOnItemKey judge the key; true means go on to the next item. For an
// entry that can be changed, value usually points into working itself, so the new value is already
// there when ENTER or FINISH stores working. Shown items point to a local copy and leave working
// alone.
template <class T>
bool CAnalyzer::EditParameter(CControllerConsole* console, EValue prompt, T* value,
                              const SAnalysisParameters& working, const SAnalysisParameters& initial,
                              bool readOnly)
{
    std::string const text = Text(prompt);
    EKeyCode key;
    // The console's overload is chosen at compile time: named values by exact type, texts by their
    // base, and the rest as numbers. A type that is none of these fails to compile at the last
    // cast.
    if constexpr (std::is_same_v<T, TFormattedValue<EValue>>) {
        key = console->Edit(text, value, readOnly, false);
    } else if constexpr (std::is_base_of_v<TFormattedValue<std::string>, T>) {
        key = console->Edit(text, static_cast<TFormattedValue<std::string>*>(value), readOnly);
    } else {
        key = console->Edit(text, static_cast<TFormattedValue<double>*>(value), readOnly);
    }
    return ActOnItemKey(key, working, initial);
}

// The template's body is in this source, so other sources can link only to the types instantiated
// here. A new item type used elsewhere needs its own line.
template bool CAnalyzer::EditParameter<TFormattedValue<EValue>>(CControllerConsole*, EValue, TFormattedValue<EValue>*,
                                                                const SAnalysisParameters&,
                                                                const SAnalysisParameters&, bool);
template bool CAnalyzer::EditParameter<SZDescription>(CControllerConsole*, EValue, SZDescription*,
                                                      const SAnalysisParameters&, const SAnalysisParameters&,
                                                      bool);
template bool CAnalyzer::EditParameter<TFormattedValue<std::string>>(CControllerConsole*, EValue,
                                                                     TFormattedValue<std::string>*,
                                                                     const SAnalysisParameters&,
                                                                     const SAnalysisParameters&, bool);
template bool CAnalyzer::EditParameter<DMass>(CControllerConsole*, EValue, DMass*, const SAnalysisParameters&,
                                              const SAnalysisParameters&, bool);
template bool CAnalyzer::EditParameter<DTemperature>(CControllerConsole*, EValue, DTemperature*,
                                                     const SAnalysisParameters&, const SAnalysisParameters&,
                                                     bool);
template bool CAnalyzer::EditParameter<DCalibrationVolume>(CControllerConsole*, EValue, DCalibrationVolume*,
                                                           const SAnalysisParameters&,
                                                           const SAnalysisParameters&, bool);
template bool CAnalyzer::EditParameter<DGeometricVolume>(CControllerConsole*, EValue, DGeometricVolume*,
                                                         const SAnalysisParameters&,
                                                         const SAnalysisParameters&, bool);
template bool CAnalyzer::EditParameter<DPercentage>(CControllerConsole*, EValue, DPercentage*,
                                                    const SAnalysisParameters&, const SAnalysisParameters&,
                                                    bool);

// The insert is a plain enumeration outside working, so it needs its own overload. Working is
// constant here and still holds the former insert; the caller copies the choice into its own set
// after the return.
bool CAnalyzer::EditParameter(CControllerConsole* console, EValue prompt, ESampleCup* insert,
                              const SAnalysisParameters& working, const SAnalysisParameters& initial)
{
    const EKeyCode key = console->EditSampleCup(Text(prompt), insert, m_pAMControl->GetChamberVolume());
    // What ENTER and FINISH store carries the insert just chosen.
    SAnalysisParameters chosen = working;
    chosen.m_iInsert = *insert;
    return ActOnItemKey(key, chosen, initial);
}

// Gives true for ENTER alone, so every other key ends the chain of items in the callers.
bool CAnalyzer::ActOnItemKey(EKeyCode key, const SAnalysisParameters& working, const SAnalysisParameters& initial)
{
    switch (static_cast<int>(key)) {
    case eKeyEnter:
        // Each ENTER stores the whole working set at once, not just the item shown. That is why
        // ESCAPE has to write the initial set back rather than simply leave.
        m_pCurrentData->SetAnalysisParameters(working);
        return true;
    case eKeyFinish:
        m_pCurrentData->SetAnalysisParameters(working);
        return false;
    case eKeyEscape:
        m_pCurrentData->SetAnalysisParameters(initial);
        // With the run's own insert, standard and cup, not the analyzer's parameters of the
        // moment (the defaults after a completed run or a restart).
        if (IsCalibrationRun(*m_pCurrentData)) UpdateVolumeCalibration(initial);
        return false;
    default:
        // NEXT at a shown item, or an entry refused with its range message.
        return false;
    }
}

bool CAnalyzer::ReviewAnalysisItems(CControllerConsole* console, SAnalysisParameters& working,
                                    const SAnalysisParameters& initial)
{
    CCollectedData const& data = *m_pCurrentData;
    EValue const method = data.AnalysisMethod();
    SReportOptionsSetup const& options = ReportOptions();
    // The option is tested first: an item that is switched off is passed over and the review goes
    // on, while an item that was shown and not left by ENTER ends it. The items below follow the
    // same pattern.
    if (IsYes(options.m_tRequestSampleID) &&
        !EditParameter(console, NNamedValues::eSampleIDLabel, &working.m_szSampleID, working, initial, false)) {
        return false;
    }
    // The mass is left out only when both conditions hold. A standard run shown as density asks
    // for it, and so does a method-A run shown as volume.
    if (!(options.m_tDisplayMode.m_tValue == NNamedValues::eVolume && method == NNamedValues::eMethodStandard) &&
        !EditParameter(console, NNamedValues::eSampleMassLabel, &working.m_dSampleMass, working, initial, false)) {
        return false;
    }
    if (IsYes(options.m_tRequestCupMass) &&
        !EditParameter(console, NNamedValues::eCupMassLabel, &working.m_dCupMass, working, initial, false)) {
        return false;
    }
    if (method != NNamedValues::eMethodStandard) {
        // The calculator handed out is owned here and freed at the end of the block. Without one
        // the screen shows a volume of 0.0.
        std::unique_ptr<CCalcBrintok> const record(data.GetBrintokCalculator());
        DGeometricVolume geometric = Shown(DGeometricVolume(record ? record->m_dGeometricVolume : 0.0));
        if (!EditParameter(console, NNamedValues::eGeometricVolumeLabel, &geometric, working, initial, true)) {
            return false;
        }
    }
    DTemperature temperature = Shown(DTemperature(data.EndTemperature()));
    if (!EditParameter(console, NNamedValues::eTemperatureLabel, &temperature, working, initial, true)) {
        return false;
    }
    TFormattedValue<std::string> start = Stamp(data.StartTime(), data.StartDate());
    if (!EditParameter(console, NNamedValues::eStartLabel, &start, working, initial, true)) {
        return false;
    }
    TFormattedValue<std::string> end = Stamp(data.LastTime(), data.LastDate());
    if (!EditParameter(console, NNamedValues::eEndLabel, &end, working, initial, true)) {
        return false;
    }
    if (method == NNamedValues::eMethodA || method == NNamedValues::eMethodB || method == NNamedValues::eMethodC) {
        // These limits are just the usual range. A percentage beyond them, such as 150, has its
        // maximum raised by Shown, so ENTER still passes the screen.
        DPercentage openCells = Shown(DPercentage(GetOpenCellPercent(), -99.99, 99.99));
        if (!EditParameter(console, NNamedValues::eOpenCellPercentLabel, &openCells, working, initial, true)) {
            return false;
        }
    }
    return true;
}

void CAnalyzer::ReviewAnalysisData(CControllerConsole* console)
{
    CCollectedData* const current = m_pCurrentData;
    SAnalysisParameters working = current->Parameters();
    // Taken before the first edit and kept constant, so ESCAPE in a later round still returns to
    // the parameters the review began with, not to those of the round before.
    SAnalysisParameters const initial = working;
    bool const recut = current->AnalysisMethod() == NNamedValues::eMethodB;
    // Only a method-B analysis is the run before the recutting; without one nothing is shown.
    CCollectedData* const before = recut && IsRunBeforeRecutting(m_pPreviousData) ? m_pPreviousData : nullptr;
    if (recut && before == nullptr) {
        return;
    }
    // The flags are likewise saved once, outside the loop, since NEXT changes them in the data set
    // straight away.
    CNumVector<bool> const initialFlags = current->ExcludedVector();
    CNumVector<bool> const beforeFlags = before != nullptr ? before->ExcludedVector() : CNumVector<bool>();
    // ENTER past the last cycle leads back to the first item, with the edits kept in working. The
    // loop is left when a step gives false.
    for (;;) {
        if (!ReviewAnalysisItems(console, working, initial)) {
            return;
        }
        if (before != nullptr) {
            if (!ReviewCycleResults(console, before, working, initial, beforeFlags)) {
                return;
            }
        }
        if (!ReviewCycleResults(console, current, working, initial, initialFlags)) {
            return;
        }
    }
}

bool CAnalyzer::ReviewCycleResults(CControllerConsole* console, CCollectedData* data,
                                   const SAnalysisParameters& working, const SAnalysisParameters& initial,
                                   const CNumVector<bool>& initialFlags)
{
    // FINISH has only the parameters to store, because the marks went into the data set with each
    // NEXT. ESCAPE therefore has both to put back.
    return WalkCycles(
        console, data, [data](int i) { return CycleLines(*data, i); },
        [&] { data->SetAnalysisParameters(working); },
        [&] {
            data->SetExclusionFlags(initialFlags);
            data->SetAnalysisParameters(initial);
        });
}

bool CAnalyzer::ReviewCalibrationItems(CControllerConsole* console, SAnalysisParameters& working,
                                       const SAnalysisParameters& initial)
{
    SReportOptionsSetup const& options = ReportOptions();
    if (IsYes(options.m_tRequestInsert)) {
        ESampleCup insert = static_cast<ESampleCup>(working.m_iInsert);
        bool const goOn = EditParameter(console, NNamedValues::eChamberInsertQuery, &insert, working, initial);
        // Copied back before the key is judged. The cup mass item below stores the whole working
        // set on ENTER, and would otherwise overwrite the insert just chosen with the former one.
        working.m_iInsert = insert;
        if (!goOn) return false;
    }
    // When the cup mass is not asked for, this is true and the caller goes on.
    return !IsYes(options.m_tRequestCupMass) ||
           EditParameter(console, NNamedValues::eCupMassLabel, &working.m_dCupMass, working, initial, false);
}

bool CAnalyzer::ReviewCalibrationCycles(CControllerConsole* console, const CCalibrationCalculator& calculator,
                                        bool expansion, const SAnalysisParameters& working,
                                        const SAnalysisParameters& initial)
{
    EValue const label = expansion ? NNamedValues::eShortExpansion : NNamedValues::eShortCell;
    // The calculator is held by reference and asked again for every screen. The lambda is used up
    // within this call, so the reference cannot outlive it.
    auto const lines = [&calculator, expansion, label](int i) {
        double const value = expansion ? calculator.ExpansionVolume(i) : calculator.CellVolume(i);
        double const mean = expansion ? calculator.ExpansionVolumeStatistics().Ave()
                                      : calculator.CellVolumeStatistics().Ave();
        return std::make_pair(FormatResult(label, DGlobalVolume(value), i + 1),
                              FormatResult(NNamedValues::eShortDeviation, DGlobalVolume(value - mean), i + 1));
    };
    // ESCAPE leaves the flags as the review left them.
    return WalkCycles(
        console, m_pCurrentData, lines, [&] { ApplyReviewedCalibration(console, calculator, working); },
        [&] { m_pCurrentData->SetAnalysisParameters(initial); });
}

void CAnalyzer::ReviewZeroVolumeData(CControllerConsole* console)
{
    SAnalysisParameters working = m_pCurrentData->Parameters();
    SAnalysisParameters const initial = working;
    CCalibrationCalculator calculator(m_pAMControl->GetChamberVolume(), m_sParameters.m_dStandardVolume.m_tValue,
                                      working.GetCupVolume(), m_pCurrentData);
    for (;;) {
        if (!ReviewCalibrationItems(console, working, initial)) return;
        // The insert or the cup mass may have changed in this round. Without this step the cycles
        // would be worked out with the cup volume of the round before.
        calculator.SetCupVolume(working.GetCupVolume());
        DTemperature temperature = Shown(DTemperature(m_pCurrentData->EndTemperature()));
        if (!EditParameter(console, NNamedValues::eTemperatureLabel, &temperature, working, initial, true)) return;
        // A zero-volume run offers no choice of chamber: false selects the cell volume.
        if (!ReviewCalibrationCycles(console, calculator, false, working, initial)) return;
    }
}

void CAnalyzer::ReviewCalibrationData(CControllerConsole* console)
{
    SAnalysisParameters working = m_pCurrentData->Parameters();
    SAnalysisParameters const initial = working;
    for (;;) {
        if (!ReviewCalibrationItems(console, working, initial)) return;
        if (!EditParameter(console, NNamedValues::eVolumeOfCalStdLabel, &working.m_dStandardVolume, working,
                           initial, false)) {
            return;
        }
        // This choice is local and not part of the parameters, so each round starts again at the
        // cell volume. It decides which volume the cycle screens show and is not stored with the
        // run.
        TFormattedValue<EValue> chamber(NNamedValues::eCalibrationTypeCellVolume,
                                        NNamedValues::eCalibrationTypeCellVolume,
                                        NNamedValues::eCalibrationTypeExpansionVolume);
        if (!EditParameter(console, NNamedValues::eWhichChamberQuery, &chamber, working, initial, false)) return;
        DTemperature temperature = Shown(DTemperature(m_pCurrentData->EndTemperature()));
        if (!EditParameter(console, NNamedValues::eTemperatureLabel, &temperature, working, initial, true)) return;
        // Built anew in each round, after the items, because the standard's volume is given here
        // and may just have been edited. The constructor gets the cup volume the run began the
        // review with; the call after it sets the reviewed one.
        CCalibrationCalculator calculator(m_pAMControl->GetChamberVolume(), working.m_dStandardVolume.m_tValue,
                                          initial.GetCupVolume(), m_pCurrentData);
        calculator.SetCupVolume(working.GetCupVolume());
        bool const expansion = chamber.m_tValue == NNamedValues::eCalibrationTypeExpansionVolume;
        if (!ReviewCalibrationCycles(console, calculator, expansion, working, initial)) return;
    }
}
