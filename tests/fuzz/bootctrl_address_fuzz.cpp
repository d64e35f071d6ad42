// Address texts turned into four bytes: the running interface's report (ifconfig's output, as
// the network settings read it) through GetIP, and the raw text itself. Four numbers 0 to 255
// give their bytes, anything else four zeros; nothing is read past the text.
#include "fuzz_files.h"
#include "fuzz_line.h"

#include "frame/bootctrl.h"
#include "frame/network_interface.h"
#include "platform/host/sandbox.h"

#include <cstring>
#include <string>

namespace {

void CheckConversion(const char* text)
{
    char bytes[4] = {1, 1, 1, 1};
    if (CBootControl::DottedToBytes(text, bytes)) {
        std::string again;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) again += '.';
            again += std::to_string(static_cast<unsigned char>(bytes[i]));
        }
        char check[4];
        if (!CBootControl::DottedToBytes(again.c_str(), check) || std::memcmp(bytes, check, 4) != 0)
            FuzzFault("bytes that do not read back");
        if (!CNetworkInterface::IsValidIPv4Address(again)) FuzzFault("an invalid address taken");
    } else if (std::memcmp(bytes, "\0\0\0\0", 4) != 0) {
        FuzzFault("a refused text left bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The text alone, as a zero-terminated string of its own (up to its first zero byte).
    CheckConversion(text.c_str());

    FuzzWriteFile(sandbox, "/etc/network/interfaces", "auto eth0\niface eth0 inet static\n");
    // What the stand-ins were asked would grow with every input.
    NPlatform::Host::ClearRecordedCommands();
    NPlatform::Host::SetCommandOutput("ifconfig", text);
    char address[4], mask[4];
    CBootControl::GetIP(address, mask);
    const CNetworkInterface network;
    char expected[4];
    CBootControl::DottedToBytes(network.GetIPAddress(), expected);
    if (std::memcmp(address, expected, 4) != 0) FuzzFault("GetIP differs from the configuration");
    CBootControl::DottedToBytes(network.GetSubnetMask(), expected);
    if (std::memcmp(mask, expected, 4) != 0) FuzzFault("GetIP's mask differs from the configuration");
    return 0;
}
