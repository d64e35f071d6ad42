/*
 * Pins how CDate and CTime read text, write it back, compare, subtract and set the system clock.
 * Well-formed text and a sensible value are separate questions: IsValid answers for the parse,
 * IsInRange for the calendar or the clock. The plain tests work on values alone. The
 * SystemClockTest cases move the sandbox's wall clock and look at the hwclock commands that the
 * sandbox records.
 */
#include "foundation/date_and_time.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The three numbers are compared for invalid text too, so a row also fixes what a failed parse
// leaves behind.
struct SDateParseCase {
    const char* m_szText;
    bool m_fValid;
    int m_iDay, m_iMonth, m_iYear;
};

// Fields read before the fault are kept: "17/1x/26" stops after month 1 and leaves year 0. A year
// outside 0 to 99 is stored but makes the date invalid, as 2026 and 100 show, and so does a sign,
// even where "+5" gives year 5.
const SDateParseCase s_aDateParseCases[] = {
    {"17/12/26", true, 17, 12, 26},
    {"1/2/3", true, 1, 2, 3},
    {" 1/ 2/ 3", true, 1, 2, 3},
    {"17/12/26 rest", true, 17, 12, 26},
    {"17/12/05", true, 17, 12, 5},
    {"17-12-26", false, 17, 12, 26},
    {"17/12", false, 17, 12, 0},
    {"17/12/", false, 17, 12, 0},
    {"17/12/ ", false, 17, 12, 0},
    {"1/1/2026", false, 1, 1, 2026},
    {"17/12/100", false, 17, 12, 100},
    {"17/12/-1", false, 17, 12, -1},
    {"17/12/+5", false, 17, 12, 5},
    {"17/1x/26", false, 17, 1, 0},
    {"", false, 0, 0, 0},
};

}  // namespace

TEST(Date, ParsesSlashSeparatedFieldsWithTwoDigitYear)
{
    for (const SDateParseCase& c : s_aDateParseCases) {
        SCOPED_TRACE(c.m_szText);
        const CDate d(c.m_szText);
        EXPECT_EQ(c.m_fValid, d.IsValid());
        EXPECT_EQ(c.m_iDay, d.Day());
        EXPECT_EQ(c.m_iMonth, d.Month());
        EXPECT_EQ(c.m_iYear, d.Year());
    }
}

// "3/" supplies a day alone, so a month of 12 or a year of 26 here would be left over from the
// first value.
TEST(Date, ParseResetsFieldsOfThePreviousValue)
{
    CDate d("17/12/26");
    d.SetValueString("3/");
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(3, d.Day());
    EXPECT_EQ(0, d.Month());
    EXPECT_EQ(0, d.Year());
}

TEST(Date, TextFormFillsEachFieldToTwoDigits)
{
    EXPECT_EQ("17/12/26", CDate("17/12/26").GetValueString());
    EXPECT_EQ("01/02/03", CDate("1/2/3").GetValueString());
    EXPECT_EQ("05/06/00", CDate("5/6/0").GetValueString());
}

// Each text must parse, even "32/1/26", since the range is judged apart from the form. Year 00 is
// 2000, which divides by 400 and so has a 29 February.
TEST(Date, RangeFollowsMonthLengthsAndGregorianLeapYears)
{
    const struct {
        const char* m_szText;
        bool m_fInRange;
    } cases[] = {
        {"29/02/24", true},  {"29/02/25", false}, {"28/02/25", true},  {"29/02/00", true},
        {"31/04/26", false}, {"30/04/26", true},  {"31/12/26", true},  {"31/11/26", false},
        {"0/1/26", false},   {"1/0/26", false},   {"1/13/26", false},  {"32/1/26", false},
        {"32/7/26", false},  {"31/7/26", true},   {"1/1/99", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szText);
        const CDate d(c.m_szText);
        ASSERT_TRUE(d.IsValid());
        EXPECT_EQ(c.m_fInRange, d.IsInRange());
    }
}

