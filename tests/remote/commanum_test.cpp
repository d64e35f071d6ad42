// The manual service on channel 2 as the PC sees it: the live hardware state of the units,
// byte for byte as the reply's table gives it, and the keys each request writes into the
// unit's screen pipe.
#include "support/service_bench.h"

#include <vector>

namespace {

constexpr unsigned ciChannel = 2;

class ManualTest : public ServiceTest {
protected:
    // What the slot's pipe holds once the request has been handled.
    std::string KeysOf(unsigned char id, const std::string& body, int slot)
    {
        EXPECT_TRUE(AnswersNothing(ciChannel, id, body, 0));
        return m_cSlots.Drain(slot);
    }
};

TEST_F(ManualTest, EachRequestWritesItsKeyIntoItsSlotsPipe)
{
    const struct {
        const char* m_szName;
        unsigned char m_ucID;
        std::string m_szBody;
        int m_iSlot;
        std::string m_szKeys;
    } rows[] = {
        {"open fill", 1, U32(0) + Byte(0), 0, "\x80"},
        {"open bypass", 1, U32(3) + Byte(4), 4, "\x83"},
        {"open valve 4", 1, U32(4) + Byte(0), 0, ""},
        {"open valve -1", 1, U32(0xFFFFFFFF) + Byte(0), 0, ""},
        {"close expansion", 2, U32(1) + Byte(1), 1, "\x85"},
        {"close vent", 2, U32(2) + Byte(5), 5, "\x86"},
        {"close valve 4", 2, U32(4) + Byte(5), 5, ""},
        {"close all", 3, Byte(2), 2, "\x88"},
        {"LED blinking", 4, U32(2) + Byte(0), 0, "\x89"},
        {"LED on", 4, U32(1) + Byte(0), 0, "\x8a"},
        {"LED off", 4, U32(0) + Byte(0), 0, "\x8b"},
        {"LED 3", 4, U32(3) + Byte(0), 0, ""},
        {"answer yes", 5, U32(1) + Byte(3), 3, "\x8c"},
        {"answer any word but 0 is yes", 5, U32(0x100) + Byte(3), 3, "\x8c"},
        {"answer no", 5, U32(0) + Byte(3), 3, "\x8d"},
        // A slot beyond the six, a body cut short or one longer than the request's: nothing.
        {"slot 6", 3, Byte(6), 0, ""},
        {"slot 200", 1, U32(0) + Byte(200), 0, ""},
        {"no slot", 1, U32(0), 0, ""},
        {"no body", 3, "", 0, ""},
        {"a byte too many", 3, Byte(0) + Byte(0), 0, ""},
        {"unknown request", 6, Byte(0), 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        EXPECT_EQ(KeysOf(row.m_ucID, row.m_szBody, row.m_iSlot), row.m_szKeys);
        for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(m_cSlots.Drain(slot), "") << slot;
    }
}

TEST_F(ManualTest, FullStatusOfThePresentUnits)
{
    const EValveState o = eValveOpen, c = eValveClosed;
    const struct {
        EValveState m_aeValves[4];
        ELEDState m_eBusy;
        float m_flPressure;
        float m_flTemperature;
        const char* m_szQuestion;
        unsigned char m_fPosted;
        std::uint32_t m_uiLEDWord;
    } units[] = {
        {{o, c, c, c}, eLEDOff, 17.25f, 24.5f, "", 0, 0},
        {{c, o, c, o}, eLEDOn, -0.5f, 30.0f, "", 0, 1},
        {{c, c, o, c}, eLEDBlink, 0.0f, 0.0f, "1234", 1, 2},
        // Another character leaves the word as it stands: nothing.
        {{o, o, o, o}, static_cast<ELEDState>('x'), 1.0f, 2.0f, "", 0, 0},
    };
    std::string expected = U32(4);
    for (int slot = 0; slot < 4; ++slot) {
        const auto& u = units[slot];
        SetUnit(slot, eAMPresent, "1");
        SAMStatus& s = Status(slot);
        std::memcpy(s.m_aeValves, u.m_aeValves, sizeof s.m_aeValves);
        s.m_eBusyLED = u.m_eBusy;
        s.m_flPressure = u.m_flPressure;
        s.m_flTemperature = u.m_flTemperature;
        std::memset(s.m_szSerialNumberQuery, 0, sizeof s.m_szSerialNumberQuery);
        std::memcpy(s.m_szSerialNumberQuery, u.m_szQuestion, std::strlen(u.m_szQuestion));
        s.m_fQueryPosted = u.m_fPosted;
        for (EValveState v : u.m_aeValves) expected += U32(v == eValveOpen);
        expected += U32(u.m_uiLEDWord) + F32(u.m_flPressure) + F32(u.m_flTemperature) + Text(u.m_szQuestion, 32) +
                    U32(u.m_fPosted);
    }
    SetUnit(4, eAMAbsent);
    SetUnit(5, eAMPresent, "6");
    Status(5).m_aeValves[0] = eValveOpen;
    expected.resize(388, '\0');
    const std::optional<CSimPC::SMessage> reply = Ask(ciChannel, 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_ucID, 100);
    EXPECT_EQ(reply->m_szBody, expected);
}

// The question is written by another process without the lock and need not be terminated.
TEST_F(ManualTest, QuestionIsReadWithinItsArrayAndAlwaysTerminated)
{
    SetUnit(0, eAMPresent, "1");
    SetUnit(1, eAMAbsent);
    std::memcpy(Status(0).m_szSerialNumberQuery, "ABCDE", 5);
    Status(0).m_fQueryPosted = 7;
    const std::optional<CSimPC::SMessage> reply = Ask(ciChannel, 0);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->m_szBody.size(), 388u);
    EXPECT_EQ(reply->m_szBody.substr(4 + 28, 32), Text("ABCD", 32));
    EXPECT_EQ(reply->m_szBody.substr(4 + 60, 4), U32(1));
}

}  // namespace
