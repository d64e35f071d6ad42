// The PC's script replies decoded from their byte layouts, and the text form of a script
// assembled into step records.

#include "sim/sim_pc_scripts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace NSimScripts;

std::string U16(unsigned v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

std::string U32(std::uint32_t v)
{
    return U16(v & 0xffff) + U16(v >> 16);
}

std::string F32(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}

std::string Record(unsigned length, unsigned number, std::uint32_t time, unsigned code, unsigned kind,
                   const std::string& values)
{
    return U16(length) + U16(number) + U32(time) + U16(code) + U16(kind) + U16(kind == 1 ? 1 : 0) + U16(0) + values;
}

TEST(ScriptRepliesTest, StatusFieldsAtTheirOffsetsAndTheTableCountBounded)
{
    std::string head;
    head += '\x01';
    head += '\x01';
    head += U16(2) + U16(5) + U16(7);
    head += '\x01';
    head += '\x03';
    head += U16(9) + U16(11);
    head += '\x01';
    head += '\0';
    head += U16(13) + U16(100) + U16(140);
    const std::string table = U16(1) + U16(4) + U16(17) + U16(0);
    const struct {
        unsigned m_uiAnnounced;
        unsigned m_uiCarried;
        std::size_t m_uiExpected;
    } cases[] = {{0, 3, 0}, {3, 3, 3}, {3, 2, 2}, {200, 200, 128}, {0xffff, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_uiAnnounced);
        std::string body = head + U16(c.m_uiAnnounced);
        for (unsigned t = 0; t < c.m_uiCarried; ++t) body += table;
        const auto s = DecodeStatus(body);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->m_uiState, 1u);
        EXPECT_TRUE(s->m_fSuspended);
        EXPECT_EQ(s->m_uiStep, 2u);
        EXPECT_EQ(s->m_uiHighestStep, 5u);
        EXPECT_EQ(s->m_uiExternalCounter, 7u);
        EXPECT_TRUE(s->m_fExternalActive);
        EXPECT_EQ(s->m_uiExternalKind, 3u);
        EXPECT_EQ(s->m_uiExternalId, 9u);
        EXPECT_EQ(s->m_uiDataCounter, 11u);
        EXPECT_TRUE(s->m_fDataActive);
        EXPECT_EQ(s->m_uiDataId, 13u);
        EXPECT_EQ(s->m_uiOldestLog, 100u);
        EXPECT_EQ(s->m_uiNextLog, 140u);
        ASSERT_EQ(s->m_asTables.size(), c.m_uiExpected);
        if (c.m_uiExpected > 0) {
            EXPECT_EQ(s->m_asTables[0].m_uiOldest, 1u);
            EXPECT_EQ(s->m_asTables[0].m_uiNewest, 4u);
            EXPECT_EQ(s->m_asTables[0].m_uiPoints, 17u);
        }
    }
    EXPECT_TRUE(DecodeStatus(head + U16(0)));
    EXPECT_FALSE(DecodeStatus(head + U16(0).substr(0, 1)));
}

