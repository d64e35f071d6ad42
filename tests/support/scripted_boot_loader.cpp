#include "support/scripted_boot_loader.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

struct CScriptedBootLoader::SState {
    SBootLoaderFaults m_faults;
    bool m_fLoading = false;
    int m_iStep = 0;  // dialogue steps 1 to 7 answered so far
    std::map<std::string, std::string> m_registers;
    std::atomic<int> m_iRecords{0};
    std::atomic<int> m_iPages{0};
    std::atomic<bool> m_fComplete{false};
};

namespace {

bool IsPrefixOf(const std::string& pending, const char* command)
{
    return std::string(command).compare(0, pending.size(), pending) == 0;
}

// A record's text without its CR LF is well formed and its checksum adds up.
bool ValidRecord(const std::string& text, int& type)
{
    if (text.size() < 11 || text[0] != ':' || text.size() % 2 == 0) return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long b = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return false;
        sum += static_cast<unsigned>(b);
    }
    type = std::atoi(text.substr(7, 2).c_str());
    return (sum & 0xFFu) == 0;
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
    std::shared_ptr<SState> s = m_pState;
    return [s](std::string& pending) {
        std::string reply;
        const SBootLoaderFaults& f = s->m_faults;
        // The answer of dialogue step n, spoiled when that step is to fail.
        auto answer = [&](const std::string& good) {
            ++s->m_iStep;
            return s->m_iStep == f.m_iWrongAnswerStep ? std::string("?>") : good + "\r\n>";
        };
        while (!pending.empty()) {
            if (s->m_fLoading) {
                const std::size_t end = pending.find("\r\n");
                if (end == std::string::npos) break;
                const std::string record = pending.substr(0, end);
                pending.erase(0, end + 2);
                int type = -1;
                const int index = s->m_iRecords++;
                if (!ValidRecord(record, type)) {
                    reply += 'X';
                } else if (type == 1) {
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
    std::string text;
    char field[16];
    for (int r = 0; r < records; ++r) {
        const unsigned address = static_cast<unsigned>(r) * 14u;
        unsigned sum = 14u + (address >> 8) + (address & 0xFFu);
        std::snprintf(field, sizeof field, ":0E%04X00", address);
        text += field;
        for (unsigned k = 0; k < 14; ++k) {
            const unsigned b = (address + k * 7u) & 0xFFu;
            sum += b;
            std::snprintf(field, sizeof field, "%02X", b);
            text += field;
        }
        std::snprintf(field, sizeof field, "%02X\r\n", (0x100u - (sum & 0xFFu)) & 0xFFu);
        text += field;
    }
    return text + ":00000001FF\r\n";
}
