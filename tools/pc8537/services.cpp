// The commands of the configuration, manual and operation services: each connects, asks, and
// prints one "name value" line per field of the reply (per unit, "unit.N." before the name).
#include "commands.h"

#include "sim/sim_pc_services.h"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

// Turns the words of each service command into requests on a CSimPCServices object and prints what
// comes back. A command first checks its word count, slot and numbers, returning 2 if they do not
// fit, and then gives WithServices a lambda that runs between connecting and finishing. A request
// with a reply yields an empty optional when none came, reported through NoAnswer; one without a
// reply yields false, reported through NotSent. The table at the end ties the names to the
// functions, some of which are templates with one instance for each request, and main.cpp runs
// them from there.
constexpr int ciAnswerMs = 5000;

// Decimal only, and the whole word must be used up. The test for empty text is needed because
// strtol then returns 0 with end at the closing zero, just as after a complete number. The type of
// the caller's variable picks this overload or the next.
bool Integer(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

// A 32-bit word from the command line, on a board whose long is 32 bits too.
bool Integer(const std::string& text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

// Like Integer: the whole word must be a number, and an empty one is refused. The value is written
// even when the result is false, so it counts only on true.
bool Real(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// SLOT, the first word of every service command but the reports of all units.
bool SlotOf(const std::vector<std::string>& words, int& slot)
{
    long value = 0;
    // Looks at the first word alone, so callers with a word before SLOT pass a copy of the list
    // that starts one later. The range is checked on the long, before it is narrowed to int.
    if (words.empty() || !Integer(words[0], value) || value < 0 || value > 5) return false;
    slot = static_cast<int>(value);
    return true;
}

// Runs the request on a connection; a connection that fails has said so.
template <class F>
int WithServices(const SPCOptions& options, F request)
{
    CSimPC pc;
    if (!ConnectAndReset(options, pc)) return 1;
    CSimPCServices services(pc, ciAnswerMs);
    // The lambda runs to its end before this function returns, so it may capture the command's
    // local variables by reference. Finish follows whether the request succeeded or not, and the
    // request's status becomes the exit status.
    const int status = request(services);
    pc.Finish();
    return status;
}

int NoAnswer() { return Fail("no answer in 5 s"); }
int NotSent() { return Fail("the request could not be sent"); }

void PrintCalibration(const CSimPCServices::SCalibration& c)
{
    // Names and order come from Fields, so the commands that show a calibration all print the same
    // lines.
    for (const auto& [name, value] : c.Fields()) std::cout << name << " " << value << "\n";
}

int Config(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (!words.empty()) return 2;
    return WithServices(options, [](CSimPCServices& s) {
        const auto config = s.Config();
        if (!config) return NoAnswer();
        std::cout << "done " << config->m_fDone << "\nunits " << config->m_asUnits.size() << "\n";
        // Units are numbered from 0 in the order of the reply, and each line repeats the prefix:
        // the second unit's serial is printed as "unit.1.serial".
        for (std::size_t i = 0; i < config->m_asUnits.size(); ++i) {
            const auto& u = config->m_asUnits[i];
            const std::string unit = "unit." + std::to_string(i) + ".";
            std::cout << unit << "serial " << u.m_szSerial << "\n" << unit << "version " << u.m_szVersion << "\n"
                      << unit << "chamber_volume " << u.m_uiChamberVolume << "\n" << unit << "temperature_control "
                      << u.m_fTemperatureControl << "\n" << unit << "reverse_plumbed " << u.m_fReversePlumbed << "\n"
                      << unit << "high_pressure " << u.m_fHighPressure << "\n";
        }
        return 0;
    });
}

int Status(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (!words.empty()) return 2;
    return WithServices(options, [](CSimPCServices& s) {
        const auto status = s.Status();
        if (!status) return NoAnswer();
        std::cout << "units " << status->size() << "\n";
        // The order is that of the valve numbers in the help of the valve command: 0 fill, 1
        // expansion, 2 vent, 3 bypass. The loop below indexes both this list and the reply with
        // the same number, so the two must stay in step.
        const char* const valves[] = {"fill", "expansion", "vent", "bypass"};
        for (std::size_t i = 0; i < status->size(); ++i) {
            const auto& u = (*status)[i];
            const std::string unit = "unit." + std::to_string(i) + ".";
            for (int v = 0; v < 4; ++v) std::cout << unit << valves[v] << " " << (u.m_afValveOpen[v] ? "open" : "closed") << "\n";
            std::cout << unit << "busy_led " << u.m_uiBusyLED << "\n" << unit << "pressure " << u.m_flPressure << "\n"
                      << unit << "temperature " << u.m_flTemperature << "\n" << unit << "question " << u.m_szQuestion
                      << "\n" << unit << "question_pending " << u.m_fQuestionPending << "\n";
        }
        return 0;
    });
}

int Valve(const SPCOptions& options, const std::vector<std::string>& words)
{
    long valve = 0;
    int slot = 0;
    // The count is tested first; only then is it certain that begin() + 1 and words[2] exist.
    if (words.size() != 3 || (words[0] != "open" && words[0] != "close") ||
        !SlotOf({words.begin() + 1, words.end()}, slot) || !Integer(words[2], valve))
        return 2;
    const bool open = words[0] == "open";
    return WithServices(options, [&](CSimPCServices& s) {
        const bool sent = open ? s.OpenValve(slot, static_cast<int>(valve)) : s.CloseValve(slot, static_cast<int>(valve));
        return sent ? 0 : NotSent();
    });
}

// A command of one slot and no reply.
template <bool (CSimPCServices::*Request)(int)>
int SlotCommand(const SPCOptions& options, const std::vector<std::string>& words)
{
    // The request is a template argument, not a parameter, because the command table holds plain
    // functions that take just the options and the words. Each instance is such a function with
    // its request built in.
    int slot = 0;
    if (words.size() != 1 || !SlotOf(words, slot)) return 2;
    return WithServices(options, [&](CSimPCServices& s) { return (s.*Request)(slot) ? 0 : NotSent(); });
}

int Led(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.size() != 2 || !SlotOf({words.begin() + 1, words.end()}, slot)) return 2;
    // Maps the words to the numbers sent, 0, 1 and 2; any other word becomes -1 and is refused
    // before connecting.
    const int state = words[0] == "off" ? 0 : words[0] == "on" ? 1 : words[0] == "blink" ? 2 : -1;
    if (state < 0) return 2;
    return WithServices(options, [&](CSimPCServices& s) { return s.SetBusyLED(slot, state) ? 0 : NotSent(); });
}

int Answer(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.size() != 2 || (words[0] != "yes" && words[0] != "no") || !SlotOf({words.begin() + 1, words.end()}, slot))
        return 2;
    // The first word is already known to be yes or no, so a single comparison is enough to choose
    // the answer.
    return WithServices(options, [&](CSimPCServices& s) { return s.Answer(slot, words[0] == "yes") ? 0 : NotSent(); });
}

int State(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (!words.empty()) return 2;
    return WithServices(options, [](CSimPCServices& s) {
        const auto state = s.State();
        if (!state) return NoAnswer();
        std::cout << "units " << state->size() << "\n";
        for (std::size_t i = 0; i < state->size(); ++i) {
            const auto& u = (*state)[i];
            for (int w = 0; w < CSimPCServices::SUnitState::ciWords; ++w) {
                std::cout << "unit." << i << "." << CSimPCServices::SUnitState::acszNames[w] << " ";
                // A unit's state is a row of 32-bit words, and IsFloat tells which of them hold a
                // float. The others are printed as signed numbers, so 0xFFFFFFFF appears as -1.
                if (CSimPCServices::SUnitState::IsFloat(w)) std::cout << u.Float(w) << "\n";
                else std::cout << static_cast<std::int32_t>(u.m_aulWords[w]) << "\n";
            }
        }
        return 0;
    });
}

int Log(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    long first = 0;
    // The first record number must fit 16 bits, 0 to 65535, and is checked as a long before it is
    // narrowed.
    if (words.size() != 2 || !SlotOf(words, slot) || !Integer(words[1], first) || first < 0 || first > 65535) return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        const auto log = s.Log(slot, static_cast<unsigned>(first));
        if (!log) return NoAnswer();
        // The records are not taken apart: their bytes are printed in hex, two digits each, so
        // "bytes 3" goes with six digits.
        std::cout << "bytes " << log->size() << "\nrecords " << Hex(*log) << "\n";
        return 0;
    });
}

