#pragma once
// Writes all of the bytes to a file descriptor, across short writes and signals.

#include <cstddef>

bool WriteDescriptor(int fd, const char* data, std::size_t size);
