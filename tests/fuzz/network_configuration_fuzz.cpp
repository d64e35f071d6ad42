// The interfaces file (/etc/network/interfaces) as ReadNetworkConfiguration reads it. The first
// byte sets the scene: bit 0, the running interface reports an address; bit 1, DHCP before.
#include "fuzz_line.h"
#include "network_fuzz_support.h"

#include <cstring>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    NetworkFuzzSandbox();
    const bool reporting = data[0] & 1;
    const bool dhcpBefore = data[0] & 2;
    NetworkFuzzIfconfigReports(reporting);
    CNetworkInterface network;
    network.SetDefaults();
    network.UseDHCP(dhcpBefore);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const bool read = network.ReadNetworkConfigurationFrom(in);
    NetworkFuzzCheckFields(network);
    if (read && !reporting) FuzzFault("read without an address from the interface");
    if (read && std::strcmp(network.GetIPAddress(), "10.0.5.17") != 0)
        FuzzFault("an address not from the running interface");
    if (!read && std::strcmp(network.GetIPAddress(), "192.168.77.101") != 0)
        FuzzFault("a failed read changed the address");
    if (network.HaveDHCPAddress() && !(read && network.UsingDHCP()))
        FuzzFault("a DHCP address without DHCP");
    return 0;
}
