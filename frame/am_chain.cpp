/*
 * Talks to the analyzer units over the serial port that the CMSC1211 object supplies. Setters
 * build a command text with CCommandText and hand it to SendCommand, which frames it, writes it
 * and reads nothing. Getters go through SendGet, which finds the reply by the request's three
 * letters, and then parse the value text, the longer ones with CValueScanner. Query does its own
 * reading because it must tell silence from a wrong answer. The mode methods at the end count
 * units by position, where 0 is the interconnect, and depend on the order of RST, DWN, chain reset
 * and EXE.
 */
#include "frame/am_chain.h"

#include "foundation/debug.h"
#include "foundation/timer.h"
#include "foundation/tmtimer.h"
#include "frame/am_ipc.h"
#include "frame/interconnect.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// With the address digit and the frame end a command of this length makes 255 characters, so a
// frame and its terminator fill 256 bytes.
constexpr unsigned cuiMaxCommand = 253;
// One byte is kept for the terminator, so at most 255 characters of a reply are looked at.
constexpr unsigned cuiReplyBuffer = 256;
constexpr unsigned cuiQueryBuffer = 32;
constexpr float cflQueryTimeoutS = 5.0f;
// Lines a get reads for its reply: its own and late ones to earlier requests.
constexpr int ciMostRepliesRead = 10;
constexpr char ccFrameEnd = ';';
constexpr int ciSwitchPauseMs = 150;
constexpr int ciFlashModeAttempts = 3;
constexpr std::size_t cuiMaxReadingChars = 10;

// A command text with its arguments, built in the classic C number formats.
class CCommandText {
public:
    explicit CCommandText(const char* command) { Append(command); }

    CCommandText& Append(const char* text)
    {
        while (*text) Append(*text++);
        return *this;
    }
    CCommandText& Append(char c)
    {
        // Characters beyond the room are dropped. The array holds 254 of them, one more than
        // SendCommand accepts, so a text that ran full is refused there and never goes out cut
        // short.
        if (m_uiLength < sizeof m_acText - 1) m_acText[m_uiLength++] = c;
        m_acText[m_uiLength] = '\0';
        return *this;
    }
    // %li, %i, %d
    CCommandText& AppendInt(long long value)
    {
        // The longest value, -9223372036854775808, has 20 characters and leaves room for the
        // terminator, which goes where to_chars stopped.
        char digits[24];
        *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = '\0';
        return Append(digits);
    }
    // %g (6 significant digits) or %.5g
    CCommandText& AppendFloat(float value, int precision)
    {
        // With a precision, to_chars writes what printf would in the C locale: 2.56e-6 with
        // precision 5 becomes "2.56e-06".
        char digits[48];
        *std::to_chars(digits, digits + sizeof digits - 1, static_cast<double>(value),
                       std::chars_format::general, precision).ptr = '\0';
        return Append(digits);
    }
    const char* Text() const { return m_acText; }

private:
    char m_acText[cuiMaxCommand + 2] = {};
    unsigned m_uiLength = 0;
};

// Reads the conversions of a reply value as the unit writes them (%d, %li, %g, %c and literal
// separators), independent of any locale.
class CValueScanner {
public:
    // Keeps pointers into the caller's text, which must stay in place and unchanged while the
    // scanner is used.
    explicit CValueScanner(const char* text) : m_p(text), m_pEnd(text + std::strlen(text)) {}

