#pragma once
// Host build only, inside the platform layer: what the command stand-ins do beyond recording
// their arguments.

#include <string>
#include <vector>

namespace NPlatform::Host::StandIns {

// Before the stand-in of that name answers, whatever its status (ifup and ifdown note the
// interfaces file they find).
void Observe(const std::string& name);
// A stand-in that was not told to fail does its work; returns its exit status (lpr keeps the
// job).
int Run(const std::string& name, const std::vector<std::string>& argv, const std::string* input);

// When a record is made: the machine's own calendar time in nanoseconds (not the sandbox's
// offset clock), as file times are, so that records and files can be put in the order made.
long long MadeNs();

// The ping of the sandbox: an address in the board's network (192.168.76.0 to 192.168.77.255)
// answers four times; any other is unreachable (status 2, no loss line).
int Ping(const std::vector<std::string>& argv, std::string* output);

// The stand-in's output as the sandbox's own board keeps it: it follows what the board would
// report (ifconfig after ifup) until a test sets its own with SetCommandOutput.
void SetFollowingOutput(const std::string& name, const std::string& output);
bool OutputFollows(const std::string& name);
// ifconfig's report of a running eth0 with this address and mask (broadcast of its network).
// Empty when either is no IPv4 address.
std::string IfconfigReport(const std::string& address, const std::string& mask);
// What ifconfig reports once eth0 is brought up from this interfaces file: empty unless eth0
// is static with an address and a mask.
std::string StaticEth0Report(const std::string& interfaces);

// Records a command as RunCommand does (seen by RecordedCommands).
void RecordCommand(const std::vector<std::string>& argv);
// The status SetCommandStatus gave the command's name; false when none is set.
bool ForcedStatus(const std::string& name, int* status);

}  // namespace NPlatform::Host::StandIns
