/*
 * Holds state that lasts for the whole process, one sandbox and the ifconfig report last chosen,
 * and checks a record's text fields after a read.
 */
#include "network_fuzz_support.h"

#include "fuzz_line.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"

#include <cstring>

const char* const g_cszNetworkFuzzIfconfig =
    "eth0      Link encap:Ethernet  HWaddr 00:50:C2:00:00:01\n"
    "          inet addr:10.0.5.17  Bcast:10.0.5.255  Mask:255.255.255.0\n"
    "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";

void NetworkFuzzSandbox()
{
    static CSandbox s_sandbox;
    NPlatform::Host::ClearRecordedCommands();
}

void NetworkFuzzIfconfigReports(bool reporting)
{
    // -1 matches neither 0 nor 1, so the first call gets past the early return.
    static int s_iReporting = -1;
    if (s_iReporting == static_cast<int>(reporting)) return;
    s_iReporting = reporting;
    NPlatform::Host::SetCommandOutput("ifconfig", reporting ? g_cszNetworkFuzzIfconfig : "");
}

void NetworkFuzzCheckFields(const CNetworkInterface& network)
{
    for (const char* field : {network.GetIPAddress(), network.GetBroadcastAddress(), network.GetSubnetMask(),
                              network.GetEMailServer()}) {
        // strnlen stops at s_iFieldSize, so a field without a NUL gives exactly that size and
        // fails here.
        if (::strnlen(field, CNetworkInterface::s_iFieldSize) >= CNetworkInterface::s_iFieldSize)
            FuzzFault("a text field ran past its room");
    }
}
