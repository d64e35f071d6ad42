/*
 * Tests the process-wide settings object: its start values, reset, copying, unit and language
 * lookups, class-wide limits, and the serial line it programs. A test changes the object through
 * Settings() and the shared record through Common(), triggers one operation and reads the result
 * back. Numeric limits and display formats are static members of the quantity classes, so one call
 * for a cell size or pressure range changes what existing objects report as well. The port tests
 * first check the translation of stored choices by itself, then call Apply() and read the
 * attributes of the terminal.
 */
#include "settings/setup_options.h"

#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace NNamedValues;

using SetupOptionsTest = SettingsTest;

TEST_F(SetupOptionsTest, OneObjectPerProcessWithTheSmallCellOfTenCubicCentimetres)
{
    SSetupOptions& first = SSetupOptions::Instance();
    // Compares addresses, because two objects with equal contents would not prove that there is a
    // single instance.
    EXPECT_EQ(&first, &SSetupOptions::Instance());
    EXPECT_EQ(first.m_sCalibrationData.GetNominalCellVolume(), 10);
    EXPECT_FALSE(first.m_sCalibrationData.HasLargeCell());
    // These limits belong to the classes, not to an object. An expansion volume reports its own
    // minimum of 0.5, although the cm3 volume class allows values down to 0.01.
    EXPECT_DOUBLE_EQ(DCm3Volume::ms_tMinimum, 0.01);
    EXPECT_DOUBLE_EQ(DCm3Volume::ms_tMaximum, 999);
    EXPECT_DOUBLE_EQ(DExpansionVolume(0).GetMinimum(), 0.5);
    EXPECT_DOUBLE_EQ(DMass::ms_tMaximum, 10000);

    // Cursors begin at each part's first option; the setup type at the first type.
    EXPECT_EQ(first.m_sAnalysisParameters.m_tOption.m_tValue, eNumberOfPurgesLabel);
    EXPECT_EQ(first.m_sAnalysisParameters.m_tOption.m_tMaximum, eUseRunPrecisionQuery);
    EXPECT_EQ(first.m_sReportOptions.m_tOption.m_tMaximum, eRequestCupMassQuery);
    EXPECT_EQ(first.m_sCalibrationData.m_tOption.m_tValue, eChamberInsertQuery);
    EXPECT_EQ(first.m_sCommunicationsOptions.m_tOption.m_tMaximum, eXonXoffProtocolQuery);
    EXPECT_EQ(first.m_sUnitOptions.m_tOption.m_tMaximum, eTimeLabel);
    EXPECT_EQ(first.m_tSetupType.m_tValue, eSetupAnalysisParameters);
    EXPECT_EQ(first.m_tSetupType.m_tMaximum, eSetupUnitTypes);
    // Standard volumes start at 1.0 but cell volumes at 0, so the two arrays cannot share one
    // initial value.
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(first.m_sCalibrationData.m_aStandardVolumes[i].m_tValue, 1.0);
        EXPECT_DOUBLE_EQ(first.m_sCalibrationData.m_aCellVolumes[i].m_tValue, 0);
    }
    EXPECT_EQ(first.m_sUnitOptions.m_tDate.GetValueString(), "01/01/00");
    EXPECT_EQ(first.m_sUnitOptions.m_tTime.GetValueString(), "00:00:00");
}

