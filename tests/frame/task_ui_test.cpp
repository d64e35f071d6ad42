// The user-interface process's objects driven pass by pass in the test process: registration of
// the slots and their unit digits, the terminal input's unit switch and reserved bytes, the
// serial-port test's pause, remote mode through a loopback client, the refresh every tenth pass,
// and slots whose pipes are full.

#include "frame/task_ui.h"
#include "platform/host/sandbox.h"
#include "platform/platform.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"
#include "support/test_terminal.h"
#include "support/ui_slots.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Fills a text up to the 20 columns of a display row. The text must not be longer than that: the
// unsigned subtraction would wrap round and the string constructor would throw.
std::string Padded(const std::string& text)
{
    return text + std::string(20 - text.size(), ' ');
}

int ConnectLoopback(int type, int boardPort)
{
    // The board's port number is translated to the port that really listens on the host; a
    // negative result means there is none to connect to.
    const int port = NPlatform::Host::ServerPort(type, boardPort);
    if (port < 0) return -1;
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    // On success the caller owns the descriptor and must close it. On failure it is closed here,
    // and the -1 is what the tests assert against.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class TaskUITest : public SandboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pPanel->IsRunning()) << m_pPanel->Error();
        ASSERT_TRUE(m_cTerminal.IsOpen());
        // Both flags are globals that outlive a test, so they are set before the object under test
        // is built and put back in TearDown.
        g_fTaskChainInitDone = 0;
        g_fCOMPortFree = 1;
        m_pUI = std::make_unique<CTaskUI>(m_cSlots.Data(), m_cSlots.Count(), m_cTerminal.Slave());
    }
    void TearDown() override
    {
        // The object goes first, while the slots, terminal and panel it works on still exist.
        m_pUI.reset();
        g_fTaskChainInitDone = 0;
        g_fCOMPortFree = 1;
    }
    // The slots claim themselves and the process registers them (slot 0 is shown).
    void Register(std::initializer_list<int> slots)
    {
        // Slot numbers count from 0 and labels from 1, so slot 0 becomes "Unit 1". The label is
        // what makes the following pass register the slot.
        for (int slot : slots) m_cSlots.WriteLabel(slot, "Unit " + std::to_string(slot + 1));
        m_pUI->RunPass(0);
    }
    // Types the bytes and runs one pass that reads them all.
    void TypeOnePass(const std::string& bytes)
    {
        ASSERT_TRUE(m_cTerminal.Type(bytes));
        // Without this wait the pass could run before the terminal had delivered all the bytes and
        // would read just a part of them.
        ASSERT_TRUE(m_cTerminal.WaitPending(static_cast<int>(bytes.size())));
        m_pUI->RunPass(0);
        EXPECT_EQ(m_cTerminal.Pending(), 0);
    }
    SSimPicture Picture()
    {
        // Bytes may still be on their way to the simulated panel, so it is synchronised before its
        // picture is taken.
        EXPECT_TRUE(m_pPanel->Sync());
        return m_pPanel->Picture();
    }
    // Runs passes until the condition holds (the link's sockets are served once they are ready).
    template <typename F>
    bool RunUntil(F condition, int maxPasses = 2000)
    {
        // The condition is tested before each pass and once more at the end. With the default
        // limit and waits of 10 ms this gives up after roughly 20 seconds instead of hanging.
        for (int i = 0; i < maxPasses && !condition(); ++i) m_pUI->RunPass(10);
        return condition();
    }

    NPlatform::Host::CVirtualTime m_cTime;
    std::unique_ptr<CSimulatedPanel> m_pPanel = std::make_unique<CSimulatedPanel>();
    CTestTerminal m_cTerminal;
    CUISlots m_cSlots;
    // Declared last, so it would be destroyed before the members it uses even without the reset in
    // TearDown.
    std::unique_ptr<CTaskUI> m_pUI;
};

