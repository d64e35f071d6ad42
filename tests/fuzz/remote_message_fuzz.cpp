// Packets of one message channel, as the PC's data after the packet head: each input is a run
// of packets, each a 2-byte length and its bytes. Buffers have exactly the announced size, so
// the sanitizer sees any write past one; a link reset between inputs abandons what was left.
#include "remote_channels.h"
#include "support/recording_physical.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CRecordingPhysical physical;
    static CCommDataLink link(&physical);
    static CFuzzChannel channel(&link, 3);
    physical.Deliver(ReliablePacket(0x3e0));
    unsigned sequence = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), CCommPhysical::ciSlotData - 4);
        at += 2;
        const std::size_t n = std::min(length, size - at);
        physical.Deliver(ReliablePacket(30u | (sequence << 5) | (3u << 10),
                                        std::string(reinterpret_cast<const char*>(data) + at, n)));
        sequence = (sequence + 1) % 31;
        at += n;
    }
    physical.ClearWritten();
    return 0;
}
