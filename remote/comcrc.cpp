/*
 * Computes the CRC a byte at a time from a table of 256 entries that is built at compile time.
 */
#include "remote/comcrc.h"

#include <array>

namespace {

constexpr std::array<unsigned short, 256> MakeTable()
{
    std::array<unsigned short, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        // Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives
        // 0x1021.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
        table[i] = static_cast<unsigned short>(crc);
    }
    return table;
}

constexpr std::array<unsigned short, 256> s_auiTable = MakeTable();

}  // namespace

unsigned short CCommCRC::operator()(const char* data, unsigned length, unsigned short start) const
{
    unsigned crc = start;
    for (unsigned i = 0; i < length; ++i) {
        const unsigned byte = static_cast<unsigned char>(data[i]);
        // Bits above the sixteenth pile up in crc but do no harm: the index is masked and the
        // final cast drops them.
        crc = (crc << 8) ^ s_auiTable[((crc >> 8) ^ byte) & 0xFFu];
    }
    return static_cast<unsigned short>(crc);
}
