#pragma once
// Intel HEX records, the text form of the unit application that the units' boot loader takes:
// ":" then, in pairs of hexadecimal digits, the data length, the address (high byte first), the
// type, the data and the checksum, which makes the sum of all those bytes 0 modulo 256.
//
// One codec for everything that writes or reads the format: the image generator, the simulated
// boot loader and the tests. It sits in the bottom layer because the simulated units, which
// link nothing of the controller, must share it; it knows the format only, not the dialogue.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace NIntelHex {

enum ERecordType : std::uint8_t {
    eData = 0,
    eEndOfFile = 1,
    eExtendedSegmentAddress = 2,
    eStartSegmentAddress = 3,
    eExtendedLinearAddress = 4,
    eStartLinearAddress = 5,
};

// A record holds at most 255 data bytes.
struct SRecord {
    std::uint16_t m_usAddress = 0;
    std::uint8_t m_ucType = eData;
    std::vector<std::uint8_t> m_aucData;
    bool operator==(const SRecord&) const = default;
};

// The checksum byte of the record (of its first 255 data bytes).
std::uint8_t Checksum(const SRecord& record);

// The record's text, upper-case digits, without a line end.
std::string Format(const SRecord& record);

// The record in the text, which holds no line end. False, and the record untouched, when the
// text is not exactly one record: no leading ':', a character that is not a hexadecimal digit,
// a length that disagrees with the digits, or a wrong checksum. Both cases of digits are taken.
bool Parse(std::string_view text, SRecord& record);

// The HEX text of the records, each ended by CR LF, as the image carries it.
std::string FormatLines(const std::vector<SRecord>& records);

}  // namespace NIntelHex
