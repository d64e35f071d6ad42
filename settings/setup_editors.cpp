// The option editors of the five setup groups: which option edits which setting with which
// console editor, and in which order the options come.

#include "foundation/message.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "frame/network_interface.h"
#include "settings/setup_options.h"

#include <algorithm>
#include <cstring>

using namespace NNamedValues;

namespace {

using TChoice = TFormattedValue<EValue>;

// The last byte of the common block's address field stays the terminator.
constexpr std::size_t ciEMailAddressMaximum = sizeof(SCommonSettings::m_szEMailAddress) - 1;

std::string Prompt(EValue option) { return String(option, eCurrentLanguage); }

std::string WithoutTrailingBlanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The operator's entry refused: the error with the entry, then the option is offered again.
EKeyCode Refuse(CControllerConsole* console, const std::string& entry)
{
    console->SetMessageAndWait(CError(eErrUser, eOutOfRange, entry, false));
    return eKeyNone;
}

// A choice of the common block, edited on a temporary and written back whatever the key.
EKeyCode EditCommonChoice(CControllerConsole* console, EValue option, EValue& field,
                          EValue first, EValue last)
{
    // The choice is confined to first through last, so each caller passes the two ends of its
    // setting's run of values; these ends must stay in step with the ranges ConvertCommon is given
    // in setup_files.cpp.
    TChoice choice(field, first, last);
    const EKeyCode key = console->Edit(Prompt(option), &choice, false, false);
    field = choice.m_tValue;
    return key;
}

// The mail relay takes the address as its one argument, and the common file keeps it between
// double quotes: no option-like start, no blank or quote.
bool IsAcceptableEMailAddress(const std::string& text)
{
    // The empty test guards front(), and an empty text goes on to pass all_of, so the operator can
    // clear the address.
    if (!text.empty() && text.front() == '-') return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto uc = static_cast<unsigned char>(c);
        return uc > ' ' && uc <= '~' && c != '"';
    });
}

}  // namespace

// Analysis parameters.

EValue SAnalysisParametersSetup::GetFirstOption() const
{
    // When m_fIsBrintok is false the group starts at the purge count, so the method, density,
    // volume, shape and cell-measure questions are not where the operator begins.
    return m_fIsBrintok ? eAnalysisMethodQuery : eNumberOfPurgesLabel;
}

// The end depends on an answer given inside the group: the tolerance is offered only while run
// precision is switched on, so the value must be asked for again after each edit and not kept.
EValue SAnalysisParametersSetup::GetLastOption() const
{
    return m_tUseRunPrecision.m_tValue == eYes ? ePercentFullScaleLabel : eUseRunPrecisionQuery;
}

// Decides the next option from the one being left, with the answers as they stand now. The
// equilibration rate and the interval time are alternatives: a fixed interval jumps over the rate,
// and leaving the rate jumps over the interval. Where no rule applies, the base class takes its
// ordinary step.
TChoice& SAnalysisParametersSetup::IncrementOption(TChoice& option)
{
    // The standard method needs none of the sample questions, so from the method query, or from
    // any option up to the cell-measure query, the next stop is the purge count. The comparison
    // relies on the numeric order of the option values.
    if (m_tAnalysisMethod.m_tValue == eMethodStandard && option.m_tValue <= eMeasureCellByQuery)
        option.m_tValue = eNumberOfPurgesLabel;
    else if (option.m_tValue == eP1P2EndByQuery && m_tP1P2EndBy.m_tValue == eEndByFixedInterval)
        option.m_tValue = eIntervalTimeLabel;
    else if (option.m_tValue == eEquilibrationRateLabel)
        option.m_tValue = eUseRunPrecisionQuery;
    else
        CEditor::IncrementOption(option);
    return option;
}

