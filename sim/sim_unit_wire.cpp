/*
 * Puts a unit on the chain's serial line, one character at a time, with the unit's mode deciding
 * the route. In application mode, characters are gathered into frames ended by a semicolon; a
 * frame for this position is answered or carried out, and others go on down the chain.
 * Pass-through copies characters both ways, and the boot loader takes what comes from upstream.
 * Output is appended to the caller's record, separately for forwarded frames, own replies and
 * passed-through bytes, and that record also carries a request for a change of mode.
 */
#include "sim/sim_unit_wire.h"

#include "sim/sim_text.h"
#include "sim/sim_unit.h"

#include <string_view>
#include <vector>

namespace {

// The entries must be 0 or 1. Fill and vent open give 1 + 4, the digit '5'; ValvesFromHex takes it
// apart again in the same bit order.
char ValvesToHex(const int aiValves[4])
{
    const int value = aiValves[0] + 2 * aiValves[1] + 4 * aiValves[2] + 8 * aiValves[3];
    return "0123456789ABCDEF"[value & 15];
}

bool ValvesFromHex(std::string_view text, int aiValves[4])
{
    if (text.size() != 1) return false;
    const int value = NSimText::HexValue(text[0]);
    if (value < 0) return false;
    for (int i = 0; i < 4; ++i) aiValves[i] = (value >> i) & 1;
    return true;
}

bool IsLEDState(std::string_view text)
{
    return text.size() == 1 && text[0] >= '0' && text[0] <= '2';
}

}  // namespace

CSimUnitWire::CSimUnitWire(CSimUnit& unit)
    : m_rUnit(unit), m_cBootLoader(unit)
{
}

// Half-gathered frames are dropped in both directions, since the new mode must not complete a
// frame begun in the old one.
void CSimUnitWire::ResetUnit(ESimMode mode)
{
    m_rUnit.Reset(mode);
    m_cBootLoader.Reset();
    m_szFromUp.clear();
    m_fInFrameUp = false;
    m_szFromDown.clear();
    m_fInFrameDown = false;
}

// Returns true when a frame is complete, handing it over without its semicolon: "1GTP;" arrives as
// "1GTP". Anything before a digit is skipped, so a completed frame has at least its address
// character.
bool CSimUnitWire::Collect(char c, std::string& buffer, bool& inFrame, std::string& frame)
{
    if (!inFrame) {
        if (c >= '0' && c <= '9') {
            inFrame = true;
            buffer.assign(1, c);
        }
        return false;
    }
    if (c == ';') {
        frame.swap(buffer);
        buffer.clear();
        inFrame = false;
        return true;
    }
    // Frames hold printable characters only; a line end or an overlong frame drops it.
    if (c < 0x20 || c > 0x7E || buffer.size() >= cuiMaxFrame - 1) {
        buffer.clear();
        inFrame = false;
        return false;
    }
    buffer += c;
    return false;
}

void CSimUnitWire::FromUpstream(char c, SSimWireOutput& out)
{
    switch (m_rUnit.Mode()) {
    case ESimMode::eApplication: {
        if (!m_rUnit.IsApplicationRunning()) return;
        if (c == '&') {
            // The chain reset travels on to the units behind.
            m_szFromUp.clear();
            m_fInFrameUp = false;
            out.m_szDown += c;
            return;
        }
        // The frame is a local string because a command in it may reset the unit, which clears the
        // gathering buffers while the frame is still in use.
        std::string frame;
        if (Collect(c, m_szFromUp, m_fInFrameUp, frame)) HandleFrame(frame, out);
        return;
    }
    case ESimMode::ePassThrough:
        // The reset ends pass-through, yet the character itself still travels on, so the units
        // behind are reset as well.
        if (c == '&') ResetUnit(ESimMode::eApplication);
        out.m_szThroughDown += c;
        return;
    case ESimMode::eBootLoader:
        m_cBootLoader.Receive(c, out.m_szReply);
        return;
    }
}

