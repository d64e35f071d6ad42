// The built program and a PC on its recorded port: reset, query, the panel in remote operation
// while the PC is there and the unit again after it left; then a restart into the application
// asked and a new connection: the nine end, the boot selection is set, the user-interface
// process ended as a reboot ends it.

#include "sim/sim_pc.h"
#include "support/instrument.h"

#include "platform/host/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class RemoteLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_F(RemoteLinkTest, APCQueriesRunsTheInstrumentRemotelyAndRestartsIt)
{
    CInstrument instrument(1);
    ASSERT_GT(instrument.Start(3), 0.0);
    ASSERT_TRUE(instrument.AwaitIdle());
    const int port = NPlatform::Host::ServerPort(instrument.Root(), SOCK_STREAM, 1040);
    ASSERT_GT(port, 0);

    CSimPC pc;
    ASSERT_TRUE(pc.Connect(port));
    ASSERT_TRUE(pc.Reset(10000));
    ASSERT_TRUE(pc.SendMessage(0, 4, {}));
    const auto reply = pc.AwaitMessage(0, 14, 10000);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->size(), 84u);
    std::uint32_t state = 0;
    std::memcpy(&state, reply->data(), 4);
    EXPECT_EQ(state, 1u) << "the start-up done before the link is served";
    EXPECT_STREQ(reply->data() + 44, "8537 V2.01 Sep 17 2018");
    EXPECT_TRUE(instrument.AwaitPanel("", "  Remote Operation", 30)) << instrument.Picture().Row(1);
    pc.Close();
    EXPECT_TRUE(instrument.AwaitPanel("Unit1", "Reload", 30)) << instrument.Picture().Row(1);

    const std::vector<pid_t> nine = instrument.Nine();
    ASSERT_GE(nine.size(), 3u);
    ASSERT_TRUE(pc.Connect(port));
    ASSERT_TRUE(pc.Reset(10000));
    ASSERT_TRUE(pc.SendMessage(0, 2, {}));
    ASSERT_TRUE(pc.AwaitMessage(0, 3, 10000).has_value());
    pc.Close();
    ASSERT_TRUE(pc.Connect(port));
    ASSERT_TRUE(pc.SendReset());
    const std::map<pid_t, int> ends = AwaitEnds(nine);
    EXPECT_EQ(ends.at(nine[1]), 255) << "the user-interface process ends as a reboot ends it";
    EXPECT_EQ(::access((instrument.Root() + "/var/opt/lib/zdx_runapp").c_str(), F_OK), 0) << "the application selected";
    for (int i = 0; i < 100 && pc.IsConnected(); ++i) pc.Pump(100);
    EXPECT_TRUE(pc.PeerClosed());
}

}  // namespace
