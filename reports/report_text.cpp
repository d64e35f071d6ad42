/*
 * Supplies the text pieces of the reports: blanks and alignment for printed lines, units in
 * headings, and field forms for the records. Alignment gets its blanks from Space, which treats a
 * negative count as none, so text that is too long is kept whole. Numeric record fields go through
 * NumberText, whose form does not depend on the program's locale.
 */
#include "reports/report_text.h"

#include "foundation/units.h"

#include <cstdio>
#include <locale>
#include <sstream>

std::string Space(int n)
{
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

// A left text that reaches the right column pushes the right text on, with no blank between them.
std::string TwoColumn(std::string const& left, std::string const& right)
{
    return Pad(left, NReports::ciRightColumnStart) + right;
}

std::string Pad(std::string const& text, int width)
{
    // Compared as signed sizes: a width below 0 pads nothing.
    auto const length = static_cast<long long>(text.size());
    if (length >= width) {
        return text;
    }
    return text + Space(static_cast<int>(width - length));
}

std::string Centered(std::string const& text)
{
    // Halved before it is subtracted, so a text of any length gives a count that is at worst
    // negative, which Space turns into none.
    auto const half = static_cast<long long>(text.size() / 2);
    long long const blanks = NReports::ciCentreColumn - half;
    return Space(blanks > 0 ? static_cast<int>(blanks) : 0) + text;
}

std::string RightAligned(std::string const& text)
{
    long long const blanks = NReports::ciPageWidth - static_cast<long long>(text.size());
    return Space(blanks > 0 ? static_cast<int>(blanks) : 0) + text;
}

std::string SubstituteCentered(std::string const& text, std::string const& token,
                               std::string const& replacement)
{
    // An empty token matches at any position, so the loop below would not end.
    if (token.empty()) {
        return text;
    }
    std::string result = text;
    long long const tokenLength = static_cast<long long>(token.size());
    long long const replacementLength = static_cast<long long>(replacement.size());
    long long difference = tokenLength - replacementLength;
    // Rounded towards minus infinity: -1 for a 3-character token and a 4-character text.
    long long const offset = difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
    // A replacement holding the token would be found again forever; then the search goes on
    // after what was written.
    bool const searchFromStart = replacement.find(token) == std::string::npos;
    std::size_t from = 0;
    for (std::size_t position = result.find(token); position != std::string::npos;
         position = result.find(token, from)) {
        // Blanks of the same length take the token's place, which keeps the columns to its right
        // where they are; the replacement is then laid over them. A wider one overwrites its
        // neighbours: four characters for "[P]" at position 10 cover 9 to 12, so a heading needs
        // blanks around its tokens.
        result.replace(position, token.size(), token.size(), ' ');
        long long start = static_cast<long long>(position) + offset;
        if (start < 0) {
            start = 0;
        }
        auto const at = static_cast<std::size_t>(start);
        if (at + replacement.size() > result.size()) {
            result.resize(at + replacement.size(), ' ');
        }
        result.replace(at, replacement.size(), replacement);
        from = searchFromStart ? 0 : at + replacement.size();
    }
    return result;
}

std::string CycleNumber(int i, bool excluded)
{
    char buffer[16];
    // The mark takes a column for included cycles too, so rows stay aligned: index 4 gives "  5 "
    // or "  5*".
    std::snprintf(buffer, sizeof buffer, "%3d", i + 1);
    return std::string(buffer) + (excluded ? '*' : ' ');
}

namespace {

template <class Q>
std::string UnitText(Q const& quantity)
{
    return quantity.IsAlternateUnitActive() ? quantity.m_szUnit2 : quantity.m_szUnit;
}

}  // namespace

std::string FillInUnits(std::string const& heading)
{
    // The quantity of 0.0 serves only to ask which unit is active.
    std::string const withPressure = SubstituteCentered(heading, "[P]", UnitText(DPressure(0.0)));
    return SubstituteCentered(withPressure, "[V]", UnitText(DVolume(0.0)));
}

std::string Quote(std::string const& text, bool lineEnd)
{
    return '"' + text + '"' + (lineEnd ? "\r\n" : ", ");
}

namespace {

template <class T>
std::string DefaultForm(T value)
{
    std::ostringstream stream;
    // Fixes the decimal point and leaves out digit grouping. The default precision keeps six
    // significant digits: 1234567.0 becomes 1.23457e+06.
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

}  // namespace

std::string NumberText(double value)
{
    // A negative zero is written as zero.
    return DefaultForm(value == 0.0 ? 0.0 : value);
}

std::string NumberText(int value)
{
    return DefaultForm(value);
}

template <class T>
std::string Line(T value)
{
    return NumberText(value) + "\r\n";
}

template <class T>
std::string Column(T value)
{
    return NumberText(value) + ", ";
}

// The template bodies are defined here, so other files can link just these forms; a further type
// needs its own line.
template std::string Line<int>(int);
template std::string Line<double>(double);
template std::string Column<double>(double);

int InsertNumber(int insert)
{
    // The record exchanges 1 and 2; every other number is sent as 0.
    switch (insert) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}
