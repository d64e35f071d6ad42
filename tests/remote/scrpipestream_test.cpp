// Script commands between the user-interface process and a unit: the stream that writes them
// into the slot's non-blocking screen pipe without ever waiting for the unit, and the unit's
// reader that takes a script of at most the cap and reads anything longer on unkept.

#include "foundation/pipe_write.h"
#include "frame/screen_pipe.h"
#include "remote/scrpipecmd.h"
#include "remote/scrsysarm.h"
#include "support/pipe_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks both ends of the script command pipe. On the sending side, CScrPipeStream puts what fits
// into a non-blocking pipe, keeps the rest and moves it on with each Pump, while a reservation
// keeps other writers out of a half-sent script. On the receiving side, CScrSystemArm reads a
// command after its route byte and hands a script to a static handler. The tests join the two
// through bytes: what the stream wrote is drained and parsed back, and hand-made byte strings,
// some cut short, are fed to the reader.
constexpr char cRoute = static_cast<char>(CScrSystemArm::cucRoute);

// The pattern repeats every 23 bytes, which does not divide the power-of-two sizes pipes work in:
// losing 4096 bytes would shift the letters by 2 and show in a comparison. It uses a to w, so the
// '5' and 'Z' of the tests cannot be mistaken for script.
std::string Script(std::size_t length)
{
    std::string script(length, '\0');
    for (std::size_t i = 0; i < length; ++i) script[i] = static_cast<char>('a' + i % 23);
    return script;
}

