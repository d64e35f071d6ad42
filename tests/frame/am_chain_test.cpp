/*
 * Checks the text protocol between a chain object and its units: which frames the set calls send,
 * and how the get calls parse replies that are good, cut short, late or absent. In a fixture test
 * a reply is filed under the exact request frame, the get is called, and both its result and the
 * caller's output variables are compared. Set calls are checked the other way round, by reading
 * back the bytes that reached the scripted line and clearing them for the next call. The reply
 * table is shared with the line's responder, so each access to it holds the mutex.
 */
#include "frame/am_chain.h"

#include "data/am_app.h"
#include "frame/am_ipc.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "platform/platform.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

using namespace std::chrono_literals;

// A chain whose units answer from a table of request frame -> reply; unknown frames and sets
// get no answer.
class AMChainTest : public SandboxTest {
protected:
    // Members are built in this order and destroyed in reverse: the line exists before the port is
    // opened, the port before m_msc takes it, and m_msc before m_chain takes that.
    CScriptedLine m_line;
    CIOSerial m_port{"/dev/ttyAM1"};
    CMSC1211 m_msc{m_port, g_ab8537AMApp, cuiAMAppLength};
    CAMChain m_chain{m_msc, 0};
    std::mutex m_mutex;
    std::map<std::string, std::string> m_replies;

    void SetUp() override
    {
        ASSERT_TRUE(m_port.IsOpen());
        // The key is the whole request with its address digit and closing ';', such as "2GTP;", so
        // the same letters sent to another unit find no entry.
        m_line.AnswerFrames([this](const std::string& frame) {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_replies.find(frame);
            return it == m_replies.end() ? std::string() : it->second;
        });
    }
    // Filing an empty reply has the same effect as having no entry, which is how tests silence a
    // unit again after it has answered.
    void Answer(const std::string& frame, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[frame] = reply;
    }
    // What a set sent, once it has arrived.
    std::string Sent(const std::string& expectedEnd = ";")
    {
        // A failed wait is recorded but does not end the helper, so the caller's comparison still
        // shows what did arrive. Clearing afterwards keeps one call's frame out of the next
        // result.
        EXPECT_TRUE(m_line.WaitFor(expectedEnd));
        std::string s = m_line.Received();
        m_line.ClearReceived();
        return s;
    }
};

// The record starts with 7 and 'x', which no reply here yields, so the rows show what a failed get
// touches. A missing or foreign reply leaves both alone. A reply with the right letters but no
// number keeps the volume, yet already sets the special bits to '0'. In the nine-digit row the cut
// after 8 characters also loses the ",1", hence '0' there too.
TEST_F(AMChainTest, ConfigurationReplies)
{
    struct SCase {
        const char* m_szReply;  // nullptr: no reply at all
        bool m_fResult;
        int m_iVolume;
        int m_iSpecial;
    } const cases[] = {
        {"0GCF100,1;", true, 100, '1'},
        {"0GCF100;", true, 100, '0'},
        {"0GCF100,;", true, 100, '0'},
        {"0GCF;", false, 7, '0'},
        {"0GCFabc;", false, 7, '0'},
        {"0GCF123456789,1;", true, 12345678, '0'},  // only 8 characters are taken
        {"3GCF35,8;", true, 35, '8'},                // another unit's address is accepted
        {"0GTS I;", false, 7, 'x'},                  // not the command's letters
        {nullptr, false, 7, 'x'},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szReply ? c.m_szReply : "no reply");
        Answer("0GCF;", c.m_szReply ? c.m_szReply : "");
        SConfiguration config{7, 'x'};
        EXPECT_EQ(m_chain.GetConfiguration(0, config), c.m_fResult);
        EXPECT_EQ(config.m_iChamberVolume, c.m_iVolume);
        EXPECT_EQ(config.m_iSpecialBits, c.m_iSpecial);
    }
}

