// The built program against two simulated units running ten times faster than real time, driven
// by the simulated PC over the link's recorded loopback port as a PC program would drive it:
// the configuration, the hardware state with a valve opened and closed, and a remote analysis
// of a placed sample from its start to its density and back to idle. Real time is the point:
// every wait is on a condition with a wide bound.
#include "analysis/analyzer.h"
#include "frame/io_serial.h"
#include "platform/host/sandbox.h"
#include "remote/comphys.h"
#include "sim/sim_pc.h"
#include "sim/sim_pc_services.h"
#include "settings/settings_fixture.h"
#include "support/instrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>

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

}  // namespace

TEST(RemoteProgramTest, APCConfiguresOperatesAndAnalyzesThroughTheServices)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    CInstrument instrument(2, true, false, {"--time-scale", "10"});
    // The units' setups before the program starts: the volumes the simulated units have and
    // hold, the nominal ones of their 10 cm3 cells.
    BoundCommonSettings();
    ASSERT_TRUE(CIOSerial::ReopenDevice(0));
    SSetupOptions& settings = SSetupOptions::Instance();
    settings.SetDefaults();
    settings.m_sCalibrationData.ResetNominalVolumes(10, true);
    for (const char* serial : {"1001", "1002"}) settings.Save(CAnalyzer::s_szModel, serial);
    ASSERT_GT(instrument.Start(8), 0.0);
    ASSERT_TRUE(instrument.AwaitIdle());

    CSimPC pc;
    const int port = NPlatform::Host::ServerPort(instrument.Root(), SOCK_STREAM, CCommPhysicalTCP::ciServicePort);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(pc.Connect(port));
    ASSERT_TRUE(pc.Reset());
    CSimPCServices services(pc, 10000);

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

    // A remote analysis of a 2.0 cm3 sample of 5.0 g: running, its points growing, then ended
    // with its density until the PC says it is done.
    ASSERT_TRUE(instrument.Control("sample 1 2"));
    CSimPCServices::CStartRecord record = CSimPCServices::CStartRecord::Sound();
    ASSERT_TRUE(record.Set("flSampleMass=5.0"));
    ASSERT_TRUE(record.Set("iTraceP1Equilibration=1"));
    ASSERT_TRUE(record.Set("ulP1TraceSets=100"));
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(services.StartAnalysis(0, record));
    const auto state = [&]() -> std::optional<CSimPCServices::SUnitState> {
        const auto all = services.State();
        if (!all || all->empty()) return std::nullopt;
        return (*all)[0];
    };
    std::optional<CSimPCServices::SUnitState> now = state();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->RemoteState(), 1u) << "busy at once";
    std::size_t mostPoints = 0;
    ASSERT_TRUE(Eventually([&] {
        now = state();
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
    now = state();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->RemoteState(), 0u);

    // The calibration read, one cell volume changed by 0.1 % and written back: read again, it
    // shows the change and the standard volumes in use.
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
    pc.Close();
    instrument.Stop();
}
