/*
 * Answers a serial boot protocol one character at a time, as a state machine that waits for a
 * carriage return, takes commands, and takes hex records after "L". Receive gathers characters in
 * one shared buffer and hands it to Command after each character, or to Record at each line end
 * during a load. Those two act on the unit's registers and flash, append the answer, and clear the
 * buffer for the next input. The unit's configured boot fault is consulted along the way and bends
 * single answers.
 */
#include "sim/sim_boot_loader.h"

#include "platform/intel_hex.h"
#include "sim/sim_text.h"
#include "sim/sim_unit.h"

#include <cstdio>
#include <string_view>

namespace {

// The longest Intel HEX record, with 255 data bytes, takes 521 characters including its colon, so
// the cap never cuts a valid one.
constexpr std::size_t cuiMaxRecordChars = 600;
constexpr const char* cszLineEnd = "\r\n>";

}  // namespace

void CSimBootLoader::Reset()
{
    // The buffer and the skip flag go too, so half a command from before the reset cannot join the
    // first one after it.
    m_eState = EState::eAwaitCarriageReturn;
    m_szBuffer.clear();
    m_fSkipLine = false;
    m_uiRecords = 0;
    m_uiDataRecords = 0;
}

void CSimBootLoader::Receive(char c, std::string& reply)
{
    const ESimBootFault fault = m_rUnit.Faults().m_eBootFault;
    switch (m_eState) {
    case EState::eAwaitCarriageReturn:
        if (c != '\r') return;
        m_eState = EState::eCommand;
        reply += fault == ESimBootFault::eNoBanner ? ">" : cszBanner;
        return;
    case EState::eCommand:
        // The line end is swallowed with the rest; otherwise a carriage return closing the stray
        // record would bring up the banner.
        if (m_fSkipLine) {
            // The rest of a record that came outside a load, its line end included.
            m_fSkipLine = c != '\r' && c != '\n';
            return;
        }
        // Only the first character of a command is judged here. "E" and "L" are complete in
        // themselves, while "R", "C" and "M" start longer commands that are gathered below. A line
        // feed on an empty buffer is dropped, so CR LF brings one banner, not two.
        if (m_szBuffer.empty()) {
            if (c == '\r') {
                reply += fault == ESimBootFault::eNoBanner ? ">" : cszBanner;
                return;
            }
            if (c == 'E') {
                m_rUnit.RecordBootCommand("E");
                reply += fault == ESimBootFault::eEcho ? "E>" : "E\r\n>";
                return;
            }
            if (c == ':') {
                m_rUnit.RecordBootCommand("stray record");
                m_fSkipLine = true;
                return;
            }
            if (c == 'L') {
                m_rUnit.RecordBootCommand("L");
                m_eState = EState::eLoad;
                m_uiRecords = 0;
                m_uiDataRecords = 0;
                return;
            }
            if (c != 'R' && c != 'C' && c != 'M') return;
        }
        // Commands end by their length, not by a line end, so a line end here means an unfinished
        // command, which is dropped without an answer.
        if (c == '\r' || c == '\n') {
            m_szBuffer.clear();
            return;
        }
        m_szBuffer += c;
        Command(reply);
        return;
    case EState::eLoad:
        // An empty line is no record, so CR LF after a record makes it count once.
        if (c == '\r' || c == '\n') {
            if (!m_szBuffer.empty()) Record(reply);
            return;
        }
        if (m_szBuffer.size() >= cuiMaxRecordChars) return;  // refused when its line ends
        m_szBuffer += c;
        return;
    }
}

