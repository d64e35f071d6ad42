// What a running operation shows: the live status screen, each cycle's result with its
// summary in the message queue, and the operation errors.

#include "analysis/analyzer.h"

#include "analysis/calccal.h"
#include "analysis/collected_data.h"
#include "foundation/message.h"
#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "foundation/numdist.h"
#include "foundation/units.h"
#include "frame/controller_console.h"
#include "remote/logh.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// The status line fills these 20 columns exactly: an action text has columns 12 to 16, and the
// counter's three digits take 17 to 19.
constexpr int ciLineWidth = 20;
constexpr std::streamoff ciActionColumn = 12;
constexpr std::streamoff ciCounterColumn = 17;
// The label of a pressure line is padded to this many characters.
constexpr std::size_t ciPressureLabelWidth = 6;

std::string Text(NNamedValues::EValue id)
{
    return NNamedValues::String(id, NNamedValues::eCurrentLanguage);
}

// Puts the put position at an absolute column. A text that ends short of it is padded with
// blanks first: a seek past the end would fail the stream and lose the rest of the line.
void SeekTo(std::ostream& os, std::streamoff column)
{
    // The length is measured from the end, since the put position may stand in the middle of the
    // text. A failed stream reports -1 and is left alone. On an empty stream, column 12 gets 12
    // blanks; on a line from BlankLine the end is already 20, so the same call only moves back to
    // 12 and later text overwrites blanks there.
    os.seekp(0, std::ios::end);
    const std::streamoff end = os.tellp();
    if (end < 0) return;
    if (end < column)
        os << std::string(static_cast<std::size_t>(column - end), ' ');
    else
        os.seekp(column);
}

// Digits in the classic form whatever the stream's locale and flags, padded on the left.
std::string RightAligned(int value, std::size_t width)
{
    // RightAligned(7, 3) gives two blanks and the 7. The width is a minimum: 1000 keeps its four
    // digits, so a larger number widens the line instead of losing digits.
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::ostringstream BlankLine()
{
    // A string stream opened this way starts writing at position 0, so text replaces the blanks
    // and str() still returns all 20 characters. Opening it at the end would put the text behind
    // the blanks instead. Text running past column 20 lengthens the line.
    return std::ostringstream(std::string(ciLineWidth, ' '));
}

// The counted cycles: a data set not made yet has none; a conditioning cycle counts -1.
int StoredCycles(const CCollectedData* data) { return data != nullptr ? data->Cycles() : 0; }

// The cell volume of an insert in the calibration settings; 0 for an insert that is none of
// the three, which no check then fires for.
double InsertCellVolume(int insert)
{
    const SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
    // The negative test must come before the cast, which would turn -1 into a huge index. The
    // count test covers a settings array with fewer than three entries.
    if (insert < 0 || insert > 2 ||
        static_cast<unsigned>(insert) >= calibration.m_aCellVolumes.GetCount())
        return 0.0;
    return calibration.m_aCellVolumes[static_cast<unsigned>(insert)].m_tValue;
}

// A value below a tenth of the insert's cell volume, and above 0.
bool IsBelowTenthOfCell(double value, int insert)
{
    // Both limits are exclusive. With a cell volume of 10, a value of 0.9 is below the limit of
    // 1.0 and 1.0 itself is not. An unknown insert makes the limit 0, which no positive value is
    // below.
    return value > 0.0 && value < 0.1 * InsertCellVolume(insert);
}

// The number of cycles an analysis runs to: the setting held within 1 to 999, as the
// completion rule holds it.
int HeldCycleCount()
{
    const int cycles = SSetupOptions::Instance().m_sAnalysisParameters.m_iCycleCount.m_tValue;
    return std::clamp(cycles, 1, CCollectedData::ciMaxCycles);
}

// The valve diagram and the two lines.
void ShowLines(const CAnalyzer& analyzer, CControllerConsole* console, const std::string& line1,
               const std::string& line2)
{
    console->SetLinesWithValves(
        analyzer.GetValveState(eValveFill), analyzer.GetValveState(eValveExpansion),
        analyzer.GetValveState(eValveVent), analyzer.GetValveState(eValveBypass), line1, line2,
        false);
}

// The message category of a failure in the operation; outside one, a system error.
NNamedValues::EValue ErrorCategory(NOperation::EOperation operation)
{
    switch (operation) {
    case NOperation::eAnalysis:
    case NOperation::eRepeat:
        return NNamedValues::eErrAnalysis;
    case NOperation::eCalibration1:
        return NNamedValues::eErrCalibration1;
    case NOperation::eCalibration2:
        return NNamedValues::eErrCalibration2;
    case NOperation::eZero:
        return NNamedValues::eErrZero;
    default:
        return NNamedValues::eErrSystem;
    }
}

void QueueData(const CMessage& message)
{
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueData, message);
}

