// The front-panel display as the operator sees it on the simulated display: the start screen,
// the slots' registration, the refresh of changed lines and the cursor, remote mode and the
// keypad's mode marks.

#include "foundation/named_values.h"
#include "frame/physicalscreen.h"
#include "platform/host/sandbox.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string cszBlank(20, ' ');

// Fills the text out to the 20 columns of a display row, so "Unit 3" gets 14 blanks. The text must
// not exceed 20 characters: the subtraction is unsigned, so a longer one would wrap to a huge
// count and make the string constructor throw.
std::string Padded(const std::string& text)
{
    return text + std::string(20 - text.size(), ' ');
}

// Clearing the whole record first leaves the cursor hidden and the remote flag off. The label
// keeps its own length with zeros behind it, while the three lines are padded with blanks to 20
// characters and get no terminator.
void Fill(STaskUIScreenData& screen, const std::string& label, const std::string& line0 = "",
          const std::string& line1 = "", const std::string& line2 = "")
{
    std::memset(&screen, 0, sizeof screen);
    std::memcpy(screen.m_szLabel, label.data(), std::min<std::size_t>(label.size(), 20));
    const std::string lines[] = {Padded(line0), Padded(line1), Padded(line2)};
    for (int i = 0; i < 3; ++i) std::memcpy(screen.m_aszLines[i], lines[i].data(), 20);
}

// Changes only the record in memory. The tests need a CheckUpdateScreen call before the new text
// reaches the display. The padding also overwrites the tail of a longer earlier line.
void SetLine(STaskUIScreenData& screen, int line, const std::string& text)
{
    std::memcpy(screen.m_aszLines[line], Padded(text).data(), 20);
}

void SetCursor(STaskUIScreenData& screen, bool visible, int line, int column)
{
    screen.m_fCursorVisible = visible;
    screen.m_iCursorPosition = line * 256 + column;
}

// The members' order matters. The screen gets pointers into m_asScreens and draws on the panel,
// and since members are destroyed in reverse order, it goes before both.
class PhysicalScreenTest : public SandboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pPanel->IsRunning()) << m_pPanel->Error();
        for (int i = 0; i < 6; ++i) Fill(m_asScreens[i], "Unit " + std::to_string(i + 1), "line 0 of " + std::to_string(i));
        m_pScreen = std::make_unique<CPhysicalScreen>(6);
        // Waits for the start screen to arrive, so a test begins with a settled picture.
        ASSERT_TRUE(m_pPanel->Sync());
    }
    // The flag is global and would otherwise carry over into later tests of the same process.
    void TearDown() override { g_fIsBrintok = false; }
    // The display bytes that the action caused.
    template <typename F>
    unsigned long BytesOf(F action)
    {
        // The first sync lets bytes of earlier calls arrive before the count is taken, so they are
        // not charged to the action. The second waits for the action's own bytes.
        EXPECT_TRUE(m_pPanel->Sync());
        const unsigned long before = m_pPanel->Counts().m_ulBytes;
        action();
        EXPECT_TRUE(m_pPanel->Sync());
        return m_pPanel->Counts().m_ulBytes - before;
    }
    SSimPicture Picture()
    {
        EXPECT_TRUE(m_pPanel->Sync());
        return m_pPanel->Picture();
    }
    // The screen gets the record's address, not just its present contents, so a test can edit
    // m_asScreens[i] afterwards and have the change drawn.
    void Register(unsigned i) { m_pScreen->AddClient(i, m_asScreens[i].m_szLabel, &m_asScreens[i]); }

    NPlatform::Host::CVirtualTime m_cTime;
    std::unique_ptr<CSimulatedPanel> m_pPanel = std::make_unique<CSimulatedPanel>();
    STaskUIScreenData m_asScreens[6];
    std::unique_ptr<CPhysicalScreen> m_pScreen;
};