// While the application runs, a reply from behind is sent up only once complete, with its
// semicolon put back; a broken one goes no further. In boot-loader mode everything from below is
// dropped.
void CSimUnitWire::FromDownstream(char c, SSimWireOutput& out)
{
    switch (m_rUnit.Mode()) {
    case ESimMode::eApplication: {
        if (!m_rUnit.IsApplicationRunning()) return;
        std::string frame;
        if (Collect(c, m_szFromDown, m_fInFrameDown, frame)) out.m_szUp += frame + ";";
        return;
    }
    case ESimMode::ePassThrough:
        out.m_szThroughUp += c;
        return;
    case ESimMode::eBootLoader:
        return;
    }
}

void CSimUnitWire::HandleFrame(const std::string& frame, SSimWireOutput& out)
{
    // Collect guarantees a leading digit, so this subtraction gives 0 to 9.
    if (frame[0] - '0' != m_rUnit.Position()) {
        out.m_szDown += frame + ";";
        return;
    }
    m_rUnit.RecordFrame(frame);
    if (frame.size() < 4) return;
    const std::string command = frame.substr(1, 3);
    const std::string arguments = frame.substr(4);
    std::string value;
    // A get is a known command without arguments. Anything else goes to Set, whose result is not
    // used: a refused command gets no answer, just like an accepted one. A silent unit still takes
    // the get, so the request does not travel on.
    if (arguments.empty() && Get(command, value)) {
        if (!m_rUnit.Faults().m_fSilent) out.m_szReply += Reply(command, value);
        return;
    }
    Set(command, arguments, out);
}

std::string CSimUnitWire::Reply(const std::string& command, const std::string& value) const
{
    const SSimFaults& faults = m_rUnit.Faults();
    // The remainder keeps the address to one digit: position 9 answers as 0.
    const int address = faults.m_fWrongAddress ? (m_rUnit.Position() + 1) % 10 : m_rUnit.Position();
    std::string letters = command;
    // Needs the three-letter command that HandleFrame cuts out; "GTP" becomes "G#P".
    if (faults.m_fGarbled) letters[1] = '#';
    return std::string(1, static_cast<char>('0' + address)) + letters + value + ";";
}

// False means the command is not a get and leaves the value untouched, which lets HandleFrame try
// it as a set.
bool CSimUnitWire::Get(const std::string& command, std::string& value) const
{
    const SSimNonVolatile& memory = m_rUnit.Memory();
    const SSimVolatile& state = m_rUnit.State();
    if (command == "QRY") value = memory.m_szModel + "," + memory.m_szVersion;
    else if (command == "GSN") value = memory.m_szSerialNumber;
    else if (command == "GCF") value = std::to_string(memory.m_iChamberVolume) + "," + static_cast<char>(memory.m_iSpecialBits);
    else if (command == "GTS") value.assign(1, state.m_cStatus);
    else if (command == "GTV")
        value.assign(1, ValvesToHex(m_rUnit.Faults().m_fValvesReadWhereTheyStand ? m_rUnit.PhysicalValves()
                                                                                : state.m_aiValves));
    else if (command == "GTL") value = std::string(1, state.m_cPowerLED) + "," + state.m_cBusyLED;
    else if (command == "GTP") value = std::to_string(m_rUnit.RawPressure());
    else if (command == "GTT") value = std::to_string(m_rUnit.RawTemperature());
    else if (command == "GCD") value = NSimText::FormatCalibration(memory.m_sCalibration, false);
    else return false;
    return true;
}

