// Restricted access behind the two access codes, the service dialog of a unit, the quality-test
// menu's entry and the copying of a unit's calibration file to and from a USB stick.
#include "controller/controller.h"

#include "analysis/analyzer.h"
#include "controller/access_codes.h"
#include "controller/qualitytest_menu.h"
#include "foundation/filesystem.h"
#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "foundation/timer.h"
#include "foundation/units.h"
#include "frame/bootctrl.h"
#include "frame/controller_console.h"
#include "controller/usb_stick.h"
#include "settings/setup_options.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The restricted modes' second key must come within this time; keys are looked at this often.
constexpr double cdSecondKeyTimeoutS = 1.0;
constexpr double cdSecondKeyPollS = 0.2;
// The unit label and the serial numbers keep this many characters.
constexpr std::size_t ciSerialWidth = 4;

// The code padded with blanks to the width the entry returns.
std::string Padded(const std::string& text)
{
    std::string padded = text.substr(0, std::min(text.size(), ciAccessCodeWidth));
    padded.resize(ciAccessCodeWidth, ' ');
    return padded;
}

std::string SerialPart(const std::string& serial) { return serial.substr(0, std::min(serial.size(), ciSerialWidth)); }

// The stick's prompt is looked at this often.
constexpr double cdStickPollS = 0.2;
// A calibration file is a record of a few hundred bytes; anything far larger is not one.
constexpr std::size_t ciMaximumCalibrationFile = 64 * 1024;

// The whole file, read before anything is written; false when it cannot be opened, fails to
// read or is larger than a calibration file can be.
bool ReadSmallFile(const std::string& path, std::string* contents)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        contents->append(buffer, static_cast<std::size_t>(n));
        if (contents->size() > ciMaximumCalibrationFile) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

SReplacementOptions TransferReplacement()
{
    SReplacementOptions options;
    options.m_szTemporarySuffix = ".partial.";
    options.m_fProcessId = true;
    options.m_iMode = 0644;
    return options;
}

}  // namespace

void CController::EnterRestrictedMode()
{
    CTimer timer(cdSecondKeyTimeoutS, cdSecondKeyPollS, 0.0);
    timer.Reset();
    while (!timer.IsExpired()) {
        const EKeyCode key = m_pConsole->GetKey();
        if (key == eKeyEscape || key == eKeyFinish) {
            // Read at each use; a mode whose code is not there is not offered.
            SAccessCodes codes;
            ReadAccessCodes(&codes);
            const std::string& code = key == eKeyEscape ? codes.m_szService : codes.m_szQualityTest;
            if (code.empty()) break;
            if (key == eKeyEscape) {
                if (CheckPassword(code, "Service Mode")) EditServiceParameters();
            } else if (CheckPassword(code, "Quality Test")) {
                EnterQltyTestMenu();
            }
            return;
        }
        timer.Sleep();
    }
    m_pConsole->Beep(1);
}

bool CController::CheckPassword(std::string const& code, std::string title)
{
    const std::string expected = Padded(code);
    for (;;) {
        m_pConsole->SetLine(CControllerConsole::eLine0, title, false);
        SZDescription entry;
        const EKeyCode key = m_pConsole->EditCode("Password:", &entry);
        if (key == eKeyEscape) return false;
        if (key != eKeyEnter) continue;
        if (Padded(entry.m_tValue) == expected) return true;
        m_pConsole->Beep(1);
    }
}

void CController::EditServiceParameters()
{
    CAMControlBase* unit = m_pAnalyzer->GetAMControl();
    CConsoleBase* base = ConsoleBase();

    TFormattedValue<int> volume(unit->GetChamberVolume(), 1, 9999, 4, 0, "cm3", 0, 0, std::string(), 1,
                                NNamedValues::ePrimaryUnit);
    EKeyCode key = m_pConsole->Edit("Nominal cell volume:", &volume, false);
    if (key == eKeyEscape) return;
    if (volume.m_tValue != unit->GetChamberVolume()) {
        m_pAnalyzer->SetNominalCellVolumes(volume.m_tValue);
        if (base) base->SetUnitString(SerialPart(m_pAnalyzer->GetSerialNumber()), volume.m_tValue);
    }
    if (key == eKeyFinish) return;

    // From the size's default, not from the unit's present setting.
    SCalibrationDataSetup& calibration = SSetupOptions::Instance().m_sCalibrationData;
    calibration.SetNominalCellVolume(volume.m_tValue);
    TFormattedValue<NNamedValues::EValue> reversed(
        calibration.DefaultReversedPlumbing() ? NNamedValues::eYes : NNamedValues::eNo, NNamedValues::eNo,
        NNamedValues::eYes);
    key = m_pConsole->Edit("Reversed plumbing?", &reversed, false, false);
    if (key == eKeyEscape) return;
    m_pAnalyzer->SetReversePlumbed(reversed.GetValue() == NNamedValues::eYes);
    if (key == eKeyFinish) return;

    TFormattedValue<std::string> serial(m_pAnalyzer->GetSerialNumber(), ciSerialWidth, 0, ' ');
    key = m_pConsole->Edit("Analyzer S/N:", &serial, false);
    if (key == eKeyEscape) return;
    const std::string unitSerial = SerialPart(serial.m_tValue);
    m_pAnalyzer->SetSerialNumber(unitSerial);
    if (base) base->SetUnitString(unitSerial, unit->GetChamberVolume());
    if (key == eKeyFinish) return;

    std::string model;
    std::string controllerSerial;
    CBootControl::GetBroadcastID(&model, &controllerSerial);
    TFormattedValue<std::string> controller(controllerSerial, ciSerialWidth, 0, ' ');
    key = m_pConsole->Edit("Controller S/N:", &controller, false);
    if (key == eKeyEscape) return;
    CBootControl::SetBroadcastID("8537", TrimSpaces(controller.m_tValue));
}

