// The script commands of pc8537 on a unit slot's script channel (channel 4 + slot):
//   script run SLOT FILE [--raw] | status SLOT | watch SLOT | log SLOT [FROM]
//   script block SLOT TABLE BLOCK | continue SLOT [VALUE] | skip|suspend|resume|cancel|done SLOT
//   script assemble FILE OUT
// FILE is a script's text form (sim/sim_pc_scripts.h); with --raw its bytes go as they are.

#include "commands.h"

#include "sim/sim_pc_scripts.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace NSimScripts;

// Carries out the script commands: ScriptCommand reads the words, prepares a script file if one is
// needed, connects, and sends requests through a CScriptClient on the same connection. Sending a
// script or a control request ends as soon as it is sent, while status, log and block wait for an
// answer and print it. Watch stays in a loop that alternates between printing what is new and
// waiting for the next status. Its position in the log is a 16-bit number that wraps round.
constexpr int ciAnswerMs = 5000;
// Set by the signal handler and read by Watch's loop. It is never cleared, which is enough for a
// process that runs one command.
std::atomic<bool> g_fInterrupted{false};

// Does no more than set the flag, because little else is allowed in a signal handler; Watch sees
// it at its next test.
void OnInterrupt(int)
{
    g_fInterrupted = true;
}

// Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. The minus sign is refused
// because strtoul accepts it and negates the result as an unsigned number. A number too large
// becomes the largest unsigned long, which is above the limits used here.
bool Unsigned(const std::string& text, unsigned long max, unsigned long& value)
{
    char* end = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || *end != '\0' || n > max) return false;
    value = n;
    return true;
}

// Binary mode keeps the bytes as they are, which --raw depends on. An empty file counts as read
// and gives an empty string.
bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::stringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return true;
}

// The script's bytes from its text form (or as they stand); false with the line on standard
// error.
bool Script(const std::string& path, bool raw, std::string& script)
{
    std::string text;
    // Fail prints the line and returns 1, so comparing it with 0 yields the false this function
    // has to return.
    if (!ReadFile(path, text)) return Fail("cannot read " + path) == 0;
    if (raw) {
        script = text;
        return true;
    }
    std::string error;
    const auto assembled = Assemble(text, error);
    if (!assembled) return Fail(path + ": " + error) == 0;
    script = *assembled;
    return true;
}

void PrintRecords(const std::vector<SLogRecord>& records)
{
    for (const SLogRecord& r : records) std::cout << FormatLogRecord(r);
}

// Status messages and new log records as they come, until the script ends or Ctrl-C.
int Watch(CSimPC& pc, unsigned slot)
{
    CScriptClient client(pc);
    std::signal(SIGINT, OnInterrupt);
    auto status = client.Status(slot, ciAnswerMs);
    if (!status) return Fail("no status in 5 s");
    // Starting from the oldest record kept means that the first round prints the log already there
    // before following new records.
    unsigned next = status->m_uiOldestLog;
    std::string last;
    while (!g_fInterrupted) {
        // The status when the script's state, step or waits change (not for every point).
        const std::string key = std::to_string(status->m_uiState) + "," + std::to_string(status->m_fSuspended) + "," +
                                std::to_string(status->m_uiStep) + "," + std::to_string(status->m_fExternalActive) +
                                "," + std::to_string(status->m_uiExternalCounter) + "," +
                                std::to_string(status->m_fDataActive);
        if (key != last) std::cout << FormatStatus(*status);
        last = key;
        if (status->m_uiNextLog != next) {
            const auto records = client.Log(slot, next, ciAnswerMs);
            if (!records) return Fail("no log in 5 s");
            for (const SLogRecord& r : *records) {
                // Only those not printed yet (numbers count modulo 65536).
                if (static_cast<std::uint16_t>(r.m_uiNumber - next) >= 0x8000) continue;
                std::cout << FormatLogRecord(r);
                // Follows the record just printed, not the status, so a gap in the numbers is
                // stepped over; after record 65535 it is 0 again.
                next = (r.m_uiNumber + 1) & 0xffff;
            }
        }
        std::cout.flush();
        // Tested after the log has been printed, so the records announced with the final status
        // are not lost.
        if (status->m_uiState == 3 || status->m_uiState == 4) return 0;
        // A pushed status, or one asked for after a second without.
        auto pushed = client.AwaitStatus(slot, 1000);
        // After Ctrl-C no further status is requested, and the missing one below counts as a
        // normal end, not a failure.
        if (!pushed && !g_fInterrupted) pushed = client.Status(slot, ciAnswerMs);
        if (!pushed) return g_fInterrupted ? 0 : Fail("no status in 5 s");
        status = pushed;
    }
    return 0;
}

}  // namespace

