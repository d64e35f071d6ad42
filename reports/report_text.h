#pragma once
// Text pieces shared by every report: blanks, columns, centring, unit tokens in headings and
// the field encodings of the transmission records.

#include <string>

namespace NReports {

// The printed text is 76 columns wide; a centred text starts after 37 - length/2 blanks.
inline constexpr int ciPageWidth = 76;
inline constexpr int ciCentreColumn = 37;
inline constexpr int ciRightColumnStart = 40;

}  // namespace NReports

// n blanks; none for n <= 0, so a count gone negative never asks for a huge string.
std::string Space(int n);
// left padded with blanks to 40 characters (none when it is longer), then right.
std::string TwoColumn(std::string const& left, std::string const& right);
// text followed by blanks up to width characters; a longer text unchanged.
std::string Pad(std::string const& text, int width);
// text preceded by the blanks that centre it; a text too long to centre starts in column 1.
std::string Centered(std::string const& text);
// text preceded by the blanks that make it end in the last column, none when it is too long.
std::string RightAligned(std::string const& text);
// Every token overwritten with blanks and the replacement written centred over its place.
// A replacement that would start before the text starts in column 1; one running past the end
// lengthens the text.
std::string SubstituteCentered(std::string const& text, std::string const& token,
                               std::string const& replacement);
// "[P]" as the selected pressure unit, then "[V]" as the selected sample-size unit.
std::string FillInUnits(std::string const& heading);

// The number of cycle i (from 0) right-aligned in three columns, then '*' when it is excluded.
std::string CycleNumber(int i, bool excluded);

// Fields of the transmission records. Numbers are written in the classic locale with the
// stream defaults, each in a stream of its own, so that neither a target's flags nor the
// global locale change a field.
std::string Quote(std::string const& text, bool lineEnd);
template <class T>
std::string Line(T value);
template <class T>
std::string Column(T value);
// The number a transmission gives a chamber insert: 0, 2, 1 for inserts 0, 1, 2; else 0.
int InsertNumber(int insert);
// One number in the default form (6 significant digits, shortest of fixed or exponent form).
std::string NumberText(double value);
std::string NumberText(int value);

extern template std::string Line<int>(int);
extern template std::string Line<double>(double);
extern template std::string Column<double>(double);