    // %d
    bool ReadInt(int& value)
    {
        long long v = 0;
        // A number outside the range of int fails and leaves value alone, but the scan position
        // has already moved past it.
        if (!ReadInteger(v, false) || v < INT_MIN || v > INT_MAX) return false;
        value = static_cast<int>(v);
        return true;
    }
    // %li: decimal, or octal with a leading 0, or hexadecimal with 0x; 4 bytes on the unit.
    bool ReadLong(std::int32_t& value)
    {
        long long v = 0;
        if (!ReadInteger(v, true) || v < INT32_MIN || v > INT32_MAX) return false;
        value = static_cast<std::int32_t>(v);
        return true;
    }
    // %g
    bool ReadFloat(float& value)
    {
        SkipSpace();
        const char* p = m_p;
        // from_chars takes a minus sign but no plus, so a plus is stepped over here. "+-1" keeps
        // its plus and is refused, where skipping it would have read -1.
        if (p < m_pEnd && *p == '+' && p + 1 < m_pEnd && p[1] != '-') ++p;
        const auto result = std::from_chars(p, m_pEnd, value, std::chars_format::general);
        if (result.ec != std::errc() || result.ptr == p) return false;
        m_p = result.ptr;
        return true;
    }
    // %c
    bool ReadChar(int& value)
    {
        // Blanks are not skipped, unlike before a number. The cast keeps characters above 127
        // positive.
        if (m_p >= m_pEnd) return false;
        value = static_cast<unsigned char>(*m_p++);
        return true;
    }
    bool Literal(char c)
    {
        // The position moves only on a match, so a missing separator leaves the character for the
        // next read.
        if (m_p >= m_pEnd || *m_p != c) return false;
        ++m_p;
        return true;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void SkipSpace()
    {
        while (m_p < m_pEnd && IsSpace(*m_p)) ++m_p;
    }
    bool ReadInteger(long long& value, bool anyBase)
    {
        SkipSpace();
        const char* p = m_p;
        bool negative = false;
        if (p < m_pEnd && (*p == '+' || *p == '-')) negative = *p++ == '-';
        int base = 10;
        // "010" gives 8 and "0x1F" gives 31. "0xg" gives 0 and stops at the x, because a
        // hexadecimal number needs a digit after the prefix. The bound on p + 2 also keeps the
        // terminator from strchr, which would report it as found.
        if (anyBase && p < m_pEnd && *p == '0') {
            const bool hex = p + 2 < m_pEnd && (p[1] == 'x' || p[1] == 'X') &&
                             std::strchr("0123456789abcdefABCDEF", p[2]) != nullptr;
            base = hex ? 16 : 8;
            if (hex) p += 2;
        }
        unsigned long long magnitude = 0;
        const auto result = std::from_chars(p, m_pEnd, magnitude, base);
        // The sign was taken above and from_chars accepts none for an unsigned type, so "--5"
        // fails. The limit of 2 to the power 62 lets the magnitude be cast and negated without
        // overflow.
        if (result.ec != std::errc() || result.ptr == p || magnitude > 1ull << 62) return false;
        value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        m_p = result.ptr;
        return true;
    }

    const char* m_p;
    const char* m_pEnd;
};

// ';' ends a frame, '&' resets the chain, a line end cuts the unit's line input short. Every
// other character, blanks included, is part of the serial number the unit keeps.
bool IsSerialCharacter(char c)
{
    return c != ';' && c != '&' && c != '\r' && c != '\n' && c != '\0';
}

long Now()
{
    return static_cast<long>(NPlatform::WallTime());
}

// An address digit and the three letters of another request: a reply, late, to an earlier
// one. Anything else without this request's letters is a reply gone wrong.
bool IsReplyToAnother(std::string_view reply, std::string_view letters)
{
    // While a "GTT" reply is awaited, "1GTP52" belongs to another request and may be passed over.
    // "1GT" is too short to tell and counts as damaged.
    if (reply.size() < 4 || reply[0] < '0' || reply[0] > '9') return false;
    const std::string_view other = reply.substr(1, 3);
    for (char c : other)
        if (c < 'A' || c > 'Z') return false;
    return other != letters;
}

}  // namespace

char EValvesToChar(EValveState v0, EValveState v1, EValveState v2, EValveState v3)
{
    // Valves 0 and 2 open give 1 + 4, the character '5'. A nonzero state counts as open, so the
    // index stays within 0 to 15.
    const int value = (v0 ? 1 : 0) + (v1 ? 2 : 0) + (v2 ? 4 : 0) + (v3 ? 8 : 0);
    return "0123456789ABCDEF"[value];
}

bool EValvesFromChar(char c, EValveState& v0, EValveState& v1, EValveState& v2, EValveState& v3)
{
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else return false;
    // Bit n belongs to valve n: 'B' is 11, or 8 + 2 + 1, so valves 0, 1 and 3 are open and valve 2
    // is closed.
    v0 = (value & 1) ? eValveOpen : eValveClosed;
    v1 = (value & 2) ? eValveOpen : eValveClosed;
    v2 = (value & 4) ? eValveOpen : eValveClosed;
    v3 = (value & 8) ? eValveOpen : eValveClosed;
    return true;
}