// The array is handed to SendScript and not deleted by the tests, even when the call refuses it,
// so they rely on the stream to free it.
char* Copy(const std::string& bytes)
{
    char* copy = new char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// One command as it comes out of the pipe after its route byte.
struct SRead {
    int m_iCommand;
    std::string m_szScript;
    float m_flValue;
};

class ScriptStreamTest : public ::testing::Test {
protected:
    // The read end is made non-blocking too, so that draining an empty pipe returns instead of
    // waiting for a writer.
    void SetUp() override
    {
        ASSERT_TRUE(MakeScreenPipe(m_aiPipe));
        ::fcntl(m_aiPipe[0], F_SETFL, ::fcntl(m_aiPipe[0], F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override
    {
        ::close(m_aiPipe[0]);
        ::close(m_aiPipe[1]);
    }
    // What the pipe holds now.
    std::string Drain() { return DrainPipe(m_aiPipe[0]); }
    // Pumps and drains until the stream holds nothing; the passes it took.
    int PumpUntilIdle(CScrPipeStream& stream, std::string& out)
    {
        // The limit of 1000 passes turns a stream that makes no progress into a failed check
        // instead of a hang. The drain after the loop also collects commands that went straight
        // into the pipe, when the stream is idle from the start.
        int passes = 0;
        while (!stream.IsIdle() && passes < 1000) {
            stream.Pump();
            out += Drain();
            ++passes;
        }
        out += Drain();
        return passes;
    }
    void FillPipe()
    {
        // Filling the whole capacity leaves no room for even a one-byte command, so whatever is
        // sent next has to be held by the stream.
        const int capacity = ::fcntl(m_aiPipe[1], F_GETPIPE_SZ);
        ASSERT_GT(capacity, 0);
        m_szFiller.assign(static_cast<std::size_t>(capacity), 'k');
        ASSERT_EQ(::write(m_aiPipe[1], m_szFiller.data(), m_szFiller.size()), capacity);
    }
    // Parses the bytes back command by command, as the unit reads them.
    static std::vector<SRead> Parse(const std::string& bytes)
    {
        // The bytes may exceed what a pipe holds, so they are written by a helper while this loop
        // reads. The loop ends when read reports the end of the pipe.
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        CPipeWriter writer(ends[1], bytes, true);
        std::vector<SRead> commands;
        char route;
        while (::read(ends[0], &route, 1) == 1) {
            EXPECT_EQ(route, cRoute);
            SScrPipeCommand command;
            char* script = nullptr;
            if (!ReadScrPipeCommand(ends[0], command, script, CScrSystemArm::cuiMaxScriptLength)) {
                ADD_FAILURE() << "a command cut off";
                break;
            }
            SRead read{command.m_iCommand, {}, command.m_flValue};
            // The script has no terminating zero, so its length comes from the command. The
            // pointer is null for commands without a script, and otherwise the array belongs to
            // this caller.
            if (script) read.m_szScript.assign(script, command.m_ulDataLength);
            delete[] script;
            commands.push_back(read);
        }
        writer.Join();
        ::close(ends[0]);
        return commands;
    }

    int m_aiPipe[2] = {-1, -1};
    std::string m_szFiller;
};

// The unit reads at once, late or never: the user-interface process never waits, nothing else
// enters the script, the PC's cancel follows it and a second script meanwhile is dropped.
TEST_F(ScriptStreamTest, AScriptWaitsInItsStreamWhateverTheReaderDoes)
{
    enum EReader { eAtOnce, eLate, eNever };
    // The order matters: eNever leaves the pipe full and the script unfinished, so it has to come
    // last.
    for (const EReader reader : {eAtOnce, eLate, eNever}) {
        SCOPED_TRACE(static_cast<int>(reader));
        CScrPipeStream stream(m_aiPipe[1], cRoute);
        const std::string script = Script(CScrSystemArm::cuiMaxScriptLength);
        std::string out;
        if (reader == eAtOnce) {
            ASSERT_TRUE(stream.SendScript(Copy(script), static_cast<std::uint32_t>(script.size())));
            EXPECT_LE(PumpUntilIdle(stream, out), 3);
            ASSERT_TRUE(stream.SendCommand(CScrSystemArm::eCommandCancel));
            EXPECT_TRUE(stream.IsIdle()) << "nothing held: it went in at once";
            out += Drain();
        } else {
            // More than the pipe holds: the rest waits.
            ASSERT_TRUE(stream.SendScript(Copy(script), static_cast<std::uint32_t>(script.size())));
            EXPECT_TRUE(stream.HoldsScript());
            EXPECT_GT(stream.ScriptLeft(), 0u);
            const char key[1] = {'5'};
            EXPECT_FALSE(WritePipeCommand(m_aiPipe[1], key, 1)) << "a key inside the script";
            EXPECT_FALSE(stream.SendScript(Copy("second"), 6));
            EXPECT_EQ(stream.Dropped(), 1u);
            // A command sent behind a held script is accepted and queued, unlike a second script,
            // which is refused and counted as dropped.
            ASSERT_TRUE(stream.SendCommand(CScrSystemArm::eCommandCancel));
            EXPECT_EQ(stream.Queued(), 1u);
            // With the pipe full, pumping must return without blocking and without giving up the
            // script.
            for (int pass = 0; pass < 10; ++pass) stream.Pump();
            EXPECT_TRUE(stream.HoldsScript());
            if (reader == eNever) continue;
            char part[4096];
            ASSERT_EQ(::read(m_aiPipe[0], part, sizeof part), static_cast<ssize_t>(sizeof part));
            out.append(part, sizeof part);
            EXPECT_FALSE(WritePipeCommand(m_aiPipe[1], key, 1)) << "room, but the script holds the pipe";
            PumpUntilIdle(stream, out);
            EXPECT_FALSE(IsPipeReserved(m_aiPipe[1]));
        }
        const std::vector<SRead> commands = Parse(out);
        // Exactly two commands show that the refused key and the dropped second script left no
        // bytes behind.
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].m_iCommand, CScrSystemArm::eCommandExecute);
        EXPECT_EQ(commands[0].m_szScript, script);
        EXPECT_EQ(commands[1].m_iCommand, CScrSystemArm::eCommandCancel);
        const char key[1] = {'5'};
        EXPECT_TRUE(WritePipeCommand(m_aiPipe[1], key, 1));
        EXPECT_EQ(Drain(), "5");
    }
}

TEST_F(ScriptStreamTest, CommandsOnAFullPipeQueueInOrderAndTheNewestIsDroppedWhenTheQueueIsFull)
{
    CScrPipeStream stream(m_aiPipe[1], cRoute);
    FillPipe();
    EXPECT_TRUE(stream.SendCommand(CScrSystemArm::eCommandSuspend));
    EXPECT_TRUE(stream.SendScript(Copy("abc"), 3));
    EXPECT_TRUE(stream.SendCommand(CScrSystemArm::eCommandContinueData, 2.5f));
    // Starts at 2 because Suspend and ContinueData already take two places; the script does not
    // count towards Queued. The loop therefore fills the queue exactly, and the following Done is
    // refused.
    for (unsigned i = 2; i < CScrPipeStream::cuiQueueSize; ++i) EXPECT_TRUE(stream.SendCommand(CScrSystemArm::eCommandSkip));
    EXPECT_FALSE(stream.SendCommand(CScrSystemArm::eCommandDone));
    EXPECT_EQ(stream.Dropped(), 1u);
    stream.Pump();
    EXPECT_EQ(stream.Queued(), CScrPipeStream::cuiQueueSize);

    std::string out = Drain();
    ASSERT_EQ(out.substr(0, m_szFiller.size()), m_szFiller);
    // The filler has no route bytes and would fail the parse.
    out.erase(0, m_szFiller.size());
    PumpUntilIdle(stream, out);
    const std::vector<SRead> commands = Parse(out);
    // A full queue plus the script makes cuiQueueSize + 1 commands.
    ASSERT_EQ(commands.size(), 2 + CScrPipeStream::cuiQueueSize - 1);
    EXPECT_EQ(commands[0].m_iCommand, CScrSystemArm::eCommandSuspend);
    EXPECT_EQ(commands[1].m_iCommand, CScrSystemArm::eCommandExecute);
    EXPECT_EQ(commands[1].m_szScript, "abc");
    EXPECT_EQ(commands[2].m_iCommand, CScrSystemArm::eCommandContinueData);
    EXPECT_EQ(commands[2].m_flValue, 2.5f);
    for (std::size_t i = 3; i < commands.size(); ++i) EXPECT_EQ(commands[i].m_iCommand, CScrSystemArm::eCommandSkip);
}

TEST_F(ScriptStreamTest, AnEmptyScriptIsItsHeadAlone)
{
    CScrPipeStream stream(m_aiPipe[1], cRoute);
    EXPECT_TRUE(stream.SendScript(new char[0], 0));
    // The six bytes fit at once, so no Pump is needed: route, command 0 and a four-byte length of
    // 0.
    EXPECT_TRUE(stream.IsIdle());
    EXPECT_EQ(Drain(), std::string("\x95\0\0\0\0\0", 6));
}

// The unit's side: the script handed over has exactly its length, a longer one allocates
// nothing, and the next byte is read in step.
std::vector<std::string> g_aszReceived;

// The handler is a plain function without a context argument, so it leaves its result in a global.
// It owns the array and must delete it.
void TakeScript(CScrSystemArm&, char* script, unsigned int length)
{
    g_aszReceived.emplace_back(script, length);
    delete[] script;
}

class ReadPipeCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_aszReceived.clear();
        CScrSystemArm::SetReceivedScriptHandler(TakeScript);
    }
    // The handler is static and would otherwise stay set after this fixture is gone.
    void TearDown() override { CScrSystemArm::SetReceivedScriptHandler(nullptr); }

    // Writes the bytes from a thread (more than a pipe holds) and runs the reader over them
    // after each route byte; the bytes that were not commands, in order.
    std::string Run(const std::string& bytes, std::vector<int>* commands = nullptr)
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        CPipeWriter writer(ends[1], bytes, true);
        std::string others;
        char c;
        // The reader must consume exactly its own command. If it took too little, leftovers would
        // appear in the returned string; if too much, a following byte would be missing from it.
        while (::read(ends[0], &c, 1) == 1) {
            if (c != cRoute) {
                others += c;
                continue;
            }
            m_pSystem->ReadPipeCommand(ends[0]);
            if (commands) commands->push_back(m_pSystem->GetLastPipeCommand());
        }
        writer.Join();
        ::close(ends[0]);
        return others;
    }
    // The announced length is separate from the script's real one, so that a test can promise more
    // bytes than it sends. It is written in the machine's own byte order, since both ends run on
    // the same machine.
    static std::string Execute(const std::string& script, std::uint32_t announced)
    {
        std::string bytes{cRoute, '\0'};
        bytes.append(reinterpret_cast<const char*>(&announced), 4);
        return bytes + script;
    }

    CSemaphore m_cLock;
    CEventGroup m_cEvents{m_cLock};
    std::unique_ptr<CScrSystemArm> m_pSystem = std::make_unique<CScrSystemArm>(m_cEvents, 1);
};