int Calibration(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.size() != 1 || !SlotOf(words, slot)) return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        const auto c = s.Calibration(slot);
        if (!c) return NoAnswer();
        PrintCalibration(*c);
        return 0;
    });
}

int SetCalibration(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.empty() || !SlotOf(words, slot)) return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        // The calibration is read first and then changed, because it is written back as a whole;
        // fields not named on the command line keep the values just read.
        std::optional<CSimPCServices::SCalibration> c = s.Calibration(slot);
        if (!c) return NoAnswer();
        // Every word must be accepted before anything is written. If the second of three is wrong,
        // the command ends here and the instrument keeps its calibration, although the first
        // change was already made in the local copy.
        for (std::size_t i = 1; i < words.size(); ++i)
            if (!c->Set(words[i])) return Fail("no calibration field or value in " + words[i]);
        if (!s.SetCalibration(slot, *c)) return NotSent();
        // Shows the copy that was sent; it is not read again from the instrument.
        PrintCalibration(*c);
        return 0;
    });
}

// temperature SLOT C, pressure SLOT PSIG: answered with the calibration as it then stands.
template <std::optional<CSimPCServices::SCalibration> (CSimPCServices::*Request)(int, float)>
int Calibrate(const SPCOptions& options, const std::vector<std::string>& words)
{
    // One body serves both requests, which differ only in the member function named as the
    // template argument. The value is read as a double and narrowed to the float the request
    // takes.
    int slot = 0;
    double value = 0;
    if (words.size() != 2 || !SlotOf(words, slot) || !Real(words[1], value)) return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        const auto c = (s.*Request)(slot, static_cast<float>(value));
        if (!c) return NoAnswer();
        PrintCalibration(*c);
        return 0;
    });
}

