// A unit's calibration as the unit link holds it, files it and sends it.
#include "frame/am_control.h"

#include "platform/platform.h"
#include "support/chain_process.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {

// The tests set the wall clock to this. It lies after all times in GoodCalibration, so a time at
// or past it must have been stamped during the test.
constexpr time_t ctNow = 1700000000;
// Ends in a slash because file names are appended to it directly. The sandbox maps it to a real
// path.
const char* const cszDirectory = "/var/opt/lib/8537/calibration/";

// A plausible record in which each field has its own value, so that swapped fields or array
// elements show up in a comparison. The cell volumes, for example, are 10, 11 and 12, and the
// further values 70, 71 and 72.
SCalibrationData GoodCalibration()
{
    SCalibrationData c;
    c.m_lPressureOffset = 636000;
    c.m_lPressureOffsetTime = 1600000000;
    c.m_flPressureScale = 2.55e-6f;
    c.m_lPressureScaleTime = 1600000001;
    c.m_lTemperatureOffset = 1427000;
    c.m_lTemperatureOffsetTime = 1600000002;
    for (int i = 0; i < 3; ++i) {
        c.m_aflCellVolume[i] = 10.0f + static_cast<float>(i);
        c.m_alCellVolumeTime[i] = 1600000010 + i;
        c.m_aflExpansionVolume[i] = 5.0f + static_cast<float>(i);
        c.m_alExpansionVolumeTime[i] = 1600000020 + i;
        c.m_alFurther[i] = 70 + i;
    }
    return c;
}

// Compares bytes, not numbers: a NaN equals itself here, and 0.0 differs from -0.0. This works
// because the record has no padding; its 21 fields of 4 bytes are the 84 bytes that the file size
// leaves for it.
bool SameCalibration(const SCalibrationData& a, const SCalibrationData& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Builds the expected file: chamber volume, option bits, then the record as it lies in memory, 4 +
// 4 + 84 = 92 bytes in the machine's byte order. The bits are a character code widened to 32 bits,
// such as '1'.
std::string FileBytes(std::int32_t volume, std::int32_t bits, const SCalibrationData& c)
{
    std::string bytes(reinterpret_cast<const char*>(&volume), 4);
    bytes.append(reinterpret_cast<const char*>(&bits), 4);
    bytes.append(reinterpret_cast<const char*>(&c), sizeof c);
    return bytes;
}

// Uses lstat, so a symbolic link counts as existing even if its target does not.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The unit link over an open status block whose readings the test sets; no chain process.
class AMCalibrationTest : public SandboxTest {
protected:
    // The unit keeps using the block and the pipe, so both are declared before it: they are built
    // first and destroyed last.
    CSharedRecords<SAMStatus> m_blocks{1};
    CModulePipe m_pipe;
    std::unique_ptr<CAMControl> m_pUnit = std::make_unique<CAMControl>(0, m_pipe.Write(), m_blocks[0]);
    CAMControl& m_unit = *m_pUnit;

    // Stands in for a present unit. The pressure reading is 100 counts above the offset of
    // GoodCalibration, and the temperature reading gives the offset 1427173 at 25 degrees.
    void SetUp() override
    {
        NPlatform::SetWallClock(ctNow);
        Block().m_iState = eAMPresent;
        Block().m_lRawPressure = 636100;
        Block().m_lRawTemperature = 1493680;
        // Released only once the state and readings are in place, so whoever takes the semaphore
        // finds a filled block.
        Block().m_cSemaphore.Release();
    }

    SAMStatus& Block() { return m_blocks[0]; }
    std::string FilePath(const std::string& name) const { return m_sandbox.Real(cszDirectory + name); }
    std::string File(const std::string& name) const { return m_sandbox.ReadFile(cszDirectory + name); }
    // Takes the messages out of the pipe. Several tests call it just to discard what the
    // preparation has sent, so that the next call returns the messages of the step under test.
    std::vector<SPipeMessage> Messages() const { return TakeMessages(m_pipe.Read()); }

    // A unit link holding a good calibration under this serial number, its file written.
    void Hold(const std::string& serial)
    {
        m_unit.SetSerialNumber(serial);
        ASSERT_TRUE(m_unit.SetCalibrationData(GoodCalibration()));
        Messages();
    }
};

// Rules for a record to be accepted: offsets above zero, a positive finite pressure scale, no
// negative time, and finite volumes. Zero is fine for a time or a volume, so a unit that was never
// calibrated for volume still passes.
TEST_F(AMCalibrationTest, PlausibleRecords)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* m_szName;
        std::function<void(SCalibrationData&)> m_fnChange;
        bool m_fGood;
    } cases[] = {
        {"as calibrated", [](SCalibrationData&) {}, true},
        {"every volume zero",
         [](SCalibrationData& c) {
             for (int i = 0; i < 3; ++i) c.m_aflCellVolume[i] = c.m_aflExpansionVolume[i] = 0.0f;
         },
         true},
        {"times zero", [](SCalibrationData& c) { c.m_lPressureOffsetTime = c.m_lTemperatureOffsetTime = 0; }, true},
        {"pressure offset zero", [](SCalibrationData& c) { c.m_lPressureOffset = 0; }, false},
        {"pressure-offset time -1", [](SCalibrationData& c) { c.m_lPressureOffsetTime = -1; }, false},
        {"pressure scale zero", [](SCalibrationData& c) { c.m_flPressureScale = 0.0f; }, false},
        {"pressure scale negative", [](SCalibrationData& c) { c.m_flPressureScale = -2.56e-6f; }, false},
        {"pressure scale infinite", [inf](SCalibrationData& c) { c.m_flPressureScale = inf; }, false},
        {"pressure scale not a number", [nan](SCalibrationData& c) { c.m_flPressureScale = nan; }, false},
        {"pressure-scale time -1", [](SCalibrationData& c) { c.m_lPressureScaleTime = -1; }, false},
        {"temperature offset negative", [](SCalibrationData& c) { c.m_lTemperatureOffset = -5; }, false},
        {"temperature-offset time -1", [](SCalibrationData& c) { c.m_lTemperatureOffsetTime = -1; }, false},
        {"a cell volume not a number", [nan](SCalibrationData& c) { c.m_aflCellVolume[2] = nan; }, false},
        {"an expansion volume infinite", [inf](SCalibrationData& c) { c.m_aflExpansionVolume[0] = -inf; }, false},
    };
    for (const auto& c : cases) {
        // Each row changes a new copy of the good record, so exactly one deviation is judged at a
        // time.
        SCalibrationData record = GoodCalibration();
        c.m_fnChange(record);
        EXPECT_EQ(m_unit.IsCalibrationGood(record), c.m_fGood) << c.m_szName;
    }
}

