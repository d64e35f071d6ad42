// The unit boot loader's answers in the download dialogue, as CMSC1211 reads them: the banner
// after the carriage return, the flash register answers, the page erases and the record
// acknowledges of a two-record image. The input is what the boot loader sends once asked.
#include "fuzz_line.h"

#include "frame/msc1211.h"

namespace {

constexpr char cszImage[] = ":0100000002FD\r\n:00000001FF\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzLine line;
    static CQuickWaits waits;
    static CMSC1211 msc(line.Port(), cszImage, sizeof cszImage - 1);
    // Two replies may take their text from the tail: the one that runs out of input, and the
    // next, which fails and ends the dialogue.
    line.FeedOnRequest(std::string_view(reinterpret_cast<const char*>(data), size), '>',
                       CFuzzLine::Tail('>', 3));
    waits.Run([] {
        if (msc.FlashMode()) msc.Program();
    });
    line.Settle();
    return 0;
}
