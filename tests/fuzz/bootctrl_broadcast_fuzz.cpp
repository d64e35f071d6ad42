// The PC's discovery datagram as the boot control answers it: the first 12 bytes are the
// datagram, the rest the instrument's identity file. Whatever it names, the instrument only
// ever writes an address fit for it, and writes nothing for a datagram meant for another unless
// it names this instrument's address. The answer's 2 s wait passes in virtual time, and only a
// datagram for this instrument with an address it can take is waited for.
#include "fuzz_files.h"
#include "fuzz_line.h"

#include "frame/bootctrl.h"
#include "platform/host/sandbox.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* cszInterfaces = "/etc/network/interfaces";
constexpr const char* cszConfiguration =
    "auto eth0\niface eth0 inet static\n\taddress 192.168.77.101\n\tnetmask 255.255.254.0\n";

// The address line of the interfaces file.
std::string WrittenAddress(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "address" && in >> word) return word;
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static NPlatform::Host::CVirtualTime time;
    static CQuickStorage storage;
    static const bool ready = [] {
        NPlatform::Host::SetCommandOutput(
            "ifconfig", "eth0      Link encap:Ethernet\n"
                        "          inet addr:192.168.77.101  Bcast:192.168.77.255  Mask:255.255.254.0\n");
        return true;
    }();
    (void)ready;

    CCommTCPBase::SInstrumentIPAddr datagram{};
    std::memcpy(&datagram, data, std::min(size, sizeof datagram));
    const std::string identity = size > sizeof datagram
                                     ? std::string(reinterpret_cast<const char*>(data) + sizeof datagram,
                                                   size - sizeof datagram)
                                     : std::string();
    FuzzWriteFile(sandbox, "/var/opt/lib/zdx_broadcast_id", identity);
    FuzzWriteFile(sandbox, cszInterfaces, cszConfiguration);
    // What the stand-ins were asked would grow with every input.
    NPlatform::Host::ClearRecordedCommands();
    NPlatform::Host::ClearRecordedInterfacesFiles();

    const bool forUs = AcceptBroadcast(datagram);
    const bool conflict = IsIPConflict(datagram);
    NPlatform::Host::ClearRecordedPauses();
    const bool changed = CBootControl::HandleBroadcast(datagram);
    std::string address;
    for (int i = 0; i < 4; ++i)
        address += (i > 0 ? "." : "") + std::to_string(datagram.m_aucAddress[i]);
    const bool waited = !NPlatform::Host::RecordedPauses().empty();
    if (waited != (forUs && CBootControl::IsAssignableAddress(address)))
        FuzzFault("a wait for a datagram not to be taken, or none for one");
    const std::string written = sandbox.ReadFile(cszInterfaces);
    if (written == cszConfiguration) {
        if (changed) FuzzFault("a change reported, nothing written");
        return 0;
    }
    if (!forUs && !conflict) FuzzFault("written for a datagram meant for another");
    if (!CBootControl::IsAssignableAddress(WrittenAddress(written)))
        FuzzFault("an address fit for no instrument written");
    return 0;
}
