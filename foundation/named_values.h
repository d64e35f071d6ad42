#pragma once
// Named values: every operator text, option value, prompt, heading and message is an id with a
// text in five languages. Option values are stored in the setup and data files as these ids, so
// the numbers must never change.

#include <cstdint>
#include <string>

namespace NNamedValues {

enum EValue : std::int32_t {
    eNo = 0,
    eYes = 1,
    eEmpty = 2,
    eTemperature = 100,
    ePressure = 101,
    eVolume = 102,
    eDensity = 103,
    eSpecificGravity = 104,
    eTemperatureLabel = 105,
    ePressureLabel = 106,
    eVolumeLabel = 107,
    eDensityLabel = 108,
    eVolumeEntry = 109,
    eTemperatureEntry = 110,
    ePressureEntry = 111,
    eCopyToUSBStick = 112,
    eLoadFromUSBStick = 113,
    eResetPressureCal = 114,
    eResetPressureCalQuery = 115,
    ePressureCalResetToNominal = 116,
    eShortVolume = 200,
    eShortDensity = 201,
    eShortSpecificGravity = 202,
    eShortDeviation = 203,
    eShortCell = 204,
    eShortExpansion = 205,
    eShortAvgDensity = 206,
    eShortAvgSpecificGravity = 207,
    eShortAvgVolume = 208,
    eShortCellVolume = 209,
    eShortExpansionVolume = 210,
    eShortStdDev = 211,
    eWhichChamberQuery = 300,
    eZeroTypeQuery = 301,
    eCalibrationTypeQuery = 302,
    eSmallCellInsertNone = 303,
    eSmallCellInsert0_1 = 304,
    eMediumCellInsertNone = 305,
    eMediumCellInsert3_5 = 306,
    eMediumCellInsert1_0 = 307,
    eLargeCellInsertNone = 308,
    eLargeCellInsert35 = 309,
    eLargeCellInsert10 = 310,
    eZeroTypeNone = 311,
    eZeroTypeLarge = 312,
    eZeroTypeSmall = 313,
    eCalibrationTypeCellVolume = 314,
    eCalibrationTypeExpansionVolume = 315,
    eEndByEquilibrate = 400,
    eEndByFixedInterval = 401,
    eFormatSingleColumn = 500,
    eFormatSpreadsheet = 501,
    eAddressDHCP = 600,
    eAddressSpecify = 601,
    eBaud110 = 602,
    eBaud150 = 603,
    eBaud300 = 604,
    eBaud600 = 605,
    eBaud1200 = 606,
    eBaud4800 = 607,
    eBaud9600 = 608,
    eBaud19200 = 609,
    eDataBits7 = 700,
    eDataBits8 = 701,
    eStopBits1 = 702,
    eStopBits2 = 703,
    eParityNone = 704,
    eParityOdd = 705,
    eParityEven = 706,
    eXonXoffDisabled = 707,
    eXonXoffEnabled = 708,
    ePressureUnitPsig = 800,
    ePressureUnitKPag = 801,
    eSampleSizeUnitCm = 802,
    eSampleSizeUnitIn = 803,
    eLanguageEnglish = 900,
    eLanguageGerman = 901,
    eLanguageFrench = 902,
    eLanguageSpanish = 903,
    eLanguageItalian = 904,
    eIdleReload = 1000,
    eIdleManual = 1001,
    eOperationNone = 1100,
    eOperationAnalysis = 1101,
    eOperationCalibration1 = 1102,
    eOperationCalibration2 = 1103,
    eOperationZero = 1104,
    eOperationRepeat = 1105,
    eAnalyze = 1200,
    eCalibrateTemperature = 1201,
    eCalibratePressure = 1202,
    eCalibrateVolume = 1203,
    eZeroVolume = 1204,
    eZeroPressure = 1205,
    ePhaseInitialization = 1300,
    ePhasePurge = 1301,
    ePhaseCycle = 1302,
    ePhaseTermination = 1303,
    ePhaseZero = 1304,
    eActionFill = 1400,
    eActionWait = 1401,
    eActionEquilibrate = 1402,  // without a result: zeroing, venting, the purge hold
    eActionEquilibrateP1 = 1403,
    eActionEquilibrateP2 = 1404,
    eActionReports = 1405,
    eSetupTypeQuery = 1500,
    eSetupAnalysisParameters = 1501,
    eSetupReportOptions = 1502,
    eSetupCalibrationData = 1503,
    eSetupCommunications = 1504,
    eSetupUnitTypes = 1505,
    eAnalysisMethodQuery = 1600,
    eResinDensityLabel = 1601,
    eComputeVolumeQuery = 1602,
    eShapeTypeQuery = 1603,
    eMeasureCellByQuery = 1604,
    eNumberOfPurgesLabel = 1605,
    ePurgeFillPressureLabel = 1606,
    eNumberOfCyclesLabel = 1607,
    eCycleFillPressureLabel = 1608,
    eP1P2EndByQuery = 1609,
    eEquilibrationRateLabel = 1610,
    eIntervalTimeLabel = 1611,
    eUseRunPrecisionQuery = 1612,
    ePercentFullScaleLabel = 1613,
    eAnalysisDisplayModeQuery = 1700,
    eRequestSampleIDQuery = 1701,
    eRequestDescriptionQuery = 1702,
    ePrintReportQuery = 1703,
    eTransmitReportQuery = 1704,
    eEMailReportQuery = 1705,
    ePrinterQuery = 1706,
    eTransmissionFormatQuery = 1707,
    eRequestInsertQuery = 1708,
    eRequestCupMassQuery = 1709,
    eChamberInsertQuery = 1800,
    eCellVolumeLabel = 1801,
    eExpansionVolumeLabel = 1802,
    eIPAddressQuery = 1900,
    eIPAddressLabel = 1901,
    eSubnetMaskLabel = 1902,
    eGatewayLabel = 1903,
    eRequestingAddress = 1904,
    eAssignedAddressLabel = 1905,
    eEMailAddressLabel = 1906,
    eEMailServerLabel = 1907,
    eBaudRateQuery = 1908,
    eDataBitsQuery = 1909,
    eStopBitsQuery = 1910,
    eParityQuery = 1911,
    eXonXoffProtocolQuery = 1912,
    ePressureUnitsQuery = 2000,
    eSampleSizeUnitsQuery = 2001,
    eLanguageQuery = 2002,
    eDateLabel = 2003,
    eTimeLabel = 2004,
    eQualityTestQuery = 2100,
    eQTAnalysisTest = 2101,
    eQTInterconnectTest = 2102,
    eQTCPUTest = 2103,
    eQTGasFlowRateTest = 2104,
    eQTLeakCheck = 2105,
    eQTVolumeCheck = 2106,
    eQTSummaryReport = 2107,
    eQTVolumeCheckData = 2108,
    eQTStatusLED = 2200,
    eQTPowerLED = 2201,
    eQTBothLEDs = 2202,
    eQTTemperatureSensorValue = 2203,
    eQTTransducerValue = 2204,
    eQTFillValve = 2205,
    eQTExpansionValve = 2206,
    eQTVentValve = 2207,
    eQTBypassValve = 2208,
    eQTLEDNext = 2300,
    eQTLEDOnOff = 2301,
    eQTLEDBlink = 2302,
    eQTOn = 2400,
    eQTOff = 2401,
    eQTBlink = 2500,
    eQTStopBlink = 2501,
    eQTValveNext = 2600,
    eQTValveOpenClose = 2601,
    eQTValveCycle = 2602,
    eQTOpen = 2700,
    eQTClose = 2701,
    eQTCycle = 2800,
    eQTStopCycle = 2801,
    eQTKeypad = 2900,
    eQTDisplay = 2901,
    eQTPixel = 2902,
    eQTSerial = 3000,
    eQTEthernet = 3001,
    eQTUSB = 3002,
    eQTSerialNext = 3100,
    eQTSerialTest = 3101,
    eQTEthernetNext = 3200,
    eQTEthernetRemoteAddress = 3201,
    eQTEthernetTest = 3202,
    eQTEthernetCycle = 3203,
    eQueuingPrintJob = 3300,
    eQueuingTransmission = 3301,
    eNoCollectedDataToReport = 3302,
    eReportPage = 3303,
    eVersionQuorvel = 3304,
    eVersionBrintok = 3305,
    eSerialNumberLabel = 3306,
    eReportAnalysis = 3307,
    eDensityAndVolumeReport = 3308,
    eSpecificGravityAndVolumeReport = 3309,
    eCorrectedVolumeReport = 3310,
    eMethodAReport = 3311,
    eMethodBReport = 3312,
    eMethodCReport = 3313,
    eMethodDReport = 3314,
    eMethodEReport = 3315,
    eDescriptionLine1Label = 3316,
    eDescriptionLine2Label = 3317,
    eSampleIDLabel = 3318,
    eStartedLabel = 3319,
    eSampleMassLabel = 3320,
    eCompletedLabel = 3321,
    eVolumeOfCalStdLabel = 3322,
    eCupMassLabel = 3323,
    eHeadingDensity = 3400,
    eHeadingSpecificGravity = 3401,
    eHeadingMethodA = 3402,
    eHeadingMethodB = 3403,
    eHeadingMethodC = 3404,
    eHeadingMethodD = 3405,
    eHeadingMethodE = 3406,
    eAverageVolumeLabel = 3407,
    eAverageDensityLabel = 3408,
    eAverageSpecificGravityLabel = 3409,
    eStandardDeviationLabel = 3410,
    eResinVolumeLabel = 3411,
    eResinVolumePercentageLabel = 3412,
    eOpenCellVolumeLabel = 3413,
    eOpenCellPercentageLabel = 3414,
    eOpenCellPercentLabel = 3415,
    eResinClosedCellVolumeLabel = 3416,
    eResinClosedCellPercentageLabel = 3417,
    eAnalysisPriorToRecutting = 3418,
    eRepeatAnalysisAfterRecutting = 3419,
    eAvgVolumeChangePerUnitIncrease = 3420,
    ePercentChangeToGeometricVolumeLabel = 3421,
    eLowerP1 = 3422,
    eHigherP1 = 3423,
    eVolumeChangePhases1And3Label = 3424,
    ePercentGeoVolumeChangePhases1And3Label = 3425,
    eResinVolumeOfGeoVolumeLabel = 3426,
    eCalibrationReport = 3500,
    eReportCalibration = 3501,
    eZeroCellVolumeReport = 3502,
    eVolumeOfCalibrationStandardLabel = 3503,
    eChamberInsertLabel = 3504,
    eHeadingZeroCellVolume = 3505,
    eHeadingCalibration = 3506,
    eAverageCellVolumeLabel = 3507,
    eAverageExpansionVolumeLabel = 3508,
    eAverageOffsetLabel = 3509,
    eAverageScaleFactorLabel = 3510,
    eTransmittingPleaseWait = 3600,
    eSendingLine = 3601,
    eErrSystem = 3700,
    eErrHardware = 3701,
    eErrUser = 3702,
    eErrManual = 3703,
    eErrData = 3704,
    eWrnData = 3705,
    eErrPrint = 3706,
    eErrTransmit = 3707,
    eErrAnalysis = 3708,
    eErrCalibration1 = 3709,
    eErrCalibration2 = 3710,
    eErrZero = 3711,
    eErrCalibration = 3712,
    ePressureOverrange = 3800,
    eTemperatureOverrange = 3801,
    ePowerFail = 3802,
    eValveFailure = 3803,
    eAddUnitSN = 3804,
    eCalibrationCouldNotBeRead = 3805,
    eEnterToRetry = 3900,
    eEnterToStart = 3901,
    eEnterToCancelAutomatic = 3902,
    eEscapeToCancel = 3903,
    eInsertCalStd = 3904,
    eCutSample = 3905,
    eAutomaticOperationCanceled = 3906,
    eStartLabel = 3907,
    eEndLabel = 3908,
    eOutOfRange = 4000,
    eInvalidDate = 4001,
    eInvalidTime = 4002,
    eCyclesMustBeAtLeast5 = 4003,
    eOverrange = 4004,
    eUnderrange = 4005,
    eScaleFromNominal = 4006,
    eTemperatureCalibrationFailed = 4007,
    eFillFailure = 4008,
    eEqFailure = 4009,
    eCompleted = 4010,
    eNoDataToCompute = 4011,
    eVolumeBelow10PercentFullScale = 4012,
    eCalStdBelow10PercentFullScale = 4013,
    eOnly1CycleStdDevNotComputed = 4014,
    eNoDataToReview = 4015,
    eChamberVolumesMustBePositive = 4016,
    ePrinterPort = 4100,
    eTransmissionPort = 4101,
    eNotResponding = 4102,
    eWaitingForXon = 4103,
    eTimeoutFailedToRespond = 4104,
    eQueueFullPrintCancelled = 4105,
    eQueueFullTransCancelled = 4106,
    eNoPrinterDriversFound = 4107,
    ePrinterDriverNotFound = 4108,
    eMethodStandard = 4200,
    eMethodA = 4201,
    eMethodB = 4202,
    eMethodC = 4203,
    eMethodD = 4204,
    eMethodE = 4205,
    eVolumeCompute = 4300,
    eVolumeUserComputed = 4301,
    eShapeCube = 4400,
    eShapeCylinder = 4401,
    eShapeRectangularSolid = 4402,
    eShapeSetAtRunTime = 4403,
    eMeasureChordLength = 4500,
    eMeasureCellDiameter = 4501,
    eEdgeLengthLabel = 4502,
    eChordLengthLabel = 4503,
    eCellDiameterLabel = 4504,
    eCylinderDiameterLabel = 4505,
    eCylinderHeightLabel = 4506,
    eLongestEdgeLabel = 4507,
    eShortestEdgeLabel = 4508,
    eRemainingEdgeLabel = 4509,
    eNumberOfPiecesLabel = 4510,
    eNumberOfSkinsLabel = 4511,
    eNumberLargeSkinsLabel = 4512,
    eNumberSmallSkinsLabel = 4513,
    eRemainingSkinsLabel = 4514,
    eGeometricVolumeLabel = 4515,
    eActiveAreaLabel = 4516,
    eInitialPressureLabel = 4517,
    ePressureIncrementLabel = 4518,
    eFinalPressureLabel = 4519,
    eLowPressureLabel = 4520,
    eFracturePressureLabel = 4521,
    eNoEMailAddressSpecified = 4600,
    eNoEMailServerSpecified = 4601,
    eErrorSendingEMail = 4602,
    eResetToFactoryDefaults = 4700,
    eRemoteOperation = 4701,
    // Not a named value: the unit code of a formatted value that has no unit choice.
    ePrimaryUnit = 4703,
};

// Ids come in groups of hundreds: group g holds the ids from 100 g up to, not including,
// sNamedValueGroups[g]. Every group holds 1 to 99 ids.
inline constexpr int ciGroupCount = 48;
inline constexpr int ciValueCount = 357;
inline constexpr int ciLanguageCount = 5;
inline constexpr std::int32_t sNamedValueGroups[ciGroupCount] = {
    3,    117,  212,  316,  402,  502,  610,  709,  804,  905,  1002, 1106,
    1206, 1305, 1406, 1506, 1614, 1710, 1803, 1913, 2005, 2109, 2209, 2303,
    2402, 2502, 2603, 2702, 2802, 2903, 3003, 3102, 3204, 3324, 3427, 3511,
    3602, 3713, 3806, 3909, 4017, 4109, 4206, 4302, 4404, 4522, 4603, 4702,
};

// Row by row in id order; columns English, German, French, Spanish, Italian. ISO 8859-1 bytes;
// an empty cell other than English falls back to English.
extern const char* const a_szString[ciValueCount][ciLanguageCount];

// The language id 2 (eEmpty) stands for the current language.
inline constexpr EValue eCurrentLanguage = eEmpty;

// The text of the value in the language (900 to 904, or 2 for the current one). Unknown
// languages give English, unknown ids the texts of id 0.
std::string String(EValue value, EValue language);

// The version banner of the model in use.
std::string VersionString(EValue language);

// The current language is read afresh through this word on every lookup. The settings bind it
// to their shared language choice; null goes back to the built-in English word.
void BindCurrentLanguage(const EValue* pLanguage);
EValue CurrentLanguage();

// The index from id to text row, held as the row of each group's first id. It is built at
// compile time, so it is there before any static constructor asks for a text.
class CNamedValuesEnumerator {
public:
    constexpr CNamedValuesEnumerator()
    {
        // Walk the ids in order, numbering them; past a group's end jump to the next hundred.
        std::int32_t id = 0;
        int row = 0;
        int group = 0;
        m_aiFirstRow[0] = 0;
        while (group < ciGroupCount) {
            ++id;
            ++row;
            if (id == sNamedValueGroups[group]) {
                id = id / 100 * 100 + 100;
                ++group;
                if (group < ciGroupCount)
                    m_aiFirstRow[group] = static_cast<std::int16_t>(row);
            }
        }
        m_iRowCount = row;
    }

    // The row of the id, 0 for an id outside the table.
    constexpr int operator[](EValue value) const
    {
        const std::int32_t id = value;
        if (id < 0 || id >= ciGroupCount * 100)
            return 0;
        const int group = id / 100;
        if (id >= sNamedValueGroups[group])
            return 0;
        return m_aiFirstRow[group] + id % 100;
    }

    constexpr int RowCount() const { return m_iRowCount; }

private:
    std::int16_t m_aiFirstRow[ciGroupCount] = {};
    int m_iRowCount = 0;
};

inline constexpr CNamedValuesEnumerator cNamedValuesEnumerator;

}  // namespace NNamedValues

// Set for the foam model; changes the version banner.
extern bool g_fIsBrintok;
