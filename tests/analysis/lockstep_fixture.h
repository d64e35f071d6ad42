#pragma once
// Slot 0 of a simulated chain in lockstep with the frozen clock, with its analyzer: the settings
// bound and at their defaults, files in a fresh sandbox, the external port on a line of its own.

#include "analysis/collected_data.h"
#include "foundation/filesystem.h"
#include "platform/platform.h"
#include "support/engine_fixture.h"
#include "support/lockstep_slot.h"

#include <memory>
#include <string>
#include <vector>

// Slot 0 of a simulated chain with its analyzer, the settings bound and at their defaults.
class LockstepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BoundCommonSettings();
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        SSetupOptions::Instance().SetDefaults();
        CMessageQueue::Instance().Clear();
    }
    void TearDown() override
    {
        m_pAnalyzer.reset();
        m_pConsole.reset();
        m_pSlot.reset();
        SSetupOptions::Instance().SetDefaults();
        CMessageQueue::Instance().Clear();
    }

    // The unit attached as a slot process attaches it: serial number, calibration, setup.
    void Attach(const SSimUnitConfig& unit, const SSimOptions& options = {})
    {
        m_pAnalyzer.reset();
        m_pConsole.reset();
        m_pSlot.reset();
        m_pSlot = std::make_unique<CLockstepSlot>(std::vector<SSimUnitConfig>{unit}, 0, options);
        ASSERT_TRUE(m_pSlot->IsReady()) << m_pSlot->Sim().Error();
        m_pConsole = std::make_unique<CControllerConsole>(&m_pSlot->Console());
        m_pAnalyzer = std::make_unique<CAnalyzer>(m_pSlot.get(), &m_records.Live(), &m_records.Cal1(),
                                                  &m_records.Cal2(), &m_log);
        ASSERT_TRUE(m_pAnalyzer->LoadCalibrationData(m_pConsole.get()));
        m_pAnalyzer->LoadDataSetsFromDisk();
        m_ulStartUs = NPlatform::MonotonicUs();
    }

    CAnalyzer& Analyzer() { return *m_pAnalyzer; }
    CLockstepSlot& Slot() { return *m_pSlot; }
    CSimulatedChain& Sim() { return m_pSlot->Sim(); }
    SAnalysisParametersSetup& AnalysisSetup() { return SSetupOptions::Instance().m_sAnalysisParameters; }
    double VirtualSeconds() const { return static_cast<double>(NPlatform::MonotonicUs() - m_ulStartUs) / 1e6; }
    int EndBeeps() const
    {
        int n = 0;
        for (const CScriptedConsole::SBeep& beep : m_pSlot->Console().m_asBeeps) n += beep.m_iCount == 3;
        return n;
    }

    CSandbox m_sandbox;
    // The external port's far end: applying the setup sets the port.
    CScriptedLine m_external{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime m_time;
    std::uint64_t m_ulStartUs = NPlatform::MonotonicUs();
    CSlotRecords m_records;
    CRecordingLog m_log;
    std::unique_ptr<CLockstepSlot> m_pSlot;
    std::unique_ptr<CControllerConsole> m_pConsole;
    std::unique_ptr<CAnalyzer> m_pAnalyzer;
};

// The mean volume of the run's included cycles.
inline double MeanVolume(const CCollectedData& data) { return data.VolumeDistribution().Ave(); }

inline int Count(const std::vector<std::string>& frames, const std::string& prefix)
{
    int n = 0;
    for (const std::string& frame : frames) n += frame.rfind(prefix, 0) == 0;
    return n;
}

