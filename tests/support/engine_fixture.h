#pragma once
// An analyzer of one slot on a fake unit link, for tests of the engine: settings bound and at
// their defaults, files in a fresh sandbox, the clock frozen (every pause moves it), the three
// live records in zero-filled shared memory, a recording log handler and a scripted console.

#include "analysis/analyzer.h"
#include "foundation/message_queue.h"
#include "frame/controller_console.h"
#include "frame/io_serial.h"
#include "platform/host/sandbox.h"
#include "remote/logh.h"
#include "settings/settings_fixture.h"
#include "settings/setup_options.h"
#include "support/fake_unit_link.h"
#include "support/sandbox.h"
#include "support/scripted_console.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <vector>

// The live, last-empty-chamber and last-standard records of a slot, unmapped afterwards.
class CSlotRecords {
public:
    CSlotRecords()
    {
        m_pMemory = ::mmap(nullptr, cuiSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                           -1, 0);
        if (m_pMemory == MAP_FAILED) std::abort();
        for (int i = 0; i < 3; ++i) new (Record(i)) SSharedAnalysisInfo;
    }
    ~CSlotRecords()
    {
        for (int i = 0; i < 3; ++i) Record(i)->~SSharedAnalysisInfo();
        ::munmap(m_pMemory, cuiSize);
    }
    CSlotRecords(const CSlotRecords&) = delete;
    CSlotRecords& operator=(const CSlotRecords&) = delete;

    SSharedAnalysisInfo* Record(int i) const { return static_cast<SSharedAnalysisInfo*>(m_pMemory) + i; }
    SSharedAnalysisInfo& Live() const { return *Record(0); }
    SSharedAnalysisInfo& Cal1() const { return *Record(1); }
    SSharedAnalysisInfo& Cal2() const { return *Record(2); }

private:
    static constexpr std::size_t cuiSize = 3 * sizeof(SSharedAnalysisInfo);
    void* m_pMemory;
};

class CRecordingLog : public ILogHandler {
public:
    struct SEntry {
        ELogMessage m_eCode;
        int m_iValue;  // -1 without a value
        bool operator==(const SEntry&) const = default;
    };
    void SendLogMessage(ELogMessage code) override
    {
        m_asEntries.push_back({code, -1});
        if (m_fnOnSend) m_fnOnSend();
    }
    void SendLogMessage(ELogMessage code, unsigned short value) override
    {
        m_asEntries.push_back({code, value});
    }
    void ClearMessages() override { ++m_iClears; }

    std::vector<ELogMessage> Codes() const
    {
        std::vector<ELogMessage> codes;
        for (const SEntry& entry : m_asEntries) codes.push_back(entry.m_eCode);
        return codes;
    }

    std::vector<SEntry> m_asEntries;
    int m_iClears = 0;
    // Runs after each code without a value (e.g. to see what had been shown by then).
    std::function<void()> m_fnOnSend;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BoundCommonSettings();
        // Saving the setup programs the external port.
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        Settings().SetDefaults();
        CMessageQueue::Instance().Clear();
        SCalibrationDataSetup& calibration = Settings().m_sCalibrationData;
        calibration.SetNominalCellVolume(10);
        for (unsigned insert = 0; insert < 3; ++insert) {
            calibration.m_aCellVolumes[insert] = DCellVolume(10.0);
            calibration.m_aExpansionVolumes[insert] = DExpansionVolume(5.0);
        }
        // A 5 cm3 sample in the 10 cm3 cell: results well above the low-volume warning.
        m_unit.Chamber().m_dCellVolume = 5.0;
        m_pAnalyzer = std::make_unique<CAnalyzer>(&m_unit, &m_records.Live(), &m_records.Cal1(),
                                                  &m_records.Cal2(), &m_log);
        m_unit.SetCallHook([this](CFakeUnitLink& unit, const CFakeUnitLink::SCall& call) {
            if (call.m_szName == "SetBusyLEDState" && call.m_szArguments == "2" &&
                m_uiAnswer < m_aszAnswers.size())
                m_screen.Type(m_aszAnswers[m_uiAnswer++], m_screen.NowMs());
            for (const auto& hook : m_afnHooks) hook(unit, call);
        });
    }
    void TearDown() override
    {
        m_pAnalyzer.reset();
        Settings().SetDefaults();
        SSetupOptions::SetPressureDependentTypes(false);
        CMessageQueue::Instance().Clear();
    }

    static SSetupOptions& Settings() { return SSetupOptions::Instance(); }
    static SAnalysisParametersSetup& AnalysisSetup() { return Settings().m_sAnalysisParameters; }
    CAnalyzer& Analyzer() { return *m_pAnalyzer; }

    // The operator's answer to the next confirmation: typed as the engine asks (the busy light
    // blinks), so that no wait before it takes the key.
    void AnswerPrompts(const std::vector<std::string>& answers) { m_aszAnswers = answers; }
    // Runs after each call of the engine on the unit link.
    void OnCall(std::function<void(CFakeUnitLink&, const CFakeUnitLink::SCall&)> hook)
    {
        m_afnHooks.push_back(std::move(hook));
    }

    // The queued "No data to compute" entries (the data queue also holds result summaries).
    static int NoDataMessages()
    {
        CMessageQueue& queue = CMessageQueue::Instance();
        int n = 0;
        queue.GoToFirstMessage();
        for (;;) {
            queue.GoToNextMessage();
            if (queue.OffEnd()) break;
            const CMessage* message = queue.GetCurrentMessage();
            n += message && message->GetLine1() == "DTA_ERR:" &&
                 message->GetLine2() == "No data to compute";
        }
        return n;
    }

    // The triple beeps that end operations.
    int EndBeeps() const
    {
        int n = 0;
        for (const CScriptedConsole::SBeep& beep : m_screen.m_asBeeps) n += beep.m_iCount == 3;
        return n;
    }

    CSandbox m_sandbox;
    // The external port's far end.
    CScriptedLine m_line{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime m_time;
    CSlotRecords m_records;
    CRecordingLog m_log;
    CFakeUnitLink m_unit;
    CScriptedConsole m_screen;
    CControllerConsole m_console{&m_screen};
    std::unique_ptr<CAnalyzer> m_pAnalyzer;
    std::vector<std::string> m_aszAnswers;
    std::size_t m_uiAnswer = 0;
    std::vector<std::function<void(CFakeUnitLink&, const CFakeUnitLink::SCall&)>> m_afnHooks;
};