void QueueDataWarning(NNamedValues::EValue message)
{
    // The last argument is the beep: data warnings are queued silently, unlike the operation
    // errors in ShowError.
    QueueData(CError(NNamedValues::eWrnData, message, std::string(), false));
}

// The two summary lines of a distribution.
CMessage Summary(NNamedValues::EValue label, const TFormattedValue<double>& average,
                 const TFormattedValue<double>& deviation)
{
    // The index -1 keeps the bracketed cycle number off both lines, because a summary covers
    // several cycles.
    return CMessage(FormatResult(label, average, -1),
                    FormatResult(NNamedValues::eShortStdDev, deviation, -1));
}

CMessage VolumeSummary(NNamedValues::EValue label, const CNumDistribution& distribution)
{
    return Summary(label, DGlobalVolume(distribution.Ave()), DGlobalVolume(distribution.StdDev()));
}

}  // namespace

// Completes a status line that may already hold a phase and its progress. The action's value
// doubles as the id of its text, so the two enumerations must keep matching numbers. A four-letter
// text with counter 7 takes columns 12 to 15, and the 7 lands in column 19.
void FormatAction(std::ostream& os, NAction::EAction action, int counter)
{
    // A field width left on the stream would pad the next text inserted and shift the columns.
    os.width(0);
    SeekTo(os, ciActionColumn);
    os << Text(static_cast<NNamedValues::EValue>(action));
    SeekTo(os, ciCounterColumn);
    os << RightAligned(counter, 3);
}

void FormatProgress(std::ostream& os, int current, int total, bool oneBased)
{
    os.width(0);
    // With oneBased, two finished cycles of 10 show as 3/10, the cycle now running. A conditioning
    // cycle, counted as -1, shows 0 either way: -1 + 1 is 0, and without oneBased the lower bound
    // lifts -1 to 0.
    const int shown = std::max(oneBased ? current + 1 : current, 0);
    os << RightAligned(shown, 3) << '/' << std::to_string(total);
}

std::string FormatPressureReading(std::string const& label, NAction::EAction action,
                                  DPressure const& pressure)
{
    std::string line = label;
    // A shorter label is padded but a longer one is not cut. All three prefixes below are three
    // characters long, so for labels of up to six characters the reading starts at column 9
    // whatever the action.
    if (line.size() < ciPressureLabelWidth) line.resize(ciPressureLabelWidth, ' ');
    switch (action) {
    case NAction::eEquilibrateP1:
        line += "P1=";
        break;
    case NAction::eEquilibrateP2:
        line += "P2=";
        break;
    default:
        line += "P =";
        break;
    }
    return line + pressure.GetValueString(true, 0);
}

std::string FormatResult(NNamedValues::EValue label, TFormattedValue<double> const& value,
                         int index)
{
    std::ostringstream line = BlankLine();
    line << Text(label);
    // The callers pass the cycle count here, so a result after three cycles reads label[3]=value.
    if (index != -1) line << '[' << std::to_string(index) << ']';
    line << '=' << value.GetValueString(false, 0);
    const std::string unit = value.GetUnit();
    if (!unit.empty()) {
        // The unit's place is counted back from the line width, not from the end of the value: a
        // three-character unit starts at column 17 and ends flush with the line. The lower bound
        // of 0 keeps a unit longer than the line from giving a negative column.
        SeekTo(line, std::max<std::streamoff>(
                         ciLineWidth - static_cast<std::streamoff>(unit.size()), 0));
        line << unit;
    }
    return line.str();
}