TEST_F(ReadPipeCommandTest, AScriptUpToTheCapIsHandedOverAndALongerOneIsReadOnUnkept)
{
    const std::uint32_t cap = CScrSystemArm::cuiMaxScriptLength;
    const struct {
        std::uint32_t m_ulLength;
        bool m_fHanded;
    } cases[] = {{0, true}, {1, true}, {cap, true}, {cap + 1, false}, {3 * cap, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_ulLength);
        // SetUp runs once per test, not per case, so the scripts of the previous case are cleared
        // here.
        g_aszReceived.clear();
        const std::string script = Script(c.m_ulLength);
        std::vector<int> commands;
        // Getting "Z" alone back proves that an overlong script was read to its last byte, even at
        // three times the cap.
        EXPECT_EQ(Run(Execute(script, c.m_ulLength) + "Z", &commands), "Z");
        EXPECT_EQ(commands, std::vector<int>{0});
        EXPECT_EQ(m_pSystem->GetLastPipeDataLength(), c.m_ulLength);
        if (c.m_fHanded) {
            ASSERT_EQ(g_aszReceived.size(), 1u);
            EXPECT_EQ(g_aszReceived[0], script);
        } else {
            EXPECT_TRUE(g_aszReceived.empty());
        }
    }
}

TEST_F(ReadPipeCommandTest, APipeThatEndsInsideACommandRunsNothing)
{
    // The cuts are: 3 of 4 announced script bytes, 2 of 4 length bytes, 3 of 4 value bytes, and a
    // route byte with no command after it.
    const std::string cut[] = {Execute("abc", 4), Execute("", 0).substr(0, 4), std::string{cRoute, 2, 1, 2, 3},
                               std::string{cRoute}};
    for (const std::string& bytes : cut) {
        SCOPED_TRACE(bytes.size());
        Run(bytes);
        EXPECT_EQ(m_pSystem->GetLastPipeCommand(), -1);
        EXPECT_TRUE(g_aszReceived.empty());
    }
}

TEST_F(ReadPipeCommandTest, AValueIsFourBytesAndOtherCommandsCarryNothing)
{
    std::vector<int> commands;
    const float value = 3.25f;
    std::string bytes{cRoute, 2};
    bytes.append(reinterpret_cast<const char*>(&value), 4);
    // The letters after commands 8, 0xff and 7 must come out as ordinary bytes, not be swallowed
    // as data. 0xff has to be reported as 255, which keeps it apart from the -1 of a command cut
    // short.
    bytes += std::string{cRoute, 8, 'a', cRoute, static_cast<char>(0xff), 'b', cRoute, 7, 'c'};
    EXPECT_EQ(Run(bytes, &commands), "abc");
    EXPECT_EQ(commands, (std::vector<int>{2, 8, 0xff, 7}));
}

}  // namespace
