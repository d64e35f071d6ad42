// The script commands' pipe writers: one whole command per write, dropped whole when the pipe
// is full, a script too long for one write refused.

#include "frame/screen_pipe.h"
#include "remote/scrsysarm.h"
#include "support/pipe_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Gives each test a fresh pipe and keeps both ends: the writers under test fill index 1 and Drain
// empties index 0, so a command's exact bytes can be compared.
class ScriptPipeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakeScreenPipe(m_aiPipe)); }
    void TearDown() override
    {
        ::close(m_aiPipe[0]);
        ::close(m_aiPipe[1]);
    }
    // Everything in the pipe now (the read end is switched to non-blocking for it).
    std::string Drain()
    {
        // The write end stays open, so a blocking read of the empty pipe would never return;
        // non-blocking mode lets the drain end. The saved flags are put back afterwards.
        const int flags = ::fcntl(m_aiPipe[0], F_GETFL);
        ::fcntl(m_aiPipe[0], F_SETFL, flags | O_NONBLOCK);
        const std::string out = DrainPipe(m_aiPipe[0]);
        ::fcntl(m_aiPipe[0], F_SETFL, flags);
        return out;
    }
    int m_aiPipe[2] = {-1, -1};
};

TEST_F(ScriptPipeTest, CommandsCarryRouteCommandAndPayloadInByteOrder)
{
    const char route = static_cast<char>(CScrSystemArm::cucRoute);
    EXPECT_TRUE(CScrSystemArm::PipeHeader(m_aiPipe[1], route, 5));
    EXPECT_EQ(Drain(), std::string("\x95\x05", 2));

    EXPECT_TRUE(CScrSystemArm::PipeCommandContinueData(m_aiPipe[1], route, 1.5f));
    const std::string data = Drain();
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data.substr(0, 2), std::string("\x95\x02", 2));
    // The payload starts at offset 2, so it is copied out rather than read through a float pointer
    // that could be misaligned.
    float value = 0;
    std::memcpy(&value, data.data() + 2, 4);
    EXPECT_EQ(value, 1.5f);

    const std::string script = "step records";
    EXPECT_TRUE(CScrSystemArm::PipeCommandExecute(m_aiPipe[1], route, script.data(),
                                                  static_cast<unsigned>(script.size())));
    const std::string execute = Drain();
    ASSERT_EQ(execute.size(), 6 + script.size());
    // The explicit length keeps the zero command byte; a string made from the literal alone would
    // stop before it.
    EXPECT_EQ(execute.substr(0, 2), std::string("\x95\x00", 2));
    std::uint32_t length = 0;
    std::memcpy(&length, execute.data() + 2, 4);
    EXPECT_EQ(length, script.size());
    EXPECT_EQ(execute.substr(6), script);

    // A null script is accepted with length 0 and still sends the whole six-byte head, its last
    // four bytes being the zero length.
    EXPECT_TRUE(CScrSystemArm::PipeCommandExecute(m_aiPipe[1], route, nullptr, 0));
    EXPECT_EQ(Drain(), std::string("\x95\x00\x00\x00\x00\x00", 6));
}

TEST_F(ScriptPipeTest, AScriptLongerThanOneWriteIsRefused)
{
    // The head takes 6 bytes, so this script makes one write of exactly PIPE_BUF bytes, the most
    // that POSIX keeps in one piece. With a PIPE_BUF of 4096, 4090 script bytes fit and 4091 do
    // not.
    const std::string fits(PIPE_BUF - 6, 's');
    const std::string tooLong(PIPE_BUF - 5, 's');
    EXPECT_FALSE(CScrSystemArm::PipeCommandExecute(m_aiPipe[1], 'r', tooLong.data(),
                                                   static_cast<unsigned>(tooLong.size())));
    // A refusal must not leave a head behind, or the reader would take later bytes for the script.
    EXPECT_EQ(Drain(), "");
    EXPECT_TRUE(CScrSystemArm::PipeCommandExecute(m_aiPipe[1], 'r', fits.data(),
                                                  static_cast<unsigned>(fits.size())));
    EXPECT_EQ(Drain().size(), static_cast<std::size_t>(PIPE_BUF));
}

TEST_F(ScriptPipeTest, AFullPipeDropsACommandWholeAndTakesTheNextOnceRead)
{
    // Fill to within 3 bytes of full: a 6-byte command cannot go in, not even in part.
    const int capacity = ::fcntl(m_aiPipe[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string filler(static_cast<std::size_t>(capacity - 3), 'k');
    std::size_t at = 0;
    // A write longer than PIPE_BUF may take only part of the bytes, hence the loop.
    while (at < filler.size()) {
        const ssize_t n = ::write(m_aiPipe[1], filler.data() + at, filler.size() - at);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
    EXPECT_FALSE(CScrSystemArm::PipeCommandContinueData(m_aiPipe[1], 'r', 2.0f));
    // Two bytes still fit into the 3 left free, which also shows that the dropped command used
    // none of them.
    EXPECT_TRUE(CScrSystemArm::PipeHeader(m_aiPipe[1], 'r', 1));
    const std::string data = Drain();
    EXPECT_EQ(data.size(), filler.size() + 2);
    EXPECT_EQ(data.substr(filler.size()), "r\x01");
    EXPECT_TRUE(CScrSystemArm::PipeCommandContinueData(m_aiPipe[1], 'r', 2.0f));
    EXPECT_EQ(Drain().size(), 6u);
}

}  // namespace
