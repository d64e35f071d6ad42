// Any keys into the remote address entry: the address stays 20 characters of digits, '.' and
// blanks, and the ping is given one address without blanks, or nothing.
#include "fuzz_line.h"

#include "controller/qt_cpu_test.h"

#include <string>

namespace {

bool AddressCharacter(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string address = cszServiceNetworkAddress;
    address.resize(20, ' ');
    int typed = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (SQTCPUTest::StepRemoteAddress(address, typed, data[i])) break;
        if (address.size() != 20) FuzzFault("the address changed its width");
        if (typed < 0 || typed > 20) FuzzFault("typed past the address");
        for (char c : address)
            if (!AddressCharacter(c)) FuzzFault("a character no address holds");
    }
    const std::vector<std::string> argv = SQTCPUTest::PingCommand(address);
    if (argv.empty()) return 0;
    if (argv.size() != 4 || argv[0] != "/bin/ping" || argv[1] != "-c" || argv[2] != "4")
        FuzzFault("another command than the ping");
    if (argv[3].empty() || argv[3].find(' ') != std::string::npos) FuzzFault("an address with blanks");
    return 0;
}
