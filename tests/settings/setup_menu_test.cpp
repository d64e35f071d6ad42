// The setup menu and its five option groups over a scripted console in virtual time, on a
// fresh common block in a fresh sandbox.

#include "settings/setup_options.h"

#include "foundation/units.h"
#include "frame/controller_console.h"
#include "frame/io_serial.h"
#include "frame/network_interface.h"
#include "frame/printer.h"
#include "frame/shared_setup.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/recording_console.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace NNamedValues;
using NPlatform::Host::RecordedCommands;
using NPlatform::Host::RecordedPauseLengths;

namespace {

using TPrompts = std::vector<std::string>;

// These are the target's paths. The sandbox helpers take them as they stand, while a direct system
// call such as mkdir below has to pass them through NPlatform::Path first.
const char* const s_cszInterfaces = "/etc/network/interfaces";
const char* const s_cszSsmtp = "/etc/ssmtp/ssmtp.conf";

// Serves both as the starting interfaces file and as the expected text after refused edits, where
// the whole file is compared, so a change of blanks or tabs here changes both sides together.
std::string StaticFile(const std::string& address)
{
    return "auto lo\niface lo inet loopback\n\nauto eth0\niface eth0 inet static\n\taddress " +
           address + "\n\tnetmask 255.255.255.0\n";
}

// Canned output for the ifconfig command. The broadcast address is fixed, so callers keep to
// 10.0.5.x addresses. Tests that need an interface without an address supply just the first line
// instead.
std::string Ifconfig(const std::string& address)
{
    return "eth0      Link encap:Ethernet  HWaddr 00:50:C2:00:00:01\n"
           "          inet addr:" +
           address + "  Bcast:10.0.5.255  Mask:255.255.255.0\n";
}

// The commands run that change something, each with its arguments.
std::vector<std::string> CommandNames()
{
    // Builds one string per command, arguments joined by single blanks, such as "/sbin/ifdown
    // eth0", in the order they were run. An empty result therefore means that nothing but ifconfig
    // was started since the last ClearRecordedCommands.
    std::vector<std::string> names;
    for (const auto& r : RecordedCommands()) {
        // Reading the running interface changes nothing.
        if (r.m_aszArgv.at(0) == "/sbin/ifconfig") continue;
        std::string line;
        for (const std::string& a : r.m_aszArgv) line += (line.empty() ? "" : " ") + a;
        names.push_back(line);
    }
    return names;
}

// The common block lives in storage that outlasts every test, so that the settings' pointers
// into it never dangle; each test builds it afresh from its own sandbox.
alignas(SSharedSetup) unsigned char s_acShared[sizeof(SSharedSetup)];

// Fixture for all the menu tests. The settings object is a singleton and the common block sits in
// static storage, so both outlive a test; SetUp and TearDown bring them, and the globals, to a
// known state around each one.
class SetupMenuTest : public ::testing::Test {
protected:
    // Order matters: the files and the ifconfig output exist before the common block is built, the
    // block exists before the settings are bound to it, and the defaults are set once that binding
    // holds.
    void SetUp() override
    {
        // mkdir makes one level at a time, so "/etc" has to come before its subdirectories. The
        // results are ignored, which lets a directory that is already there pass.
        for (const char* dir : {"/etc", "/etc/network", "/etc/ssmtp"})
            ::mkdir(NPlatform::Path(dir).c_str(), 0755);
        m_sandbox.WriteFile(s_cszInterfaces, StaticFile("10.0.5.17"));
        m_sandbox.WriteFile(s_cszSsmtp, "mailhub=mail.lab\n");
        NPlatform::Host::SetCommandOutput("ifconfig", Ifconfig("10.0.5.17"));
        // Placement new: no memory is allocated, so the block is ended by an explicit destructor
        // call in TearDown and must not be deleted.
        m_pShared = new (s_acShared) SSharedSetup;
        // The singleton still points at what an earlier test bound. Binding comes before
        // SetDefaults so that defaults are applied with a live block behind the pointers.
        SSetupOptions::BindShared(&m_pShared->m_cNetworkInterface, &m_pShared->m_cCommonSettings);
        Settings().SetDefaults();
        g_fIsBrintok = false;
        // Comes last, so that commands run while the fixture was being prepared don't count in a
        // test that expects none.
        NPlatform::Host::ClearRecordedCommands();
    }

    // Puts back the state that outlives the test: the flag, the unit's settings, the
    // pressure-dependent types and the ifconfig output. The block is destroyed last because
    // SetDefaults still runs with the settings bound to it.
    void TearDown() override
    {
        g_fIsBrintok = false;
        Settings().SetDefaults();
        SSetupOptions::SetPressureDependentTypes(false);
        NPlatform::Host::SetCommandOutput("ifconfig", "");
        m_pShared->~SSharedSetup();
    }

    static SSetupOptions& Settings() { return SSetupOptions::Instance(); }
    CNetworkInterface& Network() { return m_pShared->m_cNetworkInterface; }
    SCommonSettings& Common() { return m_pShared->m_cCommonSettings; }

    // Runs the menu on the keys; the prompts seen on line 1, in order.
    bool Menu(const std::string& keys, int nominal = 100)
    {
        // Keys are queued first and read by Edit afterwards, so a script has to end with a key
        // that leaves the menu. The result is true after FINISH and false after ESCAPE. Recorded
        // prompts pile up over several calls; tests that call twice clear them in between when
        // they compare the whole list.
        m_screen.Type(keys);
        return Settings().Edit(&m_console, nominal);
    }
    TPrompts Prompts() const { return m_screen.Prompts(); }

