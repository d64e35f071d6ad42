// The texts of the named values, one row per id in id order. ISO 8859-1: a hex escape ends its
// literal so that a following letter is not read as a further hex digit.
#include "foundation/named_values.h"

namespace NNamedValues {

// Rows are found by position alone; the id comments are for the reader. The enumerator expects 100
// in row 3 and 200 in row 20, so a new row must go at the end of its group, together with the
// raised group end and ciValueCount. A row too many does not compile, but a missing one does: the
// later texts then shift by one id and the last row holds null pointers, which String would read
// through. The included header declares the array extern; without that a const array would be
// private to this source.
const char* const a_szString[ciValueCount][ciLanguageCount] = {
    // 0 eNo
    {"No", "Nein", "Non", "No", "No"},
    // 1 eYes
    {"Yes", "Ja", "Oui", "Si", "Si"},
    // 2 eEmpty
    {"", "", "", "", ""},
    // 100 eTemperature
    {"Temperature", "Temperatur", "Temp\xE9" "rature", "Temperatura", "Temperatura"},
    // 101 ePressure
    {"Pressure", "Druck", "Pression", "Presi\xF3" "n", "Pressione"},
    // 102 eVolume
    {"Volume", "Volumen", "Volume", "Volumen", "Volume"},
    // 103 eDensity
    {"Density", "Dichte", "Densit\xE9", "Densidad", "Densit\xE0"},
    // 104 eSpecificGravity
    {"Specific Gravity", "", "", "", ""},
    // 105 eTemperatureLabel
    {"Temperature:", "Temperatur:", "Temp\xE9" "rature:", "Temperatura:", "Temperatura:"},
    // 106 ePressureLabel
    {"Pressure:", "Druck:", "Pression:", "Presi\xF3" "n:", "Pressione:"},
    // 107 eVolumeLabel
    {"Volume:", "Volumen:", "Volume:", "Volumen:", "Volume:"},
    // 108 eDensityLabel
    {"Density:", "Dichte:", "Densit\xE9" ":", "Densidad:", "Densit\xE0" ":"},
    // 109 eVolumeEntry
    {"Volume", "Volumen", "Volume", "Volumen", "Volume"},
    // 110 eTemperatureEntry
    {"Temperature", "Temperatur", "Temp\xE9" "rature", "Temperatura", "Temperatura"},
    // 111 ePressureEntry
    {"Pressure", "Druck", "Pression", "Presi\xF3" "n", "Pressione"},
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
    {"Avg Den", "MW Dichte", "Dens. moy.", "Dens. prom.", "Dens. media"},
    // 207 eShortAvgSpecificGravity
    {"Avg SG", "", "", "", ""},
    // 208 eShortAvgVolume
    {"Avg Vol", "MW Vol.", "Vol. moy.", "Vol. prom.", "Vol. medio"},
    // 209 eShortCellVolume
    {"Cell Vol", "Zellvol.", "Vol. cell.", "Vol. celda", "Vol. cella"},
    // 210 eShortExpansionVolume
    {"Exp Vol", "Exp.-Vol.", "Vol. exp.", "Vol. exp.", "Vol. esp."},
    // 211 eShortStdDev
    {"Std Dev", "Std.-Abw.", "\xC9" "cart type", "Desv. est.", "Dev. std."},
    // 300 eWhichChamberQuery
    {"Which chamber?",
     "Welche Kammer?",
     "Quelle chambre?",
     "\xBF" "Qu\xE9" " c\xE1" "mara?",
     "Quale camera?"},
    // 301 eZeroTypeQuery
    {"Zero Type?",
     "Nullabgleichsart?",
     "Type de z\xE9" "ro?",
     "\xBF" "Tipo de cero?",
     "Tipo di azzeramento?"},
    // 302 eCalibrationTypeQuery
    {"Calibration Type?",
     "Kalibrierart?",
     "Type d'\xE9" "talonnage?",
     "\xBF" "Tipo calibraci\xF3" "n?",
     "Tipo calibrazione?"},
    // 303 eSmallCellInsertNone
    {"None", "Keiner", "Aucun", "Ninguno", "Nessuno"},
    // 304 eSmallCellInsert0_1
    {"0.1 cm3", "", "", "", ""},
    // 305 eMediumCellInsertNone
    {"None", "Keiner", "Aucun", "Ninguno", "Nessuno"},
    // 306 eMediumCellInsert3_5
    {"3.5 cm3", "", "", "", ""},
    // 307 eMediumCellInsert1_0
    {"1.0 cm3", "", "", "", ""},
    // 308 eLargeCellInsertNone
    {"None", "Keiner", "Aucun", "Ninguno", "Nessuno"},
    // 309 eLargeCellInsert35
    {"35 cm3", "", "", "", ""},
    // 310 eLargeCellInsert10
    {"10 cm3", "", "", "", ""},
    // 311 eZeroTypeNone
    {"None", "Keine", "Aucun", "Ninguno", "Nessuno"},
    // 312 eZeroTypeLarge
    {"Large", "", "", "", ""},
    // 313 eZeroTypeSmall
    {"Small", "", "", "", ""},
    // 314 eCalibrationTypeCellVolume
    {"Cell volume", "Zellvolumen", "Volume de cellule", "Volumen de celda", "Volume cella"},
    // 315 eCalibrationTypeExpansionVolume
    {"Expansion volume",
     "Expansionsvolumen",
     "Volume d'expansion",
     "Volumen de expansi\xF3" "n",
     "Volume di espansione"},
    // 400 eEndByEquilibrate
    {"Equilibrate", "Druckausgleich", "\xC9" "quilibrage", "Equilibrio", "Equilibrio"},
    // 401 eEndByFixedInterval
    {"Fixed interval", "Festes Intervall", "Intervalle fixe", "Intervalo fijo", "Intervallo fisso"},
    // 500 eFormatSingleColumn
    {"Single Column", "Einzelspalte", "Colonne unique", "Columna \xFA" "nica", "Colonna singola"},
    // 501 eFormatSpreadsheet
    {"Spreadsheet ", "Tabelle ", "Tableur ", "Hoja de c\xE1" "lculo ", "Foglio di calcolo "},
    // 600 eAddressDHCP
    {"DHCP", "", "", "", ""},
    // 601 eAddressSpecify
    {"Specify", "Angeben", "Sp\xE9" "cifier", "Especificar", "Specificare"},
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
    {"None", "Keine", "Aucune", "Ninguna", "Nessuna"},
    // 705 eParityOdd
    {"Odd", "Ungerade", "Impaire", "Impar", "Dispari"},
    // 706 eParityEven
    {"Even", "Gerade", "Paire", "Par", "Pari"},
    // 707 eXonXoffDisabled
    {"Disabled", "Aus", "D\xE9" "sactiv\xE9", "Desactivado", "Disattivato"},
    // 708 eXonXoffEnabled
    {"Enabled", "Ein", "Activ\xE9", "Activado", "Attivato"},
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
    {"Reload", "Neu laden", "Recharger", "Recargar", "Ricarica"},
    // 1001 eIdleManual
    {"Manual", "Manuell", "Manuel", "Manual", "Manuale"},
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
    {"Analyze", "Analyse", "Analyse", "Analizar", "Analisi"},
    // 1201 eCalibrateTemperature
    {"Calibrate Temp.",
     "Temp. kalibrieren",
     "\xC9" "talonner temp.",
     "Calibrar temp.",
     "Calibra temp."},
    // 1202 eCalibratePressure
    {"Calibrate Pressure",
     "Druck kalibrieren",
     "\xC9" "talonner pression",
     "Calibrar presi\xF3" "n",
     "Calibra pressione"},
    // 1203 eCalibrateVolume
    {"Calibrate Volume",
     "Volumen kalibrieren",
     "\xC9" "talonner volume",
     "Calibrar volumen",
     "Calibra volume"},
    // 1204 eZeroVolume
    {"Zero Volume",
     "Volumen-Nullabgleich",
     "Mise \xE0" " z\xE9" "ro volume",
     "Cero de volumen",
     "Azzeramento volume"},
    // 1205 eZeroPressure
    {"Zero Pressure",
     "Druck-Nullabgleich",
     "Mise \xE0" " z\xE9" "ro pression",
     "Cero de presi\xF3" "n",
     "Azzeram. pressione"},
    // 1300 ePhaseInitialization
    {"Initialization",
     "Initialisierung",
     "Initialisation",
     "Inicializaci\xF3" "n",
     "Inizializzazione"},
    // 1301 ePhasePurge
    {"Purg", "Sp\xFC" "l", "Purg", "Purg", "Spur"},
    // 1302 ePhaseCycle
    {"Cycl", "Zykl", "Cycl", "Cicl", "Cicl"},
    // 1303 ePhaseTermination
    {"Term", "Ende", "Fin", "Fin", "Fine"},
    // 1304 ePhaseZero
    {"Zero", "Zero", "Zero", "Cero", "Zero"},
    // 1400 eActionFill
    {"fill", "F\xFC" "ll", "rempl", "llenar", "press."},
    // 1401 eActionWait
    {"wait", "Warte", "delai", "espere", "attesa"},
    // 1402 eActionEquilibrate
    {"equil", "Angl.", "en eq", "equil", "equil."},
    // 1403 eActionEquilibrateP1
    {"equil", "Angl.", "en eq", "equil", "equil."},
    // 1404 eActionEquilibrateP2
    {"equil", "Angl.", "en eq", "equil", "equil."},
    // 1405 eActionReports
    {"Reports", "Berichte", "Rapports", "Reportes", "Reports"},
    // 1500 eSetupTypeQuery
    {"Set-up Type?",
     "Art der Einstellung?",
     "Type de r\xE9" "glage?",
     "\xBF" "Tipo de config.?",
     "Tipo impostazione?"},
    // 1501 eSetupAnalysisParameters
    {"Analysis Parameters",
     "Analyseparameter",
     "Param\xE8" "tres d'analyse",
     "Par\xE1" "metros an\xE1" "lisis",
     "Parametri di analisi"},
    // 1502 eSetupReportOptions
    {"Report Options",
     "Berichtsoptionen",
     "Options de rapport",
     "Opciones de reporte",
     "Opzioni report"},
    // 1503 eSetupCalibrationData
    {"Calibration Data",
     "Kalibrierdaten",
     "Donn\xE9" "es d'\xE9" "talonnage",
     "Datos de calibraci\xF3" "n",
     "Dati di calibrazione"},
    // 1504 eSetupCommunications
    {"Communications", "Kommunikation", "Communications", "Comunicaciones", "Comunicazioni"},
    // 1505 eSetupUnitTypes
    {"Unit Types", "Einheiten", "Unit\xE9" "s", "Unidades", "Unit\xE0" " di misura"},
    // 1600 eAnalysisMethodQuery
    {"Analysis Method?",
     "Analysemethode?",
     "M\xE9" "thode d'analyse?",
     "\xBF" "M\xE9" "todo de an\xE1" "lisis?",
     "Metodo di analisi?"},
    // 1601 eResinDensityLabel
    {"Resin Density:",
     "Harzdichte:",
     "Densit\xE9" " de r\xE9" "sine:",
     "Densidad de resina:",
     "Densit\xE0" " resina:"},
    // 1602 eComputeVolumeQuery
    {"Compute volume?",
     "Volumen berechnen?",
     "Calculer le volume?",
     "\xBF" "Calcular volumen?",
     "Calcola volume?"},
    // 1603 eShapeTypeQuery
    {"Shape type?", "Probenform?", "Type de forme?", "\xBF" "Tipo de forma?", "Tipo di forma?"},
    // 1604 eMeasureCellByQuery
    {"Measure cell by?",
     "Zellmessung \xFC" "ber?",
     "Mesure cellule par?",
     "\xBF" "Medir celda por?",
     "Misura cella per?"},
    // 1605 eNumberOfPurgesLabel
    {"Number of Purges:",
     "Anzahl Sp\xFC" "lungen:",
     "Nombre de purges:",
     "N\xFA" "mero de purgas:",
     "Numero di spurghi:"},
    // 1606 ePurgeFillPressureLabel
    {"Purge Fill Pressure:",
     "F\xFC" "lldruck Sp\xFC" "lung:",
     "Pression de purge:",
     "Presi\xF3" "n de purga:",
     "Pressione di spurgo:"},
    // 1607 eNumberOfCyclesLabel
    {"Number of Cycles:",
     "Anzahl Zyklen:",
     "Nombre de cycles:",
     "N\xFA" "mero de ciclos:",
     "Numero di cicli:"},
    // 1608 eCycleFillPressureLabel
    {"Cycle Fill Pressure:",
     "F\xFC" "lldruck Zyklus:",
     "Pression de cycle:",
     "Presi\xF3" "n de ciclo:",
     "Pressione di ciclo:"},
    // 1609 eP1P2EndByQuery
    {"P1, P2 end by?",
     "Ende P1, P2 durch?",
     "Fin P1, P2 par?",
     "\xBF" "Fin P1, P2 por?",
     "Fine P1, P2 per?"},
    // 1610 eEquilibrationRateLabel
    {"Equilibration Rate:",
     "Druckausgleichsrate:",
     "Taux d'\xE9" "quilibrage:",
     "Tasa de equilibrio:",
     "Tasso di equilibrio:"},
    // 1611 eIntervalTimeLabel
    {"Interval time:",
     "Intervallzeit:",
     "Dur\xE9" "e d'intervalle:",
     "Tiempo de intervalo:",
     "Durata intervallo:"},
    // 1612 eUseRunPrecisionQuery
    {"Use Run Precision?",
     "Pr\xE4" "zision nutzen?",
     "Utiliser pr\xE9" "cision?",
     "\xBF" "Usar precisi\xF3" "n?",
     "Usa precisione?"},
    // 1613 ePercentFullScaleLabel
    {"Percent Full-Scale:",
     "% vom Endwert:",
     "% pleine \xE9" "chelle:",
     "% fondo de escala:",
     "% fondo scala:"},
    // 1700 eAnalysisDisplayModeQuery
    {"Anls Display Mode?",
     "Anzeigemodus?",
     "Mode d'affichage?",
     "\xBF" "Modo de pantalla?",
     "Modo visualizz.?"},
    // 1701 eRequestSampleIDQuery
    {"Request Sample ID?",
     "Proben-ID abfragen?",
     "Demander ID \xE9" "ch.?",
     "\xBF" "Pedir ID muestra?",
     "Chiedi ID campione?"},
    // 1702 eRequestDescriptionQuery
    {"Request Description?",
     "Beschreibung abfr.?",
     "Demander descr.?",
     "\xBF" "Pedir descripci\xF3" "n?",
     "Chiedi descrizione?"},
    // 1703 ePrintReportQuery
    {"Print Report?",
     "Bericht drucken?",
     "Imprimer rapport?",
     "\xBF" "Imprimir reporte?",
     "Stampa report?"},
    // 1704 eTransmitReportQuery
    {"Transmit Report?",
     "Bericht senden?",
     "Transmettre rapport?",
     "\xBF" "Transmitir reporte?",
     "Trasmetti report?"},
    // 1705 eEMailReportQuery
    {"E-mail Report?",
     "Bericht mailen?",
     "Rapport par e-mail?",
     "\xBF" "Reporte por e-mail?",
     "Report via e-mail?"},
    // 1706 ePrinterQuery
    {"Printer?", "Drucker?", "Imprimante?", "\xBF" "Impresora?", "Stampante?"},
    // 1707 eTransmissionFormatQuery
    {"Transmission Format?",
     "\xDC" "bertragungsformat?",
     "Format transmission?",
     "\xBF" "Formato de transm.?",
     "Formato trasmiss.?"},
    // 1708 eRequestInsertQuery
    {"Request Insert?",
     "Einsatz abfragen?",
     "Demander insert?",
     "\xBF" "Pedir inserto?",
     "Chiedi inserto?"},
    // 1709 eRequestCupMassQuery
    {"Request Cup Mass?", "", "", "", ""},
    // 1800 eChamberInsertQuery
    {"Chamber Insert?",
     "Kammereinsatz?",
     "Insert de chambre?",
     "\xBF" "Inserto de c\xE1" "mara?",
     "Inserto camera?"},
    // 1801 eCellVolumeLabel
    {"Cell Volume:", "Zellvolumen:", "Volume de cellule:", "Volumen de celda:", "Volume cella:"},
    // 1802 eExpansionVolumeLabel
    {"Expansion Volume:",
     "Expansionsvolumen:",
     "Volume d'expansion:",
     "Volumen expansi\xF3" "n:",
     "Volume espansione:"},
    // 1900 eIPAddressQuery
    {"IP Address?", "IP-Adresse?", "Adresse IP?", "\xBF" "Direcci\xF3" "n IP?", "Indirizzo IP?"},
    // 1901 eIPAddressLabel
    {"IP Address:", "IP-Adresse:", "Adresse IP:", "Direcci\xF3" "n IP:", "Indirizzo IP:"},
    // 1902 eSubnetMaskLabel
    {"Subnet Mask:",
     "Subnetzmaske:",
     "Masque r\xE9" "seau:",
     "M\xE1" "scara de subred:",
     "Maschera sottorete:"},
    // 1903 eGatewayLabel
    {"Gateway:", "Gateway:", "Passerelle:", "Puerta de enlace:", "Gateway:"},
    // 1904 eRequestingAddress
    {"Requesting address",
     "Adressanforderung",
     "Demande d'adresse",
     "Pidiendo direcci\xF3" "n",
     "Richiesta indirizzo"},
    // 1905 eAssignedAddressLabel
    {"Assigned Address:",
     "Zugewiesene Adresse:",
     "Adresse attribu\xE9" "e:",
     "Direcci\xF3" "n asignada:",
     "Indirizzo assegnato:"},
    // 1906 eEMailAddressLabel
    {"E-mail Address:",
     "E-Mail-Adresse:",
     "Adresse e-mail:",
     "Direcci\xF3" "n e-mail:",
     "Indirizzo e-mail:"},
    // 1907 eEMailServerLabel
    {"E-mail Server:", "E-Mail-Server:", "Serveur e-mail:", "Servidor e-mail:", "Server e-mail:"},
    // 1908 eBaudRateQuery
    {"Baud Rate?",
     "Baudrate?",
     "Vitesse (baud)?",
     "\xBF" "Velocidad baudios?",
     "Velocit\xE0" " baud?"},
    // 1909 eDataBitsQuery
    {"Data Bits?", "Datenbits?", "Bits de donn\xE9" "es?", "\xBF" "Bits de datos?", "Bit di dati?"},
    // 1910 eStopBitsQuery
    {"Stop Bits?", "Stoppbits?", "Bits d'arr\xEA" "t?", "\xBF" "Bits de parada?", "Bit di stop?"},
    // 1911 eParityQuery
    {"Parity?", "Parit\xE4" "t?", "Parit\xE9" "?", "\xBF" "Paridad?", "Parit\xE0" "?"},
    // 1912 eXonXoffProtocolQuery
    {"Xon/Xoff Protocol?",
     "Xon/Xoff-Protokoll?",
     "Protocole Xon/Xoff?",
     "\xBF" "Protocolo Xon/Xoff?",
     "Protocollo Xon/Xoff?"},
    // 2000 ePressureUnitsQuery
    {"Pressure Units?",
     "Druckeinheit?",
     "Unit\xE9" " de pression?",
     "\xBF" "Unidad de presi\xF3" "n?",
     "Unit\xE0" " di pressione?"},
    // 2001 eSampleSizeUnitsQuery
    {"Sample size units?",
     "Einheit Probengr\xF6" "\xDF" "e?",
     "Unit\xE9" " taille \xE9" "ch.?",
     "\xBF" "Unidad de tama\xF1" "o?",
     "Unit\xE0" " dim. campione?"},
    // 2002 eLanguageQuery
    {"Language?", "Sprache?", "Langue?", "\xBF" "Idioma?", "Lingua?"},
    // 2003 eDateLabel
    {"Date (DD/MM/YY):",
     "Datum (TT/MM/JJ):",
     "Date (JJ/MM/AA):",
     "Fecha (DD/MM/AA):",
     "Data (GG/MM/AA):"},
    // 2004 eTimeLabel
    {"Time (HH:MM:SS):",
     "Zeit (HH:MM:SS):",
     "Heure (HH:MM:SS):",
     "Hora (HH:MM:SS):",
     "Ora (HH:MM:SS):"},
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
    {"Queuing print job",
     "Druck eingereiht",
     "Impression en file",
     "Encolando impresi\xF3" "n",
     "Stampa in coda"},
    // 3301 eQueuingTransmission
    {"Queuing transmission",
     "\xDC" "bertr. eingereiht",
     "Transm. en file",
     "Encolando transmis.",
     "Trasmissione in coda"},
    // 3302 eNoCollectedDataToReport
    {"No collected data to report, or all cycles excluded.",
     "Keine auswertbaren Daten oder keine Messung angew\xE4" "hlt.",
     "Pas de donnees a rapporter, ou tous processus sont exclus.",
     "No datos recibidos para reportar; o procedimientos son excluidos.",
     "Non sono stati acquisiti dati da stampare,\no tutte le misure sono state scartate."},
    // 3303 eReportPage
    {"Page", "Seite", "Page", "P\xE1" "gina", "Pagina"},
    // 3304 eVersionQuorvel
    {"QuorvelII 8537 V2.01", "", "", "", ""},
    // 3305 eVersionBrintok
    {"BrintokII 8537 V2.01", "", "", "", ""},
    // 3306 eSerialNumberLabel
    {"Serial Number:",
     "Seriennummer:",
     "Num\xE9" "ro de s\xE9" "rie:",
     "N\xFA" "mero de serie:",
     "Numero di serie:"},
    // 3307 eReportAnalysis
    {"Analysis", "Analyse", "Analyse", "An\xE1" "lisis", "Analisi"},
    // 3308 eDensityAndVolumeReport
    {"Density and Volume Report",
     "Dichte/Volumen-Bericht",
     "Rapport densit\xE9" " et volume",
     "Reporte densidad/volumen",
     "Report densit\xE0" " e volume"},
    // 3309 eSpecificGravityAndVolumeReport
    {"Specific Gravity and Volume Report", "", "", "", ""},
    // 3310 eCorrectedVolumeReport
    {"Corrected Volume Report",
     "Bericht korr. Volumen",
     "Rapport volume corrig\xE9",
     "Reporte volumen correg.",
     "Report volume corretto"},
    // 3311 eMethodAReport
    {"Method \"A\"; Computed Cut Cells Correction",
     "Methode \"A\"; ber. Korr. Schnittzellen",
     "M\xE9" "thode \"A\"; corr. calcul\xE9" "e cell. coup\xE9" "es",
     "M\xE9" "todo \"A\"; corr. calc. celdas cortadas",
     "Metodo \"A\"; correz. calc. celle tagliate"},
    // 3312 eMethodBReport
    {"Method \"B\"; Recutting of Sample",
     "Methode \"B\"; Nachschneiden",
     "M\xE9" "thode \"B\"; recoupe \xE9" "chant.",
     "M\xE9" "todo \"B\"; recorte de muestra",
     "Metodo \"B\"; ritaglio campione"},
    // 3313 eMethodCReport
    {"Method \"C\"; No Correction for Cut Cells",
     "Methode \"C\"; keine Korr. Schnittzellen",
     "M\xE9" "thode \"C\"; sans corr. cell. coup\xE9" "es",
     "M\xE9" "todo \"C\"; sin corr. celdas cortadas",
     "Metodo \"C\"; no correz. celle tagliate"},
    // 3314 eMethodDReport
    {"Method \"D\"; Compressibility Test",
     "Methode \"D\"; Kompressionstest",
     "M\xE9" "thode \"D\"; essai compression",
     "M\xE9" "todo \"D\"; test compresibilidad",
     "Metodo \"D\"; test comprimibilit\xE0"},
    // 3315 eMethodEReport
    {"Method \"E\"; Cell Fracture Test",
     "Methode \"E\"; Zellbruchtest",
     "M\xE9" "thode \"E\"; rupture cellules",
     "M\xE9" "todo \"E\"; test rotura celdas",
     "Metodo \"E\"; test rottura celle"},
    // 3316 eDescriptionLine1Label
    {"Description Line 1:",
     "Beschreibung 1:",
     "Description ligne 1:",
     "Descripci\xF3" "n l\xED" "nea 1:",
     "Descrizione riga 1:"},
    // 3317 eDescriptionLine2Label
    {"Description Line 2:",
     "Beschreibung 2:",
     "Description ligne 2:",
     "Descripci\xF3" "n l\xED" "nea 2:",
     "Descrizione riga 2:"},
    // 3318 eSampleIDLabel
    {"Sample ID:", "Proben-ID:", "ID \xE9" "chantillon:", "ID de muestra:", "ID campione:"},
    // 3319 eStartedLabel
    {"Started:", "Gestartet:", "D\xE9" "but:", "Iniciado:", "Iniziato:"},
    // 3320 eSampleMassLabel
    {"Sample Mass:",
     "Probenmasse:",
     "Masse d'\xE9" "chantillon:",
     "Masa de muestra:",
     "Massa campione:"},
    // 3321 eCompletedLabel
    {"Completed:", "Beendet:", "Termin\xE9" ":", "Terminado:", "Terminato:"},
    // 3322 eVolumeOfCalStdLabel
    {"Volume of Cal Std:",
     "Volumen Kal.-Std.:",
     "Volume de l'\xE9" "talon:",
     "Volumen est\xE1" "ndar:",
     "Volume std. cal.:"},
    // 3323 eCupMassLabel
    {"Cup Mass:", "", "", "", ""},
    // 3400 eHeadingDensity
    {"            Volume    Deviation   Density   Deviation   Elapsed  Temperature\n"
      "   Cycle#     cm3        cm3       g/cm3      g/cm3      Time        \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volumen   Abweichung  Dichte    Abweichung  Verstr.   Temperatur\n"
      "   Zyklus     cm3        cm3       g/cm3      g/cm3      Zeit        \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volume      \xC9" "cart     Densit\xE9" "     \xC9" "cart      Temps   Temp\xE9" "rature\n"
      "    Cycle     cm3        cm3       g/cm3      g/cm3     \xE9" "coul\xE9" "       \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volumen   Desviaci\xF3" "n  Densidad  Desviaci\xF3" "n  Tiempo   Temperatura\n"
      "    Ciclo     cm3        cm3       g/cm3      g/cm3     transc.      \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volume    Deviazione  Densit\xE0" "   Deviazione   Tempo   Temperatura\n"
      "    Ciclo     cm3        cm3       g/cm3      g/cm3   trascorso      \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------"},
    // 3401 eHeadingSpecificGravity
    {"            Volume    Deviation   Specific  Deviation   Elapsed  Temperature\n"
      "   Cycle#     cm3        cm3      Gravity     g/cm3      Time        \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volumen   Abweichung  Relative  Abweichung  Verstr.   Temperatur\n"
      "   Zyklus     cm3        cm3      Dichte      g/cm3      Zeit        \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volume      \xC9" "cart     Densit\xE9" "     \xC9" "cart      Temps   Temp\xE9" "rature\n"
      "    Cycle     cm3        cm3      relative    g/cm3     \xE9" "coul\xE9" "       \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volumen   Desviaci\xF3" "n    Peso    Desviaci\xF3" "n  Tiempo   Temperatura\n"
      "    Ciclo     cm3        cm3    espec\xED" "fico    g/cm3     transc.      \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------",
     "            Volume    Deviazione    Peso    Deviazione   Tempo   Temperatura\n"
      "    Ciclo     cm3        cm3     specifico    g/cm3   trascorso      \xB0" "C\n"
      "   ------  --------   ---------   -------   ---------  --------  -----------"},
    // 3402 eHeadingMethodA
    {"          P1       P2      Volume   Deviation   Open   Resin+Closed  Elapsed\n"
      "Cycle#    [P]      [P]      [V]        [V]     Cell %     Cell %      Time\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2     Volumen   Abweich.    Offen  Harz+Geschl.  Verstr.\n"
      "Zyklus    [P]      [P]      [V]        [V]    Zelle %     Zelle %     Zeit\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2      Volume     \xC9" "cart    Ouvert  R\xE9" "sine+Ferm.   Temps\n"
      "Cycle     [P]      [P]      [V]        [V]    Cell. %     Cell. %   \xE9" "coul\xE9" "\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2     Volumen   Desviac.  Abierta  Resina+Cerr.   Tiempo\n"
      "Ciclo     [P]      [P]      [V]        [V]    Celda %     Celda %  transc.\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2      Volume    Deviaz.   Aperte  Resina+Chiuse  Tempo\n"
      "Ciclo     [P]      [P]      [V]        [V]    Celle %     Celle %   trasc.\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------"},
    // 3403 eHeadingMethodB
    {"             P1          P2         Volume      Deviation     Elapsed\n"
      "Cycle#       [P]         [P]         [V]           [V]          Time\n"
      "------    --------    --------     --------     ---------     --------",
     "             P1          P2         Volumen     Abweichung    Verstr.\n"
      "Zyklus       [P]         [P]         [V]           [V]          Zeit\n"
      "------    --------    --------     --------     ---------     --------",
     "             P1          P2         Volume        \xC9" "cart        Temps\n"
      "Cycle        [P]         [P]         [V]           [V]        \xE9" "coul\xE9" "\n"
      "------    --------    --------     --------     ---------     --------",
     "             P1          P2         Volumen     Desviaci\xF3" "n    Tiempo\n"
      "Ciclo        [P]         [P]         [V]           [V]       transc.\n"
      "------    --------    --------     --------     ---------     --------",
     "             P1          P2         Volume      Deviazione     Tempo\n"
      "Ciclo        [P]         [P]         [V]           [V]     trascorso\n"
      "------    --------    --------     --------     ---------     --------"},
    // 3404 eHeadingMethodC
    {"          P1       P2      Volume   Deviation   Open   Resin+Closed  Elapsed\n"
      "Cycle#    [P]      [P]      [V]        [V]     Cell %     Cell %      Time\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2     Volumen   Abweich.    Offen  Harz+Geschl.  Verstr.\n"
      "Zyklus    [P]      [P]      [V]        [V]    Zelle %     Zelle %     Zeit\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2      Volume     \xC9" "cart    Ouvert  R\xE9" "sine+Ferm.   Temps\n"
      "Cycle     [P]      [P]      [V]        [V]    Cell. %     Cell. %   \xE9" "coul\xE9" "\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2     Volumen   Desviac.  Abierta  Resina+Cerr.   Tiempo\n"
      "Ciclo     [P]      [P]      [V]        [V]    Celda %     Celda %  transc.\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------",
     "          P1       P2      Volume    Deviaz.   Aperte  Resina+Chiuse  Tempo\n"
      "Ciclo     [P]      [P]      [V]        [V]    Celle %     Celle %   trasc.\n"
      "------  -------  -------  --------  ---------  ------  ------------  -------"},
    // 3405 eHeadingMethodD
    {"                         P1                  P2                Volume\n"
      "      Cycle#             [P]                 [P]                [V]\n"
      "      ------          --------            --------            --------",
     "                         P1                  P2               Volumen\n"
      "      Zyklus             [P]                 [P]                [V]\n"
      "      ------          --------            --------            --------",
     "                         P1                  P2                Volume\n"
      "      Cycle              [P]                 [P]                [V]\n"
      "      ------          --------            --------            --------",
     "                         P1                  P2               Volumen\n"
      "      Ciclo              [P]                 [P]                [V]\n"
      "      ------          --------            --------            --------",
     "                         P1                  P2                Volume\n"
      "      Ciclo              [P]                 [P]                [V]\n"
      "      ------          --------            --------            --------"},
    // 3406 eHeadingMethodE
    {"                              P1                P2             Volume\n"
      "         Cycle#               [P]               [P]             [V]\n"
      "     ---------------       --------          --------         --------",
     "                              P1                P2            Volumen\n"
      "         Zyklus               [P]               [P]             [V]\n"
      "     ---------------       --------          --------         --------",
     "                              P1                P2             Volume\n"
      "          Cycle               [P]               [P]             [V]\n"
      "     ---------------       --------          --------         --------",
     "                              P1                P2            Volumen\n"
      "          Ciclo               [P]               [P]             [V]\n"
      "     ---------------       --------          --------         --------",
     "                              P1                P2             Volume\n"
      "          Ciclo               [P]               [P]             [V]\n"
      "     ---------------       --------          --------         --------"},
    // 3407 eAverageVolumeLabel
    {"Average Volume:",
     "Mittleres Volumen:",
     "Volume moyen:",
     "Volumen promedio:",
     "Volume medio:"},
    // 3408 eAverageDensityLabel
    {"Average Density:",
     "Mittlere Dichte:",
     "Densit\xE9" " moyenne:",
     "Densidad promedio:",
     "Densit\xE0" " media:"},
    // 3409 eAverageSpecificGravityLabel
    {"Average Specific Gravity:", "", "", "", ""},
    // 3410 eStandardDeviationLabel
    {"Standard Deviation:",
     "Standardabweichung:",
     "\xC9" "cart type:",
     "Desviaci\xF3" "n est\xE1" "ndar:",
     "Deviazione standard:"},
    // 3411 eResinVolumeLabel
    {"Resin Volume:",
     "Harzvolumen:",
     "Volume de r\xE9" "sine:",
     "Volumen de resina:",
     "Volume resina:"},
    // 3412 eResinVolumePercentageLabel
    {"Resin Volume Percentage:",
     "Harzvolumen in Prozent:",
     "Pourcentage vol. r\xE9" "sine:",
     "Porcentaje vol. resina:",
     "Percentuale vol. resina:"},
    // 3413 eOpenCellVolumeLabel
    {"Open Cell Volume:",
     "Vol. offener Zellen:",
     "Vol. cell. ouvertes:",
     "Vol. celda abierta:",
     "Volume celle aperte:"},
    // 3414 eOpenCellPercentageLabel
    {"Open Cell Percentage:",
     "Offenzelliger Anteil:",
     "% cellules ouvertes:",
     "% celdas abiertas:",
     "% celle aperte:"},
    // 3415 eOpenCellPercentLabel
    {"Open Cell %:", "% offene Zellen:", "% cell. ouv.:", "% celdas abiertas:", "% celle ap.:"},
    // 3416 eResinClosedCellVolumeLabel
    {"Resin + Closed Cell Volume:",
     "Vol. Harz + geschl. Zellen:",
     "Vol. r\xE9" "sine+cell. ferm\xE9" "es:",
     "Vol. resina+celda cerrada:",
     "Vol. resina + celle chiuse:"},
    // 3417 eResinClosedCellPercentageLabel
    {"Resin + Closed Cell Percentage:",
     "% Harz + geschlossene Zellen:",
     "% r\xE9" "sine + cellules ferm\xE9" "es:",
     "% resina + celdas cerradas:",
     "% resina + celle chiuse:"},
    // 3418 eAnalysisPriorToRecutting
    {"Analysis Prior to Recutting",
     "Analyse vor Nachschneiden",
     "Analyse avant recoupe",
     "An\xE1" "lisis antes del recorte",
     "Analisi prima del ritaglio"},
    // 3419 eRepeatAnalysisAfterRecutting
    {"Repeat Analysis After Recutting",
     "Wiederholung nach Nachschneiden",
     "Analyse r\xE9" "p\xE9" "t\xE9" "e apr\xE8" "s recoupe",
     "An\xE1" "lisis repetido tras recorte",
     "Analisi ripetuta dopo ritaglio"},
    // 3420 eAvgVolumeChangePerUnitIncrease
    {"Avg. Vol. Change per Unit Increase of ",
     "Mittl. Vol.-\xC4" "nd. je Einh. Zunahme von ",
     "Var. moy. vol. par unit\xE9" " d'augm. de ",
     "Camb. prom. vol. p/unidad aum. de ",
     "Var. media vol. per aum. unitario di "},
    // 3421 ePercentChangeToGeometricVolumeLabel
    {"% Change Compared to Geometric Volume:",
     "% \xC4" "nderung zum geometr. Volumen:",
     "% variation / volume g\xE9" "om\xE9" "trique:",
     "% cambio vs. volumen geom\xE9" "trico:",
     "% variaz. rispetto al vol. geometrico:"},
    // 3422 eLowerP1
    {"(lower P1)", "(niedriger P1)", "(P1 inf\xE9" "rieur)", "(P1 menor)", "(P1 inferiore)"},
    // 3423 eHigherP1
    {"(higher P1)", "(h\xF6" "herer P1)", "(P1 sup\xE9" "rieur)", "(P1 mayor)", "(P1 superiore)"},
    // 3424 eVolumeChangePhases1And3Label
    {"Change in Volume Between Phases 1 and 3:",
     "Volumen\xE4" "nderung zwischen Phasen 1 und 3:",
     "Variation de volume entre phases 1 et 3:",
     "Cambio de volumen entre fases 1 y 3:",
     "Variazione volume tra le fasi 1 e 3:"},
    // 3425 ePercentGeoVolumeChangePhases1And3Label
    {"% Change in Geo. Volume Between Phases 1 and 3:",
     "% \xC4" "nderung geom. Volumen zw. Phasen 1 und 3:",
     "% variation vol. g\xE9" "om. entre phases 1 et 3:",
     "% cambio vol. geom. entre fases 1 y 3:",
     "% variaz. vol. geom. tra le fasi 1 e 3:"},
    // 3426 eResinVolumeOfGeoVolumeLabel
    {"Resin Volume as Percentage of Geo. Volume:",
     "Harzvolumen in % des geom. Volumens:",
     "Volume de r\xE9" "sine en % du volume g\xE9" "om.:",
     "Volumen resina en % del vol. geom.:",
     "Volume resina in % del vol. geom.:"},
    // 3500 eCalibrationReport
    {"Calibration Report",
     "Kalibrierbericht",
     "Rapport d'\xE9" "talonnage",
     "Reporte calibraci\xF3" "n",
     "Report calibrazione"},
    // 3501 eReportCalibration
    {"Calibration", "Kalibrierung", "\xC9" "talonnage", "Calibraci\xF3" "n", "Calibrazione"},
    // 3502 eZeroCellVolumeReport
    {"Zero Cell Volume Report",
     "Bericht Nullabgleich",
     "Rapport vol. cell. z\xE9" "ro",
     "Reporte vol. celda cero",
     "Report vol. cella zero"},
    // 3503 eVolumeOfCalibrationStandardLabel
    {"Volume of Calibration Standard:",
     "Volumen des Kalibrierstandards:",
     "Volume de l'\xE9" "talon:",
     "Volumen del est\xE1" "ndar de cal.:",
     "Vol. standard di calibrazione:"},
    // 3504 eChamberInsertLabel
    {"Chamber Insert:",
     "Kammereinsatz:",
     "Insert de chambre:",
     "Inserto de c\xE1" "mara:",
     "Inserto camera:"},
    // 3505 eHeadingZeroCellVolume
    {"                               Cell\n"
      "                              Volume          Deviation\n"
      "              Cycle#           cm3               cm3\n"
      "              ------         --------         ---------",
     "                              Zell-\n"
      "                              volumen        Abweichung\n"
      "              Zyklus           cm3               cm3\n"
      "              ------         --------         ---------",
     "                             Volume\n"
      "                              cellule           \xC9" "cart\n"
      "              Cycle            cm3               cm3\n"
      "              ------         --------         ---------",
     "                            Volumen\n"
      "                              celda          Desviaci\xF3" "n\n"
      "              Ciclo            cm3               cm3\n"
      "              ------         --------         ---------",
     "                             Volume\n"
      "                              cella          Deviazione\n"
      "              Ciclo            cm3               cm3\n"
      "              ------         --------         ---------"},
    // 3506 eHeadingCalibration
    {"                   Cell                        Expansion\n"
      "                  Volume      Deviation         Volume       Deviation\n"
      "    Cycle#         cm3           cm3              cm3           cm3\n"
      "    ------       --------     ---------        ---------     ---------",
     "                  Zell-                      Expansions-\n"
      "                  volumen     Abweichung        volumen     Abweichung\n"
      "    Zyklus         cm3           cm3              cm3           cm3\n"
      "    ------       --------     ---------        ---------     ---------",
     "                  Volume                        Volume\n"
      "                  cellule       \xC9" "cart         expansion        \xC9" "cart\n"
      "    Cycle          cm3           cm3              cm3           cm3\n"
      "    ------       --------     ---------        ---------     ---------",
     "                  Volumen                       Volumen\n"
      "                  celda       Desviaci\xF3" "n      expansi\xF3" "n     Desviaci\xF3" "n\n"
      "    Ciclo          cm3           cm3              cm3           cm3\n"
      "    ------       --------     ---------        ---------     ---------",
     "                  Volume                        Volume\n"
      "                  cella       Deviazione      espansione    Deviazione\n"
      "    Ciclo          cm3           cm3              cm3           cm3\n"
      "    ------       --------     ---------        ---------     ---------"},
    // 3507 eAverageCellVolumeLabel
    {"Average Cell Volume:",
     "Mittl. Zellvolumen:",
     "Vol. cellule moyen:",
     "Vol. celda promedio:",
     "Volume cella medio:"},
    // 3508 eAverageExpansionVolumeLabel
    {"Average Expansion Volume:",
     "Mittl. Expansionsvolumen:",
     "Volume moyen d'expansion:",
     "Vol. expansi\xF3" "n promedio:",
     "Vol. espansione medio:"},
    // 3509 eAverageOffsetLabel
    {"Average Offset:",
     "Mittlerer Offset:",
     "D\xE9" "calage moyen:",
     "Desfase promedio:",
     "Offset medio:"},
    // 3510 eAverageScaleFactorLabel
    {"Average Scale Factor:",
     "Mittl. Skalenfaktor:",
     "Fact. \xE9" "chelle moyen:",
     "Factor escala prom.:",
     "Fattore scala medio:"},
    // 3600 eTransmittingPleaseWait
    {"Transmitting,\nplease wait",
     "Ubertragung L\xE4" "uft,\nbitte warten",
     "En transmission\npriere d'attendre",
     "Transmitiendo\nfavor esperar",
     "Trasm. dati in corso\nattendere prego"},
    // 3601 eSendingLine
    {"Sending line", "Zeile wird gesendet", "Envoi de ligne", "Enviando l\xED" "nea", "Invio riga"},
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
    {"\nPressure overrange",
     "\nDruck zu hoch",
     "\nPression trop \xE9" "lev\xE9" "e",
     "\nPresi\xF3" "n sobre rango",
     "\nPress. fuori scala"},
    // 3801 eTemperatureOverrange
    {"\nTemp. overrange",
     "\nTemp. zu hoch",
     "\nTemp. trop \xE9" "lev\xE9" "e",
     "\nTemp. sobre rango",
     "\nTemp. fuori scala"},
    // 3802 ePowerFail
    {" Power Fail", " Netzausfall", " Panne alim.", " Falla alim.", " Manca rete"},
    // 3803 eValveFailure
    {"Valve failure",
     "Ventilfehler",
     "D\xE9" "faut de vanne",
     "Falla de v\xE1" "lvula",
     "Guasto valvola"},
    // 3804 eAddUnitSN
    {"Add unit SN ", "", "", "", ""},
    // 3805 eCalibrationCouldNotBeRead
    {" Calibration\ncould not be read", "", "", "", ""},
    // 3900 eEnterToRetry
    {"[ENTER] to retry.",
     "[ENTER] wiederholen.",
     "[ENTER] r\xE9" "essayer.",
     "[ENTER] reintentar.",
     "[ENTER] riprovare."},
    // 3901 eEnterToStart
    {"[ENTER] to start.",
     "[ENTER] starten.",
     "[ENTER] d\xE9" "marrer.",
     "[ENTER] iniciar.",
     "[ENTER] avviare."},
    // 3902 eEnterToCancelAutomatic
    {"[ENTER] to cancel\nautomatic operation.",
     "[ENTER] Abbruch\nAutomatikbetrieb.",
     "[ENTER] pour annuler\nop\xE9" "ration auto.",
     "[ENTER] cancela\noperaci\xF3" "n autom\xE1" "t.",
     "[ENTER] annulla\noperaz. automatica."},
    // 3903 eEscapeToCancel
    {"[ESCAPE] to cancel.",
     "[ESCAPE] Abbruch.",
     "[ESCAPE] annuler.",
     "[ESCAPE] cancelar.",
     "[ESCAPE] annullare."},
    // 3904 eInsertCalStd
    {"Insert Cal Std.",
     "Kal.-Std. einlegen.",
     "Ins\xE9" "rer l'\xE9" "talon.",
     "Insertar est\xE1" "ndar.",
     "Inserire std. cal."},
    // 3905 eCutSample
    {"Cut sample.",
     "Probe schneiden.",
     "Couper \xE9" "chantillon.",
     "Cortar muestra.",
     "Tagliare campione."},
    // 3906 eAutomaticOperationCanceled
    {"Automatic operation\nhas been canceled",
     "Automatikbetrieb\nwurde abgebrochen",
     "Op\xE9" "ration auto\na \xE9" "t\xE9" " annul\xE9" "e",
     "Operaci\xF3" "n autom\xE1" "t.\nha sido cancelada",
     "Operaz. automatica\n\xE8" " stata annullata"},
    // 3907 eStartLabel
    {"Start:", "Start:", "D\xE9" "but:", "Inicio:", "Inizio:"},
    // 3908 eEndLabel
    {"End:", "Ende:", "Fin:", "Fin:", "Fine:"},
    // 4000 eOutOfRange
    {"Out of range", "Au\xDF" "er Bereich", "Hors limites", "Fuera de rango", "Fuori limiti"},
    // 4001 eInvalidDate
    {"Invalid Date",
     "Ung\xFC" "ltiges Datum",
     "Date invalide",
     "Fecha inv\xE1" "lida",
     "Data non valida"},
    // 4002 eInvalidTime
    {"Invalid Time",
     "Ung\xFC" "ltige Zeit",
     "Heure invalide",
     "Hora inv\xE1" "lida",
     "Ora non valida"},
    // 4003 eCyclesMustBeAtLeast5
    {" Number of\ncycles must be >= 5",
     " Minimal\n5 Messungen",
     " Nombre de\nprocs doit etre >= 5",
     " Numero de\nproc debe ser >= 5  ",
     " Num. di\nprove deve essere>=5"},
    // 4004 eOverrange
    {" Overrange", " Zu hoch", " Trop \xE9" "lev\xE9", " Sobre rango", " Fuori scala"},
    // 4005 eUnderrange
    {" Underrange", " Zu niedrig", " Trop faible", " Bajo rango", " Sotto scala"},
    // 4006 eScaleFromNominal
    {" Scale > 20%\nfrom nominal",
     " Skala > 20%\nvom Nennwert",
     " \xC9" "chelle>20%\ndu nominal",
     " Escala >20%\ndel nominal",
     " Scala > 20%\ndal nominale"},
    // 4007 eTemperatureCalibrationFailed
    {" Temperature\ncalibration failed",
     " Temperatur-\nkalibr. fehlgeschl.",
     " Temp\xE9" "rature\n\xE9" "talonnage \xE9" "chou\xE9",
     " Temperatura\ncalibraci\xF3" "n fallida",
     " Temperatura\ncalibraz. fallita"},
    // 4008 eFillFailure
    {"Fill failure",
     "F\xFC" "llfehler",
     "\xC9" "chec remplissage",
     "Falla de llenado",
     "Errore riempimento"},
    // 4009 eEqFailure
    {" Eq failure", " Kein Ausgl.", " \xC9" "chec \xE9" "q.", " Falla eq.", " Errore eq."},
    // 4010 eCompleted
    {"completed", "beendet", "termin\xE9", "completado", "completato"},
    // 4011 eNoDataToCompute
    {"\nNo data to compute",
     "\nNichts zu berechnen",
     "\nRien \xE0" " calculer",
     "\nNada que calcular",
     "\nNiente da calcolare"},
    // 4012 eVolumeBelow10PercentFullScale
    {" Volume <\n10% of full-scale",
     " Volumen <\n10% des Endwerts",
     " Volume <\n10% pleine \xE9" "chelle",
     " Volumen <\n10% fondo de escala",
     " Volume <\n10% del fondo scala"},
    // 4013 eCalStdBelow10PercentFullScale
    {" Cal Std <\n10% of full-scale",
     " Kal.-Std. <\n10% des Endwerts",
     " \xC9" "talon <\n10% pleine \xE9" "chelle",
     " Est\xE1" "ndar <\n10% fondo de escala",
     " Std. cal. <\n10% del fondo scala"},
    // 4014 eOnly1CycleStdDevNotComputed
    {"Only 1 cycle\nstd dev not computed",
     "Nur 1 Zyklus\nkeine Standardabw.",
     "1 seul cycle\n\xE9" "cart type non calc.",
     "Solo 1 ciclo\ndesv. est. no calc.",
     "Solo 1 ciclo\ndev. std. non calc."},
    // 4015 eNoDataToReview
    {"\nNo data to review",
     "\nNichts anzuzeigen",
     "\nRien \xE0" " consulter",
     "\nNada que revisar",
     "\nNiente da rivedere"},
    // 4016 eChamberVolumesMustBePositive
    {" Chamber\nvolumes must be > 0",
     " Kammervol.\nm\xFC" "ssen > 0 sein",
     " Volumes de\nchambre > 0 requis",
     " Vol. c\xE1" "mara\ndeben ser > 0",
     " Vol. camera\ndevono essere > 0"},
    // 4100 ePrinterPort
    {"Printer port", "Druckerport", "Port imprimante", "Puerto de impresora", "Porta stampante"},
    // 4101 eTransmissionPort
    {"Transmission port",
     "\xDC" "bertragungsport",
     "Port transmission",
     "Puerto transmisi\xF3" "n",
     "Porta trasmissione"},
    // 4102 eNotResponding
    {"not responding", "antwortet nicht", "ne r\xE9" "pond pas", "no responde", "non risponde"},
    // 4103 eWaitingForXon
    {"waiting for Xon", "wartet auf Xon", "attente de Xon", "esperando Xon", "attesa di Xon"},
    // 4104 eTimeoutFailedToRespond
    {" Timeout,\nfailed to respond",
     " Zeitlimit,\nkeine Antwort",
     " Time-out,\npas de r\xE9" "ponse",
     " Tiempo de\nespera agotado",
     " Timeout,\nnessuna risposta"},
    // 4105 eQueueFullPrintCancelled
    {" Queue full\nPrint cancelled",
     " Puffer voll\nDruck abgebrochen",
     " File pleine\nimpression annul\xE9" "e",
     " Cola llena\nimpresi\xF3" "n cancelada",
     " Coda piena\nstampa annullata"},
    // 4106 eQueueFullTransCancelled
    {" Queue full\nTrans. cancelled",
     " Puffer voll\n\xDC" "bertr. abgebrochen",
     " File pleine\ntransm. annul\xE9" "e",
     " Cola llena\ntransm. cancelada",
     " Coda piena\ntrasm. annullata"},
    // 4107 eNoPrinterDriversFound
    {" No printer\ndrivers found",
     " Keine\nDruckertreiber gef.",
     " Pilotes\nd'imprimante absents",
     " No hay\ncontroladores impr.",
     " Nessun\ndriver di stampante"},
    // 4108 ePrinterDriverNotFound
    {" Printer\ndriver not found",
     " Drucker-\ntreiber fehlt",
     " Pilote\nd'impr. introuvable",
     " Controlador\nde impr. no hallado",
     " Driver di\nstampante mancante"},
    // 4200 eMethodStandard
    {"Standard", "Standard", "Standard", "Est\xE1" "ndar", "Standard"},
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
    {"Compute", "Berechnen", "Calculer", "Calcular", "Calcolare"},
    // 4301 eVolumeUserComputed
    {"User-Computed",
     "Benutzerwert",
     "Valeur utilisateur",
     "Calc. por usuario",
     "Calcolato da utente"},
    // 4400 eShapeCube
    {"Cube", "W\xFC" "rfel", "Cube", "Cubo", "Cubo"},
    // 4401 eShapeCylinder
    {"Cylinder", "Zylinder", "Cylindre", "Cilindro", "Cilindro"},
    // 4402 eShapeRectangularSolid
    {"Rectangular solid",
     "Quader",
     "Parall\xE9" "l\xE9" "pip\xE8" "de",
     "Prisma rectangular",
     "Parallelepipedo"},
    // 4403 eShapeSetAtRunTime
    {"Set at run time",
     "Beim Start festlegen",
     "Fix\xE9" " au d\xE9" "marrage",
     "Fijar al iniciar",
     "Scelta all'avvio"},
    // 4500 eMeasureChordLength
    {"Chord length",
     "Sehnenl\xE4" "nge",
     "Longueur de corde",
     "Longitud de cuerda",
     "Lunghezza corda"},
    // 4501 eMeasureCellDiameter
    {"Cell diameter",
     "Zelldurchmesser",
     "Diam\xE8" "tre de cellule",
     "Di\xE1" "metro de celda",
     "Diametro cella"},
    // 4502 eEdgeLengthLabel
    {"Edge Length:",
     "Kantenl\xE4" "nge:",
     "Longueur d'ar\xEA" "te:",
     "Longitud de arista:",
     "Lunghezza spigolo:"},
    // 4503 eChordLengthLabel
    {"Chord Length:",
     "Sehnenl\xE4" "nge:",
     "Longueur de corde:",
     "Longitud de cuerda:",
     "Lunghezza corda:"},
    // 4504 eCellDiameterLabel
    {"Cell Diameter:",
     "Zelldurchmesser:",
     "Diam\xE8" "tre de cellule:",
     "Di\xE1" "metro de celda:",
     "Diametro cella:"},
    // 4505 eCylinderDiameterLabel
    {"Cylinder Diameter:",
     "Zylinderdurchmesser:",
     "Diam\xE8" "tre cylindre:",
     "Di\xE1" "metro cilindro:",
     "Diametro cilindro:"},
    // 4506 eCylinderHeightLabel
    {"Cylinder Height:",
     "Zylinderh\xF6" "he:",
     "Hauteur du cylindre:",
     "Altura de cilindro:",
     "Altezza cilindro:"},
    // 4507 eLongestEdgeLabel
    {"Longest Edge:",
     "L\xE4" "ngste Kante:",
     "Plus longue ar\xEA" "te:",
     "Arista m\xE1" "s larga:",
     "Spigolo pi\xF9" " lungo:"},
    // 4508 eShortestEdgeLabel
    {"Shortest Edge:",
     "K\xFC" "rzeste Kante:",
     "Plus courte ar\xEA" "te:",
     "Arista m\xE1" "s corta:",
     "Spigolo pi\xF9" " corto:"},
    // 4509 eRemainingEdgeLabel
    {"Remaining Edge:",
     "Restliche Kante:",
     "Ar\xEA" "te restante:",
     "Arista restante:",
     "Spigolo restante:"},
    // 4510 eNumberOfPiecesLabel
    {"Number of Pieces:",
     "Anzahl St\xFC" "cke:",
     "Nombre de pi\xE8" "ces:",
     "N\xFA" "mero de piezas:",
     "Numero di pezzi:"},
    // 4511 eNumberOfSkinsLabel
    {"Number of Skins:",
     "Anzahl H\xE4" "ute:",
     "Nombre de peaux:",
     "N\xFA" "mero de pieles:",
     "Numero di pelli:"},
    // 4512 eNumberLargeSkinsLabel
    {"Number Large Skins:",
     "Anzahl gro\xDF" "e H\xE4" "ute:",
     "Nb de grandes peaux:",
     "N\xFA" "m. pieles grandes:",
     "Numero pelli grandi:"},
    // 4513 eNumberSmallSkinsLabel
    {"Number Small Skins:",
     "Anzahl kleine H\xE4" "ute:",
     "Nb de petites peaux:",
     "N\xFA" "m. pieles peq.:",
     "Num. pelli piccole:"},
    // 4514 eRemainingSkinsLabel
    {"Remaining Skins:",
     "Restliche H\xE4" "ute:",
     "Peaux restantes:",
     "Pieles restantes:",
     "Pelli restanti:"},
    // 4515 eGeometricVolumeLabel
    {"Geometric Volume:",
     "Geom. Volumen:",
     "Volume g\xE9" "om\xE9" "trique:",
     "Volumen geom\xE9" "trico:",
     "Volume geometrico:"},
    // 4516 eActiveAreaLabel
    {"Active Area:",
     "Aktive Fl\xE4" "che:",
     "Surface active:",
     "\xC1" "rea activa:",
     "Area attiva:"},
    // 4517 eInitialPressureLabel
    {"Initial Pressure:",
     "Anfangsdruck:",
     "Pression initiale:",
     "Presi\xF3" "n inicial:",
     "Pressione iniziale:"},
    // 4518 ePressureIncrementLabel
    {"Pressure Increment:",
     "Druckschritt:",
     "Incr\xE9" "ment pression:",
     "Incremento presi\xF3" "n:",
     "Incremento press.:"},
    // 4519 eFinalPressureLabel
    {"Final Pressure:",
     "Enddruck:",
     "Pression finale:",
     "Presi\xF3" "n final:",
     "Pressione finale:"},
    // 4520 eLowPressureLabel
    {"Low Pressure:", "Niederdruck:", "Basse pression:", "Presi\xF3" "n baja:", "Bassa pressione:"},
    // 4521 eFracturePressureLabel
    {"Fracture Pressure:",
     "Bruchdruck:",
     "Pression de rupture:",
     "Presi\xF3" "n de rotura:",
     "Pressione rottura:"},
    // 4600 eNoEMailAddressSpecified
    {" No e-mail\naddress specified",
     " E-Mail-\nAdresse fehlt",
     " Adresse\ne-mail non d\xE9" "finie",
     " Direcci\xF3" "n\ne-mail no indicada",
     " Indirizzo\ne-mail non indicato"},
    // 4601 eNoEMailServerSpecified
    {" No e-mail\nserver specified",
     " E-Mail-\nServer fehlt",
     " Serveur\ne-mail non d\xE9" "fini",
     " Servidor\ne-mail no indicado",
     " Server\ne-mail non indicato"},
    // 4602 eErrorSendingEMail
    {" Error\nsending e-mail",
     " Fehler\nbeim E-Mail-Senden",
     " Erreur\nd'envoi de l'e-mail",
     " Error\nal enviar e-mail",
     " Errore\nnell'invio e-mail"},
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
