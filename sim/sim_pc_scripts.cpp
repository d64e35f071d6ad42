/*
 * Speaks the script protocol from the PC's end: it builds request bodies, decodes status, log and
 * block replies, prints them, and assembles the text form of a script into binary step records.
 * Numbers pass in both directions through a few little-endian helpers that do no bounds checks, so
 * the decoders test the body size before they read. CScriptClient sends a request on the slot's
 * channel, awaits the matching reply id there and hands the body to its decoder. Assemble feeds
 * each line to AssembleLine, with CLine holding the words and the first error, and stops at the
 * first bad line.
 */
#include "sim/sim_pc_scripts.h"

#include "sim/sim_pc.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace NSimScripts {

namespace {

// Low byte first: 34 12 reads as 0x1234. Going through unsigned char keeps bytes of 0x80 and above
// from sign-extending into the result. The caller must know that at + 1 lies inside the string.
unsigned U16(const std::string& b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Joins two halves, low half first, so 78 56 34 12 reads as 0x12345678. Four bytes must be there.
std::uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

// Copies the bit pattern with memcpy, since reading an integer through a float pointer would be
// undefined behaviour.
float F32(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writes only the low 16 bits and drops the rest silently, so callers limit their values to 0xffff
// first.
void PutU16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

// The reverse of F32: the float's bits go out as one little-endian word.
void PutF32(std::string& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

}  // namespace

std::optional<SStatus> DecodeStatus(const std::string& body)
{
    // One check of the 24-byte head covers the fixed reads up to the table count at offset 22.
    // Byte 15 is passed over, as the data id starts at 16.
    if (body.size() < 24) return std::nullopt;
    SStatus s;
    s.m_uiState = static_cast<unsigned char>(body[0]);
    s.m_fSuspended = body[1] != 0;
    s.m_uiStep = U16(body, 2);
    s.m_uiHighestStep = U16(body, 4);
    s.m_uiExternalCounter = U16(body, 6);
    s.m_fExternalActive = body[8] != 0;
    s.m_uiExternalKind = static_cast<unsigned char>(body[9]);
    s.m_uiExternalId = U16(body, 10);
    s.m_uiDataCounter = U16(body, 12);
    s.m_fDataActive = body[14] != 0;
    s.m_uiDataId = U16(body, 16);
    s.m_uiOldestLog = U16(body, 18);
    s.m_uiNextLog = U16(body, 20);
    // The smallest of three limits wins: the announced count, the cap, and the whole 8-byte
    // entries present. A 40-byte body that announces 5 tables yields (40 - 24) / 8 = 2, so no read
    // runs past the end.
    const std::size_t n = std::min<std::size_t>({U16(body, 22), cuiMaxTables, (body.size() - 24) / 8});
    for (std::size_t t = 0; t < n; ++t) {
        const std::size_t at = 24 + 8 * t;
        // Three halves are taken from each entry; its last two bytes are not read.
        s.m_asTables.push_back({U16(body, at), U16(body, at + 2), U16(body, at + 4)});
    }
    return s;
}

std::vector<SLogRecord> DecodeLog(const std::string& body)
{
    std::vector<SLogRecord> records;
    std::size_t at = 0;
    // The subtraction cannot wrap: at grows only by lengths already checked against what remains,
    // so it never passes body.size().
    while (body.size() - at >= 16) {
        const unsigned length = U16(body, at);
        // The length counts the 16-byte head too. Without the lower limit a length of 0 would
        // leave at in place and the loop would never end. Records decoded before the bad one are
        // still returned.
        if (length < 16 || length > body.size() - at) break;
        SLogRecord r;
        r.m_uiNumber = U16(body, at + 2);
        r.m_ulTime = U32(body, at + 4);
        r.m_uiCode = U16(body, at + 8);
        r.m_uiKind = U16(body, at + 10);
        r.m_uiScript = U16(body, at + 12);
        // Values fill the record from byte 16 on, and a tail shorter than four bytes is ignored: a
        // length of 22 gives one value.
        for (std::size_t v = at + 16; v + 4 <= at + length; v += 4) r.m_aulValues.push_back(U32(body, v));
        records.push_back(std::move(r));
        at += length;
    }
    return records;
}

std::optional<SBlock> DecodeBlock(const std::string& body)
{
    // The head takes 12 bytes, of which the last two are not read.
    if (body.size() < 12) return std::nullopt;
    SBlock b;
    b.m_uiTable = U16(body, 0);
    b.m_uiSignals = U16(body, 2);
    b.m_fComplete = U16(body, 4) != 0;
    b.m_uiNumber = U16(body, 6);
    b.m_uiPoints = U16(body, 8);
    // Each point is a time word followed by one float per signal, hence the + 1: two signals make
    // 12 bytes. It also keeps the divisor below from being zero when there are no signals.
    const std::size_t pointSize = (static_cast<std::size_t>(b.m_uiSignals) + 1) * 4;
    // Takes no more points than the body carries in full. With two signals, a 36-byte body that
    // announces 3 points gives (36 - 12) / 12 = 2.
    const std::size_t points = std::min<std::size_t>(b.m_uiPoints, (body.size() - 12) / pointSize);
    for (std::size_t p = 0; p < points; ++p) {
        const std::size_t at = 12 + p * pointSize;
        SPoint point;
        point.m_ulTime = U32(body, at);
        for (unsigned s = 0; s < b.m_uiSignals; ++s) point.m_aflValues.push_back(F32(U32(body, at + 4 + 4 * s)));
        b.m_asPoints.push_back(std::move(point));
    }
    return b;
}

// The state is the index into the table, so the limit of 5 must follow the number of names.
const char* StateName(unsigned state)
{
    static const char* const names[] = {"idle", "running", "terminating", "done", "cancelled"};
    return state < 5 ? names[state] : "unknown";
}

// A name's position is its code, so the empty entry for 7 has to stay or all later names would
// shift by one. Code 7 prints as "code 7", and so does the first code past the table, as "code
// 22".
std::string CodeName(unsigned code)
{
    static const char* const names[] = {"Start", "FillFailure", "Overrange", "Underrange", "EquilibrationFailure",
                                        "PowerFail", "LowVolume", nullptr, "LowStandardVolume", "ValveFailure",
                                        "CalibrationNotRead", "CalibrationRefused", "RepeatEnd",
                                        "RepeatPressureStable", "PressureWaitStart", "PressureWaitEnd",
                                        "PressureWaitTimeout", "PressureStable", "Step", "Suspend", "Resume",
                                        "Cancel"};
    if (code < std::size(names) && names[code]) return names[code];
    return "code " + std::to_string(code);
}

std::string FormatStatus(const SStatus& s)
{
    std::ostringstream out;
    out << "state " << StateName(s.m_uiState) << (s.m_fSuspended ? " (suspended)" : "") << ", step " << s.m_uiStep
        << " (highest " << s.m_uiHighestStep << ")\n";
    out << "external wait " << (s.m_fExternalActive ? "active" : "off") << " kind " << s.m_uiExternalKind << " id "
        << s.m_uiExternalId << " counter " << s.m_uiExternalCounter << "; data wait "
        << (s.m_fDataActive ? "active" : "off") << " id " << s.m_uiDataId << " counter " << s.m_uiDataCounter << "\n";
    out << "log records " << s.m_uiOldestLog << " to " << s.m_uiNextLog << " (next)\n";
    // The number printed is the entry's position in the reply, because STableStatus holds no table
    // number of its own.
    for (std::size_t t = 0; t < s.m_asTables.size(); ++t) {
        const STableStatus& table = s.m_asTables[t];
        out << "table " << t << ": blocks " << table.m_uiOldest << " to " << table.m_uiNewest << ", "
            << table.m_uiPoints << " points in the newest\n";
    }
    return out.str();
}

std::string FormatLogRecord(const SLogRecord& r)
{
    char head[96];
    // The time is in milliseconds and printed in seconds: 12345 shows as 12.345. Fixed widths for
    // time and name keep successive records in columns.
    std::snprintf(head, sizeof head, "#%u %10.3f s %-20s kind %u", r.m_uiNumber, r.m_ulTime / 1000.0,
                  CodeName(r.m_uiCode).c_str(), r.m_uiKind);
    std::string line = head;
    // Two values are floats, one is a number (a step or a unit).
    if (r.m_aulValues.size() == 1) {
        line += " " + std::to_string(r.m_aulValues[0]);
    } else {
        // Any count other than one comes here, and none at all adds nothing. The stored bits are
        // read as a float, so 0x3F800000 prints as 1.0000.
        for (const std::uint32_t v : r.m_aulValues) {
            char value[32];
            std::snprintf(value, sizeof value, " %.4f", static_cast<double>(F32(v)));
            line += value;
        }
    }
    return line + "\n";
}

std::string FormatBlock(const SBlock& b)
{
    std::ostringstream out;
    out << "table " << b.m_uiTable << " block " << b.m_uiNumber << ": " << b.m_uiSignals << " signals, "
        << b.m_uiPoints << " points" << (b.m_fComplete ? ", complete" : "") << "\n";
    // Rows come from the decoded points while the head line prints the announced count, so a body
    // cut short shows fewer rows than its head promises.
    for (const SPoint& p : b.m_asPoints) {
        // One buffer serves the time and the values. The largest float needs 39 digits, a point,
        // four decimals, a sign and the leading space, which 64 bytes hold.
        char line[64];
        std::snprintf(line, sizeof line, "%10.3f", p.m_ulTime / 1000.0);
        out << line;
        for (const float v : p.m_aflValues) {
            std::snprintf(line, sizeof line, " %.4f", static_cast<double>(v));
            out << line;
        }
        out << "\n";
    }
    return out.str();
}

// The number takes the first half of a four-byte body and the second half is zero: 300 becomes 2C
// 01 00 00.
std::string LogRequest(unsigned first)
{
    std::string body;
    PutU16(body, first);
    PutU16(body, 0);
    return body;
}

// Two halves, table first. Both are cut to 16 bits by PutU16.
std::string BlockRequest(unsigned table, unsigned block)
{
    std::string body;
    PutU16(body, table);
    PutU16(body, block);
    return body;
}

// Just the float's four bytes: 1.0 becomes 00 00 80 3F.
std::string ValueBody(float value)
{
    std::string body;
    PutF32(body, value);
    return body;
}

namespace {

// Upper limit for the whole assembled script in bytes, record heads included.
constexpr std::size_t cuiMaxScript = 65536;

// Compares without regard to case. The length test comes first, so a prefix never matches and the
// loop can index both strings. The casts matter because tolower is undefined for negative char
// values.
bool Same(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// One line's words and what goes wrong with them.
class CLine {
public:
    // Takes the words over by moving them. The methods below index them without a check, so
    // callers test the argument count before asking for a word.
    CLine(std::vector<std::string> words) : m_aszWords(std::move(words)) {}
    std::size_t Size() const { return m_aszWords.size(); }
    const std::string& Word(std::size_t i) const { return m_aszWords[i]; }
    // Returns false so that a parser can fail in a single return statement. The first message
    // wins: for "RepeatWhile x 1" the complaint about the count survives the general usage text
    // that is offered after it.
    bool Fail(const std::string& what)
    {
        if (m_szError.empty()) m_szError = what;
        return false;
    }
    const std::string& Error() const { return m_szError; }

    bool Unsigned(std::size_t i, std::uint64_t max, std::uint64_t& value, const char* what)
    {
        const std::string& w = m_aszWords[i];
        // strtoull sets errno on overflow but does not clear it on success, so an old error would
        // otherwise spoil a good number.
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose the base: 16, 0x10 and 020 all give sixteen.
        const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
        // A leading minus is refused by hand because strtoull accepts it and negates in unsigned
        // arithmetic, which can land back inside the range. The test on end rejects trailing
        // characters, as in "12ms". On failure value keeps what it had.
        if (w.empty() || w[0] == '-' || *end != '\0' || errno != 0 || v > max)
            return Fail(std::string(what) + " must be a whole number from 0 to " + std::to_string(max) + ", not '" +
                        w + "'");
        value = v;
        return true;
    }
    bool Float(std::size_t i, float& value, const char* what)
    {
        const std::string& w = m_aszWords[i];
        errno = 0;
        char* end = nullptr;
        const float v = std::strtof(w.c_str(), &end);
        // strtof also reads the words "inf" and "nan", which isfinite turns away. A number too
        // large for a float, such as 1e50, is caught through errno.
        if (w.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
            return Fail(std::string(what) + " must be a number, not '" + w + "'");
        value = v;
        return true;
    }
    // The two words stand for 1 and 0; anything else must be a number and passes through
    // unchanged, up to 32 bits.
    bool Switch(std::size_t i, std::uint32_t& value, const char* on, const char* off, const char* what)
    {
        if (Same(m_aszWords[i], on)) {
            value = 1;
        } else if (Same(m_aszWords[i], off)) {
            value = 0;
        } else {
            std::uint64_t v;
            if (!Unsigned(i, 0xffffffffu, v, what)) return false;
            value = static_cast<std::uint32_t>(v);
        }
        return true;
    }
    bool Signal(std::size_t i, std::uint64_t& value)
    {
        if (Same(m_aszWords[i], "pressure")) {
            value = 0;
        } else if (Same(m_aszWords[i], "temperature")) {
            value = 1;
        } else {
            return Unsigned(i, 0xffff, value, "a signal");
        }
        return true;
    }
    // Appends to out, so the bytes land directly behind the parameters already written: "0A1f"
    // adds 0A and 1F. Bytes added before a bad digit stay in out, which does no harm because the
    // callers then give up the line.
    bool Hex(std::size_t i, std::string& out)
    {
        const std::string& w = m_aszWords[i];
        if (w.size() % 2 != 0) return Fail("'" + w + "' is not a whole number of hex bytes");
        for (std::size_t k = 0; k < w.size(); k += 2) {
            // Both digits are tested first because strtoul on its own would take a pair such as
            // "+1".
            if (!std::isxdigit(static_cast<unsigned char>(w[k])) || !std::isxdigit(static_cast<unsigned char>(w[k + 1])))
                return Fail("'" + w + "' is not hex");
            out += static_cast<char>(std::strtoul(w.substr(k, 2).c_str(), nullptr, 16));
        }
        return true;
    }

private:
    std::vector<std::string> m_aszWords;
    std::string m_szError;
};

// Sets one bit per valve, in the order of the names: fill 1, expansion 2, vent 4, bypass 8.
// "fill,vent" gives 5. Bits are only added, so repeated lists build up in the same mask.
bool Valves(CLine& line, const std::string& list, std::uint32_t& mask)
{
    static const char* const names[] = {"fill", "expansion", "vent", "bypass"};
    std::size_t at = 0;
    // A start equal to the size is still taken, so an empty list or a trailing comma gives an
    // empty name and is refused. After the last name at is size + 1, which ends the loop.
    while (at <= list.size()) {
        // With no further comma find returns npos, and min turns that into the end of the list.
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        bool known = false;
        for (unsigned v = 0; v < 4; ++v) {
            if (Same(name, names[v])) {
                mask |= 1u << v;
                known = true;
            }
        }
        if (!known) return line.Fail("no valve '" + name + "' (fill, expansion, vent, bypass)");
        at = comma + 1;
    }
    return true;
}

// The op and parameters of one line; false with the line's error.
bool AssembleLine(CLine& line, unsigned& op, std::string& p)
{
    const std::string& name = line.Word(0);
    // Needs at least one word, or the subtraction would wrap; Assemble skips lines without words.
    const std::size_t args = line.Size() - 1;
    std::uint64_t a = 0, b = 0;
    float f = 0;
    std::uint32_t s1 = 0, s2 = 0;
    // Tests for an exact number of arguments. It stands first in each condition below because the
    // parsers after it index the words unchecked, and || stops at the first failure.
    auto count = [&](std::size_t n, const char* form) {
        if (args == n) return true;
        return line.Fail(std::string(name) + " takes " + form);
    };
    // Appends the signals from word number from to the end, 16 bits each. The count is not written
    // here, so the caller puts it ahead of them.
    auto signals = [&](std::size_t from) {
        for (std::size_t i = from; i < line.Size(); ++i) {
            if (!line.Signal(i, a)) return false;
            PutU16(p, static_cast<unsigned>(a));
        }
        return true;
    };
    // Pairs a control step's name with its op, for the steps that share one encoding at the end of
    // the chain.
    struct SControl {
        const char* m_pszName;
        unsigned m_uiOp;
    };
    if (Same(name, "RecTables")) {
        op = 0;
        if (!count(1, "the number of tables") || !line.Unsigned(1, 0xffff, a, "the number of tables")) return false;
        PutU16(p, static_cast<unsigned>(a));
    } else if (Same(name, "RecSetupTable")) {
        op = 1;
        if (!count(2, "TABLE SIGNALS") || !line.Unsigned(1, 0xffff, a, "the table") ||
            !line.Unsigned(2, 0xffff, b, "the number of signals"))
            return false;
        PutU16(p, static_cast<unsigned>(a));
        PutU16(p, static_cast<unsigned>(b));
    } else if (Same(name, "RecStart")) {
        op = 2;
        if (args < 3) return line.Fail("RecStart takes MS TABLE and at least one signal");
        if (!line.Unsigned(1, 0xffffffffu, a, "the interval") || !line.Unsigned(2, 0xffff, b, "the table")) return false;
        PutU32(p, static_cast<std::uint32_t>(a));
        PutU16(p, static_cast<unsigned>(b));
        // The interval and table are not signals, hence args - 2. "RecStart 500 0 pressure
        // temperature" has four arguments and writes a count of 2, then 0 and 1: 12 bytes in all.
        PutU16(p, static_cast<unsigned>(args - 2));
        if (!signals(3)) return false;
    } else if (Same(name, "RecEnd")) {
        op = 3;
        if (!count(0, "nothing")) return false;
    } else if (Same(name, "RecData")) {
        op = 4;
        if (args < 2) return line.Fail("RecData takes TABLE and at least one signal");
        if (!line.Unsigned(1, 0xffff, a, "the table")) return false;
        PutU16(p, static_cast<unsigned>(a));
        // Only the table precedes the signals here, so the count is args - 1.
        PutU16(p, static_cast<unsigned>(args - 1));
        if (!signals(2)) return false;
    } else if (Same(name, "WaitTime")) {
        op = 5;
        if (!count(1, "the time in ms") || !line.Unsigned(1, 0xffffffffu, a, "the time")) return false;
        PutU32(p, static_cast<std::uint32_t>(a));
    } else if (Same(name, "WaitUser")) {
        op = 6;
        if (!count(2, "ID KIND") || !line.Unsigned(1, 0xffff, a, "the identifier") ||
            !line.Unsigned(2, 0xff, b, "the kind"))
            return false;
        PutU16(p, static_cast<unsigned>(a));
        // The kind is a single byte, which is why it is limited to 0xff above; the parameters come
        // to three bytes.
        p += static_cast<char>(b);
    } else if (Same(name, "WaitPressCondition")) {
        op = 7;
        if (!count(4, "TARGET TIMEOUT_MS on|off rising|falling") || !line.Float(1, f, "the target") ||
            !line.Unsigned(2, 0xffffffffu, a, "the time-out") || !line.Switch(3, s1, "on", "off", "the time-out switch") ||
            !line.Switch(4, s2, "rising", "falling", "the direction"))
            return false;
        // Nothing is written until all four words have parsed. Target, time-out and both switches
        // take four bytes each, 16 in all.
        PutF32(p, f);
        PutU32(p, static_cast<std::uint32_t>(a));
        PutU32(p, s1);
        PutU32(p, s2);
    } else if (Same(name, "WaitPressStable")) {
        op = 8;
        if (!count(3, "RATE TIMEOUT_MS on|off") || !line.Float(1, f, "the rate") ||
            !line.Unsigned(2, 0xffffffffu, a, "the time-out") || !line.Switch(3, s1, "on", "off", "the time-out switch"))
            return false;
        PutF32(p, f);
        PutU32(p, static_cast<std::uint32_t>(a));
        PutU32(p, s1);
    } else if (Same(name, "SetValves")) {
        op = 9;
        // Options may come in any order and may repeat, and with none both masks stay zero.
        for (std::size_t i = 1; i < line.Size(); ++i) {
            const std::string& w = line.Word(i);
            // The prefix is matched in all lower or all upper case only, unlike the valve names,
            // which Same compares in any case.
            if (w.rfind("open=", 0) == 0 || w.rfind("OPEN=", 0) == 0) {
                if (!Valves(line, w.substr(5), s1)) return false;
            } else if (w.rfind("close=", 0) == 0 || w.rfind("CLOSE=", 0) == 0) {
                if (!Valves(line, w.substr(6), s2)) return false;
            } else {
                return line.Fail("SetValves takes open=VALVE,... and close=VALVE,..., not '" + w + "'");
            }
        }
        // The open mask goes first: "close=bypass open=fill,vent" still writes 5 and then 8.
        PutU32(p, s1);
        PutU32(p, s2);
    } else if (Same(name, "RepeatWhile")) {
        op = 0x7FF5;
        if (args < 2 || !line.Unsigned(1, 0xffff, a, "the count") || !line.Unsigned(2, 0xffff, b, "the condition"))
            return line.Fail("RepeatWhile takes COUNT CONDITION and its parameters");
        PutU16(p, static_cast<unsigned>(a));
        PutU16(p, static_cast<unsigned>(b));
        // Condition 0 is the only one whose parameters are spelled out as numbers. "RepeatWhile 10
        // 0 0.5 60 5" gives 2 + 2 + 4 + 2 + 2 = 12 bytes. Other conditions take their parameters
        // as an optional hex word.
        if (b == 0) {
            std::uint64_t seconds = 0, samples = 0;
            if (args != 5 || !line.Float(3, f, "the rate") || !line.Unsigned(4, 0xffff, seconds, "the seconds") ||
                !line.Unsigned(5, 0xffff, samples, "the samples"))
                return line.Fail("RepeatWhile COUNT 0 takes RATE SECONDS SAMPLES");
            PutF32(p, f);
            PutU16(p, static_cast<unsigned>(seconds));
            PutU16(p, static_cast<unsigned>(samples));
        } else if (args == 3) {
            if (!line.Hex(3, p)) return false;
        } else if (args != 2) {
            return line.Fail("RepeatWhile COUNT CONDITION takes its parameters as one hex word");
        }
    } else if (Same(name, "DoIf")) {
        op = 0x7FF6;
        if (args < 1 || args > 2 || !line.Unsigned(1, 0xffff, a, "the condition"))
            return line.Fail("DoIf takes CONDITION [HEX]");
        PutU16(p, static_cast<unsigned>(a));
        if (args == 2 && !line.Hex(2, p)) return false;
    } else if (Same(name, "raw")) {
        // Accepts any 16-bit op with any bytes behind it; the parameters are not compared with
        // what a named step would write.
        if (args < 1 || args > 2 || !line.Unsigned(1, 0xffff, a, "the op")) return line.Fail("raw takes OP [HEX]");
        op = static_cast<unsigned>(a);
        if (args == 2 && !line.Hex(2, p)) return false;
    } else {
        static const SControl controls[] = {{"StepNotify", 0x7FF0}, {"Step", 0x7FF1},  {"Repeat", 0x7FF2},
                                            {"RepeatEnd", 0x7FF3},  {"Terminate", 0x7FF4}, {"EndIf", 0x7FF7},
                                            {"NewStep", 0x7FF8}};
        const SControl* found = nullptr;
        for (const SControl& c : controls) {
            if (Same(name, c.m_pszName)) found = &c;
        }
        if (!found) return line.Fail("no step '" + name + "'");
        op = found->m_uiOp;
        // Step, Repeat and NewStep carry one 16-bit number; the other control steps have no
        // parameters.
        const bool number = op == 0x7FF1 || op == 0x7FF2 || op == 0x7FF8;
        if (!number) return count(0, "nothing");
        if (!count(1, "one number") || !line.Unsigned(1, 0xffff, a, "the number")) return false;
        PutU16(p, static_cast<unsigned>(a));
    }
    // The record's length field has 16 bits, so a longer block would be stored with a cut length
    // and the next record could not be found.
    if (p.size() > 0xffff) return line.Fail("parameters longer than 65535 bytes");
    return true;
}

}  // namespace

// Each step becomes op, parameter length and parameters, the first two as 16-bit halves: "WaitTime
// 1000" gives 05 00 04 00 E8 03 00 00. Text without steps gives an empty script, which is not a
// failure. On failure the steps assembled so far are dropped.
std::optional<std::string> Assemble(const std::string& text, std::string& error)
{
    std::string script;
    std::istringstream lines(text);
    std::string raw;
    unsigned number = 0;
    while (std::getline(lines, raw)) {
        // Counts blank and comment lines too, so the number in an error matches the line in the
        // caller's text.
        ++number;
        const std::size_t hash = raw.find('#');
        // The comment is cut before the words are split, so a '#' ends the step even in the middle
        // of a word.
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> list;
        for (std::string w; words >> w;) list.push_back(w);
        if (list.empty()) continue;
        CLine line(std::move(list));
        unsigned op = 0;
        std::string parameters;
        if (!AssembleLine(line, op, parameters)) {
            error = "line " + std::to_string(number) + ": " + line.Error();
            return std::nullopt;
        }
        PutU16(script, op);
        PutU16(script, static_cast<unsigned>(parameters.size()));
        script += parameters;
        // Checked after the record is added, so exactly 65536 bytes still pass.
        if (script.size() > cuiMaxScript) {
            error = "line " + std::to_string(number) + ": the script grows past " + std::to_string(cuiMaxScript) +
                    " bytes";
            return std::nullopt;
        }
    }
    return script;
}

// Passes the request id on as the message id. The slot only selects the channel, so slot 2 goes to
// channel 6.
bool CScriptClient::Send(unsigned slot, ERequest request, const std::string& body)
{
    return m_rPC.SendMessage(Channel(slot), request, body);
}

// An empty result can mean that no status came in time or that its body was shorter than the fixed
// part.
std::optional<SStatus> CScriptClient::AwaitStatus(unsigned slot, int timeoutMs)
{
    const std::optional<std::string> body = m_rPC.AwaitMessage(Channel(slot), eReplyStatus, timeoutMs);
    if (!body) return std::nullopt;
    return DecodeStatus(*body);
}

// A status the unit sends of its own carries the same reply id, so that one can also end this
// wait.
std::optional<SStatus> CScriptClient::Status(unsigned slot, int timeoutMs)
{
    if (!Send(slot, eStatus)) return std::nullopt;
    return AwaitStatus(slot, timeoutMs);
}

// One request and one reply, with no loop for further records. An empty vector means a reply
// without a readable record, while nothing means that the request or the wait failed.
std::optional<std::vector<SLogRecord>> CScriptClient::Log(unsigned slot, unsigned first, int timeoutMs)
{
    if (!Send(slot, eLog, LogRequest(first))) return std::nullopt;
    const std::optional<std::string> body = m_rPC.AwaitMessage(Channel(slot), eReplyLog, timeoutMs);
    if (!body) return std::nullopt;
    return DecodeLog(*body);
}

// The caller finds the table and block number in the result, as the reply names them itself.
std::optional<SBlock> CScriptClient::Block(unsigned slot, unsigned table, unsigned block, int timeoutMs)
{
    if (!Send(slot, eBlock, BlockRequest(table, block))) return std::nullopt;
    const std::optional<std::string> body = m_rPC.AwaitMessage(Channel(slot), eReplyBlock, timeoutMs);
    if (!body) return std::nullopt;
    return DecodeBlock(*body);
}

}  // namespace NSimScripts