    CSandbox m_sandbox;
    NPlatform::Host::CVirtualTime m_time;
    // Points into s_acShared. It is set in SetUp rather than at construction because the sandbox
    // files have to be written first.
    SSharedSetup* m_pShared = nullptr;
    CRecordingConsole m_screen;
    // Keeps the address of m_screen, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    CControllerConsole m_console{&m_screen};
};

// Five NEXTs on five types come back to the first, so six values are shown, the last equal to the
// first. The prompt is recorded once although the value under it changes, and each NEXT costs one
// pause of 200000.
TEST_F(SetupMenuTest, NextStepsThroughTheTypesAndFinishRunsNothing)
{
    EXPECT_TRUE(Menu("{NEXT}{NEXT}{NEXT}{NEXT}{NEXT}{FINISH}"));
    EXPECT_EQ(m_screen.m_aszValues,
              (TPrompts{"Analysis Parameters", "Report Options", "Calibration Data",
                        "Communications", "Unit Types", "Analysis Parameters"}));
    EXPECT_EQ(Prompts(), TPrompts{"Set-up Type?"});
    EXPECT_TRUE(CommandNames().empty());
    EXPECT_EQ(RecordedPauseLengths(), std::vector<std::uint64_t>(5, 200000));
}

TEST_F(SetupMenuTest, EscapeRestoresTheUnitButKeepsTheCommonBlock)
{
    // A value that the script's 7 replaces, so that getting 10 back can come from the escape
    // alone. The first ENTER opens the group, the next two pass the purges and the purge pressure,
    // and 7 goes to the cycles.
    Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue = 10;
    // Analysis: purges, purge pressure, cycles 7; then escape on the menu.
    const std::string analysis = "{ENTER}{ENTER}{ENTER}{CLEAR}7{ENTER}{ESC}";
    EXPECT_FALSE(Menu(analysis));
    EXPECT_EQ(Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue, 10);

    // The IP address edited, then escape inside the next option.
    m_screen.Type("{NEXT}{NEXT}{NEXT}{ENTER}");  // Communications
    m_screen.Type("{ENTER}");                     // "Specify" kept
    m_screen.Type("{CLEAR}10.0.5.99{ENTER}{ESC}");
    EXPECT_FALSE(Settings().Edit(&m_console, 100));
    // The network data belong to the common block, which the escape does not roll back. The new
    // address stays as a pending change, and no command runs because restarting the network waits
    // for a FINISH.
    EXPECT_STREQ(Network().GetIPAddress(), "10.0.5.99");
    EXPECT_TRUE(Network().NetworkChanged());
    EXPECT_TRUE(CommandNames().empty()) << "nothing restarted";
}

TEST_F(SetupMenuTest, EscapeGivesBackEveryUnitValue)
{
    // The flag together with the nominal volume 10 passed below makes the menu offer the foam
    // options; without both, the same keys would land on other prompts.
    g_fIsBrintok = true;
    // A copy by value, taken before the first key, since Settings() returns a reference to the
    // very object that the menu edits.
    const SSetupOptions before = Settings();
    // Method C and its foam options, purges, then insert and volumes, then escape.
    EXPECT_FALSE(Menu("{ENTER}4{ENTER}{CLEAR}2.5{ENTER}2{ENTER}3{ENTER}2{ENTER}{CLEAR}3{ENTER}"
                      "{ESC}",
                      10));
    EXPECT_EQ(Prompts().back(), "Purge Fill Pressure:");
    ExpectSameUnitValues(Settings(), before);
}

// The unit's setup file written after edits in each of its groups, each ended by ESCAPE, is
// byte for byte the one written before them.
TEST_F(SetupMenuTest, TheUnitFileSavedAfterAnEscapeIsTheOneSavedBefore)
{
    // The directory and the file name are the two arguments given to Save below, so these have to
    // change together.
    const std::string unitFile = "/var/opt/lib/8537/setup/1234";
    {
        // Saving applies the common settings to the external port: it needs a far end.
        CScriptedLine port("/dev/ttyAM0");
        // Succeeds while the scripted far end exists. It has to come before the first Save, which
        // works on this port.
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        g_fIsBrintok = true;
        // Gives the volumes that belong to a nominal 10 cell, the same size the menu is opened
        // with below, so the saved text starts from matching data.
        Settings().m_sCalibrationData.ResetNominalVolumes(10, true);
        Settings().Save("8537", "1234");
        const std::string before = m_sandbox.ReadFile(unitFile);
        // Guards the comparisons below: two empty texts would be equal without a file having been
        // written.
        ASSERT_NE(before, "");
        const char* const edits[] = {
            // Method C and its foam options, purges.
            "{ENTER}4{ENTER}{CLEAR}2.5{ENTER}2{ENTER}3{ENTER}2{ENTER}{CLEAR}3{ENTER}{ESC}",
            // Display mode and sample identification stepped.
            "{NEXT}{ENTER}{NEXT}{ENTER}{NEXT}{ENTER}{ESC}",
            // The cell volume of the insert in use.
            "{NEXT}{NEXT}{ENTER}{CLEAR}9.5{ENTER}{ESC}",
        };
        // Each script starts from the state the previous escape left, so a value that one of them
        // failed to give back would also show up in the passes after it.
        for (const char* keys : edits) {
            SCOPED_TRACE(keys);
            EXPECT_FALSE(Menu(keys, 10));
            Settings().Save("8537", "1234");
            EXPECT_EQ(m_sandbox.ReadFile(unitFile), before);
        }
    }
    // The far end is gone: the port closes.
    EXPECT_FALSE(CIOSerial::ReopenDevice(0));
}

// FINISH inside an option leaves the whole menu with true and shows no further prompt. ENTER on a
// group's last option instead returns to the setup type, with that group still the one selected.
TEST_F(SetupMenuTest, FinishInsideAnOptionEndsAtOnceEnterOnTheLastReturnsToTheType)
{
    EXPECT_TRUE(Menu("{ENTER}{FINISH}"));
    EXPECT_EQ(Prompts(), (TPrompts{"Set-up Type?", "Number of Purges:"}));

    // Both records are emptied, so that the last entries examined below come from the second run.
    m_screen.m_aszPrompts.clear();
    m_screen.m_aszValues.clear();
    // Report options: ten ENTERs, printer filter without filters answers ENTER itself.
    std::string keys = "{NEXT}{ENTER}";
    for (int i = 0; i < 10; ++i) keys += "{ENTER}";
    EXPECT_TRUE(Menu(keys + "{FINISH}"));
    const TPrompts prompts = Prompts();
    EXPECT_EQ(prompts.back(), "Set-up Type?");
    EXPECT_EQ(m_screen.m_aszValues.back(), "Report Options");
}

// Report options: every choice stepped and kept; the printer filter is no unit setting, so the
// link chosen outlasts an escape that gives the unit's choices back.
TEST_F(SetupMenuTest, ReportGroupStoresEachChoiceAndKeepsTheFilterLink)
{
    // Two filters are the least that make stepping visible: one NEXT goes from a to b, another
    // from b back to a.
    for (const char* name : {"a", "b"})
        m_sandbox.WriteFile(std::string(CPrinter::s_cszFilterDirectory) + name, "filter");
    const auto filter = [](const std::string& name) {
        return NPlatform::Path(CPrinter::s_cszFilterDirectory) + name;
    };
    // readlink does not end its result with a zero, so the string is built from the returned
    // length. A missing link or any other failure gives the empty string, which equals neither
    // filter path.
    const auto link = [] {
        char target[512] = {};
        const ssize_t n = ::readlink(NPlatform::Path(CPrinter::s_cszSymlink).c_str(), target,
                                     sizeof target - 1);
        return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    };
    // The link has to exist before the menu runs, so that the printer option starts at "a" and the
    // first step is known to lead to "b".
    ASSERT_EQ(::symlink(filter("a").c_str(), NPlatform::Path(CPrinter::s_cszSymlink).c_str()), 0);
    const std::list<std::string> drivers = CPrinter().GetDrivers();
    ASSERT_EQ(drivers.size(), 2u);

    SReportOptionsSetup& r = Settings().m_sReportOptions;
    const struct {
        const char* m_szPrompt;
        // The printer is chosen through a symbolic link and has no field in the unit's settings. A
        // null pointer marks that row, and the loop below skips it; the link is checked
        // separately.
        TFormattedValue<EValue>* m_pField;  // none for the printer
        // The value one NEXT away from the default that SetUp restored. If a default changes, the
        // expected value here has to follow.
        EValue m_eStored;
    } options[] = {
        {"Anls Display Mode?", &r.m_tDisplayMode, eDensity},
        {"Request Sample ID?", &r.m_tRequestSampleID, eYes},
        {"Request Description?", &r.m_tRequestDescription, eYes},
        {"Print Report?", &r.m_tPrintReport, eYes},
        {"Transmit Report?", &r.m_tTransmitReport, eYes},
        {"E-mail Report?", &r.m_tEMailReport, eYes},
        {"Printer?", nullptr, eNo},
        {"Transmission Format?", &r.m_tTransmissionFormat, eFormatSpreadsheet},
        {"Request Insert?", &r.m_tRequestInsert, eYes},
        {"Request Cup Mass?", &r.m_tRequestCupMass, eYes},
    };
    // Each option stepped once and taken; ENTER on the last goes back to the setup type.
    std::string keys = "{NEXT}{ENTER}";
    TPrompts expected = {"Set-up Type?"};
    // Keys and expected prompts come from the same table, so the table's order is itself under
    // test: an option moved or left out in the menu shifts the whole list.
    for (const auto& o : options) {
        keys += "{NEXT}{ENTER}";
        expected.push_back(o.m_szPrompt);
    }
    expected.push_back("Set-up Type?");
    EXPECT_TRUE(Menu(keys + "{FINISH}"));
    EXPECT_EQ(Prompts(), expected);
    for (const auto& o : options) {
        SCOPED_TRACE(o.m_szPrompt);
        if (o.m_pField) {
            EXPECT_EQ(o.m_pField->m_tValue, o.m_eStored);
        }
    }
    EXPECT_EQ(link(), filter("b")) << "the printer editor was opened and stepped";

    // The display mode and the filter stepped again, then escape in the next option.
    m_screen.m_aszPrompts.clear();
    // After the group is opened, the display mode is stepped, five ENTERs pass the options from
    // sample ID to e-mail, the printer is stepped from b back to a, and ESCAPE meets the
    // transmission format.
    EXPECT_FALSE(Menu("{NEXT}{ENTER}{NEXT}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}"
                      "{NEXT}{ENTER}{ESC}"));
    EXPECT_EQ(Prompts().back(), "Transmission Format?");
    // The value from the first run, which ended with FINISH. An escape goes back to the state at
    // the start of its own Edit call, not to the defaults.
    EXPECT_EQ(r.m_tDisplayMode.m_tValue, eDensity) << "the unit's choices are given back";
    EXPECT_EQ(link(), filter("a")) << "the link stays as chosen";
}

// A type that is none of the five groups opens no editor: the call returns eKeyNone at once and
// the screen stays without a prompt.
TEST_F(SetupMenuTest, UnknownSetupTypeGives255)
{
    EXPECT_EQ(Settings().EditSetupType(eSetupTypeQuery, &m_console), eKeyNone);
    EXPECT_TRUE(m_screen.m_aszPrompts.empty());
}

// One combination: the value for g_fIsBrintok, the nominal cell volume, and whether the foam
// prompts are expected for it.
struct SFoamCase {
    bool m_fFlag;
    int m_iNominal;
    bool m_fOffered;
};

TEST_F(SetupMenuTest, FoamOptionsByModelAndCellSize)
{
    // The foam prompts need both the flag and a suitable size: 10 and 100 qualify, while 1 and
    // 2000 do not even with the flag on, and 10 does not with the flag off.
    const SFoamCase cases[] = {{false, 10, false}, {true, 1, false}, {true, 10, true},
                               {true, 100, true},  {true, 2000, false}};
    for (const SFoamCase& c : cases) {
        SCOPED_TRACE(c.m_iNominal);
        g_fIsBrintok = c.m_fFlag;
        m_screen.m_aszPrompts.clear();
        EXPECT_TRUE(Menu("{ENTER}{FINISH}", c.m_iNominal));
        // Index 0 is "Set-up Type?", so index 1 is the first option of the analysis group.
        EXPECT_EQ(Prompts().at(1), c.m_fOffered ? "Analysis Method?" : "Number of Purges:");
        m_screen.m_aszPrompts.clear();
        // Four NEXTs reach the unit types. One ENTER opens the group and one passes its first
        // option, so index 2 is the second option, which is where the sample size question is put
        // in ahead of the language.
        EXPECT_TRUE(Menu("{NEXT}{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{FINISH}", c.m_iNominal));
        EXPECT_EQ(Prompts().at(2), c.m_fOffered ? "Sample size units?" : "Language?");
    }
}

// Three stored choices that steer the walk, and the prompts expected between the two visits to
// "Set-up Type?".
struct SWalkCase {
    EValue m_eMethod;
    EValue m_eEndBy;
    EValue m_eRunPrecision;
    TPrompts m_aszPrompts;
};

TEST_F(SetupMenuTest, AnalysisWalkOrders)
{
    // The five prompts that both walks share. Only what comes before and after them depends on the
    // stored choices.
    const TPrompts tail = {"Number of Purges:", "Purge Fill Pressure:", "Number of Cycles:",
                           "Cycle Fill Pressure:", "P1, P2 end by?"};
    // Wraps the shared prompts between the ones that the method adds in front and the ones that
    // the end mode and run precision add behind. Both arguments are copies, so a case's lists can
    // be given in place.
    const auto with = [&](TPrompts head, TPrompts end) {
        TPrompts all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        all.insert(all.end(), end.begin(), end.end());
        return all;
    };
    // Equilibration asks for a rate, a fixed interval for a time. Method C adds four foam prompts,
    // and run precision set to Yes adds the percentage. The lists have 1+5+2 = 8 and 4+1+5+3 = 13
    // entries.
    const SWalkCase cases[] = {
        {eMethodStandard, eEndByEquilibrate, eNo,
         with({"Analysis Method?"}, {"Equilibration Rate:", "Use Run Precision?"})},
        {eMethodC, eEndByFixedInterval, eYes,
         with({"Analysis Method?", "Resin Density:", "Compute volume?", "Shape type?",
               "Measure cell by?"},
              {"Interval time:", "Use Run Precision?", "Percent Full-Scale:"})},
    };
    // Needed for "Analysis Method?" to show at all; the size is left at Menu's default of 100, for
    // which it is offered.
    g_fIsBrintok = true;
    for (const SWalkCase& c : cases) {
        SAnalysisParametersSetup& a = Settings().m_sAnalysisParameters;
        a.m_tAnalysisMethod.m_tValue = c.m_eMethod;
        a.m_tP1P2EndBy.m_tValue = c.m_eEndBy;
        a.m_tUseRunPrecision.m_tValue = c.m_eRunPrecision;
        m_screen.m_aszPrompts.clear();
        std::string keys = "{ENTER}";
        // One ENTER per expected prompt, after the one that opened the group. The last returns to
        // the setup type, where FINISH ends the run, so a walk of another length fails the
        // comparison.
        for (std::size_t i = 0; i < c.m_aszPrompts.size(); ++i) keys += "{ENTER}";
        EXPECT_TRUE(Menu(keys + "{FINISH}"));
        TPrompts expected = {"Set-up Type?"};
        expected.insert(expected.end(), c.m_aszPrompts.begin(), c.m_aszPrompts.end());
        expected.push_back("Set-up Type?");
        EXPECT_EQ(Prompts(), expected);
    }
}

TEST_F(SetupMenuTest, FewerThanFiveCyclesSwitchRunPrecisionOff)
{
    // The two sides of the limit: with 4 cycles the switch drops to No, with 5 the Yes set below
    // is kept.
    for (int cycles : {4, 5}) {
        SCOPED_TRACE(cycles);
        SAnalysisParametersSetup& a = Settings().m_sAnalysisParameters;
        a.m_tUseRunPrecision.m_tValue = eYes;
        bool seen = false;
        m_screen.Type("{ENTER}{ENTER}{ENTER}{CLEAR}" + std::to_string(cycles) + "{ENTER}");
        // When the next prompt shows, look at the switch.
        m_screen.Type("{FINISH}");
        // Prompts are not cleared between the two passes, so the search starts where this pass
        // begins. Otherwise the second pass could find the first one's prompt.
        const std::size_t start = m_screen.m_aszPrompts.size();
        EXPECT_TRUE(Settings().Edit(&m_console, 100));
        for (std::size_t i = start; i < m_screen.m_aszPrompts.size(); ++i)
            seen = seen || m_screen.m_aszPrompts[i] == "Cycle Fill Pressure:";
        EXPECT_TRUE(seen);
        EXPECT_EQ(a.m_iCycleCount.m_tValue, cycles);
        // FINISH was pressed on the prompt right after the cycles, so the run precision question
        // was not reached: the cycle entry itself changed the switch.
        EXPECT_EQ(a.m_tUseRunPrecision.m_tValue, cycles == 4 ? eNo : eYes);
    }
}

TEST_F(SetupMenuTest, RunPrecisionYesIsOfferedAgainWithFewCycles)
{
    SAnalysisParametersSetup& a = Settings().m_sAnalysisParameters;
    // Three cycles are too few for run precision, and the fixed interval puts "Interval time:"
    // before the question. Seven ENTERs therefore lead from the setup type to "Use Run
    // Precision?", where 2 picks Yes.
    a.m_iCycleCount.m_tValue = 3;
    a.m_tP1P2EndBy.m_tValue = eEndByFixedInterval;
    // Purges .. end mode, interval, then Yes refused (the message taken away by a key), No.
    EXPECT_TRUE(Menu("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}2{ENTER}{ESC}{FINISH}"));
    EXPECT_EQ(a.m_tUseRunPrecision.m_tValue, eNo);
    const TPrompts prompts = Prompts();
    ASSERT_GE(prompts.size(), 3u);
    // ESCAPE removes the message without ending the menu, and the question is asked again. FINISH
    // then leaves from there with No stored.
    EXPECT_EQ(prompts[prompts.size() - 2], "USR_ERR: Number of");
    EXPECT_EQ(prompts.back(), "Use Run Precision?");
}

// Limits and formats that follow the cell size, the pressure range and the pressure unit.

struct SLimitCase {
    int m_iNominal;     // nominal cell volume
    bool m_fHigh;       // high-pressure transducer
    bool m_fKPag;       // pressure unit kPag
    EValue m_eOption;
    double m_dStart;    // the field before, in its primary unit
    const char* m_szShown;   // the value as the editor first shows it
    const char* m_szEntry;
    double m_dStored;   // accepted: the field after, in its primary unit; refused: negative
    const char* m_szLimits;  // refused: the limits shown with the error, in the unit shown
};

TEST_F(SetupMenuTest, LimitsFollowTheCellSizeAndThePressureRange)
{
    const double kPa = NUnits::cdKPaPerPsi;
    // Rows come in accepted and refused pairs around a limit. Example in kPag: the limit of 19.85
    // psi is about 136.86 kPa, so 136.8 is stored as about 19.84 while 137, about 19.87, is
    // refused. The high range shows one decimal fewer, and the 2000 cell shifts the volume limits
    // and drops a decimal.
    const SLimitCase cases[] = {
        {100, false, false, ePurgeFillPressureLabel, 17.5, "17.500", "19.85", 19.85, ""},
        {100, false, false, ePurgeFillPressureLabel, 17.5, "17.500", "19.9", -1, "0.000 -> 19.850"},
        {100, true, false, ePurgeFillPressureLabel, 17.5, "17.50", "100", 100, ""},
        {100, true, false, ePurgeFillPressureLabel, 17.5, "17.50", "500.01", -1, "0.00 -> 500.00"},
        // In kPag the entry is converted before it is compared; the limits show in kPag.
        {100, false, true, ePurgeFillPressureLabel, 10, "68.95", "136.8", 136.8 / kPa, ""},
        {100, false, true, ePurgeFillPressureLabel, 10, "68.95", "137", -1, "0.00 -> 136.86"},
        {100, true, true, ePurgeFillPressureLabel, 10, "68.9", "3447", 3447 / kPa, ""},
        {100, false, false, eEquilibrationRateLabel, 0.005, "0.0050", "9", 9, ""},
        {100, false, false, eEquilibrationRateLabel, 0.005, "0.0050", "0", -1, "0.0001 -> 9.0000"},
        {100, true, false, eEquilibrationRateLabel, 0.005, "0.005", "99", 99, ""},
        {100, true, false, eEquilibrationRateLabel, 0.005, "0.005", "0.0009", -1, "0.001 -> 99.000"},
        {10, false, false, eCellVolumeLabel, 10, "10.0000", "999", 999, ""},
        {10, false, false, eCellVolumeLabel, 10, "10.0000", "0.009", -1, "0.0100 -> 999.0000"},
        {2000, false, false, eCellVolumeLabel, 2000, "2000.000", "9999", 9999, ""},
        {2000, false, false, eCellVolumeLabel, 2000, "2000.000", "0.09", -1, "0.100 -> 9999.000"},
        {10, false, false, eExpansionVolumeLabel, 5, "5.0000", "0.5", 0.5, ""},
        {10, false, false, eExpansionVolumeLabel, 5, "5.0000", "0.49", -1, "0.5000 -> 999.0000"},
        {2000, false, false, eExpansionVolumeLabel, 1000, "1000.000", "5", 5, ""},
        {2000, false, false, eExpansionVolumeLabel, 1000, "1000.000", "4.9", -1, "5.000 -> 9999.000"},
        {100, false, false, eNumberOfPurgesLabel, 5, "5", "0", 0, ""},
        {100, false, false, eNumberOfCyclesLabel, 5, "5", "0", -1, "1 -> 999"},
        {100, false, false, eNumberOfCyclesLabel, 5, "5", "999", 999, ""},
        {100, false, false, eIntervalTimeLabel, 60, "60", "9", -1, "10 -> 99999"},
        {100, false, false, eIntervalTimeLabel, 60, "60", "99999", 99999, ""},
        {100, false, false, ePercentFullScaleLabel, 0.5, "0.50", "50", 50, ""},
        {100, false, false, ePercentFullScaleLabel, 0.5, "0.50", "50.01", -1, "0.01 ->  50.00"},
    };
    SAnalysisParametersSetup& a = Settings().m_sAnalysisParameters;
    SCalibrationDataSetup& c = Settings().m_sCalibrationData;
    // The field an option edits, read and written in its primary unit.
    const auto field = [&](EValue option, const double* value) {
        double* d = nullptr;
        int* i = nullptr;
        switch (option) {
        case ePurgeFillPressureLabel: d = &a.m_dPurgeFillPressure.m_tValue; break;
        case eEquilibrationRateLabel: d = &a.m_dEquilibrationRate.m_tValue; break;
        case ePercentFullScaleLabel: d = &a.m_dRunPrecisionTolerance.m_tValue; break;
        // Element 0 is the one the editor works on, because the loop below sets the chamber insert
        // to 0.
        case eCellVolumeLabel: d = &c.m_aCellVolumes[0].m_tValue; break;
        case eExpansionVolumeLabel: d = &c.m_aExpansionVolumes[0].m_tValue; break;
        case eNumberOfPurgesLabel: i = &a.m_iPurgeCount.m_tValue; break;
        case eNumberOfCyclesLabel: i = &a.m_iCycleCount.m_tValue; break;
        // Every option not named above lands on the interval time, so a new kind of row needs its
        // own case here.
        default: i = &a.m_iIntervalTime.m_tValue; break;
        }
        if (value && d) *d = *value;
        if (value && i) *i = static_cast<int>(*value);
        return d ? *d : *i;
    };
    for (const SLimitCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.m_iNominal) + (row.m_fHigh ? " high" : " standard") +
                     (row.m_fKPag ? " kPag " : " psig ") + std::to_string(row.m_eOption) + " " +
                     row.m_szEntry);
        // Cell size, pressure range and unit decide the limits and formats, so they are set before
        // the editor is called. The starting value is written straight into the field and is not
        // checked against them.
        c.SetNominalCellVolume(row.m_iNominal);
        c.m_iChamberInsert = 0;
        SSetupOptions::SetPressureDependentTypes(row.m_fHigh);
        Common().m_tPressureUnit = row.m_fKPag ? ePressureUnitKPag : ePressureUnitPsig;
        field(row.m_eOption, &row.m_dStart);
        m_screen.m_aszValues.clear();
        // A refused entry needs the ESCAPE to take its error message away. After an accepted one
        // it stays unread and is drained at the end of the row.
        m_screen.Type("{CLEAR}" + std::string(row.m_szEntry) + "{ENTER}{ESC}");
        const TFormattedValue<EValue> option(row.m_eOption, row.m_eOption, row.m_eOption);
        const bool calibration = row.m_eOption == eCellVolumeLabel || row.m_eOption == eExpansionVolumeLabel;
        // Calls the group's editor for a single option, without the menu around it, so neither the
        // walk nor the restoring done by an escape plays a part in the result.
        const EKeyCode key = calibration ? c.EditOption(option, &m_console) : a.EditOption(option, &m_console);
        ASSERT_FALSE(m_screen.m_aszValues.empty());
        const std::string shown = m_screen.m_aszValues.front();
        // Leading blanks come from right alignment and are skipped. The comparison covers just the
        // length of the expected text, so what follows the number on the display does not matter.
        EXPECT_EQ(shown.substr(shown.find_first_not_of(' '), std::strlen(row.m_szShown)), row.m_szShown) << shown;
        // Zero counts as accepted, which the row with 0 purges relies on; a negative number marks
        // a refusal.
        if (row.m_dStored >= 0) {
            EXPECT_EQ(key, eKeyEnter);
            EXPECT_NEAR(field(row.m_eOption, nullptr), row.m_dStored, 1e-9);
        } else {
            EXPECT_EQ(key, eKeyNone);
            EXPECT_EQ(m_screen.Line(1).substr(0, 20), "USR_ERR:Out of range");
            std::string limits = m_screen.Line(2);
            // Only the outer blanks are removed. Those inside belong to the number format, as in
            // "0.01 ->  50.00".
            limits.erase(0, limits.find_first_not_of(' '));
            limits.erase(limits.find_last_not_of(' ') + 1);
            EXPECT_EQ(limits, row.m_szLimits);
            EXPECT_EQ(field(row.m_eOption, nullptr), row.m_dStart) << "nothing stored";
        }
        // Reads away what the row left in the queue, so that the next row's first key is its own
        // CLEAR.
        m_screen.Type("{NONE}");
        while (m_screen.KeysLeft()) m_console.GetKey();
    }
    Common().m_tPressureUnit = ePressureUnitPsig;
    c.SetNominalCellVolume(10);
}

