#pragma once
// The calendar date and the time of day as the operator sees them, in local time.

#include "foundation/tmtimer.h"

#include <ctime>
#include <string>

// A date of the years 2000 to 2099; the year field is the two-digit year.
class CDate {
public:
    // Today's date.
    CDate();
    explicit CDate(const std::string& text);

    void SetToNow();
    // "dd/mm/yy": the year field must have one or two digits.
    void SetValueString(const std::string& text);
    std::string GetValueString() const;
    bool IsInRange() const;
    // Sets the system clock to this date at the current time of day; false when it failed.
    bool SetSystemTime() const;

    bool IsValid() const { return m_fValid; }
    int Day() const { return m_iDay; }
    int Month() const { return m_iMonth; }
    // Years since 2000.
    int Year() const { return m_iYear; }

    bool operator==(const CDate& other) const
    {
        return m_iDay == other.m_iDay && m_iMonth == other.m_iMonth && m_iYear == other.m_iYear;
    }

private:
    int m_iDay = 0;
    int m_iMonth = 0;
    int m_iYear = 0;
    bool m_fValid = false;
};

// A time of day, or an elapsed time whose hours are not wrapped at 24.
class CTime {
public:
    // The current time of day.
    CTime();
    CTime(int hour, int minute, int second);
    // An elapsed time; the milliseconds are dropped.
    explicit CTime(const CTimeInterval& ms);
    explicit CTime(const std::string& text);

    void SetToNow();
    // "h", "h:mm" or "h:mm:ss".
    void SetValueString(const std::string& text);
    // twoDigitHour clear gives the blank-filled three-character hour of elapsed times.
    std::string GetValueString(bool twoDigitHour, bool withSeconds) const;
    bool IsInRange() const;
    // Sets the system clock to this time of day on the current date; false when it failed.
    bool SetSystemTime() const;

    bool IsValid() const { return m_fValid; }
    int Hour() const { return m_iHour; }
    int Minute() const { return m_iMinute; }
    int Second() const { return m_iSecond; }

    bool operator==(const CTime& other) const
    {
        return m_iHour == other.m_iHour && m_iMinute == other.m_iMinute &&
               m_iSecond == other.m_iSecond;
    }
    // The time of day from other to this one, across midnight.
    CTime operator-(const CTime& other) const;

private:
    int m_iHour = 0;
    int m_iMinute = 0;
    int m_iSecond = 0;
    bool m_fValid = false;
};

// Sets the system clock to the broken-down local time and the hardware clock after it; false
// when either failed.
bool SetTimeOfDay(tm* t);

// The calendar seconds of a local date and time.
time_t DateTimeToTimeT(const CDate& date, const CTime& time);