TEST_F(PhysicalScreenTest, StartScreenShowsTheVersionAndInitialization)
{
    const SSimPicture p = Picture();
    EXPECT_EQ(p.Row(0), "  QuorvelII 8537 V2.") << m_pPanel->Render();
    EXPECT_EQ(p.Row(1), cszBlank);
    EXPECT_EQ(p.Row(3), Padded("Initialization"));
    EXPECT_FALSE(p.m_fCursorVisible);
    const SSimDisplayCounts counts = m_pPanel->Counts();
    EXPECT_EQ(counts.m_ulInits, 1u);
    EXPECT_EQ(counts.m_ulClears, 1u);
    EXPECT_EQ(counts.m_ulClipped, 2u) << "the version text runs two past its row";
    EXPECT_EQ(counts.m_ulMalformed + counts.m_ulOutOfRange, 0u);
    EXPECT_EQ(NPlatform::Host::RecordedPauseLengths(), std::vector<std::uint64_t>{100000}) << "the clear's pause";
    // The slots are 0 to 5, so an index equal to the slot count means that no client is shown yet.
    EXPECT_EQ(m_pScreen->GetCurrentIndex(), 6);
    EXPECT_FALSE(m_pScreen->IsDisplayValid());
}

TEST_F(PhysicalScreenTest, StartScreenOfTheFoamModel)
{
    // SetUp has already built a screen with the flag off. The start text is drawn on construction,
    // so the flag needs a new screen to take effect, and the old one is destroyed first.
    m_pScreen.reset();
    g_fIsBrintok = true;
    m_pScreen = std::make_unique<CPhysicalScreen>(6);
    EXPECT_TRUE(m_pPanel->WaitForRow(0, "  BrintokII 8537 V2.")) << m_pPanel->Render();
    EXPECT_EQ(Picture().Row(3), Padded("Initialization"));
}

TEST_F(PhysicalScreenTest, FirstRegistrationIsShownAndLaterOnesAreMarkedNotConnected)
{
    SetCursor(m_asScreens[2], true, 1, 4);
    Register(2);
    SSimPicture p = Picture();
    EXPECT_EQ(p.Row(0), Padded("Unit 3"));
    EXPECT_EQ(p.Row(1), Padded("line 0 of 2"));
    EXPECT_EQ(p.Row(2), cszBlank);
    EXPECT_TRUE(p.m_fCursorVisible);
    EXPECT_EQ(p.m_iCursorRow, 2);
    EXPECT_EQ(p.m_iCursorColumn, 4);
    EXPECT_EQ(m_pScreen->GetCurrentIndex(), 2);

    const unsigned long bytes = BytesOf([&] { Register(0); });
    EXPECT_EQ(bytes, 0u) << "a later slot is not shown";
    EXPECT_EQ(std::string(m_asScreens[0].m_aszLines[0], 20), "   Not Connected    ");
    EXPECT_EQ(std::string(m_asScreens[2].m_aszLines[0], 20), Padded("line 0 of 2"));
    EXPECT_TRUE(m_pScreen->IsDisplayIndexValid(0));
    EXPECT_FALSE(m_pScreen->IsDisplayIndexValid(1));
    EXPECT_FALSE(m_pScreen->IsDisplayIndexValid(6));

    m_pScreen->ShowClient(0);
    EXPECT_EQ(Picture().Row(1), "   Not Connected    ");
}

TEST_F(PhysicalScreenTest, ChangedLineCostsTwentySixBytesOrThirtyTwoWithTheCursorShown)
{
    Register(0);
    SetLine(m_asScreens[0], 1, "new text");
    EXPECT_EQ(BytesOf([&] { m_pScreen->CheckUpdateScreen(); }), 26u);
    EXPECT_EQ(Picture().Row(2), Padded("new text"));

    SetCursor(m_asScreens[0], true, 2, 3);
    // Sends the cursor change outside the measurement, so that the 32 bytes below are those of the
    // changed line alone: the 26 from above and six more with the cursor shown.
    m_pScreen->CheckUpdateScreen();
    SetLine(m_asScreens[0], 0, "shown cursor");
    EXPECT_EQ(BytesOf([&] { m_pScreen->CheckUpdateScreen(); }), 32u);
    const SSimPicture p = Picture();
    EXPECT_EQ(p.Row(1), Padded("shown cursor"));
    EXPECT_TRUE(p.m_fCursorVisible);
    EXPECT_EQ(p.m_iCursorRow, 3);
    EXPECT_EQ(p.m_iCursorColumn, 3);

    // Writes identical contents again: what counts is a difference in the text, not that the
    // record was written.
    SetLine(m_asScreens[0], 0, "shown cursor");
    EXPECT_EQ(BytesOf([&] { m_pScreen->CheckUpdateScreen(); }), 0u) << "the same text again sends nothing";
    EXPECT_EQ(BytesOf([&] { m_pScreen->CheckUpdateScreen(); }), 0u);
}

