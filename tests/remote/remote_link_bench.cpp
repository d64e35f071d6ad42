// Figures of the remote link: the start-up query's round trip through a forked user-interface
// process against the bare round trip of the same frames through a plain echo, and an idle
// pass of the user-interface loop with a PC connected against one without, with the frames an
// idle PC gets over 600 passes of 10 ms.

#include "frame/bootctrl.h"
#include "frame/task_ui.h"
#include "platform/host/sandbox.h"
#include "remote/comstartm.h"
#include "sim/sim_pc.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ciAnswerMs = 5000;

// A child process, killed and reaped at the end.
struct SChild {
    ~SChild()
    {
        if (m_iPid > 0) {
            ::kill(m_iPid, SIGKILL);
            ::waitpid(m_iPid, nullptr, 0);
        }
    }
    pid_t m_iPid = -1;
};

// The user-interface process as the program runs it, in a child, on this sandbox.
void StartTaskUI(CUISlots& slots, SChild& child)
{
    child.m_iPid = ::fork();
    if (child.m_iPid == 0) {
        CSimulatedPanel panel;
        CTestTerminal terminal;
        CTaskUI ui(slots.Data(), slots.Count(), terminal.Slave());
        CBootControl::InitDone(true);
        for (;;) ui.RunPass(10);
    }
}

bool Query(CSimPC& pc, std::string* reply = nullptr)
{
    if (!pc.SendMessage(0, 4, {})) return false;
    const auto body = pc.AwaitMessage(0, 14, ciAnswerMs);
    if (reply && body) *reply = *body;
    return body && body->size() == 84;
}

