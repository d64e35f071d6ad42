/*
 * Turns command-line words into an SSimCommandLine, then makes unit configurations from it and
 * puts its faults on a built chain. ParseSimCommandLine walks the words once and hands a --fault
 * value to ParseFaultOption, which splits it for ParseFault; a refusal at any depth fills error
 * and comes back as false. Units are numbered from 1 in the text and from 0 in the arrays. Units()
 * gives the configurations, and ApplySimFaults is for afterwards, when the chain exists, because
 * it changes the memory its units hold.
 */
#include "sim/sim_options.h"

#include "sim/sim_chain.h"
#include "sim/sim_text.h"
#include "sim/sim_unit.h"

#include <cctype>
#include <string_view>

namespace {

// The text is read as a float and widened, so value carries float precision only: 0.1 arrives as
// about 0.1000000015. On a bad text value is left as it was.
bool ParseNumber(std::string_view text, double& value)
{
    float f = 0;
    if (!NSimText::ParseFloat(text, f)) return false;
    value = f;
    return true;
}

// A text the unit sends in its replies: no blank and none of the wire's separators.
bool IsWireText(std::string_view text)
{
    if (text.empty() || text.size() > 8) return false;
    for (char c : text) {
        // The range keeps '!' to '~', which also drops control characters and bytes above 127,
        // whether char is signed or not.
        if (c <= ' ' || c > '~' || c == ';' || c == ',') return false;
    }
    return true;
}

bool IsSerial(std::string_view text)
{
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        // The cast matters: isalnum is undefined for a negative char, which a byte above 127 is
        // where char is signed.
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The position in names is the index into m_afValveStuck, so the order here must follow that
// array's valve order. An unknown name gives -1, which the caller must test before indexing.
int ValveIndex(std::string_view name)
{
    constexpr const char* names[] = {"fill", "expansion", "vent", "bypass"};
    for (int i = 0; i < 4; ++i) {
        if (name == names[i]) return i;
    }
    return -1;
}

// Pairs the text of a boot loader fault with its enumerator. ParseFault searches the table, so a
// new fault without a value needs just a row here, while one with a value also needs a branch
// there.
struct SBootFaultName {
    const char* m_pszName;
    ESimBootFault m_eFault;
};
constexpr SBootFaultName casBootFaults[] = {
    {"no-banner", ESimBootFault::eNoBanner},         {"echo", ESimBootFault::eEcho},
    {"register-write", ESimBootFault::eRegisterWrite}, {"register-read", ESimBootFault::eRegisterRead},
    {"page-erase", ESimBootFault::ePageErase},       {"mass-erase", ESimBootFault::eMassErase},
    {"record", ESimBootFault::eRecord},              {"no-final-t", ESimBootFault::eNoFinalT},
};

// One fault of one unit: KIND or KIND=VALUE.
bool ParseFault(std::string_view kind, const std::string_view* value, int unit, SSimCommandLine& line,
                std::string& error)
{
    // The unit is already an index from 0 and within the array; ParseFaultOption has checked it.
    SSimFaults& faults = line.m_asFaults[unit];
    long number = 0;
    double real = 0;
    // none and needs return true when parsing may go on; otherwise they have set error and the
    // caller just returns false. A null value means there was no '=' at all.
    const auto none = [&] {
        if (value) error = "fault " + std::string(kind) + " takes no value";
        return value == nullptr;
    };
    const auto needs = [&](const char* what) {
        if (!value) error = "fault " + std::string(kind) + " needs =" + what;
        return value != nullptr;
    };
    // Reads *value, so it may be called only where a value is known to be present. It returns
    // false so that callers can write return bad().
    const auto bad = [&] {
        error = "bad value for fault " + std::string(kind) + ": " + std::string(*value);
        return false;
    };
    // The assignment is meant: it runs only when none() holds, and its result, true, becomes the
    // return value. With silent=1 the flag stays untouched and error is set.
    if (kind == "silent") return none() && (faults.m_fSilent = true);
    if (kind == "garbled") return none() && (faults.m_fGarbled = true);
    if (kind == "wrong-address") return none() && (faults.m_fWrongAddress = true);
    if (kind == "no-ack") {
        if (!none()) return false;
        // Only the first unit sits on the interconnect line.
        if (unit != 0) {
            error = "fault no-ack: only unit 1 acknowledges on the interconnect";
            return false;
        }
        return faults.m_fNoInterconnectAck = true;
    }
    if (kind == "delay") {
        if (!needs("MS")) return false;
        // The range is checked while the number is still a long, so the cast to unsigned below
        // can't wrap a negative one.
        if (!NSimText::ParseLong(*value, number) || number < 0 || number > 60000) return bad();
        faults.m_uiReplyDelayMs = static_cast<unsigned>(number);
        return true;
    }
    if (kind == "leak") {
        if (!needs("FRACTION")) return false;
        if (!ParseNumber(*value, real) || real < 0 || real > 1) return bad();
        faults.m_dLeakPerMinute = real;
        return true;
    }
    // The one kind whose value is optional: plain supply-low sets the flag and leaves the pressure
    // in m_dLowSupplyPsig as it was, and supply-low=40 sets both.
    if (kind == "supply-low") {
        if (value && (!ParseNumber(*value, real) || real < 0 || real > 200)) return bad();
        faults.m_fSupplyLow = true;
        if (value) faults.m_dLowSupplyPsig = real;
        return true;
    }
    if (kind == "stuck") {
        if (!needs("fill|expansion|vent|bypass")) return false;
        const int valve = ValveIndex(*value);
        if (valve < 0) return bad();
        // Each valve has its own flag, so repeated stuck faults add up: 1:stuck=fill and
        // 1:stuck=vent leave both valves of unit 1 stuck.
        faults.m_afValveStuck[valve] = true;
        return true;
    }
    // Both kinds share one check, because both texts travel in replies; the kind then picks the
    // array to store into.
    if (kind == "model" || kind == "version") {
        if (!needs("TEXT")) return false;
        if (!IsWireText(*value)) return bad();
        (kind == "model" ? line.m_aszModel : line.m_aszVersion)[unit] = std::string(*value);
        return true;
    }
    if (kind == "no-app") return none() && (line.m_afNoApplication[unit] = true);
    // The kinds handled above have returned by now, so what is left is a boot loader fault or
    // unknown. Only two rows take a value, and every other one must come without.
    for (const SBootFaultName& boot : casBootFaults) {
        if (kind != boot.m_pszName) continue;
        if (boot.m_eFault == ESimBootFault::ePageErase) {
            unsigned address = 0;
            if (!needs("ADDRESS (hexadecimal)")) return false;
            if (!NSimText::ParseHex(*value, address) || address > 0xFFFF) return bad();
            faults.m_uiBootFaultPage = address;
        } else if (boot.m_eFault == ESimBootFault::eRecord) {
            if (!needs("N")) return false;
            if (!NSimText::ParseLong(*value, number) || number < 0) return bad();
            faults.m_uiBootFaultRecord = static_cast<unsigned>(number);
        } else if (!none()) {
            return false;
        }
        // A unit holds one boot fault, so the last one given wins: 1:echo after 1:record=3 leaves
        // the echo fault, with the record number 3 still stored beside it. It is set last, after
        // the value has passed its checks.
        faults.m_eBootFault = boot.m_eFault;
        return true;
    }
    error = "unknown fault " + std::string(kind);
    return false;
}

// UNIT:KIND[=VALUE], UNIT 1 to 6.
bool ParseFaultOption(std::string_view text, SSimCommandLine& line, int& unit, std::string& error)
{
    // Splits at the first colon and then at the first '=' after it. For 2:stuck=vent the number is
    // 2, unit becomes 1, the kind is stuck and the value vent.
    const std::size_t colon = text.find(':');
    long number = 0;
    if (colon == std::string_view::npos || !NSimText::ParseLong(text.substr(0, colon), number) || number < 1 ||
        number > SSimCommandLine::ciMaxUnits) {
        error = "--fault wants UNIT:KIND[=VALUE] with UNIT 1 to 6: " + std::string(text);
        return false;
    }
    unit = static_cast<int>(number) - 1;
    const std::string_view fault = text.substr(colon + 1);
    const std::size_t eq = fault.find('=');
    // No '=' passes a null pointer, while delay= passes a pointer to an empty text. ParseFault
    // tells the two apart: the first lacks a value, the second has one to be judged.
    if (eq == std::string_view::npos) return ParseFault(fault, nullptr, unit, line, error);
    const std::string_view value = fault.substr(eq + 1);
    return ParseFault(fault.substr(0, eq), &value, unit, line, error);
}

}  // namespace

std::vector<SSimUnitConfig> SSimCommandLine::Units() const
{
    std::vector<SSimUnitConfig> configs;
    for (int i = 0; i < m_iUnits; ++i) {
        // Serials given on the line fill the first slots and the rest are numbered by position:
        // with --serials A1,B2 and three units, the third gets 1003. Serials beyond the number of
        // units are not used here.
        const std::string serial =
            i < static_cast<int>(m_aszSerials.size()) ? m_aszSerials[static_cast<std::size_t>(i)] : std::to_string(1001 + i);
        SSimUnitConfig config = SimUnitConfig(static_cast<int>(m_lChamber), serial, m_fHighPressure);
        config.m_sGas.m_dSampleVolume = m_dSample;
        // At -1 the direction chosen by SimUnitConfig stays; only --normal or --reverse overrides
        // it.
        if (m_iPlumbing >= 0) config.m_sGas.m_fReversePlumbed = m_iPlumbing == 1;
        configs.push_back(config);
    }
    return configs;
}

bool ParseSimCommandLine(const std::vector<std::string>& args, SSimCommandLine& line, std::string& error)
{
    // With no fault this stays -1, which is below every unit count, so the check after the loop
    // passes.
    int highestFaultUnit = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
        // Must be called before next is read, as next is null on the last argument. bad relies on
        // the same order.
        const auto value = [&](const char* what) {
            if (!next) error = arg + " needs " + what;
            return next != nullptr;
        };
        const auto bad = [&] {
            error = "bad value for " + arg + ": " + *next;
            return false;
        };
        long number = 0;
        if (arg == "--root") {
            if (!value("DIR")) return false;
            if (next->empty()) return bad();
            line.m_szRoot = *next;
            // Steps over the value just used, or the loop would take it for an option. Every
            // option with a value does this.
            ++i;
        } else if (arg == "--units") {
            if (!value("N")) return false;
            if (!NSimText::ParseLong(*next, number) || number < 1 || number > SSimCommandLine::ciMaxUnits) return bad();
            line.m_iUnits = static_cast<int>(number);
            ++i;
        } else if (arg == "--chamber") {
            if (!value("CM3")) return false;
            // The number goes straight into line before its range is checked, so after a false
            // return line may hold refused or partial settings.
            if (!NSimText::ParseLong(*next, line.m_lChamber) || line.m_lChamber <= 0 || line.m_lChamber > 9999)
                return bad();
            ++i;
        } else if (arg == "--serials") {
            if (!value("S1,S2,...")) return false;
            // A second --serials replaces the first list rather than adding to it.
            line.m_aszSerials.clear();
            for (std::string_view serial : NSimText::Split(*next, ',')) {
                if (!IsSerial(serial)) return bad();
                line.m_aszSerials.emplace_back(serial);
            }
            ++i;
        } else if (arg == "--sample") {
            if (!value("CM3")) return false;
            if (!ParseNumber(*next, line.m_dSample) || line.m_dSample < 0) return bad();
            ++i;
        } else if (arg == "--time-scale") {
            if (!value("X")) return false;
            if (!ParseNumber(*next, line.m_sOptions.m_dTimeScale) || line.m_sOptions.m_dTimeScale <= 0) return bad();
            ++i;
        } else if (arg == "--fault") {
            if (!value("UNIT:KIND[=VALUE]")) return false;
            int unit = 0;
            if (!ParseFaultOption(*next, line, unit, error)) return false;
            if (unit > highestFaultUnit) highestFaultUnit = unit;
            ++i;
        } else if (arg == "--high-pressure") {
            line.m_fHighPressure = true;
        } else if (arg == "--reverse" || arg == "--normal") {
            // Both options write the same field, so the last one on the line decides.
            line.m_iPlumbing = arg == "--reverse" ? 1 : 0;
        } else if (arg == "--pace") {
            line.m_sOptions.m_fPacing = true;
        } else if (arg == "--noise") {
            line.m_sOptions.m_fNoise = true;
        } else if (arg == "--trace") {
            line.m_fTrace = true;
        } else if (arg == "--check") {
            line.m_fCheckOnly = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Checked at the end: --units may come after the faults.
    if (highestFaultUnit >= line.m_iUnits) {
        // With --units 2 and a fault for unit 3 the highest index is 2, not below 2, and the text
        // says unit 3 of 2.
        error = "--fault for unit " + std::to_string(highestFaultUnit + 1) + " of " + std::to_string(line.m_iUnits);
        return false;
    }
    return true;
}

void ApplySimFaults(const SSimCommandLine& line, CSimChain& chain)
{
    // Bounded by both the chain and the fault arrays, since the chain's length is not tied to
    // m_iUnits here.
    for (int i = 0; i < chain.UnitCount() && i < SSimCommandLine::ciMaxUnits; ++i) {
        CSimUnit& unit = chain.Unit(i);
        unit.SetFaults(line.m_asFaults[i]);
        // The changes are made on a copy, which is compared with the unit's memory at the end, so
        // SetMemory is called only when something differs.
        SSimNonVolatile memory = unit.Memory();
        if (!line.m_aszModel[i].empty()) memory.m_szModel = line.m_aszModel[i];
        if (!line.m_aszVersion[i].empty()) memory.m_szVersion = line.m_aszVersion[i];
        // The option can only take the application away; without it the flag keeps what the memory
        // held.
        if (line.m_afNoApplication[i]) memory.m_fApplicationLoaded = false;
        // A serial given on the line is another unit put in the slot.
        if (i < static_cast<int>(line.m_aszSerials.size()))
            memory.m_szSerialNumber = line.m_aszSerials[static_cast<std::size_t>(i)].substr(0, 4);
        if (!(memory == unit.Memory())) unit.SetMemory(memory);
    }
}

// The literals join into one constant string, so the caller has nothing to free. A new option or
// fault kind must be added here by hand.
const char* SimUsage()
{
    return "  --root DIR          sandbox root (default $QUORVEL_SANDBOX, else /tmp/quorvel-8537)\n"
           "  --units N           units on the chain, 1 to 6\n"
           "  --chamber CM3       nominal cell volume of every unit (default 10)\n"
           "  --high-pressure     units of the high-pressure range\n"
           "  --serials S1,...    serial numbers in chain order (default 1001, 1002, ...)\n"
           "  --sample CM3        sample volume in every cell (default 0)\n"
           "  --normal|--reverse  plumbing direction of every unit (default: the chamber's)\n"
           "  --pace              every byte takes its 19200-baud line time\n"
           "  --noise             conversion noise and temperature drift\n"
           "  --time-scale X      simulated seconds per real second (default: $QUORVEL_TIME_SCALE, else 1)\n"
           "  --trace             every byte on the line, both ways, to standard output\n"
           "  --check             check the options, start nothing\n"
           "  --fault UNIT:KIND[=VALUE]  (repeatable) a fault of unit UNIT (1 to 6), KIND one of:\n"
           "      silent  garbled  wrong-address  no-ack (unit 1)  delay=MS  leak=FRACTION/min\n"
           "      supply-low[=PSIG]  stuck=fill|expansion|vent|bypass\n"
           "      boot loader: no-banner echo register-write register-read page-erase=HEXADDR\n"
           "                   mass-erase record=N no-final-t\n"
           "      memory: model=TEXT version=TEXT no-app (kept in the unit's memory file)\n";
}
