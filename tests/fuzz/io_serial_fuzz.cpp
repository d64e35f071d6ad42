// The serial line's own reads, as CIOSerial does them on the unit chain: line-mode reads into
// buffers of every size, ReplyContains and raw GetChar. The first byte picks the read (its
// value modulo 4), the second the buffer size or the text looked for; the rest is the line.
#include "fuzz_line.h"

#include <array>
#include <vector>

namespace {

constexpr std::array<const char*, 6> caszTexts = {"Ver", "ok", "E\r\n", "\r\n", "15", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzLine line;
    if (size < 2) return 0;
    const int read = data[0] % 4;
    const unsigned parameter = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    CIOSerial& port = line.Port();
    switch (read) {
    case 0:
    case 1: {
        const char eol = read == 0 ? ';' : '>';
        const unsigned length = parameter + 1;
        std::vector<char> buffer(length);
        line.Feed(bytes, eol, CFuzzLine::Tail(eol));
        if (port.Read(buffer.data(), length, eol) > length) FuzzFault("read past its buffer");
        break;
    }
    case 2: {
        const char eol = parameter & 0x80 ? ';' : '>';
        line.Feed(bytes, eol, CFuzzLine::Tail(eol));
        port.ReplyContains(caszTexts[parameter % caszTexts.size()], eol);
        break;
    }
    default: {
        // Raw input delivers every byte: one GetChar each, none of which may wait.
        line.Feed(bytes, 0, "");
        char c = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!port.GetChar(c)) FuzzFault("a byte sent was not received");
            if (c != bytes[i]) FuzzFault("a byte came changed");
        }
        break;
    }
    }
    return 0;
}
