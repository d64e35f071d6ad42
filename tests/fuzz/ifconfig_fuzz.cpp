// What "/sbin/ifconfig eth0" prints, as ParseIfconfig reads it. The first byte's bit 0 says
// whether DHCP is in use.
#include "fuzz_line.h"
#include "network_fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    NetworkFuzzSandbox();
    static CNetworkInterface s_network;
    // Clears what the previous input left in the static object; the check after a failed parse
    // relies on the default address being back.
    s_network.SetDefaults();
    s_network.UseDHCP(data[0] & 1);
    const std::string output(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool parsed = s_network.ParseIfconfigOutput(output);
    NetworkFuzzCheckFields(s_network);
    if (parsed) {
        for (const char* field : {s_network.GetIPAddress(), s_network.GetBroadcastAddress(), s_network.GetSubnetMask()})
            if (!CNetworkInterface::IsValidIPv4Address(field)) FuzzFault("a word taken that is no address");
        // The mark must match the mode in both directions: a first byte of 1 requires it after a
        // successful parse, a first byte of 2 forbids it.
        if (s_network.HaveDHCPAddress() != s_network.UsingDHCP()) FuzzFault("the DHCP address mark is wrong");
    } else {
        if (s_network.HaveDHCPAddress()) FuzzFault("a DHCP address from a failed parse");
        // The literal is the address expected from SetDefaults, so any other value means the
        // failed parse stored something.
        if (std::strcmp(s_network.GetIPAddress(), "192.168.77.101") != 0) FuzzFault("a failed parse changed the address");
    }
    return 0;
}
