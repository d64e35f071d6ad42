// The PC's byte stream into the TCP link over a loopback connection kept between inputs: the
// first byte says where the rest is cut (pieces of 1 to 64 bytes, each followed by passes of the
// loop). A broken frame closes the connection, and the next input connects anew; no packet is
// larger than a slot, and each is taken and freed.
#include "platform/host/sandbox.h"
#include "remote/comphys.h"
#include "support/link_pass.h"
#include "support/sandbox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class CFreeingHandler : public CCommPhysicalEvH {
public:
    explicit CFreeingHandler(CCommPhysical* physical) : CCommPhysicalEvH(physical) { Register(); }
    void DataSent() override {}
    void DataAvailable() override
    {
        if (m_pPhysical->GetPacketSize() < 0 || m_pPhysical->GetPacketSize() > static_cast<int>(CCommPhysical::ciSlotData))
            std::abort();
        // Now and then one is left a while, so that the ring fills.
        if (++m_ulSeen % 5 != 0) m_pPhysical->FreePacket();
    }
    unsigned long m_ulSeen = 0;
};

int Connect()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(NPlatform::Host::ServerPort(SOCK_STREAM, CCommPhysicalTCP::ciServicePort)));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static CCommPhysicalTCP link;
    static CFreeingHandler handler(&link);
    static int pc = -1;
    if (pc < 0 || !link.IsConnected()) {
        if (pc >= 0) ::close(pc);
        pc = Connect();
        for (int i = 0; i < 100 && !link.IsConnected(); ++i) PassLink(link, 10);
        if (!link.IsConnected()) std::abort();
    }
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    for (std::size_t at = 1; at < size && link.IsConnected();) {
        const std::size_t n = std::min(piece, size - at);
        const ssize_t sent = ::send(pc, data + at, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) at += static_cast<std::size_t>(sent);
        else if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        // Served until nothing more is ready; a held packet is freed when the ring is full.
        while (PassLink(link, 1)) {
        }
        if (!link.CanReceive()) {
            while (link.HasPacket()) link.FreePacket();
        }
    }
    while (PassLink(link, 1)) {
    }
    return 0;
}