TEST_F(PhysicalScreenTest, CursorFollowsTheMirrorWithTheFewestBytes)
{
    // Each case gives a starting cursor, a target and the bytes for the step between them. Moving
    // a shown cursor costs 4, while showing a hidden one costs 6, position included. A hidden
    // cursor's new position costs nothing.
    const struct {
        const char* m_szName;
        bool m_fFromVisible;
        int m_iFromLine, m_iFromColumn;
        bool m_fToVisible;
        int m_iToLine, m_iToColumn;
        unsigned long m_ulBytes;
    } cases[] = {
        {"hidden stays hidden", false, 0, 0, false, 2, 5, 0},
        {"shown becomes hidden", true, 1, 1, false, 1, 1, 2},
        {"hidden becomes shown", false, 0, 0, true, 1, 5, 6},
        {"shown moves", true, 0, 0, true, 2, 19, 4},
        {"shown stays", true, 2, 2, true, 2, 2, 0},
    };
    Register(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        SetCursor(m_asScreens[0], c.m_fFromVisible, c.m_iFromLine, c.m_iFromColumn);
        // Brings the display to the starting state before counting, which makes each case
        // independent of the one before it.
        m_pScreen->CheckUpdateScreen();
        SetCursor(m_asScreens[0], c.m_fToVisible, c.m_iToLine, c.m_iToColumn);
        EXPECT_EQ(BytesOf([&] { m_pScreen->CheckUpdateScreen(); }), c.m_ulBytes);
        const SSimPicture p = Picture();
        EXPECT_EQ(p.m_fCursorVisible, c.m_fToVisible);
        // A hidden cursor's position is not sent, so the picture need not match the record there.
        if (c.m_fToVisible) {
            EXPECT_EQ(p.m_iCursorRow, c.m_iToLine + 1);
            EXPECT_EQ(p.m_iCursorColumn, c.m_iToColumn);
        }
    }
}

TEST_F(PhysicalScreenTest, UpdateClientRedrawsTheShownLabelOnly)
{
    Register(0);
    Register(1);
    EXPECT_EQ(BytesOf([&] { m_pScreen->UpdateClient(0, "Unit 1"); }), 0u) << "unchanged";
    m_pScreen->UpdateClient(0, "Unit 1  SN1234 10cm3");
    EXPECT_EQ(Picture().Row(0), "Unit 1  SN1234 10cm3");
    // A shorter label leaves nothing of the longer one behind.
    m_pScreen->UpdateClient(0, "Unit1");
    EXPECT_EQ(Picture().Row(0), Padded("Unit1"));
    // The new label is kept although nothing is sent, and appears once slot 1 is shown.
    EXPECT_EQ(BytesOf([&] { m_pScreen->UpdateClient(1, "Unit 2 renamed"); }), 0u) << "slot 1 is not shown";
    m_pScreen->ShowClient(1);
    EXPECT_EQ(Picture().Row(0), Padded("Unit 2 renamed"));
    EXPECT_EQ(BytesOf([&] { m_pScreen->UpdateClient(4, "unregistered"); }), 0u);
}

