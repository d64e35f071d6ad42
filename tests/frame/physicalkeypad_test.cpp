// The keypad: its characters by mode as key codes in the current slot's pipe, the mode marks,
// the unit selection, and the command writers' bytes.

#include "frame/physicalkeypad.h"
#include "frame/screen_pipe.h"
#include "platform/host/sandbox.h"
#include "support/pipe_writer.h"
#include "support/sandbox.h"
#include "support/sim_panel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// The size is explicit, so zero bytes inside the data are kept and the result can be compared with
// what a pipe delivered.
std::string Bytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Copies the value's memory as it lies, so it suits only plain data such as the command structures
// and floats; a type holding pointers would yield their addresses instead of its content.
template <typename T>
std::string Bytes(const T& value)
{
    return Bytes(&value, sizeof value);
}

// What the pipe holds now, read without waiting.
std::string Drain(int fd) { return DrainPipe(fd); }

class PhysicalKeyPadTest : public SandboxTest {
protected:
    // The panel has to run before the screen and keypad are made, and the screen before the
    // keypad, which is constructed with a reference to it.
    void SetUp() override
    {
        ASSERT_TRUE(m_pPanel->IsRunning()) << m_pPanel->Error();
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(MakeScreenPipe(m_aaiPipes[i]));
            ::fcntl(m_aaiPipes[i][0], F_SETFL, O_NONBLOCK);
            // Zeroing comes first because it covers the whole structure; the text lines are then
            // filled with blanks, which the zeroing would otherwise wipe out.
            std::memset(&m_asScreens[i], 0, sizeof m_asScreens[i]);
            std::memset(m_asScreens[i].m_aszLines, ' ', sizeof m_asScreens[i].m_aszLines);
        }
        // This label is exactly 20 characters long, so its final 'X' stands in column 19, the
        // place Mark() reads. Slot 2's label ends in 'Y' there, which tells the two apart.
        std::strcpy(m_asScreens[0].m_szLabel, "Unit 1  SN1234 10cmX");
        std::strcpy(m_asScreens[1].m_szLabel, "Unit 2");
        std::strcpy(m_asScreens[2].m_szLabel, "Unit 3  SN0003 10cmY");
        m_pScreen = std::make_unique<CPhysicalScreen>(6);
        m_pKeyPad = std::make_unique<CPhysicalKeyPad>(*m_pScreen, 6);
    }
    void TearDown() override
    {
        // Reverse order of construction: the keypad goes before the screen it was given, and the
        // pipes are closed only when nothing is left that could write to them.
        m_pKeyPad.reset();
        m_pScreen.reset();
        for (auto& pipe : m_aaiPipes) {
            for (int fd : pipe) ::close(fd);
        }
    }
    // Connects a slot on both sides, its label and data to the screen and its pipe's write end to
    // the keypad. Slots that a test leaves out have no output pipe, which several tests rely on.
    void Register(int slot)
    {
        m_pScreen->AddClient(static_cast<unsigned>(slot), m_asScreens[slot].m_szLabel, &m_asScreens[slot]);
        m_pKeyPad->SetOutputPipe(slot, m_aaiPipes[slot][1]);
    }
    char Mark()
    {
        // The picture is read only after a sync, so that what was drawn before the call is
        // included.
        EXPECT_TRUE(m_pPanel->Sync());
        return m_pPanel->Picture().m_aacRows[0][19];
    }
    // One wait of the process's loop on the keypad alone, at most 10 ms.
    void Pass(bool discard)
    {
        fd_set read;
        FD_ZERO(&read);
        m_pKeyPad->InitFDSet(&read);
        timeval timeout{0, 10000};
        // MaxFD raises the number passed in if the keypad has a higher descriptor. With no device
        // watched it stays -1, select gets 0 descriptors and simply waits out the 10 ms.
        if (::select(m_pKeyPad->MaxFD(-1) + 1, &read, nullptr, nullptr, &timeout) > 0)
            m_pKeyPad->ProcessChars(&read, discard);
    }
    // Feeds the keys through /dev/kpd until the slot's pipe holds the expected bytes.
    bool TypeUntil(const std::string& keys, int slot, const std::string& expected, bool discard = false)
    {
        if (!m_pPanel->Type(keys)) return false;
        std::string got;
        // At most 500 passes of up to 10 ms, about 5 s of waiting. Discarded keys leave no bytes
        // to count, so that case runs 22 passes and then checks that nothing came through.
        for (int pass = 0; pass < 500; ++pass) {
            Pass(discard);
            got += Drain(m_aaiPipes[slot][0]);
            if (got.size() >= expected.size() && !discard) break;
            if (discard && pass > 20) break;
        }
        EXPECT_EQ(got, expected);
        return got == expected;
    }

    // Members are constructed in this order, so the virtual time is in place before the panel is
    // created and is removed after it.
    NPlatform::Host::CVirtualTime m_cTime;
    std::unique_ptr<CSimulatedPanel> m_pPanel = std::make_unique<CSimulatedPanel>();
    // For each slot, index 0 is the end the tests read and index 1 the end the keypad writes.
    int m_aaiPipes[6][2];
    STaskUIScreenData m_asScreens[6];
    std::unique_ptr<CPhysicalScreen> m_pScreen;
    std::unique_ptr<CPhysicalKeyPad> m_pKeyPad;
};