// Only a reference to msc is kept, so it has to outlive this object.
CAMChain::CAMChain(CMSC1211& msc, int devices) : m_msc(msc), m_iDevices(devices) {}

void CAMChain::SendCommand(int unit, const char* command)
{
    // Units are addressed from 0 here, and the address must be a single digit because it becomes
    // one character of the frame.
    if (unit < 0 || unit > 5) ZdxAssertFailed(10, __FILE__, __LINE__);
    const std::size_t length = std::strlen(command);
    // A command that is too long is dropped, and the caller gets no sign of it.
    if (length > cuiMaxCommand) return;
    char frame[cuiMaxCommand + 3];
    frame[0] = static_cast<char>('0' + unit);
    // Unit 2 with "GTP" becomes "2GTP;".
    std::memcpy(frame + 1, command, length);
    frame[length + 1] = ccFrameEnd;
    frame[length + 2] = '\0';
    m_msc.GetIO().WriteString(frame);
}

bool CAMChain::SendGet(int unit, const char* command, char* out, unsigned length)
{
    // Emptied first, so that a failed get leaves an empty string and not whatever the caller had
    // there. GetStatus relies on it.
    out[0] = '\0';
    // The line ends lines at the frame end before the request leaves: a reply taken in under
    // another line end would never complete a line. A late reply to an earlier request must not
    // be read as this one's: once behind, every later get would read the reply of the one
    // before it.
    m_msc.GetIO().SetEOL(ccFrameEnd);
    m_msc.GetIO().IFlush();
    SendCommand(unit, command);
    const std::string_view letters(command, std::min<std::size_t>(std::strlen(command), 3));
    char reply[cuiReplyBuffer];
    // A late reply to an earlier request that came in after the discard is passed over: this
    // request's own follows it within the same time-out. Failing on it would leave the next get
    // to read this one's reply, and so on, each get one reply behind while the unit answers
    // every one of them.
    const float limitS = CIOSerial::ReplyTimeoutS(sizeof reply);
    CTimeTimer waited;
    waited.Reset();
    for (int line = 0; line < ciMostRepliesRead; ++line) {
        // The reads share one limit: time spent on a late reply is taken from what the next read
        // may use. Elapsed counts milliseconds, the limit seconds.
        const float leftS = limitS - static_cast<float>(waited.Elapsed()) / 1000.0f;
        if (leftS <= 0.0f) return false;
        const unsigned count = m_msc.GetIO().Read(reply, sizeof reply, leftS, ccFrameEnd);
        if (count == 0) return false;
        // Cut at the first frame end, and always within the buffer.
        unsigned end = 0;
        while (end < count && end < sizeof reply - 1 && reply[end] != ccFrameEnd) ++end;
        reply[end] = '\0';
        const std::string_view text(reply);
        // The letters may stand anywhere in the text, which passes over the address digit and
        // stray characters in front of it.
        const std::size_t at = text.find(letters);
        if (at == std::string_view::npos) {
            if (IsReplyToAnother(text, letters)) continue;
            return false;
        }
        // In "1GCF10,0" the letters are found at 1, so the value starts at 4 and is "10,0". A
        // reply that ends with the letters gives an empty value and still counts as answered.
        const std::string_view value = text.substr(at + letters.size(), length);
        const std::size_t copied = value.copy(out, length);
        out[copied] = '\0';
        return true;
    }
    // Ten replies to other requests came in within the time limit and none to this one.
    return false;
}