int ResetPressure(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.size() != 1 || !SlotOf(words, slot)) return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        // The reply carries the calibration after the reset, so it is printed without a second
        // request.
        const auto c = s.ResetPressure(slot);
        if (!c) return NoAnswer();
        PrintCalibration(*c);
        return 0;
    });
}

// start|zero-volume|scale SLOT [--insert N] [--reference CM3] [FIELD=VALUE...]
enum EStart { eAnalysis, eZeroVolume, eScale };
// Collects the words into a start record and sends it as one of three requests. All words are read
// before connecting, so a wrong field ends the command without a connection.
template <EStart Kind>
int Start(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.empty() || !SlotOf(words, slot)) return 2;
    // The record begins with a full set of values, so the command line needs to name only the
    // fields that differ.
    CSimPCServices::CStartRecord record = CSimPCServices::CStartRecord::Sound();
    long insert = 0;
    // Used by the scale request alone; it stays at 1.0 unless --reference is given.
    double reference = 1.0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // The extra step of i passes over the option's value. If the value is missing or not a
        // number, the option falls through to the last branch and is tried as a field word.
        if (words[i] == "--insert" && i + 1 < words.size() && Integer(words[i + 1], insert)) ++i;
        else if (words[i] == "--reference" && i + 1 < words.size() && Real(words[i + 1], reference)) ++i;
        else if (!record.Set(words[i])) return Fail("no start-record field or value in " + words[i]);
    }
    // Written after the loop, so the value from --insert, or 0 without it, is the one that stands,
    // whatever the order of the words.
    record.Set("ucInsert", static_cast<double>(insert));
    return WithServices(options, [&](CSimPCServices& s) {
        bool sent = false;
        // Kind is fixed for each instance, so one of the three requests is ever made. The analysis
        // takes the insert from the record alone, while the two calibration runs also get it as an
        // argument.
        if (Kind == eAnalysis) sent = s.StartAnalysis(slot, record);
        else if (Kind == eZeroVolume) sent = s.ZeroVolume(slot, record, static_cast<int>(insert));
        else sent = s.VolumeScale(slot, record, static_cast<float>(reference), static_cast<int>(insert));
        return sent ? 0 : NotSent();
    });
}

template <CSimPCServices::ERunData Kind>
int RunData(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    if (words.size() != 1 || !SlotOf(words, slot)) return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        // Kind selects which stored run is asked for; the reply has the same shape for all four,
        // so one function prints them.
        const auto data = s.RunData(slot, Kind);
        if (!data) return NoAnswer();
        std::cout << "points " << data->m_aflP1.size() << "\n";
        // The length of the p1 list governs the loop, and the other four lists are read with the
        // same index, so they must be at least as long.
        for (std::size_t i = 0; i < data->m_aflP1.size(); ++i)
            std::cout << "point." << i << ".p1 " << data->m_aflP1[i] << "\npoint." << i << ".p2 " << data->m_aflP2[i]
                      << "\npoint." << i << ".temperature " << data->m_aflTemperature[i] << "\npoint." << i
                      << ".seconds " << data->m_aulSeconds[i] << "\npoint." << i << ".excluded "
                      << static_cast<int>(data->m_aucExcluded[i]) << "\n";
        return 0;
    });
}

