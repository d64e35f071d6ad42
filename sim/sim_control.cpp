#include "sim/sim_control.h"

#include "sim/sim_chain.h"
#include "sim/sim_text.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any chamber; keeps the gas arithmetic in range.
constexpr double cdMaxVolume = 1e5;
// The room an instrument may stand in.
constexpr double cdLowestCelsius = -10.0;
constexpr double cdHighestCelsius = 60.0;

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool Number(std::string_view word, double& value)
{
    float parsed = 0;
    if (!NSimText::ParseFloat(word, parsed)) return false;
    value = parsed;
    return true;
}

std::string Printable(std::string_view text)
{
    std::string shown;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        shown += u >= 0x20 && u < 0x7F ? c : '?';
    }
    return shown;
}

}  // namespace

bool ParseSimControl(std::string_view line, SSimControl& control, std::string& error)
{
    const std::vector<std::string_view> words = Words(line);
    const auto bad = [&](const char* why) {
        error = std::string(why) + ": \"" + Printable(line.substr(0, cuiMaxSimControlLine)) + "\"";
        return false;
    };
    if (words.empty()) return bad("empty line");
    SSimControl parsed;
    const std::string_view command = words[0];
    if (command == "power") {
        if (words.size() != 1) return bad("power takes nothing more");
        parsed.m_eKind = SSimControl::EKind::ePower;
        control = parsed;
        return true;
    }
    if (command == "temperature") {
        if (words.size() != 3) return bad("usage: temperature UNIT CELSIUS");
        long unit = 0;
        if (!NSimText::ParseLong(words[1], unit) || unit < 1 || unit > static_cast<long>(CSimChain::cuiMaxUnits))
            return bad("the unit is 1 to 6");
        parsed.m_eKind = SSimControl::EKind::eTemperature;
        parsed.m_iUnit = static_cast<int>(unit);
        if (!Number(words[2], parsed.m_dCelsius) || !(parsed.m_dCelsius >= cdLowestCelsius && parsed.m_dCelsius <= cdHighestCelsius))
            return bad("the temperature is -10 to 60 C");
        control = parsed;
        return true;
    }
    const bool sample = command == "sample";
    if (!sample && command != "volumes") return bad("unknown command");
    if (words.size() != (sample ? 3u : 4u)) return bad(sample ? "usage: sample UNIT CM3" : "usage: volumes UNIT CELL EXPANSION");
    long unit = 0;
    if (!NSimText::ParseLong(words[1], unit) || unit < 1 || unit > static_cast<long>(CSimChain::cuiMaxUnits))
        return bad("the unit is 1 to 6");
    parsed.m_iUnit = static_cast<int>(unit);
    if (sample) {
        parsed.m_eKind = SSimControl::EKind::eSample;
        if (!Number(words[2], parsed.m_dSample) || parsed.m_dSample < 0 || parsed.m_dSample > cdMaxVolume)
            return bad("the sample is a volume of 0 or more");
    } else {
        parsed.m_eKind = SSimControl::EKind::eVolumes;
        if (!Number(words[2], parsed.m_dCell) || !Number(words[3], parsed.m_dExpansion) || parsed.m_dCell <= 0 ||
            parsed.m_dExpansion <= 0 || parsed.m_dCell > cdMaxVolume || parsed.m_dExpansion > cdMaxVolume)
            return bad("the volumes are above 0");
    }
    control = parsed;
    return true;
}

bool ApplySimControl(const SSimControl& control, CSimChain& chain, std::string& done)
{
    if (control.m_eKind == SSimControl::EKind::ePower) {
        chain.PowerCycle();
        done = "power cut and restored";
        return true;
    }
    const std::string unitName = "unit " + std::to_string(control.m_iUnit);
    if (control.m_iUnit < 1 || control.m_iUnit > chain.UnitCount()) {
        done = "no " + unitName + " on the chain";
        return false;
    }
    CSimGasModel& gas = chain.Unit(control.m_iUnit - 1).Gas();
    if (control.m_eKind == SSimControl::EKind::eTemperature) {
        gas.Config().m_dWallCelsius = control.m_dCelsius;
        done = unitName + ": wall at " + NSimText::FormatG(control.m_dCelsius) + " C";
        return true;
    }
    const SSimGasConfig& config = gas.Config();
    const int insert = std::clamp(config.m_iInsert, 0, 2);
    // Some gas must stay in the cell around the sample.
    if (control.m_eKind == SSimControl::EKind::eSample) {
        if (!(control.m_dSample >= 0 && control.m_dSample < config.m_adCellVolume[insert])) {
            done = unitName + ": a sample of " + NSimText::FormatG(control.m_dSample) + " cm3 does not fit its " +
                   NSimText::FormatG(config.m_adCellVolume[insert]) + " cm3 cell";
            return false;
        }
        gas.SetSample(control.m_dSample, insert);
        done = unitName + ": sample " + NSimText::FormatG(control.m_dSample) + " cm3";
        return true;
    }
    if (!(std::isfinite(control.m_dCell) && std::isfinite(control.m_dExpansion) && control.m_dCell > config.m_dSampleVolume &&
          control.m_dExpansion > 0)) {
        done = unitName + ": a cell of " + NSimText::FormatG(control.m_dCell) + " cm3 does not hold its " +
               NSimText::FormatG(config.m_dSampleVolume) + " cm3 sample";
        return false;
    }
    gas.SetVolumes(control.m_dCell, control.m_dExpansion);
    done = unitName + ": cell " + NSimText::FormatG(control.m_dCell) + " cm3, expansion " +
           NSimText::FormatG(control.m_dExpansion) + " cm3 with insert " + std::to_string(insert);
    return true;
}

std::vector<CSimControlLines::SLine> CSimControlLines::Feed(std::string_view bytes)
{
    std::vector<SLine> lines;
    for (char c : bytes) {
        if (c != '\n') {
            if (m_szPartial.size() < cuiMaxSimControlLine) m_szPartial += c;
            else m_fOverflow = true;
            continue;
        }
        if (!m_szPartial.empty() && m_szPartial.back() == '\r' && !m_fOverflow) m_szPartial.pop_back();
        lines.push_back({std::move(m_szPartial), m_fOverflow});
        m_szPartial.clear();
        m_fOverflow = false;
    }
    return lines;
}