// Calibration data.

struct SResetCase {
    int m_iVolume;
    bool m_fForce;
    // One list for three vectors: the current cell volumes and both saved copies are expected to
    // be equal after a reset.
    double m_adCell[3];
    double m_adExpansion[3];
    // Kept apart from the other expansion volumes, because after a reset this copy holds what the
    // current ones were before it.
    double m_adEmptyRunExpansion[3];
    bool m_fLarge;
};

TEST_F(SetupMenuTest, ResetNominalVolumes)
{
    SCalibrationDataSetup& c = Settings().m_sCalibrationData;
    // Zero stands for a volume not yet set, so this gives a reset without force something to fill
    // in.
    const auto clear = [&c] {
        for (unsigned i = 0; i < 3; ++i) {
            for (auto* v : {&c.m_aCellVolumes, &c.m_aCellVolumesBeforeEmptyRun,
                            &c.m_aCellVolumesBeforeStandardRun})
                (*v)[i].m_tValue = 0;
            for (auto* v : {&c.m_aExpansionVolumes, &c.m_aExpansionVolumesBeforeEmptyRun,
                            &c.m_aExpansionVolumesBeforeStandardRun})
                (*v)[i].m_tValue = 0;
        }
    };
    const auto expect = [&c](const SResetCase& r) {
        for (unsigned i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(c.m_aCellVolumes[i].m_tValue, r.m_adCell[i]);
            EXPECT_DOUBLE_EQ(c.m_aExpansionVolumes[i].m_tValue, r.m_adExpansion[i]);
            EXPECT_DOUBLE_EQ(c.m_aCellVolumesBeforeStandardRun[i].m_tValue, r.m_adCell[i]);
            EXPECT_DOUBLE_EQ(c.m_aExpansionVolumesBeforeStandardRun[i].m_tValue,
                             r.m_adExpansion[i]);
            EXPECT_DOUBLE_EQ(c.m_aCellVolumesBeforeEmptyRun[i].m_tValue, r.m_adCell[i]);
            EXPECT_DOUBLE_EQ(c.m_aExpansionVolumesBeforeEmptyRun[i].m_tValue,
                             r.m_adEmptyRunExpansion[i]);
        }
        EXPECT_EQ(c.HasLargeCell(), r.m_fLarge);
        EXPECT_EQ(c.GetNominalCellVolume(), r.m_iVolume);
    };

    clear();
    // Distinct values 7, 8 and 9 show that the old expansion volumes are carried over element by
    // element.
    for (unsigned i = 0; i < 3; ++i) c.m_aExpansionVolumes[i].m_tValue = 7.0 + i;
    // The expansion volumes become half the nominal volume, 10 / 2 = 5, for all three inserts,
    // while the previous 7, 8 and 9 move to the copy from before the empty run.
    c.ResetNominalVolumes(10, true);
    expect({10, true, {10, 3.5, 1.0}, {5, 5, 5}, {7, 8, 9}, false});

    clear();
    // Called twice on purpose: the first call saves the cleared zeros as the previous expansions,
    // the second saves the 1000s that the first one set.
    c.ResetNominalVolumes(2000, false);
    expect({2000, false, {2000, 1330, 670}, {1000, 1000, 1000}, {0, 0, 0}, true});
    c.ResetNominalVolumes(2000, false);
    expect({2000, false, {2000, 1330, 670}, {1000, 1000, 1000}, {1000, 1000, 1000}, true});

    // For 350 all three inserts get the full cell volume, and the cell no longer counts as large.
    // The saved 1000s are those of the 2000 cell before it.
    c.ResetNominalVolumes(350, true);
    expect({350, true, {350, 350, 350}, {175, 175, 175}, {1000, 1000, 1000}, false});

    clear();
    // Without force a volume that is already set survives: 34.2 stays, while its zero neighbours
    // are filled with 100 and 10.
    c.m_aCellVolumes[1].m_tValue = 34.2;
    c.ResetNominalVolumes(100, false);
    EXPECT_DOUBLE_EQ(c.m_aCellVolumes[0].m_tValue, 100);
    EXPECT_DOUBLE_EQ(c.m_aCellVolumes[1].m_tValue, 34.2);
    EXPECT_DOUBLE_EQ(c.m_aCellVolumes[2].m_tValue, 10);

    c.SetNominalCellVolume(10);
    c.m_aExpansionVolumes[1].m_tValue = 5.0;
    // Half of the nominal 10 is 5, read from element 1 for this insert. A difference of 0.0001 is
    // already enough to count as not nominal.
    EXPECT_TRUE(c.ExpansionVolumeIsNominal(eSampleCupLarger));
    c.m_aExpansionVolumes[1].m_tValue = 5.0001;
    EXPECT_FALSE(c.ExpansionVolumeIsNominal(eSampleCupLarger));
    c.SetNominalCellVolume(100);
}