// Each option edits its member directly, without a temporary, and the console's key goes back to
// the caller. An option that is not in this group edits nothing and gives eKeyNone.
EKeyCode SAnalysisParametersSetup::EditOption(TChoice const& option, CControllerConsole* console)
{
    const std::string prompt = Prompt(option.m_tValue);
    switch (option.m_tValue) {
    case eAnalysisMethodQuery:
        return console->Edit(prompt, &m_tAnalysisMethod, false, false);
    case eResinDensityLabel:
        return console->Edit(prompt, &m_dResinDensity, false);
    case eComputeVolumeQuery:
        return console->Edit(prompt, &m_tComputeVolume, false, false);
    case eShapeTypeQuery:
        return console->Edit(prompt, &m_tShapeType, false, false);
    case eMeasureCellByQuery:
        return console->Edit(prompt, &m_tMeasureCellBy, false, false);
    case eNumberOfPurgesLabel:
        return console->Edit(prompt, &m_iPurgeCount, false);
    case ePurgeFillPressureLabel:
        return console->Edit(prompt, &m_dPurgeFillPressure, false);
    case eNumberOfCyclesLabel: {
        // The count is looked at after the edit whatever key ended it. With 4 cycles run precision
        // is set to No, so GetLastOption then ends the group before the tolerance; with 5 the
        // earlier answer stands.
        const EKeyCode key = console->Edit(prompt, &m_iCycleCount, false);
        // Run precision compares the last five results.
        if (m_iCycleCount.m_tValue <= 4) m_tUseRunPrecision = TChoice(eNo, eNo, eYes);
        return key;
    }
    case eCycleFillPressureLabel:
        return console->Edit(prompt, &m_dCycleFillPressure, false);
    case eP1P2EndByQuery:
        return console->Edit(prompt, &m_tP1P2EndBy, false, false);
    case eEquilibrationRateLabel:
        return console->Edit(prompt, &m_dEquilibrationRate, false);
    case eIntervalTimeLabel:
        return console->Edit(prompt, &m_iIntervalTime, false);
    case eUseRunPrecisionQuery:
        return console->EditRunPrecision(prompt, &m_tUseRunPrecision, m_iCycleCount.m_tValue);
    case ePercentFullScaleLabel:
        return console->Edit(prompt, &m_dRunPrecisionTolerance, false);
    default:
        return eKeyNone;
    }
}

std::string SAnalysisParametersSetup::Title() const
{
    return String(eSetupAnalysisParameters, eCurrentLanguage);
}

// Report options.

EValue SReportOptionsSetup::GetFirstOption() const { return eAnalysisDisplayModeQuery; }
EValue SReportOptionsSetup::GetLastOption() const { return eRequestCupMassQuery; }

// The switch only picks the member to edit, and one shared call at the end runs the editor. The
// printer is the exception: the console has its own editor for the driver, so that case returns at
// once.
EKeyCode SReportOptionsSetup::EditOption(TChoice const& option, CControllerConsole* console)
{
    // A case must either set this pointer or return, because the call after the switch
    // dereferences nothing itself but hands it straight to the editor. The default returns, so
    // null does not get that far.
    TChoice* choice = nullptr;
    switch (option.m_tValue) {
    case eAnalysisDisplayModeQuery: choice = &m_tDisplayMode; break;
    case eRequestSampleIDQuery: choice = &m_tRequestSampleID; break;
    case eRequestDescriptionQuery: choice = &m_tRequestDescription; break;
    case ePrintReportQuery: choice = &m_tPrintReport; break;
    case eTransmitReportQuery: choice = &m_tTransmitReport; break;
    case eEMailReportQuery: choice = &m_tEMailReport; break;
    case ePrinterQuery: return console->EditPrinterDriver(Prompt(ePrinterQuery));
    case eTransmissionFormatQuery: choice = &m_tTransmissionFormat; break;
    case eRequestInsertQuery: choice = &m_tRequestInsert; break;
    case eRequestCupMassQuery: choice = &m_tRequestCupMass; break;
    default: return eKeyNone;
    }
    return console->Edit(Prompt(option.m_tValue), choice, false, false);
}

std::string SReportOptionsSetup::Title() const
{
    return String(eSetupReportOptions, eCurrentLanguage);
}

// Calibration data.

EValue SCalibrationDataSetup::GetFirstOption() const
{
    // The insert is asked for only when the report options say so, and these are read from the
    // shared instance. Without the question, the volumes offered are those of the insert already
    // stored in m_iChamberInsert.
    return SSetupOptions::Instance().m_sReportOptions.m_tRequestInsert.m_tValue == eYes
               ? eChamberInsertQuery
               : eCellVolumeLabel;
}

EValue SCalibrationDataSetup::GetLastOption() const { return eExpansionVolumeLabel; }