// Runs after every character added, so the buffer is never empty here, and returns early until the
// command has its full length.
void CSimBootLoader::Command(std::string& reply)
{
    const std::string_view b = m_szBuffer;
    const SSimFaults& faults = m_rUnit.Faults();
    // Each command is a fixed number of characters: its letters, then hexadecimal digits.
    std::size_t length = 5;
    std::size_t letters = 1;
    if (b[0] != 'M') {
        if (b.size() == 1) return;
        letters = 2;
        const std::string_view name = b.substr(0, 2);
        if (name == "RW" || name == "CP") length = 6;
        else if (name == "RR") length = 4;
        else length = 0;
    }
    // Checking only the last character is enough, since the earlier digits were checked as they
    // arrived. An unknown pair of letters or a bad digit drops the whole command silently.
    if (length == 0 || (b.size() > letters && NSimText::HexValue(b.back()) < 0)) {
        m_szBuffer.clear();
        return;
    }
    if (b.size() < length) return;
    m_rUnit.RecordBootCommand(m_szBuffer);
    unsigned address = 0;
    unsigned value = 0;
    // "RW" splits its four digits into address and value: "RW3C05" writes 0x05 to register 0x3C.
    // The others use all their digits as the address, so "M8200" gives 0x8200.
    NSimText::ParseHex(b.substr(letters, b[1] == 'W' ? 2 : length - letters), address);
    if (b.substr(0, 2) == "RW") {
        NSimText::ParseHex(b.substr(4, 2), value);
        m_rUnit.SetRegister(address, static_cast<std::uint8_t>(value));
        reply += faults.m_eBootFault == ESimBootFault::eRegisterWrite ? ">" : cszLineEnd;
    } else if (b.substr(0, 2) == "RR") {
        unsigned shown = m_rUnit.Register(address);
        if (faults.m_eBootFault == ESimBootFault::eRegisterRead) shown ^= 0xFF;
        char text[8];
        std::snprintf(text, sizeof text, "%02X", shown);
        reply += text;
        reply += cszLineEnd;
    } else {
        // "CP" erases a page of the program flash, "M" one above it; both need the flash timing.
        const bool upper = b[0] == 'M';
        // ErasePage stands last so that an earlier ground for refusal leaves the flash untouched.
        // The range must fit the command: "CP9000" is refused because 0x9000 is not below 0x8000.
        const bool refused = (upper ? faults.m_eBootFault == ESimBootFault::eMassErase
                                    : faults.m_eBootFault == ESimBootFault::ePageErase &&
                                          address == faults.m_uiBootFaultPage) ||
                             (address >= 0x8000) != upper || !m_rUnit.IsFlashTimingSet() ||
                             !m_rUnit.ErasePage(address);
        reply += refused ? "er" : "ok";
        reply += cszLineEnd;
    }
    m_szBuffer.clear();
}

bool CSimBootLoader::CheckRecord(bool& endRecord)
{
    endRecord = false;
    NIntelHex::SRecord record;
    if (!NIntelHex::Parse(m_szBuffer, record)) return false;
    if (record.m_ucType == NIntelHex::eEndOfFile) {
        endRecord = record.m_aucData.empty();
        return endRecord;
    }
    if (record.m_ucType != NIntelHex::eData || !m_rUnit.IsFlashTimingSet()) return false;
    // Bytes are programmed one by one, so a refusal midway leaves the earlier bytes of the record
    // in the flash.
    for (std::size_t i = 0; i < record.m_aucData.size(); ++i) {
        if (!m_rUnit.ProgramByte(record.m_usAddress + static_cast<unsigned>(i), record.m_aucData[i])) return false;
    }
    return true;
}

void CSimBootLoader::Record(std::string& reply)
{
    const SSimFaults& faults = m_rUnit.Faults();
    // Counted from 0 and including refused records, so a fault set for record 2 hits the third
    // line after "L".
    const unsigned index = m_uiRecords++;
    bool endRecord = false;
    // CheckRecord comes first, so a record refused by the configured fault has already been
    // programmed when the "X" goes out.
    const bool good = CheckRecord(endRecord) &&
                      !(faults.m_eBootFault == ESimBootFault::eRecord && index == faults.m_uiBootFaultRecord);
    m_szBuffer.clear();
    if (!good) {
        m_rUnit.RecordBootCommand("refused record " + std::to_string(index));
        reply += 'X';
        // A refusal ends the load. Records still arriving then count as stray and are skipped line
        // by line without an answer.
        m_eState = EState::eCommand;
        return;
    }
    if (!endRecord) {
        ++m_uiDataRecords;
        reply += '.';
        return;
    }
    m_eState = EState::eCommand;
    m_rUnit.RecordBootCommand("loaded " + std::to_string(m_uiRecords) + " records");
    // Without a data record, or with this fault set, the load ends with neither the "T" nor
    // CompleteLoad. The count recorded above includes the end record: three data records give
    // "loaded 4 records".
    if (m_uiDataRecords == 0 || faults.m_eBootFault == ESimBootFault::eNoFinalT) return;
    m_rUnit.CompleteLoad();
    reply += 'T';
}
