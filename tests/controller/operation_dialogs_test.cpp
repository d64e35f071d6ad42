// The dialogs behind Analyze, Calibrate and Zero, each row from its key on the idle screen: the
// prompts shown, what the work copy leaves in the analyzer and the settings, and the operation
// started, cancelled at its first wait.
#include "analysis/collected_data.h"
#include "controller/controller.h"
#include "support/engine_fixture.h"
#include "support/recording_console.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using NNamedValues::EValue;

// Turns the plain numbers used in the rows into setting choices. The cast checks nothing, so a
// number that no setting knows gets through here and only shows up in what the dialog does.
EValue V(int id) { return static_cast<EValue>(id); }

// Drops trailing spaces only, so "S7   " becomes "S7". For empty or all-blank text the search
// gives npos, npos + 1 wraps to 0, and the whole string is erased.
std::string Trimmed(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// One slot's controller on a fake unit: frozen clock, fresh files, settings at their defaults.
struct SBench {
    // Settings and the message queue are process-wide singletons, so they are reset here before
    // the controller exists. The controller is built in the body, not as a member initializer, so
    // that the chamber volume and defaults are in place when its constructor runs.
    explicit SBench(int chamberVolume)
    {
        BoundCommonSettings();
        EXPECT_TRUE(CIOSerial::ReopenDevice(0));
        SSetupOptions::Instance().SetDefaults();
        SSetupOptions::SetPressureDependentTypes(false);
        CMessageQueue::Instance().Clear();
        m_unit.SetChamberVolume(chamberVolume);
        m_unit.Chamber().m_dCellVolume = 5.0;
        m_controller = std::make_unique<CController>(&m_console, &m_analyzer, &m_log, 0);
        // Drops the unit calls recorded during set-up. The test reads the first and last busy
        // light call of a row, and these must come from the row's keys.
        m_unit.ClearCalls();
    }
    // Puts back what outlives the bench: the singletons a row may have changed. This runs while
    // the members still exist, and also when a failed ASSERT leaves the test early.
    ~SBench()
    {
        SSetupOptions::Instance().SetDefaults();
        SSetupOptions::SetPressureDependentTypes(false);
        SSetupOptions::Instance().m_sCalibrationData.SetNominalCellVolume(10);
        CMessageQueue::Instance().Clear();
    }

    static SSetupOptions& Settings() { return SSetupOptions::Instance(); }
    static SReportOptionsSetup& Report() { return Settings().m_sReportOptions; }
    static SAnalysisParametersSetup& Options() { return Settings().m_sAnalysisParameters; }
    static SCalibrationDataSetup& Calibration() { return Settings().m_sCalibrationData; }
    const SAnalysisParameters& Parameters() const { return m_analyzer.GetAnalysisParameters(); }
    // Changes a copy and hands the whole set back through the analyzer's setter, so a row can
    // alter one field and keep the rest.
    void SetParameters(const std::function<void(SAnalysisParameters&)>& change)
    {
        SAnalysisParameters parameters = m_analyzer.GetAnalysisParameters();
        change(parameters);
        m_analyzer.SetAnalysisParameters(parameters);
    }

    // The set the current data set's file holds, when an operation left one.
    bool StoredFile(std::string* name, SAnalysisParameters* parameters) const
    {
        // Without a current data set or a file path the result is false and both outputs stay
        // untouched, so the caller may use them only after true.
        const CCollectedData* data = m_analyzer.GetCurrentData();
        if (data == nullptr || data->FilePath().empty()) return false;
        // Reads the file into a separate object, so the values compared are those written to disk
        // and not the ones still held in the analyzer's data set.
        CCollectedData stored(CAnalyzer::s_szModel, "", 10, CCollectedData::eAnalysis);
        stored.LoadDataFile(data->FilePath());
        *name = data->FilePath().substr(data->FilePath().rfind('/') + 1);
        *parameters = stored.Parameters();
        return true;
    }

    // Declaration order matters from here on: members are built top to bottom, and the console and
    // analyzer take the addresses of members above them. The controller comes last, so it is
    // destroyed first, while everything it points to is still alive.
    CSandbox m_sandbox;
    CScriptedLine m_line{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime m_time;
    CSlotRecords m_records;
    CRecordingLog m_log;
    CFakeUnitLink m_unit;
    CRecordingConsole m_screen;
    CControllerConsole m_console{&m_screen};
    CAnalyzer m_analyzer{&m_unit, &m_records.Live(), &m_records.Cal1(), &m_records.Cal2(), &m_log};
    std::unique_ptr<CController> m_controller;
};

// eOtherDialog: a menu entry whose dialog is not one of these (it is left with ESCAPE).
enum class EStarted { eNothing, eAnalysis, eCalibration, eZeroVolume, eZeroPressure, eOtherDialog };

// One run of the table test. Both functions may be null: the start function runs after the bench
// is built and before any key is typed, the after function once the common checks are done.
struct SDialogRow {
    const char* m_szName;
    int m_iChamberVolume;
    std::function<void(SBench&)> m_fnStart;
    // The dialog's key first; a started operation is cancelled by the ESCAPE and ENTER after.
    std::string m_szKeys;
    // Line 1 from the dialog on, up to the confirmation or the end of the dialog.
    std::vector<std::string> m_aszScreens;
    // Chooses which checks on the data file, the gauge zeroing and the recorded operations apply
    // to the row.
    EStarted m_eStarted;
    // The parameters and settings afterwards; for a started operation, also the set its file
    // holds (else the analyzer's own).
    std::function<void(SBench&, const SAnalysisParameters&)> m_fnAfter;
};

// These two strings must stay above the table. Globals in one source file are initialized in
// order, and the rows copy them while the table is being built.
const std::string cszConfirm = "[ENTER] to start.";
const std::string cszChamberError = "DTA_ERR: Chamber";

// The insert is a zero-based index, whereas the prompt counts from one: a row that types 2 at
// "Chamber Insert?" works with index 1. A volume of 0.0 is what brings up the chamber error.
void Volumes(int insert, double cell, double expansion)
{
    SBench::Calibration().m_aCellVolumes[static_cast<unsigned>(insert)] = DCellVolume(cell);
    SBench::Calibration().m_aExpansionVolumes[static_cast<unsigned>(insert)] = DExpansionVolume(expansion);
}

void Foam(int method, int volumeMode)
{
    SBench::Options().m_tAnalysisMethod.m_tValue = V(method);
    SBench::Options().m_tComputeVolume.m_tValue = V(volumeMode);
}

// The listed screens are only the beginning of what may appear, since a started operation can add
// its own. Where an analysis, calibration or volume zero starts, the ENTER before the closing
// ESCAPE and ENTER is the one that confirms.
const std::vector<SDialogRow> casDialogRows = {
    {"AllRequestsNoInVolumeMode", 10,
     [](SBench& b) { b.SetParameters([](SAnalysisParameters& p) { p.m_dCupMass.m_tValue = 5.0; }); },
     "{1}{ENTER}{ESC}{ENTER}", {cszConfirm}, EStarted::eAnalysis,
     [](SBench&, const SAnalysisParameters& p) {
         // The cup mass was 5.0 before the dialog. With its request off it must come out as 0.0,
         // not as a leftover from an earlier run, and its upper limit must match that of a fresh
         // mass.
         EXPECT_EQ(p.m_dCupMass.m_tValue, 0.0);
         EXPECT_EQ(p.m_dCupMass.GetMaximum(), DMass(0.0).GetMaximum());
         EXPECT_EQ(p.m_eMethod.m_tValue, V(4200));
     }},
    {"DensityAsksTheMass", 10, [](SBench&) { SBench::Report().m_tDisplayMode.m_tValue = V(103); },
     "{1}2.5{ENTER}{ENTER}{ESC}{ENTER}", {"Sample Mass:", cszConfirm}, EStarted::eAnalysis,
     [](SBench&, const SAnalysisParameters& p) { EXPECT_EQ(p.m_dSampleMass.m_tValue, 2.5); }},
    {"FinishAtTheMassStoresWhatWasEntered", 10,
     [](SBench&) {
         SBench::Report().m_tDisplayMode.m_tValue = V(103);
         SBench::Report().m_tRequestSampleID.m_tValue = V(1);
         SBench::Report().m_tRequestDescription.m_tValue = V(1);
     },
     "{1}S7{ENTER}first{ENTER}second{ENTER}3.25{FINISH}",
     {"Sample ID:", "Description Line 1:", "Description Line 2:", "Sample Mass:"}, EStarted::eNothing,
     [](SBench&, const SAnalysisParameters& p) {
         // The comparison ignores trailing spaces in the stored texts. FINISH at the mass keeps
         // all four entries although no operation starts, unlike ESCAPE at the confirmation, which
         // leaves the mass at 0.0.
         EXPECT_EQ(Trimmed(p.m_szSampleID.m_tValue), "S7");
         EXPECT_EQ(Trimmed(p.m_szDescription1.m_tValue), "first");
         EXPECT_EQ(Trimmed(p.m_szDescription2.m_tValue), "second");
         EXPECT_EQ(p.m_dSampleMass.m_tValue, 3.25);
     }},
    {"RemoteModeLeavesTheBusyLightAlone", 10,
     [](SBench& b) {
         b.m_screen.m_fRemote = true;
         SBench::Report().m_tDisplayMode.m_tValue = V(103);
     },
     "{1}2.5{ENTER}{ESC}", {"Sample Mass:", cszConfirm}, EStarted::eNothing, nullptr},
    {"EscapeAtTheConfirmationStoresNothing", 10,
     [](SBench&) { SBench::Report().m_tDisplayMode.m_tValue = V(103); },
     "{1}2.5{ENTER}{ESC}", {"Sample Mass:", cszConfirm}, EStarted::eNothing,
     [](SBench&, const SAnalysisParameters& p) { EXPECT_EQ(p.m_dSampleMass.m_tValue, 0.0); }},
    {"ZeroCellVolumeStopsAnalyze", 10, [](SBench&) { Volumes(0, 0.0, 5.0); }, "{1}", {cszChamberError},
     EStarted::eNothing, nullptr},
    {"ZeroExpansionVolumeStopsZeroVolume", 10, [](SBench&) { Volumes(0, 10.0, 0.0); }, "{26}2{ENTER}",
     {"Zero Type?", cszChamberError}, EStarted::eNothing, nullptr},
    {"ZeroCellVolumeStopsCalibrateVolume", 10, [](SBench&) { Volumes(0, 0.0, 5.0); }, "{15}{ENTER}",
     {"Calibration Type?", cszChamberError}, EStarted::eNothing, nullptr},
    {"ChamberOfOneForcesTheStandardMethod", 1, [](SBench&) { Foam(4204, 4301); },
     "{1}{ENTER}{ESC}{ENTER}", {cszConfirm}, EStarted::eAnalysis,
     [](SBench&, const SAnalysisParameters& p) {
         // The setting itself is rewritten from 4204 to 4200, not only the parameters of this run,
         // so both are checked.
         EXPECT_EQ(SBench::Options().m_tAnalysisMethod.m_tValue, V(4200));
         EXPECT_EQ(p.m_eMethod.m_tValue, V(4200));
     }},
    {"ShapeSetAtRunTimeAsksItFromCube", 10,
     [](SBench&) {
         // With shape 4403 the dialog adds a shape prompt. The keys give mass 1, accept the
         // offered Cube with a bare ENTER, then give edge 3 and 2 pieces; the file must hold 4400,
         // the shape picked, and not 4403.
         Foam(4202, 4300);
         SBench::Options().m_tShapeType.m_tValue = V(4403);
     },
     "{1}1{ENTER}{ENTER}3{ENTER}2{ENTER}{ENTER}{ESC}{ENTER}",
     {"Sample Mass:", "Shape type?", "Edge Length:", "Number of Pieces:", cszConfirm}, EStarted::eAnalysis,
     [](SBench& b, const SAnalysisParameters& p) {
         const std::vector<std::string>& values = b.m_screen.m_aszValues;
         EXPECT_NE(std::find(values.begin(), values.end(), "Cube"), values.end());
         EXPECT_EQ(p.m_eMethod.m_tValue, V(4202));
         EXPECT_EQ(p.m_eShape.m_tValue, V(4400));
         EXPECT_EQ(p.m_dEdgeLength.m_tValue, 3.0);
         EXPECT_EQ(p.m_iPieces.m_tValue, 2);
     }},
    {"CalibrateMenuDigitSelectsPressure", 10, nullptr, "{15}3{ENTER}{ESC}", {"Calibration Type?"},
     EStarted::eOtherDialog,
     [](SBench& b, const SAnalysisParameters&) {
         const std::vector<std::string>& values = b.m_screen.m_aszValues;
         // Guards the two index reads below. A failed ASSERT leaves only this lambda, so the row
         // loop carries on.
         ASSERT_GE(values.size(), 2u);
         EXPECT_EQ(values[0], "Volume");
         EXPECT_EQ(values[1], "Pressure");
     }},
    {"CalibrateMenuFinishDoesNothing", 10, nullptr, "{15}{FINISH}", {"Calibration Type?"},
     EStarted::eNothing, nullptr},
    {"SmallStandardWarnsAndStillAsks", 10, nullptr, "{15}{ENTER}0.5{ENTER}{ENTER}{ENTER}{ESC}{ENTER}",
     {"Calibration Type?", "Volume of Cal Std:", "USR_ERR: Cal Std <", cszConfirm}, EStarted::eCalibration,
     [](SBench& b, const SAnalysisParameters& p) {
         // The warning does not reject the entry: after it is acknowledged the confirmation
         // follows, and 0.5 is what the file holds.
         EXPECT_EQ(p.m_dStandardVolume.m_tValue, 0.5);
         EXPECT_GE(b.m_screen.Buzzes(), 1);
     }},
    {"StandardVolumeRememberedAfterEscape", 10, nullptr, "{15}{ENTER}4.5{ENTER}{ESC}",
     {"Calibration Type?", "Volume of Cal Std:", cszConfirm}, EStarted::eNothing,
     [](SBench&, const SAnalysisParameters& p) {
         // The entered volume goes into the settings for its insert at once and survives ESCAPE,
         // while the analyzer's own parameters keep 1.0.
         EXPECT_EQ(SBench::Calibration().m_aStandardVolumes[0].m_tValue, 4.5);
         EXPECT_EQ(p.m_dStandardVolume.m_tValue, 1.0);
     }},
    {"NominalExpansionVolumeTakesTheWholeCells", 10,
     [](SBench&) {
         SBench::Report().m_tRequestInsert.m_tValue = V(1);
         Volumes(0, 10.2, 5.2);
         Volumes(1, 9.0, 5.0);
     },
     "{15}{ENTER}2{ENTER}3{ENTER}{ESC}", {"Calibration Type?", "Chamber Insert?", "Volume of Cal Std:", cszConfirm},
     EStarted::eNothing,
     [](SBench&, const SAnalysisParameters&) {
         // Insert index 1 started with expansion volume 5.0 and now has the 5.2 of index 0, even
         // though the dialog was left with ESCAPE. The next row starts from 5.1 instead, and that
         // value must stay.
         EXPECT_EQ(SBench::Calibration().m_aExpansionVolumes[1].m_tValue, 5.2);
         EXPECT_EQ(SBench::Calibration().m_aStandardVolumes[1].m_tValue, 3.0);
     }},
    {"CalibratedExpansionVolumeIsKept", 10,
     [](SBench&) {
         SBench::Report().m_tRequestInsert.m_tValue = V(1);
         Volumes(0, 10.2, 5.2);
         Volumes(1, 9.0, 5.1);
     },
     "{15}{ENTER}2{ENTER}3{ENTER}{ENTER}{ESC}{ENTER}",
     {"Calibration Type?", "Chamber Insert?", "Volume of Cal Std:", cszConfirm}, EStarted::eCalibration,
     [](SBench&, const SAnalysisParameters& p) {
         EXPECT_EQ(SBench::Calibration().m_aExpansionVolumes[1].m_tValue, 5.1);
         EXPECT_EQ(p.m_iInsert, 1);
         EXPECT_EQ(p.m_dStandardVolume.m_tValue, 3.0);
     }},
    {"ZeroVolumeAsksTheInsert", 10,
     [](SBench&) {
         SBench::Report().m_tRequestInsert.m_tValue = V(1);
         SBench::Report().m_tRequestCupMass.m_tValue = V(1);
     },
     "{26}2{ENTER}2{ENTER}1.5{ENTER}{ENTER}{ESC}{ENTER}", {"Zero Type?", "Chamber Insert?", "Cup Mass:", cszConfirm},
     EStarted::eZeroVolume,
     [](SBench&, const SAnalysisParameters& p) {
         EXPECT_EQ(p.m_iInsert, 1);
         EXPECT_EQ(p.m_dCupMass.m_tValue, 1.5);
     }},
    {"FinishAtTheInsertStoresIt", 10, [](SBench&) { SBench::Report().m_tRequestInsert.m_tValue = V(1); },
     "{26}2{ENTER}3{FINISH}", {"Zero Type?", "Chamber Insert?"}, EStarted::eNothing,
     [](SBench&, const SAnalysisParameters& p) { EXPECT_EQ(p.m_iInsert, 2); }},
    {"ZeroPressureEnterRuns", 10, nullptr, "{26}{ENTER}{ENTER}", {"Zero Type?", cszConfirm},
     EStarted::eZeroPressure, nullptr},
    {"ZeroPressureFinishDoesNothing", 10, nullptr, "{26}{ENTER}{FINISH}", {"Zero Type?", cszConfirm},
     EStarted::eNothing, nullptr},
    {"ZeroPressureEscapeDoesNothing", 10, nullptr, "{26}{ENTER}{ESC}", {"Zero Type?", cszConfirm},
     EStarted::eNothing, nullptr},
};

// The file a started operation writes: an analysis one named after its sample, calibration and
// zero volume the empty-chamber run's.
std::string FileName(EStarted started)
{
    // Called only for analysis, calibration and zero volume, so everything other than an analysis
    // can share one name.
    return started == EStarted::eAnalysis ? "untitled" : "offset-calibration";
}

}  // namespace

TEST(OperationDialogsTest, EachRowShowsItsPromptsAndLeavesItsParameters)
{
    for (const SDialogRow& row : casDialogRows) {
        SCOPED_TRACE(row.m_szName);
        // A new bench for each row keeps settings, queue and recorded calls from leaking into the
        // next one.
        SBench bench(row.m_iChamberVolume);
        if (row.m_fnStart) row.m_fnStart(bench);
        bench.m_screen.Type(row.m_szKeys);
        const bool remote = bench.m_screen.m_fRemote;
        // A key left over after the dialog meets the idle screen.
        for (int pass = 0; pass < 3 && (pass == 0 || bench.m_screen.KeysLeft()); ++pass)
            bench.m_controller->ProcessAKey();

        std::vector<std::string> prompts = bench.m_screen.Prompts();
        // Must stop the test here, because the range below would run past the end of a shorter
        // list.
        ASSERT_GE(prompts.size(), row.m_aszScreens.size());
        EXPECT_EQ(std::vector<std::string>(prompts.begin(), prompts.begin() + row.m_aszScreens.size()),
                  row.m_aszScreens);
        EXPECT_FALSE(bench.m_screen.KeysLeft());
        // Blinking for the dialog, off again on the idle screen; in remote mode the PC has it.
        const std::vector<CFakeUnitLink::SCall> leds = bench.m_unit.CallsNamed("SetBusyLEDState");
        // The screen part of this check relies on every row listing at least one screen, so the
        // prompt list cannot be empty here.
        if (remote) {
            EXPECT_TRUE(leds.empty());
            EXPECT_NE(prompts.back().substr(0, 6), "Reload");
        } else {
            EXPECT_EQ(prompts.back().substr(0, 6), "Reload");
            ASSERT_FALSE(leds.empty());
            EXPECT_EQ(leds.front().m_szArguments, "2");
            EXPECT_EQ(leds.back().m_szArguments, "0");
        }

        // A chamber error, where expected, is the row's last screen and leaves exactly one queued
        // error. The warning about a small standard is shown on screen only and must leave none.
        const bool chamberError = row.m_aszScreens.back() == cszChamberError;
        EXPECT_EQ(CMessageQueue::Instance().GetMessageCount(CMessageQueue::eQueueErrors), chamberError ? 1 : 0);

        const int zeros = static_cast<int>(bench.m_unit.CallsNamed("ZeroPressureGauge").size());
        std::string file;
        SAnalysisParameters stored;
        const bool filed = bench.StoredFile(&file, &stored);
        switch (row.m_eStarted) {
        case EStarted::eNothing:
            // Exactly one prompt may follow the listed ones, the idle screen; in remote mode there
            // is none. A row with two screens thus expects three prompts.
            EXPECT_EQ(prompts.size(), row.m_aszScreens.size() + (remote ? 0 : 1));
            EXPECT_FALSE(filed);
            EXPECT_EQ(zeros, 0);
            EXPECT_TRUE(bench.m_unit.Operations().empty());
            break;
        case EStarted::eZeroPressure:
            EXPECT_EQ(bench.m_unit.CallsNamed("ZeroPressureGauge").back().m_szArguments, "send");
            EXPECT_FALSE(filed);
            break;
        case EStarted::eOtherDialog:
            EXPECT_FALSE(filed);
            break;
        default:
            ASSERT_TRUE(filed);
            EXPECT_EQ(file, FileName(row.m_eStarted));
            EXPECT_EQ(zeros, 0);
            break;
        }
        // The conditional operator binds last, so the test is "nothing started or no file". Such
        // rows get the analyzer's parameters, the others the set read back from the file.
        if (row.m_fnAfter) row.m_fnAfter(bench, row.m_eStarted == EStarted::eNothing || !filed ? bench.Parameters() : stored);
    }
}

// While the second pressure is being entered, its minimum is the first one. Two methods times
// three ways of leaving the prompt check that this limit does not outlast the dialog.
TEST(OperationDialogsTest, RampAndFracturePromptsPutThePressureMinimumBack)
{
    struct SEnding {
        const char* m_szName;
        std::string m_szKeys;
        // A negative number means the value must be the same as before the dialog.
        double m_dStored;  // the analyzer's pressure afterwards
    };
    // Method D's final pressure and method E's fracture pressure are entered after the pressure
    // they must not fall below; 4 is refused, then the prompt ends each way.
    struct SMethod {
        int m_iMethod;
        std::string m_szKeys;
        std::vector<std::string> m_aszScreens;
        // A pointer to member, so the same loop can read the final pressure for one method and the
        // fracture pressure for the other.
        DPressure SAnalysisParameters::*m_pBounded;
    };
    // In both key strings 5 is the lower pressure and 4 the refused one, which is why the bounded
    // prompt appears twice, with the range error in between.
    const std::vector<SMethod> methods = {
        {4204, "5{ENTER}2{ENTER}4{ENTER}{CLEAR}",
         {"Initial Pressure:", "Pressure Increment:", "Final Pressure:", "USR_ERR:Out of range", "Final Pressure:"},
         &SAnalysisParameters::m_dFinalPressure},
        {4205, "5{ENTER}4{ENTER}{CLEAR}",
         {"Low Pressure:", "Fracture Pressure:", "USR_ERR:Out of range", "Fracture Pressure:"},
         &SAnalysisParameters::m_dFracturePressure},
    };
    const std::vector<SEnding> endings = {
        {"EnterThenEscapeAtTheConfirmation", "8{ENTER}{ESC}", -1.0},
        {"Finish", "8{FINISH}", 8.0},
        {"Escape", "{ESC}", -1.0},
    };
    for (const SMethod& method : methods) {
        for (const SEnding& ending : endings) {
            SCOPED_TRACE(std::to_string(method.m_iMethod) + " " + ending.m_szName);
            SBench bench(10);
            Foam(method.m_iMethod, 4301);
            // Taken before any key is processed, as the reference for the check after the dialog.
            // It is read from a newly built pressure, so a limit that is shared between objects
            // would be noticed.
            const double minimum = DPressure(0.0).GetMinimum();
            const double before = (bench.Parameters().*method.m_pBounded).m_tValue;
            // The leading 1 and 50 answer the sample mass and geometric volume prompts, which come
            // before the pressures for both methods.
            bench.m_screen.Type("{1}1{ENTER}50{ENTER}" + method.m_szKeys + ending.m_szKeys);
            bench.m_controller->ProcessAKey();

            std::vector<std::string> expected = {"Sample Mass:", "Geometric Volume:"};
            expected.insert(expected.end(), method.m_aszScreens.begin(), method.m_aszScreens.end());
            const std::vector<std::string> prompts = bench.m_screen.Prompts();
            ASSERT_GE(prompts.size(), expected.size());
            EXPECT_EQ(std::vector<std::string>(prompts.begin(), prompts.begin() + expected.size()), expected);
            EXPECT_FALSE(bench.m_screen.KeysLeft());
            EXPECT_EQ((bench.Parameters().*method.m_pBounded).m_tValue,
                      ending.m_dStored < 0 ? before : ending.m_dStored);

            EXPECT_EQ(DPressure(0.0).GetMinimum(), minimum);
            // Elsewhere a pressure below the one entered first is taken again.
            DPressure elsewhere(10.0);
            // If the minimum were still 5, typing 3 would be refused here. Acceptance shows
            // through both the returned key and the new value replacing 10.
            bench.m_screen.Type("3{ENTER}");
            EXPECT_EQ(bench.m_console.Edit<double>("P", &elsewhere, false), eKeyEnter);
            EXPECT_EQ(elsewhere.m_tValue, 3.0);
        }
    }
}
