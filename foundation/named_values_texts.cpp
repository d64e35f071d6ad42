// The texts of the named values, one row per id in id order. ISO 8859-1: a hex escape ends its
// literal so that a following letter is not read as a further hex digit.
#include "foundation/named_values.h"

namespace NNamedValues {

const char* const a_szString[ciValueCount][ciLanguageCount] = {
    // 0 eNo
    {"No", "Nein", "Non", "No", "No"},
    // 1 eYes
    {"Yes", "Ja", "Oui", "Si", "Si"},
    // 2 eEmpty
    {"", "", "", "", ""},
    // 100 eTemperature
    {"Temperature", "", "", "", ""},
    // 101 ePressure
    {"Pressure", "", "", "", ""},
    // 102 eVolume
    {"Volume", "", "", "", ""},
    // 103 eDensity
    {"Density", "", "", "", ""},
    // 104 eSpecificGravity
    {"Specific Gravity", "", "", "", ""},
    // 105 eTemperatureLabel
    {"Temperature:", "", "", "", ""},
    // 106 ePressureLabel
    {"Pressure:", "", "", "", ""},
    // 107 eVolumeLabel
    {"Volume:", "", "", "", ""},
    // 108 eDensityLabel
    {"Density:", "", "", "", ""},
    // 109 eVolumeEntry
    {"Volume", "", "", "", ""},
    // 110 eTemperatureEntry
    {"Temperature", "", "", "", ""},
    // 111 ePressureEntry
    {"Pressure", "", "", "", ""},
    // 112 eCopyToUSBStick
    {"Copy to USB Stick", "", "", "", ""},
    // 113 eLoadFromUSBStick
    {"Load from USB Stick", "", "", "", ""},
    // 114 eResetPressureCal
    {"Reset Pressure Cal.", "Reset Druck-Kalibr.", "", "Restab. Cal de Pres.", "Imposta Pr. Cal."},
    // 115 eResetPressureCalQuery
    {"Reset Pressure Cal.?",
     "Reset Druck-Kalibr.?",
     "",
     "Restab. Cal de Pres?",
     "Imposta Pr. Cal.?"},
    // 116 ePressureCalResetToNominal
    {"Pressure calibration\nreset to nominal",
     "Druck-Kalibration\nReset auf nominal",
     "",
     "Cal de presi\xF3" "n\nrestab nominal",
     "Press. Calibr.\nVal. nominale"},
    // 200 eShortVolume
    {"V", "", "", "", ""},
    // 201 eShortDensity
    {"Dn", "Di", "", "", "'"},
    // 202 eShortSpecificGravity
    {"SG", "", "", "", "'"},
    // 203 eShortDeviation
    {"Dv", "Ab", "", "", "'"},
    // 204 eShortCell
    {"Cell", "Zell", "", "Celd", ""},
    // 205 eShortExpansion
    {"Exp", "", "", "", "Esp"},
    // 206 eShortAvgDensity
    {"Avg Den", "", "", "", ""},
    // 207 eShortAvgSpecificGravity
    {"Avg SG", "", "", "", ""},
    // 208 eShortAvgVolume
    {"Avg Vol", "", "", "", ""},
    // 209 eShortCellVolume
    {"Cell Vol", "", "", "", ""},
    // 210 eShortExpansionVolume
    {"Exp Vol", "", "", "", ""},
    // 211 eShortStdDev
    {"Std Dev", "", "", "", ""},
    // 300 eWhichChamberQuery
    {"Which chamber?", "", "", "", ""},
    // 301 eZeroTypeQuery
    {"Zero Type?", "", "", "", ""},
    // 302 eCalibrationTypeQuery
    {"Calibration Type?", "", "", "", ""},
    // 303 eSmallCellInsertNone
    {"None", "", "", "", ""},
    // 304 eSmallCellInsert0_1
    {"0.1 cm3", "", "", "", ""},
    // 305 eMediumCellInsertNone
    {"None", "", "", "", ""},
    // 306 eMediumCellInsert3_5
    {"3.5 cm3", "", "", "", ""},
    // 307 eMediumCellInsert1_0
    {"1.0 cm3", "", "", "", ""},
    // 308 eLargeCellInsertNone
    {"None", "", "", "", ""},
    // 309 eLargeCellInsert35
    {"35 cm3", "", "", "", ""},
    // 310 eLargeCellInsert10
    {"10 cm3", "", "", "", ""},
    // 311 eZeroTypeNone
    {"None", "", "", "", ""},
    // 312 eZeroTypeLarge
    {"Large", "", "", "", ""},
    // 313 eZeroTypeSmall
    {"Small", "", "", "", ""},
    // 314 eCalibrationTypeCellVolume
    {"Cell volume", "", "", "", ""},
    // 315 eCalibrationTypeExpansionVolume
    {"Expansion volume", "", "", "", ""},
    // 400 eEndByEquilibrate
    {"Equilibrate", "", "", "", ""},
    // 401 eEndByFixedInterval
    {"Fixed interval", "", "", "", ""},
    // 500 eFormatSingleColumn
    {"Single Column", "", "", "", ""},
    // 501 eFormatSpreadsheet
    {"Spreadsheet ", "", "", "", ""},
    // 600 eAddressDHCP
    {"DHCP", "", "", "", ""},
    // 601 eAddressSpecify
    {"Specify", "", "", "", ""},
    // 602 eBaud110
    {"110", "", "", "", ""},
    // 603 eBaud150
    {"150", "", "", "", ""},
    // 604 eBaud300
    {"300", "", "", "", ""},
    // 605 eBaud600
    {"600", "", "", "", ""},
    // 606 eBaud1200
    {"1200", "", "", "", ""},
    // 607 eBaud4800
    {"4800", "", "", "", ""},
    // 608 eBaud9600
    {"9600", "", "", "", ""},
    // 609 eBaud19200
    {"19200", "", "", "", ""},
    // 700 eDataBits7
    {"7", "", "", "", ""},
    // 701 eDataBits8
    {"8", "", "", "", ""},
    // 702 eStopBits1
    {"1", "", "", "", ""},
    // 703 eStopBits2
    {"2", "", "", "", ""},
    // 704 eParityNone
    {"None", "", "", "", ""},
    // 705 eParityOdd
    {"Odd", "", "", "", ""},
    // 706 eParityEven
    {"Even", "", "", "", ""},
    // 707 eXonXoffDisabled
    {"Disabled", "", "", "", ""},
    // 708 eXonXoffEnabled
    {"Enabled", "", "", "", ""},
    // 800 ePressureUnitPsig
    {"psig", "", "", "", ""},
    // 801 ePressureUnitKPag
    {"kPag", "", "", "", ""},
    // 802 eSampleSizeUnitCm
    {"cm", "", "", "", ""},
    // 803 eSampleSizeUnitIn
    {"in.", "", "", "", ""},
    // 900 eLanguageEnglish
    {"English", "", "", "", ""},
    // 901 eLanguageGerman
    {"Deutsch", "", "", "", ""},
    // 902 eLanguageFrench
    {"Francais", "", "", "", ""},
    // 903 eLanguageSpanish
    {"Espa\xF1" "ol", "", "", "", ""},
    // 904 eLanguageItalian
    {"Italiano", "", "", "", ""},
    // 1000 eIdleReload
    {"Reload", "", "", "", ""},
    // 1001 eIdleManual
    {"Manual", "", "", "", ""},
    // 1100 eOperationNone
    {"", "", "", "", ""},
    // 1101 eOperationAnalysis
    {"Anls", "Anls", "Anls", "Anls", "Anal"},
    // 1102 eOperationCalibration1
    {"Cal1", "Kal1", "Cal1", "Cal1", "Cal1"},
    // 1103 eOperationCalibration2
    {"Cal2", "Kal2", "Cal2", "Cal2", "Cal2"},
    // 1104 eOperationZero
    {"Zero", "Zero", "Zero", "Cero", "Zero"},
    // 1105 eOperationRepeat
    {"Rpt", "", "", "", ""},
    // 1200 eAnalyze
    {"Analyze", "", "", "", ""},
    // 1201 eCalibrateTemperature
    {"Calibrate Temp.", "", "", "", ""},
    // 1202 eCalibratePressure
    {"Calibrate Pressure", "", "", "", ""},
    // 1203 eCalibrateVolume
    {"Calibrate Volume", "", "", "", ""},
    // 1204 eZeroVolume
    {"Zero Volume", "", "", "", ""},
    // 1205 eZeroPressure
    {"Zero Pressure", "", "", "", ""},
    // 1300 ePhaseInitialization
    {"Initialization", "", "", "", ""},
    // 1301 ePhasePurge
    {"Purg", "", "", "", ""},
    // 1302 ePhaseCycle
    {"Cycl", "", "", "", ""},
    // 1303 ePhaseTermination
    {"Term", "", "", "", ""},
    // 1304 ePhaseZero
    {"Zero", "", "", "", ""},
    // 1400 eActionFill
    {"fill", "F\xFC" "ll", "rempl", "llenar", "press."},
    // 1401 eActionWait
    {"wait", "Warte", "delai", "espere", "attesa"},
    // 1402 eActionEquilibrateP1
    {"equil", "Angl.", "en eq", "equil", "equil."},
    // 1403 eActionEquilibrateP2
    {"equil", "Angl.", "en eq", "equil", "equil."},
    // 1404 eActionEquilibrate
    {"equil", "Angl.", "en eq", "equil", "equil."},
    // 1405 eActionReports
    {"Reports", "Berichte", "Rapports", "Reportes", "Reports"},
    // 1500 eSetupTypeQuery
    {"Set-up Type?", "", "", "", ""},
    // 1501 eSetupAnalysisParameters
    {"Analysis Parameters", "", "", "", ""},
    // 1502 eSetupReportOptions
    {"Report Options", "", "", "", ""},
    // 1503 eSetupCalibrationData
    {"Calibration Data", "", "", "", ""},
    // 1504 eSetupCommunications
    {"Communications", "", "", "", ""},
    // 1505 eSetupUnitTypes
    {"Unit Types", "", "", "", ""},
    // 1600 eAnalysisMethodQuery
    {"Analysis Method?", "", "", "", ""},
    // 1601 eResinDensityLabel
    {"Resin Density:", "", "", "", ""},
    // 1602 eComputeVolumeQuery
    {"Compute volume?", "", "", "", ""},
    // 1603 eShapeTypeQuery
    {"Shape type?", "", "", "", ""},
    // 1604 eMeasureCellByQuery
    {"Measure cell by?", "", "", "", ""},
    // 1605 eNumberOfPurgesLabel
    {"Number of Purges:", "", "", "", ""},
    // 1606 ePurgeFillPressureLabel
    {"Purge Fill Pressure:", "", "", "", ""},
    // 1607 eNumberOfCyclesLabel
    {"Number of Cycles:", "", "", "", ""},
    // 1608 eCycleFillPressureLabel
    {"Cycle Fill Pressure:", "", "", "", ""},
    // 1609 eP1P2EndByQuery
    {"P1, P2 end by?", "", "", "", ""},
    // 1610 eEquilibrationRateLabel
    {"Equilibration Rate:", "", "", "", ""},
    // 1611 eIntervalTimeLabel
    {"Interval time:", "", "", "", ""},
    // 1612 eUseRunPrecisionQuery
    {"Use Run Precision?", "", "", "", ""},
    // 1613 ePercentFullScaleLabel
    {"Percent Full-Scale:", "", "", "", ""},
    // 1700 eAnalysisDisplayModeQuery
    {"Anls Display Mode?", "", "", "", ""},
    // 1701 eRequestSampleIDQuery
    {"Request Sample ID?", "", "", "", ""},
    // 1702 eRequestDescriptionQuery
    {"Request Description?", "", "", "", ""},
    // 1703 ePrintReportQuery
    {"Print Report?", "", "", "", ""},
    // 1704 eTransmitReportQuery
    {"Transmit Report?", "", "", "", ""},
    // 1705 eEMailReportQuery
    {"E-mail Report?", "", "", "", ""},
    // 1706 ePrinterQuery
    {"Printer?", "", "", "", ""},
    // 1707 eTransmissionFormatQuery
    {"Transmission Format?", "", "", "", ""},
    // 1708 eRequestInsertQuery
    {"Request Insert?", "", "", "", ""},
    // 1709 eRequestCupMassQuery
    {"Request Cup Mass?", "", "", "", ""},
    // 1800 eChamberInsertQuery
    {"Chamber Insert?", "", "", "", ""},
    // 1801 eCellVolumeLabel
    {"Cell Volume:", "", "", "", ""},
    // 1802 eExpansionVolumeLabel
    {"Expansion Volume:", "", "", "", ""},
    // 1900 eIPAddressQuery
    {"IP Address?", "", "", "", ""},
    // 1901 eIPAddressLabel
    {"IP Address:", "", "", "", ""},
    // 1902 eSubnetMaskLabel
    {"Subnet Mask:", "", "", "", ""},
    // 1903 eGatewayLabel
    {"Gateway:", "", "", "", ""},
    // 1904 eRequestingAddress
    {"Requesting address", "", "", "", ""},
    // 1905 eAssignedAddressLabel
    {"Assigned Address:", "", "", "", ""},
    // 1906 eEMailAddressLabel
    {"E-mail Address:", "", "", "", ""},
    // 1907 eEMailServerLabel
    {"E-mail Server:", "", "", "", ""},
    // 1908 eBaudRateQuery
    {"Baud Rate?", "", "", "", ""},
    // 1909 eDataBitsQuery
    {"Data Bits?", "", "", "", ""},
    // 1910 eStopBitsQuery
    {"Stop Bits?", "", "", "", ""},
    // 1911 eParityQuery
    {"Parity?", "", "", "", ""},
    // 1912 eXonXoffProtocolQuery
    {"Xon/Xoff Protocol?", "", "", "", ""},
    // 2000 ePressureUnitsQuery
    {"Pressure Units?", "", "", "", ""},
    // 2001 eSampleSizeUnitsQuery
    {"Sample size units?", "", "", "", ""},
    // 2002 eLanguageQuery
    {"Language?", "", "", "", ""},
    // 2003 eDateLabel
    {"Date (DD/MM/YY):", "", "", "", ""},
    // 2004 eTimeLabel
    {"Time (HH:MM:SS):", "", "", "", ""},
    // 2100 eQualityTestQuery
    {"Quality Test?", "", "", "", ""},
    // 2101 eQTAnalysisTest
    {"Analysis Test", "", "", "", ""},
    // 2102 eQTInterconnectTest
    {"Interconnect Test", "", "", "", ""},
    // 2103 eQTCPUTest
    {"CPU Test", "", "", "", ""},
    // 2104 eQTGasFlowRateTest
    {"Gas Flow Rate Test", "", "", "", ""},
    // 2105 eQTLeakCheck
    {"Leak Check", "", "", "", ""},
    // 2106 eQTVolumeCheck
    {"Volume Check", "", "", "", ""},
    // 2107 eQTSummaryReport
    {"Summary Report", "", "", "", ""},
    // 2108 eQTVolumeCheckData
    {"Volume Check Data", "", "", "", ""},
    // 2200 eQTStatusLED
    {"Status LED?", "", "", "", ""},
    // 2201 eQTPowerLED
    {"Power LED?", "", "", "", ""},
    // 2202 eQTBothLEDs
    {"Both LEDs?", "", "", "", ""},
    // 2203 eQTTemperatureSensorValue
    {"Temper. Sensor Value", "", "", "", ""},
    // 2204 eQTTransducerValue
    {"Transducer Value", "", "", "", ""},
    // 2205 eQTFillValve
    {"Fill Valve?", "", "", "", ""},
    // 2206 eQTExpansionValve
    {"Expansion Valve?", "", "", "", ""},
    // 2207 eQTVentValve
    {"Vent Valve?", "", "", "", ""},
    // 2208 eQTBypassValve
    {"Bypass Valve?", "", "", "", ""},
    // 2300 eQTLEDNext
    {"Next", "", "", "", ""},
    // 2301 eQTLEDOnOff
    {"On/Off", "", "", "", ""},
    // 2302 eQTLEDBlink
    {"Blink", "", "", "", ""},
    // 2400 eQTOn
    {"On", "", "", "", ""},
    // 2401 eQTOff
    {"Off", "", "", "", ""},
    // 2500 eQTBlink
    {"Blink", "", "", "", ""},
    // 2501 eQTStopBlink
    {"Stop Blink", "", "", "", ""},
    // 2600 eQTValveNext
    {"Next", "", "", "", ""},
    // 2601 eQTValveOpenClose
    {"Open/Close", "", "", "", ""},
    // 2602 eQTValveCycle
    {"Cycle", "", "", "", ""},
    // 2700 eQTOpen
    {"Open", "", "", "", ""},
    // 2701 eQTClose
    {"Close", "", "", "", ""},
    // 2800 eQTCycle
    {"Cycle", "", "", "", ""},
    // 2801 eQTStopCycle
    {"Stop Cycle", "", "", "", ""},
    // 2900 eQTKeypad
    {"Keypad?", "", "", "", ""},
    // 2901 eQTDisplay
    {"Display?", "", "", "", ""},
    // 2902 eQTPixel
    {"Pixel?", "", "", "", ""},
    // 3000 eQTSerial
    {"Serial?", "", "", "", ""},
    // 3001 eQTEthernet
    {"Ethernet?", "", "", "", ""},
    // 3002 eQTUSB
    {"USB?", "", "", "", ""},
    // 3100 eQTSerialNext
    {"Next", "", "", "", ""},
    // 3101 eQTSerialTest
    {"Test", "", "", "", ""},
    // 3200 eQTEthernetNext
    {"Next", "", "", "", ""},
    // 3201 eQTEthernetRemoteAddress
    {"Remote Address", "", "", "", ""},
    // 3202 eQTEthernetTest
    {"Test", "", "", "", ""},
    // 3203 eQTEthernetCycle
    {"Cycle", "", "", "", ""},
    // 3300 eQueuingPrintJob
    {"Queuing print job", "", "", "", ""},
    // 3301 eQueuingTransmission
    {"Queuing transmission", "", "", "", ""},
    // 3302 eNoCollectedDataToReport
    {"No collected data to report, or all cycles excluded.",
     "Keine auswertbaren Daten oder keine Messung angew\xE4" "hlt.",
     "Pas de donnees a rapporter, ou tous processus sont exclus.",
     "No datos recibidos para reportar; o procedimientos son excluidos.",
     "Non sono stati acquisiti dati da stampare,\no tutte le misure sono state scartate."},
    // 3303 eReportPage
    {"Page", "", "", "", ""},
    // 3304 eVersionQuorvel
    {"QuorvelII 8537 V2.01", "", "", "", ""},
    // 3305 eVersionBrintok
    {"BrintokII 8537 V2.01", "", "", "", ""},
    // 3306 eSerialNumberLabel
    {"Serial Number:", "", "", "", ""},
    // 3307 eReportAnalysis
    {"Analysis", "", "", "", ""},
    // 3308 eDensityAndVolumeReport
    {"Density and Volume Report", "", "", "", ""},
    // 3309 eSpecificGravityAndVolumeReport
    {"Specific Gravity and Volume Report", "", "", "", ""},
    // 3310 eCorrectedVolumeReport
    {"Corrected Volume Report", "", "", "", ""},
    // 3311 eMethodAReport
    {"Method \"A\"; Computed Cut Cells Correction", "", "", "", ""},
    // 3312 eMethodBReport
    {"Method \"B\"; Recutting of Sample", "", "", "", ""},
    // 3313 eMethodCReport
    {"Method \"C\"; No Correction for Cut Cells", "", "", "", ""},
    // 3314 eMethodDReport
    {"Method \"D\"; Compressibility Test", "", "", "", ""},
    // 3315 eMethodEReport
    {"Method \"E\"; Cell Fracture Test", "", "", "", ""},
    // 3316 eDescriptionLine1Label
    {"Description Line 1:", "", "", "", ""},
    // 3317 eDescriptionLine2Label
    {"Description Line 2:", "", "", "", ""},
    // 3318 eSampleIDLabel
    {"Sample ID:", "", "", "", ""},
    // 3319 eStartedLabel
    {"Started:", "", "", "", ""},
    // 3320 eSampleMassLabel
    {"Sample Mass:", "", "", "", ""},
    // 3321 eCompletedLabel
    {"Completed:", "", "", "", ""},
    // 3322 eVolumeOfCalStdLabel
    {"Volume of Cal Std:", "", "", "", ""},
    // 3323 eCupMassLabel
    {"Cup Mass:", "", "", "", ""},
    // 3400 eHeadingDensity
    {"            Volume    Deviation   Density   Deviation   Elapsed  Temperature\n   Cycle#     cm3        cm3       g/cm3      g/cm3      Time        \xB0" "C\n   ------  --------   ---------   -------   ---------  --------  -----------",
     "",
     "",
     "",
     ""},
    // 3401 eHeadingSpecificGravity
    {"            Volume    Deviation   Specific  Deviation   Elapsed  Temperature\n   Cycle#     cm3        cm3      Gravity     g/cm3      Time        \xB0" "C\n   ------  --------   ---------   -------   ---------  --------  -----------",
     "",
     "",
     "",
     ""},
    // 3402 eHeadingMethodA
    {"          P1       P2      Volume   Deviation   Open   Resin+Closed  Elapsed\nCycle#    [P]      [P]      [V]        [V]     Cell %     Cell %      Time\n------  -------  -------  --------  ---------  ------  ------------  -------",
     "",
     "",
     "",
     ""},
    // 3403 eHeadingMethodB
    {"             P1          P2         Volume      Deviation     Elapsed\nCycle#       [P]         [P]         [V]           [V]          Time\n------    --------    --------     --------     ---------     --------",
     "",
     "",
     "",
     ""},
    // 3404 eHeadingMethodC
    {"          P1       P2      Volume   Deviation   Open   Resin+Closed  Elapsed\nCycle#    [P]      [P]      [V]        [V]     Cell %     Cell %      Time\n------  -------  -------  --------  ---------  ------  ------------  -------",
     "",
     "",
     "",
     ""},
    // 3405 eHeadingMethodD
    {"                         P1                  P2                Volume\n      Cycle#             [P]                 [P]                [V]\n      ------          --------            --------            --------",
     "",
     "",
     "",
     ""},
    // 3406 eHeadingMethodE
    {"                              P1                P2             Volume\n         Cycle#               [P]               [P]             [V]\n     ---------------       --------          --------         --------",
     "",
     "",
     "",
     ""},
    // 3407 eAverageVolumeLabel
    {"Average Volume:", "", "", "", ""},
    // 3408 eAverageDensityLabel
    {"Average Density:", "", "", "", ""},
    // 3409 eAverageSpecificGravityLabel
    {"Average Specific Gravity:", "", "", "", ""},
    // 3410 eStandardDeviationLabel
    {"Standard Deviation:", "", "", "", ""},
    // 3411 eResinVolumeLabel
    {"Resin Volume:", "", "", "", ""},
    // 3412 eResinVolumePercentageLabel
    {"Resin Volume Percentage:", "", "", "", ""},
    // 3413 eOpenCellVolumeLabel
    {"Open Cell Volume:", "", "", "", ""},
    // 3414 eOpenCellPercentageLabel
    {"Open Cell Percentage:", "", "", "", ""},
    // 3415 eOpenCellPercentLabel
    {"Open Cell %:", "", "", "", ""},
    // 3416 eResinClosedCellVolumeLabel
    {"Resin + Closed Cell Volume:", "", "", "", ""},
    // 3417 eResinClosedCellPercentageLabel
    {"Resin + Closed Cell Percentage:", "", "", "", ""},
    // 3418 eAnalysisPriorToRecutting
    {"Analysis Prior to Recutting", "", "", "", ""},
    // 3419 eRepeatAnalysisAfterRecutting
    {"Repeat Analysis After Recutting", "", "", "", ""},
    // 3420 eAvgVolumeChangePerUnitIncrease
    {"Avg. Vol. Change per Unit Increase of ", "", "", "", ""},
    // 3421 ePercentChangeToGeometricVolumeLabel
    {"% Change Compared to Geometric Volume:", "", "", "", ""},
    // 3422 eLowerP1
    {"(lower P1)", "", "", "", ""},
    // 3423 eHigherP1
    {"(higher P1)", "", "", "", ""},
    // 3424 eVolumeChangePhases1And3Label
    {"Change in Volume Between Phases 1 and 3:", "", "", "", ""},
    // 3425 ePercentGeoVolumeChangePhases1And3Label
    {"% Change in Geo. Volume Between Phases 1 and 3:", "", "", "", ""},
    // 3426 eResinVolumeOfGeoVolumeLabel
    {"Resin Volume as Percentage of Geo. Volume:", "", "", "", ""},
    // 3500 eCalibrationReport
    {"Calibration Report", "", "", "", ""},
    // 3501 eReportCalibration
    {"Calibration", "", "", "", ""},
    // 3502 eZeroCellVolumeReport
    {"Zero Cell Volume Report", "", "", "", ""},
    // 3503 eVolumeOfCalibrationStandardLabel
    {"Volume of Calibration Standard:", "", "", "", ""},
    // 3504 eChamberInsertLabel
    {"Chamber Insert:", "", "", "", ""},
    // 3505 eHeadingZeroCellVolume
    {"                               Cell\n                              Volume          Deviation\n              Cycle#           cm3               cm3\n              ------         --------         ---------",
     "",
     "",
     "",
     ""},
    // 3506 eHeadingCalibration
    {"                   Cell                        Expansion\n                  Volume      Deviation         Volume       Deviation\n    Cycle#         cm3           cm3              cm3           cm3\n    ------       --------     ---------        ---------     ---------",
     "",
     "",
     "",
     ""},
    // 3507 eAverageCellVolumeLabel
    {"Average Cell Volume:", "", "", "", ""},
    // 3508 eAverageExpansionVolumeLabel
    {"Average Expansion Volume:", "", "", "", ""},
    // 3509 eAverageOffsetLabel
    {"Average Offset:", "", "", "", ""},
    // 3510 eAverageScaleFactorLabel
    {"Average Scale Factor:", "", "", "", ""},
    // 3600 eTransmittingPleaseWait
    {"Transmitting,\nplease wait",
     "Ubertragung L\xE4" "uft,\nbitte warten",
     "En transmission\npriere d'attendre",
     "Transmitiendo\nfavor esperar",
     "Trasm. dati in corso\nattendere prego"},
    // 3601 eSendingLine
    {"Sending line", "", "", "", ""},
    // 3700 eErrSystem
    {"SYS_ERR:", "SY_FLR:", "ERR_SYS:", "ERR_SYS:", "ERR_EST:"},
    // 3701 eErrHardware
    {"HW_ERR:", "HW_FLR", "ERR_HW:", "ERR_HW:", "ERR_HW:"},
    // 3702 eErrUser
    {"USR_ERR:", "EIN_FLR:", "ERR_UTI:", "ERR_ICU:", "ERR_OPER:"},
    // 3703 eErrManual
    {"MAN_ERR:", "MAN_FLR:", "ERR_MAN:", "ERR_MAN:", "ERR_MAN:"},
    // 3704 eErrData
    {"DTA_ERR:", "DAT_FLR:", "ERR_DON:", "ERR_DTA:", "ERR_DAT:"},
    // 3705 eWrnData
    {"DTA_WRN:", "DAT_WRN:", "ATT_DON:", "ATN_DAT:", "ERR_SCRITT:"},
    // 3706 eErrPrint
    {"PRT_ERR:", "DRU_FLR:", "ERR_IMPR:", "ERR_IMP:", "ERR_ST:"},
    // 3707 eErrTransmit
    {"TRN_ERR:", "TRA_FLR:", "ERR_TRAN:", "ERR_TRN:", "ERR_TR:"},
    // 3708 eErrAnalysis
    {"ANLSERR:", "MESSFLR:", "ERRANLS:", "ERRANLS:", "ERR_ANAL:"},
    // 3709 eErrCalibration1
    {"CAL1ERR:", "KAL1FLR:", "ERRCAL1:", "ERRCAL1:", "ERR_CAL1:"},
    // 3710 eErrCalibration2
    {"CAL2ERR:", "KAL2FLR:", "ERRCAL2:", "ERRCAL2:", "ERR_CAL2:"},
    // 3711 eErrZero
    {"ZEROERR:", "ZEROFLR:", "ERRZERO:", "ERRCERO:", "ERR_AZZ:"},
    // 3712 eErrCalibration
    {"CAL_ERR:", "KAL_FLR:", "ERR_CAL:", "ERR_CAL:", "ERR_CAL:"},
    // 3800 ePressureOverrange
    {"\nPressure overrange", "", "", "", ""},
    // 3801 eTemperatureOverrange
    {"\nTemp. overrange", "", "", "", ""},
    // 3802 ePowerFail
    {" Power Fail", "", "", "", ""},
    // 3803 eValveFailure
    {"Valve failure", "", "", "", ""},
    // 3804 eAddUnitSN
    {"Add unit SN ", "", "", "", ""},
    // 3805 eCalibrationCouldNotBeRead
    {" Calibration\ncould not be read", "", "", "", ""},
    // 3900 eEnterToRetry
    {"[ENTER] to retry.", "", "", "", ""},
    // 3901 eEnterToStart
    {"[ENTER] to start.", "", "", "", ""},
    // 3902 eEnterToCancelAutomatic
    {"[ENTER] to cancel\nautomatic operation.", "", "", "", ""},
    // 3903 eEscapeToCancel
    {"[ESCAPE] to cancel.", "", "", "", ""},
    // 3904 eInsertCalStd
    {"Insert Cal Std.", "", "", "", ""},
    // 3905 eCutSample
    {"Cut sample.", "", "", "", ""},
    // 3906 eAutomaticOperationCanceled
    {"Automatic operation\nhas been canceled", "", "", "", ""},
    // 3907 eStartLabel
    {"Start:", "", "", "", ""},
    // 3908 eEndLabel
    {"End:", "", "", "", ""},
    // 4000 eOutOfRange
    {"Out of range", "", "", "", ""},
    // 4001 eInvalidDate
    {"Invalid Date", "", "", "", ""},
    // 4002 eInvalidTime
    {"Invalid Time", "", "", "", ""},
    // 4003 eCyclesMustBeAtLeast5
    {" Number of\ncycles must be >= 5",
     " Minimal\n5 Messungen",
     " Nombre de\nprocs doit etre >= 5",
     " Numero de\nproc debe ser >= 5  ",
     " Num. di\nprove deve essere>=5"},
    // 4004 eOverrange
    {" Overrange", "", "", "", ""},
    // 4005 eUnderrange
    {" Underrange", "", "", "", ""},
    // 4006 eScaleFromNominal
    {" Scale > 20%\nfrom nominal", "", "", "", ""},
    // 4007 eTemperatureCalibrationFailed
    {" Temperature\ncalibration failed", "", "", "", ""},
    // 4008 eFillFailure
    {"Fill failure", "", "", "", ""},
    // 4009 eEqFailure
    {" Eq failure", "", "", "", ""},
    // 4010 eCompleted
    {"completed", "", "", "", ""},
    // 4011 eNoDataToCompute
    {"\nNo data to compute", "", "", "", ""},
    // 4012 eVolumeBelow10PercentFullScale
    {" Volume <\n10% of full-scale", "", "", "", ""},
    // 4013 eCalStdBelow10PercentFullScale
    {" Cal Std <\n10% of full-scale", "", "", "", ""},
    // 4014 eOnly1CycleStdDevNotComputed
    {"Only 1 cycle\nstd dev not computed", "", "", "", ""},
    // 4015 eNoDataToReview
    {"\nNo data to review", "", "", "", ""},
    // 4016 eChamberVolumesMustBePositive
    {" Chamber\nvolumes must be > 0", "", "", "", ""},
    // 4100 ePrinterPort
    {"Printer port", "", "", "", ""},
    // 4101 eTransmissionPort
    {"Transmission port", "", "", "", ""},
    // 4102 eNotResponding
    {"not responding", "", "", "", ""},
    // 4103 eWaitingForXon
    {"waiting for Xon", "", "", "", ""},
    // 4104 eTimeoutFailedToRespond
    {" Timeout,\nfailed to respond", "", "", "", ""},
    // 4105 eQueueFullPrintCancelled
    {" Queue full\nPrint cancelled", "", "", "", ""},
    // 4106 eQueueFullTransCancelled
    {" Queue full\nTrans. cancelled", "", "", "", ""},
    // 4107 eNoPrinterDriversFound
    {" No printer\ndrivers found", "", "", "", ""},
    // 4108 ePrinterDriverNotFound
    {" Printer\ndriver not found", "", "", "", ""},
    // 4200 eMethodStandard
    {"Standard", "", "", "", ""},
    // 4201 eMethodA
    {"A", "", "", "", ""},
    // 4202 eMethodB
    {"B", "", "", "", ""},
    // 4203 eMethodC
    {"C", "", "", "", ""},
    // 4204 eMethodD
    {"D", "", "", "", ""},
    // 4205 eMethodE
    {"E", "", "", "", ""},
    // 4300 eVolumeCompute
    {"Compute", "", "", "", ""},
    // 4301 eVolumeUserComputed
    {"User-Computed", "", "", "", ""},
    // 4400 eShapeCube
    {"Cube", "", "", "", ""},
    // 4401 eShapeCylinder
    {"Cylinder", "", "", "", ""},
    // 4402 eShapeRectangularSolid
    {"Rectangular solid", "", "", "", ""},
    // 4403 eShapeSetAtRunTime
    {"Set at run time", "", "", "", ""},
    // 4500 eMeasureChordLength
    {"Chord length", "", "", "", ""},
    // 4501 eMeasureCellDiameter
    {"Cell diameter", "", "", "", ""},
    // 4502 eEdgeLengthLabel
    {"Edge Length:", "", "", "", ""},
    // 4503 eChordLengthLabel
    {"Chord Length:", "", "", "", ""},
    // 4504 eCellDiameterLabel
    {"Cell Diameter:", "", "", "", ""},
    // 4505 eCylinderDiameterLabel
    {"Cylinder Diameter:", "", "", "", ""},
    // 4506 eCylinderHeightLabel
    {"Cylinder Height:", "", "", "", ""},
    // 4507 eLongestEdgeLabel
    {"Longest Edge:", "", "", "", ""},
    // 4508 eShortestEdgeLabel
    {"Shortest Edge:", "", "", "", ""},
    // 4509 eRemainingEdgeLabel
    {"Remaining Edge:", "", "", "", ""},
    // 4510 eNumberOfPiecesLabel
    {"Number of Pieces:", "", "", "", ""},
    // 4511 eNumberOfSkinsLabel
    {"Number of Skins:", "", "", "", ""},
    // 4512 eNumberLargeSkinsLabel
    {"Number Large Skins:", "", "", "", ""},
    // 4513 eNumberSmallSkinsLabel
    {"Number Small Skins:", "", "", "", ""},
    // 4514 eRemainingSkinsLabel
    {"Remaining Skins:", "", "", "", ""},
    // 4515 eGeometricVolumeLabel
    {"Geometric Volume:", "", "", "", ""},
    // 4516 eActiveAreaLabel
    {"Active Area:", "", "", "", ""},
    // 4517 eInitialPressureLabel
    {"Initial Pressure:", "", "", "", ""},
    // 4518 ePressureIncrementLabel
    {"Pressure Increment:", "", "", "", ""},
    // 4519 eFinalPressureLabel
    {"Final Pressure:", "", "", "", ""},
    // 4520 eLowPressureLabel
    {"Low Pressure:", "", "", "", ""},
    // 4521 eFracturePressureLabel
    {"Fracture Pressure:", "", "", "", ""},
    // 4600 eNoEMailAddressSpecified
    {" No e-mail\naddress specified", "", "", "", ""},
    // 4601 eNoEMailServerSpecified
    {" No e-mail\nserver specified", "", "", "", ""},
    // 4602 eErrorSendingEMail
    {" Error\nsending e-mail", "", "", "", ""},
    // 4700 eResetToFactoryDefaults
    {"Reset to factory\ndefaults",
     "Ruecksetzen auf\nWerkeinstellungen",
     "Reset param\xE8" "tres",
     "Reajustar\na valores de fabrica",
     "Reimpostazione dei\nvalori di default"},
    // 4701 eRemoteOperation
    {"  Remote Operation", "", "", "", ""},
};

}  // namespace NNamedValues
