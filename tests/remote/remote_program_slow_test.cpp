// The built program against two simulated units running ten times faster than real time, driven
// by the simulated PC over the link's recorded loopback port as a PC program would drive it:
// the configuration, the hardware state with a valve opened and closed and the busy LED on, a
// remote analysis of a placed sample from its start to its density and back to idle, the
// calibration written back into the unit's file, a unit new to its slot taken on the PC's
// answer, and remote foam analyses ending with their reports. Real time is the point: every
// wait is on a condition with a wide bound.
#include "analysis/analyzer.h"
#include "foundation/filesystem.h"
#include "frame/am_control.h"
#include "frame/io_serial.h"
#include "platform/host/sandbox.h"
#include "remote/comphys.h"
#include "sim/run_outputs.h"
#include "sim/sim_pc.h"
#include "sim/sim_pc_services.h"
#include "settings/settings_fixture.h"
#include "support/chain_process.h"
#include "support/instrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Asks again until the answer satisfies the test, at most seconds long.
template <class F>
bool Eventually(F done, int seconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

// The calibration the slot's file keeps for the serial number, read as the unit link reads it;
// none when there is no sound file.
std::optional<SCalibrationData> FiledCalibration(int slot, const std::string& serial)
{
    CSharedRecords<SAMStatus> blocks(1);
    blocks[0].m_cSemaphore.Release();
    CModulePipe pipe;
    CAMControl reader(slot, pipe.Write(), blocks[0]);
    if (!reader.ReadCalibrationFile(serial)) return std::nullopt;
    return reader.GetCalibrationData();
}

class RemoteProgramTest : public ::testing::Test {
protected:
    // The units' setups before the program starts: the volumes the simulated units have and
    // hold, the nominal ones of their 10 cm3 cells; change gives them more.
    void Begin(const std::vector<std::string>& serials, const std::vector<std::string>& simOptions = {},
               const std::function<void(SSetupOptions&)>& change = {})
    {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::vector<std::string> options = {"--time-scale", "10"};
        options.insert(options.end(), simOptions.begin(), simOptions.end());
        m_pInstrument = std::make_unique<CInstrument>(2, true, false, options);
        BoundCommonSettings();
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        SSetupOptions& settings = SSetupOptions::Instance();
        settings.SetDefaults();
        settings.m_sCalibrationData.ResetNominalVolumes(10, true);
        if (change) change(settings);
        for (const std::string& serial : serials) settings.Save(CAnalyzer::s_szModel, serial);
    }

    // The program started, and the PC connected to its service port.
    void StartAndConnect(bool awaitIdle = true)
    {
        ASSERT_GT(m_pInstrument->Start(8), 0.0);
        if (awaitIdle) {
            ASSERT_TRUE(m_pInstrument->AwaitIdle());
        }
        const int port =
            NPlatform::Host::ServerPort(m_pInstrument->Root(), SOCK_STREAM, CCommPhysicalTCP::ciServicePort);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(m_cPC.Connect(port));
        ASSERT_TRUE(m_cPC.Reset());
    }

    void TearDown() override
    {
        m_cPC.Close();
        if (m_pInstrument) m_pInstrument->Stop();
    }

    std::optional<CSimPCServices::SUnitState> State(int slot)
    {
        const auto all = m_cServices.State();
        if (!all || static_cast<int>(all->size()) <= slot) return std::nullopt;
        return (*all)[static_cast<std::size_t>(slot)];
    }

    // Waits until the slot's remote state is the one given; false after seconds.
    bool AwaitRemoteState(int slot, std::uint32_t remote, int seconds)
    {
        return Eventually([&] {
            const auto now = State(slot);
            return now && now->RemoteState() == remote;
        }, seconds);
    }

    // The outputs of the kind the run has sent so far that hold every text.
    static std::size_t OutputsWith(const std::string& kind, const std::vector<std::string>& texts)
    {
        std::size_t found = 0;
        for (const SRunOutput& output : NumberedRunOutputs()) {
            if (output.m_szKind != kind) continue;
            bool all = true;
            for (const std::string& text : texts) all = all && output.m_szBytes.find(text) != std::string::npos;
            if (all) ++found;
        }
        return found;
    }

    std::unique_ptr<CInstrument> m_pInstrument;
    CSimPC m_cPC;
    CSimPCServices m_cServices{m_cPC, 10000};
};

}  // namespace

