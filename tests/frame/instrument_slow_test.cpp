// The built program against simulated units, with this test as the subreaper of its processes:
// the nine processes and the unit screens, the shut-down whichever process ends, a chain where
// nothing answers, keys for a slot that never reads, and a discovery datagram on the loopback.

#include "support/instrument.h"

#include "platform/host/sandbox.h"
#include "remote/comphys.h"
#include "remote/comtcpm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <csignal>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

class InstrumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_F(InstrumentTest, SixUnitsShowTheirIdleScreensAndAnyEndEndsAll)
{
    CInstrument instrument(6);
    ASSERT_GT(instrument.Start(8), 0.0);
    const std::vector<pid_t> nine = instrument.Nine();
    ASSERT_EQ(nine.size(), 9u);
    for (int unit = 1; unit <= 6; ++unit) {
        SCOPED_TRACE(unit);
        ASSERT_TRUE(instrument.Type(std::string("\t") + static_cast<char>('0' + unit)));
        const std::string label = "Unit" + std::to_string(unit) + " SN100" + std::to_string(unit);
        EXPECT_TRUE(instrument.AwaitPanel(label, "Reload"));
    }
    // The fourth unit's process ends as a failed assertion would end it.
    const pid_t ended = nine[1 + 2 + 3];
    ::kill(ended, SIGKILL);
    const std::map<pid_t, int> ends = AwaitEnds(nine);
    for (pid_t pid : nine) {
        if (pid == nine[0]) EXPECT_EQ(ends.at(pid), 0) << "main";
        else EXPECT_EQ(ends.at(pid), 128 + (pid == ended ? SIGKILL : SIGTERM)) << pid;
    }
}

TEST_F(InstrumentTest, KeysForASlotThatNeverReadsDoNotStopThePanel)
{
    CInstrument instrument(2);
    ASSERT_GT(instrument.Start(8), 0.0);
    ASSERT_TRUE(instrument.AwaitIdle());
    ASSERT_TRUE(instrument.Type("\t3"));
    EXPECT_TRUE(instrument.AwaitPanel("Unit3", "   Not Connected    ", 20));
    // Far more than the slot's pipe holds.
    ASSERT_TRUE(instrument.Type("\t3" + std::string(70000, '5')));
    ASSERT_TRUE(instrument.Type("\t1\x15"));
    EXPECT_TRUE(instrument.AwaitPanel("Unit1 SN1001", "Set-up Type?", 30));
    const std::vector<pid_t> nine = instrument.Nine();
    ::kill(instrument.Main(), SIGTERM);
    const std::map<pid_t, int> ends = AwaitEnds(nine);
    for (pid_t pid : nine) EXPECT_EQ(ends.at(pid), pid == nine[0] ? 0 : 128 + SIGTERM) << pid;
}

TEST_F(InstrumentTest, WithoutAnswerNoSlotStartsAndTheUserInterfacesEndShutsDown)
{
    CInstrument instrument(0);
    ASSERT_GT(instrument.Start(2), 0.0);
    const std::vector<pid_t> three = instrument.Nine();
    ASSERT_EQ(three.size(), 3u);
    // The chain process says that it found nothing, and nothing more starts.
    EXPECT_TRUE(instrument.AwaitPanel("", "No A.C. Found", 60)) << instrument.Picture().Row(1);
    EXPECT_EQ(instrument.Nine().size(), 3u);
    ::kill(three[1], SIGKILL);
    const std::map<pid_t, int> ends = AwaitEnds(three);
    EXPECT_EQ(ends.at(three[0]), 0);
    EXPECT_EQ(ends.at(three[2]), 128 + SIGTERM);
}

// Another instrument's datagram naming our address: the program moves to .254 of its network.
TEST_F(InstrumentTest, ADiscoveryDatagramNamingOurAddressMovesUsAside)
{
    CInstrument instrument(1);
    ASSERT_GT(instrument.Start(3), 0.0);
    ASSERT_TRUE(instrument.AwaitIdle());
    NPlatform::Host::SetRoot(instrument.Root());
    const int port = NPlatform::Host::ServerPort(SOCK_DGRAM, CCommPhysicalTCP::ciDiscoveryPort);
    ASSERT_GT(port, 0);
    NPlatform::Host::ClearRecordedCommands();

    CCommTCPBase::SInstrumentIPAddr datagram{};
    std::memcpy(datagram.m_acModel, "8537", 4);
    std::memcpy(datagram.m_acSerial, "9999", 4);
    const unsigned char ours[4] = {192, 168, 77, 101};
    std::memcpy(datagram.m_aucAddress, ours, 4);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::sendto(fd, &datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof datagram));
    ::close(fd);

    const auto interfaces = [&] {
        std::ifstream in(instrument.Root() + "/etc/network/interfaces");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (interfaces().find("address 192.168.77.254") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(interfaces().find("address 192.168.77.254"), std::string::npos) << interfaces();
    // The file is written before the restart: wait for both commands.
    std::vector<std::string> commands;
    while (commands.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        commands.clear();
        for (const auto& record : NPlatform::Host::RecordedCommands()) {
            std::string line;
            for (const std::string& arg : record.m_aszArgv) line += (line.empty() ? "" : " ") + arg;
            // Reading the current address runs ifconfig; only the restart counts here.
            if (line.rfind("/sbin/ifconfig", 0) != 0) commands.push_back(line);
        }
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"/sbin/ifdown eth0", "/sbin/ifup eth0"}));
    // The panel still answers.
    ASSERT_TRUE(instrument.Type("\x15"));
    EXPECT_TRUE(instrument.AwaitPanel("Unit1 SN1001", "Set-up Type?", 30));
    instrument.Stop();
}

}  // namespace
