/*
 * Turns unit states into text lines and back, and words one state for an operator. FormatSimState
 * writes twelve words a line, keywords and values in turn, and ParseSimState hands each line to
 * ParseLine, which expects just those words at those positions. The format string and ParseLine
 * therefore have to change together.
 */
#include "sim/sim_state.h"

#include "sim/sim_text.h"

#include <cstdio>

namespace {

// In the order of m_aiValves, which is also that of the four valve digits in a line.
const char* const caszValveNames[4] = {"fill", "exp", "vent", "bypass"};

bool LEDCharacter(std::string_view word, char& c)
{
    if (word.size() != 1 || word[0] < '0' || word[0] > '2') return false;
    c = word[0];
    return true;
}

const char* LEDName(char c) { return c == '1' ? "on" : c == '2' ? "blink" : "off"; }

// A run of spaces separates like a single one. The words are views into the line and last only as
// long as its text.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// May leave unit partly filled when it returns false, so the caller must then drop it.
bool ParseLine(std::string_view line, SSimUnitState& unit)
{
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != 12 || words[0] != "unit" || words[2] != "valves" || words[4] != "power" ||
        words[6] != "busy" || words[8] != "psig" || words[10] != "celsius")
        return false;
    long number = 0;
    if (!NSimText::ParseLong(words[1], number) || number < 1 || number > 6) return false;
    unit.m_iUnit = static_cast<int>(number);
    if (words[3].size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (words[3][static_cast<std::size_t>(i)] != '0' && words[3][static_cast<std::size_t>(i)] != '1') return false;
        unit.m_aiValves[i] = words[3][static_cast<std::size_t>(i)] - '0';
    }
    // ParseFloat fills floats, which are then widened to the double fields. It refuses nan and
    // inf, so a line with such a reading is passed over.
    float psig = 0;
    float celsius = 0;
    if (!LEDCharacter(words[5], unit.m_cPower) || !LEDCharacter(words[7], unit.m_cBusy) ||
        !NSimText::ParseFloat(words[9], psig) || !NSimText::ParseFloat(words[11], celsius))
        return false;
    unit.m_dGaugePsig = psig;
    unit.m_dGasCelsius = celsius;
    return true;
}

}  // namespace

std::string FormatSimState(const std::vector<SSimUnitState>& units)
{
    std::string text;
    for (const SSimUnitState& unit : units) {
        char line[160];
        // The != 0 makes each valve one digit whatever its value, as ParseLine demands exactly
        // four characters of 0 or 1.
        std::snprintf(line, sizeof line, "unit %d valves %d%d%d%d power %c busy %c psig %.3f celsius %.2f\n",
                      unit.m_iUnit, unit.m_aiValves[0] != 0, unit.m_aiValves[1] != 0, unit.m_aiValves[2] != 0,
                      unit.m_aiValves[3] != 0, unit.m_cPower, unit.m_cBusy, unit.m_dGaugePsig, unit.m_dGasCelsius);
        text += line;
    }
    return text;
}

std::vector<SSimUnitState> ParseSimState(std::string_view text)
{
    std::vector<SSimUnitState> units;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline is still parsed; end + 1 then lies past the text and ends
        // the loop.
        if (end == std::string_view::npos) end = text.size();
        SSimUnitState unit;
        if (ParseLine(text.substr(at, end - at), unit)) units.push_back(unit);
        at = end + 1;
    }
    return units;
}

std::string DescribeSimState(const SSimUnitState& unit)
{
    std::string open;
    std::string shut;
    // Valves 1,0,0,0 give open "fill" and shut "exp/vent/bypass". A list that stays empty is left
    // out below, along with the comma.
    for (int i = 0; i < 4; ++i) {
        std::string& list = unit.m_aiValves[i] ? open : shut;
        list += (list.empty() ? "" : "/") + std::string(caszValveNames[i]);
    }
    std::string valves = open.empty() ? "" : open + " open";
    if (!shut.empty()) valves += (valves.empty() ? "" : ", ") + shut + " shut";
    char readings[64];
    std::snprintf(readings, sizeof readings, "%.3f psig %.2f C", unit.m_dGaugePsig, unit.m_dGasCelsius);
    return "Unit " + std::to_string(unit.m_iUnit) + "  power " + LEDName(unit.m_cPower) + ", status " +
           LEDName(unit.m_cBusy) + "  " + valves + "  " + readings;
}
