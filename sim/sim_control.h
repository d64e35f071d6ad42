#pragma once
// Lines of the simulated units' control FIFO, <root>/sim8537/control, through which the run's
// front panel acts on the units as an operator would on the instrument:
//   sample <unit> <cm3>                  a sample of that volume in the unit's cell (0 empties it)
//   volumes <unit> <cell> <expansion>    the unit's true volumes with the insert in place now
//   power                                the units' power cut and restored (their gas stays)
//   temperature <unit> <celsius>         the unit's wall temperature (-10 to 60); the gas follows
// Units count from 1, as on the panel. Blanks separate the words.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CSimChain;

struct SSimControl {
    enum class EKind { eSample, eVolumes, ePower, eTemperature };

    EKind m_eKind = EKind::ePower;
    int m_iUnit = 0;  // 1 to 6
    double m_dSample = 0.0;
    double m_dCell = 0.0;
    double m_dExpansion = 0.0;
    double m_dCelsius = 0.0;
};

// Longer lines are dropped whole.
constexpr std::size_t cuiMaxSimControlLine = 128;

// One line without its end. False with the reason in error for anything but one whole command.
bool ParseSimControl(std::string_view line, SSimControl& control, std::string& error);

// Carries the command out on the chain. False with the reason, nothing changed, for a unit the
// chain lacks or a sample that would not fit its cell; otherwise done says what was done.
bool ApplySimControl(const SSimControl& control, CSimChain& chain, std::string& done);

// Cuts the FIFO's bytes into lines, holding at most one line's worth between reads.
class CSimControlLines {
public:
    struct SLine {
        std::string m_szText;
        bool m_fTooLong = false;  // text then holds only the line's start
    };

    // The lines the bytes completed; a '\r' before the end is dropped.
    std::vector<SLine> Feed(std::string_view bytes);

private:
    std::string m_szPartial;
    bool m_fOverflow = false;
};