// Writes through one link and reads through another, so the second can know the values only from
// the file. The byte offsets are checked as well, because files already on disk depend on this
// layout.
TEST_F(AMCalibrationTest, TheFileRoundTripsThroughAFreshLink)
{
    m_unit.SetSerialNumber(" 42");
    m_unit.SetChamberVolume(35);
    m_unit.SetTemperatureControl(true);
    const SCalibrationData calibration = GoodCalibration();
    ASSERT_TRUE(m_unit.SetCalibrationData(calibration));
    EXPECT_TRUE(m_unit.WriteCalibrationFile());
    EXPECT_EQ(File("42"), FileBytes(35, '1', calibration)) << "named by the serial without its blanks";
    const std::string bytes = File("42");
    ASSERT_EQ(bytes.size(), 92u);
    // The record starts at byte 8, after the volume and the bits. Its last field, m_alFurther[2]
    // with the value 72, starts at 88 and ends the file at 92.
    std::int32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 8, 4);
    EXPECT_EQ(offset, 636000);
    std::int32_t further = 0;
    std::memcpy(&further, bytes.data() + 88, 4);
    EXPECT_EQ(further, 72);
    // The first link has sent its own changes through the same pipe. They are dropped here so that
    // the three messages counted below come from the fresh link.
    Messages();

    CAMControl fresh(0, m_pipe.Write(), Block());
    EXPECT_TRUE(fresh.ReadCalibrationFile(" 42"));
    EXPECT_EQ(fresh.GetChamberVolume(), 35);
    EXPECT_TRUE(fresh.IsTemperatureControl());
    EXPECT_TRUE(SameCalibration(fresh.GetCalibrationData(), calibration));
    // Adopting a file also brings the unit up to date: chamber volume, option bits and calibration
    // go out as three commands, in this order.
    const std::vector<SPipeMessage> sent = Messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].m_iCode, Command::eSetChamberVolume);
    EXPECT_EQ(PayloadAs<std::int32_t>(sent[0]), 35);
    EXPECT_EQ(sent[1].m_iCode, Command::eSetSpecialOption);
    EXPECT_EQ(PayloadAs<std::int32_t>(sent[1]), '1');
    EXPECT_EQ(sent[2].m_iCode, Command::eSetCalibrationData);
    EXPECT_TRUE(SameCalibration(PayloadAs<SCalibrationData>(sent[2]), calibration));
}

