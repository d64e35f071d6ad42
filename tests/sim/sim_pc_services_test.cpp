// The simulated PC's typed requests against the instrument's services: what one side encodes
// from the protocol's tables the other decodes from its own reading of them.
#include "sim/sim_pc_services.h"
#include "support/service_bench.h"
#include "support/start_record.h"

#include <cstring>

namespace {

// Sets the instrument's state by hand, asks for it through the PC's typed calls and compares the
// decoded results; requests that change the instrument are checked from the bytes reaching a
// unit's slot or from the state that follows. The fixture hands the services a callback that runs
// the instrument's UI pass, so both sides share the test's thread. The long test runs in order:
// the start of unit 1 has to come before the state request that expects it.
class SimPCServicesTest : public ServiceTest {
protected:
    CSimPCServices m_cServices{m_cPC, 5000, [this] { m_pUI->RunPass(5); }};
};

// What the tool prints of a calibration is what the PC holds: a value read back from its line
// is the same float, however small or large.
TEST(SimPCCalibrationFieldsTest, EveryVolumeAndOffsetIsPrintedExactly)
{
    const struct {
        const char* m_szName;
        float m_flValue;
        const char* m_szShown;
    } rows[] = {
        {"pressure_scale", 2.56e-6f, "2.56e-06"},
        {"pressure_offset", 636116.0f, "636116"},
        {"temperature_offset", 1427188.0f, "1427188"},
        {"insert0.cell", 10.01f, "10.01"},
        {"insert2.standard", 0.1f, "0.1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        std::string shown;
        CSimPCServices::SCalibration exact;
        // All five fields get the row's value, so the same body serves every row and the name
        // alone picks which printed field is looked at.
        exact.m_flPressureScale = row.m_flValue;
        exact.m_flPressureOffset = row.m_flValue;
        exact.m_flTemperatureOffset = row.m_flValue;
        exact.m_asInserts[0].m_flCellVolume = row.m_flValue;
        exact.m_asInserts[2].m_flStandardVolume = row.m_flValue;
        for (const auto& [name, value] : exact.Fields()) {
            if (name == row.m_szName) shown = value;
        }
        EXPECT_EQ(shown, row.m_szShown);
        // Starts from a fresh record, so the text found afterwards can only come from the value
        // just parsed.
        CSimPCServices::SCalibration again;
        ASSERT_TRUE(again.Set(std::string(row.m_szName) + "=" + shown));
        for (const auto& [name, value] : again.Fields()) {
            if (name == row.m_szName) {
                EXPECT_EQ(value, shown);
            }
        }
    }
}

TEST_F(SimPCServicesTest, TypedRequestsAndRepliesAgreeWithTheInstrument)
{
    SetUnit(0, eAMPresent, "1234");
    // The serial ends at the blank: "56 78" is expected back as "56".
    SetUnit(1, eAMPresent, "56 78");
    // An absent unit is left out of the replies, so the lists below hold two entries, not three.
    SetUnit(2, eAMAbsent);
    Status(1).m_iChamberVolume = 350;
    // The flags sit in the low bits of a digit: '0' is 0x30, so adding 8 gives '8', which the PC
    // must read as high pressure.
    Status(1).m_iSpecialBits = '0' | 8;
    Status(0).m_aeValves[2] = eValveOpen;
    Status(0).m_eBusyLED = eLEDBlink;
    Status(0).m_flPressure = 17.5f;

    const std::optional<CSimPCServices::SConfig> config = m_cServices.Config();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->m_fDone);
    ASSERT_EQ(config->m_asUnits.size(), 2u);
    EXPECT_EQ(config->m_asUnits[1].m_szSerial, "56");
    EXPECT_EQ(config->m_asUnits[1].m_szVersion, "0.9");
    EXPECT_EQ(config->m_asUnits[1].m_uiChamberVolume, 350u);
    EXPECT_TRUE(config->m_asUnits[1].m_fHighPressure);

    const auto status = m_cServices.Status();
    ASSERT_TRUE(status);
    ASSERT_EQ(status->size(), 2u);
    EXPECT_TRUE((*status)[0].m_afValveOpen[2]);
    EXPECT_EQ((*status)[0].m_uiBusyLED, 2u);
    EXPECT_EQ((*status)[0].m_flPressure, 17.5f);

    // The PC's own sound record is the tests' one, byte for byte.
    const CComOperTypes::SStartAnalysis sound = SoundStartRecord();
    EXPECT_EQ(CSimPCServices::CStartRecord::Sound().Bytes(),
              std::string(reinterpret_cast<const char*>(&sound), sizeof sound));
    CSimPCServices::CStartRecord record = CSimPCServices::CStartRecord::Sound();
    EXPECT_TRUE(record.Set("iCycles=7"));
    // A refused setting must leave the record as it was: iCycles is still 7 in the bytes sent
    // below.
    EXPECT_FALSE(record.Set("iNoSuchField=1"));
    EXPECT_FALSE(record.Set("iCycles=seven"));
    ASSERT_TRUE(m_cServices.StartAnalysis(1, record));
    std::string command;
    // Each drain hands over only what is new, so the pieces are joined until the whole command is
    // there.
    Drive([&] { return (command += m_cSlots.Drain(1)).size() >= 189; });
    ASSERT_EQ(command.size(), 189u);
    CComOperTypes::SStartAnalysis sent;
    // The record follows a one-byte command, so it starts unaligned and is copied out rather than
    // cast.
    std::memcpy(&sent, command.data() + 1, sizeof sent);
    EXPECT_EQ(sent.iCycles, 7);

    const auto state = m_cServices.State();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->size(), 2u);
    EXPECT_EQ((*state)[1].RemoteState(), 1u);
    EXPECT_EQ((*state)[0].RemoteState(), 0u);

