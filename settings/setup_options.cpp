/*
 * Builds, binds and resets a unit's settings, and derives from them the limits of the measured
 * quantities and the programming of the serial port. The process works on one object: BindShared
 * ties the unit choices and the language to the common block, then fetches or creates that object
 * and gives it its pointers, and Common() relies on this having been done. Limits and formats are
 * static members of the quantity classes, so a nominal cell volume set on one calibration object
 * changes them for the whole process. Apply reads the common block through SPortSettings::From and
 * programs port 0.
 */
#include "settings/setup_options.h"

#include "foundation/debug.h"
#include "foundation/named_values_mapper.h"

#include <termios.h>

using namespace NNamedValues;

namespace {

using TChoice = TFormattedValue<EValue>;

TChoice YesNo(EValue value) { return TChoice(value, eNo, eYes); }

// The nominal cell volume of a new or reset unit, cm3.
constexpr int ciDefaultNominalCellVolume = 10;
// Above this a cell is large, cm3.
constexpr int ciLargeCellAbove = 500;
// The standard-plumbed cell sizes, cm3.
constexpr int ciNormalPlumbingFrom = 10;
// Both ends belong to the normal range: 10 and 350 are normally plumbed, 9 and 351 reversed.
constexpr int ciNormalPlumbingTo = 350;

// The calibration standard's volume of a new unit, cm3.
constexpr double cdDefaultStandardVolume = 1.0;
// Vectors are indexed directly by insert number, so element 0 stands for no insert and 1 and 2 for
// the unit's inserts.
constexpr unsigned cuiInsertCount = 3;

void SetWidthAndPrecision(SFormat& format, int width, int precision)
{
    format.m_iWidth = width;
    format.m_iPrecision = precision;
}

// A volume vector with one element per insert.
template <class T>
CNumVector<T> PerInsert(double value)
{
    CNumVector<T> vector(cuiInsertCount);
    // Overwrites the value alone; whatever else an element was built with stays.
    for (unsigned i = 0; i < cuiInsertCount; ++i) vector[i].m_tValue = value;
    return vector;
}

}  // namespace

SSetupOptions* SSetupOptions::ms_pInstance = nullptr;

// The process-wide flag decides here which option the group starts at. Edit later replaces
// m_fIsBrintok with a value that also depends on the cell volume, but leaves the range of
// m_tOption as built.
SAnalysisParametersSetup::SAnalysisParametersSetup()
    : m_tOption(g_fIsBrintok ? eAnalysisMethodQuery : eNumberOfPurgesLabel,
                g_fIsBrintok ? eAnalysisMethodQuery : eNumberOfPurgesLabel, eUseRunPrecisionQuery),
      m_tAnalysisMethod(eMethodStandard, eMethodStandard, eMethodE),
      m_dResinDensity(1.56),
      m_tComputeVolume(eVolumeCompute, eVolumeCompute, eVolumeUserComputed),
      m_tShapeType(eShapeCube, eShapeCube, eShapeSetAtRunTime),
      m_tMeasureCellBy(eMeasureChordLength, eMeasureChordLength, eMeasureCellDiameter),
      m_iPurgeCount(10),
      m_dPurgeFillPressure(19.5),
      m_iCycleCount(10),
      m_dCycleFillPressure(19.5),
      m_tP1P2EndBy(eEndByEquilibrate, eEndByEquilibrate, eEndByFixedInterval),
      m_dEquilibrationRate(0.005),
      m_iIntervalTime(60),
      m_tUseRunPrecision(YesNo(eNo)),
      m_dRunPrecisionTolerance(0.05),
      m_fIsBrintok(g_fIsBrintok)
{
}

SAnalysisParametersSetup::~SAnalysisParametersSetup() = default;