// "17/12/" is invalid and leaves year 0, yet it equals the valid "17/12/0": the three fields
// decide.
TEST(Date, EqualityIgnoresValidFlag)
{
    EXPECT_TRUE(CDate("1/2/3") == CDate("01/02/03"));
    EXPECT_TRUE(CDate("17/12/26") == CDate("17/12/26x"));
    EXPECT_FALSE(CDate("1/2/3") == CDate("1/2/4"));
    EXPECT_TRUE(CDate("17/12/") == CDate("17/12/0"));
}

// Missing parts count as 0, so even empty text is a valid 00:00:00. A wrong separator makes the
// time invalid but reading goes on, so "9.30" still gives minute 30. "24:00:00" is well formed,
// and its hour is left to IsInRange.
TEST(Time, ParsesOptionalMinuteAndSecond)
{
    const struct {
        const char* m_szText;
        bool m_fValid;
        int m_iHour, m_iMinute, m_iSecond;
    } cases[] = {
        {"9", true, 9, 0, 0},
        {"9:30", true, 9, 30, 0},
        {"09:05:07", true, 9, 5, 7},
        {"", true, 0, 0, 0},
        {"9:", true, 9, 0, 0},
        {"12:30:45 and more", true, 12, 30, 45},
        {"9.30", false, 9, 30, 0},
        {"12:3x", false, 12, 3, 0},
        {"12:30:xx", false, 12, 30, 0},
        {"ab", false, 0, 0, 0},
        {"24:00:00", true, 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szText);
        const CTime t(std::string(c.m_szText));
        EXPECT_EQ(c.m_fValid, t.IsValid());
        EXPECT_EQ(c.m_iHour, t.Hour());
        EXPECT_EQ(c.m_iMinute, t.Minute());
        EXPECT_EQ(c.m_iSecond, t.Second());
    }
}

// Taken as unsigned, -1 becomes a huge number, so the upper limit alone rejects negative fields.
TEST(Time, RangeComparesFieldsAsUnsigned)
{
    EXPECT_TRUE(CTime(23, 59, 59).IsInRange());
    EXPECT_TRUE(CTime(0, 0, 0).IsInRange());
    EXPECT_FALSE(CTime(24, 0, 0).IsInRange());
    EXPECT_FALSE(CTime(12, 60, 0).IsInRange());
    EXPECT_FALSE(CTime(12, 0, 60).IsInRange());
    EXPECT_FALSE(CTime(-1, 0, 0).IsInRange());
    EXPECT_FALSE(CTime(0, -1, 0).IsInRange());
}

TEST(Time, ElapsedTimeDropsMillisecondsAndKeepsHoursPast24)
{
    // 3725999 ms is 3725 whole seconds, 3600 + 2 * 60 + 5; the last 999 ms are cut, not rounded
    // up.
    const CTime t(CTimeInterval(3725999));
    EXPECT_EQ(1, t.Hour());
    EXPECT_EQ(2, t.Minute());
    EXPECT_EQ(5, t.Second());

    const CTime hundred(CTimeInterval(100u * 3600000u + 59999u));
    EXPECT_EQ("100:00:59", hundred.GetValueString(true, true));
    EXPECT_EQ("100:00:59", hundred.GetValueString(false, true));
    // 330000 ms is 330 s, or 5 min 30 s. Without zero filling the hour is padded with blanks to
    // three columns, which keeps it in line with "100:00:59".
    EXPECT_EQ("  0:05:30", CTime(CTimeInterval(330000)).GetValueString(false, true));
}

// The first argument chooses a zero-filled hour of two digits or a blank-padded one of three
// columns; the second adds the seconds.
TEST(Time, TextForms)
{
    const CTime t(9, 5, 7);
    EXPECT_EQ("09:05:07", t.GetValueString(true, true));
    EXPECT_EQ("09:05", t.GetValueString(true, false));
    EXPECT_EQ("  9:05:07", t.GetValueString(false, true));
    EXPECT_EQ("  9:05", t.GetValueString(false, false));
}