bool CAMChain::Query(int unit)
{
    // Cleared before sending, so that the flag speaks of this query alone.
    m_fNoReply = false;
    m_msc.GetIO().SetEOL(ccFrameEnd);
    m_msc.GetIO().IFlush();
    SendCommand(unit, "QRY");
    char reply[cuiQueryBuffer];
    const unsigned count = m_msc.GetIO().Read(reply, sizeof reply, cflQueryTimeoutS, ccFrameEnd);
    if (count == 0) {
        m_fNoReply = true;
        return false;
    }
    // The last character read gives way to the terminator. Reading count - 1 needs the zero check
    // above.
    reply[count - 1] = '\0';
    const std::string_view text(reply, std::strlen(reply));
    // The model is cleared only once something has come back: after silence the name from the
    // earlier answer stays.
    m_szModel.clear();
    const std::size_t at = text.find("QRY");
    if (at != std::string_view::npos && at + 3 + 4 <= cuiQueryBuffer - 1) {
        m_szModel = std::string(text.substr(at + 3, 4));
    }
    // An array and not a pointer, because the address digit is written into it. The text only has
    // to contain this, so for unit 1 "1QRY8537,0.95" matches as well.
    char expected[] = "0QRY8537,0.9";
    expected[0] = static_cast<char>('0' + unit);
    return text.find(expected) != std::string_view::npos;
}

bool CAMChain::GetSerialNumber(int unit, char* out, unsigned length)
{
    return SendGet(unit, "GSN", out, length);
}

bool CAMChain::GetConfiguration(int unit, SConfiguration& configuration)
{
    char value[8 + 1];
    if (!SendGet(unit, "GCF", value, 8)) return false;
    CValueScanner scan(value);
    int volume = 0;
    int special = 0;
    // Without a volume the option character is set to '0' while the chamber volume keeps its
    // earlier value.
    if (!scan.ReadInt(volume)) {
        configuration.m_iSpecialBits = '0';
        return false;
    }
    configuration.m_iChamberVolume = volume;
    // "10,1" gives volume 10 and the character '1', stored as its code 49. A missing comma or
    // character gives '0', and the volume still counts.
    configuration.m_iSpecialBits = scan.Literal(',') && scan.ReadChar(special) ? special : '0';
    return true;
}

bool CAMChain::GetStatus(int unit, EStatus& status)
{
    char value[1 + 1];
    const bool answered = SendGet(unit, "GTS", value, 1);
    // Written even when the get failed: the empty value then gives 0, which is neither idle nor
    // active.
    status = static_cast<EStatus>(static_cast<unsigned char>(value[0]));
    return answered;
}

bool CAMChain::GetValves(int unit, EValveState& v0, EValveState& v1, EValveState& v2, EValveState& v3)
{
    char value[1 + 1];
    if (!SendGet(unit, "GTV", value, 1)) return false;
    EValvesFromChar(value[0], v0, v1, v2, v3);
    return true;
}

bool CAMChain::GetLEDs(int unit, SLEDs& leds)
{
    // Zeroed because a short reply does not reach the later places: after "1" only the first two
    // bytes have been written, yet value[2] is read below.
    char value[4 + 1] = {};
    if (!SendGet(unit, "GTL", value, 4)) return false;
    leds.m_ePower = static_cast<ELEDState>(static_cast<unsigned char>(value[0]));
    // Index 1 holds the comma: "1,2" means power lamp on and busy lamp blinking.
    leds.m_eBusy = static_cast<ELEDState>(static_cast<unsigned char>(value[2]));
    return true;
}

bool CAMChain::GetPressure(int unit, long& raw)
{
    return GetReading(unit, "GTP", raw);
}

bool CAMChain::GetTemperature(int unit, long& raw)
{
    return GetReading(unit, "GTT", raw);
}

// The leading decimal integer of the value, 0 when there is none; more than 10 characters of it
// count as no answer. Held in the 4 bytes the unit's status block gives it.
bool CAMChain::GetReading(int unit, const char* command, long& raw)
{
    char value[64 + 1];
    if (!SendGet(unit, command, value, 64)) return false;
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == digits) {
        raw = 0;
        return true;
    }
    // The sign counts as a character: "2147483647" has 10 and passes, "-2147483648" has 11 and is
    // refused.
    if (static_cast<std::size_t>(p - start) > cuiMaxReadingChars) return false;
    unsigned long long magnitude = 0;
    std::from_chars(digits, p, magnitude);
    long long v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    // Ten digits can exceed 4 bytes, so "9999999999" becomes 2147483647. A negative number has at
    // most nine digits left after the sign and stays well above the lower limit.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    raw = static_cast<long>(v);
    return true;
}