TEST_F(RemoteProgramTest, APCConfiguresOperatesAndAnalyzesThroughTheServices)
{
    ASSERT_NO_FATAL_FAILURE(Begin({"1001", "1002"}));
    ASSERT_NO_FATAL_FAILURE(StartAndConnect());
    CInstrument& instrument = *m_pInstrument;
    CSimPCServices& services = m_cServices;

    std::optional<CSimPCServices::SConfig> config;
    ASSERT_TRUE(Eventually([&] { return (config = services.Config()) && config->m_fDone; }, 60));
    ASSERT_EQ(config->m_asUnits.size(), 2u);
    for (const auto& unit : config->m_asUnits) {
        EXPECT_FALSE(unit.m_szSerial.empty());
        EXPECT_EQ(unit.m_szVersion, "0.9");
    }

    // The fill valve opened through the manual service, seen in the next polls, then all closed.
    ASSERT_TRUE(services.OpenValve(0, 0));
    EXPECT_TRUE(Eventually([&] {
        const auto status = services.Status();
        return status && !status->empty() && (*status)[0].m_afValveOpen[0];
    }, 30));
    ASSERT_TRUE(services.CloseAllValves(0));
    EXPECT_TRUE(Eventually([&] {
        const auto status = services.Status();
        return status && !status->empty() && !(*status)[0].m_afValveOpen[0];
    }, 30));
    // The busy LED turned on while the PC is connected.
    ASSERT_TRUE(services.SetBusyLED(0, 1));
    EXPECT_TRUE(Eventually([&] {
        const auto status = services.Status();
        return status && !status->empty() && (*status)[0].m_uiBusyLED == 1;
    }, 30));

    // A remote analysis of a 2.0 cm3 sample of 5.0 g: running, its points growing, then ended
    // with its density until the PC says it is done.
    ASSERT_TRUE(instrument.Control("sample 1 2"));
    CSimPCServices::CStartRecord record = CSimPCServices::CStartRecord::Sound();
    ASSERT_TRUE(record.Set("flSampleMass=5.0"));
    ASSERT_TRUE(record.Set("iTraceP1Equilibration=1"));
    ASSERT_TRUE(record.Set("ulP1TraceSets=100"));
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(services.StartAnalysis(0, record));
    std::optional<CSimPCServices::SUnitState> now = State(0);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->RemoteState(), 1u) << "busy at once";
    std::size_t mostPoints = 0;
    ASSERT_TRUE(Eventually([&] {
        now = State(0);
        if (!now) return false;
        if (now->RemoteState() == 1) {
            const auto data = services.RunData(0, CSimPCServices::eAnalysisRun);
            if (data) mostPoints = std::max(mostPoints, data->m_aflP1.size());
        }
        return now->RemoteState() == 2;
    }, 900));
    std::printf("the run took %.0f s; points seen while running: %zu; density %.5f g/cm3\n",
                std::chrono::duration<double>(Clock::now() - started).count(), mostPoints, now->Density());
    EXPECT_GE(mostPoints, 1u);
    EXPECT_NEAR(now->Density(), 2.5, 2.5 * 0.001);
    const auto data = services.RunData(0, CSimPCServices::eAnalysisRun);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_aflP1.size(), 3u);
    // The P1 readings of the first cycle, recorded as the record asked.
    const auto curve = services.Curve(0, 1, 0);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->m_ulWhich, 1u);
    EXPECT_GT(curve->m_aflValues.size(), 0u);
    EXPECT_LE(curve->m_aflValues.size(), 100u);
    ASSERT_TRUE(services.Done(0));
    now = State(0);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->RemoteState(), 0u);

    // The calibration read, one cell volume changed by 0.1 % and written back: read again, it
    // shows the change and the standard volumes in use, and the unit's file keeps it.
    std::optional<CSimPCServices::SCalibration> calibration = services.Calibration(0);
    ASSERT_TRUE(calibration);
    const float cell = calibration->m_asInserts[0].m_flCellVolume * 1.001f;
    const float standard = calibration->m_asInserts[0].m_flStandardVolume;
    EXPECT_GT(standard, 0.0f);
    calibration->m_asInserts[0].m_flCellVolume = cell;
    ASSERT_TRUE(services.SetCalibration(0, *calibration));
    EXPECT_TRUE(Eventually([&] {
        const auto again = services.Calibration(0);
        return again && again->m_asInserts[0].m_flCellVolume == cell && again->m_asInserts[0].m_flStandardVolume == standard;
    }, 30));
    std::optional<SCalibrationData> filed;
    EXPECT_TRUE(Eventually([&] { return (filed = FiledCalibration(0, "1001")) && filed->m_aflCellVolume[0] == cell; }, 30))
        << "the file keeps " << (filed ? filed->m_aflCellVolume[0] : 0.0f) << " cm3, not " << cell;
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->m_aflExpansionVolume[0], calibration->m_asInserts[0].m_flExpansionVolume);
    EXPECT_EQ(filed->m_aflCellVolume[1], calibration->m_asInserts[1].m_flCellVolume);
    // The other unit's file is not touched.
    const auto other = FiledCalibration(1, "1002");
    ASSERT_TRUE(other);
    EXPECT_NE(other->m_aflCellVolume[0], cell);
}

