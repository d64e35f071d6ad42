// The calibration dialogs, manual mode and the setup menu against a simulated unit, keys through
// the key loop: what reaches the unit's own memory, its valves and its averaging, and what the
// setup menu sends and writes.
#include "analysis/lockstep_fixture.h"
#include "controller/controller.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class CalibrationLockstepTest : public LockstepTest {
protected:
    void TearDown() override
    {
        m_pController.reset();
        SSetupOptions::SetPressureDependentTypes(false);
        LockstepTest::TearDown();
    }

    void Start(const SSimUnitConfig& unit)
    {
        m_sUnit = unit;
        Attach(unit);
        m_pController = std::make_unique<CController>(m_pConsole.get(), m_pAnalyzer.get(), &m_log, 0);
    }
    CTriggerConsole& Screen() { return Slot().Console(); }
    void Press(const std::string& keys) { Screen().Type(keys, Screen().NowMs()); }
    // Passes of the key loop until every key is taken and every trigger has fired.
    void RunKeys()
    {
        for (int pass = 0; pass < 50 && (Screen().KeysLeft() || Slot().TriggersLeft() > 0); ++pass)
            m_pController->ProcessAKey();
        EXPECT_FALSE(Screen().KeysLeft());
        EXPECT_EQ(Slot().TriggersLeft(), 0u);
    }
    SSimCalibration Memory()
    {
        SSimCalibration calibration;
        Sim().WithUnit(0, [&](CSimUnit& unit) { calibration = unit.Memory().m_sCalibration; });
        return calibration;
    }
    double CellGauge()
    {
        double gauge = 0;
        Sim().WithUnit(0, [&](CSimUnit& unit) { gauge = unit.Gas().GaugeA(); });
        return gauge;
    }
    std::vector<int> PhysicalValves()
    {
        std::vector<int> valves;
        Sim().WithUnit(0, [&](CSimUnit& unit) { valves.assign(unit.PhysicalValves(), unit.PhysicalValves() + 4); });
        return valves;
    }
    bool Averaging()
    {
        bool on = false;
        Sim().WithUnit(0, [&](CSimUnit& unit) { on = unit.State().m_fAveraging; });
        return on;
    }
    // The frames the unit took that begin with the prefix, from the index on.
    std::vector<std::string> FramesFrom(std::size_t first, const std::string& prefix) const
    {
        std::vector<std::string> frames;
        const std::vector<std::string> all = m_pSlot->Commands();
        for (std::size_t i = first; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0) frames.push_back(all[i]);
        return frames;
    }

    SSimUnitConfig m_sUnit;
    std::unique_ptr<CController> m_pController;
};

// The operator zeroes the transducer, fills the cell by hand, and calibrates the scale with the
// true gauge pressure of the filled cell.
TEST_F(CalibrationLockstepTest, ZeroAndScaleReachTheUnitsMemoryAsTheTransducerHasThem)
{
    Start(SimUnitConfig(10, "6101"));
    Press("{26}");
    Slot().KeysOnScreen("Zero Type?", "{ENTER}");
    Slot().KeysOnScreen("to start", "{ENTER}");
    RunKeys();
    EXPECT_NEAR(Memory().m_lPressureOffset, m_sUnit.m_sGas.m_lTransducerOffset, 3);

    // Fill: '7', wait until the cell stands at the supply, '7', then 30 s for the gas to settle.
    double closedAt = -1.0;
    Press("{25}");
    Slot().KeysOnScreen("Manual", "7");
    Slot().WhenTrue([&] { return CellGauge() > m_sUnit.m_sGas.m_dSupplyPsig - 0.005; },
                    [&] {
                        Press("7");
                        closedAt = VirtualSeconds();
                    });
    Slot().WhenTrue([&] { return closedAt >= 0.0 && VirtualSeconds() > closedAt + 30.0; }, [&] { Press("{FINISH}"); });
    RunKeys();
    ASSERT_GE(closedAt, 0.0);
    EXPECT_EQ(PhysicalValves()[eValveFill], 0);
    EXPECT_NEAR(CellGauge(), m_sUnit.m_sGas.m_dSupplyPsig, 0.02);

    Press("{15}");
    Slot().KeysOnScreen("Calibration Type?", "3{ENTER}");
    Slot().OnScreen("Pressure:", [&] {
        char typed[16];
        std::snprintf(typed, sizeof typed, "%.2f", CellGauge());
        Press(std::string(typed) + "{ENTER}");
    });
    RunKeys();
    const double scale = m_sUnit.m_sGas.m_dTransducerScale;
    std::printf("offset %ld counts (transducer %ld), scale %.6g (transducer %.6g, %+.4f %%)\n",
                static_cast<long>(Memory().m_lPressureOffset), m_sUnit.m_sGas.m_lTransducerOffset,
                static_cast<double>(Memory().m_flPressureScale), scale,
                (Memory().m_flPressureScale / scale - 1.0) * 100.0);
    EXPECT_NEAR(Memory().m_flPressureScale, scale, scale * 0.0005);
    EXPECT_GT(Memory().m_lPressureScaleTime, 0);
    EXPECT_FALSE(Slot().IsHighPressure());
}