bool CAMChain::GetCalibrationData(int unit, SCalibrationData& c)
{
    char value[200 + 1];
    if (!SendGet(unit, "GCD", value, 200)) return false;
    CValueScanner scan(value);
    // The order must match the one SetCalibrationData sends. The chain stops at the first value
    // that fails, with the fields before it already overwritten.
    bool ok = scan.ReadLong(c.m_lPressureOffset) && scan.Literal(',') &&
              scan.ReadLong(c.m_lPressureOffsetTime) && scan.Literal(',') &&
              scan.ReadFloat(c.m_flPressureScale) && scan.Literal(',') &&
              scan.ReadLong(c.m_lPressureScaleTime) && scan.Literal(',') &&
              scan.ReadLong(c.m_lTemperatureOffset) && scan.Literal(',') &&
              scan.ReadLong(c.m_lTemperatureOffsetTime);
    // Four values for each of the three inserts follow the first six, eighteen in all. Each group
    // brings its own leading comma.
    for (int i = 0; i < 3 && ok; ++i) {
        ok = scan.Literal(',') && scan.ReadFloat(c.m_aflCellVolume[i]) && scan.Literal(',') &&
             scan.ReadFloat(c.m_aflExpansionVolume[i]) && scan.Literal(',') &&
             scan.ReadLong(c.m_alCellVolumeTime[i]) && scan.Literal(',') &&
             scan.ReadLong(c.m_alExpansionVolumeTime[i]);
    }
    return ok;
}

// A serial number may hold characters that end or split a frame: those are not sent.
void CAMChain::SetSerialNumber(int unit, const char* serial)
{
    CCommandText text("SSN");
    // The loop counts characters of the input, not those sent, so a dropped one is not replaced:
    // "A;BC5" sends "ABC".
    for (int i = 0; i < 4 && serial[i] != '\0'; ++i) {
        if (IsSerialCharacter(serial[i])) text.Append(serial[i]);
    }
    SendCommand(unit, text.Text());
}

void CAMChain::SetConfiguration(int unit, SConfiguration& configuration)
{
    // The bits 0x30 make the value a printable character, '0' to '?'. A value with neither of them
    // is replaced by '0', in the caller's record too, which is why the parameter is not const.
    if ((configuration.m_iSpecialBits & 0x30) == 0) configuration.m_iSpecialBits = '0';
    CCommandText text("SCF");
    text.AppendInt(configuration.m_iChamberVolume).Append(',').Append(static_cast<char>(configuration.m_iSpecialBits));
    SendCommand(unit, text.Text());
}

void CAMChain::SetValves(int unit, EValveState v0, EValveState v1, EValveState v2, EValveState v3)
{
    CCommandText text("STV");
    text.Append(EValvesToChar(v0, v1, v2, v3));
    SendCommand(unit, text.Text());
}

void CAMChain::SetLEDs(int unit, SLEDs& leds)
{
    CCommandText text("STL");
    // The lamp states are character codes already, so on and blink give "STL1,2" without
    // conversion.
    text.Append(static_cast<char>(leds.m_ePower)).Append(',').Append(static_cast<char>(leds.m_eBusy));
    SendCommand(unit, text.Text());
}

void CAMChain::DoOperation(int unit, SOperation& operation)
{
    // Each set of four valves goes out as one digit: valves 0 and 1 open at the start and all
    // closed at the end give "DOP3,", the operation's character, the parameter and ",0".
    const EValveState* start = operation.m_aeStartValves;
    const EValveState* end = operation.m_aeEndValves;
    CCommandText text("DOP");
    text.Append(EValvesToChar(start[0], start[1], start[2], start[3]))
        .Append(',')
        .Append(static_cast<char>(operation.m_iOperation))
        .Append(',')
        .AppendInt(operation.m_lParameter)
        .Append(',')
        .Append(EValvesToChar(end[0], end[1], end[2], end[3]));
    SendCommand(unit, text.Text());
}

void CAMChain::CancelOperation(int unit)
{
    SendCommand(unit, "CAN");
}

void CAMChain::AveragePressures(int unit, bool on)
{
    SendCommand(unit, on ? "AVG1" : "AVG0");
}

