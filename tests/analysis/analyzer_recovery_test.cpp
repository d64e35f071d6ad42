// The chamber made safe at the slot's start, on a simulated unit in lockstep with the frozen
// clock: the vent opened (and retried when it does not open), or a run that a power loss
// interrupted closed as a failed run would have been, reported once.
#include "analyzer_unit_fixture.h"

#include "foundation/timer.h"
#include "platform/host/sandbox.h"
#include "support/lockstep_slot.h"

#include <algorithm>
#include <memory>

namespace {

// The none operation as a plain int, for the check on the current record's operation field in
// RecoveryTest.
constexpr int ciNone = NOperation::eNone;

// Fixture for one slot whose process can be started again and again. The slot, the console on it
// and the analyzer are rebuilt at different rates: NewSlot replaces all three, while Start
// replaces just the analyzer. The settings, the three run records and the log come from the base
// fixture and outlive an analyzer, so a test that calls Start twice sees what the first start left
// behind.
class SlotStartTest : public AnalyzerUnitTest {
protected:
    // Declared ahead of the slot and the analyzer, so it exists before them and is destroyed after
    // them; their waits run on this clock.
    NPlatform::Host::CVirtualTime m_time;
    std::unique_ptr<CLockstepSlot> m_pSlot;
    std::unique_ptr<CControllerConsole> m_pConsole;
    std::unique_ptr<CAnalyzer> m_pAnalyzer;

    void SetUp() override
    {
        AnalyzerUnitTest::SetUp();
        NewSlot();
    }
    void TearDown() override
    {
        // Users go before what they use: the analyzer holds a raw pointer to the slot, the console
        // one to the slot's screen, and the analyzer also points into the base fixture's records
        // and log.
        m_pAnalyzer.reset();
        m_pConsole.reset();
        m_pSlot.reset();
        AnalyzerUnitTest::TearDown();
    }

    // Gives the test a fresh simulated unit and no analyzer; call Start before using m_pAnalyzer.
    // The files in the sandbox are left alone, so a test that wants a clean disk removes /var
    // first.
    void NewSlot(const SSimUnitConfig& config = SimUnitConfig(10, "1234"))
    {
        m_pAnalyzer.reset();
        m_pConsole.reset();
        // Without this reset the assignment below would build the new slot while the old one still
        // existed.
        m_pSlot.reset();
        m_pSlot = std::make_unique<CLockstepSlot>(std::vector<SSimUnitConfig>{config});
        ASSERT_TRUE(m_pSlot->IsReady()) << m_pSlot->Sim().Error();
        m_pConsole = std::make_unique<CControllerConsole>(&m_pSlot->Console());
    }

    // One start of the slot's process: a new analyzer attaches and makes the chamber safe.
    void Start()
    {
        // The new analyzer is built before the assignment destroys the previous one. Both point at
        // the same records and log, which is how state crosses from one start to the next.
        m_pAnalyzer = std::make_unique<CAnalyzer>(m_pSlot.get(), &m_records[0], &m_records[1], &m_records[2], &m_log);
        ASSERT_TRUE(m_pAnalyzer->LoadCalibrationData(m_pConsole.get()));
        m_pAnalyzer->LoadDataSetsFromDisk();
        m_pAnalyzer->ReleasePressure(m_pConsole.get(), 30.0, true);
    }

    // Gas in the closed cell, as a run leaves it between its fill and its vent.
    void Pressurize()
    {
        m_pSlot->SetValves(eValveOpen, eValveClosed, eValveClosed, eValveClosed, false);
        CTimer::SleepFor(3.0);
        m_pSlot->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
        // Proves that gas really is in the cell; otherwise the later checks for a gauge near zero
        // would pass without any venting.
        EXPECT_GT(Gauges().first, 5.0);
    }

    // The unit loses its power: its running state starts afresh, its gas stays.
    void PowerCut()
    {
        m_pSlot->Sim().WithUnit(0, [](CSimUnit& unit) { unit.Reset(ESimMode::eApplication); });
    }