// Both gets follow the same number rules, so one table serves them. Text that is no number still
// counts as an answer and gives 0, and trailing letters are ignored. Ten characters are accepted,
// sign included; the eleven of "12345678901" make the get fail and leave the caller's 99 in place.
TEST_F(AMChainTest, PressureAndTemperatureReplies)
{
    struct SCase {
        const char* m_szValue;  // nullptr: no reply at all
        bool m_fResult;
        long m_lRaw;
    } const cases[] = {
        {"635813", true, 635813},
        {"  -45", true, -45},
        {"+77xyz", true, 77},
        {"abc", true, 0},
        {"", true, 0},
        {"1234567890", true, 1234567890},
        {"-123456789", true, -123456789},
        {"12345678901", false, 99},
        {nullptr, false, 99},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szValue ? c.m_szValue : "no reply");
        Answer("2GTP;", c.m_szValue ? std::string("2GTP") + c.m_szValue + ";" : "");
        Answer("2GTT;", c.m_szValue ? std::string("2GTT") + c.m_szValue + ";" : "");
        long pressure = 99;
        long temperature = 99;
        EXPECT_EQ(m_chain.GetPressure(2, pressure), c.m_fResult);
        EXPECT_EQ(pressure, c.m_lRaw);
        EXPECT_EQ(m_chain.GetTemperature(2, temperature), c.m_fResult);
        EXPECT_EQ(temperature, c.m_lRaw);
    }
}

// The digit is a bit mask with the first valve lowest: '5' is 1 + 4, so valves 0 and 2 are open,
// and 'A' is 2 + 8, so valves 1 and 3 are.
TEST_F(AMChainTest, ValveReplies)
{
    struct SCase {
        const char* m_szReply;
        bool m_fResult;
        int m_aiValves[4];
    } const cases[] = {
        {"0GTV5;", true, {1, 0, 1, 0}},
        {"0GTVA;", true, {0, 1, 0, 1}},
        {"0GTVf;", true, {1, 1, 1, 1}},
        {"0GTV0;", true, {0, 0, 0, 0}},
        {"0GTVG;", true, {1, 0, 0, 1}},  // not a hexadecimal digit: unchanged
        {"0GTV;", true, {1, 0, 0, 1}},
        {"", false, {1, 0, 0, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szReply);
        Answer("0GTV;", c.m_szReply);
        // Open, closed, closed, open would be the digit '9', which no row sends, so finding this
        // pattern afterwards proves that the outputs were not written. Note that the get can
        // succeed without writing them.
        EValveState v[4] = {eValveOpen, eValveClosed, eValveClosed, eValveOpen};
        EXPECT_EQ(m_chain.GetValves(0, v[0], v[1], v[2], v[3]), c.m_fResult);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.m_aiValves[i]) << "valve " << i;
    }
}

// The rows depend on their order, because the model text lives in m_chain and carries over from
// one query to the next: silence keeps "8210" from the row before, while a reply without the QRY
// letters empties it. The model is also taken from replies that fail on address or version, so a
// filled model does not mean that the query succeeded.
TEST_F(AMChainTest, QueryNamesTheModelAndWantsThisUnitsCurrentApplication)
{
    struct SCase {
        int m_iUnit;
        const char* m_szReply;
        bool m_fResult;
        bool m_fNoReply;
        const char* m_szModel;
    } const cases[] = {
        {0, "0QRY8537,0.9;", true, false, "8537"},
        {3, "3QRY8537,0.9;", true, false, "8537"},
        {0, "1QRY8537,0.9;", false, false, "8537"},  // another unit's address
        {0, "0QRY8537,0.8;", false, false, "8537"},  // another version
        {0, "0QRY12;", false, false, "12"},
        {0, "0QRY8210,1.2;", false, false, "8210"},
        {0, "", false, true, "8210"},  // the model text of the last answer stays
        {0, "0XYZ;", false, false, ""},
        {0, "0123456789012345678901234567QRY8537;", false, false, ""},  // too far into the reply
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szReply);
        Answer(std::to_string(c.m_iUnit) + "QRY;", c.m_szReply);
        EXPECT_EQ(m_chain.Query(c.m_iUnit), c.m_fResult);
        EXPECT_EQ(m_chain.IsNoReply(), c.m_fNoReply);
        EXPECT_EQ(m_chain.GetModel(), c.m_szModel);
    }
}

TEST_F(AMChainTest, TextAndCharacterGets)
{
    Answer("1GSN;", "1GSN1234567;");
    // Five characters and the terminator: the size passed to the get does not count the
    // terminator, so the buffer must be one longer.
    char serial[6];
    EXPECT_TRUE(m_chain.GetSerialNumber(1, serial, 5));
    EXPECT_STREQ(serial, "12345");

    Answer("1GTS;", "1GTSA;");
    EStatus status = eStatusIdle;
    EXPECT_TRUE(m_chain.GetStatus(1, status));
    EXPECT_EQ(status, eStatusActive);
    Answer("1GTS;", "");
    EXPECT_FALSE(m_chain.GetStatus(1, status));
    // An unanswered status get does not keep the old value: the variable held eStatusActive before
    // this call and is 0 after it.
    EXPECT_EQ(status, 0);

    Answer("1GTL;", "1GTL1,2;");
    SLEDs leds;
    EXPECT_TRUE(m_chain.GetLEDs(1, leds));
    EXPECT_EQ(leds.m_ePower, eLEDOn);
    EXPECT_EQ(leds.m_eBusy, eLEDBlink);
}

