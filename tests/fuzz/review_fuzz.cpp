// A data file of any bytes as the unit's newest run (and the run before it), then the review
// over it with the keys the input ends with, and ESCAPE for ever after them, so that the review
// always ends. Nothing crashes, and the settings' volumes stay as they were or sound.
#include "analysis/analyzer.h"
#include "default_settings.h"
#include "frame/controller_console.h"
#include "frame/io_serial.h"
#include "fuzz_files.h"
#include "fuzz_line.h"
#include "platform/host/sandbox.h"
#include "support/fake_unit_link.h"
#include "support/sandbox.h"
#include "support/scripted_console.h"
#include "support/scripted_line.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class CNoLog : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void SendLogMessage(ELogMessage, unsigned short) override {}
    void ClearMessages() override {}
};

// The input's keys, then ESCAPE at every poll.
class CEscapingScreen : public CScriptedConsole {
public:
    EKeyCode GetKey() override { return KeysLeft() ? CScriptedConsole::GetKey() : eKeyEscape; }
};

// At most this many keys of an input are typed: every key is one screen or one character.
constexpr std::size_t cuiMostKeys = 4000;
std::string const cszData = "/var/opt/lib/8537/data/40217/";
// Which file the run is by its first key byte: an analysis, the empty-chamber or standard run.
char const* const cszNames[] = {"run", "offset-calibration", "slope-calibration"};

struct SSlot {
    CSandbox m_sandbox;
    CQuickStorage m_storage;
    CScriptedLine m_line{"/dev/ttyAM0"};
    NPlatform::Host::CVirtualTime m_time;
    CFakeUnitLink m_unit;
    SSharedAnalysisInfo m_live{}, m_cal1{}, m_cal2{};
    CNoLog m_log;
    CAnalyzer m_analyzer{&m_unit, &m_live, &m_cal1, &m_cal2, &m_log};

    SSlot()
    {
        BindDefaultSettingsOnce();
        if (!CIOSerial::ReopenDevice(0)) FuzzFault("no external port");
        m_unit.SetSerialNumber("40217");
    }
};

bool Sound(double before, double after) { return after == before || (std::isfinite(after) && after > 0.0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static SSlot s_slot;
    std::string_view const input(reinterpret_cast<const char*>(bytes), size);
    std::size_t const split = input.find('\0');
    std::string_view const file = input.substr(0, split);
    std::string_view keys = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    int const kind = keys.empty() ? 0 : static_cast<unsigned char>(keys[0]) % 3;
    keys = keys.substr(std::min<std::size_t>(keys.size(), 1), cuiMostKeys);

    for (char const* name : cszNames) FuzzRemoveFile(s_slot.m_sandbox, cszData + name);
    FuzzRemoveFile(s_slot.m_sandbox, cszData + "before");
    // The same run as the one before too, so that a method-B file meets its pair.
    FuzzWriteFile(s_slot.m_sandbox, cszData + "before", file);
    FuzzWriteFile(s_slot.m_sandbox, cszData + cszNames[kind], file);
    s_slot.m_analyzer.LoadDataSetsFromDisk();
    SSetupOptions& settings = SSetupOptions::Instance();
    SReportOptionsSetup& options = settings.m_sReportOptions;
    // Every item asked for, so that the keys reach them all.
    options.m_tRequestSampleID.m_tValue = NNamedValues::eYes;
    options.m_tRequestCupMass.m_tValue = NNamedValues::eYes;
    options.m_tRequestInsert.m_tValue = NNamedValues::eYes;
    SCalibrationDataSetup const before = settings.m_sCalibrationData;

    CEscapingScreen screen;
    CControllerConsole console(&screen);
    for (char key : keys) screen.Key(static_cast<unsigned char>(key));
    s_slot.m_analyzer.Review(&console);

    SCalibrationDataSetup const& after = settings.m_sCalibrationData;
    for (unsigned i = 0; i < 3; ++i) {
        if (i >= after.m_aCellVolumes.GetCount() || i >= after.m_aExpansionVolumes.GetCount()) FuzzFault("insert lost");
        if (!Sound(before.m_aCellVolumes[i].m_tValue, after.m_aCellVolumes[i].m_tValue) ||
            !Sound(before.m_aExpansionVolumes[i].m_tValue, after.m_aExpansionVolumes[i].m_tValue)) {
            FuzzFault("unsound volume in the settings");
        }
    }
    NPlatform::Host::ClearRecordedPauses();
    NPlatform::Host::ClearRecordedInputWaits();
    return 0;
}
