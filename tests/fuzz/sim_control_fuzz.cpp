// Bytes on the simulated units' control FIFO, cut into reads: every line is held to its bound,
// a line is taken only as one whole command, and no command leaves a unit with a sample that does
// not fit its cell, with volumes or pressures that are not finite, or with a wall temperature
// outside -10 to 60 C.
#include "fuzz_line.h"
#include "sim/sim_chain.h"
#include "sim/sim_control.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSimChain chain({SimUnitConfig(10, "1001"), SimUnitConfig(1, "1002"), SimUnitConfig(100, "1003")}, {}, "");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CSimControlLines lines;
    // The first byte sets where the reads are cut.
    const std::size_t piece = size == 0 ? 1 : data[0] % 37 + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        for (const CSimControlLines::SLine& line : lines.Feed(bytes.substr(at, piece))) {
            if (line.m_szText.size() > cuiMaxSimControlLine) FuzzFault("a line past its bound");
            if (line.m_fTooLong) continue;
            SSimControl control;
            std::string message;
            if (!ParseSimControl(line.m_szText, control, message)) {
                if (message.empty()) FuzzFault("a refusal without its reason");
                continue;
            }
            ApplySimControl(control, chain, message);
            for (int i = 0; i < chain.UnitCount(); ++i) {
                const CSimGasModel& gas = chain.Unit(i).Gas();
                const SSimGasConfig& config = gas.Config();
                const double cell = config.m_adCellVolume[config.m_iInsert];
                const double expansion = config.m_adExpansionVolume[config.m_iInsert];
                if (!(config.m_dSampleVolume >= 0 && config.m_dSampleVolume < cell)) FuzzFault("a sample past its cell");
                if (!std::isfinite(cell) || !std::isfinite(expansion) || expansion <= 0) FuzzFault("a volume out of range");
                if (!std::isfinite(gas.GaugeA()) || !std::isfinite(gas.GaugeB())) FuzzFault("a pressure out of range");
                if (!(config.m_dWallCelsius >= -10.0 && config.m_dWallCelsius <= 60.0)) FuzzFault("a wall temperature out of range");
            }
        }
    }
    return 0;
}