TEST_F(TaskUITest, SlotsRegisterWhenTheirLabelIsWrittenAndCarryTheirDigitAfterDiscovery)
{
    m_pUI->RunPass(0);
    EXPECT_FALSE(m_pUI->Display().IsDisplayValid()) << "no label, no client";
    Register({0, 1});
    EXPECT_EQ(Picture().Row(0), Padded("Unit 1"));
    // Slot 0 is on the panel, so the text for slot 1 is read from that slot's own screen data.
    EXPECT_EQ(std::string(m_cSlots.Screen(1).m_aszLines[0], 20), "   Not Connected    ");
    EXPECT_EQ(m_pUI->Operation().GetLogMonitor(0), &m_cSlots.Shared(0).m_cLogMonitor);
    EXPECT_EQ(m_pUI->Operation().GetLogMonitor(1), &m_cSlots.Shared(1).m_cLogMonitor);
    EXPECT_EQ(m_pUI->Operation().GetLogMonitor(2), nullptr);
    // PressKey and Drain both take the slot's index from 0. ENTER travels through the pipe as a
    // carriage return.
    m_pUI->KeyPad().PressKey(1, eKeyEnter);
    m_pUI->KeyPad().PressKey(2, eKeyEnter);
    EXPECT_EQ(m_cSlots.Drain(1), "\r");
    EXPECT_EQ(m_cSlots.Drain(2), "") << "a slot without a label gets no keys";

    // The digit replaces the blank at index 4: "Unit  SN1234" becomes "Unit1 SN1234" and "Unit "
    // becomes "Unit2". In "Unit" index 4 holds the terminator, so that label is left alone.
    m_cSlots.WriteLabel(0, "Unit  SN1234");
    m_cSlots.WriteLabel(1, "Unit ");
    m_cSlots.WriteLabel(2, "Unit");
    // Until this flag is set the labels stay as written: "Unit 1" above was shown unchanged,
    // although its index 4 is a blank.
    g_fTaskChainInitDone = 1;
    m_pUI->RunPass(0);
    EXPECT_EQ(std::string(m_cSlots.Screen(0).m_szLabel), "Unit1 SN1234");
    EXPECT_EQ(std::string(m_cSlots.Screen(1).m_szLabel), "Unit2");
    EXPECT_EQ(std::string(m_cSlots.Screen(2).m_szLabel), "Unit") << "a short label keeps its end";
    EXPECT_EQ(Picture().Row(0), Padded("Unit1 SN1234"));
    // A console that rewrites its label gets the digit back at once.
    m_cSlots.WriteLabel(0, "Unit  SN1234  100cm3");
    m_pUI->RunPass(0);
    // This label fills the 20 columns exactly, so it needs no padding.
    EXPECT_EQ(Picture().Row(0), "Unit1 SN1234  100cm3");
}