// A file is adopted whole or not at all. The link first holds a good calibration, and the damaged
// files carry volume 99 and the high-pressure bits '8', so taking over even the first 8 bytes
// would show.
TEST_F(AMCalibrationTest, ADamagedFileIsNotAdopted)
{
    Hold("1234");
    SCalibrationData implausible = GoodCalibration();
    implausible.m_lPressureOffset = 0;
    SCalibrationData notANumber = GoodCalibration();
    notANumber.m_flPressureScale = std::numeric_limits<float>::quiet_NaN();
    // 92 good bytes. The short case cuts off just the last one; the final check adds one instead
    // and is accepted.
    const std::string whole = FileBytes(99, '8', GoodCalibration());
    const struct {
        const char* m_szName;
        // Only tells whether a file is written; its bytes come from the next field. The missing
        // case has to stay first, because later rows leave a DMG file behind and nothing deletes
        // it.
        const char* m_szContent;  // null: no file
        std::string m_szBytes;
    } cases[] = {
        {"missing", nullptr, ""},
        {"empty", "", ""},
        {"91 bytes", "", whole.substr(0, 91)},
        {"implausible", "", FileBytes(99, '8', implausible)},
        {"scale not a number", "", FileBytes(99, '8', notANumber)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        if (c.m_szContent) m_sandbox.WriteFile(cszDirectory + std::string("DMG"), c.m_szBytes);
        EXPECT_FALSE(m_unit.ReadCalibrationFile("DMG"));
        EXPECT_EQ(m_unit.GetSerialNumber(false), "DMG") << "the serial is taken all the same";
        EXPECT_EQ(m_unit.GetChamberVolume(), 10);
        EXPECT_FALSE(m_unit.IsHighPressure());
        EXPECT_TRUE(SameCalibration(m_unit.GetCalibrationData(), GoodCalibration()));
        EXPECT_TRUE(Messages().empty());
    }
    m_sandbox.WriteFile(cszDirectory + std::string("DMG"), whole + "x");
    EXPECT_TRUE(m_unit.ReadCalibrationFile("DMG")) << "what follows the 92 bytes is not read";
    EXPECT_EQ(m_unit.GetChamberVolume(), 99);
}

// A serial number of blanks gives no file name, so reading and writing are refused before the disk
// is touched.
TEST_F(AMCalibrationTest, ABlankSerialNumberNamesNoFile)
{
    EXPECT_FALSE(m_unit.ReadCalibrationFile("   "));
    m_unit.SetSerialNumber("");
    EXPECT_FALSE(m_unit.WriteCalibrationFile());
    EXPECT_FALSE(Exists(m_sandbox.Real("/var/opt/lib/8537"))) << "the directory is not even made";
    // The single message comes from SetSerialNumber: an empty serial goes to the unit as four
    // blanks and a null. The length 5 is given so that the null is part of the comparison.
    const std::vector<SPipeMessage> sent = Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_szPayload, std::string("    \0", 5));
}

// Slashes and dots of these serials turn into underscores in the file name, so none can name a
// subdirectory or the parent: ".." is filed as "__". Writing also works although no calibration
// has been set.
TEST_F(AMCalibrationTest, ASerialNumberIsOnePlainFileNameOfTheDirectory)
{
    const struct {
        const char* m_szSerial;
        const char* m_szFile;
    } cases[] = {{"a/b", "a_b"}, {"..", "__"}, {"/", "_"}};
    for (const auto& c : cases) {
        m_unit.SetSerialNumber(c.m_szSerial);
        EXPECT_TRUE(m_unit.WriteCalibrationFile()) << c.m_szSerial;
        EXPECT_EQ(File(c.m_szFile).size(), 92u) << c.m_szSerial;
    }
}

// A change of serial number files the held calibration under the new name at once. Later changes
// go to the new file, and the old one stays as it was.
TEST_F(AMCalibrationTest, ANewSerialNumberGetsItsOwnFile)
{
    Hold("OLD1");
    const std::string old = File("OLD1");
    m_unit.SetSerialNumber("NEW2");
    EXPECT_EQ(File("NEW2"), old);
    m_unit.SetChamberVolume(100);
    EXPECT_EQ(File("NEW2"), FileBytes(100, '0', GoodCalibration()));
    EXPECT_EQ(File("OLD1"), old);
}