// Every choice starts at the first value of its range, which for the yes-or-no ones is eNo.
SReportOptionsSetup::SReportOptionsSetup()
    : m_tOption(eAnalysisDisplayModeQuery, eAnalysisDisplayModeQuery, eRequestCupMassQuery),
      m_tDisplayMode(eVolume, eVolume, eSpecificGravity),
      m_tRequestSampleID(YesNo(eNo)),
      m_tRequestDescription(YesNo(eNo)),
      m_tPrintReport(YesNo(eNo)),
      m_tTransmitReport(YesNo(eNo)),
      m_tEMailReport(YesNo(eNo)),
      m_tPrinter(eNo, eNo, eNo),
      m_tTransmissionFormat(eFormatSingleColumn, eFormatSingleColumn, eFormatSpreadsheet),
      m_tRequestInsert(YesNo(eNo)),
      m_tRequestCupMass(YesNo(eNo))
{
}

// Constructing one has an effect beyond the object: the body goes through the setter, which puts
// the class-wide limits to those of a small cell. Copying does not touch them. The plumbing flag
// agrees with DefaultReversedPlumbing, since 10 cm3 lies in the normal range.
SCalibrationDataSetup::SCalibrationDataSetup()
    : m_tOption(eChamberInsertQuery, eChamberInsertQuery, eExpansionVolumeLabel),
      m_iChamberInsert(0),
      m_aCellVolumes(PerInsert<DCellVolume>(0)),
      m_aExpansionVolumes(PerInsert<DExpansionVolume>(0)),
      m_aStandardVolumes(PerInsert<DCalibrationVolume>(cdDefaultStandardVolume)),
      m_aCellVolumesBeforeEmptyRun(PerInsert<DCellVolume>(0)),
      m_aExpansionVolumesBeforeEmptyRun(PerInsert<DExpansionVolume>(0)),
      m_aCellVolumesBeforeStandardRun(PerInsert<DCellVolume>(0)),
      m_aExpansionVolumesBeforeStandardRun(PerInsert<DExpansionVolume>(0)),
      m_fReversedPlumbing(false),
      m_iNominalCellVolume(0)
{
    SetNominalCellVolume(ciDefaultNominalCellVolume);
}

SCalibrationDataSetup::~SCalibrationDataSetup() = default;

void SCalibrationDataSetup::SetNominalCellVolume(int volume)
{
    // Must be stored before the next line, because HasLargeCell reads the field: 500 selects the
    // small cell, 501 the large one.
    m_iNominalCellVolume = volume;
    SSetupOptions::SetCellDependentTypes(HasLargeCell() ? eLargeCell : eSmallCell);
}

bool SCalibrationDataSetup::HasLargeCell() const
{
    return m_iNominalCellVolume > ciLargeCellAbove;
}

bool SCalibrationDataSetup::DefaultReversedPlumbing() const
{
    return m_iNominalCellVolume < ciNormalPlumbingFrom || m_iNominalCellVolume > ciNormalPlumbingTo;
}

SCommunicationsOptionsSetup::SCommunicationsOptionsSetup()
    : m_tOption(eIPAddressQuery, eIPAddressQuery, eXonXoffProtocolQuery),
      m_pNetworkInterface(nullptr)
{
}

SUnitOptionsSetup::SUnitOptionsSetup()
    : m_tOption(ePressureUnitsQuery, ePressureUnitsQuery, eTimeLabel),
      m_tDate(CDate("01/01/00")),
      m_tTime(CTime("00:00:00")),
      m_pCommonSettings(nullptr),
      m_fIsBrintok(g_fIsBrintok)
{
}

// Leaves the object unbound: the common and network pointers stay null until BindPointers fills
// them, and Common() fails its assertion before that.
SSetupOptions::SSetupOptions()
    : m_pCommonSettings(nullptr),
      m_tSetupType(eSetupAnalysisParameters, eSetupAnalysisParameters, eSetupUnitTypes)
{
}

SSetupOptions& SSetupOptions::Instance()
{
    if (ms_pInstance == nullptr) ms_pInstance = new SSetupOptions();
    return *ms_pInstance;
}

void SSetupOptions::BindShared(CNetworkInterface* network, SCommonSettings* common)
{
    // Checked first because the addresses bound below are taken through common. The network
    // pointer gets no such check, as null is allowed there.
    if (common == nullptr) ZdxAssertFailed(10, __FILE__, __LINE__);
    SUnitSelections::Instance().Bind(&common->m_tPressureUnit, &common->m_tSampleSizeUnit);
    NNamedValues::BindCurrentLanguage(&common->m_tLanguage);
    // Instance() may build the settings at this point, so the unit choices have to be bound by
    // now.
    Instance().BindPointers(network, common);
}

