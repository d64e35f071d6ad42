// The boot-loader version file, read as the boot control reads it: at most 31 characters of its
// first line. Each input is read in a child of its own, since a process keeps the text once it
// has read one.
#include "fuzz_line.h"

#include "frame/bootctrl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    const std::string content(reinterpret_cast<const char*>(data), size);
    sandbox.WriteFile("/var/opt/lib/zdx_bootversion", content);
    const pid_t child = ::fork();
    if (child < 0) FuzzFault("no child");
    if (child == 0) {
        char text[40];
        std::memset(text, 'x', sizeof text);
        CBootControl::GetBootVer(text, sizeof text);
        const std::size_t n = strnlen(text, sizeof text);
        // The first line's first 31 bytes at most, up to a zero byte.
        std::string expected(content.substr(0, 31).c_str());
        expected = expected.substr(0, expected.find_first_of("\r\n"));
        char small[4];
        CBootControl::GetBootVer(small, sizeof small);
        const bool ok = n < 32 && std::string(text) == expected &&
                        std::string(small) == expected.substr(0, 3);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) FuzzFault("the version text is not the file's first line");
    return 0;
}