// A new file is first made under a partial name and then takes the place of the old one, so a
// failure must leave the old contents intact. The first half blocks the partial name, the second
// the final one.
TEST_F(AMCalibrationTest, AFailedWriteLeavesTheOldFile)
{
    Hold("AB12");
    const std::string old = File("AB12");
    // A directory of this name keeps the partial file from being opened, whatever rights the user
    // running the test has.
    ASSERT_EQ(::mkdir(FilePath("AB12.partial-1").c_str(), 0700), 0);
    m_unit.SetChamberVolume(99);
    EXPECT_FALSE(m_unit.WriteCalibrationFile());
    EXPECT_EQ(File("AB12"), old);
    EXPECT_EQ(Block().m_iChamberVolume, 99) << "the block's copy is made in any case";
    // One message from SetChamberVolume; WriteCalibrationFile itself sends nothing.
    EXPECT_EQ(Messages().size(), 1u) << "the unit still gets the change";

    // A directory where the file itself must go.
    ASSERT_EQ(::mkdir(FilePath("CD34").c_str(), 0700), 0);
    // Here the partial file can be written but cannot replace a directory, so it has to be removed
    // again.
    m_unit.SetSerialNumber("CD34");
    EXPECT_FALSE(m_unit.WriteCalibrationFile());
    EXPECT_FALSE(Exists(FilePath("CD34.partial-1"))) << "no partial file is left";
}

// Zeroing takes the present raw reading as the new offset. Readings under 2000 count as a
// transducer that does not work and change nothing; 2000 itself is accepted.
TEST_F(AMCalibrationTest, ZeroNeedsAWorkingTransducer)
{
    Hold("Z1");
    Block().m_lRawPressure = 1999;
    EXPECT_FALSE(m_unit.ZeroPressureGauge(true));
    EXPECT_EQ(m_unit.GetPressureOffset(), 636000);
    EXPECT_TRUE(Messages().empty());

    Block().m_lRawPressure = 2000;
    EXPECT_TRUE(m_unit.ZeroPressureGauge(true));
    EXPECT_EQ(m_unit.GetPressureOffset(), 2000);
    // The clock keeps running after it was set, so the time is checked against a window of a
    // minute and not for equality.
    EXPECT_GE(m_unit.GetPressureOffsetTime(), ctNow);
    EXPECT_LT(m_unit.GetPressureOffsetTime(), ctNow + 60);
    std::vector<SPipeMessage> sent = Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_iCode, Command::eZeroPressureGauge);
    EXPECT_EQ(PayloadAs<std::int32_t>(sent[0]), 2000);
    // 2000 is 0x07D0, which is D0 07 00 00 with the low byte first, at the place of the pressure
    // offset in the file.
    EXPECT_EQ(File("Z1").substr(8, 4), std::string("\xD0\x07\0\0", 4));

    Block().m_lRawPressure = 3000;
    EXPECT_TRUE(m_unit.ZeroPressureGauge(false));
    EXPECT_EQ(m_unit.GetPressureOffset(), 3000);
    EXPECT_TRUE(Messages().empty()) << "filed, not sent";
}

