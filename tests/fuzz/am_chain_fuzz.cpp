// The chain's replies as CAMChain reads them from the line: Query and every get. The first byte
// picks the unit (its value modulo 6) and the request (its value / 6, modulo 10); the rest is
// what comes back on the line.
#include "fuzz_line.h"

#include "frame/am_chain.h"
#include "frame/am_ipc_interface.h"
#include "frame/msc1211.h"

#include <cstring>
#include <vector>

namespace {

// A caller's buffer of exactly the length it passes, so that a write past it is seen.
void GetText(CAMChain& chain, int unit, unsigned length)
{
    std::vector<char> out(length + 1);
    if (chain.GetSerialNumber(unit, out.data(), length) && std::strlen(out.data()) > length)
        FuzzFault("serial number longer than asked for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzLine line;
    static CMSC1211 msc(line.Port(), "", 0);
    static CAMChain chain(msc, 6);
    if (size == 0) return 0;
    const int unit = data[0] % 6;
    const int request = data[0] / 6 % 10;
    // A get discards what came late before it asks, so the reply leaves only after the request.
    line.FeedOnRequest(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), ';',
                       CFuzzLine::Tail(';'));
    switch (request) {
    case 0:
        chain.Query(unit);
        if (chain.GetModel().size() > 4) FuzzFault("model of more than 4 characters");
        break;
    case 1:
        GetText(chain, unit, 4);
        break;
    case 2: {
        SConfiguration configuration;
        chain.GetConfiguration(unit, configuration);
        break;
    }
    case 3: {
        EStatus status;
        chain.GetStatus(unit, status);
        break;
    }
    case 4: {
        EValveState v[4];
        chain.GetValves(unit, v[0], v[1], v[2], v[3]);
        break;
    }
    case 5: {
        SLEDs leds;
        chain.GetLEDs(unit, leds);
        break;
    }
    case 6: {
        long raw = 0;
        chain.GetPressure(unit, raw);
        break;
    }
    case 7: {
        long raw = 0;
        chain.GetTemperature(unit, raw);
        break;
    }
    case 8: {
        SCalibrationData calibration;
        chain.GetCalibrationData(unit, calibration);
        break;
    }
    default:
        GetText(chain, unit, 200);
        break;
    }
    line.Settle();
    return 0;
}
