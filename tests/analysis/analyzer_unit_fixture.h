#pragma once
// An analyzer over the real unit link of slot 0: the link's status block is set by the test (no
// chain process), what the link sends to the unit is read from its module pipe, and the unit's
// calibration file and setup file are read back from the sandbox.

#include "analysis/analyzer.h"
#include "analysis/collected_data.h"
#include "foundation/message_queue.h"
#include "frame/am_control.h"
#include "frame/controller_console.h"
#include "platform/platform.h"
#include "remote/logh.h"
#include "settings/settings_fixture.h"
#include "support/chain_process.h"
#include "support/scripted_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

// The codes the analyzer sent to the PC, with their values (-1: none).
class CCodeLog : public ILogHandler {
public:
    void SendLogMessage(ELogMessage code) override { m_asCodes.push_back({code, -1}); }
    void SendLogMessage(ELogMessage code, unsigned short value) override { m_asCodes.push_back({code, value}); }
    void ClearMessages() override { m_asCodes.clear(); }
    int Count(ELogMessage code) const
    {
        int n = 0;
        for (const auto& c : m_asCodes) n += c.first == code;
        return n;
    }

    std::vector<std::pair<ELogMessage, int>> m_asCodes;
};

inline constexpr const char* cszCalibrationDirectory = "/var/opt/lib/8537/calibration/";
inline constexpr const char* cszSetupDirectory = "/var/opt/lib/8537/setup/";
inline constexpr const char* cszDataDirectory = "/var/opt/lib/8537/data/";
inline constexpr std::int32_t clTestPressureOffset = 636000;
inline constexpr std::int32_t clTestTemperatureOffset = 1427000;

inline SCalibrationData TestCalibration()
{
    SCalibrationData c;
    c.m_lPressureOffset = clTestPressureOffset;
    c.m_lPressureOffsetTime = 1600000000;
    c.m_flPressureScale = 2.56e-6f;
    c.m_lPressureScaleTime = 1600000001;
    c.m_lTemperatureOffset = clTestTemperatureOffset;
    c.m_lTemperatureOffsetTime = 1600000002;
    for (int i = 0; i < 3; ++i) {
        c.m_aflCellVolume[i] = 10.5f - static_cast<float>(i);
        c.m_alCellVolumeTime[i] = 1600000010 + i;
        c.m_aflExpansionVolume[i] = 5.25f - static_cast<float>(i);
        c.m_alExpansionVolumeTime[i] = 1600000020 + i;
    }
    return c;
}

// A unit's calibration file as the link writes it.
struct SFiledCalibration {
    std::int32_t m_iChamberVolume = 0;
    std::int32_t m_iSpecialBits = 0;
    SCalibrationData m_sCalibration;
};
static_assert(sizeof(SFiledCalibration) == 92);

class AnalyzerUnitTest : public SettingsTest {
protected:
    static constexpr time_t ctNow = 1700000000;

    CSharedRecords<SAMStatus> m_blocks{1};
    CModulePipe m_pipe;
    CAMControl m_unit{0, m_pipe.Write(), m_blocks[0]};
    CSharedRecords<SSharedAnalysisInfo> m_records{3};
    CCodeLog m_log;
    CAnalyzer m_analyzer{&m_unit, &m_records[0], &m_records[1], &m_records[2], &m_log};

    void SetUp() override
    {
        SettingsTest::SetUp();
        NPlatform::SetWallClock(ctNow);
        Block().m_iState = eAMPresent;
        Block().m_lRawPressure = clTestPressureOffset;
        Block().m_lRawTemperature = clTestTemperatureOffset + 58520;  // 22 degrees Celsius
        Block().m_cSemaphore.Release();
        SSetupOptions::SetPressureDependentTypes(false);
    }

    SAMStatus& Block() { return m_blocks[0]; }
    std::vector<SPipeMessage> Messages() const { return TakeMessages(m_pipe.Read()); }

    // The unit link holding a good calibration under this serial number, its file written and
    // what it sent taken out of the pipe.
    void Hold(const std::string& serial, const SCalibrationData& calibration = TestCalibration())
    {
        m_unit.SetSerialNumber(serial);
        ASSERT_TRUE(m_unit.SetCalibrationData(calibration));
        Messages();
    }

    bool CalibrationFileExists(const std::string& serial) const
    {
        return Exists(cszCalibrationDirectory + serial);
    }
    SFiledCalibration CalibrationFile(const std::string& serial) const
    {
        const std::string bytes = m_sandbox.ReadFile(cszCalibrationDirectory + serial);
        SFiledCalibration filed;
        EXPECT_EQ(bytes.size(), sizeof filed);
        std::memcpy(&filed, bytes.data(), std::min(bytes.size(), sizeof filed));
        return filed;
    }
    bool SetupFileExists(const std::string& serial) const { return Exists(cszSetupDirectory + serial); }
    bool Exists(const std::string& fixedPath) const
    {
        struct stat st {};
        return ::lstat(m_sandbox.Real(fixedPath).c_str(), &st) == 0;
    }
    std::string SetupFile(const std::string& serial) const
    {
        return m_sandbox.ReadFile(cszSetupDirectory + serial);
    }
    // The settings as the unit's setup file holds them; the process's own stay as they were.
    SSetupOptions LoadedSetup(const std::string& serial)
    {
        const SSetupOptions kept = Settings();
        Settings().SetDefaults();
        Settings().Load("8537", serial);
        SSetupOptions loaded = Settings();
        Settings() = kept;
        return loaded;
    }

    static SCalibrationDataSetup& Calibration() { return Settings().m_sCalibrationData; }

    // Every queued message, queues 0 to 2 in order, as its two lines joined by '|'.
    static std::vector<std::string> QueuedMessages()
    {
        std::vector<std::string> texts;
        CMessageQueue& messages = CMessageQueue::Instance();
        messages.GoToFirstMessage();
        for (messages.GoToNextMessage(); !messages.OffEnd(); messages.GoToNextMessage()) {
            if (const CMessage* m = messages.GetCurrentMessage()) texts.push_back(m->GetLine1() + "|" + m->GetLine2());
        }
        return texts;
    }
    static int Queued(CMessageQueue::EQueue queue) { return CMessageQueue::Instance().GetMessageCount(queue); }
};
