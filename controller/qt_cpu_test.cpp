/*
 * Tests the controller board's serial, Ethernet and USB ports with a technician at the keys.
 * EditOption picks the set of choices for the item and calls DoCPUTest, which has ChooseTestStep
 * run the chosen step and give eKeyNone to go on choosing. The serial and USB steps put the choice
 * back to the first, so the next ENTER leaves the item, while the Ethernet steps keep theirs and
 * can be repeated. The address lives in DoCPUTest, where EditRemoteAddress changes it and both
 * ping steps read it.
 */
#include "controller/qt_cpu_test.h"

#include "controller/qt_choice.h"
#include "controller/usb_stick.h"
#include "foundation/filesystem.h"
#include "foundation/timer.h"
#include "frame/controller_console.h"
#include "frame/io_serial.h"
#include "platform/platform.h"

#include <csignal>
#include <dirent.h>
#include <memory>

using namespace NNamedValues;

const char* const cszCOMCheckTransmitChars = "9Fd~[!";
const int ciCOMTransmitCharsSize = 6;

namespace {

// Addresses are padded with blanks to this width for editing, and PingCommand reads no further
// than this.
constexpr std::size_t ciAddressWidth = 20;
// A terminal that sends nothing ends the loop-back after this long.
constexpr std::uint32_t ciLoopBackTimeoutMs = 60000;
// How long each name on the stick is shown.
constexpr double cdNameShownS = 3.0;
// The ping's output is read in lines of at most this many characters.
constexpr std::size_t ciPingLineLength = 1024;

std::string Text(EValue id) { return String(id, CurrentLanguage()); }

// The service address has 12 characters, so 8 blanks follow it and every column of the entry
// already exists.
std::string DefaultAddress()
{
    std::string address = cszServiceNetworkAddress;
    address.resize(ciAddressWidth, ' ');
    return address;
}

// The user-interface process stops or resumes reading the terminal and the external port. An
// id of 0 or below would signal a whole process group or every process, 1 is init.
void ToggleUIInputs(int uiPid)
{
    if (uiPid > 1) ::kill(uiPid, SIGWINCH);
}

// Drops all keys but ENTER, and ESCAPE too unless the caller lets it leave.
EKeyCode WaitForEnter(CControllerConsole* console, bool escapeLeaves)
{
    for (;;) {
        const EKeyCode key = console->GetKey();
        if (key == eKeyEnter || (escapeLeaves && key == eKeyEscape)) return key;
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}

bool IsAddressCharacter(int key) { return (key >= '0' && key <= '9') || key == '.'; }

}  // namespace

// Reads the number in front of the marker on each line that has one; a later such line replaces
// the earlier result. In "25% packet loss" preceded by a blank, the four characters before the
// marker are " 25%", the first three give " 25", and the blank is skipped to yield 25. "100%"
// gives "100" in the same way.
int PingLoss(std::string const& output)
{
    static const std::string marker = " packet loss";
    int loss = -1;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        // Only the first 1024 characters of a line are searched, but the next line still starts
        // after the real line end.
        const std::string line = output.substr(start, std::min(end - start, ciPingLineLength));
        start = end + 1;
        const std::size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        // Three characters from four before the marker, or from the line's start.
        const std::size_t from = at >= 4 ? at - 4 : 0;
        const std::string number = line.substr(from, std::min<std::size_t>(3, at - from));
        std::size_t i = 0;
        while (i < number.size() && number[i] == ' ') ++i;
        int value = 0;
        // At most three digits get here, so the value cannot overflow.
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) value = value * 10 + (number[i] - '0');
        loss = value;
    }
    return loss;
}

SQTCPUTest::SQTCPUTest(CAnalyzer* analyzer, int uiPid)
    : m_tOption(eQTSerial, eQTSerial, eQTUSB), m_pAnalyzer(analyzer), m_iUIPid(uiPid)
{
}

std::string SQTCPUTest::Title() const { return Text(eQTCPUTest); }

