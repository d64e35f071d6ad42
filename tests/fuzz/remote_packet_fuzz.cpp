// Packets from a PC into the packet layer over a recording physical link (either kind), with
// message channels 0 to 9: each input is a run of packets, each a 2-byte length and its bytes.
// Whatever comes, every slot is freed once and the ring is empty afterwards; timers run on in
// virtual time between inputs.
#include "remote_channels.h"
#include "support/recording_physical.h"

#include "platform/host/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SStack {
    explicit SStack(bool reliable) : m_physical(reliable, reliable), m_link(&m_physical)
    {
        for (int i = 0; i < 10; ++i) m_apChannels.push_back(std::make_unique<CFuzzChannel>(&m_link, i));
    }
    CRecordingPhysical m_physical;
    CCommDataLink m_link;
    std::vector<std::unique_ptr<CFuzzChannel>> m_apChannels;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NPlatform::Host::CVirtualTime time;
    static SStack reliable(true), unreliable(false);
    if (size == 0) return 0;
    SStack& stack = data[0] & 1 ? unreliable : reliable;
    stack.m_physical.SetAutoComplete(!(data[0] & 2));
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), CCommPhysical::ciSlotData);
        at += 2;
        const std::size_t n = std::min(length, size - at);
        stack.m_physical.Deliver(std::string(reinterpret_cast<const char*>(data) + at, n));
        at += n;
        // A slow PC: what is pending goes out now and then.
        if (n % 4 == 0) stack.m_physical.CompleteSend();
        if (stack.m_physical.HasPacket() || !stack.m_physical.CanReceive()) std::abort();
    }
    while (stack.m_physical.CompleteSend()) {
    }
    NPlatform::Host::AdvanceMonotonic(2500 * 1000);
    CTimeOneShot::Tick();
    while (stack.m_physical.CompleteSend()) {
    }
    stack.m_physical.ClearWritten();
    return 0;
}