// The common block is held in two places, here and in the unit options; both must change together.
void SSetupOptions::BindPointers(CNetworkInterface* network, SCommonSettings* common)
{
    m_pCommonSettings = common;
    m_sCommunicationsOptions.m_pNetworkInterface = network;
    m_sUnitOptions.m_pCommonSettings = common;
}

SCommonSettings& SSetupOptions::Common() const
{
    if (m_pCommonSettings == nullptr) ZdxAssertFailed(10, __FILE__, __LINE__);
    return *m_pCommonSettings;
}

void SSetupOptions::SetDefaults()
{
    // The block and the network pointer are held in locals because the assignment below overwrites
    // the members with null. Building the temporary also returns the class-wide limits to the
    // small cell, matching the default 10 cm3.
    SCommonSettings& common = Common();
    CNetworkInterface* const network = m_sCommunicationsOptions.m_pNetworkInterface;
    common.SetDefaults();
    *this = SSetupOptions();
    // The assignment took the default object's empty pointers.
    if (this == ms_pInstance)
        BindShared(network, &common);
    else
        BindPointers(network, &common);
}

// Replaces three parts only. Communications, unit options and the pointers stay, so nothing has to
// be bound again. Building the default object resets the class-wide limits as well, in step with
// the calibration data copied from it.
void SSetupOptions::ResetUnitParts()
{
    const SSetupOptions defaults;
    m_sAnalysisParameters = defaults.m_sAnalysisParameters;
    m_sReportOptions = defaults.m_sReportOptions;
    m_sCalibrationData = defaults.m_sCalibrationData;
}

bool SSetupOptions::IsBrintokSupported(int nominalCellVolume)
{
    return nominalCellVolume != 1 && nominalCellVolume < 1000;
}

void SSetupOptions::SetCellDependentTypes(ECellType cellType)
{
    if (cellType != eSmallCell && cellType != eLargeCell) return;
    const bool fLarge = cellType == eLargeCell;

    // A large cell trades decimals for range: 600 cm3 gives 0.001 to 9999.999 with three decimals,
    // 10 cm3 gives 0.0001 to 100 with four. Written out, both upper limits, 9999.999 and 100.0000,
    // take the eight characters of the width.
    DGlobalVolume::ms_tMinimum = fLarge ? 0.001 : 0.0001;
    DGlobalVolume::ms_tMaximum = fLarge ? 9999.999 : 100;
    SetWidthAndPrecision(DGlobalVolume::ms_sFormat, 8, fLarge ? 3 : 4);
    SetWidthAndPrecision(DGlobalVolume::ms_sFormat2, 8, fLarge ? 3 : 4);

    DCm3Volume::ms_tMinimum = fLarge ? 0.1 : 0.01;
    DCm3Volume::ms_tMaximum = fLarge ? 9999 : 999;
    SetWidthAndPrecision(DCm3Volume::ms_sFormat, 8, fLarge ? 3 : 4);
    DExpansionVolume::ms_dMinimum = fLarge ? 5.0 : 0.5;

    // The minimum is one unit of the last decimal shown, so a change of precision needs a matching
    // change here.
    DCalibrationVolume::ms_tMinimum = fLarge ? 0.00001 : 0.000001;
    DCalibrationVolume::ms_tMaximum = fLarge ? 9999 : 999;
    SetWidthAndPrecision(DCalibrationVolume::ms_sFormat, 10, fLarge ? 5 : 6);

    DMass::ms_tMinimum = 0;
    DMass::ms_tMaximum = fLarge ? 25000 : 10000;
    SetWidthAndPrecision(DMass::ms_sFormat, fLarge ? 9 : 8, fLarge ? 3 : 4);
    SetWidthAndPrecision(DMass::ms_sFormat2, fLarge ? 9 : 8, fLarge ? 3 : 4);
}

