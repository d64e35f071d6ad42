#include "data/am_app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct SRecord {
    unsigned m_uiAddress;
    unsigned m_uiType;
    std::vector<unsigned> m_auiData;
};

// Parses one record's text (without its CR LF); false on any malformed character or checksum.
bool ParseRecord(const std::string& text, SRecord& record)
{
    if (text.size() < 11 || text[0] != ':' || text.size() % 2 == 0) return false;
    std::vector<unsigned> bytes;
    for (std::size_t i = 1; i < text.size(); i += 2) {
        const int hi = HexValue(text[i]);
        const int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<unsigned>(hi * 16 + lo));
    }
    unsigned sum = 0;
    for (unsigned b : bytes) sum += b;
    if ((sum & 0xFFu) != 0 || bytes[0] + 5 != bytes.size()) return false;
    record.m_uiAddress = bytes[1] * 256 + bytes[2];
    record.m_uiType = bytes[3];
    record.m_auiData.assign(bytes.begin() + 4, bytes.end() - 1);
    return true;
}

TEST(AMAppImage, HasTheFormTheUnitsBootLoaderTakes)
{
    const std::string image(g_ab8537AMApp, cuiAMAppLength);
    ASSERT_EQ(std::strlen(g_ab8537AMApp), 75764u);
    ASSERT_GE(image.size(), 13u);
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
    ASSERT_EQ(records.size(), 2382u);
    EXPECT_EQ(records.back().m_uiType, 1u);
    EXPECT_TRUE(records.back().m_auiData.empty());

    std::vector<bool> seen(0x10000, false);
    unsigned bytes = 0;
    unsigned lowest = 0xFFFF;
    unsigned highestLow = 0;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        const SRecord& r = records[i];
        ASSERT_EQ(r.m_uiType, 0u) << "record " << i;
        ASSERT_GE(r.m_auiData.size(), 1u);
        ASSERT_LE(r.m_auiData.size(), 14u);
        for (unsigned k = 0; k < r.m_auiData.size(); ++k) {
            const unsigned address = r.m_uiAddress + k;
            ASSERT_FALSE(seen[address]) << "address " << address << " twice";
            seen[address] = true;
            const bool low = address <= 0x57A9;
            ASSERT_TRUE(low || address == 0x807E || address == 0x807F) << "address " << address;
            if (low) {
                if (address < lowest) lowest = address;
                if (address > highestLow) highestLow = address;
            }
        }
        bytes += static_cast<unsigned>(r.m_auiData.size());
    }
    EXPECT_EQ(bytes, 22399u);
    EXPECT_EQ(lowest, 0x0000u);
    EXPECT_EQ(highestLow, 0x57A9u);
    EXPECT_TRUE(seen[0x807E] && seen[0x807F]);
}

}  // namespace