void CAnalyzer::ShowRealtimeMessage(CControllerConsole* console, NAction::EAction action,
                                    int counter)
{
    // Two actions meet here: the member m_eAction is the phase of the operation, while the
    // parameter action is the step within it, shown with its own counter.
    const std::string operation = Text(static_cast<NNamedValues::EValue>(m_eOperation));
    const std::string phase = Text(static_cast<NNamedValues::EValue>(m_eAction));

    std::ostringstream status = BlankLine();
    // Only the zero phase of the zero operation has the operation's own name: left out.
    if (phase != operation) {
        // Padding to four puts the progress at column 4. With a three-digit total it ends at
        // column 10, one blank before the action at 12.
        std::string shown = phase;
        if (shown.size() < 4) shown.resize(4, ' ');
        status << shown;
    }
    if (action != NAction::eReports) {
        // Purges are counted in whatever operation runs them. Cycle and zero phases count stored
        // cycles, except in the zero operation. A phase that is not counted leaves the published
        // counter fields below as they were.
        const bool counting = m_eAction == NAction::ePurge ||
                              ((m_eAction == NAction::eCycle || m_eAction == NAction::eZero) &&
                               m_eOperation != NOperation::eZero);
        if (counting) {
            const bool purging = m_eAction == NAction::ePurge;
            // Both counts are of finished work, which is why the progress is asked for one-based.
            // A data set not made yet gives 0 and so shows as cycle 1.
            const int done = purging ? m_iPurgesDone : StoredCycles(m_pCurrentData);
            const int total =
                purging ? SSetupOptions::Instance().m_sAnalysisParameters.m_iPurgeCount.m_tValue
                        : HeldCycleCount();
            FormatProgress(status, done, total, true);
            // The published counter uses the same + 1 as the screen, so both agree, also on 0 for
            // a conditioning cycle.
            m_pAnalysisInfo->m_iCounter = done + 1;
            m_pAnalysisInfo->m_iCounterTotal = total;
            m_pAnalysisInfo->m_iCounterValid = 1;
        }
        FormatAction(status, action, counter);
    }

    const DPressure pressure(m_pAMControl->GetPressure(true));
    ShowLines(*this, console, FormatPressureReading(operation, action, pressure), status.str());
}

bool CAnalyzer::WarnIfNoData() const
{
    // True means there is nothing to show, and the callers must return then: they dereference
    // m_pCurrentData right afterwards. A set whose cycles are all excluded counts as no data too.
    if (m_pCurrentData != nullptr && m_pCurrentData->IncludedCycles() > 0) return false;
    QueueData(CError(NNamedValues::eErrData, NNamedValues::eNoDataToCompute, std::string(), false));
    return true;
}

bool CAnalyzer::WarnIfNoStandardDeviation() const
{
    // Exactly one included cycle triggers the warning. None at all is left to WarnIfNoData, which
    // the callers run first, so the two messages do not appear together.
    if (m_pCurrentData == nullptr || m_pCurrentData->IncludedCycles() != 1) return false;
    QueueDataWarning(NNamedValues::eOnly1CycleStdDevNotComputed);
    return true;
}

void CAnalyzer::ShowResult(CControllerConsole* console)
{
    switch (m_eOperation) {
    case NOperation::eAnalysis:
    case NOperation::eRepeat:
        ShowCycleResult(console);
        break;
    case NOperation::eCalibration1:
        ShowZeroVolumeResult(console);
        break;
    case NOperation::eCalibration2:
        ShowCalibrationResult(console);
        break;
    default:
        break;
    }
}

void CAnalyzer::ShowCycleResult(CControllerConsole* console)
{
    // Clearing comes before the data check, so the messages of the previous cycle do not stay
    // behind even when this one has nothing to compute. Warnings are then queued ahead of the
    // summary.
    CMessageQueue::Instance().Clear(CMessageQueue::eQueueData);
    if (WarnIfNoData()) return;
    const CCollectedData& data = *m_pCurrentData;

    const CNumDistribution volumes = data.VolumeDistribution();
    if (IsBelowTenthOfCell(volumes.Ave(), data.Parameters().m_iInsert)) {
        QueueDataWarning(NNamedValues::eVolumeBelow10PercentFullScale);
        m_pLogHandler->SendLogMessage(eLogLowVolume);
    }
    WarnIfNoStandardDeviation();

    const NNamedValues::EValue mode =
        SSetupOptions::Instance().m_sReportOptions.m_tDisplayMode.m_tValue;
    // Density and specific gravity are summarized for the standard method alone; a foam method
    // falls through to the volume summary whatever the display mode.
    const bool standard = data.AnalysisMethod() == NNamedValues::eMethodStandard;
    // Computed outside the branches because its standard deviation is also published below,
    // whichever summary is queued.
    const CNumDistribution densities = data.DensityDistribution();
    if (standard && mode == NNamedValues::eDensity) {
        QueueData(Summary(NNamedValues::eShortAvgDensity, DDensity(densities.Ave()),
                          DDensity(densities.StdDev())));
    } else if (standard && mode == NNamedValues::eSpecificGravity) {
        const CNumDistribution gravities = data.SpecificGravityDistribution();
        QueueData(Summary(NNamedValues::eShortAvgSpecificGravity,
                          DSpecificGravity(gravities.Ave()), DSpecificGravity(gravities.StdDev())));
    } else {
        QueueData(VolumeSummary(NNamedValues::eShortAvgVolume, volumes));
    }

    const int cycles = data.Cycles();
    // The second line stays empty for a foam method. For the standard method it shows the density
    // in volume mode too, so the screen then carries both values while the queue gets the volume
    // summary.
    std::string second;
    if (standard)
        second = mode == NNamedValues::eSpecificGravity
                     ? FormatResult(NNamedValues::eShortSpecificGravity,
                                    DSpecificGravity(data.SpecificGravity(-1)), cycles)
                     : FormatResult(NNamedValues::eShortDensity, DDensity(data.Density(-1)), cycles);
    ShowLines(*this, console, FormatResult(NNamedValues::eShortVolume,
                                          DGlobalVolume(data.Volume(-1)), cycles),
                    second);

    // The result is published before the wait, and also for foam methods, whose density the screen
    // does not show.
    m_pAnalysisInfo->m_iResultValid = 1;
    m_pAnalysisInfo->m_flDensity = static_cast<float>(data.Density(-1));
    m_pAnalysisInfo->m_flDensityStdDev = static_cast<float>(densities.StdDev());
    WaitAndUpdateValves(console, 5.0);
}

