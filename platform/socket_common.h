#pragma once
// Shared by both builds of NPlatform::OpenServerSocket.

#include <cstdint>

namespace NPlatform::Detail {

// A socket of the type bound to the IPv4 address (host byte order) and port; -1 on failure.
int BindSocket(int type, std::uint32_t address, int port);

}  // namespace NPlatform::Detail