TEST_F(SetupOptionsTest, DefaultsResetTheCommonRecordAndKeepThePointers)
{
    SSetupOptions& settings = Settings();
    // Gives the shared record values that differ from the expected defaults, so that each check
    // after SetDefaults() proves a reset and not a value that was there anyway.
    std::strcpy(Common().m_szEMailAddress, "lab@example.com");
    Common().m_tBaudRate = eBaud1200;
    Common().m_tDataBits = eDataBits7;
    Common().m_tStopBits = eStopBits2;
    Common().m_tParity = eParityOdd;
    Common().m_tXonXoff = eXonXoffEnabled;
    Common().m_tLanguage = eLanguageItalian;
    Common().m_tPressureUnit = ePressureUnitKPag;
    Common().m_tSampleSizeUnit = eSampleSizeUnitIn;
    settings.m_sAnalysisParameters.m_iCycleCount.m_tValue = 77;
    // A volume of 2000 selects the large-cell limits and raises the cm3 maximum to 9999. The reset
    // therefore has to undo a class-wide change too, not just the stored volume.
    settings.m_sCalibrationData.SetNominalCellVolume(2000);

    settings.SetDefaults();

    EXPECT_STREQ(Common().m_szEMailAddress, "");
    EXPECT_EQ(Common().m_tBaudRate, eBaud9600);
    EXPECT_EQ(Common().m_tDataBits, eDataBits8);
    EXPECT_EQ(Common().m_tStopBits, eStopBits1);
    EXPECT_EQ(Common().m_tParity, eParityNone);
    EXPECT_EQ(Common().m_tXonXoff, eXonXoffDisabled);
    EXPECT_EQ(Common().m_tLanguage, eLanguageEnglish);
    EXPECT_EQ(Common().m_tPressureUnit, ePressureUnitPsig);
    EXPECT_EQ(Common().m_tSampleSizeUnit, eSampleSizeUnitCm);
    EXPECT_EQ(settings.m_sAnalysisParameters.m_iCycleCount.m_tValue, 10);
    EXPECT_EQ(settings.m_sCalibrationData.GetNominalCellVolume(), 10);
    // Reads 999 again only if SetDefaults() also put the small-cell limits back. Storing 10 as the
    // volume without doing so would leave 9999 here.
    EXPECT_DOUBLE_EQ(DCm3Volume::ms_tMaximum, 999);

    // The reset changes the contents of the common record but must leave the links to it in place,
    // or later changes through Common() would no longer reach these parts.
    EXPECT_EQ(settings.m_pCommonSettings, &Common());
    EXPECT_EQ(settings.m_sUnitOptions.m_pCommonSettings, &Common());
    EXPECT_EQ(settings.m_sCommunicationsOptions.m_pNetworkInterface, nullptr);
    // Compares addresses and not unit values: the unit selection has to point into the common
    // record itself, so that a change of unit there is seen without a further call.
    EXPECT_EQ(SUnitSelections::Instance().PressureUnit(), &Common().m_tPressureUnit);
    EXPECT_EQ(SUnitSelections::Instance().SampleSizeUnit(), &Common().m_tSampleSizeUnit);
}

