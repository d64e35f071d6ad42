// The fuzz targets' seeds are made by the step-list builder: each seed in the corpus is the
// builder's output, byte for byte. QUORVEL_WRITE_SEEDS=1 writes them anew.

#include "support/script_seeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void CheckOrWrite(const std::string& target, const std::vector<SSeed>& seeds)
{
    const std::filesystem::path folder =
        std::filesystem::path(QUORVEL_TEST_SOURCE_DIR) / "fuzz" / "corpus" / target;
    const char* write = std::getenv("QUORVEL_WRITE_SEEDS");
    for (const SSeed& seed : seeds) {
        SCOPED_TRACE(seed.m_szName);
        const std::filesystem::path file = folder / seed.m_szName;
        if (write && std::string(write) == "1") {
            std::filesystem::create_directories(folder);
            std::ofstream(file, std::ios::binary) << seed.m_szBytes;
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, seed.m_szBytes);
    }
}

TEST(ScriptSeedsTest, StepSeedsAreTheBuildersLists)
{
    CheckOrWrite("script_steps", ScriptStepSeeds());
}

TEST(ScriptSeedsTest, RecordSeedsAreTheBuildersCalls)
{
    CheckOrWrite("script_records", ScriptRecordSeeds());
}

}  // namespace
