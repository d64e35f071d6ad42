// The date and time texts the operator or a file gives: CDate ("dd/mm/yy") and CTime ("h",
// "h:mm", "h:mm:ss"), then what a caller does with a value it accepted. The first byte picks
// which (bit 0).
#include "fuzz_line.h"

#include "foundation/date_and_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        CTime time(0, 0, 0);
        time.SetValueString(text);
        const std::string shown = time.GetValueString(false, true) + time.GetValueString(true, false);
        if (time.IsValid() && time.IsInRange()) {
            const CTime span = time - CTime(12, 30, 30);
            if (!span.IsInRange()) FuzzFault("a span across midnight out of range");
            CDate date("01/01/26");
            FuzzUse(static_cast<double>(static_cast<long>(DateTimeToTimeT(date, time)) + static_cast<long>(shown.size())));
        }
    } else {
        CDate date("01/01/00");
        date.SetValueString(text);
        const std::string shown = date.GetValueString();
        if (date.IsValid() && date.IsInRange()) {
            if (date.Year() < 0 || date.Year() > 99) FuzzFault("a year beyond two digits");
            FuzzUse(static_cast<double>(static_cast<long>(DateTimeToTimeT(date, CTime(12, 0, 0))) + static_cast<long>(shown.size())));
        }
    }
    return 0;
}