TEST_F(SetupOptionsTest, ABackupAssignedBackRestoresTheUnitsOwnValuesButNoCommonOne)
{
    SSetupOptions& settings = Settings();
    // Sets values that differ from the start values before copying, so that an assignment which
    // merely restored the defaults would be noticed.
    settings.m_sCalibrationData.m_aCellVolumes[1].m_tValue = 3.4567;
    settings.m_sCalibrationData.m_aStandardVolumes[2].m_tValue = 0.25;
    const SSetupOptions backup(settings);
    // A value that only the copy holds must really be restored, not merely kept.
    const SSetupOptions reference(settings);

    // From here on, fields in the analysis, report and calibration parts are overwritten after
    // both copies were taken. A new field needs a line here, or the test cannot show that
    // assignment carries it.
    SAnalysisParametersSetup& a = settings.m_sAnalysisParameters;
    a.m_tAnalysisMethod.m_tValue = eMethodC;
    a.m_dResinDensity.m_tValue = 2.5;
    a.m_tComputeVolume.m_tValue = eVolumeUserComputed;
    a.m_tShapeType.m_tValue = eShapeCylinder;
    a.m_tMeasureCellBy.m_tValue = eMeasureCellDiameter;
    a.m_iPurgeCount.m_tValue = 3;
    a.m_dPurgeFillPressure.m_tValue = 12;
    a.m_iCycleCount.m_tValue = 4;
    a.m_dCycleFillPressure.m_tValue = 13;
    a.m_tP1P2EndBy.m_tValue = eEndByFixedInterval;
    a.m_dEquilibrationRate.m_tValue = 0.02;
    a.m_iIntervalTime.m_tValue = 90;
    a.m_tUseRunPrecision.m_tValue = eYes;
    a.m_dRunPrecisionTolerance.m_tValue = 0.5;
    a.m_fIsBrintok = true;
    SReportOptionsSetup& r = settings.m_sReportOptions;
    r.m_tDisplayMode.m_tValue = eDensity;
    for (TFormattedValue<EValue>* flag :
         {&r.m_tRequestSampleID, &r.m_tRequestDescription, &r.m_tPrintReport, &r.m_tTransmitReport,
          &r.m_tEMailReport, &r.m_tRequestInsert, &r.m_tRequestCupMass})
        flag->m_tValue = eYes;
    r.m_tTransmissionFormat.m_tValue = eFormatSpreadsheet;
    SCalibrationDataSetup& c = settings.m_sCalibrationData;
    c.m_iChamberInsert = 2;
    c.m_fReversedPlumbing = true;
    // The arrays change in length as well as in content: one grows to five elements, one is cut to
    // a single element and one is emptied. Assignment has to bring back the old sizes before the
    // elements can match.
    c.m_aCellVolumes.Resize(5);
    c.m_aCellVolumes[4].m_tValue = 9;
    c.m_aExpansionVolumes[0].m_tValue = 7;
    c.m_aStandardVolumes.SetDim(1, true);
    c.m_aCellVolumesBeforeEmptyRun[2].m_tValue = 1;
    c.m_aExpansionVolumesBeforeEmptyRun[2].m_tValue = 2;
    c.m_aCellVolumesBeforeStandardRun[2].m_tValue = 3;
    c.m_aExpansionVolumesBeforeStandardRun.Resize(0);
    // Changed after the backup was taken and expected to survive the assignment, since the common
    // values live in the shared record and are not part of what a backup restores.
    Common().m_tBaudRate = eBaud300;
    Common().m_tLanguage = eLanguageFrench;

    settings = backup;

    // Compares with the second copy, not with the source of the assignment, so the expected values
    // come from an object that took no part in it.
    ExpectSameUnitValues(settings, reference);
    EXPECT_EQ(Common().m_tBaudRate, eBaud300);
    EXPECT_EQ(Common().m_tLanguage, eLanguageFrench);
    EXPECT_EQ(settings.m_pCommonSettings, &Common());
}

