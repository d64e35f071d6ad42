#pragma once
// Pages of a range that are resident in memory (mincore), for the memory benchmarks.

#include <cstddef>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// None when the kernel could not tell: a count made up then would read as a figure.
inline std::optional<std::size_t> ResidentPages(const void* start, std::size_t size)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> vector((size + page - 1) / page);
    if (::mincore(const_cast<void*>(start), size, vector.data()) != 0) return std::nullopt;
    std::size_t resident = 0;
    for (unsigned char v : vector) resident += v & 1;
    return resident;
}
