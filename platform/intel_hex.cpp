/*
 * Turns Intel HEX records into text and back. Format and Checksum share DataLength, so the length
 * byte, the data written and the sum agree even for an oversized record. Parse collects the bytes
 * in a local buffer, checks length and sum, and only then fills the caller's record.
 */
#include "platform/intel_hex.h"

namespace NIntelHex {
namespace {

constexpr std::size_t cuiMaxData = 255;
constexpr std::size_t cuiFixedBytes = 5;  // length, two address bytes, type, checksum

// The digit's value, or -1 for any other character, which Parse uses to refuse the text.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void AppendByte(std::string& text, std::uint8_t b)
{
    static const char s_acDigits[] = "0123456789ABCDEF";
    text += s_acDigits[b >> 4];
    text += s_acDigits[b & 0x0F];
}

// Data past the limit is left out: a record with 300 bytes is written and summed as one with 255.
std::size_t DataLength(const SRecord& record)
{
    return record.m_aucData.size() < cuiMaxData ? record.m_aucData.size() : cuiMaxData;
}

}  // namespace

std::uint8_t Checksum(const SRecord& record)
{
    const std::size_t length = DataLength(record);
    unsigned sum = static_cast<unsigned>(length) + (record.m_usAddress >> 8) + (record.m_usAddress & 0xFFu) +
                   record.m_ucType;
    for (std::size_t i = 0; i < length; ++i) sum += record.m_aucData[i];
    // For the end-of-file record the sum is 1 and the result 0x100 - 1 = 0xFF, giving
    // ":00000001FF". A sum of 0 gives 0x100, which the cast turns into 0.
    return static_cast<std::uint8_t>(0x100u - (sum & 0xFFu));
}

std::string Format(const SRecord& record)
{
    const std::size_t length = DataLength(record);
    std::string text;
    text.reserve(1 + 2 * (length + cuiFixedBytes));
    text += ':';
    AppendByte(text, static_cast<std::uint8_t>(length));
    AppendByte(text, static_cast<std::uint8_t>(record.m_usAddress >> 8));
    AppendByte(text, static_cast<std::uint8_t>(record.m_usAddress));
    AppendByte(text, record.m_ucType);
    for (std::size_t i = 0; i < length; ++i) AppendByte(text, record.m_aucData[i]);
    AppendByte(text, Checksum(record));
    return text;
}

bool Parse(std::string_view text, SRecord& record)
{
    // The shortest record is 11 characters: the colon and five pairs of digits.
    if (text.size() < 1 + 2 * cuiFixedBytes || text[0] != ':' || (text.size() - 1) % 2 != 0) return false;
    const std::size_t count = (text.size() - 1) / 2;
    // Must come before the loop, as it keeps the writes inside the array.
    if (count > cuiMaxData + cuiFixedBytes) return false;
    std::uint8_t bytes[cuiMaxData + cuiFixedBytes];
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int hi = DigitValue(text[1 + 2 * i]);
        const int lo = DigitValue(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        sum += bytes[i];
    }
    // The sum here includes the checksum byte itself, so a sound record comes to 0 in its low
    // eight bits. The length byte must also account for every pair read.
    if (bytes[0] + cuiFixedBytes != count || (sum & 0xFFu) != 0) return false;
    record.m_usAddress = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    record.m_ucType = bytes[3];
    record.m_aucData.assign(bytes + 4, bytes + 4 + bytes[0]);
    return true;
}

std::string FormatLines(const std::vector<SRecord>& records)
{
    std::string text;
    for (const SRecord& r : records) text += Format(r) + "\r\n";
    return text;
}

}  // namespace NIntelHex