TEST_F(SetupOptionsTest, FoamMethodsNeedACellOfTenOrAHundred)
{
    // The pairs 1 and 10, and 999 and 1000, enclose the supported range from below and above; 999
    // counts as supported even though it is no usual cell size.
    const struct {
        int m_iVolume;
        bool m_fSupported;
    } cases[] = {{1, false}, {10, true}, {100, true}, {999, true}, {1000, false}, {2000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SSetupOptions::IsBrintokSupported(c.m_iVolume), c.m_fSupported) << c.m_iVolume;
}

TEST_F(SetupOptionsTest, QuantitiesAndTextsFollowTheCommonRecord)
{
    SSetupOptions& settings = Settings();
    // Nothing is written to the pressure itself. Its unit and text change because they are looked
    // up in the common record at the moment of the call.
    Common().m_tPressureUnit = ePressureUnitKPag;
    EXPECT_EQ(settings.m_sAnalysisParameters.m_dPurgeFillPressure.GetUnit(), "kPag");
    const std::string shown = settings.m_sAnalysisParameters.m_dPurgeFillPressure.GetValueString();
    // 19.5 psig times 6.894757 is about 134.448, shown as 134.45. Searching for the digits leaves
    // padding and any other text in the string open.
    EXPECT_NE(shown.find("134.45"), std::string::npos) << shown;  // 19.5 psig
    Common().m_tPressureUnit = ePressureUnitPsig;
    EXPECT_EQ(settings.m_sAnalysisParameters.m_dPurgeFillPressure.GetUnit(), "psig");

    Common().m_tLanguage = eLanguageGerman;
    EXPECT_EQ(settings.m_sAnalysisParameters.Title(),
              String(eSetupAnalysisParameters, eLanguageGerman));
    // Guards the check above: if both languages had the same title, a lookup that ignored the
    // language would pass unnoticed.
    EXPECT_NE(settings.m_sAnalysisParameters.Title(),
              String(eSetupAnalysisParameters, eLanguageEnglish));
    Common().m_tLanguage = eLanguageEnglish;
    EXPECT_EQ(settings.m_sCalibrationData.Title(), "Calibration Data");
}

TEST_F(SetupOptionsTest, WithoutTheFoamModelTheAnalysisGroupStartsAtThePurges)
{
    EXPECT_EQ(Settings().m_sAnalysisParameters.GetFirstOption(), eNumberOfPurgesLabel);
    EXPECT_EQ(Settings().m_sAnalysisParameters.GetLastOption(), eUseRunPrecisionQuery);
}

// Uses plain TEST, so no fixture binds the settings. The statement runs in a child process, where
// clearing the pointer of the copy cannot disturb other tests. A death test matches its pattern
// against stderr, hence stdout is redirected there; it is flushed first, because older buffered
// text would otherwise precede the message and defeat the ^ anchor. The suite name ends in
// DeathTest, which makes googletest run it ahead of ordinary suites.
TEST(SetupOptionsUnboundDeathTest, UsingTheCommonSettingsUnboundIsABrokenInvariant)
{
    // A fresh process that never bound its settings.
    EXPECT_EXIT(
        {
            ::fflush(stdout);
            ::dup2(2, 1);
            SSetupOptions copy(SSetupOptions::Instance());
            copy.m_pCommonSettings = nullptr;
            copy.Apply();
        },
        ::testing::ExitedWithCode(255), "^Internal Error: Program exiting");
}

// ---- Class-wide limits

struct SLimits {
    // Range and display format expected of one quantity class, with width counting the whole field
    // and precision the decimals.
    double m_dMinimum;
    double m_dMaximum;
    int m_iWidth;
    int m_iPrecision;
};

// Checks what a quantity class reports through an object. The object serves only to reach the
// class-wide values; its own value of zero lies below the minimum of several classes tested here.
template <class Q>
void ExpectLimits(const SLimits& expected, const char* name)
{
    SCOPED_TRACE(name);
    const Q value(0);
    EXPECT_DOUBLE_EQ(value.GetMinimum(), expected.m_dMinimum);
    EXPECT_DOUBLE_EQ(value.GetMaximum(), expected.m_dMaximum);
    EXPECT_EQ(value.GetFormat().m_iWidth, expected.m_iWidth);
    EXPECT_EQ(value.GetFormat().m_iPrecision, expected.m_iPrecision);
    EXPECT_EQ(value.GetFormat().m_chEntryCharacter, '.');
}

// Reads the second format straight from the class, so it can be checked without switching the
// common record to the other unit.
template <class Q>
void ExpectAlternateFormat(int width, int precision, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(Q::ms_sFormat2.m_iWidth, width);
    EXPECT_EQ(Q::ms_sFormat2.m_iPrecision, precision);
    EXPECT_EQ(Q::ms_sFormat2.m_chEntryCharacter, '.');
}

TEST_F(SetupOptionsTest, CellSizeAndPressureRangeSetTheClassWideLimits)
{
    // The alternate formats that no cell size sets.
    const SFormat cm3Alternate = DCm3Volume::ms_sFormat2;
    // Snapshots taken before the first cell size is set. The loop compares them after each size,
    // so even a change that a later size would undo is caught.
    const SFormat calibrationAlternate = DCalibrationVolume::ms_sFormat2;
    // Two sizes on each side of the switch: 10 and 500 share the small-cell limits, 501 and 2000
    // the large-cell ones. The large cell gains range and gives up one decimal, as with the
    // calibration volume, which goes from six decimals to five.
    const struct {
        int m_iNominal;
        SLimits m_sGlobal, m_sCm3;
        double m_dExpansionMinimum;
        SLimits m_sCalibration, m_sMass;
    } cells[] = {
        {10, {0.0001, 100, 8, 4}, {0.01, 999, 8, 4}, 0.5, {0.000001, 999, 10, 6}, {0, 10000, 8, 4}},
        {500, {0.0001, 100, 8, 4}, {0.01, 999, 8, 4}, 0.5, {0.000001, 999, 10, 6}, {0, 10000, 8, 4}},
        {501, {0.001, 9999.999, 8, 3}, {0.1, 9999, 8, 3}, 5.0, {0.00001, 9999, 10, 5}, {0, 25000, 9, 3}},
        {2000, {0.001, 9999.999, 8, 3}, {0.1, 9999, 8, 3}, 5.0, {0.00001, 9999, 10, 5}, {0, 25000, 9, 3}},
    };
    SCalibrationDataSetup& calibration = Settings().m_sCalibrationData;
    for (const auto& c : cells) {
        SCOPED_TRACE(c.m_iNominal);
        calibration.SetNominalCellVolume(c.m_iNominal);
        EXPECT_EQ(calibration.HasLargeCell(), c.m_iNominal > 500);
        ExpectLimits<DGlobalVolume>(c.m_sGlobal, "global volume");
        ExpectAlternateFormat<DGlobalVolume>(c.m_sGlobal.m_iWidth, c.m_sGlobal.m_iPrecision, "in3");
        ExpectLimits<DCm3Volume>(c.m_sCm3, "cm3 volume");
        ExpectLimits<DCellVolume>(c.m_sCm3, "cell volume");
        // Expansion volumes share the cm3 maximum and format and differ in the minimum alone. For
        // 501 the expected limits become 5.0 to 9999 with width 8 and three decimals.
        SLimits expansion = c.m_sCm3;
        expansion.m_dMinimum = c.m_dExpansionMinimum;
        ExpectLimits<DExpansionVolume>(expansion, "expansion volume");
        ExpectLimits<DCalibrationVolume>(c.m_sCalibration, "calibration volume");
        ExpectLimits<DMass>(c.m_sMass, "mass");
        ExpectAlternateFormat<DMass>(c.m_sMass.m_iWidth, c.m_sMass.m_iPrecision, "mass");
        EXPECT_EQ(std::memcmp(&DCm3Volume::ms_sFormat2, &cm3Alternate, sizeof(SFormat)), 0);
        EXPECT_EQ(std::memcmp(&DCalibrationVolume::ms_sFormat2, &calibrationAlternate,
                              sizeof(SFormat)),
                  0);
    }

    // The high range trades one decimal for a larger maximum in both formats: pressure goes from 3
    // and 2 decimals to 2 and 1, the rate from 4 and 4 to 3 and 3.
    const struct {
        bool m_fHigh;
        SLimits m_sPressure;
        int m_iPressureAlternate;
        SLimits m_sRate;
        int m_iRateAlternate;
    } ranges[] = {
        {false, {0, 19.85, 6, 3}, 2, {0.0001, 9, 6, 4}, 4},
        {true, {0, 500, 6, 2}, 1, {0.001, 99, 6, 3}, 3},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.m_fHigh ? "high pressure" : "standard pressure");
        SSetupOptions::SetPressureDependentTypes(r.m_fHigh);
        ExpectLimits<DPressure>(r.m_sPressure, "pressure");
        ExpectAlternateFormat<DPressure>(6, r.m_iPressureAlternate, "kPag");
        ExpectLimits<DEquilibrationRate>(r.m_sRate, "rate");
        ExpectAlternateFormat<DEquilibrationRate>(7, r.m_iRateAlternate, "kPag/min");
    }
}

