/*
 * Asks the unit's service channels 1 to 3 for configuration, hardware status, run state,
 * calibration and run data, and unpacks the binary replies. A request goes out through Send, and
 * Await then pumps the connection until a message with the right channel and id turns up, keeping
 * the others in m_asBacklog for later calls. Typed replies are checked against their exact size
 * before CReader walks them, so the order of the reads is the wire layout and must not change. The
 * start record and the calibration can also be edited by field name from name=value text.
 */
#include "sim/sim_pc_services.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Reads little-endian fields of a reply, each within its bounds.
class CReader {
public:
    // Keeps a reference, so the reply must outlive the reader.
    explicit CReader(const std::string& bytes) : m_rBytes(bytes) {}
    bool Fits(std::size_t n) const { return m_uiAt + n <= m_rBytes.size(); }
    // Low byte first. Bytes missing at the end count as zero and the position stops there, so a
    // short reply gives small numbers and no read outside the string.
    std::uint32_t Word()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && m_uiAt < m_rBytes.size(); ++i, ++m_uiAt)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_rBytes[m_uiAt])) << (8 * i);
        return v;
    }
    // The cast back is needed because the shift and the OR are done in int.
    std::uint16_t Half()
    {
        std::uint16_t v = 0;
        for (int i = 0; i < 2 && m_uiAt < m_rBytes.size(); ++i, ++m_uiAt)
            v = static_cast<std::uint16_t>(v | static_cast<unsigned char>(m_rBytes[m_uiAt]) << (8 * i));
        return v;
    }
    // Takes the next word's bits as a float; past the end that is 0.0.
    float Float()
    {
        const std::uint32_t v = Word();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::uint8_t Byte() { return m_uiAt < m_rBytes.size() ? static_cast<std::uint8_t>(m_rBytes[m_uiAt++]) : 0; }
    // A text field of n bytes, up to its first zero.
    std::string Text(std::size_t n)
    {
        // substr throws when its start lies past the end, and Skip or an earlier text field may
        // have moved the position there.
        std::string text = m_uiAt < m_rBytes.size() ? m_rBytes.substr(m_uiAt, n) : std::string();
        // Moves on by the full field width however short the text is, which keeps the following
        // fields in step.
        m_uiAt += n;
        // Without a zero byte find returns npos, and all n characters are kept.
        return text.substr(0, text.find('\0'));
    }
    void Skip(std::size_t n) { m_uiAt += n; }

private:
    const std::string& m_rBytes;
    std::size_t m_uiAt = 0;
};

// The start record's fields as the PC's table gives them: name, offset, kind.
enum EKind { eByte, eInt, eUnsigned, eFloat };
// The kind decides how Set encodes the value: one byte for eByte, four for the others.
struct SField {
    const char* m_szName;
    std::size_t m_uiOffset;
    EKind m_eKind;
};
// Set looks names up here by exact spelling. Every field after the first takes four bytes, so the
// last one, at offset 184, ends the described part at 188.
const SField asStartFields[] = {
    {"ucInsert", 0, eByte},          {"flSampleMass", 4, eFloat},      {"flCupMass", 8, eFloat},
    {"flCupDensity", 12, eFloat},     {"iVolumeMode", 16, eInt},         {"flGeometricVolume", 20, eFloat},
    {"flActiveArea", 24, eFloat},     {"iShape", 28, eInt},              {"flEdgeLength", 32, eFloat},
    {"flCylinderDiameter", 36, eFloat}, {"flCylinderHeight", 40, eFloat}, {"flLongestEdge", 44, eFloat},
    {"flShortestEdge", 48, eFloat},   {"flRemainingEdge", 52, eFloat},   {"iPieces", 56, eInt},
    {"iCellMeasure", 60, eInt},       {"flChordLength", 64, eFloat},     {"flCellDiameter", 68, eFloat},
    {"iCubeSkins", 72, eInt},         {"iCylinderSkins", 76, eInt},      {"iLargeSkins", 80, eInt},
    {"iSmallSkins", 84, eInt},        {"iRemainingSkins", 88, eInt},     {"iPurges", 92, eInt},
    {"flPurgeFillPressure", 96, eFloat}, {"iCycles", 100, eInt},         {"flCycleFillPressure", 104, eFloat},
    {"iEndBy", 108, eInt},            {"flEquilibrationRate", 112, eFloat}, {"flIntervalTime", 116, eFloat},
    {"iUseRunPrecision", 120, eInt},  {"flPercentFullScale", 124, eFloat}, {"iTraceP1Equilibration", 128, eInt},
    {"ulP1TraceValue", 132, eUnsigned}, {"ulP1Reserved", 136, eUnsigned}, {"ulP1TraceSets", 140, eUnsigned},
    {"iTraceP2Equilibration", 144, eInt}, {"ulP2TraceValue", 148, eUnsigned}, {"ulP2Reserved", 152, eUnsigned},
    {"ulP2TraceSets", 156, eUnsigned}, {"iMethod", 160, eInt},           {"flResinDensity", 164, eFloat},
    {"flInitialPressure", 168, eFloat}, {"flPressureIncrement", 172, eFloat}, {"flFinalPressure", 176, eFloat},
    {"flLowPressure", 180, eFloat},   {"flFracturePressure", 184, eFloat},
};

