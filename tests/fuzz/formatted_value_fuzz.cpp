// The formatted values' stream extraction as the settings files use it: numbers (double, int),
// choices (a decimal named-value id) and descriptions (text between double quotes), read one
// after the other from the same stream, then shown. The first byte picks the order.
#include "fuzz_line.h"

#include "foundation/formatted_value.h"
#include "foundation/units.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    TFormattedValue<double> number(1.5, 0.0, 100.0, 8, 3, "g");
    TFormattedValue<int> count(3, 0, 10, 4, 0, "");
    TFormattedValue<NNamedValues::EValue> choice(NNamedValues::eEmpty, NNamedValues::eEmpty,
                                                 NNamedValues::eEmpty);
    SZDescription description("before");
    // Two bits of the first byte for each field, the four pairs twice over.
    for (int field = 0; field < 8 && in; ++field) {
        switch ((data[0] >> (2 * (field % 4))) & 3) {
        case 0: in >> number; break;
        case 1: in >> count; break;
        case 2: in >> choice; break;
        default: in >> description; break;
        }
    }
    FuzzUse(static_cast<double>(number.GetValueString().size() + count.GetValueString().size() +
                                description.GetValueString().size() +
                                number.GetValueString(true, 3).size() + choice.GetValue()));
    return 0;
}
