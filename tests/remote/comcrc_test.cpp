/*
 * Checks a 16-bit CRC against a known value, against itself when continued block by block, and
 * against a plain bitwise calculation.
 */
#include "remote/comcrc.h"

#include <gtest/gtest.h>

#include <string>

TEST(CommCRC, CheckValueAndBlockwiseContinuation)
{
    const CCommCRC crc;
    EXPECT_EQ(crc("123456789", 9, 0), 0x31C3);
    EXPECT_EQ(crc("", 0, 0x1234), 0x1234);
    std::string data;
    for (int i = 0; i < 2500; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
    const unsigned short whole = crc(data.data(), static_cast<unsigned>(data.size()), 0);
    unsigned short blocks = 0;
    // 2500 bytes make blocks of 1024, 1024 and 452; passing the last result in as the start value
    // continues the CRC.
    for (std::size_t at = 0; at < data.size(); at += 1024) {
        const std::size_t n = std::min<std::size_t>(1024, data.size() - at);
        blocks = crc(data.data() + at, static_cast<unsigned>(n), blocks);
    }
    EXPECT_EQ(blocks, whole);
    // A bitwise reference of the same polynomial.
    unsigned reference = 0;
    for (char c : data) {
        // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended into
        // the higher bits.
        reference ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            reference = (reference & 0x8000u) ? ((reference << 1) ^ 0x1021u) & 0xFFFFu
                                              : (reference << 1) & 0xFFFFu;
    }
    EXPECT_EQ(whole, reference);
}
