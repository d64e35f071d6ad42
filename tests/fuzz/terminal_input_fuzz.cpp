// What a terminal types into the user-interface process, then its end: TAB and a digit switch
// the shown slot, the remote services' bytes 128 to 150 never reach a unit, every other byte
// reaches the slot shown when it came, in order, and the ended input is no longer watched.
#include "frame/task_ui.h"
#include "fuzz_line.h"
#include "support/sandbox.h"
#include "support/ui_slots.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    // A slot switch clears the display, which waits a tenth of a second.
    static CQuickWaits waits;
    static CUISlots slots(3);
    static CPhysicalScreen display(3);
    static const bool registered = [] {
        for (int i = 0; i < 3; ++i) {
            slots.WriteLabel(i, "Unit");
            display.AddClient(static_cast<unsigned>(i), "Unit", &slots.Screen(i));
        }
        return true;
    }();
    (void)registered;
    CQuickWaits::Forget();

    size = std::min<std::size_t>(size, 60000);
    display.ShowClient(0);
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    if (size > 0 && ::write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(ends[1]);

    // The bytes each slot should get.
    std::string expected[3];
    int shown = 0;
    bool tab = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (c == '\t') {
            tab = true;
            continue;
        }
        if (tab) {
            tab = false;
            if (c >= '1' && c <= '9') {
                if (c <= '3') shown = c - '1';
                continue;
            }
        }
        if (c < 128 || c > 150) expected[shown] += static_cast<char>(c);
    }

    std::string got[3];
    {
        CInputStream input(ends[0], display);
        input.SetSlotPipes(slots.Data(), slots.Count());
        for (std::size_t reads = 0; reads <= size + 1 && input.IsWatched(); ++reads) {
            fd_set ready;
            FD_ZERO(&ready);
            input.InitFDSet(&ready);
            const int target = slots.Data()[display.GetCurrentIndex()].m_iScreenPipeWrite;
            input.CheckFDActivity(&ready, target, false);
            for (int s = 0; s < 3; ++s) got[s] += slots.Drain(s);
        }
        if (input.IsWatched()) std::abort();
    }
    ::close(ends[0]);
    for (int s = 0; s < 3; ++s) {
        if (got[s] != expected[s]) std::abort();
    }
    if (display.GetCurrentIndex() != shown) std::abort();
    return 0;
}