TEST_F(PhysicalScreenTest, RemoteModeShowsTheRemoteScreenAndLeavesToSlotZero)
{
    // On with no client shown at all.
    m_pScreen->SetRemoteMode(true);
    EXPECT_EQ(Picture().Row(1), "  Remote Operation  ");
    EXPECT_TRUE(m_pScreen->IsRemoteMode());

    // A registration while remote keeps the remote screen and marks its mirror.
    Register(0);
    Register(2);
    m_pScreen->SetRemoteMode(true);
    EXPECT_TRUE(m_asScreens[0].m_fRemote);
    EXPECT_TRUE(m_asScreens[2].m_fRemote);
    EXPECT_FALSE(m_asScreens[1].m_fRemote) << "not registered";
    SSimPicture p = Picture();
    EXPECT_EQ(p.Row(0), cszBlank);
    EXPECT_EQ(p.Row(1), "  Remote Operation  ");
    EXPECT_FALSE(p.m_fCursorVisible);
    // The request is not held over either: leaving remote mode below shows slot 0, not slot 2.
    m_pScreen->ShowClient(2);
    EXPECT_EQ(Picture().Row(1), "  Remote Operation  ") << "no unit shown while remote";

    m_pScreen->SetRemoteMode(false);
    p = Picture();
    EXPECT_EQ(p.Row(0), Padded("Unit 1"));
    EXPECT_FALSE(m_asScreens[0].m_fRemote);
    EXPECT_EQ(m_pScreen->GetCurrentIndex(), 0);

    // Leaving always shows slot 0, whatever was shown before.
    m_pScreen->ShowClient(2);
    m_pScreen->SetRemoteMode(true);
    m_pScreen->SetRemoteMode(false);
    EXPECT_EQ(Picture().Row(0), Padded("Unit 1"));
    EXPECT_EQ(BytesOf([&] { m_pScreen->SetRemoteMode(false); }), 0u) << "the mode it has";
}

TEST_F(PhysicalScreenTest, ModeMarksInTheLastColumnOfRowOne)
{
    EXPECT_EQ(BytesOf([&] { m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplayFunction); }), 0u)
        << "no client shown";
    // The 21 bytes are 20 characters and the terminator. The X fills the last column, where the
    // marks go, so the test can tell a restored label character from a blank.
    std::memcpy(m_asScreens[0].m_szLabel, "Unit 1  SN1234 10cmX", 21);
    Register(0);
    Register(1);
    m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplayFunction);
    EXPECT_EQ(Picture().Row(0), "Unit 1  SN1234 10cm+");
    m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplaySelect);
    EXPECT_EQ(Picture().Row(0), "Unit 1  SN1234 10cm*");
    m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplayNormal);
    EXPECT_EQ(Picture().Row(0), "Unit 1  SN1234 10cmX");
    // A value outside the three modes sends nothing and leaves the row as it is.
    EXPECT_EQ(BytesOf([&] { m_pScreen->SetModeMark(static_cast<CPhysicalScreen::EModeDisplay>(7)); }), 0u);

    // A short label has a blank there; nothing is read past it.
    m_pScreen->ShowClient(1);
    m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplaySelect);
    m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplayNormal);
    EXPECT_EQ(Picture().Row(0), Padded("Unit 2"));

    // The cursor comes back where the unit has it.
    SetCursor(m_asScreens[1], true, 0, 6);
    m_pScreen->CheckUpdateScreen();
    m_pScreen->SetModeMark(CPhysicalScreen::eModeDisplayFunction);
    const SSimPicture p = Picture();
    EXPECT_TRUE(p.m_fCursorVisible);
    EXPECT_EQ(p.m_iCursorRow, 1);
    EXPECT_EQ(p.m_iCursorColumn, 6);
}

// Uses no fixture, so no simulated panel exists. The calls must still return and keep their state:
// after remote mode, slot 0 is current and its remote flag is cleared.
TEST(PhysicalScreenWithoutDisplay, RunsOnSilently)
{
    CSandbox sandbox;
    STaskUIScreenData screen;
    Fill(screen, "Unit 1");
    CPhysicalScreen display(6);
    display.AddClient(0, "Unit 1", &screen);
    SetLine(screen, 0, "changed");
    display.CheckUpdateScreen();
    display.SetModeMark(CPhysicalScreen::eModeDisplayFunction);
    display.SetRemoteMode(true);
    display.SetRemoteMode(false);
    EXPECT_EQ(display.GetCurrentIndex(), 0);
    EXPECT_TRUE(screen.m_fRemote == false);
}

}  // namespace