TEST_F(SetupMenuTest, CalibrationGroupByRequestInsert)
{
    SCalibrationDataSetup& c = Settings().m_sCalibrationData;
    c.ResetNominalVolumes(10, true);
    // With "Request Insert?" at No the insert is not asked for, but the stored one still picks the
    // volume: insert 1 of a 10 cell has 3.5.
    c.m_iChamberInsert = 1;
    EXPECT_TRUE(Menu("{NEXT}{NEXT}{ENTER}{ENTER}{FINISH}", 10));
    EXPECT_EQ(Prompts(), (TPrompts{"Set-up Type?", "Cell Volume:", "Expansion Volume:"}));
    EXPECT_NE(std::find_if(m_screen.m_aszValues.begin(), m_screen.m_aszValues.end(),
                           [](const std::string& v) { return v.find("3.5000") != std::string::npos; }),
              m_screen.m_aszValues.end())
        << "the cell volume of insert 1 is shown: " << ::testing::PrintToString(m_screen.m_aszValues);

    Settings().m_sReportOptions.m_tRequestInsert.m_tValue = eYes;
    m_screen.m_aszPrompts.clear();
    EXPECT_TRUE(Menu("{NEXT}{NEXT}{ENTER}{NEXT}{ENTER}{FINISH}", 10));
    EXPECT_EQ(Prompts(), (TPrompts{"Set-up Type?", "Chamber Insert?", "Cell Volume:"}));
    // One NEXT moved the insert from 1 to 2, and the ENTER that followed stored it. FINISH came on
    // the prompt after that.
    EXPECT_EQ(c.m_iChamberInsert, 2);
}

