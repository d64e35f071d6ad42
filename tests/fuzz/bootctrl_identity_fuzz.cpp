// The broadcast identity file: two words separated by white space, true only when white space
// follows the second.
#include "fuzz_files.h"
#include "fuzz_line.h"

#include "frame/bootctrl.h"

#include <cctype>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The sandbox is kept from input to input, and the file is replaced each time.
    static CSandbox sandbox;
    FuzzWriteFile(sandbox, "/var/opt/lib/zdx_broadcast_id",
                  std::string_view(reinterpret_cast<const char*>(data), size));
    // "?" is neither empty nor white space, so the checks below also hold for a word that the call
    // leaves untouched.
    std::string model = "?", serial = "?";
    const bool ok = CBootControl::GetBroadcastID(&model, &serial);
    for (const std::string* word : {&model, &serial}) {
        for (char c : *word) {
            if (std::isspace(static_cast<unsigned char>(c))) FuzzFault("white space in a word");
        }
    }
    if (ok && (model.empty() || serial.empty())) FuzzFault("true without two words");
    // This limit applies to a false result too, when a word may have been filled without the call
    // succeeding.
    if (model.size() + serial.size() > 1024) FuzzFault("more read than the file's head");
    if (!ok) CBootControl::GetBroadcastID(nullptr, nullptr);
    return 0;
}
