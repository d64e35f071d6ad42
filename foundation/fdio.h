#pragma once
// Whole reads from pipes and terminals.

#include <cstddef>
#include <cstdint>

// Reads exactly size bytes, waiting for them (also on a non-blocking descriptor) and retrying
// after signals. False when the descriptor ended or failed first.
bool ReadFull(int fd, void* data, std::size_t size);

// Reads and drops exactly size bytes, in bounded pieces; false as for ReadFull.
bool SkipFull(int fd, std::uint64_t size);
