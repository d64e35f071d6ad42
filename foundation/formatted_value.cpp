/*
 * Turns numbers into fixed-notation text in the unit being shown, and reads them back.
 * GetValueString passes the stored value through ConvertUnits to Format, which picks the format of
 * the same unit and leaves the text to FormatFixed. Reading goes through ReadClassic straight into
 * m_tValue, with no unit conversion, so the number read is taken as one in the primary unit.
 * Limits and formats are fetched through virtual getters, which a derived class may redirect.
 */
#include "foundation/formatted_value.h"

#include <ios>
#include <locale>
#include <sstream>

namespace {

// Fixed notation, right-aligned with blanks, classic locale whatever the process's.
template <class T>
std::string FormatFixed(T value, const SFormat& format, int extraDigits)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.setf(std::ios_base::fixed, std::ios_base::floatfield);
    os.setf(std::ios_base::right, std::ios_base::adjustfield);
    // Both grow together, so the added decimals do not use up the padding: 3.14159 with width 6,
    // precision 2 and one extra digit gives "3.142" behind two blanks.
    const int precision = format.m_iPrecision + extraDigits;
    const int width = format.m_iWidth + extraDigits;
    os.precision(precision > 0 ? precision : 0);
    os.width(width > 0 ? width : 0);
    os << value;
    // With precision 4, -0.00004 comes out as "-0.0000": a minus, a zero and no other digit. It is
    // formatted again from T{}, which has no minus, so the recursion ends after one step. "-inf"
    // has no '0' and stays.
    std::string text = os.str();
    // A value that rounds to zero from below is zero: no "-0.0000" in a column of deviations.
    if (text.find('-') != std::string::npos && text.find('0') != std::string::npos &&
        text.find_first_of("123456789") == std::string::npos)
        return FormatFixed(T{}, format, extraDigits);
    return text;
}

// Reads with the classic locale, leaving the target alone when the read fails.
template <class T>
void ReadClassic(std::istream& is, T& target)
{
    // A failed extraction may store a zero or a limit value, so it goes into a local first.
    T read{};
    if (is.getloc() == std::locale::classic()) {
        is >> read;
    } else {
        const std::locale previous = is.imbue(std::locale::classic());
        is >> read;
        is.imbue(previous);
    }
    // Tests fail() and not good(): a number that ends the input sets eofbit, yet was read
    // properly.
    if (!is.fail()) {
        target = read;
    }
}

}  // namespace

// The entry characters follow from the precisions: 2 gives '.', 0 refuses the key. The unit choice
// is kept as a pointer, so the word it points at must outlive this object and its copies.
template <class T>
TFormattedValue<T>::TFormattedValue(T value, T minimum, T maximum, int width, int precision,
                                    const std::string& unit, int width2, int precision2,
                                    const std::string& unit2, T factor,
                                    NNamedValues::EValue primaryUnit,
                                    NNamedValues::EValue const* selectedUnit)
    : m_tValue(value), m_tMinimum(minimum), m_tMaximum(maximum),
      m_sFormat{width, precision, NFormattedValue::EntryCharacterFor(precision)}, m_szUnit(unit),
      m_sFormat2{width2, precision2, NFormattedValue::EntryCharacterFor(precision2)},
      m_szUnit2(unit2), m_tFactor(factor), m_iBlanks(1), m_ePrimaryUnit(primaryUnit),
      m_pSelectedUnit(selectedUnit)
{
}

// The getters act on the source's dynamic type, so overrides in a derived source supply the
// values. The copy follows the same unit choice through the shared pointer.
template <class T>
TFormattedValue<T>::TFormattedValue(const TFormattedValue& other)
    : m_tValue(other.m_tValue), m_tMinimum(other.GetMinimum()), m_tMaximum(other.GetMaximum()),
      m_sFormat(other.GetFormat()), m_szUnit(other.m_szUnit), m_sFormat2(other.GetFormat2()),
      m_szUnit2(other.m_szUnit2), m_tFactor(other.m_tFactor), m_iBlanks(other.m_iBlanks),
      m_ePrimaryUnit(other.m_ePrimaryUnit), m_pSelectedUnit(other.m_pSelectedUnit)
{
}

template <class T>
std::string TFormattedValue<T>::GetUnit() const
{
    return IsAlternateUnitActive() ? m_szUnit2 : m_szUnit;
}

// Moves the limit only; m_tValue is not clamped and may end up outside.
template <class T>
void TFormattedValue<T>::SetMinimum(T const& minimum)
{
    m_tMinimum = minimum;
}

template <class T>
void TFormattedValue<T>::SetMaximum(T const& maximum)
{
    m_tMaximum = maximum;
}

template <class T>
T const& TFormattedValue<T>::GetMinimum() const
{
    return m_tMinimum;
}

template <class T>
T const& TFormattedValue<T>::GetMaximum() const
{
    return m_tMaximum;
}

// A pure scale without an offset: 2.0 with factor 0.5 shows as 1.0.
template <class T>
T TFormattedValue<T>::ConvertUnits(T value) const
{
    return IsAlternateUnitActive() ? value * m_tFactor : value;
}

template <class T>
SFormat const& TFormattedValue<T>::GetFormat() const
{
    return m_sFormat;
}

template <class T>
SFormat& TFormattedValue<T>::GetFormat()
{
    return m_sFormat;
}

template <class T>
SFormat const& TFormattedValue<T>::GetFormat2() const
{
    return m_sFormat2;
}

template <class T>
SFormat& TFormattedValue<T>::GetFormat2()
{
    return m_sFormat2;
}

template <class T>
std::string TFormattedValue<T>::GetValueString(bool withUnit, int extraDigits) const
{
    std::string text = Format(ConvertUnits(m_tValue), extraDigits);
    if (withUnit && !m_szUnit.empty()) {
        // A negative count is taken as none; cast to size_t it would ask for a huge string.
        text.append(m_iBlanks > 0 ? static_cast<std::size_t>(m_iBlanks) : 0u, ' ');
        text += GetUnit();
    }
    return text;
}

template <class T>
std::string TFormattedValue<T>::Format(T value, int extraDigits) const
{
    // In this const method the const getters are called, so an override meant to change the
    // display must be of those.
    const SFormat& format = IsAlternateUnitActive() ? GetFormat2() : GetFormat();
    return FormatFixed(value, format, extraDigits);
}

// The member templates are defined in this file only, so the header's extern declarations rely on
// these two instantiations.
template class TFormattedValue<double>;
template class TFormattedValue<int>;

std::string TFormattedValue<NNamedValues::EValue>::GetValueString() const
{
    // The language is looked up at each call, so the text follows a change of language.
    return NNamedValues::String(m_tValue, NNamedValues::eCurrentLanguage);
}

std::istream& operator>>(std::istream& is, TFormattedValue<double>& value)
{
    ReadClassic(is, value.m_tValue);
    return is;
}

std::istream& operator>>(std::istream& is, TFormattedValue<int>& value)
{
    ReadClassic(is, value.m_tValue);
    return is;
}

std::istream& operator>>(std::istream& is, TFormattedValue<NNamedValues::EValue>& value)
{
    // Read as a plain integer, starting from the present id so that a failed read writes the same
    // one back. The id is not compared with the minimum and maximum.
    std::int32_t iId = value.m_tValue;
    ReadClassic(is, iId);
    value.m_tValue = static_cast<NNamedValues::EValue>(iId);
    return is;
}