TEST_F(SetupOptionsTest, ALargeCellTakesHeavierSamplesAndShowsThemWithThreeDecimals)
{
    // Created before the large cell is selected, to show that an existing object follows the new
    // class-wide limits and format.
    const DMass existing(20000);
    SSetupOptions::SetCellDependentTypes(eLargeCell);
    EXPECT_LE(existing.m_tValue, existing.GetMaximum());
    EXPECT_EQ(existing.GetFormat().m_iWidth, 9);
    // The text is exactly nine characters long and fills the large-cell width without padding.
    EXPECT_EQ(existing.GetValueString(false), "20000.000");

    // Neither a small cell nor an unknown cell type.
    SSetupOptions::SetCellDependentTypes(static_cast<ECellType>(2));
    // An unknown type leaves the limits as they were, here those of the large cell, instead of
    // falling back to either set.
    EXPECT_DOUBLE_EQ(existing.GetMaximum(), 25000);
    SSetupOptions::SetCellDependentTypes(eSmallCell);
    // Going back to the small cell lowers the maximum to 10000 but does not clamp the stored
    // 20000, so code that changes the cell must expect values outside the range.
    EXPECT_GT(existing.m_tValue, existing.GetMaximum());
    EXPECT_EQ(existing.GetFormat().m_iPrecision, 4);
}