TEST_F(AMChainTest, AShortCommandTakesTheTextAfterItsLetters)
{
    // The reply ends right after the letters: nothing may be read past it.
    Answer("0GT;", "0GT;");
    // Three characters plus the terminator. The "xxx" would still be there if the get reported
    // success without writing an empty text.
    char value[4] = "xxx";
    EXPECT_TRUE(m_chain.SendGet(0, "GT", value, 3));
    EXPECT_STREQ(value, "");
    Answer("0GT;", "0GTAB;");
    EXPECT_TRUE(m_chain.SendGet(0, "GT", value, 3));
    EXPECT_STREQ(value, "AB");
}

TEST_F(AMChainTest, ALateReplyToAnEarlierRequestIsPassedOver)
{
    // The pressure get's reply came after its time-out and after the next request had left: the
    // next get reads it first, then its own.
    Answer("0GTT;", "0GTP654321;0GTT1427188;");
    long temperature = 0;
    EXPECT_TRUE(m_chain.GetTemperature(0, temperature));
    EXPECT_EQ(temperature, 1427188);
    // Two late ones, of another unit's requests too.
    Answer("0GSN;", "1GTS;0GTV5;0GSN1234;");
    // The old text differs from the expected serial number, so a get that stopped at one of the
    // two foreign replies could not pass by leaving the buffer alone.
    char serial[6] = "xxxxx";
    EXPECT_TRUE(m_chain.GetSerialNumber(0, serial, 5));
    EXPECT_STREQ(serial, "1234");
    // A reply gone wrong is no late one: the get fails on it, whatever follows.
    Answer("0GTL;", "0G#L1,0;0GTL1,1;");
    SLEDs leds;
    EXPECT_FALSE(m_chain.GetLEDs(0, leds));
    // Late ones only: the get fails within its time-out.
    Answer("0GTS;", "0GTV5;0GTL1,0;");
    EStatus status = eStatusIdle;
    // Both frames are complete but neither carries the GTS letters, so only the time-out can end
    // this get. The five seconds are a generous ceiling on it, not its value.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_chain.GetStatus(0, status));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The ';' is the 301st character and never gets into the buffer, yet the get succeeds: the letters
// match and the first five digits are there to copy.
TEST_F(AMChainTest, ALongReplyIsCutWithinItsBuffer)
{
    // 300 characters before the frame end: the read stops at its 256-byte buffer.
    Answer("0GSN;", "0GSN" + std::string(296, '7') + ";");
    char serial[6] = "xxxxx";
    EXPECT_TRUE(m_chain.GetSerialNumber(0, serial, 5));
    EXPECT_STREQ(serial, "77777");
}

// The exchanged values all differ, so two swapped fields would show. 12.3456789 and 99.99999 have
// more digits than the frame carries, which makes the rounding visible, and the 42 marks a word
// that must not travel.
SCalibrationData SampleCalibration()
{
    SCalibrationData c;
    c.m_lPressureOffset = 635813;
    c.m_lPressureOffsetTime = 1600000000;
    c.m_flPressureScale = 2.56e-6f;
    c.m_lPressureScaleTime = 1600000001;
    c.m_lTemperatureOffset = 1427188;
    c.m_lTemperatureOffsetTime = -1;
    const float cell[3] = {12.3456789f, 35.5f, 150.0f};
    const float expansion[3] = {8.25f, 20.125f, 99.99999f};
    for (int i = 0; i < 3; ++i) {
        c.m_aflCellVolume[i] = cell[i];
        c.m_aflExpansionVolume[i] = expansion[i];
        c.m_alCellVolumeTime[i] = 1000 + i;
        c.m_alExpansionVolumeTime[i] = 2000 + i;
    }
    c.m_alFurther[0] = 42;
    return c;
}

// Six values come first, then four for each of the three cells: cell volume, expansion volume, and
// the times of both, giving 6 + 3 * 4 = 18. Floats are written with six significant digits, so
// 12.3456789 becomes 12.3457 and 99.99999 becomes 100.
const char* const cszSampleCalibration =
    "635813,1600000000,2.56e-06,1600000001,1427188,-1,12.3457,8.25,1000,2000,35.5,20.125,1001,2001,"
    "150,100,1002,2002";

TEST_F(AMChainTest, CalibrationDataTravelsAsEighteenValues)
{
    m_chain.SetCalibrationData(4, SampleCalibration());
    EXPECT_EQ(Sent(), std::string("4SCD") + cszSampleCalibration + ";");

    Answer("4GCD;", std::string("4GCD") + cszSampleCalibration + ";");
    SCalibrationData got;
    ASSERT_TRUE(m_chain.GetCalibrationData(4, got));
    EXPECT_EQ(got.m_lPressureOffset, 635813);
    EXPECT_EQ(got.m_lTemperatureOffsetTime, -1);
    EXPECT_FLOAT_EQ(got.m_flPressureScale, 2.56e-6f);
    EXPECT_FLOAT_EQ(got.m_aflCellVolume[0], 12.3457f);
    EXPECT_FLOAT_EQ(got.m_aflExpansionVolume[2], 100.0f);
    EXPECT_EQ(got.m_alCellVolumeTime[2], 1002);
    EXPECT_EQ(got.m_alExpansionVolumeTime[1], 2001);
    EXPECT_EQ(got.m_alFurther[0], 0) << "the further words are not exchanged";
}

// All eighteen values are needed for success, but those read before the gap are stored all the
// same. In the second row reading stops at the 'x' in seventeenth place, and the offset is 5
// although the get fails, so a caller must not use the record after a failure.
TEST_F(AMChainTest, PartialCalibrationRepliesFail)
{
    struct SCase {
        const char* m_szValue;
        std::int32_t m_lPressureOffset;  // what the record holds afterwards
    } const cases[] = {
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", 1},  // 17 values
        {"5,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,x,18", 5},
        {"", 0},
        {"010,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", 8},  // %li reads a leading 0 as octal
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.m_szValue);
        Answer("0GCD;", std::string("0GCD") + c.m_szValue + ";");
        SCalibrationData got;
        EXPECT_FALSE(m_chain.GetCalibrationData(0, got));
        EXPECT_EQ(got.m_lPressureOffset, c.m_lPressureOffset);
    }
}