// Each command checks all its arguments before it touches the unit, so a refused one changes
// nothing. The pieces are views into the arguments, which must outlive them.
bool CSimUnitWire::Set(const std::string& command, const std::string& arguments, SSimWireOutput& out)
{
    const std::vector<std::string_view> a = NSimText::Split(arguments, ',');
    // Empty arguments count as none, however Split divides an empty text; CAN, RST, EXE and DWN
    // depend on this.
    const std::size_t n = arguments.empty() ? 0 : a.size();
    long number = 0;
    long time = 0;
    float value = 0;
    if (command == "SSN") {
        if (n != 1 || a[0].size() > 4) return false;
        m_rUnit.SetSerialNumber(std::string(a[0]));
    } else if (command == "SCF") {
        // The characters '0' to '?' are the sixteen values of '0' plus a four-bit option mask.
        if (n != 2 || !NSimText::ParseLong(a[0], number) || number <= 0 || number > 99999 || a[1].size() != 1 ||
            a[1][0] < '0' || a[1][0] > '?')
            return false;
        m_rUnit.SetConfiguration(static_cast<int>(number), a[1][0]);
    } else if (command == "STV") {
        int valves[4];
        if (n != 1 || !ValvesFromHex(a[0], valves)) return false;
        m_rUnit.SetValves(valves);
    } else if (command == "STL") {
        if (n != 2 || !IsLEDState(a[0]) || !IsLEDState(a[1])) return false;
        m_rUnit.SetLEDs(a[0][0], a[1][0]);
    } else if (command == "DOP") {
        // "1,2,700000,0" opens the fill valve, fills until the raw pressure reaches 700000, then
        // closes all four.
        int start[4];
        int end[4];
        if (n != 4 || !ValvesFromHex(a[0], start) || a[1].size() != 1 || (a[1][0] != '1' && a[1][0] != '2') ||
            !NSimText::ParseLong(a[2], number) || !ValvesFromHex(a[3], end))
            return false;
        m_rUnit.StartOperation(start, a[1][0], number, end);
    } else if (command == "CAN") {
        if (n != 0) return false;
        m_rUnit.CancelOperation();
    } else if (command == "AVG") {
        if (arguments != "0" && arguments != "1") return false;
        m_rUnit.SetAveraging(arguments == "1");
    } else if (command == "CVL") {
        float expansion = 0;
        long expansionTime = 0;
        if (n != 5 || !NSimText::ParseLong(a[0], number) || number < 0 || number > 2 ||
            !NSimText::ParseFloat(a[1], value) || !NSimText::ParseFloat(a[2], expansion) ||
            !NSimText::ParseLong(a[3], time) || !NSimText::ParseLong(a[4], expansionTime))
            return false;
        m_rUnit.SetVolumeCalibration(static_cast<int>(number), value, expansion, time, expansionTime);
    } else if (command == "CPR" || command == "CTP") {
        if (n != 2 || !NSimText::ParseLong(a[0], number) || !NSimText::ParseLong(a[1], time)) return false;
        if (command == "CPR") m_rUnit.SetPressureOffset(number, time);
        else m_rUnit.SetTemperatureOffset(number, time);
    } else if (command == "CPS") {
        if (n != 2 || !NSimText::ParseFloat(a[0], value) || !NSimText::ParseLong(a[1], time)) return false;
        m_rUnit.SetPressureScale(value, time);
    } else if (command == "SCD") {
        // Parsed into a local record first, so a faulty list leaves the stored calibration as it
        // was.
        SSimCalibration calibration;
        if (!NSimText::ParseCalibration(arguments, calibration)) return false;
        m_rUnit.SetCalibration(calibration);
    } else if (command == "RST" || command == "EXE") {
        if (n != 0) return false;
        // The mode is not changed here; the request is left in the output for the caller to carry
        // out.
        out.m_eNext = command == "RST" ? SSimWireOutput::ENext::eBootLoader : SSimWireOutput::ENext::eApplication;
    } else if (command == "DWN") {
        if (n != 0) return false;
        // Pass-through starts at once, so the very next character from upstream already goes
        // straight to the unit behind.
        ResetUnit(ESimMode::ePassThrough);
    } else {
        return false;
    }
    return true;
}
