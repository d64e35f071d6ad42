// The user-interface process forked as main forks it, with a pseudo-terminal or an ended pipe as
// its standard input: registration and the unit digits after SIGUSR2, the serial-port test's
// SIGWINCH against a terminal's resize, the terminal put back after SIGTERM, no spinning on an
// ended input, and remote mode through a loopback client.

#include "frame/task_ui.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Padded(const std::string& text)
{
    return text + std::string(20 - text.size(), ' ');
}

// The forked process; killed and reaped at the latest when this goes.
class CForkedTaskUI {
public:
    // With a terminal name the child makes it its controlling terminal and standard input;
    // otherwise stdinFd becomes its standard input.
    CForkedTaskUI(const CUISlots& slots, const CSimulatedPanel& panel, int stdinFd, const std::string& terminal = "")
    {
        {
            const std::unique_lock<std::mutex> still = panel.Still();
            m_iPid = ::fork();
        }
        if (m_iPid == 0) {
            int fd = stdinFd;
            if (!terminal.empty()) {
                ::setsid();
                fd = ::open(terminal.c_str(), O_RDWR);
                if (fd < 0) ::_exit(2);
            }
            ::dup2(fd, 0);
            TaskUI(slots.Data(), slots.Count());
        }
    }
    ~CForkedTaskUI()
    {
        if (m_iPid > 0) {
            ::kill(m_iPid, SIGKILL);
            ::waitpid(m_iPid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_iPid; }
    // SIGTERM and the wait: the status.
    int Terminate()
    {
        ::kill(m_iPid, SIGTERM);
        int status = 0;
        ::waitpid(m_iPid, &status, 0);
        m_iPid = -1;
        return status;
    }

private:
    pid_t m_iPid = -1;
};

// The processor time of a process so far, in clock ticks (user and system); -1 when unknown.
long ProcessorTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = -1, stime = -1;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

class TaskUIProcessTest : public SandboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pPanel->IsRunning()) << m_pPanel->Error();
        ASSERT_TRUE(m_cTerminal.IsOpen());
    }
    // The child has made the terminal raw: it is running its loop.
    bool WaitRaw()
    {
        for (int i = 0; i < 20000; ++i) {
            if (!(m_cTerminal.Settings().c_lflag & ICANON)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A line the child shows at a refresh after this call: every signal sent before has been
    // taken by then.
    void WaitRefresh(const std::string& text)
    {
        m_cSlots.WriteLine(0, 2, text);
        EXPECT_TRUE(m_pPanel->WaitForRow(3, Padded(text))) << m_pPanel->Render();
    }

    NPlatform::Host::CVirtualTime m_cTime;
    std::unique_ptr<CSimulatedPanel> m_pPanel = std::make_unique<CSimulatedPanel>();
    CTestTerminal m_cTerminal;
    CUISlots m_cSlots;
};

TEST_F(TaskUIProcessTest, RegistersTheSlotsAndAddsTheUnitDigitsAfterDiscovery)
{
    CForkedTaskUI ui(m_cSlots, *m_pPanel, m_cTerminal.Slave());
    EXPECT_TRUE(m_pPanel->WaitForRow(3, Padded("Initialization")));
    // Slot 0's label before slot 1's is written: the display shows the first slot it finds
    // labelled, and a pass between the two writes would find slot 1 alone.
    m_cSlots.WriteLabel(0, "Unit                ");
    EXPECT_TRUE(m_pPanel->WaitForRow(0, "Unit                ")) << m_pPanel->Render();
    m_cSlots.WriteLabel(1, "Unit  SN0002");
    ::kill(ui.Pid(), SIGUSR2);
    EXPECT_TRUE(m_pPanel->WaitForRow(0, "Unit1               ")) << m_pPanel->Render();
    ASSERT_TRUE(WaitRaw());
    ASSERT_TRUE(m_cTerminal.Type("\t2"));
    EXPECT_TRUE(m_pPanel->WaitForRow(0, Padded("Unit2 SN0002"))) << m_pPanel->Render();
    ASSERT_TRUE(m_cTerminal.Type("x\x95\x06"));
    EXPECT_EQ(m_cSlots.WaitForBytes(1, 2), "x\x06") << "the reserved 149 dropped, the rest passes";
    EXPECT_TRUE(WIFSIGNALED(ui.Terminate()));
}

TEST_F(TaskUIProcessTest, PortTestSignalPausesTheTerminalAndAResizeDoesNot)
{
    CForkedTaskUI ui(m_cSlots, *m_pPanel, -1, m_cTerminal.SlaveName());
    m_cSlots.WriteLabel(0, "Unit 1");
    ASSERT_TRUE(m_pPanel->WaitForRow(0, Padded("Unit 1")));
    ASSERT_TRUE(WaitRaw());

    ::kill(ui.Pid(), SIGWINCH);
    WaitRefresh("paused");
    ASSERT_TRUE(m_cTerminal.Type("q"));
    WaitRefresh("still paused");
    EXPECT_EQ(m_cSlots.Drain(0), "");
    EXPECT_EQ(m_cTerminal.Pending(), 1) << "the byte waits unread";
    ::kill(ui.Pid(), SIGWINCH);
    EXPECT_EQ(m_cSlots.WaitForBytes(0, 1), "q");

    // The terminal's own SIGWINCH (a resize) turns nothing off.
    winsize size{};
    ::ioctl(m_cTerminal.Master(), TIOCGWINSZ, &size);
    size.ws_row = static_cast<unsigned short>(size.ws_row + 7);
    size.ws_col = static_cast<unsigned short>(size.ws_col + 11);
    ASSERT_EQ(::ioctl(m_cTerminal.Master(), TIOCSWINSZ, &size), 0);
    WaitRefresh("resized");
    ASSERT_TRUE(m_cTerminal.Type("r"));
    EXPECT_EQ(m_cSlots.WaitForBytes(0, 1), "r");
}

TEST_F(TaskUIProcessTest, TerminalIsRawWhileRunningAndPutBackAfterSIGTERM)
{
    ::fcntl(m_cTerminal.Slave(), F_SETFL, ::fcntl(m_cTerminal.Slave(), F_GETFL) | O_NONBLOCK);
    const termios before = m_cTerminal.Settings();
    CForkedTaskUI ui(m_cSlots, *m_pPanel, m_cTerminal.Slave());
    ASSERT_TRUE(WaitRaw());
    const termios raw = m_cTerminal.Settings();
    EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO), 0u);
    EXPECT_EQ(raw.c_iflag & (BRKINT | ISTRIP | INLCR | ICRNL | IUCLC | IXON), 0u);
    EXPECT_EQ(raw.c_cc[4], 5);
    EXPECT_EQ(raw.c_cc[5], 2);
    EXPECT_EQ(::fcntl(m_cTerminal.Slave(), F_GETFL) & O_NONBLOCK, 0);

    const int status = ui.Terminate();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "it still ends by SIGTERM";
    const termios after = m_cTerminal.Settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[4], before.c_cc[4]);
    EXPECT_EQ(after.c_cc[5], before.c_cc[5]);
    EXPECT_NE(::fcntl(m_cTerminal.Slave(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(TaskUIProcessTest, EndedStandardInputDoesNotSpin)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    CForkedTaskUI ui(m_cSlots, *m_pPanel, ends[0]);
    ::close(ends[0]);
    m_cSlots.WriteLabel(0, "Unit 1");
    ASSERT_TRUE(m_pPanel->WaitForRow(0, Padded("Unit 1")));
    // From here on the child only loops; its start-up is not counted.
    const long startTicks = ProcessorTicks(ui.Pid());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_GE(startTicks, 0);
    // Long enough for a spinning loop to burn most of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const long ticks = ProcessorTicks(ui.Pid()) - startTicks;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    EXPECT_GE(elapsed, 0.8);
    EXPECT_LT(cpu, elapsed / 4) << "processor " << cpu << " s in " << elapsed << " s";
}

TEST_F(TaskUIProcessTest, LoopbackClientGivesTheRemoteScreenAndItsEndSlotZero)
{
    CForkedTaskUI ui(m_cSlots, *m_pPanel, m_cTerminal.Slave());
    // Slot 0 labelled first, as above; then two refreshes, the second in a pass begun after
    // slot 1's label was written, so that the switch to it finds it registered.
    m_cSlots.WriteLabel(0, "Unit 1");
    ASSERT_TRUE(m_pPanel->WaitForRow(0, Padded("Unit 1")));
    m_cSlots.WriteLabel(1, "Unit 2");
    WaitRefresh("registered");
    WaitRefresh("registered too");
    ASSERT_TRUE(WaitRaw());
    ASSERT_TRUE(m_cTerminal.Type("\t2"));
    ASSERT_TRUE(m_pPanel->WaitForRow(0, Padded("Unit 2")));
    int port = -1;
    for (int i = 0; i < 500 && port < 0; ++i) {
        port = NPlatform::Host::ServerPort(SOCK_STREAM, 1040);
        if (port < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(port, 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_TRUE(m_pPanel->WaitForRow(1, "  Remote Operation  ")) << m_pPanel->Render();
    ::close(client);
    EXPECT_TRUE(m_pPanel->WaitForRow(0, Padded("Unit 1"))) << m_pPanel->Render();
}

}  // namespace
