// The mail relay's file (/etc/ssmtp/ssmtp.conf) as ReadEMailConfiguration reads it.
#include "fuzz_line.h"
#include "network_fuzz_support.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NetworkFuzzSandbox();
    static CNetworkInterface s_network;
    // The interface outlives each input, so without this a server read from an earlier file could
    // be taken for one from this file.
    s_network.SetDefaults();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const bool read = s_network.ReadEMailConfigurationFrom(in);
    NetworkFuzzCheckFields(s_network);
    const std::string server = s_network.GetEMailServer();
    if (!read && !server.empty()) FuzzFault("a server from a file without one");
    // The server must stand directly after an equals sign. If it is empty, any equals sign in the
    // text is enough.
    if (read && text.find("=" + server) == std::string::npos) FuzzFault("a server that is not in the file");
    return 0;
}
