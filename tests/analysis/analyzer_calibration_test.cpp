// The calibration values that move between the unit and its settings: calibration points,
// volumes sent and read, the results of a calibration run, the PC's record and nominal volumes.
// What reached the unit is read from the unit link's pipe and its calibration file, what reached
// the settings from memory and the setup file.
#include "analyzer_unit_fixture.h"
#include "support/start_record.h"

#include "platform/host/sandbox.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Pressure scales in psig per raw count. The high-range scale is 12.5 times the standard one, so
// the same count stands for 12.5 times the pressure.
constexpr float cflNominalScale = 2.56e-6f;
constexpr float cflNominalHighScale = 3.2e-5f;
// At this scale 25 degrees are about 66507 raw counts.
constexpr double cdCelsiusPerCount = 0.0003759;

// Compares the bytes and not the values, so a single changed bit counts as a difference and a NaN
// equals its own copy.
bool SameCalibration(const SCalibrationData& a, const SCalibrationData& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The volume messages the link sent, as insert, cell and expansion volume.
std::vector<SVolumeCalibration> VolumeMessages(const std::vector<SPipeMessage>& messages)
{
    std::vector<SVolumeCalibration> volumes;
    for (const SPipeMessage& m : messages)
        if (m.m_iCode == Command::eSetVolumeCalibration) volumes.push_back(PayloadAs<SVolumeCalibration>(m));
    return volumes;
}

// Keeps the order of sending, so comparing the result with a list checks the sequence as well as
// the set of commands.
std::vector<std::int32_t> Codes(const std::vector<SPipeMessage>& messages)
{
    std::vector<std::int32_t> codes;
    for (const SPipeMessage& m : messages) codes.push_back(m.m_iCode);
    return codes;
}

struct SCycle {
    double m_dP1;
    double m_dP2;
};

// P2 of a fill to P1 that measures the volume with these calibration volumes (not reversed).
double P2Measuring(double measured, double cell, double expansion, double p1 = 18.0)
{
    // Solves measured = cell - expansion / (p1 / p2 - 1) for p2. With 0.05 measured in 9.5 and
    // 4.25, p1 / p2 is 1 + 4.25 / 9.45 = 1.4497, so a fill to 18 gives a p2 of about 12.416. The
    // measured volume must not equal the cell volume, or the inner division has a zero divisor.
    return p1 / (1.0 + expansion / (cell - measured));
}

class AnalyzerCalibrationTest : public AnalyzerUnitTest {
protected:
    void SetUp() override
    {
        AnalyzerUnitTest::SetUp();
        Hold("1234");
    }

    void SetRawPressure(double psig, float scale)
    {
        // Turns the reading around: raw = offset + psig / scale. At the nominal scale 10 psig lie
        // about 3,906,250 counts above the offset. A test that passes another scale simulates a
        // transducer with that sensitivity.
        Block().m_lRawPressure = clTestPressureOffset + static_cast<std::int32_t>(std::lround(psig / scale));
    }

    // A calibration run of the unit filed as the engine leaves it, then the start's loading of
    // the unit's setup and data sets, and the analyzer set up as the run had it.
    void FileRunAndLoad(CCollectedData::EAnalysisType type, int insert, const std::vector<SCycle>& cycles,
                        const std::vector<int>& excluded = {}, double standard = 2.0)
    {
        // Earlier runs of the unit are removed, so the file written below is the one that loading
        // picks as the current set.
        RemoveTree(m_sandbox.Real(cszDataDirectory + std::string("1234")));
        CCollectedData data("8537", "1234", 10, type);
        SAnalysisParameters parameters;
        parameters.m_iInsert = insert;
        parameters.m_dStandardVolume.m_tValue = standard;
        data.SetAnalysisParameters(parameters);
        for (std::size_t i = 0; i < cycles.size(); ++i)
            data.AddDataPoint(cycles[i].m_dP1, cycles[i].m_dP2, 22.0, CTimeInterval(60000 * (i + 1)));
        // The flags refer to cycles by index, so the points have to be there first.
        for (int i : excluded) data.SetExcluded(i, true);
        data.SetOperation(NOperation::eNone);
        data.SaveDataFile(true);

        // The run goes through its file and back, so the update works on data as it was stored and
        // not on the object built here.
        m_analyzer.LoadDataSetsFromDisk();
        ASSERT_NE(m_analyzer.GetCurrentData(), nullptr);
        ASSERT_EQ(m_analyzer.GetCurrentData()->Type(), type);
        // The insert and the standard volume of the run have to be the analyzer's own parameters
        // too, as they are after a real run.
        m_analyzer.SetAnalysisParameters(m_analyzer.GetCurrentData()->Parameters());
        // The operation has to agree with the type: an empty-chamber run is calibration 1, a
        // standard run calibration 2.
        m_analyzer.SetOperation(type == CCollectedData::eOffsetCalibration ? NOperation::eCalibration1
                                                                           : NOperation::eCalibration2);
        // Drops what loading sent, so the tests see the messages of the update alone.
        Messages();
    }
};

// The two rows lie on either side of the limit: 20.5 still belongs to the standard range, 20.6 to
// the high one.
TEST_F(AnalyzerCalibrationTest, ACalibrationPointAboveTwentyPointFivePsigSelectsTheHighRange)
{
    const struct {
        double m_dPsig;
        float m_flScale;
        bool m_fHigh;
        double m_dMaximum;
    } cases[] = {
        {20.5, cflNominalScale, false, 19.85},
        {20.6, cflNominalHighScale, true, 500.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_dPsig);
        // Both the unit and the value types start in the opposite range, so the call has to switch
        // them. The pressure limit is a static member shared by all DPressure values, so it is set
        // apart from the unit.
        m_unit.SetHighPressure(!c.m_fHigh);
        SSetupOptions::SetPressureDependentTypes(!c.m_fHigh);
        // The raw count fits the point at the nominal scale of the range to be chosen, so the new
        // scale comes out nominal and is accepted.
        SetRawPressure(c.m_dPsig, c.m_flScale);
        Messages();

        EXPECT_TRUE(m_analyzer.SetCalibrationPressure(DPressure(c.m_dPsig)));
        EXPECT_EQ(m_unit.IsHighPressure(), c.m_fHigh);
        EXPECT_EQ(DPressure::ms_tMaximum, c.m_dMaximum);
        const SFiledCalibration filed = CalibrationFile("1234");
        EXPECT_EQ((filed.m_iSpecialBits & 8) != 0, c.m_fHigh);
        EXPECT_NEAR(filed.m_sCalibration.m_flPressureScale, c.m_flScale, c.m_flScale * 1e-5);
        const std::vector<SPipeMessage> sent = Messages();
        // The range option must reach the unit before the calibration point, because the scale
        // belongs to the new range.
        EXPECT_EQ(Codes(sent), (std::vector<std::int32_t>{Command::eSetSpecialOption, Command::eCalibratePressure}));
    }
}

TEST_F(AnalyzerCalibrationTest, ARefusedScaleKeepsTheRangeAndTheTypes)
{
    // A transducer reading 25 % off, and a point that is no number.
    for (double point : {10.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(point);
        m_unit.SetHighPressure(true);
        SSetupOptions::SetPressureDependentTypes(true);
        // 10 psig now lie only 3,125,000 counts above the offset, so the point would give a scale
        // of 3.2e-6, which is 25 % above the nominal 2.56e-6.
        SetRawPressure(10.0, cflNominalScale * 1.25f);
        const DPressure reading = m_analyzer.GetCalibrationPressure();
        EXPECT_EQ(DPressure::ms_tMaximum, CAnalyzer::cdHighMaximumPressure);
        // Taken after the reading, so the comparison below covers just the refused point.
        const SCalibrationData before = m_unit.GetCalibrationData();
        Messages();

        EXPECT_FALSE(m_analyzer.SetCalibrationPressure(DPressure(point)));
        // A point of 10 psig belongs to the standard range, so a unit that is still in the high
        // range shows that the refusal left no half-made switch behind.
        EXPECT_TRUE(m_unit.IsHighPressure());
        EXPECT_EQ(DPressure::ms_tMaximum, CAnalyzer::cdHighMaximumPressure) << "the types as they were";
        EXPECT_TRUE(SameCalibration(m_unit.GetCalibrationData(), before));
        const SFiledCalibration filed = CalibrationFile("1234");
        EXPECT_NE(filed.m_iSpecialBits & 8, 0);
        EXPECT_TRUE(SameCalibration(filed.m_sCalibration, before));
        // Other commands are not ruled out here; what must not go out is the calibration point
        // itself.
        for (const SPipeMessage& m : Messages()) EXPECT_NE(m.m_iCode, Command::eCalibratePressure);
        EXPECT_GT(reading.m_tValue, 0.0);
    }
}

TEST_F(AnalyzerCalibrationTest, AfterTheCalibrationPressureIsReadFiveHundredPsigIsAccepted)
{
    NPlatform::Host::CVirtualTime time;
    CScriptedConsole screen;
    CControllerConsole console(&screen);
    SetRawPressure(10.0, cflNominalScale);
    DPressure entry(0.0);
    screen.Type("500{ENTER}");
    // The standard limit is 19.85, so the entry does not end with Enter and 500 is not taken.
    EXPECT_NE(console.Edit("Pressure:", &entry, false), eKeyEnter) << "refused on a standard-range unit";

    // Reading the calibration pressure also widens the limits of the pressure type. Without this a
    // unit in the standard range could not be given the high point that moves it to the high
    // range.
    const DPressure reading = m_analyzer.GetCalibrationPressure();
    EXPECT_NEAR(reading.m_tValue, 10.0, 1e-4);
    // The first entry has used up virtual time, so the keys are timed from the present moment.
    screen.Type("500{ENTER}", screen.NowMs());
    EXPECT_EQ(console.Edit("Pressure:", &entry, false), eKeyEnter);
    EXPECT_EQ(entry.m_tValue, 500.0);
}

TEST_F(AnalyzerCalibrationTest, TheTemperatureIsOutOfRangeAboveNinetyNinePointNine)
{
    const struct {
        double m_dCelsius;
        // There is no lower limit in this check: -5 degrees still count as in range.
        bool m_fOut;
    } cases[] = {{99.8, false}, {100.0, true}, {-5.0, false}, {22.0, false}};
    for (const auto& c : cases) {
        // The inverse of the temperature reading: 100 degrees are about 266,028 counts above the
        // offset.
        Block().m_lRawTemperature =
            clTestTemperatureOffset + static_cast<std::int32_t>(std::lround(c.m_dCelsius / cdCelsiusPerCount));
        EXPECT_EQ(m_analyzer.IsTemperatureOutOfRange(), c.m_fOut) << c.m_dCelsius;
    }
}

TEST_F(AnalyzerCalibrationTest, ATemperaturePointGoesToTheUnit)
{
    EXPECT_TRUE(m_analyzer.SetCalibrationTemperature(DEnteredTemperature(25.0)));
    // The new offset is the one that makes the present raw value read 25 degrees: raw minus about
    // 66507. One count of tolerance covers the difference between cutting off and rounding.
    const std::int32_t expected =
        Block().m_lRawTemperature - static_cast<std::int32_t>(25.0f / static_cast<float>(cdCelsiusPerCount));
    EXPECT_NEAR(CalibrationFile("1234").m_sCalibration.m_lTemperatureOffset, expected, 1);
    EXPECT_EQ(Codes(Messages()), std::vector<std::int32_t>{Command::eCalibrateTemperature});

    // A point that is not a number is refused before anything is sent.
    EXPECT_FALSE(m_analyzer.SetCalibrationTemperature(DEnteredTemperature(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AnalyzerCalibrationTest, VolumesGoToTheUnitInsertByInsertAndComeBack)
{
    SCalibrationDataSetup sent = Calibration();
    for (unsigned i = 0; i < 3; ++i) {
        // Quarters and halves are exact in float, so the values survive the way from double to
        // float and back and can be compared without a tolerance.
        sent.m_aCellVolumes[i] = DCellVolume(20.25 + i);
        sent.m_aExpansionVolumes[i] = DExpansionVolume(7.5 + i);
    }
    // No setup file may exist beforehand, so the check after the save shows that the save created
    // it.
    ASSERT_FALSE(SetupFileExists("1234"));
    m_analyzer.SaveVolumeCalibration(sent);
    const std::vector<SVolumeCalibration> volumes = VolumeMessages(Messages());
    ASSERT_EQ(volumes.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(volumes[i].m_iInsert, static_cast<int>(i));
        EXPECT_EQ(volumes[i].m_flCellVolume, static_cast<float>(20.25 + i));
        EXPECT_EQ(volumes[i].m_flExpansionVolume, static_cast<float>(7.5 + i));
        EXPECT_EQ(CalibrationFile("1234").m_sCalibration.m_aflCellVolume[i], static_cast<float>(20.25 + i));
    }
    EXPECT_TRUE(SetupFileExists("1234"));

    SCalibrationDataSetup read;
    // The volumes come back from the unit's side into a separate object, so a match cannot come
    // from the settings or from the object that was sent.
    m_analyzer.LoadVolumeCalibration(read);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(read.m_aCellVolumes[i].m_tValue, 20.25 + i);
        EXPECT_EQ(read.m_aExpansionVolumes[i].m_tValue, 7.5 + i);
    }
    EXPECT_TRUE(Messages().empty()) << "reading sends nothing";
}

TEST_F(AnalyzerCalibrationTest, NominalVolumesOfAChamberSizeReplaceEveryInsert)
{
    SCalibrationDataSetup nominal = Calibration();
    // The expected volumes are worked out on a copy by the same reset, so the test follows the
    // nominal tables and checks that they reach the memory, the unit and both files.
    nominal.ResetNominalVolumes(100, true);
    m_analyzer.SetNominalCellVolumes(100);

    const std::vector<SPipeMessage> sent = Messages();
    ASSERT_FALSE(sent.empty());
    // The chamber size goes out first and the three volume messages follow it.
    EXPECT_EQ(sent[0].m_iCode, Command::eSetChamberVolume);
    EXPECT_EQ(PayloadAs<std::int32_t>(sent[0]), 100);
    const std::vector<SVolumeCalibration> volumes = VolumeMessages(sent);
    ASSERT_EQ(volumes.size(), 3u);
    const SFiledCalibration filed = CalibrationFile("1234");
    EXPECT_EQ(filed.m_iChamberVolume, 100);
    const SSetupOptions loaded = LoadedSetup("1234");
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Calibration().m_aCellVolumes[i].m_tValue, nominal.m_aCellVolumes[i].m_tValue);
        EXPECT_EQ(volumes[i].m_flCellVolume, static_cast<float>(nominal.m_aCellVolumes[i].m_tValue));
        EXPECT_EQ(volumes[i].m_flExpansionVolume, static_cast<float>(nominal.m_aExpansionVolumes[i].m_tValue));
        EXPECT_EQ(filed.m_sCalibration.m_aflCellVolume[i], volumes[i].m_flCellVolume);
        EXPECT_EQ(loaded.m_sCalibrationData.m_aCellVolumes[i].m_tValue, nominal.m_aCellVolumes[i].m_tValue);
    }
    // One fixed number ties the tables down: the nominal cell volume of insert 0 is the chamber
    // size itself.
    EXPECT_EQ(Calibration().m_aCellVolumes[0].m_tValue, 100.0);
}

TEST_F(AnalyzerCalibrationTest, AReferenceVolumeBelongsToItsInsertAndIsNotSaved)
{
    // 0 to 2 are the inserts there are; 255 stands for a number outside them and must change
    // nothing.
    for (unsigned char insert : {0, 1, 2, 255}) {
        SCOPED_TRACE(static_cast<int>(insert));
        Settings().SetDefaults();
        // The analyzer keeps its own parameters apart from the settings, so the 2.125 of the
        // previous round has to be cleared from both.
        m_analyzer.SetAnalysisParameters(SAnalysisParameters());
        const SCalibrationDataSetup before = Calibration();
        m_analyzer.SetReferenceVolume(2.125f, insert);
        for (unsigned i = 0; i < 3; ++i) {
            const double expected = i == insert ? 2.125 : before.m_aStandardVolumes[i].m_tValue;
            EXPECT_EQ(Calibration().m_aStandardVolumes[i].m_tValue, expected) << i;
        }
        // The running analysis takes the reference volume as well, but only for a valid insert;
        // for 255 it keeps the default. The value 2.125 is exact in float, so it can be compared
        // directly.
        EXPECT_EQ(m_analyzer.GetAnalysisParameters().m_dStandardVolume.m_tValue,
                  insert <= 2 ? 2.125 : SAnalysisParameters().m_dStandardVolume.m_tValue);
    }
    EXPECT_FALSE(SetupFileExists("1234"));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AnalyzerCalibrationTest, AnEmptyChamberRunChangesOnlyItsInsertsCellVolume)
{
    // The unit's volumes of insert 1 are 9.5 and 4.25; each cycle measures +0.05 cm3.
    const double p2 = P2Measuring(0.05, 9.5, 4.25);
    // An empty chamber should measure 0. The +0.05 found means the cell volume is set 0.05 too
    // large, so it must go from 9.5 to 9.45 while the expansion volume stays.
    FileRunAndLoad(CCollectedData::eOffsetCalibration, 1, {{18.0, p2}, {18.0, p2}});
    const SCalibrationDataSetup before = Calibration();
    ASSERT_EQ(before.m_aCellVolumes[1].m_tValue, 9.5);
    const std::string setupBefore = SetupFile("1234");

    m_analyzer.UpdateVolumeCalibration();

    const SCalibrationDataSetup& after = Calibration();
    EXPECT_NEAR(after.m_aCellVolumes[1].m_tValue, 9.45, 1e-9);
    EXPECT_EQ(after.m_aExpansionVolumes[1].m_tValue, 4.25);
    EXPECT_EQ(after.m_aCellVolumesBeforeEmptyRun[1].m_tValue, 9.5) << "the pair before the run is kept";
    EXPECT_EQ(after.m_aExpansionVolumesBeforeEmptyRun[1].m_tValue, 4.25);
    for (unsigned i : {0u, 2u}) {
        EXPECT_EQ(after.m_aCellVolumes[i].m_tValue, before.m_aCellVolumes[i].m_tValue);
        EXPECT_EQ(after.m_aExpansionVolumes[i].m_tValue, before.m_aExpansionVolumes[i].m_tValue);
        EXPECT_EQ(after.m_aCellVolumesBeforeEmptyRun[i].m_tValue, before.m_aCellVolumesBeforeEmptyRun[i].m_tValue);
    }
    const std::vector<SVolumeCalibration> volumes = VolumeMessages(Messages());
    // One insert changed, yet all three are sent: 10.5, 9.45 and 8.5.
    ASSERT_EQ(volumes.size(), 3u) << "every insert goes to the unit";
    EXPECT_EQ(volumes[0].m_flCellVolume, 10.5f);
    EXPECT_NEAR(volumes[1].m_flCellVolume, 9.45f, 1e-5);
    EXPECT_EQ(volumes[2].m_flCellVolume, 8.5f);
    EXPECT_NEAR(CalibrationFile("1234").m_sCalibration.m_aflCellVolume[1], 9.45f, 1e-5);
    EXPECT_NE(SetupFile("1234"), setupBefore);
    // The setup file holds the volume to 1e-9, while the unit's copy is a float and is compared to
    // 1e-5.
    EXPECT_NEAR(LoadedSetup("1234").m_sCalibrationData.m_aCellVolumes[1].m_tValue, 9.45, 1e-9);
    EXPECT_EQ(m_analyzer.GetOffsetStatistics().Count(), 2.0);
    // The statistics hold the correction and not the reading, so two cycles of +0.05 average to
    // -0.05.
    EXPECT_NEAR(m_analyzer.GetOffsetStatistics().Ave(), -0.05, 1e-9);
    EXPECT_EQ(Queued(CMessageQueue::eQueueErrors), 0);
}

TEST_F(AnalyzerCalibrationTest, AStandardRunScalesBothVolumesOfItsInsert)
{
    // Each cycle measures the 2 cm3 standard as 2 / 1.01 cm3.
    const double p2 = P2Measuring(2.0 / 1.01, 9.5, 4.25);
    // The factor is the standard over the mean result: 2 / (2 / 1.01) = 1.01. It applies to both
    // volumes, 9.5 to 9.595 and 4.25 to 4.2925, because the measured volume grows in proportion
    // when both grow.
    FileRunAndLoad(CCollectedData::eSlopeCalibration, 1, {{18.0, p2}, {18.0, p2}});

    m_analyzer.UpdateVolumeCalibration();

    const SCalibrationDataSetup& after = Calibration();
    EXPECT_NEAR(after.m_aCellVolumes[1].m_tValue, 9.5 * 1.01, 1e-9);
    EXPECT_NEAR(after.m_aExpansionVolumes[1].m_tValue, 4.25 * 1.01, 1e-9);
    // A standard run keeps the earlier volumes in a pair of its own, apart from the pair kept
    // before an empty-chamber run.
    EXPECT_EQ(after.m_aCellVolumesBeforeStandardRun[1].m_tValue, 9.5);
    EXPECT_EQ(after.m_aExpansionVolumesBeforeStandardRun[1].m_tValue, 4.25);
    const std::vector<SVolumeCalibration> volumes = VolumeMessages(Messages());
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_NEAR(volumes[1].m_flExpansionVolume, 4.25f * 1.01f, 1e-5);
    EXPECT_EQ(m_analyzer.GetOffsetStatistics().Count(), 0.0) << "only an empty-chamber run keeps offsets";
}

TEST_F(AnalyzerCalibrationTest, ARunWithoutSoundResultsChangesNothing)
{
    // Five ways to a run that must not count: no usable cycle (two rows), an insert outside 0 to
    // 2, equal pressures, where p1 / p2 - 1 is 0 and cannot divide, and a ratio of 1.1, which
    // gives 9.5 - 4.25 / 0.1 = -33 cm3. In each the update has to stop before it touches the
    // settings, the unit or the files.
    const double p2 = P2Measuring(2.0, 9.5, 4.25);
    const struct {
        const char* m_szName;
        CCollectedData::EAnalysisType m_eType;
        int m_iInsert;
        std::vector<SCycle> m_asCycles;
        std::vector<int> m_aiExcluded;
        // An empty-chamber run renews the statistics even when the update is then refused: with no
        // cycle they end empty, and with insert 3 they hold both cycles. The standard runs leave
        // them as they were.
        double m_dOffsets;  // the count of the offset statistics kept; -1: those before stay
    } cases[] = {
        {"every cycle excluded", CCollectedData::eSlopeCalibration, 1, {{18.0, p2}, {18.0, p2}}, {0, 1}, -1},
        {"no cycle", CCollectedData::eOffsetCalibration, 0, {}, {}, 0},
        {"insert 3", CCollectedData::eOffsetCalibration, 3, {{18.0, p2}, {18.0, p2}}, {}, 2},
        {"P1 equal to P2", CCollectedData::eSlopeCalibration, 1, {{18.0, 18.0}}, {}, -1},
        {"negative results", CCollectedData::eSlopeCalibration, 1, {{18.0, 18.0 / 1.1}}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // The queue outlives a row, so it is emptied to let the check below find this row's error
        // alone.
        CMessageQueue::Instance().Clear();
        FileRunAndLoad(c.m_eType, c.m_iInsert, c.m_asCycles, c.m_aiExcluded);
        // These are taken after loading, which may itself change the settings and files, so that
        // any difference comes from the update.
        const SCalibrationDataSetup before = Calibration();
        const std::string setupBefore = SetupFile("1234");
        const std::string fileBefore = m_sandbox.ReadFile(cszCalibrationDirectory + std::string("1234"));
        const double offsetsBefore = m_analyzer.GetOffsetStatistics().Count();

        m_analyzer.UpdateVolumeCalibration();

        SSetupOptions now = Settings();
        SSetupOptions then = Settings();
        // The second copy differs from the first in its calibration data alone, so the comparison
        // fails exactly when the update changed a calibration value.
        then.m_sCalibrationData = before;
        ExpectSameUnitValues(now, then);
        EXPECT_TRUE(Messages().empty()) << "nothing sent";
        EXPECT_EQ(m_sandbox.ReadFile(cszCalibrationDirectory + std::string("1234")), fileBefore);
        EXPECT_EQ(SetupFile("1234"), setupBefore);
        EXPECT_EQ(QueuedMessages(), std::vector<std::string>{"CAL_ERR:|No data to compute"});
        EXPECT_EQ(m_analyzer.GetOffsetStatistics().Count(), c.m_dOffsets < 0 ? offsetsBefore : c.m_dOffsets);
    }
}

// A remote start changes the setup in memory only; a calibration after it (the PC's record, a
// standard run) files its volumes, not the start's counts, method and display mode.
TEST_F(AnalyzerCalibrationTest, ACalibrationAfterARemoteStartFilesOnlyTheCalibration)
{
    // A reference to the live settings, so the later checks on it show what is in memory and not
    // what was filed.
    SAnalysisParametersSetup& analysis = Settings().m_sAnalysisParameters;
    analysis.m_iPurgeCount.m_tValue = 10;
    analysis.m_iCycleCount.m_tValue = 10;
    Settings().m_sReportOptions.m_tDisplayMode.SetValue(NNamedValues::eVolume);
    // Files 10 purges, 10 cycles and the volume display. These are the values that have to be
    // found again at the end.
    Settings().Save(CAnalyzer::s_szModel, "1234");
    CComOperTypes::SStartAnalysis start = SoundStartRecord();
    start.iPurges = 2;
    start.iCycles = 7;
    m_analyzer.SetFrontEndAnalysisParameters(start);
    ASSERT_EQ(analysis.m_iCycleCount.m_tValue, 7);

    SCalibrationData record = TestCalibration();
    const float standards[3] = {2.5f, 1.0f, 1.0f};
    // The record carries the standard volumes as float bits in an integer array. They are copied
    // as bytes, since an assignment would turn 2.5 into the integer 2.
    std::memcpy(record.m_alFurther, standards, sizeof standards);
    for (int i = 0; i < 3; ++i) {
        record.m_aflCellVolume[i] = 11.0f;
        record.m_aflExpansionVolume[i] = 6.0f;
    }
    // The two ways of filing a calibration follow one another, so the file checked below has been
    // through both.
    m_analyzer.SetAMCalibration(record);
    m_analyzer.SaveVolumeCalibration(Calibration());

    const SSetupOptions filed = LoadedSetup("1234");
    EXPECT_EQ(filed.m_sCalibrationData.m_aStandardVolumes[0].m_tValue, 2.5);
    EXPECT_EQ(filed.m_sCalibrationData.m_aCellVolumes[0].m_tValue, 11.0);
    // The filed counts are still 10 and not the start's 2 and 7. Saving must therefore put the new
    // calibration into the filed setup and not write out the settings in memory.
    EXPECT_EQ(filed.m_sAnalysisParameters.m_iPurgeCount.m_tValue, 10);
    EXPECT_EQ(filed.m_sAnalysisParameters.m_iCycleCount.m_tValue, 10);
    EXPECT_EQ(filed.m_sReportOptions.m_tDisplayMode.GetValue(), NNamedValues::eVolume);
    // In memory the start's settings stay in force.
    EXPECT_EQ(analysis.m_iCycleCount.m_tValue, 7);
    // The start switched the display to density in memory, while the file above still says volume.
    EXPECT_EQ(Settings().m_sReportOptions.m_tDisplayMode.GetValue(), NNamedValues::eDensity);
    EXPECT_EQ(Calibration().m_aStandardVolumes[0].m_tValue, 2.5);
}

// Without a setup file of its own the calibration writes the settings as they are.
TEST_F(AnalyzerCalibrationTest, ACalibrationWithoutASetupFileWritesTheSettings)
{
    ASSERT_FALSE(SetupFileExists("1234"));
    // With no filed setup to merge into, the count of 4 in memory must reach the new file.
    Settings().m_sAnalysisParameters.m_iCycleCount.m_tValue = 4;
    m_analyzer.SaveVolumeCalibration(Calibration());
    ASSERT_TRUE(SetupFileExists("1234"));
    EXPECT_EQ(LoadedSetup("1234").m_sAnalysisParameters.m_iCycleCount.m_tValue, 4);
}

TEST_F(AnalyzerCalibrationTest, ThePCsRecordReplacesTheVolumesOnlyOnceTheUnitTakesIt)
{
    // Takes the record by value, so the caller's copy stays as it is and each use starts from the
    // same sound values.
    const auto withStandards = [](SCalibrationData record) {
        const float standards[3] = {1.5f, 0.75f, 0.25f};
        std::memcpy(record.m_alFurther, standards, sizeof standards);
        for (int i = 0; i < 3; ++i) {
            record.m_aflCellVolume[i] = 11.0f + static_cast<float>(i);
            record.m_aflExpansionVolume[i] = 6.0f + static_cast<float>(i);
        }
        return record;
    };
    const SCalibrationData accepted = withStandards(TestCalibration());
    m_analyzer.SetAMCalibration(accepted);
    // The whole record goes out in one command, without the message per insert that a volume save
    // sends.
    EXPECT_EQ(Codes(Messages()), std::vector<std::int32_t>{Command::eSetCalibrationData});
    EXPECT_TRUE(SameCalibration(CalibrationFile("1234").m_sCalibration, accepted));
    const SSetupOptions loaded = LoadedSetup("1234");
    const float standards[3] = {1.5f, 0.75f, 0.25f};
    for (unsigned i = 0; i < 3; ++i) {
        // The cell volumes 11, 12 and 13 and the expansion volumes 6, 7 and 8 differ by insert, so
        // mixed-up inserts would be noticed.
        EXPECT_EQ(Calibration().m_aCellVolumes[i].m_tValue, 11.0 + i);
        EXPECT_EQ(Calibration().m_aExpansionVolumes[i].m_tValue, 6.0 + i);
        EXPECT_EQ(Calibration().m_aStandardVolumes[i].m_tValue, standards[i]);
        EXPECT_EQ(loaded.m_sCalibrationData.m_aCellVolumes[i].m_tValue, 11.0 + i);
        EXPECT_EQ(loaded.m_sCalibrationData.m_aStandardVolumes[i].m_tValue, standards[i]);
    }
    EXPECT_TRUE(m_log.m_asCodes.empty());

    // Each row spoils one field of a record that is otherwise sound, so a refusal can be traced to
    // that field.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* m_szName;
        std::function<void(SCalibrationData&)> m_fnChange;
    } refused[] = {
        {"pressure offset 0", [](SCalibrationData& r) { r.m_lPressureOffset = 0; }},
        {"a cell volume not a number", [nan](SCalibrationData& r) { r.m_aflCellVolume[1] = nan; }},
        {"a negative expansion volume", [](SCalibrationData& r) { r.m_aflExpansionVolume[2] = -1.0f; }},
        {"a standard volume of 0", [](SCalibrationData& r) { r.m_alFurther[0] = 0; }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.m_szName);
        SCalibrationData record = withStandards(TestCalibration());
        // 30 differs from the accepted 11 to 13, so a record taken over in part would show. It is
        // set before the row's change, which would otherwise be overwritten where it puts a NaN
        // into a cell volume.
        for (int i = 0; i < 3; ++i) record.m_aflCellVolume[i] = 30.0f;
        c.m_fnChange(record);
        m_log.ClearMessages();
        const SCalibrationDataSetup before = Calibration();
        const std::string setupBefore = SetupFile("1234");
        m_analyzer.SetAMCalibration(record);
        EXPECT_TRUE(Messages().empty());
        // The unit's file still holds the record accepted at the start of the test, byte for byte.
        EXPECT_TRUE(SameCalibration(CalibrationFile("1234").m_sCalibration, accepted));
        EXPECT_EQ(SetupFile("1234"), setupBefore);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(Calibration().m_aCellVolumes[i].m_tValue, before.m_aCellVolumes[i].m_tValue);
            EXPECT_EQ(Calibration().m_aStandardVolumes[i].m_tValue, before.m_aStandardVolumes[i].m_tValue);
        }
        // One refusal gives exactly one log entry. The sender is the PC, so the operator's error
        // queue stays empty.
        EXPECT_EQ(m_log.m_asCodes, (std::vector<std::pair<ELogMessage, int>>{{eLogCalibrationRefused, -1}}));
        EXPECT_EQ(Queued(CMessageQueue::eQueueErrors), 0) << "nothing on the panel";
    }
}

}  // namespace
