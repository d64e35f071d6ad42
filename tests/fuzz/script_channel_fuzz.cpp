// A slot's script channel fed a series of requests from the PC: identifier, a body of any
// length, sometimes a link reset in the middle of one. The slot's pipe holds only whole
// commands, in the requests' order, as the unit's reader parses them; every reply has the size
// its layout gives; once everything is delivered no status is counted as queued.
#include "frame/screen_pipe.h"
#include "remote/scrcommtm.h"
#include "remote/scrpipecmd.h"
#include "sim/sim_pc.h"
#include "support/pipe_writer.h"
#include "support/recording_physical.h"
#include "support/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The channel under test gets this byte as its route, and ParsePipe demands it in front of each
// command, so both must use the same value.
constexpr char cRoute = static_cast<char>(CScrSystemArm::cucRoute);
// Sits in bits 10 to 14 of a packet's word, so it must stay below 32.
constexpr unsigned cuiChannel = 5;

// Reads a field of up to 4 bytes in the host's byte order; the bytes not copied stay 0. The caller
// must have checked that the field lies within the body.
std::uint32_t Word(const std::string& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, static_cast<std::size_t>(bytes));
    return v;
}

// Takes one whole reassembled reply without its identifier and aborts unless its size follows from
// its own counts. With 3 tables a status must be 24 + 8 * 3 = 48 bytes. An identifier other than
// these three aborts too.
void CheckReply(unsigned id, const std::string& body)
{
    if (id == CScrCommTransportBase::eReplyStatus) {
        if (body.size() < 24) std::abort();
        const std::uint32_t n = Word(body, 22, 2);
        if (n > 128 || body.size() != 24 + 8 * n) std::abort();
    } else if (id == CScrCommTransportBase::eReplyLogData) {
        std::size_t at = 0;
        while (at < body.size()) {
            if (body.size() - at < 16) std::abort();
            const std::uint32_t length = Word(body, at, 2);
            // The minimum of 16 also makes the walk end, as a length of 0 would never move on.
            if (length < 16 || length % 4 != 0 || length > body.size() - at) std::abort();
            at += length;
        }
    } else if (id == CScrCommTransportBase::eReplyTableBlock) {
        // An empty table block reply is accepted; any other needs its 12-byte head before the
        // counts can be read.
        if (body.empty()) return;
        if (body.size() < 12) std::abort();
        const std::uint32_t signals = Word(body, 2, 2), points = Word(body, 8, 2);
        // Each point takes one 4-byte word more than it has signals, so 100 points of 2 signals
        // give 12 + 100 * 3 * 4 = 1212 bytes.
        if (body.size() != 12 + points * (signals + 1) * 4) std::abort();
    } else {
        std::abort();
    }
}

// One command the pipe must hold. The length and body are compared for command 0 only, and stay 0
// and empty for the others.
struct SExpected {
    int m_iCommand;
    std::uint32_t m_ulLength;
    std::string m_szBody;
};