// The whole text must be a number, so "5x" fails. In that case value has already been overwritten,
// and callers use it only after true.
bool Number(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

// A name's position is the index of its word in m_aulWords, which State fills in wire order, so
// the two orders must stay the same.
const char* const CSimPCServices::SUnitState::acszNames[ciWords] = {
    "mode",          "phase",         "subphase",     "waiting",       "seconds",      "result_valid",
    "density",       "density_stddev", "counter_valid", "counter",      "counter_total", "equilibrating",
    "current_rate",  "target_rate",   "log_oldest",   "log_next",      "remote_state", "points",
    "repeat_points", "points_again",  "change_count", "prompt",
};

// Some words carry float bits, such as the density; this reads them as such. The index is not
// checked and must be below ciWords.
float CSimPCServices::SUnitState::Float(int word) const
{
    float f;
    std::memcpy(&f, &m_aulWords[word], 4);
    return f;
}

// Gives a filled-in record to start from. Fields not listed keep what a new record holds.
CSimPCServices::CStartRecord CSimPCServices::CStartRecord::Sound()
{
    CStartRecord r;
    const std::pair<const char*, double> values[] = {
        {"flSampleMass", 5.0},     {"flCupDensity", 2.7},        {"flGeometricVolume", 50.0},
        {"flActiveArea", 10.0},    {"flEdgeLength", 2.54},       {"flCylinderDiameter", 2.54},
        {"flCylinderHeight", 2.54}, {"flLongestEdge", 2.54},     {"flShortestEdge", 2.54},
        {"flRemainingEdge", 2.54}, {"iPieces", 1},               {"flChordLength", 0.1},
        {"flCellDiameter", 0.1},   {"iCubeSkins", 6},            {"iCylinderSkins", 2},
        {"iLargeSkins", 2},        {"iSmallSkins", 2},           {"iRemainingSkins", 2},
        {"iPurges", 1},            {"flPurgeFillPressure", 17.0}, {"iCycles", 3},
        {"flCycleFillPressure", 17.0}, {"flEquilibrationRate", 0.005}, {"flIntervalTime", 60.0},
        {"flPercentFullScale", 0.05}, {"flResinDensity", 1.56}, {"flInitialPressure", 2.0},
        {"flPressureIncrement", 10.0}, {"flFinalPressure", 15.0}, {"flLowPressure", 2.0},
        {"flFracturePressure", 10.0},
    };
    // The result of Set is not looked at, so a name that differs from the table would simply leave
    // its field unset.
    for (const auto& [name, value] : values) r.Set(name, value);
    return r;
}

// Finds the field by name and overwrites its bytes in place, so the record keeps its length.
// "iCycles" with 3 puts 03 00 00 00 at offset 100. An unknown name changes nothing and returns
// false.
bool CSimPCServices::CStartRecord::Set(const std::string& name, double value)
{
    for (const SField& field : asStartFields) {
        if (name != field.m_szName) continue;
        std::string bytes;
        switch (field.m_eKind) {
        case eByte: bytes = std::string(1, static_cast<char>(static_cast<int>(value))); break;
        // The fraction is dropped for whole-number fields: 2.9 is stored as 2.
        case eInt: bytes = Word(static_cast<std::uint32_t>(static_cast<std::int32_t>(value))); break;
        case eUnsigned: bytes = Word(static_cast<std::uint32_t>(value)); break;
        case eFloat: bytes = Float(static_cast<float>(value)); break;
        }
        m_szBytes.replace(field.m_uiOffset, bytes.size(), bytes);
        return true;
    }
    return false;
}

// Splits at the first '=': "iPurges=2" sets iPurges to 2. A missing '=', a bad number and an
// unknown name all return false and leave the record as it was.
bool CSimPCServices::CStartRecord::Set(const std::string& assignment)
{
    const std::size_t equals = assignment.find('=');
    double value = 0;
    if (equals == std::string::npos || !Number(assignment.substr(equals + 1), value)) return false;
    return Set(assignment.substr(0, equals), value);
}

namespace {

// The shortest text that reads back as the same float: six fixed decimals would show a
// pressure scale of 2.56e-6 as 0.000003.
std::string Exact(float value)
{
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

}  // namespace

// The names are the ones Set accepts, so each pair can be joined with '=' and fed back. Exact
// keeps the floats unchanged on that round trip.
std::vector<std::pair<std::string, std::string>> CSimPCServices::SCalibration::Fields() const
{
    std::vector<std::pair<std::string, std::string>> fields = {
        {"pressure_offset", Exact(m_flPressureOffset)},
        {"pressure_offset_time", std::to_string(m_ulPressureOffsetTime)},
        {"pressure_scale", Exact(m_flPressureScale)},
        {"pressure_scale_time", std::to_string(m_ulPressureScaleTime)},
        {"temperature_offset", Exact(m_flTemperatureOffset)},
        {"temperature_offset_time", std::to_string(m_ulTemperatureOffsetTime)},
    };
    for (int k = 0; k < 3; ++k) {
        const std::string insert = "insert" + std::to_string(k) + ".";
        const SInsertCalibration& i = m_asInserts[k];
        fields.push_back({insert + "cell", Exact(i.m_flCellVolume)});
        fields.push_back({insert + "cell_time", std::to_string(i.m_ulCellVolumeTime)});
        fields.push_back({insert + "expansion", Exact(i.m_flExpansionVolume)});
        fields.push_back({insert + "expansion_time", std::to_string(i.m_ulExpansionVolumeTime)});
        fields.push_back({insert + "standard", Exact(i.m_flStandardVolume)});
    }
    return fields;
}

// Returns false without touching the calibration when the '=', the number or the name is wrong.
bool CSimPCServices::SCalibration::Set(const std::string& assignment)
{
    const std::size_t equals = assignment.find('=');
    double value = 0;
    if (equals == std::string::npos || !Number(assignment.substr(equals + 1), value)) return false;
    const std::string name = assignment.substr(0, equals);
    // Both readings of the number are prepared here, and the name picks one: the float for a
    // quantity, the whole number for a time.
    const auto f = static_cast<float>(value);
    const auto t = static_cast<std::uint32_t>(value);
    if (name == "pressure_offset") m_flPressureOffset = f;
    else if (name == "pressure_offset_time") m_ulPressureOffsetTime = t;
    else if (name == "pressure_scale") m_flPressureScale = f;
    else if (name == "pressure_scale_time") m_ulPressureScaleTime = t;
    else if (name == "temperature_offset") m_flTemperatureOffset = f;
    else if (name == "temperature_offset_time") m_ulTemperatureOffsetTime = t;
    else if (name.size() > 8 && name.compare(0, 6, "insert") == 0 && name[6] >= '0' && name[6] <= '2' && name[7] == '.') {
        // The condition has checked the digit to be 0 to 2, so the index stays within the three
        // inserts. It also asks for more than eight characters, so a part name follows the dot.
        // "insert1.cell=12.5" sets the cell volume of insert 1.
        SInsertCalibration& i = m_asInserts[name[6] - '0'];
        const std::string part = name.substr(8);
        if (part == "cell") i.m_flCellVolume = f;
        else if (part == "cell_time") i.m_ulCellVolumeTime = t;
        else if (part == "expansion") i.m_flExpansionVolume = f;
        else if (part == "expansion_time") i.m_ulExpansionVolumeTime = t;
        else if (part == "standard") i.m_flStandardVolume = f;
        else return false;
    } else {
        return false;
    }
    return true;
}

// The pump is optional: Await calls it when there is one and otherwise pumps the connection
// itself.
CSimPCServices::CSimPCServices(CSimPC& pc, int timeoutMs, std::function<void()> pump)
    : m_rPC(pc), m_iTimeoutMs(timeoutMs), m_fnPump(std::move(pump))
{
}

// Low byte first, the counterpart of CReader::Word: 1000 becomes E8 03 00 00.
std::string CSimPCServices::Word(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Sends the float's bit pattern as a word, as CReader::Float expects it.
std::string CSimPCServices::Float(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return Word(v);
}

bool CSimPCServices::Send(unsigned channel, unsigned char id, const std::string& body)
{
    return m_rPC.SendMessage(channel, id, body);
}

std::optional<std::string> CSimPCServices::Await(unsigned channel, unsigned char id)
{
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_iTimeoutMs);
    for (;;) {
        for (CSimPC::SMessage& m : m_rPC.TakeMessages()) m_asBacklog.push_back(std::move(m));
        // Searches from the oldest message on, so several replies with the same id are handed out
        // in order of arrival.
        for (auto it = m_asBacklog.begin(); it != m_asBacklog.end(); ++it) {
            if (it->m_uiChannel != channel || it->m_ucID != id) continue;
            // The body is moved out first because erase destroys the message it belongs to.
            std::string body = std::move(it->m_szBody);
            m_asBacklog.erase(it);
            return body;
        }
        // Others' messages (the script channels' reports) are not waited for.
        if (m_asBacklog.size() > 256) m_asBacklog.erase(m_asBacklog.begin(), m_asBacklog.begin() + 128);
        // Tested only after the backlog was searched, so even a time-out of 0 finds a message that
        // is already there, also after the connection has closed.
        if (std::chrono::steady_clock::now() >= end || !m_rPC.IsConnected()) return std::nullopt;
        if (m_fnPump) {
            m_fnPump();
            // The frames taken here are dropped, as only messages matter to this wait.
            m_rPC.TakeFrames();
        } else {
            m_rPC.Pump(20);
        }
    }
}

std::optional<std::string> CSimPCServices::Ask(unsigned channel, unsigned char id, const std::string& body,
                                               unsigned char reply)
{
    // A request that could not be sent is not waited for, which saves the full time-out.
    if (!Send(channel, id, body)) return std::nullopt;
    return Await(channel, reply);
}

std::optional<CSimPCServices::SConfig> CSimPCServices::Config()
{
    const std::optional<std::string> reply = Ask(1, 0, {}, 100);
    // The reply has a fixed size: two words and six units of 56 bytes, 8 + 336 = 344.
    if (!reply || reply->size() != 344) return std::nullopt;
    CReader r(*reply);
    SConfig config;
    config.m_fDone = r.Word() != 0;
    // The cap matches the six places in the reply. Places beyond the announced count are left
    // unread.
    const std::uint32_t units = std::min<std::uint32_t>(r.Word(), 6);
    for (std::uint32_t i = 0; i < units; ++i) {
        SUnitConfig u;
        u.m_szSerial = r.Text(8);
        u.m_szVersion = r.Text(32);
        u.m_uiChamberVolume = r.Half();
        // Serial, version and volume take 42 bytes; skipping two brings the next word to offset 44
        // of the unit.
        r.Skip(2);
        u.m_fTemperatureControl = r.Word() != 0;
        u.m_fReversePlumbed = r.Word() != 0;
        u.m_fHighPressure = r.Word() != 0;
        config.m_asUnits.push_back(u);
    }
    return config;
}

std::optional<std::vector<CSimPCServices::SUnitHardware>> CSimPCServices::Status()
{
    const std::optional<std::string> reply = Ask(2, 0, {}, 100);
    // One word and six units of 64 bytes: 4 + 384 = 388.
    if (!reply || reply->size() != 388) return std::nullopt;
    CReader r(*reply);
    const std::uint32_t units = std::min<std::uint32_t>(r.Word(), 6);
    std::vector<SUnitHardware> status;
    for (std::uint32_t i = 0; i < units; ++i) {
        SUnitHardware u;
        // Only a word of exactly 1 counts as open; any other value reads as closed.
        for (bool& open : u.m_afValveOpen) open = r.Word() == 1;
        u.m_uiBusyLED = r.Word();
        u.m_flPressure = r.Float();
        u.m_flTemperature = r.Float();
        u.m_szQuestion = r.Text(32);
        u.m_fQuestionPending = r.Word() != 0;
        status.push_back(u);
    }
    return status;
}

std::optional<std::vector<CSimPCServices::SUnitState>> CSimPCServices::State()
{
    const std::optional<std::string> reply = Ask(3, 0, {}, 100);
    // One word and six units of 88 bytes, that is 22 words each: 4 + 528 = 532.
    if (!reply || reply->size() != 532) return std::nullopt;
    CReader r(*reply);
    const std::uint32_t units = std::min<std::uint32_t>(r.Word(), 6);
    std::vector<SUnitState> state(units);
    for (SUnitState& u : state)
        for (std::uint32_t& w : u.m_aulWords) w = r.Word();
    return state;
}

std::optional<std::string> CSimPCServices::Log(int slot, unsigned first)
{
    // Only the low two bytes of the number are sent, ahead of the slot. The reply body is returned
    // undecoded.
    return Ask(3, 1, Word(first).substr(0, 2) + Slot(slot), 101);
}

// Shared by the requests that are answered with a calibration under reply id 102. The size is six
// words and three inserts of 28 bytes: 24 + 84 = 108.
std::optional<CSimPCServices::SCalibration> CSimPCServices::AskCalibration(unsigned char id, const std::string& body)
{
    if (!Send(3, id, body)) return std::nullopt;
    const std::optional<std::string> reply = Await(3, 102);
    if (!reply || reply->size() != 108) return std::nullopt;
    CReader r(*reply);
    SCalibration c;
    c.m_flPressureOffset = r.Float();
    c.m_ulPressureOffsetTime = r.Word();
    c.m_flPressureScale = r.Float();
    c.m_ulPressureScaleTime = r.Word();
    c.m_flTemperatureOffset = r.Float();
    c.m_ulTemperatureOffsetTime = r.Word();
    for (SInsertCalibration& i : c.m_asInserts) {
        i.m_flCellVolume = r.Float();
        i.m_ulCellVolumeTime = r.Word();
        i.m_flExpansionVolume = r.Float();
        i.m_ulExpansionVolumeTime = r.Word();
        i.m_flStandardVolume = r.Float();
        // Each insert ends in eight bytes that are not kept; SetCalibration sends zeros in their
        // place.
        r.Skip(8);
    }
    return c;
}

std::optional<CSimPCServices::SCalibration> CSimPCServices::Calibration(int slot) { return AskCalibration(2, Slot(slot)); }

// The temperature goes ahead of the slot, and the result is the calibration the unit replies with.
std::optional<CSimPCServices::SCalibration> CSimPCServices::CalibrateTemperature(int slot, float celsius)
{
    return AskCalibration(6, Float(celsius) + Slot(slot));
}

// Same layout as for the temperature, with the pressure as the float.
std::optional<CSimPCServices::SCalibration> CSimPCServices::CalibratePressure(int slot, float psig)
{
    return AskCalibration(8, Float(psig) + Slot(slot));
}

std::optional<CSimPCServices::SCalibration> CSimPCServices::ResetPressure(int slot) { return AskCalibration(9, Slot(slot)); }

bool CSimPCServices::SetCalibration(int slot, const SCalibration& c)
{
    // The fields must follow the order in which AskCalibration reads them, with the slot added at
    // the end.
    std::string body = Float(c.m_flPressureOffset) + Word(c.m_ulPressureOffsetTime) + Float(c.m_flPressureScale) +
                       Word(c.m_ulPressureScaleTime) + Float(c.m_flTemperatureOffset) + Word(c.m_ulTemperatureOffsetTime);
    for (const SInsertCalibration& i : c.m_asInserts)
        body += Float(i.m_flCellVolume) + Word(i.m_ulCellVolumeTime) + Float(i.m_flExpansionVolume) +
                Word(i.m_ulExpansionVolumeTime) + Float(i.m_flStandardVolume) + std::string(8, '\0');
    // No reply is awaited, so true only says that the message was sent.
    return Send(3, 5, body + Slot(slot));
}

std::optional<CSimPCServices::SRunData> CSimPCServices::RunData(int slot, ERunData kind)
{
    // The requests for these two kinds carry a second slot field, always 0; the others send the
    // slot alone.
    const bool withSpare = kind == eEmptyChamberRun || kind == eStandardRun;
    const unsigned char replies[] = {103, 104, 105, 106};
    const unsigned char reply = replies[kind == eEmptyChamberRun ? 0 : kind == eStandardRun ? 1 : kind == eAnalysisRun ? 2 : 3];
    const std::optional<std::string> body =
        Ask(3, static_cast<unsigned char>(kind), Slot(slot) + (withSpare ? Slot(0) : ""), reply);
    // Five count words make up the smallest reply, the one without points.
    if (!body || body->size() < 20) return std::nullopt;
    CReader r(*body);
    SRunData data;
    const std::uint32_t n = r.Word();
    // A point takes 17 bytes: four values of four bytes and one flag byte, so ten points need 20 +
    // 170 = 190. The 64-bit factor keeps a huge count from wrapping round to a matching size, and
    // the check comes before any array is filled.
    if (body->size() != 20 + 17ull * n) return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i) data.m_aflP1.push_back(r.Float());
    // Every array has its own count word in front. The first count governs all five, and the
    // others are read only to step over them.
    r.Word();
    for (std::uint32_t i = 0; i < n; ++i) data.m_aflP2.push_back(r.Float());
    r.Word();
    for (std::uint32_t i = 0; i < n; ++i) data.m_aflTemperature.push_back(r.Float());
    r.Word();
    for (std::uint32_t i = 0; i < n; ++i) data.m_aulSeconds.push_back(r.Word());
    r.Word();
    for (std::uint32_t i = 0; i < n; ++i) data.m_aucExcluded.push_back(r.Byte());
    return data;
}

std::optional<CSimPCServices::SCurve> CSimPCServices::Curve(int slot, int which, std::uint32_t cycle)
{
    // Curve 2 has its own request, and any other value of which asks with 18. Both are answered
    // with 107.
    const std::optional<std::string> reply = Ask(3, which == 2 ? 19 : 18, Word(cycle) + Slot(slot), 107);
    if (!reply || reply->size() < 16) return std::nullopt;
    CReader r(*reply);
    SCurve curve;
    curve.m_ulCycle = r.Word();
    curve.m_ulSeconds = r.Word();
    curve.m_ulWhich = r.Word();
    const std::uint32_t m = r.Word();
    // The head is four words, so five values make 16 + 20 = 36 bytes. As above, the product is
    // taken in 64 bits.
    if (reply->size() != 16 + 4ull * m) return std::nullopt;
    for (std::uint32_t i = 0; i < m; ++i) curve.m_aflValues.push_back(r.Float());
    return curve;
}