    std::pair<double, double> Gauges()
    {
        m_pSlot->Pump();  // the unit at the virtual now
        std::pair<double, double> gauges;
        m_pSlot->Sim().WithUnit(0, [&](CSimUnit& unit) { gauges = {unit.Gas().GaugeA(), unit.Gas().GaugeB()}; });
        return gauges;
    }
    SSimCalibration UnitMemory() { return m_pSlot->Sim().Memory(0).m_sCalibration; }
    // The commands the unit took after the first count of them.
    std::vector<std::string> CommandsSince(std::size_t count) const
    {
        const std::vector<std::string> all = m_pSlot->Commands();
        // The clamp keeps the range valid when count exceeds the list: with 3 commands and a count
        // of 5 the range starts at the end and the result is empty.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }
};

// Start makes a release of its own, so the cell is filled again afterwards and a second release is
// measured by itself.
TEST_F(SlotStartTest, ThePressureIsReleasedThroughTheOpenValvesForFiveSeconds)
{
    Start();
    Pressurize();
    // Taken after the start and the fill, so their valve commands stay out of the comparison.
    const std::size_t before = m_pSlot->Commands().size();
    const std::uint64_t startUs = NPlatform::MonotonicUs();
    m_pAnalyzer->ReleasePressure(m_pConsole.get(), 30.0, true);
    const double tookS = static_cast<double>(NPlatform::MonotonicUs() - startUs) * 1e-6;
    m_pSlot->Pump();
    // Fill closed, expansion, vent and bypass open; then all closed.
    EXPECT_EQ(CommandsSince(before), (std::vector<std::string>{"0STVE", "0STV0"}));
    EXPECT_GE(tookS, 5.0);
    // The half second above the five leaves room for the command exchange and polling around the
    // hold.
    EXPECT_LT(tookS, 5.5);
    EXPECT_NEAR(Gauges().first, 0.0, 0.05);
    EXPECT_TRUE(m_log.m_asCodes.empty());
}

// Runs the same stuck vent twice on one analyzer: first with retry allowed, where an operator
// answers and the vent recovers, then without, where the release gives up after one attempt.
TEST_F(SlotStartTest, AVentThatNeverOpensIsReportedUntilEnterAndThenTriedAgain)
{
    Start();
    SSimFaults stuck;
    stuck.m_afValveStuck[eValveVent] = true;
    stuck.m_fValvesReadWhereTheyStand = true;
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retried" : "once");
        // The valves are closed and the unit pumped before the fault is set, so the vent sticks in
        // the closed position. In the other order it could stick open and no failure would show.
        m_pSlot->SetValves(eValveClosed, eValveClosed, eValveClosed, eValveClosed, false);
        m_pSlot->Pump();
        m_pSlot->Sim().SetFaults(0, stuck);
        m_log.ClearMessages();
        CScriptedConsole& screen = m_pSlot->Console();
        // Both passes share one screen, so the beeps of the first must not count in the second.
        screen.m_asBeeps.clear();
        const std::size_t before = m_pSlot->Commands().size();
        const std::uint32_t startMs = screen.NowMs();
        bool failureShown = false;
        m_pSlot->OnScreen("Valve failure", [&] { failureShown = true; });
        if (retry) {
            // The operator confirms 35 s after the failure shows; the vent works again.
            m_pSlot->OnScreen("[ENTER] to retry.", [&] { screen.Type("{ENTER}", screen.NowMs() + 35000); });
            // This text appears once ENTER has been taken, so the fault is lifted between the two
            // attempts: the first 0STVE fails and the second succeeds.
            m_pSlot->OnScreen("Initialization", [&] { m_pSlot->Sim().SetFaults(0, SSimFaults()); });
        }

        m_pAnalyzer->ReleasePressure(m_pConsole.get(), 30.0, retry);
        m_pSlot->Pump();

        EXPECT_TRUE(failureShown);
        // No trigger left means that each awaited text did appear, including the retry prompt in
        // the first pass.
        EXPECT_EQ(m_pSlot->TriggersLeft(), 0u);
        // One log entry in both passes: waiting, beeping and retrying add no more.
        EXPECT_EQ(m_log.m_asCodes, (std::vector<std::pair<ELogMessage, int>>{{eLogValveFailure, -1}}));
        // When each beep came, in tenths of a second from the release's start.
        std::vector<std::uint32_t> beeps;
        // Adding 50 before the division rounds to the nearest tenth: 30,180 ms becomes 30,230 /
        // 100 = 302.
        for (const auto& beep : screen.m_asBeeps) beeps.push_back((beep.m_uiAtMs - startMs + 50) / 100);
        const std::vector<std::string> commands = CommandsSince(before);
        if (retry) {
            // A beep as the failure shows after the 30 s time-out, then one each time the last
            // is 10 s old (seen at the next 0.2 s poll), until ENTER 35 s after the failure.
            EXPECT_EQ(beeps, (std::vector<std::uint32_t>{302, 404, 506, 608}));
            // The failure shows at 30.2 s, so ENTER comes at 65.2 s; a fifth beep would be due at
            // about 71.0 s, which is why the list above ends at 608.
            EXPECT_EQ(commands, (std::vector<std::string>{"0STVE", "0STVE", "0STV0"}));
            EXPECT_EQ(m_pSlot->Sim().State(0).m_aiValves[eValveVent], 0);
        } else {
            // Without retry nobody is waited for, so the beep does not repeat and the valves are
            // closed straight after the one attempt.
            EXPECT_EQ(beeps, std::vector<std::uint32_t>{302});
            EXPECT_EQ(commands, (std::vector<std::string>{"0STVE", "0STV0"}));
        }
        EXPECT_FALSE(screen.KeysLeft());
    }
    // The second pass has no trigger that lifts the fault, so it is lifted here.
    m_pSlot->Sim().SetFaults(0, SSimFaults());
}

// Calibrates a unit with known true volumes, checks that the result reached every place compared
// below, then measures a sample with it.
TEST_F(SlotStartTest, ACalibratedUnitMeasuresASampleTrue)
{
    SSimUnitConfig config = SimUnitConfig(10, "1234");
    config.m_sGas.m_adCellVolume[0] = 10.07;
    config.m_sGas.m_adExpansionVolume[0] = 4.96;
    // Clears the stored files, so that the volumes found below come from this calibration and not
    // from an earlier file.
    RemoveTree(m_sandbox.Real("/var"));
    NewSlot(config);
    Start();
    // One purge and three cycles are enough for the true volumes of a noiseless unit.
    Settings().m_sAnalysisParameters.m_iPurgeCount.m_tValue = 1;
    Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue = 3;
    SAnalysisParameters parameters = m_pAnalyzer->GetAnalysisParameters();
    parameters.m_dStandardVolume.m_tValue = 2.0;
    parameters.m_iInsert = 0;
    m_pAnalyzer->SetAnalysisParameters(parameters);
    // The standard goes in when the screen asks for it. Its 2.0 and insert 0 must match the
    // parameters set above, or the computed volumes would be wrong.
    m_pSlot->OnScreen("Insert Cal Std.", [&] { m_pSlot->SetSample(2.0, 0); });
    m_pSlot->KeyOnScreen("[ENTER] to start.", eKeyEnter);
    m_pAnalyzer->Calibrate(m_pConsole.get());
    EXPECT_EQ(m_pSlot->TriggersLeft(), 0u);

    const auto expectTrue = [](double value, double truth, const char* what) {
        // The tolerance is relative, 0.1 %: about 0.01 on a cell of 10.07, so a result left at
        // 10.0 would fail by 0.07.
        EXPECT_NEAR(value, truth, truth * 0.001) << what;
    };
    expectTrue(Calibration().m_aCellVolumes[0].m_tValue, 10.07, "settings, cell");
    expectTrue(Calibration().m_aExpansionVolumes[0].m_tValue, 4.96, "settings, expansion");
    expectTrue(UnitMemory().m_aflCellVolume[0], 10.07, "unit, cell");
    expectTrue(UnitMemory().m_aflExpansionVolume[0], 4.96, "unit, expansion");
    expectTrue(CalibrationFile("1234").m_sCalibration.m_aflCellVolume[0], 10.07, "calibration file");
    expectTrue(LoadedSetup("1234").m_sCalibrationData.m_aExpansionVolumes[0].m_tValue, 4.96, "setup file");

    // A volume other than the standard's 2.0, so that a result which merely repeats the standard
    // cannot pass.
    m_pSlot->SetSample(3.0, 0);
    parameters = m_pAnalyzer->GetAnalysisParameters();
    parameters.m_dSampleMass.m_tValue = 6.0;
    m_pAnalyzer->SetAnalysisParameters(parameters);
    m_pAnalyzer->Analyze(m_pConsole.get());
    ASSERT_NE(m_pAnalyzer->GetCurrentData(), nullptr);
    EXPECT_GT(m_pAnalyzer->GetCurrentData()->Cycles(), 0);
    expectTrue(m_pAnalyzer->GetCurrentData()->VolumeDistribution().Ave(), 3.0, "sample volume");
}

// What one interrupted run left in its data file.
struct SInterruptedRun {
    const char* m_szName;
    NOperation::EOperation m_eOperation;
    CCollectedData::EAnalysisType m_eType;
    int m_iCycles;
    // A method B run gets no printed report when it is closed, even with cycles stored.
    bool m_fMethodB = false;
    // Index of the cell and expansion volumes that the run used, and so of the ones a standard run
    // may change.
    int m_iInsert = 0;
    bool m_fCup = false;
    int m_iFiled = 0;  // the operation the file carries, when not the run's
};

// Adds the two halves of an interrupted run: a unit with saved settings, and a data file that
// still names its operation. A test calls SetUpUnit, then FileRun, then Start, and that last start
// finds the file.
class RecoveryTest : public SlotStartTest {
protected:
    // The setup of the unit's file: five cycles, printing on.
    void SetUpUnit()
    {
        Start();
        // This five is the total in the expected "3/5 completed" message, so the two change
        // together.
        Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue = 5;
        Settings().m_sReportOptions.m_tPrintReport.m_tValue = NNamedValues::eYes;
        Settings().Save("8537", "1234");
        m_sandbox.WriteFile("/dev/usb/lp0", "");
    }