TEST_F(AMChainTest, SetRequestFrames)
{
    // Valves 0 and 2 are open, which makes 1 + 4 = 5.
    m_chain.SetValves(2, eValveOpen, eValveClosed, eValveOpen, eValveClosed);
    EXPECT_EQ(Sent(), "2STV5;");

    // The special bits are held and sent as a character, so the number 0 has to become '0' before
    // it goes into the text, whereas the '9' further down passes unchanged.
    SConfiguration config{100, 0};
    m_chain.SetConfiguration(1, config);
    EXPECT_EQ(Sent(), "1SCF100,0;");
    EXPECT_EQ(config.m_iSpecialBits, '0') << "the caller's record is mended too";
    config.m_iSpecialBits = '9';
    m_chain.SetConfiguration(1, config);
    EXPECT_EQ(Sent(), "1SCF100,9;");

    SLEDs leds{eLEDOn, eLEDBlink};
    m_chain.SetLEDs(0, leds);
    EXPECT_EQ(Sent(), "0STL1,2;");

    // Start valves 0 and 3 make the leading 1 + 8 = 9, and end valve 1 makes the closing 2. The
    // operation and its parameter stand between them.
    SOperation op;
    op.m_aeStartValves[0] = eValveOpen;
    op.m_aeStartValves[3] = eValveOpen;
    op.m_iOperation = '2';
    op.m_lParameter = 1234567;
    op.m_aeEndValves[1] = eValveOpen;
    m_chain.DoOperation(5, op);
    EXPECT_EQ(Sent(), "5DOP9,2,1234567,2;");

    m_chain.CancelOperation(0);
    EXPECT_EQ(Sent(), "0CAN;");
    m_chain.AveragePressures(0, true);
    EXPECT_EQ(Sent(), "0AVG1;");
    m_chain.AveragePressures(0, false);
    EXPECT_EQ(Sent(), "0AVG0;");
    // The arguments pair each volume with its time, but the frame carries both volumes first and
    // then both times. Volumes have five significant digits here, 12.34567 going out as 12.346,
    // one fewer than in the full calibration record.
    m_chain.SetVolumeCalibration(0, 2, 12.34567f, 1000, 8.5f, 2000);
    EXPECT_EQ(Sent(), "0CVL2,12.346,8.5,1000,2000;");

    m_chain.ResetChain();
    // The reset has neither an address nor a ';', so waiting for the default end would time out.
    EXPECT_EQ(Sent("&"), "&");
}