// Slot 1 last held unit 1001, whose file and link the controller kept; unit 2001 comes in its
// place. Its start waits on the question until the PC answers that it is a new unit: the slot
// then takes the unit's own calibration and files it under the new serial number.
TEST_F(RemoteProgramTest, AUnitNewToItsSlotIsTakenOnThePCsAnswer)
{
    ASSERT_NO_FATAL_FAILURE(Begin({"1002"}, {"--serials", "2001,1002"}));
    SCalibrationData known = {};
    {
        CSharedRecords<SAMStatus> blocks(1);
        blocks[0].m_cSemaphore.Release();
        CModulePipe pipe;
        CAMControl previous(0, pipe.Write(), blocks[0]);
        previous.SetSerialNumber("1001");
        known.m_lPressureOffset = 1000;
        known.m_flPressureScale = 0.001f;
        known.m_lTemperatureOffset = 1000;
        for (int i = 0; i < 3; ++i) {
            known.m_aflCellVolume[i] = 11.5f;
            known.m_aflExpansionVolume[i] = 7.25f;
        }
        ASSERT_TRUE(previous.SetCalibrationData(known));
        ASSERT_TRUE(CCalibrationDirectory(CAnalyzer::s_szModel, 1).UpdateUnitLink("1001"));
    }
    ASSERT_NO_FATAL_FAILURE(StartAndConnect(false));

    std::optional<std::vector<CSimPCServices::SUnitHardware>> status;
    ASSERT_TRUE(Eventually([&] { return (status = m_cServices.Status()) && !status->empty() && (*status)[0].m_fQuestionPending; },
                           120));
    EXPECT_EQ((*status)[0].m_szQuestion, "1001") << "the question names the unit the slot knew";
    const CCalibrationDirectory directory(CAnalyzer::s_szModel, 1);
    EXPECT_FALSE(directory.FileExists("2001"));

    ASSERT_TRUE(m_cServices.Answer(0, true));
    EXPECT_TRUE(Eventually([&] { return (status = m_cServices.Status()) && !status->empty() && !(*status)[0].m_fQuestionPending; },
                           60));
    std::optional<SCalibrationData> filed;
    ASSERT_TRUE(Eventually([&] { return (filed = FiledCalibration(0, "2001")).has_value(); }, 60))
        << "the new unit has no calibration file";
    EXPECT_NE(filed->m_aflCellVolume[0], known.m_aflCellVolume[0]) << "the old unit's volumes were taken";
    EXPECT_EQ(directory.GetUnitLinkTarget(), directory.PathTo("2001"));
    const auto kept = FiledCalibration(0, "1001");
    ASSERT_TRUE(kept) << "the old unit's file is gone";
    EXPECT_EQ(kept->m_aflCellVolume[0], known.m_aflCellVolume[0]);
    std::optional<CSimPCServices::SConfig> config;
    ASSERT_TRUE(Eventually([&] { return (config = m_cServices.Config()) && config->m_fDone; }, 60));
    ASSERT_EQ(config->m_asUnits.size(), 2u);
    EXPECT_EQ(config->m_asUnits[0].m_szSerial, "2001");
}

