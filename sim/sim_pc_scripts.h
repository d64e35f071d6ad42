#pragma once
// The PC program's script commands on a unit slot's script channel (channel 4 + slot): the
// requests, the decoders of the status, log and block replies, their printed forms, and the
// assembler of the text form of a script. Written from the protocol's tables on its own, apart
// from the instrument's code.
//
// Text form: one step a line, '#' starts a comment. Microsteps and control steps by name:
//   RecTables N | RecSetupTable TABLE SIGNALS | RecStart MS TABLE SIGNAL... | RecEnd
//   RecData TABLE SIGNAL... | WaitTime MS | WaitUser ID KIND
//   WaitPressCondition TARGET TIMEOUT_MS TIMEOUT_ON rising|falling|DIRECTION
//   WaitPressStable RATE TIMEOUT_MS TIMEOUT_ON | SetValves [open=V,...] [close=V,...]
//   StepNotify | Step N | NewStep N | Repeat N | RepeatEnd | Terminate
//   RepeatWhile COUNT 0 RATE SECONDS SAMPLES | RepeatWhile COUNT COND [HEX]
//   DoIf COND [HEX] | EndIf | raw OP [HEX]
// Signals are numbers or pressure (0) and temperature (1); valves fill, expansion, vent,
// bypass; a time-out switch is on/off or 1/0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSimPC;

namespace NSimScripts {

enum ERequest : unsigned char {
    eStatus = 0,
    eLog = 1,
    eBlock = 2,
    eRun = 3,
    eContinue = 4,
    eContinueValue = 5,
    eSkip = 6,
    eSuspend = 7,
    eResume = 8,
    eCancel = 9,
    eDone = 10
};
enum EReply : unsigned char { eReplyStatus = 11, eReplyLog = 12, eReplyBlock = 13 };

constexpr unsigned cuiMaxTables = 128;

struct STableStatus {
    unsigned m_uiOldest = 0;
    unsigned m_uiNewest = 0;
    unsigned m_uiPoints = 0;
};

struct SStatus {
    unsigned m_uiState = 0;
    bool m_fSuspended = false;
    unsigned m_uiStep = 0;
    unsigned m_uiHighestStep = 0;
    unsigned m_uiExternalCounter = 0;
    bool m_fExternalActive = false;
    unsigned m_uiExternalKind = 0;
    unsigned m_uiExternalId = 0;
    unsigned m_uiDataCounter = 0;
    bool m_fDataActive = false;
    unsigned m_uiDataId = 0;
    unsigned m_uiOldestLog = 0;
    unsigned m_uiNextLog = 0;
    // As many as announced, at most 128 and as far as the body holds.
    std::vector<STableStatus> m_asTables;
};

struct SLogRecord {
    unsigned m_uiNumber = 0;
    std::uint32_t m_ulTime = 0;
    unsigned m_uiCode = 0;
    unsigned m_uiKind = 0;
    unsigned m_uiScript = 0;
    // The 4-byte values as they came.
    std::vector<std::uint32_t> m_aulValues;
};

struct SPoint {
    std::uint32_t m_ulTime = 0;
    std::vector<float> m_aflValues;
};

struct SBlock {
    unsigned m_uiTable = 0;
    unsigned m_uiSignals = 0;
    bool m_fComplete = false;
    unsigned m_uiNumber = 0;
    // The announced count; m_asPoints holds those the body carries.
    unsigned m_uiPoints = 0;
    std::vector<SPoint> m_asPoints;
};

// Nothing when the body is shorter than the fixed part.
std::optional<SStatus> DecodeStatus(const std::string& body);
// The records in order; the walk stops at a length below 16 or one running past the end.
std::vector<SLogRecord> DecodeLog(const std::string& body);
std::optional<SBlock> DecodeBlock(const std::string& body);

const char* StateName(unsigned state);
// The log code's name ("code N" for an unknown one).
std::string CodeName(unsigned code);
std::string FormatStatus(const SStatus& status);
// One line per record.
std::string FormatLogRecord(const SLogRecord& record);
// A head line, then one line per point.
std::string FormatBlock(const SBlock& block);

// Bodies of requests 1, 2 and 5.
std::string LogRequest(unsigned first);
std::string BlockRequest(unsigned table, unsigned block);
std::string ValueBody(float value);

// The step records of the text, or nothing with the first mistake ("line N: ...") in error.
std::optional<std::string> Assemble(const std::string& text, std::string& error);

// The PC's side of one slot's script channel.
class CScriptClient {
public:
    explicit CScriptClient(CSimPC& pc) : m_rPC(pc) {}
    static unsigned Channel(unsigned slot) { return 4 + slot; }

    bool Send(unsigned slot, ERequest request, const std::string& body = {});
    bool Run(unsigned slot, const std::string& script) { return Send(slot, eRun, script); }
    // Requests and waits for the reply.
    std::optional<SStatus> Status(unsigned slot, int timeoutMs);
    std::optional<std::vector<SLogRecord>> Log(unsigned slot, unsigned first, int timeoutMs);
    std::optional<SBlock> Block(unsigned slot, unsigned table, unsigned block, int timeoutMs);
    // A status the unit sent of its own (or in reply), within the time.
    std::optional<SStatus> AwaitStatus(unsigned slot, int timeoutMs);

private:
    CSimPC& m_rPC;
};

}  // namespace NSimScripts
