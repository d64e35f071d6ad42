// The boot-loader version file, read as the boot control reads it: at most 31 characters of its
// first line, up to a zero byte.
#include "fuzz_files.h"
#include "fuzz_line.h"

#include "frame/bootctrl.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    const std::string content(reinterpret_cast<const char*>(data), size);
    FuzzWriteFile(sandbox, "/var/opt/lib/zdx_bootversion", content);
    char text[40];
    std::memset(text, 'x', sizeof text);
    CBootControl::ReadBootVer(text, sizeof text);
    const std::size_t n = strnlen(text, sizeof text);
    std::string expected(content.substr(0, 31).c_str());
    expected = expected.substr(0, expected.find_first_of("\r\n"));
    char small[4];
    CBootControl::ReadBootVer(small, sizeof small);
    if (n >= 32 || std::string(text) != expected || std::string(small) != expected.substr(0, 3))
        FuzzFault("the version text is not the file's first line");
    return 0;
}
