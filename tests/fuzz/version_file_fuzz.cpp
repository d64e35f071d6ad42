// The head of the instrument's text files: ReadVersion, then the section headings and the first
// body line, as a settings file reader walks them. The first byte picks the heading.
#include "fuzz_line.h"

#include "foundation/version_file.h"

#include <array>
#include <sstream>

namespace {

constexpr std::array<const char*, 2> caszHeadings = {"Quorvel 8537 settings", "#VERSION"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string heading = caszHeadings[data[0] % caszHeadings.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(text);
    bool readable = false;
    const int version = ReadVersion(in, heading, readable);
    if (readable && !in) FuzzFault("readable, but the stream failed");
    if (!readable && version != 0) FuzzFault("a version from an unreadable file");
    if (readable) {
        for (int section = 0; section < 4 && in; ++section) {
            SkipSectionHeading(in);
            const std::istream::int_type c = in.peek();
            if (c == '#' || c == '\n') FuzzFault("a heading left unskipped");
            std::string line;
            std::getline(in, line);
        }
    }
    return 0;
}