TEST_F(SetupOptionsTest, AHighPressureUnitShowsTwoDecimalsInPsigAndOneInKPag)
{
    SSetupOptions::SetPressureDependentTypes(true);
    const DPressure pressure(100);
    EXPECT_LE(pressure.m_tValue, pressure.GetMaximum());
    EXPECT_EQ(pressure.GetValueString(false), "100.00");
    Common().m_tPressureUnit = ePressureUnitKPag;
    // 100 psig is about 689.476 kPag. One decimal gives 689.5, five characters, so a leading blank
    // fills the width of six; in psig 100.00 fills it exactly.
    EXPECT_EQ(pressure.GetValueString(false), " 689.5");
    Common().m_tPressureUnit = ePressureUnitPsig;
    SSetupOptions::SetPressureDependentTypes(false);
    EXPECT_DOUBLE_EQ(pressure.GetMaximum(), 19.85);
}

TEST_F(SetupOptionsTest, OnlyCellsFromTenToThreeHundredFiftyArePlumbedTheStandardWay)
{
    SCalibrationDataSetup& calibration = Settings().m_sCalibrationData;
    // The pairs 9 and 10, and 350 and 351, pin down both ends of the standard range, which
    // includes 10 and 350 themselves.
    const struct {
        int m_iVolume;
        bool m_fReversed;
    } cases[] = {{0, true},    {1, true},    {9, true},    {10, false},
                 {100, false}, {350, false}, {351, true}, {2000, true}};
    for (const auto& c : cases) {
        calibration.SetNominalCellVolume(c.m_iVolume);
        EXPECT_EQ(calibration.DefaultReversedPlumbing(), c.m_fReversed) << c.m_iVolume;
    }
}

// ---- The external port

SCommonSettings PortChoices(EValue baud, EValue data, EValue stop, EValue parity, EValue xonXoff)
{
    // Starts from a zeroed record with defaults applied, so the five port choices are the only
    // fields a caller varies and no field is left uninitialized.
    SCommonSettings common{};
    common.SetDefaults();
    common.m_tBaudRate = baud;
    common.m_tDataBits = data;
    common.m_tStopBits = stop;
    common.m_tParity = parity;
    common.m_tXonXoff = xonXoff;
    return common;
}

TEST(PortSettingsTest, EachStoredValueAsksItsLineSettingAndOthersAskNothing)
{
    // The last three entries are not baud rates. They must yield no speed at all, which differs
    // from falling back to a default speed.
    const struct {
        EValue m_eBaud;
        std::optional<unsigned> m_uiSpeed;
    } speeds[] = {{eBaud110, B110},     {eBaud150, B150},     {eBaud300, B300},
                  {eBaud600, B600},     {eBaud1200, B1200},   {eBaud4800, B4800},
                  {eBaud9600, B9600},   {eBaud19200, B19200}, {eAddressSpecify, std::nullopt},
                  {static_cast<EValue>(610), std::nullopt}, {eDataBits7, std::nullopt}};
    for (const auto& c : speeds) {
        const SPortSettings port = SPortSettings::From(
            PortChoices(c.m_eBaud, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled));
        EXPECT_EQ(port.m_uiSpeed, c.m_uiSpeed) << c.m_eBaud;
    }

    // Each choice here differs from its counterpart in the defaults checked next, so a translation
    // that returned constants would fail one of the two.
    const SPortSettings all = SPortSettings::From(
        PortChoices(eBaud1200, eDataBits7, eStopBits2, eParityEven, eXonXoffEnabled));
    EXPECT_EQ(all.m_iDataBits, 7);
    EXPECT_EQ(all.m_iStopBits, 2);
    EXPECT_EQ(all.m_eParity, CIOSerial::eParityEven);
    EXPECT_EQ(all.m_fXonXoff, true);
    const SPortSettings defaults = SPortSettings::From(
        PortChoices(eBaud9600, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled));
    EXPECT_EQ(defaults.m_iDataBits, 8);
    EXPECT_EQ(defaults.m_iStopBits, 1);
    EXPECT_EQ(defaults.m_eParity, CIOSerial::eParityNone);
    EXPECT_EQ(defaults.m_fXonXoff, false);
    EXPECT_EQ(SPortSettings::From(PortChoices(eBaud9600, eDataBits8, eStopBits1, eParityOdd,
                                              eXonXoffDisabled))
                  .m_eParity,
              CIOSerial::eParityOdd);

    // Mixes a valid speed with four values outside their sets. Each choice is judged by itself:
    // the speed is still translated while the other four come out empty.
    const SPortSettings outside = SPortSettings::From(
        PortChoices(eBaud9600, static_cast<EValue>(702), static_cast<EValue>(704),
                    static_cast<EValue>(707), static_cast<EValue>(706)));
    EXPECT_EQ(outside.m_uiSpeed, B9600);
    EXPECT_FALSE(outside.m_iDataBits);
    EXPECT_FALSE(outside.m_iStopBits);
    EXPECT_FALSE(outside.m_eParity);
    EXPECT_FALSE(outside.m_fXonXoff);
}

