// The whole program with two simulated units, the second with a supply too low to fill its
// cell: an analysis started at the front panel fails its first fill, and the PC reads the fill
// failure from that unit's script log (channel 5) while the message shows; once the operation
// has ended the log holds no message.
#include "frame/virtualconsole.h"
#include "platform/host/sandbox.h"
#include "sim/sim_pc.h"
#include "sim/sim_pc_scripts.h"
#include "support/instrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using namespace NSimScripts;
using Clock = std::chrono::steady_clock;

// The program and the units run this many seconds per real second: the failed fill's time
// limit passes in a few minutes; the paced chain of two units keeps up with it.
constexpr const char* cszScale = "2";

// The panel's three lower rows, one string; every picture seen is kept for the report.
std::string Rows(CInstrument& instrument, std::vector<std::string>& seen)
{
    instrument.Pump();
    const SSimPicture& picture = instrument.Picture();
    const std::string rows = picture.Row(0) + "|" + picture.Row(1) + "|" + picture.Row(2) + "|" + picture.Row(3);
    if (seen.empty() || seen.back() != rows) seen.push_back(rows);
    return rows;
}

// Waits until the label row starts with the label and the rows below hold the text.
bool AwaitScreen(CInstrument& instrument, const std::string& label, const std::string& text,
                 std::vector<std::string>& seen, int seconds)
{
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        const std::string rows = Rows(instrument, seen);
        if (rows.rfind(label, 0) == 0 && rows.find(text, label.size()) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The log's front-end messages (kind 7) of a slot, read by a PC that connects for it.
std::optional<std::vector<SLogRecord>> Messages(CInstrument& instrument, unsigned slot)
{
    const int port = NPlatform::Host::ServerPort(instrument.Root(), SOCK_STREAM, 1040);
    CSimPC pc;
    if (port <= 0 || !pc.Connect(port) || !pc.Reset()) return std::nullopt;
    const std::optional<std::vector<SLogRecord>> records = CScriptClient(pc).Log(slot, 0, 5000);
    if (!records) return std::nullopt;
    std::vector<SLogRecord> messages;
    for (const SLogRecord& r : *records)
        if (r.m_uiKind == 7) messages.push_back(r);
    return messages;
}

}  // namespace

TEST(ScriptsFillFailureTest, TheFillFailureIsInTheUnitsLogWhileItShowsAndGoneOnceTheRunEnds)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // This process keeps real time; the simulator and the program take the scale from their
    // environment.
    (void)NPlatform::Host::TimeScale();
    ::setenv("QUORVEL_TIME_SCALE", cszScale, 1);
    CInstrument instrument(2, true, false, {"--time-scale", cszScale, "--fault", "2:supply-low"});
    const double started = instrument.Start();
    ::unsetenv("QUORVEL_TIME_SCALE");
    ASSERT_GT(started, 0.0);
    std::vector<std::string> seen;
    const auto report = [&] {
        for (const std::string& rows : seen) std::printf("  %s\n", rows.c_str());
    };
    ASSERT_TRUE(AwaitScreen(instrument, "Unit1 SN1001", "Reload", seen, 120));
    ASSERT_TRUE(instrument.Type("\t2"));
    ASSERT_TRUE(AwaitScreen(instrument, "Unit2 SN1002", "Reload", seen, 60));
    ASSERT_TRUE(instrument.Type(std::string(1, static_cast<char>(eKeyAnalyze))));
    ASSERT_TRUE(AwaitScreen(instrument, "Unit2 SN1002", "[ENTER] to start.", seen, 30));
    ASSERT_TRUE(instrument.Type("\r"));
    // The first purge fill reaches only the low supply and fails after its time limit.
    ASSERT_TRUE(AwaitScreen(instrument, "Unit2 SN1002", "Fill failure", seen, 400)) << (report(), "");

    // The message shows for a few seconds, or until a key: unit 2's process is held while
    // it shows (main, the user interface and the chain come first, then the units' processes).
    const pid_t unit2 = instrument.Nine().at(4);
    ASSERT_EQ(::kill(unit2, SIGSTOP), 0);
    // Drawn again from the unit's screen after the hold: the message still shows.
    ASSERT_TRUE(instrument.Type("\t1"));
    ASSERT_TRUE(AwaitScreen(instrument, "Unit1 SN1001", "Reload", seen, 30)) << (report(), "");
    ASSERT_TRUE(instrument.Type("\t2"));
    EXPECT_TRUE(AwaitScreen(instrument, "Unit2 SN1002", "ANLSERR:Fill failure", seen, 30)) << (report(), "");

    // A PC connects only now: while one is connected the panel takes no keys.
    const auto shown = Messages(instrument, 1);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->front().m_uiCode, 1u);
    EXPECT_TRUE(shown->front().m_aulValues.empty());
    const auto unit1 = Messages(instrument, 0);
    ASSERT_TRUE(unit1);
    EXPECT_TRUE(unit1->empty()) << "unit 1's log";

    // Let go, the unit ends the run: the closing vent, then its idle screen, drawn once the
    // messages are cleared. The PC gone, the panel shows unit 1 again first.
    ASSERT_EQ(::kill(unit2, SIGCONT), 0);
    ASSERT_TRUE(AwaitScreen(instrument, "Unit1 SN1001", "Reload", seen, 30)) << (report(), "");
    ASSERT_TRUE(instrument.Type("\t2"));
    ASSERT_TRUE(AwaitScreen(instrument, "Unit2 SN1002", "Reload", seen, 120)) << (report(), "");
    const auto ended = Messages(instrument, 1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->empty()) << ended->size() << " messages left";
}