void CAMChain::SetVolumeCalibration(int unit, int insert, float cellVolume, long cellTime,
                                    float expansionVolume, long expansionTime)
{
    CCommandText text("CVL");
    // Both volumes go before both times, unlike the order of the parameters. Five significant
    // digits turn 10.12345 into "10.123".
    text.AppendInt(insert).Append(',').AppendFloat(cellVolume, 5).Append(',');
    text.AppendFloat(expansionVolume, 5).Append(',').AppendInt(cellTime).Append(',').AppendInt(expansionTime);
    SendCommand(unit, text.Text());
}

void CAMChain::ZeroPressureGauge(int unit, long offset)
{
    CCommandText text("CPR");
    // The time is the controller's at the moment of sending; the caller cannot pass one of its
    // own. The two calibration commands below do the same.
    text.AppendInt(offset).Append(',').AppendInt(Now());
    SendCommand(unit, text.Text());
}

void CAMChain::CalibratePressure(int unit, float scale)
{
    CCommandText text("CPS");
    text.AppendFloat(scale, 5).Append(',').AppendInt(Now());
    SendCommand(unit, text.Text());
}

void CAMChain::CalibrateTemperature(int unit, long offset)
{
    CCommandText text("CTP");
    text.AppendInt(offset).Append(',').AppendInt(Now());
    SendCommand(unit, text.Text());
}

void CAMChain::SetCalibrationData(int unit, const SCalibrationData& c)
{
    CCommandText text("SCD");
    text.AppendInt(c.m_lPressureOffset).Append(',').AppendInt(c.m_lPressureOffsetTime).Append(',');
    // Six significant digits here, against five in CVL and CPS. At full length, 11 characters for
    // an integer and 12 for a float, the whole text has 225 characters and stays within the 253
    // that SendCommand takes.
    text.AppendFloat(c.m_flPressureScale, 6).Append(',').AppendInt(c.m_lPressureScaleTime).Append(',');
    text.AppendInt(c.m_lTemperatureOffset).Append(',').AppendInt(c.m_lTemperatureOffsetTime);
    for (int i = 0; i < 3; ++i) {
        text.Append(',').AppendFloat(c.m_aflCellVolume[i], 6).Append(',');
        text.AppendFloat(c.m_aflExpansionVolume[i], 6).Append(',');
        text.AppendInt(c.m_alCellVolumeTime[i]).Append(',').AppendInt(c.m_alExpansionVolumeTime[i]);
    }
    SendCommand(unit, text.Text());
}

// The unit is a position here and in FlashMode and Program: 0 is the interconnect, and position n
// has the address n - 1.
void CAMChain::AppMode(int unit)
{
    if (unit == 0) {
        CInterconnect().AppMode();
        return;
    }
    SendCommand(unit - 1, "EXE");
    // Gives the unit time to switch before the caller sends anything else.
    CTimer::BusyWaitMs(ciSwitchPauseMs);
}

bool CAMChain::FlashMode(int unit)
{
    for (int attempt = 0; attempt < ciFlashModeAttempts; ++attempt) {
        if (unit == 0) {
            CInterconnect().FlashMode();
        } else {
            // Before a repeat the chain is reset, since the DWN commands of the failed attempt
            // have already gone out.
            if (attempt > 0) ResetChain();
            SendCommand(unit - 1, "RST");
            // RST has to go first, while the chain still carries commands by address. For position
            // 3 it goes to address 2, and DWN then to 2, 1 and 0.
            DWNChain(unit);
            CTimer::BusyWaitMs(ciSwitchPauseMs);
        }
        if (m_msc.FlashMode()) return true;
    }
    return false;
}

bool CAMChain::Program(int unit)
{
    // The outcome is only kept here, so that a failed download still gets the reset and the start
    // below. The reset precedes EXE, which is sent by address; position 0 sent no DWN and needs
    // none.
    const bool programmed = m_msc.Program();
    if (unit > 0) ResetChain();
    AppMode(unit);
    return programmed;
}

void CAMChain::ResetChain()
{
    // A bare character without address or frame end. This is why '&' is kept out of serial
    // numbers.
    m_msc.GetIO().WriteChar('&');
}

void CAMChain::DWNChain(int unit)
{
    for (int k = unit - 1; k >= 0; --k) SendCommand(k, "DWN");
}
