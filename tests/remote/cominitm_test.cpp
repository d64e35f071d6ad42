// The configuration service on channel 1 as the PC sees it: which units are attached and how
// each is configured, byte for byte as the reply's table gives it.
#include "support/service_bench.h"

#include <vector>

namespace {

// Sets up simulated unit slots, sends request 0 to the service on channel 1 and compares the
// 344-byte reply with one built by hand. SetUnits fills the slots, Config fetches the reply body,
// and UnitRecord supplies the expected bytes for one unit. The expected body is a done flag, a
// unit count and six records' worth of space, with unused space zero. Slots keep their state
// between calls within a test, so a test that asks repeatedly must reset them first.
constexpr unsigned ciChannel = 1;

// The defaults describe a unit with no options: '0' is 0x30, whose low four bits are clear, so a
// row can set options with '0' | 1 and the like.
struct SUnit {
    int m_iState;
    const char* m_szSerial;
    std::int32_t m_iChamberVolume = 10;
    std::int32_t m_iSpecialBits = '0';
};

// One unit record of the reply as the table gives it.
std::string UnitRecord(const std::string& serial, std::uint16_t volume, bool temperature, bool reversed, bool high)
{
    // A record is 8 + 32 + 2 + 2 + 4 + 4 + 4 = 56 bytes. The two zero bytes after the volume bring
    // the flags to offset 44, a multiple of four. Six records and the 8-byte head make 344.
    return Text(serial, 8) + Text("0.9", 32) + U16(volume) + std::string(2, '\0') + U32(temperature) +
           U32(reversed) + U32(high);
}

class ConfigurationTest : public ServiceTest {
protected:
    std::string Config()
    {
        // A missing reply comes back as text that matches no expected body, so the caller's
        // comparison fails instead of an empty optional being read.
        const std::optional<CSimPC::SMessage> reply = Ask(ciChannel, 0);
        if (!reply) return "no reply";
        EXPECT_EQ(reply->m_ucID, 100);
        return reply->m_szBody;
    }
    void SetUnits(const std::vector<SUnit>& units)
    {
        // Only the listed slots are written, in order from slot 0; later ones keep whatever state
        // they had.
        for (std::size_t i = 0; i < units.size(); ++i) {
            const int slot = static_cast<int>(i);
            SetUnit(slot, units[i].m_iState, units[i].m_szSerial);
            Status(slot).m_iChamberVolume = units[i].m_iChamberVolume;
            Status(slot).m_iSpecialBits = units[i].m_iSpecialBits;
        }
    }
};

TEST_F(ConfigurationTest, NothingButTheFlagUntilSlotZeroIsKnown)
{
    // Slot 1 is known and filled, but slot 0 is not yet.
    SetUnits({{eAMUnknown, "11111"}, {eAMPresent, "22222"}, {eAMAbsent, ""}});
    // The flag, the count and the record space are all zero here: slot 1 must not show through
    // while slot 0 is unknown.
    EXPECT_EQ(Config(), std::string(344, '\0'));
}

TEST_F(ConfigurationTest, AttachedUnitsUpToTheFirstAbsentSlot)
{
    // Each row gives the slots, the count expected and the records expected. In the option rows
    // '0' | 15 is 0x3F, which sets all three reported flags, while '0' | 4 sets none. In the
    // volume row 70000 - 65536 leaves 4464.
    const struct {
        const char* m_szName;
        std::vector<SUnit> m_asUnits;
        std::uint32_t m_uiUnits;
        std::vector<std::string> m_aszRecords;
    } rows[] = {
        {"two units, slot 2 absent, slot 3 present",
         {{eAMPresent, "1234"}, {eAMPresent, "56789"}, {eAMAbsent, ""}, {eAMPresent, "99999"}},
         2,
         {UnitRecord("1234", 10, false, false, false), UnitRecord("56789", 10, false, false, false)}},
        {"a serial with a blank gives its first word",
         {{eAMPresent, "12 34"}, {eAMAbsent, ""}}, 1, {UnitRecord("12", 10, false, false, false)}},
        {"leading blanks are no word",
         {{eAMPresent, "  77 8"}, {eAMAbsent, ""}}, 1, {UnitRecord("77", 10, false, false, false)}},
        {"eight characters without a terminator",
         {{eAMPresent, "ABCDEFGH"}, {eAMAbsent, ""}}, 1, {UnitRecord("ABCDEFGH", 10, false, false, false)}},
        {"option bits 0, 1 and 3; bit 2 is not reported",
         {{eAMPresent, "1", 10, '0' | 1}, {eAMPresent, "2", 10, '0' | 2}, {eAMPresent, "3", 10, '0' | 4},
          {eAMPresent, "4", 10, '0' | 8}, {eAMPresent, "5", 10, '0' | 15}, {eAMAbsent, ""}},
         5,
         {UnitRecord("1", 10, true, false, false), UnitRecord("2", 10, false, true, false),
          UnitRecord("3", 10, false, false, false), UnitRecord("4", 10, false, false, true),
          UnitRecord("5", 10, true, true, true)}},
        {"the chamber volume's low 16 bits",
         {{eAMPresent, "1", 70000}, {eAMPresent, "2", 350}, {eAMAbsent, ""}}, 2,
         {UnitRecord("1", 70000 & 0xFFFF, false, false, false), UnitRecord("2", 350, false, false, false)}},
        {"six units",
         {{eAMPresent, "1"}, {eAMPresent, "2"}, {eAMPresent, "3"}, {eAMPresent, "4"}, {eAMPresent, "5"},
          {eAMPresent, "6"}},
         6,
         {UnitRecord("1", 10, false, false, false), UnitRecord("2", 10, false, false, false),
          UnitRecord("3", 10, false, false, false), UnitRecord("4", 10, false, false, false),
          UnitRecord("5", 10, false, false, false), UnitRecord("6", 10, false, false, false)}},
        {"slot 0 absent: done, no units", {{eAMAbsent, ""}, {eAMPresent, "2"}}, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        // Puts the six slots back to unknown, so a short row does not inherit units from the row
        // before: the six-unit row would otherwise leave slots 2 to 5 present for the last one.
        for (int slot = 0; slot < 6; ++slot) SetUnit(slot, eAMUnknown);
        SetUnits(row.m_asUnits);
        std::string expected = U32(1) + U32(row.m_uiUnits);
        for (const std::string& record : row.m_aszRecords) expected += record;
        // Records beyond the count carry nothing.
        expected.resize(344, '\0');
        EXPECT_EQ(Config(), expected);
    }
}

TEST_F(ConfigurationTest, VersionIsTheUnitApplicationsWhateverTheUnitReports)
{
    SetUnits({{eAMPresent, "1"}, {eAMAbsent, ""}});
    const std::string config = Config();
    ASSERT_EQ(config.size(), 344u);
    // The text starts after the 8-byte head and the first record's 8-byte serial, at offset 16.
    EXPECT_EQ(config.substr(8 + 8, 32), Text("0.9", 32));
}

TEST_F(ConfigurationTest, RequestsItDoesNotKnowOrWithABodyAreDropped)
{
    // With this same setup request 0 with an empty body is answered, so silence below comes from
    // the request's id or its body and not from the state of the slots.
    SetUnits({{eAMPresent, "1"}, {eAMAbsent, ""}});
    EXPECT_TRUE(AnswersNothing(ciChannel, 1, "", 0));
    EXPECT_TRUE(AnswersNothing(ciChannel, 99, "", 0));
    EXPECT_TRUE(AnswersNothing(ciChannel, 0, "x", 0));
    EXPECT_TRUE(AnswersNothing(ciChannel, 0, std::string(5000, 'x'), 0));
}

}  // namespace
