#pragma once
// Values as the operator enters and sees them: a number with its entry limits, display format
// and unit, a choice among named values, a short text, a date or a time of day.
//
// Numbers are held in their primary unit. A number may offer one alternate unit with a factor;
// a pointer to a unit choice (a word of the common settings, shared by every process) decides
// which of the two is shown, and is read afresh at every conversion and display.

#include "foundation/date_and_time.h"
#include "foundation/named_values.h"

#include <cstdint>
#include <istream>
#include <string>
#include <type_traits>

// The display and entry format of a value.
struct SFormat {
    int m_iWidth;      // minimum characters of a number's text; entry width of a text
    int m_iPrecision;  // digits after the decimal point
    // What the keypad's '.' key enters while the value is edited; 0 refuses the key.
    char m_chEntryCharacter;
};

namespace NFormattedValue {

// The primary-unit id of a value that has no unit choice.
inline constexpr NNamedValues::EValue ceNoUnitChoice = NNamedValues::ePrimaryUnit;

// The entry character of a number form: a decimal point only where there are decimals.
constexpr char EntryCharacterFor(int precision) { return precision > 0 ? '.' : '\0'; }

}  // namespace NFormattedValue

// The number form, for double and int. The other value types have specialisations below.
template <class T>
class TFormattedValue {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, int>,
                  "the number form exists for double and int");

public:
    TFormattedValue(T value, T minimum, T maximum, int width, int precision,
                    const std::string& unit, int width2 = 0, int precision2 = 0,
                    const std::string& unit2 = std::string(), T factor = 1,
                    NNamedValues::EValue primaryUnit = NFormattedValue::ceNoUnitChoice,
                    NNamedValues::EValue const* selectedUnit = nullptr);
    // Takes limits and formats through the source's getters, so that a copy of a quantity with
    // class-wide values carries those of the moment in its own fields.
    TFormattedValue(const TFormattedValue& other);
    // Copies the source's own fields.
    TFormattedValue& operator=(const TFormattedValue& other) = default;

    // The order of these operations is fixed: later code relies on it.
    virtual ~TFormattedValue() = default;
    virtual std::string GetUnit() const;
    virtual void SetMinimum(T const& minimum);
    virtual void SetMaximum(T const& maximum);
    virtual T const& GetMinimum() const;
    virtual T const& GetMaximum() const;
    // A primary-unit value in the active unit.
    virtual T ConvertUnits(T value) const;
    virtual SFormat const& GetFormat() const;
    virtual SFormat& GetFormat();
    virtual SFormat const& GetFormat2() const;
    virtual SFormat& GetFormat2();

    // The value in the active unit and format, each of width and precision widened by
    // extraDigits, followed by the unit when asked for and the value has one.
    std::string GetValueString(bool withUnit = true, int extraDigits = 0) const;
    // A number already in the active unit, in the active format, without unit.
    std::string Format(T value, int extraDigits = 0) const;

    // True when the alternate unit, format and unit text are the ones shown.
    bool IsAlternateUnitActive() const
    {
        return m_pSelectedUnit != nullptr && *m_pSelectedUnit != m_ePrimaryUnit;
    }

    T m_tValue;
    T m_tMinimum;
    T m_tMaximum;
    SFormat m_sFormat;
    std::string m_szUnit;
    SFormat m_sFormat2;
    std::string m_szUnit2;
    T m_tFactor;
    int m_iBlanks;
    NNamedValues::EValue m_ePrimaryUnit;
    NNamedValues::EValue const* m_pSelectedUnit;
};

extern template class TFormattedValue<double>;
extern template class TFormattedValue<int>;

// A choice among the consecutive named values from the minimum to the maximum.
template <>
class TFormattedValue<NNamedValues::EValue> {
public:
    TFormattedValue(NNamedValues::EValue value, NNamedValues::EValue minimum,
                    NNamedValues::EValue maximum, std::int32_t tag = 0)
        : m_tValue(value), m_tMinimum(minimum), m_tMaximum(maximum), m_iTag(tag)
    {
    }

    // The text of the chosen value in the current language.
    std::string GetValueString() const;

    NNamedValues::EValue GetValue() const { return m_tValue; }
    void SetValue(NNamedValues::EValue value) { m_tValue = value; }
    NNamedValues::EValue GetMinimum() const { return m_tMinimum; }
    NNamedValues::EValue GetMaximum() const { return m_tMaximum; }

    NNamedValues::EValue m_tValue;
    NNamedValues::EValue m_tMinimum;
    NNamedValues::EValue m_tMaximum;
    // A word of the caller's own, carried with the choice; the system's choices hold 0.
    std::int32_t m_iTag;
};
static_assert(sizeof(TFormattedValue<NNamedValues::EValue>) == 16,
              "a choice is four 32-bit words");

namespace NFormattedValue {

// A value shown as it is, with the format its editor uses.
template <class V>
class TValueAndFormat {
public:
    TValueAndFormat(const V& value, int width, int precision, char entryCharacter)
        : m_tValue(value), m_sFormat{width, precision, entryCharacter}
    {
    }

    SFormat const& GetFormat() const { return m_sFormat; }
    SFormat& GetFormat() { return m_sFormat; }

    V m_tValue;
    SFormat m_sFormat;
};

}  // namespace NFormattedValue

// A text; the format's width is the longest text the operator may enter.
template <>
class TFormattedValue<std::string> : public NFormattedValue::TValueAndFormat<std::string> {
public:
    TFormattedValue(const std::string& value, int width, int precision, char entryCharacter)
        : TValueAndFormat(value, width, precision, entryCharacter)
    {
    }
    virtual ~TFormattedValue() = default;
    TFormattedValue(const TFormattedValue&) = default;
    TFormattedValue& operator=(const TFormattedValue&) = default;

    const std::string& GetValueString() const { return m_tValue; }
};

// A date; the keypad's '.' key enters the separator.
template <>
class TFormattedValue<CDate> : public NFormattedValue::TValueAndFormat<CDate> {
public:
    explicit TFormattedValue(const CDate& value, int width = 8, int precision = 0,
                             char entryCharacter = '/')
        : TValueAndFormat(value, width, precision, entryCharacter)
    {
    }

    // dd/mm/yy.
    std::string GetValueString() const { return m_tValue.GetValueString(); }
};

// A time of day; the keypad's '.' key enters the separator.
template <>
class TFormattedValue<CTime> : public NFormattedValue::TValueAndFormat<CTime> {
public:
    explicit TFormattedValue(const CTime& value, int width = 8, int precision = 0,
                             char entryCharacter = ':')
        : TValueAndFormat(value, width, precision, entryCharacter)
    {
    }

    // hh:mm:ss.
    std::string GetValueString() const { return m_tValue.GetValueString(true, true); }
};

// Read one number, or one decimal id, in the stream's ordinary form and in the classic
// locale. No limit is applied; on a failed read the value stays as it was.
std::istream& operator>>(std::istream& is, TFormattedValue<double>& value);
std::istream& operator>>(std::istream& is, TFormattedValue<int>& value);
std::istream& operator>>(std::istream& is, TFormattedValue<NNamedValues::EValue>& value);