TEST_F(PhysicalKeyPadTest, TranslationTable)
{
    Register(0);
    // Stands for "no byte sent"; it lies outside the codes in the table, all of which are
    // positive.
    const int none = -1;
    // Each row gives the mode, the key, the code sent, the mode afterwards and the mark. For
    // example, '4' in mode 0 sends '4', while in mode 1 it sends code 1, returns to mode 0 and
    // brings back the label's 'X'.
    const struct {
        int m_iMode;
        char m_cChar;
        int m_iCode;
        int m_iModeAfter;
        char m_cMark;
    } cases[] = {
        {0, 'A', none, 1, '+'}, {0, 'C', 14, 0, 'X'}, {0, 'E', 13, 0, 'X'}, {0, 'S', 23, 0, 'X'},
        {0, 'X', 24, 0, 'X'},   {0, '.', '.', 0, 'X'}, {0, '0', '0', 0, 'X'}, {0, '4', '4', 0, 'X'},
        {0, '9', '9', 0, 'X'},  {0, 'b', 'b', 0, 'X'},
        {1, 'A', none, 0, 'X'}, {1, 'C', none, 2, '*'}, {1, 'E', 2, 0, 'X'},   {1, 'S', 23, 0, 'X'},
        {1, 'X', 27, 0, 'X'},   {1, '.', 15, 0, 'X'},   {1, '0', 26, 0, 'X'},  {1, '1', 25, 0, 'X'},
        {1, '2', 21, 0, 'X'},   {1, '3', 20, 0, 'X'},   {1, '4', 1, 0, 'X'},   {1, '5', 18, 0, 'X'},
        {1, '6', 16, 0, 'X'},   {1, '7', '7', 0, 'X'},  {1, '8', '8', 0, 'X'}, {1, '9', '9', 0, 'X'},
        {1, 'b', none, 0, 'X'},
        {2, 'A', none, 0, 'X'}, {2, 'C', none, 0, 'X'}, {2, 'E', none, 0, 'X'}, {2, 'X', none, 0, 'X'},
        {2, '1', none, 0, 'X'}, {2, '7', none, 0, 'X'}, {2, '.', none, 0, 'X'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.m_iMode) + " char " + c.m_cChar);
        // The mode is reached by keys as a user would: 'A' leads from 0 to 1, then 'C' from 1 to
        // 2.
        if (c.m_iMode >= 1) m_pKeyPad->ProcessCharStd('A');
        if (c.m_iMode == 2) m_pKeyPad->ProcessCharFcn('C');
        ASSERT_EQ(m_pKeyPad->GetMode(), c.m_iMode);
        switch (c.m_iMode) {
        case 0:
            m_pKeyPad->ProcessCharStd(c.m_cChar);
            break;
        case 1:
            m_pKeyPad->ProcessCharFcn(c.m_cChar);
            break;
        default:
            m_pKeyPad->ProcessCharSelect(c.m_cChar);
            break;
        }
        const std::string sent = Drain(m_aaiPipes[0][0]);
        EXPECT_EQ(sent, c.m_iCode == none ? std::string() : std::string(1, static_cast<char>(c.m_iCode)));
        EXPECT_EQ(m_pKeyPad->GetMode(), c.m_iModeAfter);
        EXPECT_EQ(Mark(), c.m_cMark);
        // Back to standard mode for the next case.
        if (m_pKeyPad->GetMode() == 1) m_pKeyPad->ProcessCharFcn('A');
        Drain(m_aaiPipes[0][0]);
    }
}

