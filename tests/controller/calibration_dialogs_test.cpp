// The pressure and temperature calibration, the reset of the pressure calibration and manual
// mode on a fake unit: what each hands to the unit, what it shows after a refusal or a refused
// entry, and the pressure limits and formats, fill valve and averaging it leaves however it ends.
#include "support/controller_fixture.h"

#include "foundation/units.h"

#include <string>
#include <vector>

namespace {

std::string Padded(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

std::vector<std::string> Arguments(const std::vector<CFakeUnitLink::SCall>& calls)
{
    std::vector<std::string> arguments;
    for (const CFakeUnitLink::SCall& call : calls) arguments.push_back(call.m_szArguments);
    return arguments;
}

class CalibrationDialogTest : public ControllerTest {
protected:
    void TearDown() override
    {
        SSetupOptions::SetPressureDependentTypes(false);
        ControllerTest::TearDown();
    }

    std::vector<std::string> CallArguments(const std::string& name) const { return Arguments(m_unit.CallsNamed(name)); }
    // A pressure entry elsewhere, as a dialog after the calibration would ask it: the key
    // that ended it and the line it started with.
    EKeyCode EnterPressure(const std::string& keys, std::string* startLine)
    {
        m_screen.Type(keys, m_screen.NowMs());
        DPressure pressure(1.0);
        bool first = true;
        m_screen.At(m_screen.NowMs(), [&] {
            if (first) *startLine = m_screen.Line(2);
            first = false;
        });
        return m_console.Edit("Pressure:", &pressure, false);
    }
};

struct SRangeRow {
    const char* m_szName;
    bool m_fHighUnit;
    bool m_fUnitAccepts;
    const char* m_szKeys;
    // The pressures' class-wide values and the unit's range afterwards.
    double m_dMaximum;
    int m_iPrecision;
    bool m_fHighAfter;
};

class PressureRangeTest : public CalibrationDialogTest, public ::testing::WithParamInterface<SRangeRow> {};

// However the dialog ends, the pressures are left with the limits and formats of the unit's
// range as it then stands; the equilibration rates keep theirs unless the range changed.
TEST_P(PressureRangeTest, LeavesThePressuresWithTheUnitsRangeAsItThenStands)
{
    const SRangeRow& row = GetParam();
    m_unit.SetHighPressure(row.m_fHighUnit);
    SSetupOptions::SetPressureDependentTypes(row.m_fHighUnit);
    m_unit.SetPressureCalibrationResult(row.m_fUnitAccepts);
    m_unit.SetPressureFunction([](double) { return 0.012; });
    const double rateMaximum = DEquilibrationRate::ms_tMaximum;
    m_unit.ClearCalls();
    m_screen.Type(row.m_szKeys);
    // The entry takes the high range's formats whatever the unit's range.
    std::string entry;
    m_screen.At(0, [&] { entry = m_screen.Line(2); });
    Controller().CalibratePressure();

    EXPECT_EQ(m_screen.Line(0), Padded("Calibrate Pressure"));
    EXPECT_EQ(entry, Padded("  0.01 psig"));
    EXPECT_FALSE(m_screen.KeysLeft());
    EXPECT_EQ(DPressure::ms_tMinimum, 0.0);
    EXPECT_EQ(DPressure::ms_tMaximum, row.m_dMaximum);
    EXPECT_EQ(DPressure::ms_sFormat.m_iPrecision, row.m_iPrecision);
    EXPECT_EQ(DPressure::ms_sFormat2.m_iPrecision, row.m_iPrecision - 1);
    EXPECT_EQ(m_unit.HighPressure(), row.m_fHighAfter);
    if (row.m_fHighAfter == row.m_fHighUnit) {
        EXPECT_EQ(DEquilibrationRate::ms_tMaximum, rateMaximum);
    }
    // All four valves closed first, none waited for.
    const std::vector<std::string> commands = m_unit.Commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4),
              std::vector<std::string>(4, "CloseValve"));
    EXPECT_EQ(CallArguments("CloseValve"),
              (std::vector<std::string>{"0,no wait", "1,no wait", "2,no wait", "3,no wait"}));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, PressureRangeTest,
    ::testing::Values(SRangeRow{"EscapeOnAStandardUnit", false, true, "{ESC}", 19.85, 3, false},
                      SRangeRow{"EscapeOnAHighUnit", true, true, "{ESC}", 500.0, 2, true},
                      SRangeRow{"TwentyOneAcceptedSwitchesToHigh", false, true, "21{ENTER}", 500.0, 2, true},
                      SRangeRow{"FifteenFinishedSwitchesToStandard", true, true, "15{FINISH}", 19.85, 3, false},
                      SRangeRow{"TwentyOneRefusedThenEscape", false, false, "21{ENTER}{ENTER}{ESC}", 19.85, 3, false}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(CalibrationDialogTest, AfterEscapeAPressureEntryElsewhereIsLimitedTo1985AndShowsThreeDecimals)
{
    m_screen.Type("{ESC}");
    Controller().CalibratePressure();
    std::string start;
    EXPECT_EQ(EnterPressure("19.9{ENTER}{ESC}", &start), eKeyNone);
    EXPECT_EQ(start, Padded(" 1.000 psig"));
    EXPECT_EQ(m_screen.Line(1), Padded("USR_ERR:Out of range"));
    EXPECT_EQ(EnterPressure("19.85{ENTER}", &start), eKeyEnter);
}

TEST_F(CalibrationDialogTest, TwentyOneAcceptedGoesToTheUnitAsTheNewRangesPoint)
{
    m_screen.Type("21{ENTER}");
    Controller().CalibratePressure();
    EXPECT_EQ(CallArguments("SetHighPressure"), std::vector<std::string>{"1"});
    EXPECT_EQ(CallArguments("CalibratePressure"), std::vector<std::string>{"21.000000"});
    // The dialog ended at once: no message, no further prompt.
    EXPECT_EQ(m_screen.Line(1), Padded("Pressure:"));
}

// A refusal shows for 5 s and an entry out of range for its own 5 s; each then offers the reading
// of that moment, never the refused or typed value.
TEST_F(CalibrationDialogTest, EachEntryAfterARefusalOrAnOutOfRangeEntryShowsAFreshReading)
{
    m_unit.SetPressureCalibrationResult(false);
    m_unit.ResetTime();
    m_unit.SetPressureFunction([](double s) { return s < 3.0 ? 1.0 : s < 9.0 ? 2.0 : 3.0; });
    m_screen.Type("600{ENTER}");
    m_screen.Type("5{ENTER}", 6000);
    m_screen.Type("{ESC}", 13000);
    std::vector<std::string> shown;
    for (std::uint32_t ms : {3000u, 6000u, 9000u, 13000u}) m_screen.At(ms, [&] { shown.push_back(Screen()); });
    Controller().CalibratePressure();

    const std::string context = Padded("Calibrate Pressure") + "|";
    EXPECT_EQ(shown, (std::vector<std::string>{
                         context + Padded("USR_ERR:Out of range") + "|" + Padded("  0.00 -> 520.00"),
                         context + Padded("Pressure:") + "|" + Padded("  2.00 psig"),
                         context + Padded("USR_ERR: Scale > 20%") + "|" + Padded("from nominal"),
                         context + Padded("Pressure:") + "|" + Padded("  3.00 psig")}));
    EXPECT_EQ(CallArguments("CalibratePressure"), std::vector<std::string>{"5.000000"});
    // Set to the entry's range, then back to the unit's.
    EXPECT_EQ(CallArguments("SetHighPressure"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(DPressure::ms_tMaximum, 19.85);
}

// The temperature is read once: after a refusal, and after an entry out of range, the prompt
// shows the value last entered.
TEST_F(CalibrationDialogTest, TheTemperatureEntryKeepsTheRefusedValue)
{
    m_unit.SetTemperatureCalibrationResult(false);
    // Read again, the temperature would show neither value.
    m_unit.ResetTime();
    m_unit.SetTemperatureFunction([](double s) { return 24.0 + 2.0 * s; });
    m_screen.Type("30{ENTER}");
    m_screen.Type("60{ENTER}", 6000);
    m_screen.Type("{ESC}", 13000);
    std::vector<std::string> shown;
    for (std::uint32_t ms : {0u, 3000u, 6000u, 9000u, 13000u}) m_screen.At(ms, [&] { shown.push_back(Screen()); });
    Controller().CalibrateTemperature();

    const std::string context = Padded("Calibrate Temp.") + "|";
    const std::string prompt = context + Padded("Temperature:") + "|";
    EXPECT_EQ(shown, (std::vector<std::string>{prompt + Padded("24.000 \xB0" "C"),
                                               context + Padded("CAL_ERR: Temperature") + "|" +
                                                   Padded("calibration failed"),
                                               prompt + Padded("30.000 \xB0" "C"),
                                               context + Padded("USR_ERR:Out of range") + "|" +
                                                   Padded(" 0.000 -> 50.000"),
                                               prompt + Padded("30.000 \xB0" "C")}));
    EXPECT_EQ(CallArguments("CalibrateTemperature"), std::vector<std::string>{"30.000000"});
}

TEST_F(CalibrationDialogTest, AnAcceptedTemperatureEndsTheDialog)
{
    m_screen.Type("25.5{FINISH}");
    Controller().CalibrateTemperature();
    EXPECT_EQ(CallArguments("CalibrateTemperature"), std::vector<std::string>{"25.500000"});
    EXPECT_EQ(m_screen.Line(1), Padded("Temperature:"));
}

struct SResetRow {
    const char* m_szName;
    const char* m_szKeys;
    bool m_fReset;
};

class ResetQuestionTest : public CalibrationDialogTest, public ::testing::WithParamInterface<SResetRow> {};

TEST_P(ResetQuestionTest, ResetsOnlyOnAnAcceptedYes)
{
    const SResetRow& row = GetParam();
    m_screen.Type(row.m_szKeys);
    std::string question;
    m_screen.At(0, [&] { question = Screen(); });
    Controller().ResetPressureCalibration();

    EXPECT_EQ(question.substr(21), Padded("Reset Pressure Cal.?") + "|" + Padded("No"));
    EXPECT_FALSE(m_screen.KeysLeft());
    EXPECT_EQ(m_unit.CallsNamed("ResetPressureCalibration").size(), row.m_fReset ? 1u : 0u);
    if (row.m_fReset) {
        // The notice stays its 5 s.
        EXPECT_EQ(Screen().substr(21), Padded("Pressure calibration") + "|" + Padded("reset to nominal"));
        EXPECT_GE(m_screen.NowMs(), 5000u);
    } else {
        EXPECT_LT(m_screen.NowMs(), 5000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ResetQuestionTest,
                         ::testing::Values(SResetRow{"EnterOnNo", "{ENTER}", false},
                                           SResetRow{"Escape", "{ESC}", false},
                                           SResetRow{"YesByNextThenEscape", "{NEXT}{ESC}", false},
                                           SResetRow{"YesByNextThenEnter", "{NEXT}{ENTER}", true},
                                           SResetRow{"YesByTwoThenFinish", "2{FINISH}", true}),
                         [](const auto& info) { return std::string(info.param.m_szName); });

struct SManualRow {
    const char* m_szName;
    double m_dPressure;
    bool m_fAnswering;
    const char* m_szLine1;
    const char* m_szLine2;
    const char* m_szLeaveKey;
};

class ManualScreenTest : public CalibrationDialogTest, public ::testing::WithParamInterface<SManualRow> {};

// An overrange or a silent unit takes both lines, without the "Manual" label over them; whichever
// key leaves, the fill valve is closed and the averaging off, an open vent left open.
TEST_P(ManualScreenTest, ShowsTheReadingOrItsMessageAndLeavesTheFillValveClosed)
{
    const SManualRow& row = GetParam();
    const double pressure = row.m_dPressure;
    m_unit.SetPressureFunction([pressure](double) { return pressure; });
    m_unit.SetAnswering(row.m_fAnswering);
    m_screen.Type("79");
    m_screen.Type(row.m_szLeaveKey, 1000);
    std::string shown;
    bool averaging = false;
    m_screen.At(800, [&] {
        shown = Screen();
        averaging = m_unit.IsAveraging();
    });
    Controller().EnterManualMode();

    EXPECT_EQ(shown, Padded("       O-X-O") + "|" + Padded(row.m_szLine1) + "|" + Padded(row.m_szLine2));
    EXPECT_TRUE(averaging);
    EXPECT_FALSE(m_unit.IsAveraging());
    EXPECT_EQ(m_unit.GetValveState(eValveFill), eValveClosed);
    EXPECT_EQ(m_unit.GetValveState(eValveVent), eValveOpen);
    EXPECT_EQ(m_unit.CallsNamed("CloseValve").back().m_szArguments, "0,no wait");
    // Only the loop's own pauses.
    for (std::uint64_t us : Pauses()) EXPECT_EQ(us, 200000u);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ManualScreenTest,
    ::testing::Values(SManualRow{"InRangeThenFinish", 1.5, true, "Manual", "P =  1.5000 psig", "{FINISH}"},
                      SManualRow{"OverrangeThenEscape", 25.0, true, "USR_ERR:", "Pressure overrange", "{ESC}"},
                      SManualRow{"SilentThenFinish", 1.5, false, "HW_ERR:", "not responding", "{FINISH}"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

}  // namespace
