// The simulated display's decoding of the controller's bytes, its devices in the sandbox, the
// terminal renderer and the terminal key mapping.

#include "platform/host/sandbox.h"
#include "sim/sim_display.h"
#include "sim/sim_keypad.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string ESC(1, '\x1b');

std::string Place(int row, int column)
{
    return ESC + "m" + static_cast<char>(row) + static_cast<char>(column);
}

CSimDisplayDecoder Decode(const std::string& bytes)
{
    CSimDisplayDecoder decoder;
    decoder.Feed(bytes.data(), bytes.size());
    return decoder;
}

struct SDecodeCase {
    const char* m_szName;
    std::string m_szBytes;
    int m_iRow;  // the row checked
    std::string m_szRowText;
    int m_iCursorRow, m_iCursorColumn;
    bool m_fCursorVisible;
    unsigned long m_ulInits, m_ulClears, m_ulMalformed, m_ulOutOfRange, m_ulClipped;
};

TEST(SimDisplayDecoder, SequencesTable)
{
    const std::string blank(20, ' ');
    const SDecodeCase cases[] = {
        {"text at home", "Hello", 0, "Hello" + std::string(15, ' '), 0, 5, false, 0, 0, 0, 0, 0},
        {"initialise", "abc" + ESC + "W", 0, blank, 0, 0, false, 1, 0, 0, 0, 0},
        {"clear", "abc" + ESC + "l", 0, blank, 0, 0, false, 0, 1, 0, 0, 0},
        {"place row 4 column 20", Place(4, 20) + "Z", 3, std::string(19, ' ') + "Z", 3, 20, false, 0, 0, 0, 0, 0},
        {"place row 2 column 3", Place(2, 3) + "ab", 1, "  ab" + std::string(16, ' '), 1, 4, false, 0, 0, 0, 0, 0},
        {"cursor on", ESC + "C", 0, blank, 0, 0, true, 0, 0, 0, 0, 0},
        {"cursor on then off", ESC + "C" + ESC + "c", 0, blank, 0, 0, false, 0, 0, 0, 0, 0},
        {"row 0 out of range", Place(0, 1) + "x", 0, "x" + std::string(19, ' '), 0, 1, false, 0, 0, 0, 1, 0},
        {"row 5 out of range", Place(5, 1), 0, blank, 0, 0, false, 0, 0, 0, 1, 0},
        {"column 21 out of range", Place(1, 21), 0, blank, 0, 0, false, 0, 0, 0, 1, 0},
        {"unknown escape", ESC + "q" + "x", 0, "x" + std::string(19, ' '), 0, 1, false, 0, 0, 1, 0, 0},
        {"clipped past column 20", Place(1, 18) + "abcde", 0, std::string(17, ' ') + "abc", 0, 20, false, 0, 0, 0, 0, 2},
        {"Latin-1 kept", "\xb0" "C", 0, "\xb0" "C" + std::string(18, ' '), 0, 2, false, 0, 0, 0, 0, 0},
    };
    for (const SDecodeCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const CSimDisplayDecoder d = Decode(c.m_szBytes);
        EXPECT_EQ(d.Picture().Row(c.m_iRow), c.m_szRowText);
        EXPECT_EQ(d.Picture().m_iCursorRow, c.m_iCursorRow);
        EXPECT_EQ(d.Picture().m_iCursorColumn, c.m_iCursorColumn);
        EXPECT_EQ(d.Picture().m_fCursorVisible, c.m_fCursorVisible);
        EXPECT_EQ(d.Counts().m_ulInits, c.m_ulInits);
        EXPECT_EQ(d.Counts().m_ulClears, c.m_ulClears);
        EXPECT_EQ(d.Counts().m_ulMalformed, c.m_ulMalformed);
        EXPECT_EQ(d.Counts().m_ulOutOfRange, c.m_ulOutOfRange);
        EXPECT_EQ(d.Counts().m_ulClipped, c.m_ulClipped);
        EXPECT_EQ(d.Counts().m_ulBytes, c.m_szBytes.size());
    }
}

TEST(SimDisplayDecoder, SequenceSplitAtEveryByteGivesTheSamePicture)
{
    const std::string bytes = ESC + "W" + Place(2, 5) + "split" + ESC + "C" + Place(3, 1) + "row three";
    const CSimDisplayDecoder whole = Decode(bytes);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        CSimDisplayDecoder d;
        d.Feed(bytes.data(), cut);
        d.Feed(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(d.Picture(), whole.Picture()) << "cut at " << cut;
        EXPECT_EQ(d.Counts().m_ulBytes, bytes.size());
    }
    EXPECT_EQ(whole.Picture().Row(1), "    split" + std::string(11, ' '));
    EXPECT_EQ(whole.Picture().Row(2), "row three" + std::string(11, ' '));
    EXPECT_TRUE(whole.Picture().m_fCursorVisible);
}