TEST(ScriptRepliesTest, TheLogWalkFollowsEachRecordsLengthAndStopsAtABadOne)
{
    const std::string step = Record(20, 4, 1500, 18, 1, U32(2));
    const std::string wait = Record(24, 5, 2500, 14, 1, F32(16.5f) + F32(0));
    const std::string suspend = Record(16, 6, 3000, 19, 1, "");
    const struct {
        std::string m_szBody;
        std::size_t m_uiRecords;
    } cases[] = {
        {step + wait + suspend, 3},
        {step + Record(0, 9, 0, 1, 7, "") + suspend, 1},  // length 0: never a loop
        {step + Record(12, 9, 0, 1, 7, "") + suspend, 1},
        {step + wait.substr(0, 20), 1},  // past the end
        {step + Record(400, 9, 0, 1, 7, ""), 1},
        {step + std::string(15, '\0'), 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szBody.size());
        EXPECT_EQ(DecodeLog(c.m_szBody).size(), c.m_uiRecords);
    }
    const auto records = DecodeLog(step + wait + suspend);
    EXPECT_EQ(records[0].m_uiNumber, 4u);
    EXPECT_EQ(records[0].m_ulTime, 1500u);
    EXPECT_EQ(records[0].m_uiCode, 18u);
    EXPECT_EQ(records[0].m_uiKind, 1u);
    EXPECT_EQ(records[0].m_uiScript, 1u);
    EXPECT_EQ(records[0].m_aulValues, std::vector<std::uint32_t>{2});
    EXPECT_EQ(records[1].m_aulValues.size(), 2u);
    EXPECT_TRUE(records[2].m_aulValues.empty());
    EXPECT_EQ(FormatLogRecord(records[0]), "#4      1.500 s Step                 kind 1 2\n");
    EXPECT_EQ(FormatLogRecord(records[1]), "#5      2.500 s PressureWaitStart    kind 1 16.5000 0.0000\n");
    EXPECT_EQ(CodeName(7), "code 7");
    EXPECT_EQ(CodeName(1), "FillFailure");
}

TEST(ScriptRepliesTest, ABlockCarriesOnlyThePointsItsBodyHolds)
{
    const std::string head = U16(0) + U16(2) + U16(1) + U16(3) + U16(3) + U16(0);
    const std::string point = U32(1000) + F32(1.5f) + F32(22.25f);
    const struct {
        std::string m_szBody;
        std::size_t m_uiPoints;
    } cases[] = {{head + point + point + point, 3}, {head + point + point, 2}, {head + point + point + point + point, 3},
                 {head + point.substr(0, 11), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szBody.size());
        const auto block = DecodeBlock(c.m_szBody);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->m_uiSignals, 2u);
        EXPECT_TRUE(block->m_fComplete);
        EXPECT_EQ(block->m_uiNumber, 3u);
        ASSERT_EQ(block->m_asPoints.size(), c.m_uiPoints);
    }
    const auto block = DecodeBlock(head + point);
    ASSERT_EQ(block->m_asPoints.size(), 1u);
    EXPECT_EQ(block->m_asPoints[0].m_ulTime, 1000u);
    EXPECT_EQ(block->m_asPoints[0].m_aflValues, (std::vector<float>{1.5f, 22.25f}));
    EXPECT_EQ(FormatBlock(*block), "table 0 block 3: 2 signals, 3 points, complete\n     1.000 1.5000 22.2500\n");
    EXPECT_FALSE(DecodeBlock(head.substr(0, 11)));
}

std::string Step(unsigned op, const std::string& parameters)
{
    return U16(op) + U16(static_cast<unsigned>(parameters.size())) + parameters;
}