EKeyCode SCalibrationDataSetup::EditOption(TChoice const& option, CControllerConsole* console)
{
    const std::string prompt = Prompt(option.m_tValue);
    // An insert read from a file may lie outside the vectors: the whole cell then.
    ESampleCup insert = ChamberInsert();
    switch (option.m_tValue) {
    case eChamberInsertQuery: {
        // The editor works on the local insert, which is then stored whatever the key, so the cell
        // and expansion volume options that follow address the newly chosen insert.
        const EKeyCode key = console->EditSampleCup(prompt, &insert, GetNominalCellVolume());
        m_iChamberInsert = insert;
        return key;
    }
    case eCellVolumeLabel:
        // ChamberInsert has already forced the index into 0 to 2, also in the stored member, so it
        // fits the three elements that each volume vector holds.
        return console->Edit(prompt, &m_aCellVolumes[static_cast<unsigned>(insert)], false);
    case eExpansionVolumeLabel:
        return console->Edit(prompt, &m_aExpansionVolumes[static_cast<unsigned>(insert)], false);
    default:
        return eKeyNone;
    }
}

std::string SCalibrationDataSetup::Title() const
{
    return String(eSetupCalibrationData, eCurrentLanguage);
}

// Communications.

EValue SCommunicationsOptionsSetup::GetFirstOption() const
{
    // Without the network interface only the mail address and the serial line are offered.
    return m_pNetworkInterface ? eIPAddressQuery : eEMailAddressLabel;
}

EValue SCommunicationsOptionsSetup::GetLastOption() const { return eXonXoffProtocolQuery; }

// Chooses the address options that suit the way the address is obtained. Under DHCP, arriving at
// the address entry leads to the assigned address if there is one, otherwise to the request;
// arriving at the assigned address without having one leads back to the first question. With a
// specified address, both DHCP options are passed over to the mail address.
TChoice& SCommunicationsOptionsSetup::IncrementOption(TChoice& option)
{
    // The base step comes first here, unlike in the analysis group: the tests below judge the
    // option arrived at, not the one being left.
    CEditor::IncrementOption(option);
    if (!m_pNetworkInterface) return option;
    if (m_pNetworkInterface->UsingDHCP()) {
        const bool haveAddress = m_pNetworkInterface->HaveDHCPAddress();
        if (option.m_tValue == eIPAddressLabel)
            option.m_tValue = haveAddress ? eAssignedAddressLabel : eRequestingAddress;
        else if (option.m_tValue == eAssignedAddressLabel && !haveAddress)
            option.m_tValue = eIPAddressQuery;
    } else if (option.m_tValue == eRequestingAddress || option.m_tValue == eAssignedAddressLabel) {
        option.m_tValue = eEMailAddressLabel;
    }
    return option;
}

namespace {

// Reads back from the system only what holds no edit still to be written, so that a pending
// edit is neither lost nor written back as the old value by the next restart.
void ReadBackUnchanged(CNetworkInterface& network)
{
    // Four cases: with no edit pending both parts are read, with one pending only the other part
    // is read, and with both pending none of these branches runs and nothing is read.
    if (!network.NetworkChanged() && !network.EMailChanged())
        network.ReadConfiguration();
    else if (!network.NetworkChanged())
        network.ReadNetworkConfiguration();
    else if (!network.EMailChanged())
        network.ReadEMailConfiguration();
}

// Selects the getter, the check and the setter in EditAddress, so a new kind needs an entry in
// each of those places; the getter chain treats whatever is not listed as the mail server.
enum class EAddress { eIP, eMask, eGateway, eMailServer };

bool IsAcceptableAddress(EAddress kind, const std::string& text)
{
    switch (kind) {
    case EAddress::eIP: return CNetworkInterface::IsValidIPv4Address(text);
    case EAddress::eMask: return CNetworkInterface::IsValidSubnetMask(text);
    // The gateway may be left empty, which the address check is not asked about; the other kinds
    // are left entirely to the network interface's own checks.
    case EAddress::eGateway: return text.empty() || CNetworkInterface::IsValidIPv4Address(text);
    case EAddress::eMailServer: return CNetworkInterface::IsValidMailServer(text);
    }
    return false;
}

// Edits a copy of the stored text and hands it to the network interface only after it passes the
// check for its kind. A refused entry leaves the stored value as it was and returns eKeyNone.
EKeyCode EditAddress(CControllerConsole* console, EValue option, CNetworkInterface& network,
                     EAddress kind)
{
    const std::string stored = kind == EAddress::eIP       ? network.GetIPAddress()
                               : kind == EAddress::eMask    ? network.GetSubnetMask()
                               : kind == EAddress::eGateway ? network.GetGateway()
                                                            : network.GetEMailServer();
    SZIPAddress address(stored);
    const EKeyCode key = console->Edit(Prompt(option), &address, false);
    // Trailing blanks must go before the comparison below, or a blank-padded copy of the stored
    // value would count as a new entry.
    const std::string entry = WithoutTrailingBlanks(address.m_tValue);
    // An unchanged entry is let through unchecked, so a stored value that would not pass, such as
    // an address not yet filled in, does not hold the operator at this option.
    if (entry != stored && !IsAcceptableAddress(kind, entry)) return Refuse(console, entry);
    switch (kind) {
    case EAddress::eIP: network.SetIPAddress(entry); break;
    case EAddress::eMask: network.SetSubnetMask(entry); break;
    case EAddress::eGateway: network.SetGateway(entry); break;
    case EAddress::eMailServer: network.SetEMailServer(entry); break;
    }
    return key;
}

}  // namespace

