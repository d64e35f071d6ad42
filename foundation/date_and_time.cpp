/*
 * Parses, prints, checks and sets dates and times of day. Text goes through ReadThreeFields, and
 * each SetValueString then judges the separators and the form; the fields are stored even when the
 * result is not valid, and IsInRange is a separate check on the numbers. Both SetSystemTime
 * methods take the current local time, overwrite their own half of it and hand it to SetTimeOfDay.
 */
#include "foundation/date_and_time.h"

#include "platform/platform.h"

#include <cctype>
#include <cstdio>
#include <locale>
#include <sstream>

namespace {

// Three integers with a separator character between them, read as a stream reads them: each
// read skips blanks, and a failed read leaves its field alone and stops the rest.
struct SThreeFields {
    int m_aiField[3] = {0, 0, 0};
    char m_acSeparator[2] = {0, 0};
    bool m_fStreamOk = false;
    std::string m_szLastField;  // the characters the third integer was read from
};

SThreeFields ReadThreeFields(const std::string& text)
{
    SThreeFields f;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (int i = 0; i < 3; ++i) {
        if (i > 0) in >> f.m_acSeparator[i - 1];
        std::streamoff start = -1;
        if (i == 2 && (in >> std::ws) && !in.eof()) start = in.tellg();
        // A failed read may still write to its target, so a local takes the value and the field
        // keeps its 0.
        int value = 0;
        if (in >> value) {
            f.m_aiField[i] = value;
            if (i == 2 && start >= 0) {
                // After a number that ends the text, tellg would fail and give -1, so the text's
                // length serves as the end.
                const std::streamoff end =
                    in.eof() ? static_cast<std::streamoff>(text.size())
                             : static_cast<std::streamoff>(in.tellg());
                f.m_szLastField = text.substr(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(end - start));
            }
        }
    }
    // Running out of text counts as good, which lets short times through: "7:30" gives 7, 30 and
    // 0, with the second separator still 0.
    f.m_fStreamOk = in.eof() || !in.fail();
    return f;
}

tm LocalNow()
{
    const time_t now = NPlatform::WallTime();
    tm t{};
    localtime_r(&now, &t);
    return t;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

CDate::CDate()
{
    SetToNow();
    m_fValid = true;
}

CDate::CDate(const std::string& text)
{
    SetValueString(text);
}

void CDate::SetToNow()
{
    const tm t = LocalNow();
    m_iDay = t.tm_mday;
    m_iMonth = t.tm_mon + 1;
    // tm_year counts from 1900: 126 becomes 26.
    m_iYear = t.tm_year - 100;
}

void CDate::SetValueString(const std::string& text)
{
    const SThreeFields f = ReadThreeFields(text);
    m_iDay = f.m_aiField[0];
    m_iMonth = f.m_aiField[1];
    m_iYear = f.m_aiField[2];
    // The year is the two-digit year: "2026" would otherwise set the clock to 4026, and an
    // empty year would quietly mean 2000.
    const std::string& year = f.m_szLastField;
    bool fTwoDigitYear = !year.empty() && year.size() <= 2;
    // The stream also accepts a sign, so "-5" would pass on length alone.
    for (char c : year) {
        if (!std::isdigit(static_cast<unsigned char>(c))) fTwoDigitYear = false;
    }
    m_fValid = f.m_fStreamOk && f.m_acSeparator[0] == '/' && f.m_acSeparator[1] == '/' &&
               fTwoDigitYear;
}

std::string CDate::GetValueString() const
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m_iDay, m_iMonth, m_iYear);
    return buf;
}

bool CDate::IsInRange() const
{
    if (m_iMonth < 1 || m_iMonth > 12 || m_iDay < 1) return false;
    int days = 31;
    // The year matters only for February: 29/02/24 is in range, 29/02/26 is not.
    if (m_iMonth == 4 || m_iMonth == 6 || m_iMonth == 9 || m_iMonth == 11) days = 30;
    else if (m_iMonth == 2) days = IsLeapYear(2000 + m_iYear) ? 29 : 28;
    return m_iDay <= days;
}

bool CDate::SetSystemTime() const
{
    tm t = LocalNow();
    t.tm_mday = m_iDay;
    t.tm_mon = m_iMonth - 1;
    t.tm_year = m_iYear + 100;
    // Today's daylight-saving flag may not hold on the new date, so mktime works it out.
    t.tm_isdst = -1;
    return SetTimeOfDay(&t);
}

