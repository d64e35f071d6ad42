#pragma once
// What the simulated units show of themselves, one line per unit in <root>/sim8537/state, so
// that the run's front panel can show the unit an operator looks at:
//   unit <n> valves <fill><exp><vent><bypass> power <c> busy <c> psig <p> celsius <t>
// Valves as they stand ('1' open), the LEDs as commanded ('0' off, '1' on, '2' blink), the
// gauge pressure at the transducer and the gas temperature there.

#include <string>
#include <string_view>
#include <vector>

struct SSimUnitState {
    int m_iUnit = 0;  // 1 to 6
    int m_aiValves[4] = {0, 0, 0, 0};
    char m_cPower = '0';
    char m_cBusy = '0';
    double m_dGaugePsig = 0.0;
    double m_dGasCelsius = 0.0;
};

std::string FormatSimState(const std::vector<SSimUnitState>& units);
// The lines that are whole unit lines; others are passed over.
std::vector<SSimUnitState> ParseSimState(std::string_view text);
// For the operator: "Unit 3  power on, status blink  fill open, exp/vent/bypass shut  0.012 psig 25.00 C".
std::string DescribeSimState(const SSimUnitState& unit);
