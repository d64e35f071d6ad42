// The unit's quality tests against a simulated unit in lockstep: the LEDs as the unit has them
// and the fill valve as it stands while it cycles.
#include "analysis/lockstep_fixture.h"
#include "controller/qt_analysis_test.h"

#include <memory>
#include <vector>

namespace {

class QualityTestLockstepTest : public LockstepTest {
protected:
    CTriggerConsole& Screen() { return Slot().Console(); }
    // The fill valve where the simulated unit has it, and its LEDs.
    int FillValve()
    {
        int open = 0;
        Sim().WithUnit(0, [&](CSimUnit& unit) { open = unit.PhysicalValves()[0]; });
        return open;
    }
    std::pair<char, char> LEDs()
    {
        std::pair<char, char> leds;
        Sim().WithUnit(0, [&](CSimUnit& unit) { leds = {unit.State().m_cPowerLED, unit.State().m_cBusyLED}; });
        return leds;
    }
    EKeyCode Run(SQTAnalysisTest& group, NNamedValues::EValue item)
    {
        const TFormattedValue<NNamedValues::EValue> option(item, item, item);
        return group.EditOption(option, m_pConsole.get());
    }
};

TEST_F(QualityTestLockstepTest, TheStatusLEDBlinksOnTheUnitAndIsOffWhenLeft)
{
    Attach(SimUnitConfig(10, "1001"));
    SQTAnalysisTest group(m_pAnalyzer.get());
    std::pair<char, char> blinking{};
    const std::uint32_t start = Screen().NowMs();
    Screen().Type("{NEXT}", start + 300);
    Screen().Type("{NEXT}", start + 600);
    Screen().Type("{ENTER}", start + 900);
    Screen().At(start + 1500, [&] { blinking = LEDs(); });
    Screen().Type("{NEXT}", start + 2000);
    Screen().Type("{ENTER}", start + 2400);
    EXPECT_EQ(Run(group, NNamedValues::eQTStatusLED), eKeyEnter);
    EXPECT_EQ(blinking.second, '2');
    Slot().Pump();
    EXPECT_EQ(LEDs().second, '0');
}

TEST_F(QualityTestLockstepTest, CyclingMovesTheSimulatedFillValveEverySecondAndLeavesItAsItStands)
{
    Attach(SimUnitConfig(10, "1001"));
    SQTAnalysisTest group(m_pAnalyzer.get());
    std::vector<int> seen;
    const std::uint32_t start = Screen().NowMs();
    // Next, "Open/Close", "Cycle", Enter: cycling; then "Next" after 4.5 s and Enter leaves.
    Screen().Type("{NEXT}", start + 200);
    Screen().Type("{NEXT}", start + 400);
    Screen().Type("{ENTER}", start + 1000);
    for (std::uint32_t at = start + 1500; at < start + 5500; at += 1000)
        Screen().At(at, [&] { seen.push_back(FillValve()); });
    Screen().Type("{NEXT}", start + 5600);
    Screen().Type("{ENTER}", start + 5800);
    EXPECT_EQ(Run(group, NNamedValues::eQTFillValve), eKeyEnter);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
    const int left = FillValve();
    CTimer::SleepFor(3.0);
    Slot().Pump();
    EXPECT_EQ(FillValve(), left) << "no cycling after the item";
}

}  // namespace
