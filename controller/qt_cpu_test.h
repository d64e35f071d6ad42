#pragma once
// The "CPU Test" group: the controller board's external serial port (a loop-back through a
// technician's terminal), its Ethernet port (a ping) and its USB host port (a stick holding
// Pass1 to Pass3).

#include "foundation/formatted_value.h"
#include "foundation/named_values.h"
#include "frame/option_group.h"
#include "frame/virtualconsole.h"

#include <string>
#include <vector>

class CAnalyzer;
class CControllerConsole;

// The loop-back pattern the terminal is asked to send back.
extern const char* const cszCOMCheckTransmitChars;
extern const int ciCOMTransmitCharsSize;
// The ping's first address: the service network's, padded to 20.
inline constexpr const char* cszServiceNetworkAddress = "192.168.77.1";

// The loss in percent a ping's output reports (its last " packet loss" line), or -1.
int PingLoss(std::string const& output);

struct SQTCPUTest : public CQualityTestEditor {
    SQTCPUTest(CAnalyzer* analyzer, int uiPid);
    SQTCPUTest(const SQTCPUTest&) = default;
    SQTCPUTest& operator=(const SQTCPUTest&) = default;

    NNamedValues::EValue GetFirstOption() const override { return NNamedValues::eQTSerial; }
    NNamedValues::EValue GetLastOption() const override { return NNamedValues::eQTUSB; }
    EKeyCode EditOption(TFormattedValue<NNamedValues::EValue> const& option, CControllerConsole* console) override;
    std::string Title() const override;
    virtual ~SQTCPUTest() = default;

    EKeyCode DoCPUTest(CControllerConsole* console, const std::string& text,
                       TFormattedValue<NNamedValues::EValue>& choice, CAnalyzer* analyzer, NNamedValues::EValue item);
    EKeyCode DoTestSerial(CControllerConsole* console, const std::string& text);
    static EKeyCode DoTestEthernet(CControllerConsole* console, const std::string& text, const std::string& address);
    static EKeyCode DoCycleEthernet(CControllerConsole* console, const std::string& text, const std::string& address);
    static EKeyCode EditRemoteAddress(CControllerConsole* console, const std::string& text, std::string& address);
    static EKeyCode DoTestUSB(CControllerConsole* console, const std::string& text);
    // Every entry name of the directory, in directory order; -1 when it cannot be opened.
    static int GetUSBDir(const std::string& path, std::vector<std::string>& names);
    // The names of a listing the test shows: all but the directory's own "." and "..", wherever
    // the listing has them.
    static std::vector<std::string> StickNames(const std::vector<std::string>& listing);

    // One key of the address entry: typed holds how many characters from the start were typed.
    // True when the key ends the entry.
    static bool StepRemoteAddress(std::string& address, int& typed, int key);
    // The ping's argument vector for the address (20 characters, trimmed); empty when it is
    // empty or holds a blank inside.
    static std::vector<std::string> PingCommand(const std::string& address);

    TFormattedValue<NNamedValues::EValue> m_tOption;
    CAnalyzer* m_pAnalyzer;
    int m_iUIPid;
};