TEST_F(TaskUITest, TerminalTabAndDigitShowsASlotAndReservedBytesAreDropped)
{
    const struct {
        const char* m_szName;
        std::string m_szBytes;
        // Index of the slot on the display after the pass, counted from 0, while the typed digit
        // counts from 1: TAB 2 gives 1. A digit whose slot is not registered is swallowed and
        // changes nothing.
        int m_iShown;
        // What each slot's pipe must hold after the pass. In "a", TAB, "3bc" the a still goes to
        // slot 0, and b and c follow the switch to slot 2. After TAB a byte that is no digit goes
        // to the shown slot and just the TAB is lost.
        std::string m_aszSent[3];
    } cases[] = {
        {"TAB 2", "\t2", 1, {"", "", ""}},
        {"TAB x", "\tx", 0, {"x", "", ""}},
        {"TAB TAB 2", "\t\t2", 1, {"", "", ""}},
        {"TAB of an unregistered slot", "\t5", 0, {"", "", ""}},
        {"bytes after the switch", "a\t3bc", 2, {"a", "", "bc"}},
        {"plain bytes", "12.\r", 0, {"12.\r", "", ""}},
        {"reserved bytes", "\x7f\x80\x8d\x8e\x94\x95\x96\x97\xff", 0, {"\x7f\x97\xff", "", ""}},
    };
    Register({0, 1, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // An earlier case may have switched the display, so each case starts from slot 0.
        m_pUI->Display().ShowClient(0);
        TypeOnePass(c.m_szBytes);
        EXPECT_EQ(m_pUI->Display().GetCurrentIndex(), c.m_iShown);
        // Draining also empties the pipes, so nothing is carried over into the next case.
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(m_cSlots.Drain(slot), c.m_aszSent[slot]) << "slot " << slot;
    }
    // A TAB at the end of one read and the digit at the start of the next.
    m_pUI->Display().ShowClient(0);
    // The pending TAB has to survive the end of the pass, since a terminal may deliver the two
    // keys in separate reads.
    TypeOnePass("\t");
    TypeOnePass("3z");
    EXPECT_EQ(m_pUI->Display().GetCurrentIndex(), 2);
    EXPECT_EQ(m_cSlots.Drain(2), "z");
    EXPECT_EQ(Picture().Row(0), Padded("Unit 3"));
    EXPECT_EQ(m_pUI->KeyPad().GetCurrentSlot(), 0) << "the keypad keeps its own slot";
}

TEST_F(TaskUITest, TerminalBytesWaitUnreadWhileThePortTestRuns)
{
    Register({0});
    g_fCOMPortFree = 0;
    ASSERT_TRUE(m_cTerminal.Type("q"));
    // The byte must really be waiting before the passes run; otherwise finding it unread
    // afterwards would prove nothing.
    ASSERT_TRUE(m_cTerminal.WaitPending(1));
    for (int i = 0; i < 3; ++i) m_pUI->RunPass(0);
    // Left out of the wait: an unread byte does not end every wait at once.
    const auto start = std::chrono::steady_clock::now();
    m_pUI->RunPass(50);
    // Measured on the real clock: had the waiting byte been watched, the pass would have returned
    // at once instead of after 50 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(m_cTerminal.Pending(), 1);
    EXPECT_EQ(m_cSlots.Drain(0), "");
    g_fCOMPortFree = 1;
    // The byte was kept in the terminal, not lost, and the first pass with the port free delivers
    // it.
    m_pUI->RunPass(0);
    EXPECT_EQ(m_cSlots.Drain(0), "q");
}

TEST_F(TaskUITest, RefreshOnEveryTenthPass)
{
    Register({0});
    while (m_pUI->Passes() % 10 != 1) m_pUI->RunPass(0);
    // The refresh belongs to the pass that starts with a count divisible by ten. The line is
    // written just after one, for example at count 11; the passes up to count 20 must not draw it,
    // and the next one must.
    m_cSlots.WriteLine(0, 2, "progress");
    while (m_pUI->Passes() % 10 != 0) m_pUI->RunPass(0);
    EXPECT_EQ(Picture().Row(3), Padded("")) << "not before the tenth pass";
    m_pUI->RunPass(0);
    EXPECT_EQ(Picture().Row(3), Padded("progress"));
}

TEST_F(TaskUITest, LoopbackClientTurnsOnRemoteModeAndItsEndShowsSlotZero)
{
    Register({0, 1});
    // Slot 1 is shown first, so that the return to slot 0 at the client's end can be seen.
    m_pUI->Display().ShowClient(1);
    const int client = ConnectLoopback(SOCK_STREAM, 1040);
    ASSERT_GE(client, 0) << "the link listens on loopback";
    // The connection is accepted inside the passes, so remote mode needs some of them before it
    // appears.
    ASSERT_TRUE(RunUntil([&] { return m_pUI->Display().IsRemoteMode(); }));
    EXPECT_TRUE(m_pUI->Link().IsConnected());
    EXPECT_EQ(Picture().Row(1), "  Remote Operation  ");
    EXPECT_TRUE(m_cSlots.Screen(0).m_fRemote);
    EXPECT_TRUE(m_cSlots.Screen(1).m_fRemote);

    // The units' keys and the terminal's bytes are dropped; a unit registered now is remote too.
    ASSERT_TRUE(m_pPanel->Type("E5"));
    // In remote mode the bytes are read and dropped, unlike during the port test, where they stay
    // in the terminal: TypeOnePass itself checks that none are left pending.
    TypeOnePass("abc");
    m_cSlots.WriteLabel(3, "Unit 4");
    m_pUI->RunPass(0);
    EXPECT_TRUE(m_cSlots.Screen(3).m_fRemote);
    EXPECT_EQ(Picture().Row(1), "  Remote Operation  ");

    // What the PC sends is taken; the script channels report while it is there.
    ASSERT_EQ(::send(client, "\x06\x00" "abcd", 6, 0), 6);
    // Any ten passes in a row hold exactly one that starts at a multiple of ten, so the count
    // grows by exactly one whatever the pass number is now.
    const unsigned long checks = m_pUI->ScriptChannel(0).StatusChecks();
    for (int i = 0; i < 10; ++i) m_pUI->RunPass(0);
    EXPECT_EQ(m_pUI->ScriptChannel(0).StatusChecks(), checks + 1);
    // Compared with the count taken from channel 0, so the two channels must also have been
    // checked equally often before.
    EXPECT_EQ(m_pUI->ScriptChannel(5).StatusChecks(), checks + 1);
    EXPECT_TRUE(m_pUI->Link().IsConnected());

    ::close(client);
    ASSERT_TRUE(RunUntil([&] { return !m_pUI->Display().IsRemoteMode(); }));
    EXPECT_EQ(Picture().Row(0), Padded("Unit 1"));
    EXPECT_FALSE(m_cSlots.Screen(1).m_fRemote);
    // Empty pipes show that the keys and bytes from the remote time were dropped and not kept for
    // delivery afterwards.
    EXPECT_EQ(m_cSlots.Drain(0), "");
    EXPECT_EQ(m_cSlots.Drain(1), "");
    const unsigned long after = m_pUI->ScriptChannel(0).StatusChecks();
    for (int i = 0; i < 10; ++i) m_pUI->RunPass(0);
    // Ten more passes include a tenth pass again, so an unchanged count means that the check was
    // skipped and not merely not due.
    EXPECT_EQ(m_pUI->ScriptChannel(0).StatusChecks(), after) << "no reports without a PC";
}

// The link can find the PC gone while it sends (here a status report after a reset), with no
// input ready then or after: the panel leaves the remote operation all the same.
TEST_F(TaskUITest, APCFoundGoneByASendEndsTheRemoteMode)
{
    Register({0});
    const int client = ConnectLoopback(SOCK_STREAM, 1040);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(RunUntil([&] { return m_pUI->Display().IsRemoteMode(); }));
    // Gone at once, with a reset rather than an end of stream.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    ::close(client);
    // Called directly and not through a pass, so that the send is what finds the connection gone.
    m_pUI->ScriptChannel(0).CheckStatus();
    // The link must already be down before the passes below, as the case is that no socket input
    // is left to announce the end.
    ASSERT_FALSE(m_pUI->Link().IsConnected()) << "the send did not find the PC gone";
    for (int i = 0; i < 3; ++i) m_pUI->RunPass(0);
    EXPECT_FALSE(m_pUI->Display().IsRemoteMode());
    EXPECT_EQ(Picture().Row(0), Padded("Unit 1"));
    EXPECT_FALSE(m_cSlots.Screen(0).m_fRemote);
}

TEST_F(TaskUITest, ScriptChannelsAreOnTheirSlotsPipes)
{
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m_pUI->ScriptChannel(i).GetChannel(), i + 4);
        // Plain char may be signed, and 149 would then read as -107, hence the cast.
        EXPECT_EQ(static_cast<unsigned char>(m_pUI->ScriptChannel(i).GetRoute()), 149);
        // A channel writes into the same pipe end as the slot's keys do.
        EXPECT_EQ(m_pUI->ScriptChannel(i).GetPipe(), m_cSlots.Data()[i].m_iScreenPipeWrite);
        EXPECT_EQ(&m_pUI->ScriptChannel(i).GetScripts(), &m_cSlots.Shared(i).m_cScriptSystem);
    }
}