// The scale is the given pressure divided by the counts above the offset. It must lie within 20
// percent of the nominal 2.56e-6, from 2.048e-6 to 3.072e-6 with both ends included. The nextafter
// rows are the closest floats outside the band.
TEST_F(AMCalibrationTest, ThePressureScaleMustLieInItsBand)
{
    Hold("P1");
    const float nominal = 2.56e-6f;
    Block().m_lRawPressure = 636000 + 1;  // one count above the offset: the scale is the pressure
    const struct {
        float m_flPsig;
        bool m_fAccepted;
    } cases[] = {
        {0.8f * nominal, true},
        {1.2f * nominal, true},
        {std::nextafter(0.8f * nominal, 0.0f), false},
        {std::nextafter(1.2f * nominal, 1.0f), false},
        {-nominal, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_flPsig);
        // Read again for each row, because accepted rows move the scale and a refused one must
        // keep whatever its predecessor left.
        const float before = m_unit.GetPressureScale();
        EXPECT_EQ(m_unit.CalibratePressure(c.m_flPsig), c.m_fAccepted);
        const std::vector<SPipeMessage> sent = Messages();
        if (c.m_fAccepted) {
            EXPECT_EQ(m_unit.GetPressureScale(), c.m_flPsig);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].m_iCode, Command::eCalibratePressure);
            EXPECT_EQ(PayloadAs<float>(sent[0]), c.m_flPsig);
        } else {
            EXPECT_EQ(m_unit.GetPressureScale(), before);
            EXPECT_TRUE(sent.empty());
        }
    }
    Block().m_lRawPressure = 636000;  // no counts: an infinite scale
    EXPECT_FALSE(m_unit.CalibratePressure(1.0f));

    // High pressure: the band moves with the nominal scale.
    m_unit.SetHighPressure(true);
    // Drops what SetHighPressure has sent. The counts go back to one above the offset, so the
    // pressure given is again the scale itself.
    Messages();
    Block().m_lRawPressure = 636001;
    EXPECT_FALSE(m_unit.CalibratePressure(nominal));
    EXPECT_TRUE(m_unit.CalibratePressure(3.2e-5f));
}

// The offset is the raw reading less the counts that belong to the true temperature. 25 degrees
// are 66507 counts, so 1493680 - 66507 = 1427173.
TEST_F(AMCalibrationTest, TheTemperatureOffsetFollowsTheTrueTemperature)
{
    Hold("T1");
    EXPECT_TRUE(m_unit.CalibrateTemperature(25.0f));
    EXPECT_EQ(m_unit.GetCalibrationData().m_lTemperatureOffset, 1427173);
    EXPECT_GE(m_unit.GetTemperatureOffsetTime(), ctNow);
    std::vector<SPipeMessage> sent = Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_iCode, Command::eCalibrateTemperature);
    EXPECT_EQ(PayloadAs<std::int32_t>(sent[0]), 1427173);
    const std::string filed = File("T1");

    // No conversion of these gives an offset a plausible record can hold.
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e9f, 561.5f, 600.0f};
    // At about 2660 counts per degree, 561.5 degrees come to slightly more than the raw 1493680,
    // which would make the offset negative; 600 goes further below zero. -1e9 and 1e30 lead far
    // outside 32 bits. A refusal must leave record, pipe and file alone.
    for (float celsius : refused) {
        EXPECT_FALSE(m_unit.CalibrateTemperature(celsius)) << celsius;
        EXPECT_EQ(m_unit.GetCalibrationData().m_lTemperatureOffset, 1427173) << celsius;
        EXPECT_TRUE(Messages().empty()) << celsius;
        EXPECT_EQ(File("T1"), filed) << celsius;
    }
    // A negative temperature adds counts: one degree below zero puts about 2660 on top of the
    // largest 32-bit value.
    Block().m_lRawTemperature = INT32_MAX;
    EXPECT_FALSE(m_unit.CalibrateTemperature(-1.0f)) << "the offset would not fit 32 bits";
}

// Inserts are numbered 0 to 2. Setting both volumes stamps them with one common time and sends
// them in one message together with the insert.
TEST_F(AMCalibrationTest, VolumesOfTheThreeInserts)
{
    Hold("V1");
    m_unit.SetVolumeCalibration(1, 3.25f, 4.5f);
    EXPECT_EQ(m_unit.GetCellVolume(1), 3.25f);
    EXPECT_EQ(m_unit.GetExpansionVolume(1), 4.5f);
    EXPECT_GE(m_unit.GetCellVolumeTime(1), ctNow);
    EXPECT_EQ(m_unit.GetExpansionVolumeTime(1), m_unit.GetCellVolumeTime(1));
    std::vector<SPipeMessage> sent = Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_iCode, Command::eSetVolumeCalibration);
    const SVolumeCalibration volumes = PayloadAs<SVolumeCalibration>(sent[0]);
    EXPECT_EQ(volumes.m_iInsert, 1);
    EXPECT_EQ(volumes.m_flCellVolume, 3.25f);
    EXPECT_EQ(volumes.m_flExpansionVolume, 4.5f);

    const std::string filed = File("V1");
    const SCalibrationData held = m_unit.GetCalibrationData();
    // 3 is the first number past the end. The setter ignores such a number, and the getters answer
    // 0 instead of reading outside the arrays.
    for (int insert : {3, -1, 1000}) {
        m_unit.SetVolumeCalibration(insert, 1.0f, 1.0f);
        EXPECT_TRUE(SameCalibration(m_unit.GetCalibrationData(), held)) << insert;
        EXPECT_TRUE(Messages().empty()) << insert;
        EXPECT_EQ(m_unit.GetCellVolume(insert), 0.0f) << insert;
        EXPECT_EQ(m_unit.GetExpansionVolume(insert), 0.0f) << insert;
        EXPECT_EQ(m_unit.GetCellVolumeTime(insert), 0) << insert;
        EXPECT_EQ(m_unit.GetExpansionVolumeTime(insert), 0) << insert;
    }
    EXPECT_EQ(File("V1"), filed);
}