void SSetupOptions::SetPressureTypes(bool highPressure)
{
    DPressure::ms_tMinimum = 0;
    // The upper limits fit the width of six in the first format, as 500.00 and 19.850; the second
    // format shows one decimal less. The default fill pressures of 19.5 lie within both ranges.
    DPressure::ms_tMaximum = highPressure ? 500 : 19.85;
    SetWidthAndPrecision(DPressure::ms_sFormat, 6, highPressure ? 2 : 3);
    SetWidthAndPrecision(DPressure::ms_sFormat2, 6, highPressure ? 1 : 2);
}

void SSetupOptions::SetPressureDependentTypes(bool highPressure)
{
    SetPressureTypes(highPressure);

    DEquilibrationRate::ms_tMinimum = highPressure ? 0.001 : 0.0001;
    DEquilibrationRate::ms_tMaximum = highPressure ? 99 : 9;
    SetWidthAndPrecision(DEquilibrationRate::ms_sFormat, 6, highPressure ? 3 : 4);
    SetWidthAndPrecision(DEquilibrationRate::ms_sFormat2, 7, highPressure ? 3 : 4);
}

// The option carries its own range, so no new base is passed; the cast marks the old base as
// belonging to the compatibility numbering.
void SSetupOptions::MapNamedOptions(TChoice& option, int oldBase)
{
    NNamedValues::MapNamedValue(option, static_cast<NCompatibilityNamedValues::EValue>(oldBase));
}

// A bare value has no range to take the target from, hence the explicit new base.
void SSetupOptions::MapNamedCommonOptions(EValue& value, EValue newBase, int oldBase)
{
    NNamedValues::MapNamedValue(value, newBase,
                                static_cast<NCompatibilityNamedValues::EValue>(oldBase));
}

SPortSettings SPortSettings::From(const SCommonSettings& common)
{
    SPortSettings port;
    switch (common.m_tBaudRate) {
    case eBaud110: port.m_uiSpeed = B110; break;
    case eBaud150: port.m_uiSpeed = B150; break;
    case eBaud300: port.m_uiSpeed = B300; break;
    case eBaud600: port.m_uiSpeed = B600; break;
    case eBaud1200: port.m_uiSpeed = B1200; break;
    case eBaud4800: port.m_uiSpeed = B4800; break;
    case eBaud9600: port.m_uiSpeed = B9600; break;
    case eBaud19200: port.m_uiSpeed = B19200; break;
    default: break;
    }
    // Each field starts empty and is filled only on a match. With eight data bits and an
    // unrecognised parity, m_iDataBits becomes 8 and m_eParity stays empty, so Apply sets the
    // first and leaves the port's parity alone.
    if (common.m_tDataBits == eDataBits7) port.m_iDataBits = 7;
    if (common.m_tDataBits == eDataBits8) port.m_iDataBits = 8;
    if (common.m_tStopBits == eStopBits1) port.m_iStopBits = 1;
    if (common.m_tStopBits == eStopBits2) port.m_iStopBits = 2;
    if (common.m_tParity == eParityNone) port.m_eParity = CIOSerial::eParityNone;
    if (common.m_tParity == eParityOdd) port.m_eParity = CIOSerial::eParityOdd;
    if (common.m_tParity == eParityEven) port.m_eParity = CIOSerial::eParityEven;
    if (common.m_tXonXoff == eXonXoffDisabled) port.m_fXonXoff = false;
    if (common.m_tXonXoff == eXonXoffEnabled) port.m_fXonXoff = true;
    return port;
}

void SSetupOptions::Apply() const
{
    const SPortSettings settings = SPortSettings::From(Common());
    CIOSerial& port = CIOSerial::GetDevice(0);
    if (settings.m_uiSpeed) port.SetBaud(*settings.m_uiSpeed);
    if (settings.m_iDataBits) port.SetDataBits(*settings.m_iDataBits);
    if (settings.m_iStopBits) port.SetStopBits(*settings.m_iStopBits);
    if (settings.m_eParity) port.SetParity(*settings.m_eParity);
    // Tests whether a value is present, not the value itself: a stored false still reaches the
    // port and turns flow control off.
    if (settings.m_fXonXoff) port.SetFlowControl(*settings.m_fXonXoff);
}
