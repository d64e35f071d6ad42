/*
 * Checks the image in g_ab8537AMApp first as text and then as data. The text is cut at each CR LF
 * and each piece is parsed as an Intel HEX record. The data records are then laid over a map of
 * 0x10000 addresses, which shows that no address is given twice and that none lies outside the
 * expected ranges.
 */
#include "data/am_app.h"

#include "platform/intel_hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using NIntelHex::SRecord;

// Upper-case digits only, as the generator writes them.
bool ParseRecord(const std::string& text, SRecord& record)
{
    return text.find_first_of("abcdef") == std::string::npos && NIntelHex::Parse(text, record);
}

TEST(AMAppImage, HasTheFormTheUnitsBootLoaderTakes)
{
    const std::string image(g_ab8537AMApp, cuiAMAppLength);
    ASSERT_EQ(std::strlen(g_ab8537AMApp), 75764u);
    ASSERT_GE(image.size(), 13u);
    // The string was cut to cuiAMAppLength, so a wrong length constant shows up here as a wrong
    // tail.
    EXPECT_EQ(image.substr(image.size() - 13), ":00000001FF\r\n");

    std::vector<SRecord> records;
    std::size_t at = 0;
    while (at < image.size()) {
        const std::size_t end = image.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "record at " << at << " lacks its CR LF";
        SRecord record;
        ASSERT_TRUE(ParseRecord(image.substr(at, end - at), record)) << image.substr(at, end - at);
        records.push_back(record);
        at = end + 2;
    }
    // That is 2381 data records and the end record. A record takes 13 characters plus two for each
    // data byte, so 2382 * 13 + 2 * 22399 = 75764, the text length asked for above.
    ASSERT_EQ(records.size(), 2382u);
    EXPECT_EQ(records.back().m_ucType, 1u);
    EXPECT_TRUE(records.back().m_aucData.empty());

    std::vector<bool> seen(0x10000, false);
    unsigned bytes = 0;
    unsigned lowest = 0xFFFF;
    unsigned highestLow = 0;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        const SRecord& r = records[i];
        ASSERT_EQ(r.m_ucType, 0u) << "record " << i;
        ASSERT_GE(r.m_aucData.size(), 1u);
        ASSERT_LE(r.m_aucData.size(), 14u);
        for (unsigned k = 0; k < r.m_aucData.size(); ++k) {
            const unsigned address = r.m_usAddress + k;
            ASSERT_FALSE(seen[address]) << "address " << address << " twice";
            seen[address] = true;
            const bool low = address <= 0x57A9;
            ASSERT_TRUE(low || address == 0x807E || address == 0x807F) << "address " << address;
            if (low) {
                if (address < lowest) lowest = address;
                if (address > highestLow) highestLow = address;
            }
        }
        bytes += static_cast<unsigned>(r.m_aucData.size());
    }
    // 0x0000 to 0x57A9 is 22442 addresses. Two bytes lie at 0x807E and 0x807F, so 22397 fall in
    // the low range and 45 addresses there stay unset.
    EXPECT_EQ(bytes, 22399u);
    EXPECT_EQ(lowest, 0x0000u);
    EXPECT_EQ(highestLow, 0x57A9u);
    EXPECT_TRUE(seen[0x807E] && seen[0x807F]);
}

}  // namespace