TEST_F(AMChainTest, CalibrationFramesCarryTheClock)
{
    // The stamps come from the clock during the calls, so they cannot be compared with a fixed
    // number. Readings of the same clock before and after bracket them.
    const long before = static_cast<long>(NPlatform::WallTime());
    m_chain.ZeroPressureGauge(0, 635813);
    m_chain.CalibratePressure(0, 2.5600049e-6f);
    m_chain.CalibrateTemperature(0, 1427173);
    ASSERT_TRUE(m_line.WaitFor("0CTP"));
    ASSERT_TRUE(m_line.WaitFor(";", 2000ms));
    const std::string sent = Sent("0CTP1427173,");
    const long after = static_cast<long>(NPlatform::WallTime());
    const char* const prefixes[] = {"0CPR635813,", "0CPS2.56e-06,", "0CTP1427173,"};
    // Walks through the frames in the order of the calls. The first prefix is 11 characters long,
    // so its stamp runs from position 11 to the next ';', and the following frame starts right
    // behind that.
    std::size_t at = 0;
    for (const char* prefix : prefixes) {
        SCOPED_TRACE(prefix);
        ASSERT_EQ(sent.compare(at, std::strlen(prefix), prefix), 0) << sent;
        at += std::strlen(prefix);
        const std::size_t end = sent.find(';', at);
        ASSERT_NE(end, std::string::npos) << sent;
        const long stamp = std::strtol(sent.substr(at, end - at).c_str(), nullptr, 10);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        at = end + 1;
    }
}

// A ';' inside the number would end the frame early and '&' is the chain's reset, so these are
// dropped, as are line ends. Commas and blanks stay. At most four characters are sent, and short
// numbers are not padded at this level.
TEST_F(AMChainTest, SerialNumbersCannotBreakAFrame)
{
    const struct {
        const char* m_szSerial;
        const char* m_szFrame;
    } cases[] = {
        {"1234", "3SSN1234;"}, {"12;4", "3SSN124;"}, {"1,23", "3SSN1,23;"},
        {"123456", "3SSN1234;"}, {"&;,\r", "3SSN,;"}, {"A-7.", "3SSNA-7.;"},
        {"12  ", "3SSN12  ;"}, {"1 2\n", "3SSN1 2;"}, {"AB\0Z", "3SSNAB;"},
    };
    for (const auto& c : cases) {
        m_chain.SetSerialNumber(3, c.m_szSerial);
        EXPECT_EQ(Sent(), c.m_szFrame) << c.m_szSerial;
    }
}

// The address and ';' add two characters: 254 letters would make 256 and are dropped whole rather
// than cut, while 253 make 255 and go out. Sending the longer one first means that any part of it
// would stand in front of the expected frame.
TEST_F(AMChainTest, AnOverlongCommandIsNotSent)
{
    m_chain.SendCommand(0, std::string(254, 'X').c_str());
    m_chain.SendCommand(0, std::string(253, 'Y').c_str());
    const std::string sent = Sent();
    EXPECT_EQ(sent, "0" + std::string(253, 'Y') + ";");
}

// Covers all sixteen masks in both directions, with the first valve as the lowest bit: 6 is 2 + 4,
// so v1 and v2 are open. The digits written are upper case.
TEST(AMChainValves, HexadecimalDigitRoundTrip)
{
    for (int value = 0; value < 16; ++value) {
        const EValveState v0 = (value & 1) ? eValveOpen : eValveClosed;
        const EValveState v1 = (value & 2) ? eValveOpen : eValveClosed;
        const EValveState v2 = (value & 4) ? eValveOpen : eValveClosed;
        const EValveState v3 = (value & 8) ? eValveOpen : eValveClosed;
        const char c = EValvesToChar(v0, v1, v2, v3);
        EXPECT_EQ(c, "0123456789ABCDEF"[value]);
        EValveState w[4] = {};
        ASSERT_TRUE(EValvesFromChar(c, w[0], w[1], w[2], w[3]));
        EXPECT_EQ(w[0], v0);
        EXPECT_EQ(w[1], v1);
        EXPECT_EQ(w[2], v2);
        EXPECT_EQ(w[3], v3);
    }
}

}  // namespace
