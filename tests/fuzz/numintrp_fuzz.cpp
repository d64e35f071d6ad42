// The interpolation tables as files hold them: the byte form (Read) or the text form
// (operator>>), then the evaluations a caller makes of what was read. The first byte picks the
// form (bit 0) and the interpolator's own type (bit 1).
#include "fuzz_line.h"

#include "foundation/numintrp.h"

#include <cmath>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const bool text = data[0] & 1;
    CNumInterpolate table(data[0] & 2 ? CNumInterpolate::eAkima : CNumInterpolate::eLinear);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (text) {
        in >> table;
    } else {
        table.Read(in);
        if (!in && table.GetCount() != 0) FuzzFault("a damaged stream left a table");
    }
    if (table.GetX().GetCount() != table.GetY().GetCount()) FuzzFault("x and y counts differ");
    const unsigned n = table.GetCount();
    if (n > cuiNumVectorStreamLimit) FuzzFault("more points than the limit");
    // Every point, the middle of every interval and beyond both ends, forwards and back; the
    // next turning point (a walk over the table) from a few places.
    double sum = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned k = 0; k < n; ++k) {
            const unsigned i = pass == 0 ? k : n - 1 - k;
            const double x = table.GetX()[i];
            const double next = i + 1 < n ? table.GetX()[i + 1] : x + 1.0;
            for (const double at : {x, (x + next) / 2.0, x - 1.0, next + 1.0}) {
                sum += table.Interpolate(at) + table.Slope(at);
            }
        }
    }
    sum += table.Interpolate(0.0) + table.Slope(0.0) + table.NextExtreme(0.0);
    for (const unsigned i : {0u, n / 2, n - 1}) {
        if (i < n) sum += table.NextExtreme(table.GetX()[i]) + table.NextExtreme(table.GetX()[i] - 1.0);
    }
    FuzzUse(static_cast<double>(sum));
    return 0;
}
