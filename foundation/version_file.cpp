#include "foundation/version_file.h"

#include <limits>
#include <locale>
#include <sstream>

std::string MakeVersionString(const std::string& heading, int version)
{
    return heading + " " + std::to_string(version) + "\n";
}

int ReadVersion(std::istream& in, const std::string& heading, bool& readable)
{
    readable = false;
    if (!in) return 0;
    std::string line;
    std::getline(in, line);
    if (line.compare(0, heading.size(), heading) != 0) {
        // No version line: the whole file, first line included, is of the oldest format.
        in.clear();
        in.seekg(0);
        readable = !in.fail();
        return 0;
    }
    // The version belongs on the version line: a number further down is the body's.
    std::istringstream rest(line.substr(heading.size()));
    rest.imbue(std::locale::classic());
    int version = 0;
    if (!(rest >> version)) {
        in.setstate(std::ios::failbit);
        return 0;
    }
    const std::streamoff consumed =
        rest.eof() ? static_cast<std::streamoff>(line.size() - heading.size())
                   : static_cast<std::streamoff>(rest.tellg());
    // Leave the rest of the line, normally its newline, to the reader.
    in.clear();
    in.seekg(static_cast<std::streamoff>(heading.size()) + consumed);
    readable = !in.fail();
    return version;
}

int ReadVersion(std::istream& in, const std::string& heading)
{
    bool readable = false;
    return ReadVersion(in, heading, readable);
}

void SkipSectionHeading(std::istream& in)
{
    for (;;) {
        const std::istream::int_type c = in.get();
        if (c == '\n') continue;
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (c == std::istream::traits_type::eof()) return;
        in.unget();
        return;
    }
}