TEST_F(SetupMenuTest, InsertFromAFileOutsideTheVectorsIsTheWholeCell)
{
    SCalibrationDataSetup& c = Settings().m_sCalibrationData;
    c.ResetNominalVolumes(10, true);
    // Valid inserts are 0 to 2. One value past each end has to come back as 0 before it is used as
    // an index.
    for (int insert : {3, -1}) {
        SCOPED_TRACE(insert);
        c.m_iChamberInsert = insert;
        EXPECT_TRUE(Menu("{NEXT}{NEXT}{ENTER}{ENTER}{FINISH}", 10));
        EXPECT_EQ(c.m_iChamberInsert, 0);
        EXPECT_EQ(c.ChamberInsert(), eSampleCupNone);
    }
}

// Communications.

TEST_F(SetupMenuTest, SpecifyOrderTrailingBlanksAndGatewayFromTheAddress)
{
    Network().SetGateway("");
    ASSERT_STREQ(Network().GetIPAddress(), "10.0.5.17");
    std::string keys = "{NEXT}{NEXT}{NEXT}{ENTER}";
    keys += "{ENTER}";                          // IP Address? Specify
    keys += "{CLEAR}10.0.5.18  {ENTER}";        // trailing blanks dropped
    keys += "{ENTER}{ENTER}";                   // mask, gateway
    // Seven options remain after the gateway, from the e-mail address to Xon/Xoff. The ESCAPE then
    // meets the setup type, which makes the result false although the edits in the common block
    // stay.
    for (int i = 0; i < 7; ++i) keys += "{ENTER}";
    EXPECT_FALSE(Menu(keys + "{ESC}"));
    EXPECT_EQ(Prompts(),
              (TPrompts{"Set-up Type?", "IP Address?", "IP Address:", "Subnet Mask:", "Gateway:",
                        "E-mail Address:", "E-mail Server:", "Baud Rate?", "Data Bits?",
                        "Stop Bits?", "Parity?", "Xon/Xoff Protocol?", "Set-up Type?"}));
    EXPECT_STREQ(Network().GetIPAddress(), "10.0.5.18");
    EXPECT_TRUE(std::find(m_screen.m_aszValues.begin(), m_screen.m_aszValues.end(),
                          std::string("10.0.5.1")) != m_screen.m_aszValues.end())
        << "the gateway starts from the address ending in .1";
}