// Works in two stages. The mail address and the serial line live in the common block and are
// served first, with or without a network interface; the remaining options need the interface and
// are reached only after the null test.
EKeyCode SCommunicationsOptionsSetup::EditOption(TChoice const& option,
                                                 CControllerConsole* console)
{
    SCommonSettings& common = SSetupOptions::Instance().Common();
    CNetworkInterface* const network = m_pNetworkInterface;
    switch (option.m_tValue) {
    case eEMailAddressLabel: {
        SZEMailAddress address(common.m_szEMailAddress);
        const EKeyCode key = console->Edit(Prompt(eEMailAddressLabel), &address, false);
        std::string entry = WithoutTrailingBlanks(address.m_tValue);
        // Cutting comes before the check and the copy, so what is checked is exactly what is
        // stored, and the terminator still fits in the field.
        if (entry.size() > ciEMailAddressMaximum) entry.resize(ciEMailAddressMaximum);
        // An unchanged address skips the check. The file reader accepts blanks inside the quotes
        // while this check does not, so an address loaded from the file could otherwise not be
        // confirmed.
        if (entry != common.m_szEMailAddress && !IsAcceptableEMailAddress(entry))
            return Refuse(console, entry);
        // The extra byte copies the terminator; at the longest permitted length the copy fills the
        // field exactly.
        std::memcpy(common.m_szEMailAddress, entry.c_str(), entry.size() + 1);
        return key;
    }
    case eBaudRateQuery:
        return EditCommonChoice(console, eBaudRateQuery, common.m_tBaudRate, eBaud110, eBaud19200);
    case eDataBitsQuery:
        return EditCommonChoice(console, eDataBitsQuery, common.m_tDataBits, eDataBits7,
                                eDataBits8);
    case eStopBitsQuery:
        return EditCommonChoice(console, eStopBitsQuery, common.m_tStopBits, eStopBits1,
                                eStopBits2);
    case eParityQuery:
        return EditCommonChoice(console, eParityQuery, common.m_tParity, eParityNone,
                                eParityEven);
    case eXonXoffProtocolQuery:
        return EditCommonChoice(console, eXonXoffProtocolQuery, common.m_tXonXoff,
                                eXonXoffDisabled, eXonXoffEnabled);
    default:
        break;
    }
    // From here on every option dereferences the interface, so a new option that can do without it
    // belongs in the switch above.
    if (!network) return eKeyNone;
    switch (option.m_tValue) {
    case eIPAddressQuery: {
        // The state is refreshed before the choice is built, so the question opens with the mode
        // in force, or with the operator's pending edit where there is one.
        ReadBackUnchanged(*network);
        TChoice choice(network->UsingDHCP() ? eAddressDHCP : eAddressSpecify, eAddressDHCP,
                       eAddressSpecify);
        const EKeyCode key = console->Edit(Prompt(eIPAddressQuery), &choice, false, false);
        network->UseDHCP(choice.m_tValue == eAddressDHCP);
        return key;
    }
    case eIPAddressLabel:
        return EditAddress(console, eIPAddressLabel, *network, EAddress::eIP);
    case eSubnetMaskLabel:
        return EditAddress(console, eSubnetMaskLabel, *network, EAddress::eMask);
    case eGatewayLabel:
        return EditAddress(console, eGatewayLabel, *network, EAddress::eGateway);
    case eRequestingAddress:
        return RequestDHCPAddress(console);
    case eAssignedAddressLabel: {
        // The assigned address is shown from a local copy that is dropped afterwards, so nothing
        // done in this editor reaches the network interface.
        SZIPAddress address(network->GetIPAddress());
        return console->Edit(Prompt(eAssignedAddressLabel), &address, true);
    }
    case eEMailServerLabel:
        return EditAddress(console, eEMailServerLabel, *network, EAddress::eMailServer);
    default:
        return eKeyNone;
    }
}

