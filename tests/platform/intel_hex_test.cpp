#include "platform/intel_hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NIntelHex::SRecord;

TEST(IntelHex, RecordsRoundTripThroughTheirText)
{
    const struct {
        SRecord m_sRecord;
        const char* m_szText;
    } cases[] = {
        {{0x0000, NIntelHex::eEndOfFile, {}}, ":00000001FF"},
        {{0x0000, NIntelHex::eData, {0x01, 0x02, 0x03}}, ":03000000010203F7"},
        {{0x807E, NIntelHex::eData, {0x12, 0x34}}, ":02807E001234BA"},
        {{0xFFFF, NIntelHex::eData, {0xFF}}, ":01FFFF00FF02"},
        {{0x0100, NIntelHex::eExtendedLinearAddress, {0x01, 0x00}}, ":020100040100F8"},
        {{0x1234, NIntelHex::eData, std::vector<std::uint8_t>(14, 0xA5)},
         ":0E123400A5A5A5A5A5A5A5A5A5A5A5A5A5A5A6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szText);
        EXPECT_EQ(NIntelHex::Format(c.m_sRecord), c.m_szText);
        SRecord parsed{0x5555, 0x77, {9}};
        ASSERT_TRUE(NIntelHex::Parse(c.m_szText, parsed));
        EXPECT_EQ(parsed, c.m_sRecord);
        // The checksum is the last byte of the text, and makes the bytes add up to 0.
        EXPECT_EQ(std::stoul(std::string(c.m_szText).substr(std::string(c.m_szText).size() - 2), nullptr, 16),
                  NIntelHex::Checksum(c.m_sRecord));
    }
    // The longest record there is.
    const SRecord longest{0x4000, NIntelHex::eData, std::vector<std::uint8_t>(255, 0x5A)};
    SRecord parsed;
    ASSERT_TRUE(NIntelHex::Parse(NIntelHex::Format(longest), parsed));
    EXPECT_EQ(parsed, longest);
    // Lower-case digits are read too.
    ASSERT_TRUE(NIntelHex::Parse(":02807e001234ba", parsed));
    EXPECT_EQ(parsed, (SRecord{0x807E, NIntelHex::eData, {0x12, 0x34}}));
    EXPECT_EQ(NIntelHex::FormatLines({{0, NIntelHex::eData, {0xAA}}, {0, NIntelHex::eEndOfFile, {}}}),
              ":01000000AA55\r\n:00000001FF\r\n");
}

TEST(IntelHex, MalformedTextIsRefusedAndLeavesTheRecordAlone)
{
    const char* const refused[] = {
        "",
        ":",
        "00000001FF",           // no colon
        ";00000001FF",          // another mark
        ":00000001FE",          // checksum off by one
        ":03000000010203F8",    // checksum off by one
        ":0300000001020",       // odd number of digits
        ":03000000010203",      // shorter than its length says
        ":0100000001020300F9",  // longer than its length says
        ":0X000000AA55",        // not a digit
        ":00000001FF\r",        // a line end
        " :00000001FF",         // a blank before
        ":00000001F",           // cut short
        ":-1000000AA55",        // a sign
    };
    for (const char* text : refused) {
        SRecord record{0x1234, NIntelHex::eData, {1, 2}};
        EXPECT_FALSE(NIntelHex::Parse(text, record)) << text;
        EXPECT_EQ(record, (SRecord{0x1234, NIntelHex::eData, {1, 2}})) << text;
    }
    // Longer than any record can be.
    EXPECT_FALSE([] {
        SRecord record;
        return NIntelHex::Parse(":" + std::string(600, '0'), record);
    }());
}

}  // namespace