int Curve(const SPCOptions& options, const std::vector<std::string>& words)
{
    int slot = 0;
    // Wide enough on every platform for the limit below, 4294967295, which a 32-bit long could not
    // hold. A larger number is refused and not cut down to 32 bits.
    long long cycle = 0;
    if (words.size() != 3 || !SlotOf(words, slot) || (words[1] != "p1" && words[1] != "p2") ||
        !Integer(words[2], cycle) || cycle < 0 || cycle > 0xFFFFFFFFLL)
        return 2;
    return WithServices(options, [&](CSimPCServices& s) {
        // By now the word is either p1 or p2, so whatever is not p2 is sent as 1.
        const auto curve = s.Curve(slot, words[1] == "p2" ? 2 : 1, static_cast<std::uint32_t>(cycle));
        if (!curve) return NoAnswer();
        std::cout << "cycle " << curve->m_ulCycle << "\nseconds " << curve->m_ulSeconds << "\nwhich " << curve->m_ulWhich
                  << "\nreadings " << curve->m_aflValues.size() << "\n";
        for (std::size_t i = 0; i < curve->m_aflValues.size(); ++i)
            std::cout << "reading." << i << " " << curve->m_aflValues[i] << "\n";
        return 0;
    });
}

}  // namespace

// The rows are listed in the usage text in this order. The second text names the words for the
// user only; the checks are in the functions, so a change to a command's words has to be made in
// both places.
const SPCCommand g_asServiceCommands[] = {
    {"config", "", "the attached units and their configuration", Config},
    {"status", "", "valves, busy LED, readings and question of each unit", Status},
    {"valve", "open|close SLOT V", "opens or closes valve V (0 fill, 1 expansion, 2 vent, 3 bypass)", Valve},
    {"close-all", "SLOT", "closes every valve of the unit", SlotCommand<&CSimPCServices::CloseAllValves>},
    {"led", "off|on|blink SLOT", "sets the unit's busy LED", Led},
    {"answer", "yes|no SLOT", "answers the unit's question", Answer},
    {"state", "", "the operation state of each unit", State},
    {"log", "SLOT FIRST", "the unit's log records from number FIRST on (and clears its messages)", Log},
    {"calibration", "SLOT", "the unit's calibration", Calibration},
    {"set-calibration", "SLOT FIELD=VALUE...", "changes fields of the calibration read and writes it back", SetCalibration},
    {"temperature", "SLOT C", "calibrates the temperature offset", Calibrate<&CSimPCServices::CalibrateTemperature>},
    {"pressure", "SLOT PSIG", "calibrates the pressure scale", Calibrate<&CSimPCServices::CalibratePressure>},
    {"reset-pressure", "SLOT", "resets the pressure calibration", ResetPressure},
    {"zero", "SLOT", "zeroes the pressure transducer", SlotCommand<&CSimPCServices::ZeroPressure>},
    {"start", "SLOT [FIELD=VALUE...]", "starts an analysis (the rest from the sound record)", Start<eAnalysis>},
    {"zero-volume", "SLOT [--insert N] [FIELD=VALUE...]", "starts an empty-chamber calibration run", Start<eZeroVolume>},
    {"scale", "SLOT [--insert N] [--reference CM3] [FIELD=VALUE...]", "starts a standard calibration run", Start<eScale>},
    {"continue", "SLOT", "answers the unit's prompt (ENTER)", SlotCommand<&CSimPCServices::Continue>},
    {"cancel", "SLOT", "cancels the running operation", SlotCommand<&CSimPCServices::Cancel>},
    {"done", "SLOT", "the ended operation is seen: the unit reads idle", SlotCommand<&CSimPCServices::Done>},
    {"data", "SLOT", "the running or last run's points", RunData<CSimPCServices::eAnalysisRun>},
    {"repeat", "SLOT", "the repeat run's points", RunData<CSimPCServices::eRepeatRun>},
    {"empty-run", "SLOT", "the last empty-chamber run's points", RunData<CSimPCServices::eEmptyChamberRun>},
    {"standard-run", "SLOT", "the last standard run's points", RunData<CSimPCServices::eStandardRun>},
    {"curve", "SLOT p1|p2 CYCLE", "the equilibration readings of a cycle", Curve},
};
// Counted from the array itself, so AllCommands in main.cpp takes in a new row without a number to
// keep up to date.
const std::size_t g_uiServiceCommands = sizeof g_asServiceCommands / sizeof g_asServiceCommands[0];