// Switches to DHCP, restarts the interface and then polls about once a second until an address
// arrives (eKeyEnter) or the operator gives up (eKeyEscape). There is no time limit. Giving up
// does not switch DHCP off again; IncrementOption deals with the missing address.
EKeyCode SCommunicationsOptionsSetup::RequestDHCPAddress(CControllerConsole* console)
{
    // Without an interface the request ends as if cancelled, before anything is dereferenced.
    if (!m_pNetworkInterface) return eKeyEscape;
    CNetworkInterface& network = *m_pNetworkInterface;
    network.UseDHCP(true);
    // The lines go up before the restart and the wait, so the hint about Escape is already there
    // when keys are first read.
    console->SetLines(Prompt(eRequestingAddress), String(eEscapeToCancel, eCurrentLanguage),
                      false);
    network.RestartIfChanged();
    for (;;) {
        // Sleeping first gives the restart a second before its first check, and keeps the loop
        // from spinning; a key press may therefore take about a second to be noticed.
        CTimer::SleepFor(1.0);
        // A restart that could not write the files leaves the mark set: the running interface
        // still tells whether the server gave an address.
        if (network.NetworkChanged())
            network.ParseIfconfig();
        else
            ReadBackUnchanged(network);
        // The address is tested before the key, so one that has arrived counts even if Escape was
        // pressed during the same second.
        if (network.HaveDHCPAddress()) return eKeyEnter;
        const EKeyCode key = console->GetKey();
        if (key == eKeyEscape) return key;
        if (key != eKeyNone) console->Beep(1);
    }
}

std::string SCommunicationsOptionsSetup::Title() const
{
    return String(eSetupCommunications, eCurrentLanguage);
}

// Unit types.

namespace {

// The date or time starts from the clock and sets it only when accepted and typed into: an
// entry left untouched keeps the clock as it runs.
template <class T>
EKeyCode EditClock(CControllerConsole* console, const std::string& prompt,
                   TFormattedValue<T>& value)
{
    // Whatever the value held before is overwritten, so the editor opens on the present date or
    // time each time.
    value.m_tValue.SetToNow();
    const EKeyCode key = console->Edit(prompt, &value, false);
    // A cursor still in position 1 means nothing was typed. If the time was shown at 10:00:00 and
    // Enter comes untouched at 10:00:40, setting it would put the clock back 40 seconds.
    if ((key == eKeyEnter || key == eKeyFinish) && console->GetCursorPosition() != 1)
        value.m_tValue.SetSystemTime();
    return key;
}

}  // namespace

EValue SUnitOptionsSetup::GetFirstOption() const { return ePressureUnitsQuery; }
EValue SUnitOptionsSetup::GetLastOption() const { return eTimeLabel; }

// Takes the ordinary step, then passes over the sample-size unit when m_fIsBrintok is false;
// SSetupOptions::Load likewise fixes that unit to cm when g_fIsBrintok is false.
TChoice& SUnitOptionsSetup::IncrementOption(TChoice& option)
{
    CEditor::IncrementOption(option);
    if (!m_fIsBrintok && option.m_tValue == eSampleSizeUnitsQuery)
        option.m_tValue = eLanguageQuery;
    return option;
}

// The units and the language go into the common block, while the date and time act on the system
// clock through EditClock and are not written to either setup file.
EKeyCode SUnitOptionsSetup::EditOption(TChoice const& option, CControllerConsole* console)
{
    // A block supplied through m_pCommonSettings takes precedence; the shared instance's block is
    // used only when that pointer is null.
    SCommonSettings& common =
        m_pCommonSettings ? *m_pCommonSettings : SSetupOptions::Instance().Common();
    const std::string prompt = Prompt(option.m_tValue);
    switch (option.m_tValue) {
    case ePressureUnitsQuery:
        return EditCommonChoice(console, ePressureUnitsQuery, common.m_tPressureUnit,
                                ePressureUnitPsig, ePressureUnitKPag);
    case eSampleSizeUnitsQuery:
        return EditCommonChoice(console, eSampleSizeUnitsQuery, common.m_tSampleSizeUnit,
                                eSampleSizeUnitCm, eSampleSizeUnitIn);
    case eLanguageQuery:
        return EditCommonChoice(console, eLanguageQuery, common.m_tLanguage, eLanguageEnglish,
                                eLanguageItalian);
    case eDateLabel:
        return EditClock(console, prompt, m_tDate);
    case eTimeLabel:
        return EditClock(console, prompt, m_tTime);
    default:
        return eKeyNone;
    }
}

std::string SUnitOptionsSetup::Title() const { return String(eSetupUnitTypes, eCurrentLanguage); }