TEST_F(PhysicalKeyPadTest, KeysThroughTheDeviceWithTheMarkBetween)
{
    Register(0);
    ASSERT_TRUE(TypeUntil("A", 0, ""));
    EXPECT_EQ(Mark(), '+');
    ASSERT_TRUE(TypeUntil("4", 0, "\x01"));
    EXPECT_EQ(Mark(), 'X');
    // The first 'A' enters function mode and the second leaves it, so 'E' sends code 13, the
    // carriage return, and "12." passes unchanged.
    ASSERT_TRUE(TypeUntil("AAE12.", 0, "\r12."));
    EXPECT_TRUE(m_pKeyPad->IsWatched());
}

TEST_F(PhysicalKeyPadTest, EndedDeviceIsNoLongerWatched)
{
    Register(0);
    ASSERT_TRUE(m_pKeyPad->IsWatched());
    // Destroying the panel ends the device's other side. The keypad notices this only while
    // processing input, hence the passes that follow.
    m_pPanel.reset();
    for (int pass = 0; pass < 100 && m_pKeyPad->IsWatched(); ++pass) Pass(false);
    EXPECT_FALSE(m_pKeyPad->IsWatched());
    EXPECT_EQ(m_pKeyPad->MaxFD(-1), -1);
}

TEST_F(PhysicalKeyPadTest, RemoteModeReadsAndDropsEveryKeyAndKeepsTheMode)
{
    Register(0);
    // Outside remote mode these keys would send code 1 and a carriage return. The mode must stay 0
    // as well, so even the 'A' may not be acted on.
    TypeUntil("A4E", 0, "", true);
    EXPECT_EQ(m_pKeyPad->GetMode(), 0);
    ASSERT_TRUE(TypeUntil("E", 0, "\r")) << "later keys are not stuck behind dropped ones";
}

TEST_F(PhysicalKeyPadTest, UnitSelectOfRegisteredAndUnregisteredSlots)
{
    Register(0);
    Register(1);
    Register(2);
    // 'A' and 'C' lead to unit selection, '3' picks the third unit, slot 2, and ends the mode. The
    // 'E' then shows where keys go now: its carriage return must arrive in slot 2's pipe.
    ASSERT_TRUE(TypeUntil("AC3E", 2, "\r"));
    EXPECT_EQ(m_pScreen->GetCurrentIndex(), 2);
    EXPECT_EQ(m_pKeyPad->GetCurrentSlot(), 2);
    EXPECT_EQ(Mark(), 'Y') << "the mark restored from the new slot's label";

    // Slot 5 is not registered: nothing changes, the mode ends.
    ASSERT_TRUE(TypeUntil("AC6E", 2, "\r"));
    EXPECT_EQ(m_pScreen->GetCurrentIndex(), 2);
    EXPECT_EQ(m_pKeyPad->GetCurrentSlot(), 2);

    // The display shows another slot (a terminal's switch): the keypad stays on its own.
    m_pScreen->ShowClient(1);
    ASSERT_TRUE(TypeUntil("5", 2, "5"));
    // Slot 1 is the one displayed, yet its pipe must stay empty.
    EXPECT_EQ(Drain(m_aaiPipes[1][0]), "");
}

