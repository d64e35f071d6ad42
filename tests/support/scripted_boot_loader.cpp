/*
 * Answers a boot loader dialogue over a buffer of pending bytes: whole commands are cut from the
 * front, and a partial one stays for the next call. "L" switches to load mode, where lines ending
 * in CR LF are parsed as Intel HEX until the end-of-file record switches back to commands. The
 * faults are set at construction, and the counts sit in a state shared by the responder, which
 * updates them, and the loader's getters. MakeHexImage builds input for such a load.
 */
#include "support/scripted_boot_loader.h"

#include "platform/intel_hex.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

struct CScriptedBootLoader::SState {
    SBootLoaderFaults m_faults;
    bool m_fLoading = false;
    int m_iStep = 0;  // dialogue steps 1 to 7 answered so far
    std::map<std::string, std::string> m_registers;
    // Atomic because a scripted line runs the responder on its own thread while the test reads
    // these counts.
    std::atomic<int> m_iRecords{0};
    std::atomic<int> m_iPages{0};
    std::atomic<bool> m_fComplete{false};
};

namespace {

// True while pending could still grow into the command: "M80" fits "M8000", "MX" does not.
bool IsPrefixOf(const std::string& pending, const char* command)
{
    return std::string(command).compare(0, pending.size(), pending) == 0;
}


}  // namespace

CScriptedBootLoader::CScriptedBootLoader(SBootLoaderFaults faults) : m_pState(std::make_shared<SState>())
{
    m_pState->m_faults = faults;
}

int CScriptedBootLoader::RecordsLoaded() const
{
    return m_pState->m_iRecords;
}

bool CScriptedBootLoader::LoadComplete() const
{
    return m_pState->m_fComplete;
}

int CScriptedBootLoader::PagesErased() const
{
    return m_pState->m_iPages;
}

CScriptedLine::FResponder CScriptedBootLoader::Responder()
{
    // The copied pointer keeps the state alive even if the loader object goes first; responders
    // taken from one loader share it.
    std::shared_ptr<SState> s = m_pState;
    return [s](std::string& pending) {
        std::string reply;
        const SBootLoaderFaults& f = s->m_faults;
        // The answer of dialogue step n, spoiled when that step is to fail.
        auto answer = [&](const std::string& good) {
            // Counts the answers to E, RW and RR alone. Steps start at 1, so a fault step of 0
            // spoils none.
            ++s->m_iStep;
            return s->m_iStep == f.m_iWrongAnswerStep ? std::string("?>") : good + "\r\n>";
        };
        while (!pending.empty()) {
            if (s->m_fLoading) {
                const std::size_t end = pending.find("\r\n");
                if (end == std::string::npos) break;
                const std::string record = pending.substr(0, end);
                pending.erase(0, end + 2);
                NIntelHex::SRecord parsed;
                // Malformed lines and the end-of-file record count too, so an image of 3 data
                // records ends at 4.
                const int index = s->m_iRecords++;
                if (!NIntelHex::Parse(record, parsed)) {
                    reply += 'X';
                } else if (parsed.m_ucType == NIntelHex::eEndOfFile) {
                    s->m_fLoading = false;
                    s->m_fComplete = !f.m_fNoFinalT;
                    reply += f.m_fNoFinalT ? '.' : 'T';
                } else if (index == f.m_iBadAckRecord) {
                    reply += 'X';
                } else if (index != f.m_iSilentRecord) {
                    reply += '.';
                }
                continue;
            }
            const char c = pending[0];
            std::size_t need = 1;
            // RW carries a register and a value of two characters each, 6 in all; RR carries a
            // register, 4 in all. A lone "R" is taken as 4 and so waits for more.
            if (c == 'R') need = pending.size() > 1 && pending[1] == 'W' ? 6 : 4;
            else if (c == 'C') need = 6;
            else if (c == 'M') need = 5;
            else if (c >= '0' && c <= '5') {
                const std::size_t end = pending.find(';');
                if (end == std::string::npos) break;
                pending.erase(0, end + 1);
                continue;
            }
            if (pending.size() < need) {
                if (c == 'M' && !IsPrefixOf(pending, "M8000")) pending.erase(0, 1);
                break;
            }
            const std::string command = pending.substr(0, need);
            pending.erase(0, need);
            if (c == '\r') {
                reply += "\r\nMSC1211 Boot Loader Ver 1.2\r\n>";
            } else if (command == "E") {
                reply += answer("E");
            } else if (command.compare(0, 2, "RW") == 0) {
                s->m_registers[command.substr(2, 2)] = command.substr(4, 2);
                reply += answer("");
            } else if (command.compare(0, 2, "RR") == 0) {
                reply += answer(s->m_registers[command.substr(2, 2)]);
            } else if (command.compare(0, 2, "CP") == 0) {
                const int page = static_cast<int>(std::strtol(command.substr(2).c_str(), nullptr, 16));
                // Counted for a failed page too; "CP0100" is page 256.
                ++s->m_iPages;
                reply += page == f.m_iFailedPage ? "no\r\n>" : "ok\r\n>";
            } else if (command == "M8000") {
                reply += "ok\r\n>";
            } else if (command == "L") {
                s->m_fLoading = true;
            }
        }
        return reply;
    };
}

std::string MakeHexImage(int records)
{
    std::vector<NIntelHex::SRecord> image;
    for (int r = 0; r < records; ++r) {
        const unsigned address = static_cast<unsigned>(r) * 14u;
        NIntelHex::SRecord record{static_cast<std::uint16_t>(address), NIntelHex::eData, {}};
        // The cast keeps the low 8 bits: record 20 starts at address 280, so its first byte is 24.
        for (unsigned k = 0; k < 14; ++k) record.m_aucData.push_back(static_cast<std::uint8_t>(address + k * 7u));
        image.push_back(record);
    }
    image.push_back({0, NIntelHex::eEndOfFile, {}});
    return NIntelHex::FormatLines(image);
}
