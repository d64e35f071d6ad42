/*
 * Tests what Load and Save do with the two settings files, one for each unit and one common to
 * all. Helpers write the text of a file as versions 0 to 8 had it; a test puts that text in the
 * sandbox, loads it and compares the fields, while the message queue tells whether a file was
 * reported as unread. Damaged files come from a table that pairs each text with a check of what
 * may change. Settings and queue are shared state, so loops reset them before each round.
 */
#include "settings/setup_options.h"

#include "settings_fixture.h"

#include <gtest/gtest.h>

#include "foundation/filesystem.h"

#include <algorithm>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace NNamedValues;

// Also the name of the unit's file in the setup directory.
const char* const cszSerial = "12345";

using Lines = std::vector<std::string>;

// The last line gets a line feed as well, and an empty list gives an empty text.
std::string Join(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// Version 0 files have no head and start directly with the first section.
std::string Head(int version)
{
    return version > 0 ? "Setup Options Version " + std::to_string(version) + "\n\n" : "";
}

// The sections of a per-unit file as the given version wrote them (named values in the old
// numbering up to version 4).
struct SUnitFixture {
    Lines m_aszAnalysis;
    Lines m_aszReport;
    Lines m_aszCalibration;
};

SUnitFixture UnitFixture(int version)
{
    // The pairs below are the same choice in both numberings. Each group has its own shift: 35
    // becomes 401 and 37 becomes 501, but 252 becomes 4203.
    const bool fOld = version <= 4;
    SUnitFixture f;
    f.m_aszAnalysis = {fOld ? "252" : "4203", "2.5",  fOld ? "256" : "4301", fOld ? "258" : "4401",
                       fOld ? "262" : "4501", "7",    "15.5", "8", "16.5", fOld ? "35" : "401",
                       "0.01",                "45",   "1",    "0.5"};
    // Only version 3 has one more value at the end of this section; a reader that did not skip it
    // would take it for the display mode.
    if (version == 3) f.m_aszAnalysis.push_back("12345");
    f.m_aszReport = {fOld ? "6" : "103", "1", "0", "1", "0", "1", fOld ? "37" : "501", "1"};
    // The request for the cup mass, which arrived with version 8.
    if (version >= 8) f.m_aszReport.push_back("1");
    f.m_aszCalibration = {"100", "1", "3 [ 100 35 10 ]", "3 [ 50 50 50 ]", "3 [ 1.5 1.5 1.5 ]"};
    // Cell and expansion volumes from before the empty run, present from version 1.
    if (version >= 1) {
        f.m_aszCalibration.push_back("3 [ 99 34 9 ]");
        f.m_aszCalibration.push_back("3 [ 49 49 49 ]");
    }
    // The same pair from before the standard run, present from version 7. It stands ahead of the
    // plumbing flag, so the order of these blocks matters.
    if (version >= 7) {
        f.m_aszCalibration.push_back("3 [ 98 33 8 ]");
        f.m_aszCalibration.push_back("3 [ 48 48 48 ]");
    }
    // The plumbing flag closes the section from version 6 on.
    if (version >= 6) f.m_aszCalibration.push_back("1");
    return f;
}

std::string UnitFileText(int version, const SUnitFixture& f)
{
    return Head(version) + "# Analysis Parameters\n" + Join(f.m_aszAnalysis) +
           "\n# Report Options\n" + Join(f.m_aszReport) + "\n# Calibration Data\n" +
           Join(f.m_aszCalibration) + "\n";
}

std::string CommonFileText(int version, const std::string& addressLine = "\"lab@example.com\"")
{
    const bool fOld = version <= 4;
    std::string text = Head(version) + "# Communications\n";
    // Versions 0 and 1 have no address line, so the baud rate follows the heading at once.
    if (version >= 2) text += addressLine + '\n';
    text += fOld ? Join({"44", "48", "51", "54", "56"}) : Join({"606", "700", "703", "706", "708"});
    text += "\n# Unit Types\n";
    text += fOld ? Join({"58", "60", "62"}) : Join({"801", "803", "901"});
    return text;
}

// Copies the numbers out of any of the volume vectors, so that they can be compared with a plain
// list.
std::vector<double> Values(const auto& vector)
{
    std::vector<double> values;
    for (unsigned i = 0; i < vector.GetCount(); ++i) values.push_back(vector[i].m_tValue);
    return values;
}

// The temporaries and kept copies in the setup directory.
std::vector<std::string> SetupEntries(const CSandbox& sandbox)
{
    std::vector<std::string> names;
    // A directory that cannot be opened counts as empty.
    if (DIR* dir = ::opendir(sandbox.Real("/var/opt/lib/8537/setup").c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir gives no particular order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the messages in the error queue; SetUp empties it, so a test starts at 0.
int ErrorCount() { return CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors); }

class SetupFilesTest : public SettingsTest {
protected:
    // lstat looks at the entry itself, so a link counts as present even when its target is
    // missing.
    bool Exists(const std::string& fixedPath) const
    {
        struct stat st {};
        return ::lstat(m_sandbox.Real(fixedPath).c_str(), &st) == 0;
    }
    int LineCount(const std::string& text) const
    {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(SetupFilesTest, TheDefaultFilesByteForByte)
{
    Settings().Save("8537", cszSerial);
    const std::string unit = m_sandbox.ReadFile(UnitPath(cszSerial));
    // SetUp has left the defaults in place, so this is the format itself; a changed default or a
    // new field has to be entered here.
    EXPECT_EQ(unit, Join({"Setup Options Version 8", "", "# Analysis Parameters", "4200", "1.56",
                          "4300", "4400", "4500", "10", "19.5", "10", "19.5", "400", "0.005", "60",
                          "0", "0.05", "", "# Report Options", "102", "0", "0", "0", "0", "0",
                          "500", "0", "0", "", "# Calibration Data", "10", "0", "3 [ 0 0 0 ]",
                          "3 [ 0 0 0 ]", "3 [ 1 1 1 ]", "3 [ 0 0 0 ]", "3 [ 0 0 0 ]",
                          "3 [ 0 0 0 ]", "3 [ 0 0 0 ]", "0", ""}));
    EXPECT_EQ(LineCount(unit), 41);
    const std::string common = m_sandbox.ReadFile(CommonPath());
    EXPECT_EQ(common, Join({"Setup Options Version 8", "", "# Communications", "\"\"", "608", "701",
                            "702", "704", "707", "", "# Unit Types", "800", "802", "900"}));
    EXPECT_EQ(LineCount(common), 14);
    // Another version number goes into both heads only.
    Settings().Save("8537", cszSerial, 5);
    // The head "Setup Options Version 8" is 23 characters long, so the rest of the file is
    // compared unchanged. The values stay in the current numbering even under version 5.
    EXPECT_EQ(m_sandbox.ReadFile(UnitPath(cszSerial)), "Setup Options Version 5" + unit.substr(23));
    EXPECT_EQ(m_sandbox.ReadFile(CommonPath()), "Setup Options Version 5" + common.substr(23));
    // Nothing else may be left behind, neither a temporary nor a kept copy.
    EXPECT_EQ(SetupEntries(m_sandbox), (std::vector<std::string>{"12345", "common"}));
}

TEST_F(SetupFilesTest, EveryFieldSurvivesASaveAndALoad)
{
    // Without this flag a load would replace the method and the sample-size unit.
    g_fIsBrintok = true;
    // 0 stands for the plain defaults.
    for (int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        Settings().SetDefaults();
        if (variant > 0) SetVariant(Settings(), Common(), variant);
        // Copied before the load, which writes into the same object.
        const SSetupOptions saved(Settings());
        const SCommonSettings savedCommon = Common();
        Settings().Save("8537", cszSerial);

        // Wiped in between, so a unit value that Load skips does not pass by still being there.
        Settings().SetDefaults();
        Settings().Load("8537", cszSerial);
        ExpectSameUnitValues(Settings(), saved);
        ExpectSameCommonValues(Common(), savedCommon);
        EXPECT_EQ(ErrorCount(), 0);
    }
    // Variant 1 holds a 319-character address and volumes of seven and more digits.
    EXPECT_EQ(std::strlen(Common().m_szEMailAddress), 13u);
    SetVariant(Settings(), Common(), 1);
    Settings().Save("8537", cszSerial);
    Settings().SetDefaults();
    Settings().Load("8537", cszSerial);
    EXPECT_EQ(std::strlen(Common().m_szEMailAddress), 319u);
    // 4.234567 needs seven digits, so writing the stream's usual six would fail here.
    EXPECT_EQ(Settings().m_sCalibrationData.m_aStandardVolumes[0].m_tValue, 0.1234567 * 10 + 3);
    const std::string unit = m_sandbox.ReadFile(UnitPath(cszSerial));
    // The stream's six digits where they are enough.
    EXPECT_NE(unit.find("\n17.25\n"), std::string::npos);
    EXPECT_NE(unit.find("\n0.0123\n"), std::string::npos);
}

TEST_F(SetupFilesTest, AnAddressIsWrittenWithoutWhatWouldBreakItsLine)
{
    // Holds a quote, a line feed, a delete character and a tab. The full stop after 7f ends the
    // escape, which would otherwise take in the hex digit e as well.
    std::strcpy(Common().m_szEMailAddress, "a\"b@c\nd\x7f.e\tf");
    Settings().Save("8537", cszSerial);
    const std::string common = m_sandbox.ReadFile(CommonPath());
    // The baud rate on the next line shows that the address still takes up exactly one line.
    EXPECT_NE(common.find("\n\"ab@cd.ef\"\n608\n"), std::string::npos) << common;
    Settings().Load("8537", cszSerial);
    EXPECT_STREQ(Common().m_szEMailAddress, "ab@cd.ef");
    EXPECT_EQ(Common().m_tBaudRate, eBaud9600);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(SetupFilesTest, HeadingsOfAnyLanguageAndAMissingFinalNewlineLoadTheSame)
{
    g_fIsBrintok = true;
    const SUnitFixture f = UnitFixture(8);
    std::string german = UnitFileText(8, f);
    // Headings are passed over, not compared: this one has another length and ends in a lone byte
    // that is not valid UTF-8.
    german.replace(german.find("# Analysis Parameters"), 21, "# Analyseparameter \xE4");
    // Here even the blank after the number sign is gone.
    german.replace(german.find("# Report Options"), 16, "#Berichtsoptionen");
    german.pop_back();
    german.pop_back();  // the empty last line and the last value's newline
    m_sandbox.WriteFile(UnitPath(cszSerial), german);
    std::string common = CommonFileText(8);
    // The language is now the last thing in the file, with no line feed behind it, and must still
    // be read.
    common.pop_back();
    m_sandbox.WriteFile(CommonPath(), common);

    Settings().Load("8537", cszSerial);
    EXPECT_EQ(ErrorCount(), 0);
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_tAnalysisMethod.m_tValue, eMethodC);
    EXPECT_EQ(Settings().m_sReportOptions.m_tDisplayMode.m_tValue, eDensity);
    EXPECT_TRUE(Settings().m_sCalibrationData.m_fReversedPlumbing);
    EXPECT_EQ(Common().m_tLanguage, eLanguageGerman);
    EXPECT_STREQ(Common().m_szEMailAddress, "lab@example.com");
}

TEST_F(SetupFilesTest, EveryOlderVersionLoadsAsItsFormatSays)
{
    g_fIsBrintok = true;
    for (int version = 0; version <= 8; ++version) {
        SCOPED_TRACE(version);
        Settings().SetDefaults();
        // Values the older files do not hold must stay.
        SCalibrationDataSetup& c = Settings().m_sCalibrationData;
        // This and the 0.5 below differ from the default 0 and from all the file values, so a kept
        // value can be recognised.
        c.m_aCellVolumesBeforeEmptyRun[0].m_tValue = 0.25;
        c.m_aCellVolumesBeforeStandardRun[0].m_tValue = 0.5;
        Settings().m_sReportOptions.m_tRequestCupMass.m_tValue = eYes;
        std::strcpy(Common().m_szEMailAddress, "kept@example.com");
        m_sandbox.WriteFile(UnitPath(cszSerial), UnitFileText(version, UnitFixture(version)));
        m_sandbox.WriteFile(CommonPath(), CommonFileText(version));

        // c refers to the shared settings, which Load fills in place, so it can be used for the
        // checks afterwards.
        Settings().Load("8537", cszSerial);
        EXPECT_EQ(ErrorCount(), 0);
        const SAnalysisParametersSetup& a = Settings().m_sAnalysisParameters;
        EXPECT_EQ(a.m_tAnalysisMethod.m_tValue, eMethodC);
        EXPECT_EQ(a.m_tComputeVolume.m_tValue, eVolumeUserComputed);
        EXPECT_EQ(a.m_tShapeType.m_tValue, eShapeCylinder);
        EXPECT_EQ(a.m_tMeasureCellBy.m_tValue, eMeasureCellDiameter);
        EXPECT_EQ(a.m_tP1P2EndBy.m_tValue, eEndByFixedInterval);
        EXPECT_EQ(a.m_dRunPrecisionTolerance.m_tValue, 0.5);
        const SReportOptionsSetup& r = Settings().m_sReportOptions;
        EXPECT_EQ(r.m_tDisplayMode.m_tValue, eDensity);
        EXPECT_EQ(r.m_tTransmissionFormat.m_tValue, eFormatSpreadsheet);
        EXPECT_EQ(r.m_tRequestInsert.m_tValue, eYes);
        // Unlike the kept volumes, this request does not stay: it was set to eYes above, and a
        // file without it turns it to eNo.
        EXPECT_EQ(r.m_tRequestCupMass.m_tValue, version >= 8 ? eYes : eNo);
        EXPECT_EQ(c.GetNominalCellVolume(), 100);
        EXPECT_EQ(c.m_iChamberInsert, 1);
        EXPECT_EQ(Values(c.m_aStandardVolumes), (std::vector<double>{1.5, 1.5, 1.5}));
        using V = std::vector<double>;
        // A version 0 file has neither pair, so the 0.25 set above stays.
        const V second = version >= 1 ? V{99, 34, 9} : V{0.25, 0, 0};
        // From version 1 to 6 the single stored pair serves for both runs: version 3 gives 99, 34,
        // 9 here as well. Version 0 leaves the 0.5.
        const V third = version >= 7 ? V{98, 33, 8} : version >= 1 ? second : V{0.5, 0, 0};
        // Follows the same three cases, with zeros for version 0 because no expansion volume was
        // set above.
        const V thirdExpansion = version >= 7 ? V{48, 48, 48} : version >= 1 ? V{49, 49, 49} : V{0, 0, 0};
        EXPECT_EQ(Values(c.m_aCellVolumesBeforeEmptyRun), second);
        EXPECT_EQ(Values(c.m_aCellVolumesBeforeStandardRun), third);
        EXPECT_EQ(Values(c.m_aExpansionVolumesBeforeStandardRun), thirdExpansion);
        // The file's 1 from version 6; before, the default of a 100 cm3 cell.
        EXPECT_EQ(c.m_fReversedPlumbing, version >= 6);

        EXPECT_STREQ(Common().m_szEMailAddress,
                     version >= 2 ? "lab@example.com" : "kept@example.com");
        EXPECT_EQ(Common().m_tBaudRate, eBaud1200);
        EXPECT_EQ(Common().m_tDataBits, eDataBits7);
        EXPECT_EQ(Common().m_tStopBits, eStopBits2);
        EXPECT_EQ(Common().m_tParity, eParityEven);
        EXPECT_EQ(Common().m_tXonXoff, eXonXoffEnabled);
        EXPECT_EQ(Common().m_tPressureUnit, ePressureUnitKPag);
        EXPECT_EQ(Common().m_tSampleSizeUnit, eSampleSizeUnitIn);
        EXPECT_EQ(Common().m_tLanguage, eLanguageGerman);
    }
}

TEST_F(SetupFilesTest, OldNumbersOutsideTheirChoicesGiveTheFirstChoiceOrTheDefault)
{
    g_fIsBrintok = true;
    SUnitFixture f = UnitFixture(4);
    // 35 becomes 401, a shift of 366, so 40 lands on 406.
    f.m_aszAnalysis[9] = "40";  // P1, P2 end by: 406 is no choice
    // 252 becomes 4203, so 249 is the old number of the first method and 248 lies one below it.
    f.m_aszAnalysis[0] = "248";  // method below its old base
    m_sandbox.WriteFile(UnitPath(cszSerial), UnitFileText(4, f));
    // Each number is outside its own group after the shift. For the baud rate 44 becomes 606, so
    // 39 becomes 601; for the data bits 48 becomes 700, so 50 becomes 702.
    m_sandbox.WriteFile(CommonPath(), Head(4) + "# Communications\n\"\"\n" +
                                          Join({"39", "50", "49", "60", "57"}) +
                                          "\n# Unit Types\n" + Join({"59", "62", "70"}));
    Settings().Load("8537", cszSerial);
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_tP1P2EndBy.m_tValue, eEndByEquilibrate);
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_tAnalysisMethod.m_tValue, eMethodStandard);
    EXPECT_EQ(Common().m_tBaudRate, eBaud9600);  // 601
    EXPECT_EQ(Common().m_tDataBits, eDataBits8);  // 702
    EXPECT_EQ(Common().m_tStopBits, eStopBits1);  // 701
    EXPECT_EQ(Common().m_tParity, eParityNone);  // 712
    EXPECT_EQ(Common().m_tXonXoff, eXonXoffDisabled);  // 709
    EXPECT_EQ(Common().m_tPressureUnit, ePressureUnitPsig);  // 802
    EXPECT_EQ(Common().m_tSampleSizeUnit, eSampleSizeUnitCm);  // 805
    EXPECT_EQ(Common().m_tLanguage, eLanguageEnglish);  // 909
    // A number outside its choices is replaced quietly; the file does not count as damaged.
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(SetupFilesTest, AVersionFiveFileTakesThePlumbingOfItsCellSize)
{
    // Version 5 has no plumbing flag, so Load derives it from the cell: 100 cm3 gives false and
    // 2000 cm3 gives true.
    for (const auto& [nominal, reversed] : {std::pair{100, false}, std::pair{2000, true}}) {
        SCOPED_TRACE(nominal);
        SUnitFixture f = UnitFixture(5);
        // Entry 0 of the calibration section is the nominal cell volume.
        f.m_aszCalibration[0] = std::to_string(nominal);
        m_sandbox.WriteFile(UnitPath(cszSerial), UnitFileText(5, f));
        // Starts from the opposite value, so a flag that Load leaves alone fails the test.
        Settings().m_sCalibrationData.m_fReversedPlumbing = !reversed;
        Settings().Load("8537", cszSerial);
        EXPECT_EQ(Settings().m_sCalibrationData.GetNominalCellVolume(), nominal);
        EXPECT_EQ(Settings().m_sCalibrationData.HasLargeCell(), nominal > 500);
        EXPECT_EQ(Settings().m_sCalibrationData.m_fReversedPlumbing, reversed);
    }
}

TEST_F(SetupFilesTest, WithoutTheFoamModelTheMethodIsStandardAndSizesInCentimetres)
{
    SUnitFixture f = UnitFixture(8);
    // The model flag is still false from SetUp, so this method is not accepted and the standard
    // one takes its place.
    f.m_aszAnalysis[0] = "4202";
    m_sandbox.WriteFile(UnitPath(cszSerial), UnitFileText(8, f));
    m_sandbox.WriteFile(CommonPath(), CommonFileText(8));
    Settings().Load("8537", cszSerial);
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_tAnalysisMethod.m_tValue, eMethodStandard);
    // The file asks for inches. The pressure unit checked next is taken from the same file, so
    // only the sample-size unit is overruled.
    EXPECT_EQ(Common().m_tSampleSizeUnit, eSampleSizeUnitCm);
    EXPECT_EQ(Common().m_tPressureUnit, ePressureUnitKPag);
}

TEST_F(SetupFilesTest, WithoutFilesEverythingIsDefaultAndThePortAt9600)
{
    SetVariant(Settings(), Common(), 1);
    // Gives the port settings other than the defaults, so that the checks below show Load setting
    // it again.
    Settings().Apply();
    Settings().Load("8537", cszSerial);
    // Copied because the next call overwrites the settings with the defaults to compare against.
    const SSetupOptions loaded(Settings());
    Settings().SetDefaults();
    ExpectSameUnitValues(loaded, Settings());
    SCommonSettings defaults{};
    defaults.SetDefaults();
    ExpectSameCommonValues(Common(), defaults);
    const termios t = PortAttributes();
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
    // Eight data bits, and below that one stop bit, no parity and no software flow control.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (CSTOPB | PARENB), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(ErrorCount(), 0);
    // Loading must not create the file it did not find.
    EXPECT_FALSE(Exists(UnitPath(cszSerial)));
}

TEST_F(SetupFilesTest, AMissingUnitFileLeavesTheCommonSettingsToTheCommonFile)
{
    // Values other than the defaults, so the unit settings have to be reset visibly while the
    // address has to stay.
    SetVariant(Settings(), Common(), 1);
    const SCommonSettings before = Common();
    // The common file holds no address (version 1): the address stays as it was.
    m_sandbox.WriteFile(CommonPath(), CommonFileText(1));
    Settings().Load("8537", cszSerial);
    // The default of 10 and not variant 1's 100: a missing unit file resets the unit settings.
    EXPECT_EQ(Settings().m_sCalibrationData.GetNominalCellVolume(), 10);
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue, 10);
    EXPECT_STREQ(Common().m_szEMailAddress, before.m_szEMailAddress);
    EXPECT_EQ(Common().m_tBaudRate, eBaud1200);
}

// ---- Damaged files

struct SDamage {
    const char* m_szName;
    // Tells which of the two files is the damaged one; the test writes the other one whole.
    bool m_fCommon;
    // A function, so the text is put together when its row is run.
    std::function<std::string()> m_fText;
    // Checks the fields after the load; the settings held variant 2 before it.
    std::function<void(const SSetupOptions&, const SCommonSettings&)> m_fCheck;
    // False only for a text that is shortened without being reported.
    bool m_fReported = true;
};

// Replaces one line of a sound version 8 unit file, with lines counted from 0 through all three
// sections without their headings. An index past the last line changes nothing.
std::string UnitWith(int line, const std::string& text)
{
    SUnitFixture f = UnitFixture(8);
    Lines* sections[] = {&f.m_aszAnalysis, &f.m_aszReport, &f.m_aszCalibration};
    for (Lines* section : sections) {
        if (line < static_cast<int>(section->size())) {
            (*section)[static_cast<std::size_t>(line)] = text;
            break;
        }
        // Moves on to the next section: 24 less 14 analysis lines is 10, less 9 report lines is 1,
        // the second calibration line.
        line -= static_cast<int>(section->size());
    }
    return UnitFileText(8, f);
}

// Line indexes over the three sections of a version 8 file.
constexpr int ciCycles = 7;
// Past 14 analysis lines, 9 report lines and the nominal cell volume.
constexpr int ciInsert = 14 + 9 + 1;
constexpr int ciCellVolumes = ciInsert + 1;

// The file's 7 in place of variant 2's 12 shows that the values ahead of the damage were taken.
void ExpectRead(const SSetupOptions& s)
{
    EXPECT_EQ(s.m_sAnalysisParameters.m_iPurgeCount.m_tValue, 7);
}

// Variant 2 counts 20, 21, 22, so these are the volumes from before the load, unchanged.
void ExpectVariantCellVolumes(const SSetupOptions& s)
{
    EXPECT_EQ(Values(s.m_sCalibrationData.m_aCellVolumes),
              (std::vector<double>{12.345678 * 20 + 1, 12.345678 * 21 + 1, 12.345678 * 22 + 1}));
    EXPECT_EQ(s.m_sCalibrationData.m_aExpansionVolumes[0].m_tValue, 6.1234567 * 20 + 2);
}

// For an insert outside 0 to 2. The cell volume before it is read, the insert becomes 0 and not
// variant 2's 2, and the vectors after it are not reached.
void ExpectInsertCutShort(const SSetupOptions& s, const SCommonSettings&)
{
    ExpectRead(s);
    EXPECT_EQ(s.m_sCalibrationData.GetNominalCellVolume(), 100);
    EXPECT_EQ(s.m_sCalibrationData.m_iChamberInsert, 0);
    ExpectVariantCellVolumes(s);
}

// A vector is taken whole or not at all: its three old values stay even if the first numbers were
// readable. The plumbing flag, true at the end of the file, stays false because reading stops at
// the damage.
void ExpectVectorCutShort(const SSetupOptions& s, const SCommonSettings&)
{
    ExpectRead(s);
    EXPECT_EQ(s.m_sCalibrationData.m_iChamberInsert, 1);
    ExpectVariantCellVolumes(s);
    EXPECT_EQ(s.m_sCalibrationData.m_aCellVolumes.GetCount(), 3u);
    EXPECT_FALSE(s.m_sCalibrationData.m_fReversedPlumbing);
}

// For a version that cannot be read or is not known. Nothing of the file is used and variant 2
// does not stay either; the unit starts from the defaults.
void ExpectUnitDefaults(const SSetupOptions& s, const SCommonSettings&)
{
    EXPECT_EQ(s.m_sAnalysisParameters.m_iPurgeCount.m_tValue, 10);
    EXPECT_EQ(s.m_sCalibrationData.GetNominalCellVolume(), 10);
    EXPECT_EQ(s.m_sCalibrationData.m_aStandardVolumes[0].m_tValue, 1.0);
}

// A refused address ends the reading, so variant 2's own stays. File and variant share the baud
// rate, so it is the 699, where the file has 700, that shows nothing more was read.
void ExpectAddressRefused(const SSetupOptions&, const SCommonSettings& c)
{
    EXPECT_STREQ(c.m_szEMailAddress, "b@example.com");
    EXPECT_EQ(c.m_tBaudRate, eBaud1200 + 0);  // variant 2's 606
    EXPECT_EQ(c.m_tDataBits, static_cast<EValue>(699));
}

// Damage within a file keeps what was read before it and leaves the rest at variant 2; an
// unreadable version gives defaults. A new row needs a check that tells file, variant and default
// values apart.
const SDamage s_aDamage[] = {
    {"count 4", false, [] { return UnitWith(ciCellVolumes, "4 [ 1 2 3 4 ]"); },
     ExpectVectorCutShort},
    {"count 0", false, [] { return UnitWith(ciCellVolumes, "0 [ ]"); }, ExpectVectorCutShort},
    {"count -1", false, [] { return UnitWith(ciCellVolumes, "-1 [ 1 ]"); }, ExpectVectorCutShort},
    {"huge count", false, [] { return UnitWith(ciCellVolumes, "4000000000 [ 1 2 3 ]"); },
     ExpectVectorCutShort},
    {"opening bracket missing", false, [] { return UnitWith(ciCellVolumes, "3 100 35 10 ]"); },
     ExpectVectorCutShort},
    {"closing bracket missing", false, [] { return UnitWith(ciCellVolumes, "3 [ 100 35 10"); },
     ExpectVectorCutShort},
    {"an element not a number", false, [] { return UnitWith(ciCellVolumes, "3 [ 100 x 10 ]"); },
     ExpectVectorCutShort},
    {"cycles not a number", false, [] { return UnitWith(ciCycles, "ten"); },
     [](const SSetupOptions& s, const SCommonSettings&) {
         ExpectRead(s);
         // 20 + 2 from variant 2. The next field keeps its value too, although its line in the
         // file is sound.
         EXPECT_EQ(s.m_sAnalysisParameters.m_iCycleCount.m_tValue, 22);
         EXPECT_EQ(s.m_sAnalysisParameters.m_dCycleFillPressure.m_tValue, 16.0625);
     }},
    {"truncated", false,
     [] {
         // Cut between two sections: both earlier ones are complete and the third is missing
         // altogether.
         const std::string whole = UnitFileText(8, UnitFixture(8));
         return whole.substr(0, whole.find("# Calibration"));
     },
     [](const SSetupOptions& s, const SCommonSettings&) {
         ExpectRead(s);
         EXPECT_EQ(s.m_sReportOptions.m_tRequestCupMass.m_tValue, eYes);
         // Variant 2's size, because the calibration section was not reached.
         EXPECT_EQ(s.m_sCalibrationData.GetNominalCellVolume(), 2000);
         ExpectVariantCellVolumes(s);
     }},
    {"empty", false, [] { return std::string(); },
     [](const SSetupOptions& s, const SCommonSettings&) {
         // An empty text is not treated as an unknown version: variant 2's 12 stays, where the
         // default would be 10.
         EXPECT_EQ(s.m_sAnalysisParameters.m_iPurgeCount.m_tValue, 12);
         EXPECT_EQ(s.m_sCalibrationData.GetNominalCellVolume(), 2000);
         ExpectVariantCellVolumes(s);
     }},
    {"version 9", false,
     [] { return "Setup Options Version 9" + UnitFileText(8, UnitFixture(8)).substr(23); },
     ExpectUnitDefaults},
    {"version not a number", false,
     [] { return "Setup Options Version x" + UnitFileText(8, UnitFixture(8)).substr(23); },
     ExpectUnitDefaults},
    {"negative version", false,
     [] { return "Setup Options Version -1" + UnitFileText(8, UnitFixture(8)).substr(23); },
     ExpectUnitDefaults},
    {"insert 3", false, [] { return UnitWith(ciInsert, "3"); }, ExpectInsertCutShort},
    {"insert -1", false, [] { return UnitWith(ciInsert, "-1"); }, ExpectInsertCutShort},
    {"address without closing quote", true,
     [] { return CommonFileText(8, "\"lab@example.com"); }, ExpectAddressRefused},
    {"address across a line feed", true,
     [] { return CommonFileText(8, "\"lab@\nexample.com\""); }, ExpectAddressRefused},
    {"address with a tab", true, [] { return CommonFileText(8, "\"lab@\texample.com\""); },
     ExpectAddressRefused},
    {"address without opening quote", true, [] { return CommonFileText(8, "lab@example.com"); },
     ExpectAddressRefused},
    {"common version 9", true,
     [] { return "Setup Options Version 9" + CommonFileText(8).substr(23); },
     [](const SSetupOptions&, const SCommonSettings& c) {
         // The unknown version resets the common record as well, so variant 2's address goes.
         EXPECT_STREQ(c.m_szEMailAddress, "");
         EXPECT_EQ(c.m_tBaudRate, eBaud9600);
     }},
    {"address of 400 characters", true,
     [] { return CommonFileText(8, '"' + std::string(400, 'x') + '"'); },
     [](const SSetupOptions&, const SCommonSettings& c) {
         // Cut to 319 characters. The rest of the long line is passed over, so the values after it
         // are still read from their proper places.
         EXPECT_EQ(std::string(c.m_szEMailAddress), std::string(319, 'x'));
         EXPECT_EQ(c.m_tBaudRate, eBaud1200);
         EXPECT_EQ(c.m_tLanguage, eLanguageGerman);
     },
     false},
};

TEST_F(SetupFilesTest, ADamagedFileIsReportedLeftAsItIsAndKeptAsideAtTheNextSave)
{
    g_fIsBrintok = true;
    for (const SDamage& d : s_aDamage) {
        SCOPED_TRACE(d.m_szName);
        // Removes the files of the previous row, above all its kept copy, which would spoil the
        // check that none was made.
        for (const std::string& name : SetupEntries(m_sandbox))
            ::unlink(m_sandbox.Real(UnitPath(name)).c_str());
        CMessageQueue::Instance().Clear();
        const std::string path = d.m_fCommon ? CommonPath() : UnitPath(cszSerial);
        const std::string text = d.m_fText();
        m_sandbox.WriteFile(path, text);
        // The other file is sound, so exactly one error can be expected.
        m_sandbox.WriteFile(d.m_fCommon ? UnitPath(cszSerial) : CommonPath(),
                            d.m_fCommon ? UnitFileText(8, UnitFixture(8)) : CommonFileText(8));
        Settings().SetDefaults();
        // Filled after the defaults, since the choices are stepped from the values they hold.
        SetVariant(Settings(), Common(), 2);
        // The message is compared with its English text below, so the language cannot stay at
        // variant 2's.
        Common().m_tLanguage = eLanguageEnglish;

        Settings().Load("8537", cszSerial);
        d.m_fCheck(Settings(), Common());
        // Load only reads: the damaged file keeps its bytes until the next save.
        EXPECT_EQ(m_sandbox.ReadFile(path), text);
        const std::string kept = path + ".unread";
        if (!d.m_fReported) {
            EXPECT_EQ(ErrorCount(), 0);
            // With nothing reported, the save writes over the file and puts no copy aside.
            Settings().Save("8537", cszSerial);
            EXPECT_FALSE(Exists(kept));
            continue;
        }
        // Stops here if the count is wrong, since the message is looked at next.
        ASSERT_EQ(ErrorCount(), 1);
        CMessageQueue::Instance().GoToFirstMessage();
        CMessageQueue::Instance().GoToNextMessage();
        const CMessage* message = CMessageQueue::Instance().GetCurrentMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetLine1(), String(eErrData, eLanguageEnglish));
        EXPECT_EQ(message->GetLine2(),
                  d.m_fCommon ? "Setup common unread" : "Setup 12345 unread");

        // The damaged text moves to the .unread name, and a new file takes its old place.
        Settings().Save("8537", cszSerial);
        EXPECT_EQ(m_sandbox.ReadFile(kept), text);
        CMessageQueue::Instance().Clear();
        // The queue was emptied first, so an error counted here can only come from the new file.
        Settings().Load("8537", cszSerial);
        EXPECT_EQ(ErrorCount(), 0) << "the file written in its place reads whole";
    }
}

TEST_F(SetupFilesTest, AFileReplacedSinceTheLoadIsNotKeptAside)
{
    // Insert 7 is out of range, so the load reports this file as unread.
    m_sandbox.WriteFile(UnitPath(cszSerial), UnitWith(ciInsert, "7"));
    Settings().Load("8537", cszSerial);
    ASSERT_EQ(ErrorCount(), 1);
    // Another writer replaces the file; its new one is the one to write over.
    ::unlink(m_sandbox.Real(UnitPath(cszSerial)).c_str());
    // The old file was removed first, so this is a separate file and not the old one with other
    // contents.
    m_sandbox.WriteFile(UnitPath(cszSerial), UnitFileText(8, UnitFixture(8)));
    Settings().Save("8537", cszSerial);
    EXPECT_FALSE(Exists(UnitPath(cszSerial) + ".unread"));
}

TEST_F(SetupFilesTest, AnUnreadableFileCountsAsUnknown)
{
    // The mkdir below creates only the last part of the path, so the setup directory has to exist
    // before it.
    const CSetupDirectory directory("8537", cszSerial);
    ::mkdir(m_sandbox.Real(UnitPath(cszSerial)).c_str(), 0777);
    SetVariant(Settings(), Common(), 1);
    Settings().Load("8537", cszSerial);
    // A directory in the file's place exists but cannot be read, so the unit gets defaults and not
    // variant 1's values.
    ExpectUnitDefaults(Settings(), Common());
    EXPECT_EQ(ErrorCount(), 1);
    Settings().Save("8537", cszSerial);
    struct stat st {};
    // The directory itself was moved aside by the save; its type is checked only if it was found.
    ASSERT_EQ(::stat(m_sandbox.Real(UnitPath(cszSerial) + ".unread").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(m_sandbox.ReadFile(UnitPath(cszSerial)).find("Setup Options Version 8"),
              std::string::npos);
}

TEST_F(SetupFilesTest, AFailedReadInAnOldFileConvertsNoValueItKept)
{
    g_fIsBrintok = true;
    // Cut short after the method: the kept end mode is already in the current numbering.
    std::string text = UnitFileText(4, UnitFixture(4));
    // Keeps the text up to and including the method's line, then puts a word where the density
    // should be.
    text = text.substr(0, text.find("\n2.5\n") + 1) + "x\n";
    m_sandbox.WriteFile(UnitPath(cszSerial), text);
    // Ends after the baud rate, so data bits and language are not reached.
    m_sandbox.WriteFile(CommonPath(), Head(4) + "# Communications\n\"\"\n44\n");
    // Already 401. Shifted a second time it would be 401 + 366 = 767, outside the choices, and
    // would fall back to the first one.
    Settings().m_sAnalysisParameters.m_tP1P2EndBy.m_tValue = eEndByFixedInterval;
    Settings().m_sReportOptions.m_tDisplayMode.m_tValue = eSpecificGravity;
    Common().m_tDataBits = eDataBits7;
    Common().m_tLanguage = eLanguageItalian;

    Settings().Load("8537", cszSerial);
    // The one analysis value that was read is converted, from 252 to the current number.
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_tAnalysisMethod.m_tValue, eMethodC);
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_tP1P2EndBy.m_tValue, eEndByFixedInterval);
    EXPECT_EQ(Settings().m_sReportOptions.m_tDisplayMode.m_tValue, eSpecificGravity);
    EXPECT_EQ(Common().m_tBaudRate, eBaud1200);
    EXPECT_EQ(Common().m_tDataBits, eDataBits7);
    EXPECT_EQ(Common().m_tLanguage, eLanguageItalian);
    // One for each of the two shortened files.
    EXPECT_EQ(ErrorCount(), 2);
}

TEST_F(SetupFilesTest, ASerialNumberNamesOnePlainFileOfTheSetupDirectoryOrNone)
{
    // Slashes become underscores, outer blanks are dropped and a serial of two dots becomes two
    // underscores. An empty serial gets no file of its own.
    const struct {
        const char* m_szSerial;
        const char* m_szFile;  // empty: no file of the unit
    } cases[] = {{"../x", ".._x"}, {"a/b", "a_b"}, {" 12 ", "12"}, {"", ""}, {"..", "__"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szSerial);
        for (const std::string& name : SetupEntries(m_sandbox))
            ::unlink(m_sandbox.Real(UnitPath(name)).c_str());
        Settings().SetDefaults();
        // Saved as 42 and changed to 7 before the load, so that 42 can only come from the file,
        // and 10 only from the defaults.
        Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue = 42;
        Settings().Save("8537", c.m_szSerial);
        std::vector<std::string> expected{"common"};
        if (*c.m_szFile) expected.push_back(c.m_szFile);
        // SetupEntries returns its names sorted, so the expected ones have to be in the same
        // order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SetupEntries(m_sandbox), expected);
        // Where the first serial would lead if its slash were kept.
        EXPECT_FALSE(Exists("/var/opt/lib/8537/x"));

        Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue = 7;
        Settings().Load("8537", c.m_szSerial);
        EXPECT_EQ(Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue, *c.m_szFile ? 42 : 10);
        // Having no file for an empty serial is not reported as an error.
        EXPECT_EQ(ErrorCount(), 0);
    }
}

}  // namespace