// Foam analyses started by the PC: short runs of two cycles without a purge, each pressure
// taken after a fixed 10 s, on a 2.0 cm3 sample, with the report printed at the end.
class RemoteFoamTest : public RemoteProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Begin({"1001", "1002"}, {}, [](SSetupOptions& settings) {
            settings.m_sReportOptions.m_tPrintReport.SetValue(NNamedValues::eYes);
        }));
        ASSERT_NO_FATAL_FAILURE(StartAndConnect());
        ASSERT_TRUE(m_pInstrument->Control("sample 1 2"));
    }

    static CSimPCServices::CStartRecord Record(int method)
    {
        CSimPCServices::CStartRecord record = CSimPCServices::CStartRecord::Sound();
        for (const char* field : {"flSampleMass=0.6", "flEdgeLength=1.5", "iPurges=0", "iCycles=2", "iEndBy=1",
                                  "flIntervalTime=10"})
            EXPECT_TRUE(record.Set(field));
        EXPECT_TRUE(record.Set("iMethod", method));
        return record;
    }
};

TEST_F(RemoteFoamTest, AMethodAStartEndsWithItsReportPrintedAndFiled)
{
    ASSERT_TRUE(m_cServices.StartAnalysis(0, Record(1)));
    ASSERT_TRUE(AwaitRemoteState(0, 2, 400));
    const std::vector<std::string> report = {"Corrected Volume Report", "Computed Cut Cells Correction", "Open Cell Percentage"};
    EXPECT_TRUE(Eventually([&] { return OutputsWith("print job", report) == 1; }, 30));
    EXPECT_TRUE(Eventually([&] { return OutputsWith("HTML file", report) == 1; }, 30));
    ASSERT_TRUE(m_cServices.Done(0));
    EXPECT_TRUE(AwaitRemoteState(0, 0, 10));
}

TEST_F(RemoteFoamTest, AMethodBStartRecutOnThePCsContinueEndsWithTheRecuttingReport)
{
    ASSERT_TRUE(m_cServices.StartAnalysis(0, Record(2)));
    // The first run ends in the recut prompt; the slot stays busy.
    std::optional<CSimPCServices::SUnitState> now;
    ASSERT_TRUE(Eventually([&] { return (now = State(0)) && now->m_aulWords[21] == 1; }, 400));
    EXPECT_EQ(now->RemoteState(), 1u);
    EXPECT_EQ(OutputsWith("print job", {"Recutting of Sample"}), 0u) << "printed before the recut run";
    ASSERT_TRUE(m_cServices.Continue(0));
    ASSERT_TRUE(AwaitRemoteState(0, 2, 400));
    const std::vector<std::string> report = {"Recutting of Sample", "Analysis Prior to Recutting",
                                             "Repeat Analysis After Recutting"};
    EXPECT_TRUE(Eventually([&] { return OutputsWith("print job", report) == 1; }, 30));
    EXPECT_TRUE(Eventually([&] { return OutputsWith("HTML file", report) >= 1; }, 30));
    const auto repeat = m_cServices.RunData(0, CSimPCServices::eRepeatRun);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->m_aflP1.size(), 2u);
    ASSERT_TRUE(m_cServices.Done(0));
    EXPECT_TRUE(AwaitRemoteState(0, 0, 10));
}