TEST_F(TaskUITest, SlotThatNeverReadsStopsNeitherTheDisplayNorTheOthers)
{
    Register({0, 1});
    // This write end does not block, so the filling loops end with a failed write once the pipe is
    // full.
    const int writer = m_cSlots.Data()[0].m_iScreenPipeWrite;
    // Filled in large blocks first and then byte by byte, because a small write to a pipe is all
    // or nothing: a refused block can still leave room for single bytes, and a key would fit
    // there.
    const std::string block(4096, 'f');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    while (::write(writer, "f", 1) > 0) {
    }
    // The bytes are meant for the full slot 0. TypeOnePass expects them to be read from the
    // terminal all the same, so they are lost instead of holding up the pass.
    TypeOnePass(std::string(32, 'k'));
    ASSERT_TRUE(m_pPanel->Type("EEEE"));
    for (int i = 0; i < 20; ++i) m_pUI->RunPass(1);
    m_cSlots.WriteLine(0, 0, "still drawn");
    while (m_pUI->Passes() % 10 != 0) m_pUI->RunPass(0);
    m_pUI->RunPass(0);
    EXPECT_EQ(Picture().Row(1), Padded("still drawn"));
    m_pUI->KeyPad().PressKey(1, eKeyClear);
    // Slot 1 has its own pipe and still gets its key, although slot 0 is full.
    EXPECT_EQ(m_cSlots.Drain(1), "\x18");
    // Once it reads again, the next key arrives whole.
    const std::string drained = m_cSlots.Drain(0);
    // Nothing but the filler may come out: no key typed while the pipe was full was stored for
    // later.
    EXPECT_EQ(drained.find_first_not_of('f'), std::string::npos);
    TypeOnePass("n");
    EXPECT_EQ(m_cSlots.Drain(0), "n");
}

