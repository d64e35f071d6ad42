// Messages to the start-up channel: each input is a run of messages, each an identifier, a
// 2-byte body length and the body, cut into packets as a PC cuts them. No reset request is ever
// sent (a restart asked for would then end the process); replies go out, nothing else happens.
#include "frame/bootctrl.h"
#include "platform/host/sandbox.h"
#include "remote/comstartm.h"
#include "support/recording_physical.h"
#include "support/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static const bool tree = NPlatform::Host::MakeBoardTree();
    (void)tree;
    static CRecordingPhysical physical;
    static CCommDataLink link(&physical);
    static CCommStartupMass startup(&link, false);
    static unsigned sequence = 0;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const unsigned char id = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const std::string body(reinterpret_cast<const char*>(data) + at + 3, length);
        at += 3 + length;
        std::string first(1, static_cast<char>(id));
        if (body.size() > 1024) {
            for (int i = 0; i < 4; ++i) first.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
        }
        for (std::size_t done = 0, k = 0; k == 0 || done < body.size(); ++k) {
            const std::size_t n = std::min<std::size_t>(body.size() - done, 1024);
            physical.Deliver(ReliablePacket(30u | (sequence << 5), (k == 0 ? first : std::string()) + body.substr(done, n)));
            sequence = (sequence + 1) % 31;
            done += n;
        }
    }
    for (const std::string& p : physical.Written()) {
        if (p.size() < 5) continue;
        const unsigned id = static_cast<unsigned char>(p[4]);
        // Only the replies of the table.
        if (id != 1 && id != 3 && id != 9 && id != 14 && id != 15) std::abort();
    }
    physical.ClearWritten();
    return 0;
}