TEST(ScriptAssemblerTest, EachStepBecomesItsRecord)
{
    const struct {
        const char* m_pszLine;
        std::string m_szRecord;
    } cases[] = {
        {"RecTables 2", Step(0, U16(2))},
        {"RecSetupTable 1 2", Step(1, U16(1) + U16(2))},
        {"RecStart 1000 0 pressure temperature", Step(2, U32(1000) + U16(0) + U16(2) + U16(0) + U16(1))},
        {"RecEnd", Step(3, "")},
        {"RecData 0 0 1 7", Step(4, U16(0) + U16(3) + U16(0) + U16(1) + U16(7))},
        {"WaitTime 600000", Step(5, U32(600000))},
        {"WaitUser 3 2", Step(6, U16(3) + std::string(1, '\x02'))},
        {"WaitPressCondition 17 60000 on rising", Step(7, F32(17) + U32(60000) + U32(1) + U32(1))},
        {"WaitPressCondition 2.5 0 0 falling", Step(7, F32(2.5f) + U32(0) + U32(0) + U32(0))},
        {"WaitPressStable 0.05 120000 on", Step(8, F32(0.05f) + U32(120000) + U32(1))},
        {"SetValves open=fill close=vent,bypass", Step(9, U32(1) + U32(12))},
        {"SetValves close=expansion", Step(9, U32(0) + U32(2))},
        {"StepNotify", Step(0x7FF0, "")},
        {"Step 2", Step(0x7FF1, U16(2))},
        {"Repeat 3", Step(0x7FF2, U16(3))},
        {"RepeatEnd", Step(0x7FF3, "")},
        {"Terminate", Step(0x7FF4, "")},
        {"RepeatWhile 5 0 0.1 2 13", Step(0x7FF5, U16(5) + U16(0) + F32(0.1f) + U16(2) + U16(13))},
        {"RepeatWhile 5 3 abcd", Step(0x7FF5, U16(5) + U16(3) + "\xab\xcd")},
        {"DoIf 0 01", Step(0x7FF6, U16(0) + "\x01")},
        {"EndIf", Step(0x7FF7, "")},
        {"NewStep 4", Step(0x7FF8, U16(4))},
        {"raw 0x1234 00ff", Step(0x1234, std::string("\0\xff", 2))},
        {"raw 5", Step(5, "")},
        {"  waittime 10   # a comment", Step(5, U32(10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszLine);
        std::string error;
        const auto script = Assemble(c.m_pszLine, error);
        ASSERT_TRUE(script) << error;
        EXPECT_EQ(*script, c.m_szRecord);
    }
    std::string error;
    EXPECT_EQ(Assemble("# only a comment\n\nStepNotify\nStep 1\n", error), Step(0x7FF0, "") + Step(0x7FF1, U16(1)));
}

TEST(ScriptAssemblerTest, AMistakeNamesItsLineAndNothingIsAssembled)
{
    const struct {
        const char* m_pszText;
        const char* m_pszError;
    } cases[] = {
        {"StepNotify\nJump 3", "line 2: no step 'Jump'"},
        {"WaitTime", "line 1: WaitTime takes the time in ms"},
        {"WaitTime -5", "line 1: the time must be a whole number from 0 to 4294967295, not '-5'"},
        {"Step 70000", "line 1: the number must be a whole number from 0 to 65535, not '70000'"},
        {"\n\nSetValves open=fill,drain", "line 3: no valve 'drain' (fill, expansion, vent, bypass)"},
        {"SetValves fill", "line 1: SetValves takes open=VALVE,... and close=VALVE,..., not 'fill'"},
        {"WaitPressStable nan 10 on", "line 1: the rate must be a number, not 'nan'"},
        {"RepeatWhile 5 0 0.1 2", "line 1: RepeatWhile COUNT 0 takes RATE SECONDS SAMPLES"},
        {"raw 1 abc", "line 1: 'abc' is not a whole number of hex bytes"},
        {"Terminate now", "line 1: Terminate takes nothing"},
        {"RecStart 1000 0", "line 1: RecStart takes MS TABLE and at least one signal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszText);
        std::string error;
        EXPECT_FALSE(Assemble(c.m_pszText, error));
        EXPECT_EQ(error, c.m_pszError);
    }
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "WaitTime 1\n";
    std::string error;
    EXPECT_FALSE(Assemble(big, error));
    EXPECT_EQ(error.rfind("line 8193: ", 0), 0u) << error;
}

}  // namespace

namespace {

// The sample scripts an operator starts with assemble as they stand.
TEST(ScriptAssemblerTest, TheSampleScriptsAssemble)
{
    for (const char* name : {"fill_and_wait.txt", "stability_loop.txt", "long_wait.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(QUORVEL_TEST_SOURCE_DIR) + "/../tools/scripts/" + name);
        ASSERT_TRUE(file.good());
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        const auto script = NSimScripts::Assemble(text.str(), error);
        ASSERT_TRUE(script) << error;
        EXPECT_GT(script->size(), 0u);
    }
}

}  // namespace
