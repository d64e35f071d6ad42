/*
 * Converts numbers and calibration records to and from text, using from_chars and to_chars so that
 * the locale's decimal point plays no part. The parsers accept a text only as a whole and write
 * their result only on success, so a caller's value survives bad input. FormatCalibration and
 * ParseCalibration share one order of 18 comma-separated fields and have to change together.
 */
#include "sim/sim_text.h"

#include <charconv>
#include <cmath>

namespace NSimText {

bool ParseLong(std::string_view text, long& value)
{
    // from_chars takes a minus sign but no plus, so a leading plus is removed first.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    long parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The end check refuses trailing characters, as in "12x"; a number too large for long comes
    // back as an error.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

bool ParseFloat(std::string_view text, float& value)
{
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    float parsed = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which are refused here.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ParseHex(std::string_view text, unsigned& value)
{
    if (text.empty()) return false;
    unsigned parsed = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return false;
        // "1F" gives 1, then 1 * 16 + 15 = 31. A "0x" prefix fails at the x.
        parsed = parsed * 16 + static_cast<unsigned>(digit);
    }
    value = parsed;
    return true;
}

// Six significant digits: 0.1234567 becomes 0.123457.
std::string FormatG(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same float.
std::string FormatExact(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Empty fields are kept: "a,,b" gives three, and an empty text gives one empty field.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

std::string FormatCalibration(const SSimCalibration& c, bool exact)
{
    // Only the exact form is sure to bring every float back unchanged through ParseCalibration.
    auto f = [exact](float v) { return exact ? FormatExact(v) : FormatG(v); };
    std::string text = std::to_string(c.m_lPressureOffset) + "," + std::to_string(c.m_lPressureOffsetTime) + "," +
                       f(c.m_flPressureScale) + "," + std::to_string(c.m_lPressureScaleTime) + "," +
                       std::to_string(c.m_lTemperatureOffset) + "," + std::to_string(c.m_lTemperatureOffsetTime);
    for (int i = 0; i < 3; ++i) {
        text += "," + f(c.m_aflCellVolume[i]) + "," + f(c.m_aflExpansionVolume[i]) + "," +
                std::to_string(c.m_alCellVolumeTime[i]) + "," + std::to_string(c.m_alExpansionVolumeTime[i]);
    }
    return text;
}

bool ParseCalibration(std::string_view text, SSimCalibration& calibration)
{
    const std::vector<std::string_view> v = Split(text, ',');
    if (v.size() != 18) return false;
    SSimCalibration c;
    bool ok = ParseLong(v[0], c.m_lPressureOffset) && ParseLong(v[1], c.m_lPressureOffsetTime) &&
              ParseFloat(v[2], c.m_flPressureScale) && ParseLong(v[3], c.m_lPressureScaleTime) &&
              ParseLong(v[4], c.m_lTemperatureOffset) && ParseLong(v[5], c.m_lTemperatureOffsetTime);
    for (int i = 0; ok && i < 3; ++i) {
        // Six common fields, then four for each insert, both volumes before both times: insert 2
        // takes fields 14 to 17.
        ok = ParseFloat(v[6 + 4 * i], c.m_aflCellVolume[i]) && ParseFloat(v[7 + 4 * i], c.m_aflExpansionVolume[i]) &&
             ParseLong(v[8 + 4 * i], c.m_alCellVolumeTime[i]) && ParseLong(v[9 + 4 * i], c.m_alExpansionVolumeTime[i]);
    }
    if (!ok) return false;
    calibration = c;
    return true;
}

}  // namespace NSimText
