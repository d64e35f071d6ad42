#pragma once
// The system calls behind NPlatform's creation functions, shared by the host and board builds.

#include <cstddef>

namespace NPlatform::NDirect {

int CreateSharedSegment(std::size_t size);
void* AttachSharedSegment(int id);

}  // namespace NPlatform::NDirect