// Reads the collected bytes back through a fresh pipe and matches them one by one with the
// expected commands. A stray byte between commands fails as a wrong route, and a lost command
// leaves the count short at the end.
void ParsePipe(const std::string& bytes, const std::vector<SExpected>& expected)
{
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    CPipeWriter writer(ends[1], bytes, true);
    std::size_t next = 0;
    char route;
    while (::read(ends[0], &route, 1) == 1) {
        if (route != cRoute || next >= expected.size()) std::abort();
        SScrPipeCommand command;
        char* script = nullptr;
        if (!ReadScrPipeCommand(ends[0], command, script, CScrSystemArm::cuiMaxScriptLength)) std::abort();
        const SExpected& e = expected[next++];
        if (command.m_iCommand != e.m_iCommand) std::abort();
        if (e.m_iCommand == 0 && (!script || command.m_ulDataLength != e.m_ulLength ||
                                  std::string(script, command.m_ulDataLength) != e.m_szBody))
            std::abort();
        delete[] script;
    }
    writer.Join();
    ::close(ends[0]);
    if (next != expected.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static CSemaphore lock;
    static CEventGroup events(lock);
    // Built once and kept for all inputs. Table 0 holds 100 points of 2 signals, table 1 is laid
    // out but has no points, and table 2 is only counted, so requests can meet each of these
    // cases.
    static const auto system = [] {
        auto made = std::make_unique<CScrSystemArm>(events, 1);
        CScrRecData& recorded = made->GetRecData();
        recorded.Start();
        recorded.SetNumTables(3);
        recorded.SetupTable(0, 2);
        recorded.SetupTable(1, 1);
        const float values[2] = {1.0f, 2.0f};
        for (int i = 0; i < 100; ++i) recorded.AddPoint(0, values, 2);
        return made;
    }();
    // Fresh log records for each input.
    system->GetLogMonitor().ClearAllMessages();
    for (unsigned short v = 0; v < 4; ++v) {
        // The four records get 0, 1, 2 and 0 values, so their lengths differ. The fields are
        // filled in before StoreNextLog completes the record.
        SScrLogRecord* r = system->GetLogMonitor().GetNextLog(v % 3);
        r->m_ulTime = 0;
        r->m_usCode = 18;
        r->m_usKind = SScrLogRecord::cusKindScript;
        r->m_usCount = 1;
        system->GetLogMonitor().StoreNextLog();
    }

    int pipe[2];
    if (!MakeScreenPipe(pipe)) std::abort();
    ::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK);
    CRecordingPhysical physical;
    CCommDataLink link(&physical);
    // This word has 31 in its sequence bits, a number the data packets below never use. What was
    // written in answer is dropped, so that Written() later starts with the replies.
    physical.Deliver(ReliablePacket(0x3e0));
    physical.ClearWritten();
    unsigned sequence = 0;
    std::string piped;
    std::vector<SExpected> expected;
    {
        // The inner block ends the channel's life before the pipe is parsed and its descriptors
        // are closed.
        CScrCommTransportMass channel(&link, cuiChannel, *system, cRoute, pipe[1]);
        // Emptying the pipe after each pump makes room for the next commands. The limit of 100
        // passes keeps a stream that never turns idle from hanging the run.
        auto drain = [&] {
            for (int pass = 0; pass < 100; ++pass) {
                channel.Pump();
                piped += DrainPipe(pipe[0]);
                if (channel.GetStream().IsIdle()) break;
            }
        };
        std::size_t at = 0;
        // Each request starts with 4 bytes: identifier, flags and a length, low byte first. So 03
        // 00 02 00 41 42 is a script request with the body "AB".
        for (int requests = 0; at + 4 <= size && requests < 64; ++requests) {
            const unsigned char id = data[at];
            const unsigned char flags = data[at + 1];
            std::size_t length = data[at + 2] | static_cast<std::size_t>(data[at + 3]) << 8;
            at += 4;
            std::string body;
            if (flags & 0x40) {
                // A long body: a pattern of the length times 2, up to past the cap.
                body.assign(std::min<std::size_t>(length * 2, CScrSystemArm::cuiMaxScriptLength + 2), 'p');
            } else {
                // A length beyond the input's end is cut to what is left.
                length = std::min(length, size - at);
                body.assign(reinterpret_cast<const char*>(data) + at, length);
                at += length;
            }
            std::vector<std::string> packets = CSimPC::MessagePackets(id, body);
            // Half of at least two packets is at least one and never all, so the reset always
            // meets an unfinished message.
            const bool cut = (flags & 0x80) && packets.size() > 1;
            if (cut) packets.resize(packets.size() / 2);
            for (const std::string& p : packets) {
                // Sequence 2 gives 30 | 64 | 5120 = 0x145e. The number wraps from 30 to 0 and must
                // start at 0 again after a reset.
                const unsigned word = 30 | (sequence << 5) | (cuiChannel << 10);
                if (!physical.Deliver(ReliablePacket(word, p))) std::abort();
                sequence = (sequence + 1) % 31;
            }
            if (cut) {
                physical.Deliver(ReliablePacket(0x3e0));
                // A cut request, a script over the cap, an identifier 5 with under 4 body bytes
                // and identifiers outside 3 to 10 must leave nothing in the pipe. The rest map to
                // the identifier less 3, so 10 becomes command 7.
                sequence = 0;
            } else if (id == 3 && body.size() <= CScrSystemArm::cuiMaxScriptLength) {
                expected.push_back({0, static_cast<std::uint32_t>(body.size()), body});
            } else if ((id >= 4 && id <= 10 && id != 5) || (id == 5 && body.size() >= 4)) {
                expected.push_back({id == 4 ? 1 : id - 3, 0, {}});
            }
            // Comes before the drain, so that whatever it queues is pumped in the same round.
            if (flags & 0x20) channel.CheckStatus();
            drain();
        }
        // Replies: a packet of up to 1025 bytes is one whole message; a longer body's first
        // packet carries its size and the packets after it the rest.
        std::string body;
        unsigned char id = 0;
        std::uint32_t left = 0;
        for (const std::string& packet : physical.Written()) {
            const unsigned word = static_cast<unsigned char>(packet[2]) | static_cast<unsigned char>(packet[3]) << 8;
            if (((word >> 10) & 31) != cuiChannel || packet.size() <= 4) continue;
            if (word & 0x8000) std::abort();
            const std::string part = packet.substr(4);
            // Tested before the size, because a continuing packet has no identifier and its first
            // byte is already body.
            if (left > 0) {
                if (part.size() > left) std::abort();
                body += part;
                left -= static_cast<std::uint32_t>(part.size());
            } else if (part.size() == 1 + 4 + CCommTransport::ciPacketBody) {
                id = static_cast<unsigned char>(part[0]);
                body = part.substr(5);
                // A body of ciPacketBody + 10 bytes leaves 10 to come.
                left = Word(part, 1, 4) - CCommTransport::ciPacketBody;
            } else {
                id = static_cast<unsigned char>(part[0]);
                body = part.substr(1);
            }
            if (left == 0) CheckReply(id, body);
        }
        if (left != 0) std::abort();
        // Holds only after the last drain.
        if (channel.QueuedStatus() != 0) std::abort();
    }
    ParsePipe(piped, expected);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return 0;
}
