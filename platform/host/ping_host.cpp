// The host's ping: no packet leaves the machine. The sandbox's network is the board's
// (its address and mask), and every address in it answers.
#include "platform/host/sandbox.h"
#include "platform/host/stand_ins.h"

#include <arpa/inet.h>
#include <string>

namespace NPlatform::Host::StandIns {
namespace {

// Only dotted IPv4 text parses, so a host name counts as outside. The parsed values share network
// byte order, so they can be masked and compared without conversion.
bool InSandboxNetwork(const std::string& address)
{
    in_addr target{};
    in_addr board{};
    in_addr mask{};
    if (::inet_pton(AF_INET, address.c_str(), &target) != 1) return false;
    ::inet_pton(AF_INET, cszBoardAddress, &board);
    ::inet_pton(AF_INET, cszBoardMask, &mask);
    return (target.s_addr & mask.s_addr) == (board.s_addr & mask.s_addr);
}

}  // namespace

int Ping(const std::vector<std::string>& argv, std::string* output)
{
    const std::string address = argv.empty() ? std::string() : argv.back();
    std::string text;
    int status = 0;
    // The address is taken from the last argument, so at least two are needed: with one, that
    // would be the command's own name.
    if (argv.size() >= 2 && InSandboxNetwork(address)) {
        text = "PING " + address + " (" + address + ") 56(84) bytes of data.\n";
        for (int i = 1; i <= 4; ++i)
            text += "64 bytes from " + address + ": icmp_seq=" + std::to_string(i) + " ttl=64 time=0.3 ms\n";
        text += "\n--- " + address + " ping statistics ---\n"
                "4 packets transmitted, 4 received, 0% packet loss, time 3004ms\n"
                "rtt min/avg/max/mdev = 0.300/0.300/0.300/0.000 ms\n";
    } else {
        text = "connect: Network is unreachable\n";
        // The non-zero status lets a caller detect the failure without reading the text.
        status = 2;
    }
    // Appends, keeping what the caller's string already holds; a null output still gets the
    // status.
    if (output) *output += text;
    return status;
}

}  // namespace NPlatform::Host::StandIns