// The query, or (range 1) the error word, whose reply reads nothing of the board.
void BM_StartupRoundTrip(benchmark::State& state)
{
    const bool errorWord = state.range(0) != 0;
    CSandbox sandbox;
    NPlatform::Host::MakeBoardTree();
    sandbox.WriteFile("/opt/bin/zdx_app.bin", std::string(200000, 'a'));
    CUISlots slots(1);
    SChild child;
    StartTaskUI(slots, child);
    CSimPC pc;
    int port = -1;
    for (int i = 0; i < 500 && (port = NPlatform::Host::ServerPort(SOCK_STREAM, 1040)) < 0; ++i) ::usleep(10000);
    std::string reply;
    if (!pc.Connect(port) || !pc.Reset(ciAnswerMs) || !Query(pc, &reply)) {
        state.SkipWithError("no answer from the user-interface process");
        return;
    }
    // The round trip measured is the one that reads the board: the start-up done, the
    // application file there.
    CCommStartupMass::SQueryReply query{};
    std::memcpy(&query, reply.data(), std::min(reply.size(), sizeof query));
    if (query.m_uiInitState != 1 || query.m_uiApplication != 1) {
        state.SkipWithError(("the query reply says start-up state " + std::to_string(query.m_uiInitState) +
                             ", application " + std::to_string(query.m_uiApplication))
                                .c_str());
        return;
    }
    for (auto _ : state) {
        const auto errorReply = [&] {
            const auto body = pc.SendMessage(0, 11, {}) ? pc.AwaitMessage(0, 15, ciAnswerMs) : std::nullopt;
            return body && body->size() == 4;
        };
        const bool answered = errorWord ? errorReply() : Query(pc);
        if (!answered) {
            state.SkipWithError("a query unanswered");
            return;
        }
    }
}
BENCHMARK(BM_StartupRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

// The same frames through a plain select/recv/send echo: 7 bytes in, the 91-byte reply out (its
// sequence number counted on, as the instrument's would be).
void BM_BareRoundTrip(benchmark::State& state)
{
    CSandbox sandbox;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sa;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::string reply = CSimPC::Frame(CSimPC::Packet(0, std::string(1, '\x0e') + std::string(84, 'r')));
    SChild child;
    child.m_iPid = ::fork();
    if (child.m_iPid == 0) {
        const int client = ::accept(listener, nullptr, nullptr);
        std::string frame = reply;
        unsigned sequence = 0;
        std::size_t got = 0;
        char in[64];
        for (;;) {
            fd_set read;
            FD_ZERO(&read);
            FD_SET(client, &read);
            if (::select(client + 1, &read, nullptr, nullptr, nullptr) <= 0) continue;
            const ssize_t n = ::recv(client, in, sizeof in, 0);
            if (n <= 0) ::_exit(0);
            got += static_cast<std::size_t>(n);
            for (; got >= 7; got -= 7) {
                frame[4] = static_cast<char>((sequence << 5) & 0xFF);
                frame[5] = static_cast<char>(sequence >> 3);
                sequence = (sequence + 1) % 31;
                if (::send(client, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) ::_exit(1);
            }
        }
    }
    ::close(listener);
    CSimPC pc;
    if (!pc.Connect(ntohs(sa.sin_port)) || !Query(pc)) {
        state.SkipWithError("no answer from the echo");
        return;
    }
    for (auto _ : state) {
        if (!Query(pc)) {
            state.SkipWithError("an echo unanswered");
            return;
        }
    }
}
BENCHMARK(BM_BareRoundTrip)->UseRealTime();

// The user-interface process's objects in this process, slot 0 shown, with or without a PC.
struct SIdle {
    explicit SIdle(bool withPC)
    {
        slots.WriteLabel(0, "Unit 1");
        ui = std::make_unique<CTaskUI>(slots.Data(), slots.Count(), terminal.Slave());
        ui->RunPass(0);
        panel.Sync();
        if (!withPC) return;
        connected = pc.Connect(NPlatform::Host::ServerPort(SOCK_STREAM, 1040));
        for (int i = 0; i < 100 && !ui->Link().IsConnected(); ++i) ui->RunPass(0);
        pc.SendReset();
        for (int i = 0; i < 100 && pc.ResetAcknowledges() == 0; ++i) {
            ui->RunPass(0);
            pc.TakeFrames();
        }
        connected = connected && pc.ResetAcknowledges() == 1;
    }

    CSandbox sandbox;
    NPlatform::Host::CVirtualTime time;
    CSimulatedPanel panel;
    CTestTerminal terminal;
    CUISlots slots;
    std::unique_ptr<CTaskUI> ui;
    CSimPC pc;
    bool connected = false;
};

void IdlePass(benchmark::State& state, bool withPC)
{
    SIdle idle(withPC);
    if (withPC && !idle.connected) {
        state.SkipWithError("the PC did not get connected");
        return;
    }
    if (!idle.panel.IsRunning() || !idle.terminal.IsOpen()) {
        state.SkipWithError("no simulated panel or terminal");
        return;
    }
    for (auto _ : state) idle.ui->RunPass(0);
    if (!withPC) return;
    // An idle PC over 6 s of the loop: the one poll.
    idle.pc.TakeFrames();
    std::size_t frames = 0;
    for (int pass = 0; pass < 600; ++pass) {
        NPlatform::Host::AdvanceMonotonic(10 * 1000);
        idle.ui->RunPass(0);
        frames += idle.pc.TakeFrames().size();
    }
    frames += idle.pc.TakeFrames().size();
    // The frames are an idle PC's only while it stayed connected.
    if (!idle.ui->Link().IsConnected() || idle.pc.PeerClosed()) {
        state.SkipWithError("the PC lost its connection in the 600 passes");
        return;
    }
    state.counters["frames_in_600_passes"] = static_cast<double>(frames);
}

void BM_IdlePassWithPC(benchmark::State& state)
{
    IdlePass(state, true);
}
BENCHMARK(BM_IdlePassWithPC);

void BM_IdlePassWithoutPC(benchmark::State& state)
{
    IdlePass(state, false);
}
BENCHMARK(BM_IdlePassWithoutPC);

}  // namespace