EKeyCode SQTCPUTest::EditOption(TFormattedValue<EValue> const& option, CControllerConsole* console)
{
    const EValue item = option.m_tValue;
    if (item < eQTSerial || item > eQTUSB) return eKeyNone;
    // The choice is rebuilt on every round, so ESCAPE from a step list brings the item back at its
    // first choice. Only ENTER returns to the caller.
    for (;;) {
        TFormattedValue<EValue> choice = item == eQTEthernet
                                             ? TFormattedValue<EValue>(eQTEthernetNext, eQTEthernetNext, eQTEthernetCycle)
                                             : TFormattedValue<EValue>(eQTSerialNext, eQTSerialNext, eQTSerialTest);
        if (DoCPUTest(console, Text(item), choice, m_pAnalyzer, item) == eKeyEnter) return eKeyEnter;
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}

EKeyCode SQTCPUTest::DoCPUTest(CControllerConsole* console, const std::string& text, TFormattedValue<EValue>& choice,
                               CAnalyzer*, EValue item)
{
    choice.m_tValue = std::max(choice.m_tMinimum, std::min(choice.m_tValue, choice.m_tMaximum));
    // Captured by reference, so an edited address serves the pings that follow; once DoCPUTest
    // returns, the next call starts from the default again.
    std::string address = DefaultAddress();
    return ChooseTestStep(console, text, choice, [&]() -> EKeyCode {
        if (item == eQTSerial) {
            DoTestSerial(console, text);
            choice.m_tValue = choice.m_tMinimum;
        } else if (item == eQTUSB) {
            // ESCAPE passes through ChooseTestStep to EditOption, which shows the item anew.
            if (DoTestUSB(console, text) == eKeyEscape) return eKeyEscape;
            choice.m_tValue = choice.m_tMinimum;
        } else {
            if (choice.m_tValue == eQTEthernetRemoteAddress) EditRemoteAddress(console, text, address);
            else if (choice.m_tValue == eQTEthernetTest) DoTestEthernet(console, text, address);
            else DoCycleEthernet(console, text, address);
            // The Ethernet steps replace both lines, so the item's text and the unchanged choice
            // are drawn again.
            console->SetLines(text, Text(choice.m_tValue), false);
        }
        return eKeyNone;
    });
}

EKeyCode SQTCPUTest::DoTestSerial(CControllerConsole* console, const std::string& text)
{
    // The same signal stops and resumes the other process, so this call must be matched by the one
    // at the end. That is why the loop below is left with break and not with return.
    ToggleUIInputs(m_iUIPid);
    console->SetLines(text, "attach terminal", false);
    WaitForEnter(console, false);
    console->SetLines(text, std::string(), false);
    const CIOSerial& port = CIOSerial::GetDevice(0);
    // Drops input that arrived before the prompt, so it is not taken for the answer.
    port.IFlush();
    port.WriteString((std::string("Enter the characters ") + cszCOMCheckTransmitChars + " and then press Enter\r\n").c_str());

    std::string received;
    const std::uint32_t start = NPlatform::MonotonicMs();
    for (;;) {
        // The technician can give up, and a terminal that never answers ends the test.
        if (console->GetKey() == eKeyEscape) break;
        char buffer[16];
        // Asks for 6 characters at most, well within the 16 of the buffer.
        const unsigned n = port.Read(buffer, static_cast<unsigned>(ciCOMTransmitCharsSize), '\r');
        std::string read(buffer, n);
        while (!read.empty() && (read.back() == '\r' || read.back() == '\n')) read.pop_back();
        if (!read.empty()) received = read;
        // Six characters are enough to judge; a shorter answer keeps the loop waiting until ESCAPE
        // or the timeout.
        if (received.size() > static_cast<std::size_t>(ciCOMTransmitCharsSize - 1)) break;
        if (NPlatform::MonotonicMs() - start >= ciLoopBackTimeoutMs) break;
        CTimer::SleepFor(cdQTKeyPauseS);
    }
    // The answer must match the pattern exactly. After ESCAPE or a timeout whatever was received
    // is compared, and nothing at all counts as failed.
    console->SetLines(text, received == cszCOMCheckTransmitChars ? std::string("Passed") : "Failed: " + received, false);
    WaitForEnter(console, false);
    // The rest of the terminal's line (its carriage return) is not the next reader's key.
    port.IFlush();
    ToggleUIInputs(m_iUIPid);
    return eKeyEnter;
}

std::vector<std::string> SQTCPUTest::PingCommand(const std::string& address)
{
    const std::string trimmed = TrimSpaces(address.substr(0, std::min(address.size(), ciAddressWidth)));
    // A blank inside can arise when NEXT steps over an empty column during the entry. The empty
    // vector tells the callers not to start a ping.
    if (trimmed.empty() || trimmed.find(' ') != std::string::npos) return {};
    return {"/bin/ping", "-c", "4", trimmed};
}

EKeyCode SQTCPUTest::DoTestEthernet(CControllerConsole* console, const std::string&, const std::string& address)
{
    const std::string line1 = "IP: " + address;
    console->SetLines(line1, "Pinging...", false);
    const std::vector<std::string> argv = PingCommand(address);
    // Stays at -1 when there is no usable address or the output reports no loss, and both are
    // shown as a failed connection.
    int loss = -1;
    if (!argv.empty()) {
        std::string output;
        if (NPlatform::RunCommand(argv, nullptr, &output) < 0 && output.empty()) return eKeyEnter;
        loss = PingLoss(output);
    }
    std::string result;
    if (loss < 0) result = "Connection failed!";
    else if (loss == 0) result = "Passed";
    else result = "Failed: " + std::to_string(loss) + "% loss";
    console->SetLines(line1, result, false);
    return WaitForEnter(console, false);
}

// Repeats the ping and discards its output, so no result is shown. Keys are read between two
// pings, so ENTER takes effect once the current four packets are done.
EKeyCode SQTCPUTest::DoCycleEthernet(CControllerConsole* console, const std::string&, const std::string& address)
{
    console->SetLines("IP: " + address, "Pinging...", false);
    const std::vector<std::string> argv = PingCommand(address);
    for (;;) {
        if (console->GetKey() == eKeyEnter) return eKeyEnter;
        if (!argv.empty()) {
            std::string output;
            NPlatform::RunCommand(argv, nullptr, &output);
        }
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}

bool SQTCPUTest::StepRemoteAddress(std::string& address, int& typed, int key)
{
    // Padding the address and clamping typed first keeps the indexing below in range, whatever the
    // caller passed.
    address.resize(ciAddressWidth, ' ');
    const int width = static_cast<int>(ciAddressWidth);
    typed = std::max(0, std::min(typed, width));
    if (key == eKeyEnter) return true;
    if (IsAddressCharacter(key)) {
        // Overwrites the character in place; once all 20 columns are used, further characters are
        // ignored.
        if (typed < width) address[static_cast<std::size_t>(typed++)] = static_cast<char>(key);
    } else if (key == eKeyNext) {
        // NEXT moves on and keeps the character already there, so part of the default can be
        // reused.
        if (typed < width) ++typed;
    } else if (key == eKeyClear && typed > 0) {
        // Removes the character before the cursor and pulls the rest left: "10.0" with typed at 2
        // becomes "1.0" with typed at 1. The blank added at the end keeps the width at 20.
        address.erase(static_cast<std::size_t>(typed - 1), 1);
        address.push_back(' ');
        --typed;
    }
    return false;
}

EKeyCode SQTCPUTest::EditRemoteAddress(CControllerConsole* console, const std::string&, std::string& address)
{
    int typed = 0;
    for (;;) {
        console->SetLines("Ping IP:", address, false);
        // Columns count from 1, so typed 0 puts the cursor at 1. With all 20 typed it stays on
        // column 20 instead of moving past the line.
        console->SetCursorPosition(std::min(typed + 1, static_cast<int>(ciAddressWidth)));
        console->ShowCursor();
        const EKeyCode key = console->GetKey();
        if (StepRemoteAddress(address, typed, key)) {
            console->HideCursor();
            return eKeyEnter;
        }
        CTimer::SleepFor(cdQTKeyPauseS);
    }
}

int SQTCPUTest::GetUSBDir(const std::string& path, std::vector<std::string>& names)
{
    // The pointer closes the directory on every return and does not call closedir when opendir
    // gave null.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return -1;
    while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
    // Names are appended, so the result counts those of this directory alone only if the caller
    // passed an empty vector.
    return static_cast<int>(names.size());
}

std::vector<std::string> SQTCPUTest::StickNames(const std::vector<std::string>& listing)
{
    std::vector<std::string> names;
    for (const std::string& name : listing)
        if (name != "." && name != "..") names.push_back(name);
    return names;
}

EKeyCode SQTCPUTest::DoTestUSB(CControllerConsole* console, const std::string& text)
{
    console->SetLines(text, "Insert, then Enter", false);
    if (WaitForEnter(console, true) == eKeyEscape) return eKeyEscape;
    // Only a failed mount goes round again, after asking for the stick once more; a mounted stick
    // is judged once.
    for (;;) {
        bool passed = false;
        {
            CUSBStickMount stick({"/dev/sda1"}, 0);
            if (!stick.IsMounted()) {
                console->SetLines(text, "Insert, then Enter", false);
                if (WaitForEnter(console, true) == eKeyEscape) return eKeyEscape;
                continue;
            }
            std::vector<std::string> listing;
            // The return value is not needed: a directory that cannot be opened leaves the listing
            // empty, and the test then fails.
            GetUSBDir(NPlatform::Path(cszUSBMountPoint), listing);
            bool found[3] = {false, false, false};
            for (const std::string& name : StickNames(listing)) {
                // A name must match Pass1, Pass2 or Pass3 in full. A flag once set stays set, so
                // the order of the entries and other files between them do not matter.
                for (int i = 0; i < 3; ++i) found[i] = found[i] || name == "Pass" + std::to_string(i + 1);
                console->SetLines(text, name, false);
                // The name stays for its time; ESCAPE leaves (the stick unmounted on the way).
                CTimer shown(cdNameShownS, cdQTKeyPauseS, 0);
                shown.Reset();
                while (!shown.IsExpired()) {
                    if (console->GetKey() == eKeyEscape) return eKeyEscape;
                    shown.Sleep();
                }
            }
            passed = found[0] && found[1] && found[2];
            console->SetLines(text, passed ? "Passed" : "Failed", false);
            // The stick is unmounted before the technician is asked to remove it.
            stick.Unmount(false);
        }
        WaitForEnter(console, false);
        // The ENTER asked for here is read by ChooseTestStep. DoCPUTest has by then put the choice
        // back to the first, so that key leaves the item.
        console->SetLines(text, "Remove, then Enter", false);
        return eKeyEnter;
    }
}
