// Packet data as a PC may send it compressed: the decompressor alone never writes past its work
// areas and never gives more than a packet's data; and data compressed then decompressed comes
// back as it was.
#include "remote/comdlink.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NCommCompression;
    // Exactly the sizes the link gives, on the heap, so that the sanitizer sees any overrun.
    unsigned char* a = static_cast<unsigned char*>(std::malloc(ciWorkSize));
    unsigned char* b = static_cast<unsigned char*>(std::malloc(ciWorkSize));
    unsigned char* table = static_cast<unsigned char*>(std::malloc(ciTableSize));
    int length = 0;
    const unsigned char* result = Decompress(data, static_cast<unsigned>(size), a, b, table, &length);
    if (result && (length < 0 || static_cast<unsigned>(length) > ciMaxData)) std::abort();
    if (size <= ciMaxData) {
        const std::size_t first = size > 0 ? data[0] % 6 : 0;
        const std::size_t cut = std::min(first, size);
        int packed = 0;
        const unsigned char* p = Compress(reinterpret_cast<const char*>(data), static_cast<int>(cut),
                                          reinterpret_cast<const char*>(data) + cut, static_cast<int>(size - cut), a, b,
                                          table, &packed);
        if (!p || packed < 1 || static_cast<std::size_t>(packed) > size + 1) std::abort();
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(packed)));
        std::memcpy(copy, p, static_cast<std::size_t>(packed));
        int back = 0;
        const unsigned char* r = Decompress(copy, static_cast<unsigned>(packed), a, b, table, &back);
        if (!r || static_cast<std::size_t>(back) != size || (size > 0 && std::memcmp(r, data, size) != 0)) std::abort();
        std::free(copy);
    }
    std::free(a);
    std::free(b);
    std::free(table);
    return 0;
}