// A negative result is raised by 24 hours: 1:00 less 23:00 is -22 h, which becomes 2 h.
TEST(Time, DifferenceBorrowsAcrossMidnight)
{
    EXPECT_TRUE(CTime(23, 0, 0) - CTime(1, 0, 0) == CTime(22, 0, 0));
    EXPECT_TRUE(CTime(1, 0, 0) - CTime(23, 0, 0) == CTime(2, 0, 0));
    EXPECT_TRUE(CTime(10, 0, 5) - CTime(9, 59, 10) == CTime(0, 0, 55));
    EXPECT_TRUE(CTime(0, 0, 0) - CTime(0, 0, 1) == CTime(23, 59, 59));
}

TEST(DateTime, ConvertsLocalDateAndTimeToCalendarSeconds)
{
    // 17 December 2026 09:05:07 UTC (the tests run with TZ=UTC).
    EXPECT_EQ(static_cast<time_t>(1797498307),
              DateTimeToTimeT(CDate("17/12/26"), CTime(9, 5, 7)));
    // 946684800 is the start of 2000 in UTC, so a year of 0 counts from 2000 and not from 1900.
    EXPECT_EQ(static_cast<time_t>(946684800), DateTimeToTimeT(CDate("1/1/0"), CTime(0, 0, 0)));
}

class SystemClockTest : public SandboxTest {
protected:
    // Puts the sandbox's wall clock at the given calendar seconds.
    static void SetWall(time_t seconds)
    {
        // The offset goes to zero first so that WallTime gives the unshifted clock. Otherwise the
        // difference would be measured from a clock that an earlier call had already moved.
        NPlatform::Host::SetClockOffset(0);
        NPlatform::Host::SetClockOffset(static_cast<long>(seconds - NPlatform::WallTime()));
    }
};

TEST_F(SystemClockTest, DateAndTimeReadTheWallClock)
{
    // Half a minute remains before the minute changes, and the seconds are not compared, so a
    // clock that keeps running does not upset the check.
    SetWall(DateTimeToTimeT(CDate("29/2/24"), CTime(23, 58, 30)));
    const CDate d;
    const CTime t;
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ("29/02/24", d.GetValueString());
    EXPECT_TRUE(t.IsValid());
    EXPECT_EQ("23:58", t.GetValueString(true, false));
}

TEST_F(SystemClockTest, SettingDateKeepsTimeOfDayAndSettingTimeKeepsDate)
{
    SetWall(DateTimeToTimeT(CDate("15/6/26"), CTime(10, 20, 30)));
    // Cleared after the clock is set up, so that the two records counted below belong to the two
    // SetSystemTime calls.
    NPlatform::Host::ClearRecordedCommands();

    EXPECT_TRUE(CDate("17/12/26").SetSystemTime());
    const time_t afterDate = NPlatform::WallTime();
    const time_t expectedDate = DateTimeToTimeT(CDate("17/12/26"), CTime(10, 20, 30));
    EXPECT_GE(afterDate, expectedDate);
    // The clock runs on between the setting and the reading, hence the two seconds of room.
    EXPECT_LE(afterDate, expectedDate + 2);

    EXPECT_TRUE(CTime(8, 5, 0).SetSystemTime());
    const time_t afterTime = NPlatform::WallTime();
    const time_t expectedTime = DateTimeToTimeT(CDate("17/12/26"), CTime(8, 5, 0));
    EXPECT_GE(afterTime, expectedTime);
    EXPECT_LE(afterTime, expectedTime + 2);

    // Each setting makes the hardware clock follow.
    const auto records = NPlatform::Host::RecordedCommands();
    ASSERT_EQ(2u, records.size());
    for (const auto& r : records) {
        EXPECT_EQ((std::vector<std::string>{"/sbin/hwclock", "--systohc"}), r.m_aszArgv);
        EXPECT_FALSE(r.m_fHasInput);
    }
}

TEST_F(SystemClockTest, FailedHardwareClockIsReported)
{
    // The name given here has no path, though the recorded command is /sbin/hwclock. Status 1 must
    // turn both results false, and status 0 must make the setting succeed again.
    NPlatform::Host::SetCommandStatus("hwclock", 1);
    EXPECT_FALSE(CDate("17/12/26").SetSystemTime());
    EXPECT_FALSE(CTime(8, 5, 0).SetSystemTime());
    NPlatform::Host::SetCommandStatus("hwclock", 0);
    EXPECT_TRUE(CTime(8, 5, 0).SetSystemTime());
}
