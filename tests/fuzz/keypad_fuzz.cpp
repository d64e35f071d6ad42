// The keypad's characters, any of them, then the device's end: only the codes of the
// translation table reach the current slot, the unit selection only ever picks a registered
// slot, and the ended device is no longer watched.
#include "frame/physicalkeypad.h"
#include "fuzz_files.h"
#include "fuzz_line.h"
#include "support/sandbox.h"
#include "support/ui_slots.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsTableCode(unsigned char c, bool standardOther)
{
    static const std::string codes = std::string("\x01\x02\x0d\x0e\x0f\x10\x12\x14\x15\x17\x18\x19\x1a\x1b") +
                                     "0123456789.";
    return standardOther || codes.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    // A slot switch clears the display, which waits a tenth of a second.
    static CQuickWaits waits;
    static CUISlots slots(3);
    static CPhysicalScreen display(6);
    static const bool registered = [] {
        for (int i = 0; i < 2; ++i) {
            slots.WriteLabel(i, "Unit");
            display.AddClient(static_cast<unsigned>(i), "Unit", &slots.Screen(i));
        }
        return true;
    }();
    (void)registered;
    CQuickWaits::Forget();

    size = std::min<std::size_t>(size, 60000);
    // A plain file stands in for the device: read in pieces, then its end.
    FuzzWriteFile(sandbox, "/dev/kpd", std::string_view(reinterpret_cast<const char*>(data), size));
    display.ShowClient(0);
    CPhysicalKeyPad keypad(display, 6);
    for (int i = 0; i < 3; ++i) keypad.SetOutputPipe(i, slots.Data()[i].m_iScreenPipeWrite);
    std::string got[3];
    for (std::size_t reads = 0; reads <= size / 32 + 1 && keypad.IsWatched(); ++reads) {
        fd_set ready;
        FD_ZERO(&ready);
        keypad.InitFDSet(&ready);
        keypad.ProcessChars(&ready, false);
        for (int s = 0; s < 3; ++s) got[s] += slots.Drain(s);
        if (!display.IsDisplayIndexValid(static_cast<unsigned>(keypad.GetCurrentSlot()))) std::abort();
    }
    if (keypad.IsWatched()) std::abort();
    if (!got[2].empty()) std::abort();
    // A byte outside the table only ever comes through standard mode as itself.
    std::array<bool, 256> inInput{};
    for (std::size_t i = 0; i < size; ++i) inInput[data[i]] = true;
    for (int s = 0; s < 2; ++s) {
        for (unsigned char c : got[s]) {
            if (!IsTableCode(c, inInput[c])) std::abort();
        }
    }
    return 0;
}
