#pragma once
// Strict number texts of the units' wire and memory file, independent of any locale.

#include "sim/sim_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace NSimText {

// The whole text is one decimal integer, an optional sign first.
bool ParseLong(std::string_view text, long& value);
// The whole text is one finite decimal number.
bool ParseFloat(std::string_view text, float& value);
// One hexadecimal digit, either case; -1 for any other character.
int HexValue(char c);
// The whole text is hexadecimal digits.
bool ParseHex(std::string_view text, unsigned& value);
// As printf "%g" in the C locale.
std::string FormatG(double value);
std::vector<std::string_view> Split(std::string_view text, char separator);

// The 18 values of "GCD" and "SCD"; exact keeps every float bit (the memory file).
std::string FormatCalibration(const SSimCalibration& calibration, bool exact);
bool ParseCalibration(std::string_view text, SSimCalibration& calibration);

}  // namespace NSimText