struct SEntryCase {
    EValue m_eOption;
    std::string m_szEntry;
    bool m_fAccepted;
};

TEST_F(SetupMenuTest, AddressesAndEMailAreChecked)
{
    const SEntryCase cases[] = {
        {eIPAddressLabel, "192.168.1", false},     {eIPAddressLabel, "256.1.1.1", false},
        {eIPAddressLabel, "1.2.3.4.5", false},     {eIPAddressLabel, "01.2.3.4", false},
        {eIPAddressLabel, "1.2.3.4x", false},      {eIPAddressLabel, "10.0.5.20", true},
        {eSubnetMaskLabel, "255.0.255.0", false},  {eSubnetMaskLabel, "255.255.0.0", true},
        {eGatewayLabel, "", true},                 {eGatewayLabel, "1.2.3", false},
        {eEMailServerLabel, "mail-1.lab", true},   {eEMailServerLabel, "10.0.0.2:25", true},
        {eEMailServerLabel, "a b", false},         {eEMailAddressLabel, "lab@example.com", true},
        {eEMailAddressLabel, "", true},            {eEMailAddressLabel, "-oX@y", false},
        {eEMailAddressLabel, "a b@c.d", false},    {eEMailAddressLabel, "a\"b@c.d", false},
    };
    SCommunicationsOptionsSetup& group = Settings().m_sCommunicationsOptions;
    for (const SEntryCase& c : cases) {
        SCOPED_TRACE(c.m_eOption);
        SCOPED_TRACE(c.m_szEntry);
        // Each row starts from a fresh block, so an accepted entry can't leak into the next. It is
        // rebuilt at the same address, which keeps the pointers given to BindShared good.
        m_pShared->~SSharedSetup();
        m_pShared = new (s_acShared) SSharedSetup;
        std::strcpy(Common().m_szEMailAddress, "old@lab");
        Network().GetGateway();  // fills in the derived gateway
        // Has to follow GetGateway: that call may write to the object, and the byte comparison
        // below would take such a write for a stored entry.
        const CNetworkInterface before = Network();
        m_screen.Type("{CLEAR}" + c.m_szEntry + "{ENTER}");
        m_screen.Type("{ESC}");  // takes an error away
        const EKeyCode key =
            group.EditOption(TFormattedValue<EValue>(c.m_eOption, c.m_eOption, c.m_eOption),
                             &m_console);
        m_screen.Type("{NONE}");
        while (m_screen.KeysLeft()) m_console.GetKey();
        if (c.m_fAccepted) {
            EXPECT_EQ(key, eKeyEnter);
        } else {
            EXPECT_EQ(key, eKeyNone);
            EXPECT_EQ(m_screen.Line(1).substr(0, 20), "USR_ERR:Out of range");
            // A refused entry is reported by the message on the screen alone, without a buzz.
            EXPECT_EQ(m_screen.Buzzes(), 0);
            EXPECT_EQ(std::memcmp(&before, &Network(), sizeof before), 0) << "nothing stored";
            EXPECT_STREQ(Common().m_szEMailAddress, "old@lab");
        }
        if (c.m_eOption == eEMailAddressLabel && c.m_fAccepted) {
            EXPECT_EQ(std::string(Common().m_szEMailAddress), c.m_szEntry);
        }
        // Sounds are counted per row, so the record is emptied before the next one.
        m_screen.m_asBeeps.clear();
    }
    // Refused ones ran nothing, and finish then writes no file.
    Network().RestartIfChanged();
    // The block alive here is the one built for the last row, whose entry was refused, so no
    // change is pending and the file still has its starting text.
    EXPECT_EQ(m_sandbox.ReadFile(s_cszInterfaces), StaticFile("10.0.5.17"));
}