// A pseudo-terminal always carries 8 data bits without parity (the kernel resets both), so
// the line read back shows the speed, the stop bits and the flow control.
struct SLineExpected {
    speed_t m_speed;
    bool m_fTwoStopBits;
    bool m_fXonXoff;
};

TEST_F(SetupOptionsTest, ApplyProgramsTheExternalPort)
{
    // The cases run in order on the same port, and the line keeps its state between them. The last
    // two rows expect the speed set by the 19200 row, so a row inserted or moved there changes
    // what they must expect.
    const struct {
        const char* m_szName;
        SCommonSettings m_sChoices;
        SLineExpected m_sExpected;
    } cases[] = {
        {"defaults", PortChoices(eBaud9600, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled),
         {B9600, false, false}},
        {"all changed", PortChoices(eBaud1200, eDataBits7, eStopBits2, eParityEven, eXonXoffEnabled),
         {B1200, true, true}},
        {"110", PortChoices(eBaud110, eDataBits8, eStopBits1, eParityOdd, eXonXoffDisabled),
         {B110, false, false}},
        {"150", PortChoices(eBaud150, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled),
         {B150, false, false}},
        {"300", PortChoices(eBaud300, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled),
         {B300, false, false}},
        {"600", PortChoices(eBaud600, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled),
         {B600, false, false}},
        {"4800", PortChoices(eBaud4800, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled),
         {B4800, false, false}},
        {"19200", PortChoices(eBaud19200, eDataBits8, eStopBits1, eParityNone, eXonXoffDisabled),
         {B19200, false, false}},
        // Outside the table: the speed stays at 19200 from the case before, the rest is applied.
        {"601", PortChoices(eAddressSpecify, eDataBits7, eStopBits2, eParityEven, eXonXoffEnabled),
         {B19200, true, true}},
        {"610", PortChoices(static_cast<EValue>(610), eDataBits8, eStopBits1, eParityNone,
                            eXonXoffDisabled),
         {B19200, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // Overwrites the record in place, so its address stays the same and the settings object,
        // which holds a pointer to it, sees the new choices when Apply() runs.
        std::memcpy(&Common(), &c.m_sChoices, sizeof(SCommonSettings));
        Settings().Apply();
        // Reads the attributes back from the terminal, so the checks cover what took effect on the
        // line and not what was requested.
        const termios t = PortAttributes();
        EXPECT_EQ(::cfgetospeed(&t), c.m_sExpected.m_speed);
        EXPECT_EQ(::cfgetispeed(&t), c.m_sExpected.m_speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.m_sExpected.m_fTwoStopBits);
        // Software flow control has two directions, IXON for output and IXOFF for input. The
        // single stored choice has to switch both together.
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.m_sExpected.m_fXonXoff);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.m_sExpected.m_fXonXoff);
    }
}

}  // namespace