    Status(0).m_sCalibration.m_aflCellVolume[1] = 9.5f;
    const float standards[3] = {1.0f, 2.0f, 3.0f};
    // One calibration reply joins two sources: cell volumes from the unit's status, standard
    // volumes from the slot's shared data.
    std::memcpy(m_cSlots.Shared(0).m_aflStandardVolumes, standards, sizeof standards);
    std::optional<CSimPCServices::SCalibration> calibration = m_cServices.Calibration(0);
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration->m_asInserts[1].m_flCellVolume, 9.5f);
    EXPECT_EQ(calibration->m_asInserts[2].m_flStandardVolume, 3.0f);
    // Read, changed and written back: the unit gets the whole record.
    for (auto& insert : calibration->m_asInserts) {
        insert.m_flCellVolume = 10.0f;
        insert.m_flExpansionVolume = 5.0f;
    }
    // Overrides the loop's 10.0 for insert 0 only; index 3 is refused because the inserts are
    // numbered from 0 to 2.
    EXPECT_TRUE(calibration->Set("insert0.cell=10.01"));
    EXPECT_FALSE(calibration->Set("insert3.cell=1"));
    ASSERT_TRUE(m_cServices.SetCalibration(0, *calibration));
    std::string written;
    Drive([&] { return (written += m_cSlots.Drain(0)).size() >= 1 + sizeof(SCalibrationData); });
    ASSERT_EQ(written.size(), 1 + sizeof(SCalibrationData));
    EXPECT_EQ(Status(0).m_sCalibration.m_aflCellVolume[0], 10.01f);

    m_cSlots.Shared(0).m_acAnalysisInfo[0].AddDataPoint(0, 17.0f, 11.0f, 25.0f, 30);
    const auto data = m_cServices.RunData(0, CSimPCServices::eAnalysisRun);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->m_aflP2.size(), 1u);
    EXPECT_EQ(data->m_aflP2[0], 11.0f);
    // A cycle without data still gets a reply: the cycle number comes back with no values, unlike
    // a failed request, which gives no result.
    const auto curve = m_cServices.Curve(0, 2, 999);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->m_ulCycle, 999u);
    EXPECT_TRUE(curve->m_aflValues.empty());
}

}  // namespace