TEST_F(SetupMenuTest, EMailAddressIsCutTo319)
{
    // 300 letters plus 20 more characters make 320, one over the longest that is kept. The entry
    // is accepted all the same, and just its last x is lost.
    const std::string address = std::string(300, 'a') + "@example.comxxxxxxxx";
    ASSERT_EQ(address.size(), 320u);
    m_screen.Type("{CLEAR}" + address + "{ENTER}");
    EXPECT_EQ(Settings().m_sCommunicationsOptions.EditOption(
                  TFormattedValue<EValue>(eEMailAddressLabel, eEMailAddressLabel,
                                          eEMailAddressLabel),
                  &m_console),
              eKeyEnter);
    EXPECT_EQ(std::string(Common().m_szEMailAddress), address.substr(0, 319));
}

TEST_F(SetupMenuTest, EscapeInBaudRateAfterSteppingKeepsIt)
{
    const EValue baud = Common().m_tBaudRate;
    std::string keys = "{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}";
    // Seven ENTERs open the group and pass six prompts, up to the baud rate. The common block is
    // not rolled back by an escape, so the old rate survives because stepping changes what is
    // shown and stores nothing until ENTER.
    EXPECT_FALSE(Menu(keys + "{NEXT}{NEXT}{ESC}"));
    EXPECT_EQ(Prompts().back(), "Baud Rate?");
    EXPECT_EQ(Common().m_tBaudRate, baud);
}