// Setting a record and resetting part of one both send the complete record, so the unit never has
// to merge. A refused record is neither held nor sent.
TEST_F(AMCalibrationTest, SetAndResetSendTheWholeRecord)
{
    Hold("R1");
    SCalibrationData implausible = GoodCalibration();
    implausible.m_lTemperatureOffsetTime = -1;
    EXPECT_FALSE(m_unit.SetCalibrationData(implausible));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(SameCalibration(m_unit.GetCalibrationData(), GoodCalibration()));

    // Puts back the nominal offset and scale and clears both times to 0. The comparison of the
    // full record shows that temperature and volumes are kept.
    m_unit.ResetPressureCalibration();
    SCalibrationData expected = GoodCalibration();
    expected.m_lPressureOffset = 635813;
    expected.m_lPressureOffsetTime = 0;
    expected.m_flPressureScale = 2.56e-6f;
    expected.m_lPressureScaleTime = 0;
    EXPECT_TRUE(SameCalibration(m_unit.GetCalibrationData(), expected));
    m_unit.ResetTemperatureCalibration();
    expected.m_lTemperatureOffset = 1427188;
    expected.m_lTemperatureOffsetTime = 0;
    EXPECT_TRUE(SameCalibration(m_unit.GetCalibrationData(), expected));
    const std::vector<SPipeMessage> sent = Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].m_iCode, Command::eSetCalibrationData);
    EXPECT_TRUE(SameCalibration(PayloadAs<SCalibrationData>(sent[1]), expected));
    // Each reset updates the file and the status block too, so all copies agree with what the link
    // holds.
    EXPECT_EQ(File("R1"), FileBytes(10, '0', expected));
    EXPECT_TRUE(SameCalibration(Block().m_sCalibration, expected));
}

// With the chain process serving a simulated unit.
class AMCalibrationChainTest : public SandboxTest {
protected:
    // The order of these members matters: the unit uses the blocks and the pipe, and the server,
    // declared last, is destroyed before everything it serves.
    SChainLine m_line{{SimUnitConfig(10, "1234")}};
    CSimulatedChain& m_sim = m_line.m_sim;
    CSharedRecords<SAMStatus> m_blocks{1};
    CModulePipe m_pipe;
    CAMControl m_unit{0, m_pipe.Write(), m_blocks[0]};
    // Empty until StartServer, which gives a test time to change the simulated unit's memory
    // before the chain process reads it.
    std::unique_ptr<CServedUnits> m_pServer;

    void SetUp() override
    {
        ASSERT_TRUE(m_line.IsReady()) << m_sim.Error();
        NPlatform::SetWallClock(ctNow);
    }
    void StartServer()
    {
        m_pServer = std::make_unique<CServedUnits>(m_blocks, std::vector<const CModulePipe*>{&m_pipe});
        ASSERT_TRUE(m_unit.IsPresent());
    }
    // Commands pass through the pipe and the chain process before the unit has them, so its memory
    // is polled instead of being read once.
    bool UnitShows(const std::function<bool(const SSimCalibration&)>& condition)
    {
        return WaitUntil([&] { return condition(m_sim.Memory(0).m_sCalibration); });
    }
};

