/*
 * Checks writing and reading of the version line at the head of a file, and the skipping of
 * section headings that follows it. ReadVersion returns 0 both for a file with no version line and
 * for a damaged one; the readable flag, or the stream's fail state when no flag is passed, tells
 * the two apart. A reader takes the version first and then calls SkipSectionHeading, which also
 * consumes the newline left behind by the version.
 */
#include "foundation/version_file.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(VersionFile, VersionLineIsHeadingBlankVersionNewline)
{
    EXPECT_EQ("Collected Data Version 3\n", MakeVersionString("Collected Data Version", 3));
    EXPECT_EQ("Setup Options Version 8\n", MakeVersionString("Setup Options Version", 8));
}

TEST(VersionFile, ReadsVersionAndLeavesTheRestOfItsLine)
{
    std::istringstream in(MakeVersionString("Setup Options Version", 8) + "\n# Units\n12 x");
    // Starts with the opposite of the expected answer, so the flag must have been set by the call.
    // The other tests do the same.
    bool readable = false;
    EXPECT_EQ(8, ReadVersion(in, "Setup Options Version", readable));
    EXPECT_TRUE(readable);
    EXPECT_EQ('\n', in.peek());
    // Passes the rest of the version line, the empty line and "# Units", and stops before the 12.
    SkipSectionHeading(in);
    int value = 0;
    in >> value;
    EXPECT_EQ(12, value);
}

TEST(VersionFile, FileWithoutVersionLineIsReadAgainFromItsStart)
{
    const char* const aszTexts[] = {
        "1.5\n2.5\n",
        "x Setup Options Version 8\n",
        "Setup Options",
        "no newline at all",
    };
    for (const char* text : aszTexts) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        bool readable = false;
        EXPECT_EQ(0, ReadVersion(in, "Setup Options Version", readable));
        EXPECT_TRUE(readable);
        // peek gives the first character only if the position is back at 0 and the end-of-file
        // state is cleared, which matters for the texts that have no newline.
        EXPECT_EQ(text[0], in.peek());
    }
    // Kept out of the table because an empty text has no first character to find again: text[0]
    // would be the terminating null, while peek reports the end.
    std::istringstream empty("");
    bool readable = false;
    EXPECT_EQ(0, ReadVersion(empty, "Setup Options Version", readable));
    EXPECT_TRUE(readable);
}

TEST(VersionFile, DamagedVersionLineIsToldFromTheOldestFormat)
{
    const char* const aszTexts[] = {
        "Setup Options Version x\n1\n",
        "Setup Options Version\n1\n",
        "Setup Options Version",
    };
    for (const char* text : aszTexts) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        bool readable = true;
        EXPECT_EQ(0, ReadVersion(in, "Setup Options Version", readable));
        EXPECT_FALSE(readable);

        // Without the flag the caller learns of the damage from the failed stream.
        std::istringstream plain(text);
        EXPECT_EQ(0, ReadVersion(plain, "Setup Options Version"));
        EXPECT_TRUE(plain.fail());
    }
    // The text is good, but a stream that has already failed must not pass for a file of the
    // oldest format.
    std::istringstream failed("Setup Options Version 8\n");
    failed.setstate(std::ios::failbit);
    bool readable = true;
    EXPECT_EQ(0, ReadVersion(failed, "Setup Options Version", readable));
    EXPECT_FALSE(readable);
}

TEST(VersionFile, VersionLineWithoutNewlineStillGivesItsVersion)
{
    std::istringstream in("Collected Data Version 3");
    EXPECT_EQ(3, ReadVersion(in, "Collected Data Version"));
}

TEST(VersionFile, SkipsEmptyAndSectionLinesOnly)
{
    const struct {
        const char* m_szText;
        int m_iNext;  // the character left unread, or -1 for the end
    } cases[] = {
        {"\n\n# Sample\n12\n", '1'},
        {"\n#a\n\n#b\n", -1},
        {"#only", -1},
        {"  # not a section\n", ' '},
        {"5", '5'},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szText);
        std::istringstream in(c.m_szText);
        // A section line has '#' as its very first character. With blanks before it the line
        // counts as data, and nothing of it is consumed.
        SkipSectionHeading(in);
        EXPECT_EQ(c.m_iNext, in.get());
    }
}