TEST_F(CalibrationLockstepTest, TwentyFiveDegreesGiveTheSensorsOffset)
{
    Start(SimUnitConfig(10, "6102"));
    Press("{15}");
    Slot().KeysOnScreen("Calibration Type?", "2{ENTER}");
    Slot().KeysOnScreen("Temperature:", "25.000{ENTER}");
    RunKeys();
    EXPECT_EQ(Memory().m_lTemperatureOffset, 1427173);
    EXPECT_EQ(m_sUnit.m_sGas.m_lSensorOffset, 1427173);
}

TEST_F(CalibrationLockstepTest, ManualModeWorksTheValvesAndLeavesTheFillValveClosedAndAveragingOff)
{
    Start(SimUnitConfig(10, "6103"));
    const std::size_t first = Slot().Commands().size();
    NPlatform::Host::ClearRecordedPauses();
    Press("{25}");
    Slot().KeysOnScreen("Manual", "7796");
    bool averaging = false;
    Slot().OnScreen("       X-X-O", [&] {
        averaging = Averaging();
        Press("7{FINISH}");
    });
    RunKeys();

    // Open, closed, the vent, the fill again with the vent; leaving closes the fill alone.
    EXPECT_EQ(FramesFrom(first, "0STV"), (std::vector<std::string>{"0STV1", "0STV0", "0STV4", "0STV5", "0STV4"}));
    EXPECT_EQ(FramesFrom(first, "0AVG"), (std::vector<std::string>{"0AVG1", "0AVG0"}));
    EXPECT_TRUE(averaging);
    EXPECT_FALSE(Averaging());
    EXPECT_EQ(PhysicalValves(), (std::vector<int>{0, 0, 1, 0}));
    int beeps = 0;
    for (const CScriptedConsole::SBeep& beep : Screen().m_asBeeps) beeps += beep.m_iCount;
    EXPECT_EQ(beeps, 1);
    // Beside the unit link's own short pauses after its commands: 0.2 s a manual pass, the last
    // one left at once, then the key loop's pass.
    std::vector<std::uint64_t> pauses;
    for (std::uint64_t us : NPlatform::Host::RecordedPauseLengths())
        if (us >= 200000) pauses.push_back(us);
    EXPECT_EQ(pauses, (std::vector<std::uint64_t>{200000, 200000, 200000, 200000, 200000, 400000}));
}

TEST_F(CalibrationLockstepTest, SetUpLeftByEscapeSendsAndWritesNothingAndAcceptedSendsTheThreeInsertsAndSaves)
{
    Start(SimUnitConfig(10, "6104"));
    const CSetupDirectory setup(CAnalyzer::s_szModel, "6104");
    for (const std::string& path : {setup.PathTo(setup.SetupFileName()), setup.CommonSettingsFilePath()})
        std::remove(path.c_str());
    ASSERT_FALSE(setup.FileExists(setup.SetupFileName()));
    ASSERT_FALSE(setup.CommonSettingsFileExists());

    std::size_t first = Slot().Commands().size();
    Press("{21}");
    Slot().KeysOnScreen("Set-up Type?", "{ESC}");
    RunKeys();
    EXPECT_TRUE(FramesFrom(first, "0CVL").empty());
    EXPECT_FALSE(setup.FileExists(setup.SetupFileName()));
    EXPECT_FALSE(setup.CommonSettingsFileExists());

    first = Slot().Commands().size();
    Press("{21}");
    Slot().KeysOnScreen("Set-up Type?", "{FINISH}");
    RunKeys();
    const std::vector<std::string> volumes = FramesFrom(first, "0CVL");
    ASSERT_EQ(volumes.size(), 3u);
    for (int insert = 0; insert < 3; ++insert) EXPECT_EQ(volumes[insert].substr(0, 6), "0CVL" + std::to_string(insert) + ",");
    EXPECT_TRUE(setup.FileExists(setup.SetupFileName()));
    EXPECT_TRUE(setup.CommonSettingsFileExists());
}

}  // namespace
