#pragma once
// What the network configuration's fuzz targets share: a sandbox for the process (the readers
// run ifconfig's stand-in), the ifconfig report of a running interface, and the check that no
// text field of the record ran past its room.

#include "frame/network_interface.h"

#include <string>

// Makes the process's sandbox on first use and forgets the commands recorded so far, so that
// a long run keeps no growing log.
void NetworkFuzzSandbox();

// What "/sbin/ifconfig eth0" prints from now on: the address 10.0.5.17 when reporting, else
// nothing.
void NetworkFuzzIfconfigReports(bool reporting);
extern const char* const g_cszNetworkFuzzIfconfig;

// Every text field holds at most 15 characters and its NUL.
void NetworkFuzzCheckFields(const CNetworkInterface& network);