void CAnalyzer::ShowZeroVolumeResult(CControllerConsole* console)
{
    CMessageQueue::Instance().Clear(CMessageQueue::eQueueData);
    if (WarnIfNoData()) return;
    WarnIfNoStandardDeviation();
    const CCollectedData& data = *m_pCurrentData;
    // In this run the measured volume is itself the cell volume, so the plain volume distribution
    // goes out under that label and no calculator is needed.
    QueueData(VolumeSummary(NNamedValues::eShortCellVolume, data.VolumeDistribution()));
    ShowLines(*this, console,
                    FormatResult(NNamedValues::eShortVolume, DGlobalVolume(data.Volume(-1)),
                                 data.Cycles()),
                    std::string());
    WaitAndUpdateValves(console, 5.0);
}

void CAnalyzer::ShowCalibrationResult(CControllerConsole* console)
{
    CMessageQueue::Instance().Clear(CMessageQueue::eQueueData);
    if (WarnIfNoData()) return;
    const CCollectedData& data = *m_pCurrentData;
    // Built only after the data check, since it takes the address of the set. It is made anew for
    // each result, so its statistics come from the set as it stands now.
    const CCalibrationCalculator calculator(data.ChamberVolume(),
                                            m_sParameters.m_dStandardVolume.m_tValue,
                                            m_sParameters.GetCupVolume(), &data);

    // The entered standard: the volume the warning names, and the one the run was started with.
    if (IsBelowTenthOfCell(m_sParameters.m_dStandardVolume.m_tValue, data.Parameters().m_iInsert)) {
        QueueDataWarning(NNamedValues::eCalStdBelow10PercentFullScale);
        m_pLogHandler->SendLogMessage(eLogLowStandardVolume);
    }
    WarnIfNoStandardDeviation();

    QueueData(VolumeSummary(NNamedValues::eShortCellVolume, calculator.CellVolumeStatistics()));
    QueueData(VolumeSummary(NNamedValues::eShortExpansionVolume,
                            calculator.ExpansionVolumeStatistics()));
    const int cycles = data.Cycles();
    ShowLines(*this, console,
                    FormatResult(NNamedValues::eShortCell, DGlobalVolume(calculator.CellVolume(-1)),
                                 cycles),
                    FormatResult(NNamedValues::eShortExpansion,
                                 DGlobalVolume(calculator.ExpansionVolume(-1)), cycles));
    WaitAndUpdateValves(console, 5.0);
}

void CAnalyzer::ShowError(CControllerConsole* console, NNamedValues::EValue message,
                          ELogMessage code)
{
    // The log entry goes out first, so it does not depend on how long the message waits on the
    // console below.
    m_pLogHandler->SendLogMessage(code);

    const NOperation::EOperation operation = m_eOperation;
    std::string detail;
    // The repeat and zero operations keep no count of their own to show.
    if (operation == NOperation::eAnalysis || operation == NOperation::eCalibration1 ||
        operation == NOperation::eCalibration2) {
        std::ostringstream progress;
        // Finished cycles are counted here, not the running one: a failure during the third of
        // five cycles shows 2/5, where the status screen showed 3/5. The stream starts empty, so
        // the detail carries no filler blanks.
        FormatProgress(progress, StoredCycles(m_pCurrentData), HeldCycleCount(), false);
        detail = progress.str() + " " + Text(NNamedValues::eCompleted);
    }
    const CError error(ErrorCategory(operation), message, detail, true);
    // Queued before the console shows it, so the entry is already there while the message waits.
    CMessageQueue::Instance().AddMessage(CMessageQueue::eQueueErrors, error);
    console->SetMessageAndWait(error);
}