int ScriptCommand(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (words.empty()) return 2;
    const std::string& what = words[0];
    // Handled before SLOT is read, because its second word is a file name, and before connecting,
    // because it needs no instrument.
    if (what == "assemble") {
        if (words.size() != 3) return 2;
        std::string script;
        if (!Script(words[1], false, script)) return 1;
        std::ofstream out(words[2], std::ios::binary);
        // A file that could not be opened makes this write fail as well, so one test covers both.
        if (!out.write(script.data(), static_cast<std::streamsize>(script.size()))) return Fail("cannot write " + words[2]);
        std::cout << script.size() << " bytes written to " << words[2] << "\n";
        return 0;
    }
    unsigned long slot = 0;
    if (words.size() < 2 || !Unsigned(words[1], 5, slot)) return Fail("SLOT is 0 to 5 (channel 4 + slot)");
    const unsigned s = static_cast<unsigned>(slot);
    std::string script;
    if (what == "run") {
        if (words.size() < 3 || words.size() > 4 || (words.size() == 4 && words[3] != "--raw")) return 2;
        // The script is read and assembled before the connection is made, so a file with errors
        // stops the command without disturbing the instrument.
        if (!Script(words[2], words.size() == 4, script)) return 1;
    }
    CSimPC pc;
    if (!ConnectAndReset(options, pc)) return 1;
    CScriptClient client(pc);
    // These requests differ only in their code: no further words, no body and no reply to wait
    // for. A new one of that kind needs just a row here.
    const struct {
        const char* m_szName;
        ERequest m_eRequest;
    } controls[] = {{"skip", eSkip}, {"suspend", eSuspend}, {"resume", eResume}, {"cancel", eCancel}, {"done", eDone}};
    for (const auto& c : controls) {
        if (what != c.m_szName) continue;
        if (words.size() != 2) return 2;
        if (!client.Send(s, c.m_eRequest)) return Fail("the connection failed while sending");
        std::cout << what << " sent to slot " << s << "\n";
        return 0;
    }
    if (what == "run") {
        if (!client.Run(s, script)) return Fail("the connection failed while sending");
        std::cout << "script of " << script.size() << " bytes sent to slot " << s << "\n";
        return 0;
    }
    if (what == "status") {
        if (words.size() != 2) return 2;
        const auto status = client.Status(s, ciAnswerMs);
        if (!status) return Fail("no status in 5 s");
        std::cout << FormatStatus(*status);
        return 0;
    }
    if (what == "watch") return words.size() == 2 ? Watch(pc, s) : 2;
    if (what == "log") {
        unsigned long from = 0;
        if (words.size() == 3 && !Unsigned(words[2], 0xffff, from)) return 2;
        // Without FROM, the status is asked first to learn where the log begins.
        if (words.size() == 2) {
            // From the oldest kept: nothing is removed.
            const auto status = client.Status(s, ciAnswerMs);
            if (!status) return Fail("no status in 5 s");
            from = status->m_uiOldestLog;
        } else if (words.size() != 3) {
            return 2;
        }
        const auto records = client.Log(s, static_cast<unsigned>(from), ciAnswerMs);
        if (!records) return Fail("no log in 5 s");
        if (records->empty()) std::cout << "no log records\n";
        PrintRecords(*records);
        return 0;
    }
    if (what == "block") {
        unsigned long table = 0, block = 0;
        if (words.size() != 4 || !Unsigned(words[2], 0xffff, table) || !Unsigned(words[3], 0xffff, block)) return 2;
        const auto copied = client.Block(s, static_cast<unsigned>(table), static_cast<unsigned>(block), ciAnswerMs);
        if (!copied) {
            std::cout << "no block " << block << " in table " << table << "\n";
            return 0;
        }
        std::cout << FormatBlock(*copied);
        return 0;
    }
    if (what == "continue") {
        if (words.size() == 2) {
            if (!client.Send(s, eContinue)) return Fail("the connection failed while sending");
        } else if (words.size() == 3) {
            char* end = nullptr;
            const float value = std::strtof(words[2].c_str(), &end);
            // An empty word has to be tested by itself: strtof converts nothing and leaves end at
            // the closing zero, as it does after a complete number.
            if (words[2].empty() || *end != '\0') return 2;
            if (!client.Send(s, eContinueValue, ValueBody(value))) return Fail("the connection failed while sending");
        } else {
            return 2;
        }
        std::cout << "continue sent to slot " << s << "\n";
        return 0;
    }
    return 2;
}