CTime::CTime()
{
    SetToNow();
    m_fValid = true;
}

CTime::CTime(int hour, int minute, int second)
    : m_iHour(hour), m_iMinute(minute), m_iSecond(second), m_fValid(true)
{
}

CTime::CTime(const CTimeInterval& ms)
    : m_fValid(true)
{
    const std::uint32_t total = ms;
    // 3725000 ms gives 1 hour, 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds; 100 hours stay
    // 100.
    m_iHour = static_cast<int>(total / 3600000u);
    m_iMinute = static_cast<int>(total / 60000u - static_cast<std::uint32_t>(m_iHour) * 60u);
    m_iSecond = static_cast<int>(total / 1000u - (total / 60000u) * 60u);
}

CTime::CTime(const std::string& text)
{
    SetValueString(text);
}

void CTime::SetToNow()
{
    const tm t = LocalNow();
    m_iHour = t.tm_hour;
    m_iMinute = t.tm_min;
    m_iSecond = t.tm_sec;
}

void CTime::SetValueString(const std::string& text)
{
    const SThreeFields f = ReadThreeFields(text);
    m_iHour = f.m_aiField[0];
    m_iMinute = f.m_aiField[1];
    m_iSecond = f.m_aiField[2];
    // Judges the form only: "25:00" is valid here and fails IsInRange.
    m_fValid = f.m_fStreamOk && (f.m_acSeparator[0] == ':' || f.m_acSeparator[0] == 0) &&
               (f.m_acSeparator[1] == ':' || f.m_acSeparator[1] == 0);
}

std::string CTime::GetValueString(bool twoDigitHour, bool withSeconds) const
{
    char buf[64];
    if (withSeconds) {
        std::snprintf(buf, sizeof buf, twoDigitHour ? "%02d:%02d:%02d" : "%3d:%02d:%02d", m_iHour,
                      m_iMinute, m_iSecond);
    } else {
        std::snprintf(buf, sizeof buf, twoDigitHour ? "%02d:%02d" : "%3d:%02d", m_iHour,
                      m_iMinute);
    }
    return buf;
}

bool CTime::IsInRange() const
{
    // The cast turns a negative field into a huge one, so one comparison covers both ends.
    return static_cast<unsigned>(m_iHour) <= 23u && static_cast<unsigned>(m_iMinute) <= 59u &&
           static_cast<unsigned>(m_iSecond) <= 59u;
}

bool CTime::SetSystemTime() const
{
    tm t = LocalNow();
    t.tm_hour = m_iHour;
    t.tm_min = m_iMinute;
    t.tm_sec = m_iSecond;
    t.tm_isdst = -1;
    return SetTimeOfDay(&t);
}

CTime CTime::operator-(const CTime& other) const
{
    // 00:10:00 minus 23:50:30 starts as -23 hours, -40 minutes and -30 seconds; the borrows make
    // it -24, 19 and 30, and the last step lifts the hours to 0. One borrow per field is enough
    // while both times are in range.
    int second = m_iSecond - other.m_iSecond;
    int minute = m_iMinute - other.m_iMinute;
    int hour = m_iHour - other.m_iHour;
    if (second < 0) {
        second += 60;
        --minute;
    }
    if (minute < 0) {
        minute += 60;
        --hour;
    }
    if (hour < 0) hour += 24;
    return CTime(hour, minute, second);
}

bool SetTimeOfDay(tm* t)
{
    const time_t seconds = mktime(t);
    if (seconds == static_cast<time_t>(-1)) return false;
    if (!NPlatform::SetWallClock(seconds)) return false;
    // Copies the system clock to the hardware clock, so it has to come second; if it fails, the
    // system clock has already changed.
    return NPlatform::RunCommand({"/sbin/hwclock", "--systohc"}) == 0;
}

time_t DateTimeToTimeT(const CDate& date, const CTime& time)
{
    tm t{};
    t.tm_mday = date.Day();
    t.tm_mon = date.Month() - 1;
    t.tm_year = date.Year() + 100;
    t.tm_hour = time.Hour();
    t.tm_min = time.Minute();
    t.tm_sec = time.Second();
    t.tm_isdst = -1;
    return mktime(&t);
}