TEST_F(TaskUITest, KeypadCharacterAndTerminalByteReachTheShownSlotInOnePass)
{
    Register({0});
    ASSERT_TRUE(m_pPanel->Type("7"));
    // The key has to have arrived from the panel before the single pass that is expected to
    // deliver it.
    ASSERT_TRUE(m_pPanel->WaitKeysPending(1));
    m_pUI->RunPass(0);
    EXPECT_EQ(m_cSlots.Drain(0), "7");
    TypeOnePass("8");
    EXPECT_EQ(m_cSlots.Drain(0), "8");
}

TEST_F(TaskUITest, IdlePassesWriteNothingToTheDisplay)
{
    Register({0});
    // Lets the first drawing finish, so that it does not count against the idle passes.
    for (int i = 0; i < 20; ++i) m_pUI->RunPass(0);
    ASSERT_TRUE(m_pPanel->Sync());
    const unsigned long before = m_pPanel->Counts().m_ulBytes;
    // Thirty passes take in three refreshes, so this also shows that a refresh with nothing
    // changed sends no bytes.
    for (int i = 0; i < 30; ++i) m_pUI->RunPass(0);
    ASSERT_TRUE(m_pPanel->Sync());
    EXPECT_EQ(m_pPanel->Counts().m_ulBytes, before);
}

TEST(TaskUIInput, EndedInputIsNoLongerWatchedAndTheWaitLastsItsTime)
{
    CSandbox sandbox;
    CUISlots slots;
    int ends[2];
    // With its write end closed, the pipe's read end reports end of input on every poll. If it
    // stayed watched, each wait would end at once, which the 50 ms check below rules out.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    CTaskUI ui(slots.Data(), slots.Count(), ends[0]);
    ui.RunPass(0);
    EXPECT_FALSE(ui.StdIn().IsWatched());
    EXPECT_FALSE(ui.KeyPad().IsWatched()) << "no keypad here";
    const auto start = std::chrono::steady_clock::now();
    ui.RunPass(50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    ::close(ends[0]);
}

TEST(TaskUIInput, TerminalSettingsAreMadeRawAndPutBackAsFound)
{
    CSandbox sandbox;
    CTestTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    ::fcntl(terminal.Slave(), F_SETFL, ::fcntl(terminal.Slave(), F_GETFL) | O_NONBLOCK);
    // Read after the descriptor was made non-blocking, so that the change to blocking and back can
    // be seen as well.
    const termios before = terminal.Settings();
    // The terminal must start in line mode; otherwise finding ICANON cleared later would prove
    // nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        CPhysicalScreen display(6);
        // The constructor changes the terminal and the destructor at the end of this block puts it
        // back, so the raw state has to be read inside the block.
        CInputStream input(terminal.Slave(), display);
        const termios raw = terminal.Settings();
        EXPECT_EQ(raw.c_iflag & (BRKINT | ISTRIP | INLCR | ICRNL | IUCLC | IXON), 0u);
        // Setting the changed flags on both sides takes them out of the comparison, so the
        // remaining input flags have to match exactly.
        EXPECT_EQ(raw.c_iflag | (BRKINT | ISTRIP | INLCR | ICRNL | IUCLC | IXON),
                  before.c_iflag | (BRKINT | ISTRIP | INLCR | ICRNL | IUCLC | IXON))
            << "every other input flag kept";
        EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO), 0u);
        EXPECT_EQ(raw.c_cc[4], 5);
        EXPECT_EQ(raw.c_cc[5], 2);
        EXPECT_EQ(::fcntl(terminal.Slave(), F_GETFL) & O_NONBLOCK, 0) << "made blocking";
    }
    const termios after = terminal.Settings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[4], before.c_cc[4]);
    EXPECT_EQ(after.c_cc[5], before.c_cc[5]);
    EXPECT_NE(::fcntl(terminal.Slave(), F_GETFL) & O_NONBLOCK, 0) << "non-blocking again";
}

}  // namespace