TEST_F(PhysicalKeyPadTest, WritersExactBytes)
{
    Register(0);
    unsigned char bytes[sizeof(CComOperTypes::SStartAnalysis)];
    // Multiples of 3 modulo 256 do not repeat within 256 bytes, so a shifted, swapped or missing
    // byte shows up in the comparison.
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 3);
    CComOperTypes::SStartAnalysis start;
    std::memcpy(&start, bytes, sizeof start);
    SCalibrationData calibration{};
    calibration.m_flPressureScale = 0.5f;
    calibration.m_alFurther[2] = -7;
    const float f = 3.25f;
    // Expected bytes are the command byte, then the arguments in call order. Small integers take
    // one byte: -2 becomes 0xFE. PressKeys has no command byte of its own and sends just the key
    // codes, 26, 13 and 13.
    const struct {
        const char* m_szName;
        std::function<bool(CPhysicalKeyPad&, int)> m_fnWrite;
        std::string m_szBytes;
    } cases[] = {
        {"PressKey", [](CPhysicalKeyPad& k, int s) { return k.PressKey(s, eKeyOpenValve); }, "\x80"},
        {"StartFrontEndAnalysis", [&](CPhysicalKeyPad& k, int s) { return k.StartFrontEndAnalysis(s, start); },
         "\x8e" + Bytes(start)},
        {"StartFrontEndZeroVolume", [&](CPhysicalKeyPad& k, int s) { return k.StartFrontEndZeroVolume(s, start, -2); },
         "\x8f" + Bytes(start) + "\xfe"},
        {"StartFrontEndVolumeScale",
         [&](CPhysicalKeyPad& k, int s) { return k.StartFrontEndVolumeScale(s, start, f, 1); },
         "\x90" + Bytes(start) + Bytes(f) + "\x01"},
        {"CalibrateTemperatureOffset", [&](CPhysicalKeyPad& k, int s) { return k.CalibrateTemperatureOffset(s, f); },
         "\x91" + Bytes(f)},
        {"CalibratePressureScale", [&](CPhysicalKeyPad& k, int s) { return k.CalibratePressureScale(s, f); },
         "\x92" + Bytes(f)},
        {"ResetPressureCalibration", [](CPhysicalKeyPad& k, int s) { return k.ResetPressureCalibration(s); }, "\x93"},
        {"SetAMCalibration", [&](CPhysicalKeyPad& k, int s) { return k.SetAMCalibration(s, calibration); },
         "\x94" + Bytes(calibration)},
        {"ClearMessageQueue", [](CPhysicalKeyPad& k, int s) { return k.ClearMessageQueue(s); }, "\x96"},
        {"PressKeys", [](CPhysicalKeyPad& k, int s) { return k.PressKeys(s, {eKeyZero, eKeyEnter, eKeyEnter}); },
         "\x1a\x0d\x0d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        EXPECT_TRUE(c.m_fnWrite(*m_pKeyPad, 0));
        EXPECT_EQ(Drain(m_aaiPipes[0][0]), c.m_szBytes);
        // Outside the slots, or a slot without a pipe: nothing anywhere.
        for (int slot : {6, -1, 1, 1000, -1000}) EXPECT_FALSE(c.m_fnWrite(*m_pKeyPad, slot)) << slot;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Drain(m_aaiPipes[i][0]), "") << "slot " << i;
    }
    // -1 and 6 lie just outside slots 0 to 5 and must be ignored. Slot 1 has no pipe, so a key for
    // it may not turn up in the pipe offered here.
    m_pKeyPad->SetOutputPipe(-1, m_aaiPipes[1][1]);
    m_pKeyPad->SetOutputPipe(6, m_aaiPipes[1][1]);
    m_pKeyPad->PressKey(1, eKeyEnter);
    EXPECT_EQ(Drain(m_aaiPipes[1][0]), "");
}

TEST_F(PhysicalKeyPadTest, FullPipeDropsACommandWholeAndTakesTheNextWhole)
{
    Register(0);
    const int writer = m_aaiPipes[0][1];
    // Large blocks fill the pipe quickly, then single bytes use up what is left, until not even a
    // one-byte command fits. The loops end only because the write end does not block.
    std::string filler(4096, 'f');
    std::size_t filled = 0;
    ssize_t n;
    while ((n = ::write(writer, filler.data(), filler.size())) > 0) filled += static_cast<std::size_t>(n);
    while ((n = ::write(writer, "f", 1)) > 0) filled += 1;
    ASSERT_EQ(errno, EAGAIN);
    CComOperTypes::SStartAnalysis start{};
    EXPECT_FALSE(m_pKeyPad->StartFrontEndAnalysis(0, start));
    EXPECT_FALSE(m_pKeyPad->PressKey(0, eKeyEnter));
    EXPECT_FALSE(m_pKeyPad->PressKeys(0, {eKeyEscape, eKeyEnter}));
    const std::string drained = Drain(m_aaiPipes[0][0]);
    // The same count as was filled in, and nothing but 'f', means that the refused commands
    // neither added a byte nor replaced one.
    EXPECT_EQ(drained.size(), filled);
    EXPECT_EQ(drained.find_first_not_of('f'), std::string::npos) << "no part of a command went in";
    // With the pipe emptied, the next command must arrive complete and alone, with no remainder of
    // the refused ones before it.
    EXPECT_TRUE(m_pKeyPad->StartFrontEndAnalysis(0, start));
    EXPECT_EQ(Drain(m_aaiPipes[0][0]), "\x8e" + Bytes(start));
}

}  // namespace