TEST(SimDisplayDecoder, MarkIsNeitherTextNorCounted)
{
    const CSimDisplayDecoder d = Decode("ab" + ESC + std::string(1, '\0') + "\x07" + "c");
    EXPECT_EQ(d.LastMark(), 7);
    EXPECT_EQ(d.Picture().Row(0), "abc" + std::string(17, ' '));
    EXPECT_EQ(d.Counts().m_ulBytes, 3u);
    EXPECT_EQ(d.Counts().m_ulMalformed, 0u);
}

TEST(SimDisplayRender, Latin1AsUtf8AndTheCursorMarked)
{
    CSimDisplayDecoder d;
    const std::string bytes = "20\xb0" "C" + Place(2, 1) + "x" + Place(2, 1) + ESC + "C";
    d.Feed(bytes.data(), bytes.size());
    const std::string text = RenderPicture(d.Picture());
    EXPECT_NE(text.find("|20\xc2\xb0" "C"), std::string::npos) << text;
    EXPECT_NE(text.find("|\x1b[7mx\x1b[27m"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xb0" "C"), text.find("\xc2\xb0" "C") + 1) << "no raw Latin-1 byte";
}

TEST(SimKeypadMap, TerminalKeysToKeypadCharacters)
{
    const struct {
        int m_iKey;
        char m_cKeypad;
    } cases[] = {{'a', 'A'}, {'A', 'A'}, {'c', 'C'}, {'e', 'E'}, {'E', 'E'}, {'\r', 'E'}, {'\n', 'E'},
                 {'s', 'S'}, {'x', 'X'}, {'X', 'X'}, {'0', '0'}, {'9', '9'}, {'.', '.'},
                 {'b', 0},   {' ', 0},   {27, 0},    {'\t', 0},  {200, 0},   {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(MapTerminalKey(c.m_iKey), c.m_cKeypad) << "key " << c.m_iKey;
}

TEST_F(SandboxTest, SimDisplayAndKeypadLinkTheirDevicesAndRemoveThem)
{
    std::string lcd, kpd;
    {
        CSimDisplay display;
        CSimKeypad keypad;
        ASSERT_TRUE(display.IsOpen()) << display.Error();
        ASSERT_TRUE(keypad.IsOpen()) << keypad.Error();
        lcd = m_sandbox.Real("/dev/lcd");
        kpd = m_sandbox.Real("/dev/kpd");
        struct stat st;
        ASSERT_EQ(::lstat(lcd.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));

        // The keypad's key reaches a reader of /dev/kpd unchanged.
        const int reader = ::open(kpd.c_str(), O_RDONLY | O_NOCTTY);
        ASSERT_GE(reader, 0);
        ASSERT_TRUE(keypad.Type("A4\x01"));
        std::string got;
        while (got.size() < 3) {
            pollfd pfd{reader, POLLIN, 0};
            ASSERT_GT(::poll(&pfd, 1, 5000), 0);
            char buffer[8];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            got.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(got, "A4\x01");
        ::close(reader);

        // What the controller writes to /dev/lcd reaches the picture.
        const int writer = ::open(lcd.c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(writer, 0);
        const std::string bytes = Place(3, 2) + "hi";
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(writer);
        ASSERT_TRUE(display.WriteMark(1));
        for (int i = 0; i < 500 && display.Decoder().LastMark() != 1; ++i) {
            pollfd pfd{display.Master(), POLLIN, 0};
            ::poll(&pfd, 1, 10);
            display.Pump();
        }
        EXPECT_EQ(display.Picture().Row(2), " hi" + std::string(17, ' '));
    }
    struct stat st;
    EXPECT_NE(::lstat(lcd.c_str(), &st), 0);
    EXPECT_NE(::lstat(kpd.c_str(), &st), 0);
}

// The platform layer already refuses such a root, before the panel could make its devices.
TEST(SimPanelDevices, RefuseTheMachinesOwnDev)
{
    for (const char* root : {"/", "//", "/dev/.."}) {
        EXPECT_EXIT(
            {
                NPlatform::Host::SetRoot(root);
                CSimDisplay display;
                std::exit(display.IsOpen() ? 0 : 1);
            },
            testing::ExitedWithCode(2), "refusing the sandbox root")
            << root;
    }
}

}  // namespace