void CController::EnterQltyTestMenu()
{
    SQualityTestMenu::Instance(m_pAnalyzer, m_iUIPid)->Edit(m_pConsole);
}

bool CController::TransferCalibrationFile(std::string const& name, bool toStick)
{
    CUSBStickMount stick({"/dev/sda", "/dev/sda1"}, MS_SYNCHRONOUS);
    if (!stick.IsMounted()) {
        m_pConsole->SetMessageAndWait(CMessage("Check USB stick", ""));
        return false;
    }
    const CCalibrationDirectory calibration("8537", 0);
    const CDirectory usb(cszUSBMountPoint);
    const CDirectory& from = toStick ? static_cast<const CDirectory&>(calibration) : usb;
    const CDirectory& to = toStick ? usb : static_cast<const CDirectory&>(calibration);
    const std::string source = from.PathTo(name);
    const std::string destination = to.PathTo(name);

    std::string contents;
    bool result = false;
    if (TrimSpaces(name).empty() || !ReadSmallFile(source, &contents)) {
        m_pConsole->SetMessageAndWait(CMessage("Can't read", source));
    } else if (IsLink(destination) || contents.empty() ||
               !ReplaceFileWhole(destination, contents, TransferReplacement())) {
        // A link in the calibration directory is a slot's: replacing it would replace that
        // slot's link, and writing through it another unit's calibration.
        m_pConsole->SetMessageAndWait(CMessage("Can't write", destination));
    } else {
        result = true;
    }
    if (const int error = stick.Unmount(true); error != 0)
        m_pConsole->SetMessageAndWait(CMessage("umount: " + std::string(std::strerror(error)), ""));
    return result;
}

bool CController::WaitForStick()
{
    m_pConsole->SetLines("Insert USB stick", "and press [ENTER]", false);
    for (;;) {
        const EKeyCode key = m_pConsole->GetKey();
        if (key == eKeyEnter) return true;
        if (key == eKeyEscape) return false;
        if (key != eKeyNone) m_pConsole->Beep(1);
        CTimer::SleepFor(cdStickPollS);
    }
}

void CController::CopyCalibrationToStick()
{
    if (!WaitForStick()) return;
    const std::string serial = m_pAnalyzer->GetSerialNumber();
    if (!TransferCalibrationFile(serial, true)) return;
    m_pConsole->SetMessageAndWait(CMessage("Calibration for", "SN " + serial + " copied"));
    m_pConsole->SetMessageAndWait(CMessage("Remove USB stick", ""));
}

void CController::LoadCalibrationFromStick()
{
    if (!WaitForStick()) return;
    TFormattedValue<std::string> serial(m_pAnalyzer->GetSerialNumber(), ciSerialWidth, 0, ' ');
    for (;;) {
        const EKeyCode key = m_pConsole->Edit("Load cal. for SN:", &serial, false);
        if (key == eKeyEscape) return;
        if (key == eKeyEnter) break;
    }
    if (!TransferCalibrationFile(serial.m_tValue, false)) return;
    const std::string unitSerial = SerialPart(TrimSpaces(serial.m_tValue));
    m_pAnalyzer->SetSerialNumber(unitSerial);
    if (CConsoleBase* base = ConsoleBase()) base->SetUnitString(unitSerial, m_pAnalyzer->GetAMControl()->GetChamberVolume());
    m_pConsole->SetMessageAndWait(CMessage("Calibration for", "SN " + m_pAnalyzer->GetSerialNumber() + " loaded"));
    m_pConsole->SetMessageAndWait(CMessage("Remove USB stick", ""));
}