TEST_F(SetupMenuTest, ReReadKeepsPendingEditsAndReadsTheRest)
{
    // An address edited, escaped, the group reopened: the edit is shown and finish writes it.
    EXPECT_FALSE(Menu("{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{CLEAR}10.0.5.99{ENTER}{ESC}"));
    m_screen.m_aszValues.clear();
    EXPECT_TRUE(Menu("{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{FINISH}"));
    EXPECT_EQ(m_screen.m_aszValues.back().substr(0, 9), "10.0.5.99");
    EXPECT_NE(m_sandbox.ReadFile(s_cszInterfaces).find("address 10.0.5.99"), std::string::npos);
    // Precondition for the second half: the finish has used up the pending change, so the next
    // visit is free to read everything again.
    ASSERT_FALSE(Network().NetworkChanged());

    // Nothing pending: changed files and interface are read back at "IP Address?".
    m_sandbox.WriteFile(s_cszSsmtp, "mailhub=relay.lab\n");
    NPlatform::Host::SetCommandOutput("ifconfig", Ifconfig("10.0.5.40"));
    EXPECT_TRUE(Menu("{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{FINISH}"));
    EXPECT_STREQ(Network().GetIPAddress(), "10.0.5.40");
    EXPECT_STREQ(Network().GetEMailServer(), "relay.lab");
}

TEST_F(SetupMenuTest, DhcpRequestWaitsForAnAddress)
{
    // The link is there but has no "inet addr" line, which the menu takes as no address assigned
    // yet.
    NPlatform::Host::SetCommandOutput("ifconfig", "eth0      Link encap:Ethernet\n");
    // DHCP chosen: the request screen; after 3 s the server's address appears.
    m_screen.Type("{NEXT}{NEXT}{NEXT}{ENTER}1{ENTER}");
    // Changes the command's output at 3000 ms of virtual time, while Edit is already waiting. The
    // ENTER and FINISH come at 6000, well after the address has been found.
    m_screen.At(3000, [] { NPlatform::Host::SetCommandOutput("ifconfig", Ifconfig("10.0.5.77")); });
    m_screen.Type("{ENTER}{FINISH}", 6000);
    EXPECT_TRUE(Settings().Edit(&m_console, 100));
    const TPrompts prompts = Prompts();
    const TPrompts expected = {"Set-up Type?", "IP Address?", "Requesting address",
                               "Assigned Address:", "E-mail Address:"};
    // With DHCP the mask and the gateway are not asked for: the e-mail address follows the
    // assigned address directly.
    EXPECT_EQ(prompts, expected);
    EXPECT_EQ(m_screen.Buzzes(), 0);
    EXPECT_TRUE(Network().UsingDHCP());
    EXPECT_STREQ(Network().GetIPAddress(), "10.0.5.77");
    const std::vector<std::uint64_t> pauses = RecordedPauseLengths();
    // The wait looks again once a second, so an address that appears after three seconds takes at
    // least three such pauses.
    EXPECT_GE(std::count(pauses.begin(), pauses.end(), 1000000u), 3);
}

TEST_F(SetupMenuTest, EscapeDuringTheDhcpRequestEndsTheMenu)
{
    NPlatform::Host::SetCommandOutput("ifconfig", "eth0      Link encap:Ethernet\n");
    m_screen.Type("{NEXT}{NEXT}{NEXT}{ENTER}1{ENTER}");
    // The x shows that other keys don't end the wait. ESCAPE does, and it ends the whole menu
    // rather than going back one prompt.
    m_screen.Type("x{ESC}", 2500);
    EXPECT_FALSE(Settings().Edit(&m_console, 100));
    EXPECT_EQ(Prompts().back(), "Requesting address");
    EXPECT_EQ(m_screen.Line(2).substr(0, 19), "[ESCAPE] to cancel.");
    // The choice of DHCP was written and the interface restarted before the wait began, and
    // cancelling the wait does not take that back.
    EXPECT_NE(m_sandbox.ReadFile(s_cszInterfaces).find("dhcp"), std::string::npos);
    const std::vector<std::string> commands = CommandNames();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "/sbin/ifdown eth0"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "/sbin/ifup eth0"), commands.end());
}

TEST_F(SetupMenuTest, DhcpWithAnAddressShowsItUneditable)
{
    m_sandbox.WriteFile(s_cszInterfaces, "auto eth0\niface eth0 inet dhcp\n");
    m_screen.Type("{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}9{ENTER}{FINISH}");
    EXPECT_TRUE(Settings().Edit(&m_console, 100));
    EXPECT_EQ(Prompts(), (TPrompts{"Set-up Type?", "IP Address?", "Assigned Address:",
                                   "E-mail Address:"}));
    EXPECT_STREQ(Network().GetIPAddress(), "10.0.5.17");
}

// Unit types.

TEST_F(SetupMenuTest, LanguageTakesEffectAndSurvivesAnEscape)
{
    const EValue language = Common().m_tLanguage;
    EXPECT_FALSE(Menu("{NEXT}{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}2{ENTER}{ESC}"));
    EXPECT_EQ(Common().m_tLanguage, eLanguageGerman);
    // The prompt after the language is already in German, so the choice works at once. It belongs
    // to the common block and therefore outlasts the escape.
    EXPECT_EQ(Prompts().back(), String(eDateLabel, eLanguageGerman));
    Common().m_tLanguage = language;
}

TEST_F(SetupMenuTest, DateSetsTheClockOnlyWhenTyped)
{
    // ENTER on the date as shown counts as leaving it alone; the clock is set after typing, not
    // merely after a visit.
    EXPECT_TRUE(Menu("{NEXT}{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{FINISH}"));
    EXPECT_TRUE(CommandNames().empty()) << "an untouched date sets no clock";
    EXPECT_EQ(NPlatform::Host::ClockOffset(), 0);

    EXPECT_TRUE(Menu("{NEXT}{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{ENTER}01.01.30{FINISH}"));
    // FINISH stores the typed date without an ENTER before it. Setting the system clock shows in
    // ClockOffset, and the one command recorded copies that time to the hardware clock.
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"/sbin/hwclock --systohc"});
    EXPECT_NE(NPlatform::Host::ClockOffset(), 0);

    // Removes the hwclock call of the run before, which would otherwise count against the refused
    // date.
    NPlatform::Host::ClearRecordedCommands();
    EXPECT_FALSE(
        Menu("{NEXT}{NEXT}{NEXT}{NEXT}{ENTER}{ENTER}{ENTER}31.02.30{ENTER}{ESC}{ESC}"));
    EXPECT_TRUE(CommandNames().empty()) << "31/02 is refused";
}

}  // namespace