// Follows each kind of change into the simulated unit's memory. The pressure scale is calibrated
// before the gauge is zeroed, because zeroing makes the offset equal to the steady reading and
// leaves no counts to divide by.
TEST_F(AMCalibrationChainTest, EveryChangeReachesTheUnit)
{
    StartServer();
    SCalibrationData c = GoodCalibration();
    // Lower than usual so that the ambient reading lies well above it: 636100 - 600000 = 36100
    // counts, which at 2.6e-6 is about 0.094 psig.
    c.m_lPressureOffset = 600000;
    ASSERT_TRUE(m_unit.SetCalibrationData(c));
    EXPECT_TRUE(UnitShows([](const SSimCalibration& u) {
        return u.m_lPressureOffset == 600000 && u.m_flPressureScale == 2.55e-6f && u.m_lTemperatureOffset == 1427000 &&
               u.m_aflCellVolume[2] == 12.0f && u.m_alExpansionVolumeTime[1] == 1600000021;
    })) << "SCD";

    // The ambient reading stands still: 36100 counts above the offset.
    const std::int32_t raw = m_blocks[0].m_lRawPressure;
    ASSERT_TRUE(m_unit.CalibratePressure(static_cast<float>(raw - 600000) * 2.6e-6f));
    // The scale has been through a multiplication and a division in float, so it is compared with
    // a small tolerance.
    EXPECT_TRUE(UnitShows([](const SSimCalibration& u) { return std::fabs(u.m_flPressureScale - 2.6e-6f) < 1e-10f; }))
        << "CPS";
    ASSERT_TRUE(m_unit.ZeroPressureGauge(true));
    EXPECT_TRUE(UnitShows([raw](const SSimCalibration& u) {
        return u.m_lPressureOffset == raw && u.m_lPressureOffsetTime >= ctNow;
    })) << "CPR";
    const std::int32_t rawTemperature = m_blocks[0].m_lRawTemperature;
    ASSERT_TRUE(m_unit.CalibrateTemperature(25.0f));
    EXPECT_TRUE(UnitShows([rawTemperature](const SSimCalibration& u) {
        return u.m_lTemperatureOffset == rawTemperature - 66507;
    })) << "CTP";
    m_unit.SetVolumeCalibration(2, 1.5f, 2.5f);
    EXPECT_TRUE(UnitShows([](const SSimCalibration& u) {
        return u.m_aflCellVolume[2] == 1.5f && u.m_aflExpansionVolume[2] == 2.5f && u.m_alCellVolumeTime[2] >= ctNow;
    })) << "CVL";
    m_unit.ResetPressureCalibration();
    m_unit.ResetTemperatureCalibration();
    EXPECT_TRUE(UnitShows([](const SSimCalibration& u) {
        return u.m_lPressureOffset == 635813 && u.m_flPressureScale == 2.56e-6f && u.m_lTemperatureOffset == 1427188 &&
               u.m_aflCellVolume[2] == 1.5f;
    })) << "resets";
}

// The link takes over serial number, calibration, chamber volume and option bits from the unit and
// files them. Each value set here differs from what a link starts with, so a match must come from
// the unit.
TEST_F(AMCalibrationChainTest, TheUnitsOwnCopyIsAdoptedAndFiled)
{
    SSimNonVolatile memory = m_sim.Memory(0);
    memory.m_sCalibration.m_lPressureOffset = 640123;
    memory.m_iChamberVolume = 35;
    memory.m_iSpecialBits = '8';
    m_sim.SetMemory(0, memory);
    // Started after SetMemory, so that the process finds the changed memory from its first reading
    // on.
    StartServer();
    EXPECT_TRUE(m_unit.LoadAMCalibration());
    EXPECT_EQ(m_unit.GetSerialNumber(false), "1234");
    EXPECT_EQ(m_unit.GetPressureOffset(), 640123);
    EXPECT_EQ(m_unit.GetChamberVolume(), 35);
    EXPECT_TRUE(m_unit.IsHighPressure());
    EXPECT_EQ(m_sandbox.ReadFile(cszDirectory + std::string("1234")).size(), 92u);
    EXPECT_EQ(m_pipe.Pending(), 0) << "nothing is sent to the unit";
}

// A temperature offset of 0 makes the copy implausible, and then nothing is taken over, not even
// the serial number. Reading a damaged file differs in this: there the serial is kept.
TEST_F(AMCalibrationChainTest, AnImplausibleCopyOfTheUnitIsNotAdopted)
{
    SSimNonVolatile memory = m_sim.Memory(0);
    memory.m_sCalibration.m_lTemperatureOffset = 0;
    m_sim.SetMemory(0, memory);
    StartServer();
    EXPECT_FALSE(m_unit.LoadAMCalibration());
    EXPECT_EQ(m_unit.GetSerialNumber(false), "");
    EXPECT_EQ(m_unit.GetPressureOffset(), 0);
    EXPECT_FALSE(Exists(m_sandbox.Real(cszDirectory + std::string("1234"))));
}

}  // namespace