    // The run's data file as the engine wrote it after its last stored cycle.
    std::string FileRun(const SInterruptedRun& run, double standard, double cell, double expansion)
    {
        CCollectedData data("8537", "1234", 10, run.m_eType);
        SAnalysisParameters parameters;
        parameters.m_szSampleID.m_tValue = "S-1";
        parameters.m_iInsert = run.m_iInsert;
        parameters.m_dStandardVolume.m_tValue = standard;
        if (run.m_fMethodB) parameters.m_eMethod.m_tValue = NNamedValues::eMethodB;
        if (run.m_fCup) {
            parameters.m_dCupMass.m_tValue = 1.0;
            // Mass over density gives a cup of 1.0 / 2.0 = 0.5 cm3, the figure the recovery test
            // uses again.
            parameters.m_dCupDensity.m_tValue = 2.0;
        }
        data.SetAnalysisParameters(parameters);
        data.SetBeginningOfAnalysis(run.m_eOperation);
        // A standard measured 1 % small: 2 / 1.01 cm3 beside the cup.
        const double cup = parameters.GetCupVolume();
        // Boyle's law: gas at 18.0 in the free cell volume V spreads into V plus the expansion
        // volume. With cell 10, expansion 5, no cup and a standard of 2, V is 10 - 1.9802 = 8.0198
        // and p2 is 18 / 1.62346, about 11.087.
        const double p2 = 18.0 / (1.0 + expansion / (cell - cup - standard / 1.01));
        // The points are identical, so their average is exact for any count and the expected
        // volumes do not depend on it.
        for (int i = 0; i < run.m_iCycles; ++i) data.AddDataPoint(18.0, p2, 22.0, CTimeInterval(60000 * (i + 1)));
        // Must follow SetBeginningOfAnalysis, which was given the run's own operation, and precede
        // the save.
        if (run.m_iFiled) data.SetOperation(static_cast<NOperation::EOperation>(run.m_iFiled));
        data.SaveDataFile(true);
        return data.FilePath();
    }
};

// Each case files a run, cuts the power with gas in the cell, and starts again. The start must
// report once, close the file but keep its cycles, vent, and change the calibration just for a
// standard run that has cycles. A second start must then stay silent.
TEST_F(RecoveryTest, ARunAPowerLossInterruptedIsClosedOnceAsAFailedRun)
{
    using T = CCollectedData;
    const SInterruptedRun runs[] = {
        {"analysis, 3 of 5 cycles", NOperation::eAnalysis, T::eAnalysis, 3},
        {"analysis, no cycle", NOperation::eAnalysis, T::eAnalysis, 0},
        {"repeat run", NOperation::eRepeat, T::eAnalysis, 2},
        {"first run of a recut analysis", NOperation::eAnalysis, T::eAnalysis, 2, true},
        {"empty-chamber run, no cycle", NOperation::eCalibration1, T::eOffsetCalibration, 0},
        {"empty-chamber run, 2 cycles", NOperation::eCalibration1, T::eOffsetCalibration, 2},
        {"standard run, 2 cycles, insert 1 with a cup", NOperation::eCalibration2, T::eSlopeCalibration, 2, false, 1,
         true},
        {"standard run, no cycle", NOperation::eCalibration2, T::eSlopeCalibration, 0},
    };
    for (const SInterruptedRun& run : runs) {
        SCOPED_TRACE(run.m_szName);
        RemoveTree(m_sandbox.Real("/var"));
        // The settings outlive the slot, and a standard run changes their volumes; without this
        // the next case would begin from the scaled ones.
        Settings().SetDefaults();
        NewSlot();
        SetUpUnit();
        // A copy, not a reference, since the start under test may change the calibration it is
        // compared with.
        const SCalibrationDataSetup before = Calibration();
        const unsigned i = static_cast<unsigned>(run.m_iInsert);
        const double cell = before.m_aCellVolumes[i].m_tValue;
        const double expansion = before.m_aExpansionVolumes[i].m_tValue;
        // The file is computed from the very volumes the settings hold, so the correction comes
        // out as exactly the 1 % built into it.
        const std::string path = FileRun(run, 2.0, cell, expansion);
        Pressurize();
        PowerCut();
        // Setup ran a start too; emptying the queue, log and print jobs makes the counts below
        // belong to the next start alone.
        CMessageQueue::Instance().Clear();
        m_log.ClearMessages();
        NPlatform::Host::ClearRecordedPrintJobs();
        // The shared record still names the interrupted operation, so the later check for none
        // shows that the start cleared it.
        m_records[0].m_eOperation = run.m_eOperation;
        const auto cal1Points = m_records[1].Points();
        const auto cal2Points = m_records[2].Points();

        Start();

        const std::string detail = "  " + std::to_string(run.m_iCycles) + "/5 completed";
        // Fatal on purpose: the next line indexes the first message, which must exist.
        ASSERT_GE(Queued(CMessageQueue::eQueueErrors), 1);
        EXPECT_EQ(QueuedMessages()[0], "SYS_ERR: Power Fail|" + detail);
        EXPECT_EQ(Queued(CMessageQueue::eQueueErrors), 1);
        EXPECT_EQ(m_log.Count(eLogPowerFail), 1);
        CCollectedData after("8537", "1234", 10, run.m_eType);
        after.LoadDataFile(path);
        EXPECT_EQ(after.Operation(), NOperation::eNone) << "the file is closed";
        EXPECT_EQ(after.Cycles(), run.m_iCycles);
        // A report needs at least one cycle and a run that is not method B: three cycles of a
        // plain analysis print one, two cycles of the recut run print none.
        const bool reported = run.m_iCycles > 0 && !run.m_fMethodB;
        EXPECT_EQ(NPlatform::Host::RecordedPrintJobs().size(), reported ? 1u : 0u);
        // Compares two truths: a data message is queued exactly when the run has no cycle.
        EXPECT_EQ(Queued(CMessageQueue::eQueueData) > 0, run.m_iCycles == 0) << "no data to compute";
        const std::pair<double, double> gauges = Gauges();
        EXPECT_NEAR(gauges.first, 0.0, 0.05) << "vented";
        EXPECT_NEAR(gauges.second, 0.0, 0.05);
        EXPECT_EQ(m_records[0].m_eOperation, ciNone);
        EXPECT_EQ(m_pAnalyzer->GetOperation(), NOperation::eNone);

        // Only a standard run with its cycles changes the volumes, as a cancel after them would.
        const bool applied = run.m_eOperation == NOperation::eCalibration2 && run.m_iCycles > 0;
        const double scale = applied ? 1.01 : 1.0;
        const double cup = run.m_fCup ? 0.5 : 0.0;
        // The correction is 2 / (2 / 1.01) = 1.01 and applies to the cell without its cup, whose
        // volume is known. A cell of 10 with the 0.5 cup becomes 1.01 x 9.5 + 0.5 = 10.095, while
        // the expansion volume is scaled whole.
        const double newCell = scale * (cell - cup) + cup;
        EXPECT_NEAR(Calibration().m_aCellVolumes[i].m_tValue, newCell, 1e-6);
        EXPECT_NEAR(Calibration().m_aExpansionVolumes[i].m_tValue, scale * expansion, 1e-6);
        EXPECT_NEAR(UnitMemory().m_aflCellVolume[i], newCell, 1e-5);
        EXPECT_NEAR(CalibrationFile("1234").m_sCalibration.m_aflCellVolume[i], newCell, 1e-5);
        EXPECT_NEAR(LoadedSetup("1234").m_sCalibrationData.m_aCellVolumes[i].m_tValue, newCell, 1e-6);
        for (unsigned other = 0; other < 3; ++other) {
            if (other == i) continue;
            // Compared exactly, so even a rounding change to an insert the run did not use would
            // show.
            EXPECT_EQ(Calibration().m_aCellVolumes[other].m_tValue, before.m_aCellVolumes[other].m_tValue);
        }
        EXPECT_EQ(m_records[1].Points(), cal1Points) << "no copy into the last empty-chamber record";
        // The 2 is the cycle count of the standard run that is applied; a new case with another
        // count needs this changed.
        EXPECT_EQ(m_records[2].Points(), applied ? 2u : cal2Points);

        // The next start finds a closed file and says nothing.
        CMessageQueue::Instance().Clear();
        m_log.ClearMessages();
        NPlatform::Host::ClearRecordedPrintJobs();
        // Gas again, so the silent start is still seen to vent the chamber.
        Pressurize();
        Start();
        EXPECT_EQ(Queued(CMessageQueue::eQueueErrors), 0);
        EXPECT_EQ(m_log.Count(eLogPowerFail), 0);
        EXPECT_TRUE(NPlatform::Host::RecordedPrintJobs().empty());
        EXPECT_NEAR(Gauges().first, 0.0, 0.05);
    }
}

// The file has two cycles and is not method B, so as a known run it would be reported and printed.
// The operation number alone makes the start pass it over, and the chamber is still vented.
TEST_F(RecoveryTest, AFileOfAnOperationNoRunFilesGetsTheNormalRelease)
{
    for (int operation : {1104, 7777}) {
        SCOPED_TRACE(operation);
        RemoveTree(m_sandbox.Real("/var"));
        Settings().SetDefaults();
        NewSlot();
        SetUpUnit();
        FileRun({"", NOperation::eAnalysis, CCollectedData::eAnalysis, 2, false, 0, false, operation}, 2.0, 10.0, 5.0);
        Pressurize();
        CMessageQueue::Instance().Clear();
        m_log.ClearMessages();
        NPlatform::Host::ClearRecordedPrintJobs();

        Start();
        EXPECT_EQ(Queued(CMessageQueue::eQueueErrors), 0);
        EXPECT_EQ(m_log.Count(eLogPowerFail), 0);
        EXPECT_TRUE(NPlatform::Host::RecordedPrintJobs().empty());
        EXPECT_NEAR(Gauges().first, 0.0, 0.05) << "vented all the same";
    }
}

}  // namespace
