/*
 * Speaks the PC's end of a framed, sequence-numbered protocol over a loopback TCP socket. Outgoing
 * messages are cut into packets, given a head word and a length, and written whole. Incoming bytes
 * go from ReadAvailable through TakeIn, which cuts frames, to TakePacket, which counts special
 * packets and joins data packets into a queue of messages. The Await methods look in that queue
 * first and read the socket only while it lacks what they want. Connect comes first, and a reset
 * then brings both sequence counters to 0.
 */
#include "sim/sim_pc.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    return sa;
}

// Low byte first, whatever the host's own order: 0x3e0 goes out as E0 03.
void PutWord(std::string& out, unsigned word)
{
    out.push_back(static_cast<char>(word & 0xFF));
    out.push_back(static_cast<char>((word >> 8) & 0xFF));
}

// Without the cast a byte such as 0xE0 could be negative as a char and set all the high bits when
// words are put together.
unsigned Byte(const std::string& s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

}  // namespace

CSimPC::~CSimPC()
{
    Close();
}

bool CSimPC::Connect(int port)
{
    // A connection still open is dropped first, so the descriptor is not lost. Sequence numbers,
    // half-joined messages and queues are left alone; SendReset clears the first two.
    Close();
    if (port <= 0 || port > 65535) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in sa = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return false;
    }
    m_iSocket = fd;
    m_fPeerClosed = false;
    m_tConnected = std::chrono::steady_clock::now();
    m_szStream.clear();
    return true;
}

void CSimPC::Close()
{
    if (m_iSocket >= 0) ::close(m_iSocket);
    m_iSocket = -1;
}

void CSimPC::Finish(int timeoutMs)
{
    if (m_iSocket < 0) return;
    ::shutdown(m_iSocket, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // ReadAvailable closes the socket when the peer ends its side, and that ends this loop.
    // Arriving data only brings another turn with the time that is left.
    while (m_iSocket >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        ReadAvailable(static_cast<int>(left));
    }
    Close();
}

unsigned CSimPC::HeadWord(unsigned ack, unsigned sequence, unsigned channel, bool compressed)
{
    // Five bits each for the acknowledged number, sequence and channel, then the compression bit.
    // Ack 30, sequence 0 and channel 1 give 0x1E + 0x400 = 0x41E.
    return (ack & 0x1F) | ((sequence & 0x1F) << 5) | ((channel & 0x1F) << 10) | (compressed ? 0x8000u : 0u);
}

std::string CSimPC::Packet(unsigned headWord, const std::string& data)
{
    // Over TCP the CRC field is left 0.
    std::string packet(2, '\0');
    PutWord(packet, headWord);
    return packet + data;
}

// The length counts its own two bytes. A reset request is a packet of 4 bytes, so its frame starts
// with 06 00.
std::string CSimPC::Frame(const std::string& packet)
{
    std::string frame;
    PutWord(frame, static_cast<unsigned>(packet.size() + 2));
    return frame + packet;
}

std::vector<std::string> CSimPC::MessagePackets(unsigned char id, const std::string& body)
{
    std::vector<std::string> packets;
    std::string first(1, static_cast<char>(id));
    // The size is sent only when the body needs more than one packet. 1024 bytes give one packet
    // of 1025 with the identifier; 1025 bytes give one of 1 + 4 + 1024 and a second of 1.
    // TakePacket tells the forms apart by the first packet's length alone.
    if (body.size() > ciBodyPerPacket) {
        const std::uint32_t size = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i) first.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    }
    std::size_t at = std::min<std::size_t>(body.size(), ciBodyPerPacket);
    packets.push_back(first + body.substr(0, at));
    while (at < body.size()) {
        const std::size_t n = std::min<std::size_t>(body.size() - at, ciBodyPerPacket);
        packets.push_back(body.substr(at, n));
        at += n;
    }
    return packets;
}

// Predicts each byte from a hash of those before it. A right guess sets a flag bit and sends
// nothing; a wrong one sends the byte and corrects the table. A flag byte leads each group of up
// to eight, so three zero bytes, all guessed by the zeroed table, become the single byte 07.
std::string CSimPC::CompressOnce(const std::string& data)
{
    unsigned char guess[256] = {};
    unsigned hash = 0;
    std::string out;
    for (std::size_t group = 0; group < data.size(); group += 8) {
        // The flag byte is known only after its group, so its place is kept now and filled in
        // below.
        const std::size_t flagAt = out.size();
        out.push_back('\0');
        unsigned flag = 0;
        for (std::size_t i = 0; i < 8 && group + i < data.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(data[group + i]);
            if (guess[hash] == c) {
                flag |= 1u << i;
            } else {
                guess[hash] = c;
                out.push_back(static_cast<char>(c));
            }
            hash = ((hash << 2) ^ c) & 0xFF;
        }
        out[flagAt] = static_cast<char>(flag);
    }
    return out;
}

bool CSimPC::WriteAll(const std::string& bytes)
{
    if (m_iSocket < 0) return false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with an error; otherwise SIGPIPE
        // would end the process by default.
        const ssize_t n = ::send(m_iSocket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool CSimPC::SendFrame(const std::string& bytes)
{
    return WriteAll(bytes);
}

bool CSimPC::SendPacket(unsigned headWord, const std::string& data, bool compress)
{
    if (!compress) return WriteAll(Frame(Packet(headWord, data)));
    return WriteAll(Frame(Packet(headWord | 0x8000u, std::string(1, '\1') + CompressOnce(data))));
}

bool CSimPC::SendReset()
{
    // The numbering restarts before the request goes out, and half-joined messages are dropped,
    // since their remaining packets would no longer fit the sequence.
    m_uiNextSequence = 0;
    m_uiExpected = 0;
    for (SJoin& join : m_asJoin) join = SJoin{};
    return WriteAll(Frame(Packet(ciResetRequest, {})));
}

bool CSimPC::Reset(int timeoutMs)
{
    // Taken before sending, so only an acknowledgement that comes in later ends the wait; polls
    // and data just use up time.
    const unsigned long before = m_ulResetAcks;
    if (!SendReset()) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_ulResetAcks == before) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_iSocket < 0) return false;
        Pump(static_cast<int>(left.count()));
    }
    return true;
}

bool CSimPC::SendMessage(unsigned channel, unsigned char id, const std::string& body)
{
    std::string bytes;
    for (const std::string& data : MessagePackets(id, body)) {
        // The last number taken in order, one before the expected one. Numbers run from 0 to 30,
        // so an expected 0 means 30.
        const unsigned ack = m_uiExpected == 0 ? 30 : m_uiExpected - 1;
        bytes += Frame(Packet(HeadWord(ack, m_uiNextSequence, channel, false), data));
        m_uiNextSequence = (m_uiNextSequence + 1) % 31;
    }
    return WriteAll(bytes);
}

bool CSimPC::SendDatagram(int port, const std::string& model, const std::string& serial, const unsigned char address[4])
{
    char datagram[12] = {};
    // The fields are four bytes each: longer texts are cut, shorter ones keep the zeros behind
    // them.
    std::memcpy(datagram, model.data(), std::min<std::size_t>(model.size(), 4));
    std::memcpy(datagram + 4, serial.data(), std::min<std::size_t>(serial.size(), 4));
    std::memcpy(datagram + 8, address, 4);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in sa = LoopbackAddress(port);
    const ssize_t n = ::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof datagram);
}

bool CSimPC::ReadAvailable(int timeoutMs)
{
    if (m_iSocket < 0) return false;
    pollfd p{m_iSocket, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0) return false;
    char buffer[4096];
    bool any = false;
    for (;;) {
        // Reads on until the socket is empty; MSG_DONTWAIT keeps the last turn from blocking, so
        // only the poll above waits.
        const ssize_t n = ::recv(m_iSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            any = true;
            TakeIn(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // What was read before the end has already been taken in, so whole messages can still
            // be fetched after the close.
            m_fPeerClosed = true;
            Close();
        }
        break;
    }
    return any;
}

bool CSimPC::Pump(int timeoutMs)
{
    return ReadAvailable(timeoutMs);
}

std::vector<std::string> CSimPC::TakeFrames()
{
    // Only collects what is already there; a time-out of 0 makes the poll return at once.
    ReadAvailable(0);
    std::vector<std::string> taken;
    taken.swap(m_aszTaken);
    return taken;
}

void CSimPC::TakeIn(const char* bytes, std::size_t n)
{
    m_szStream.append(bytes, n);
    std::size_t at = 0;
    // TCP keeps no frame borders, so one read may hold several frames or part of one. Whole ones
    // are taken, and the unfinished tail stays in m_szStream for the next read.
    while (m_szStream.size() - at >= 2) {
        const std::size_t length = Byte(m_szStream, at) | (Byte(m_szStream, at + 1) << 8);
        if (length < 2) {
            // Not a frame: nothing after it can be read either.
            m_szStream.clear();
            at = 0;
            break;
        }
        if (m_szStream.size() - at < length) break;
        TakePacket(m_szStream.substr(at + 2, length - 2));
        at += length;
    }
    m_szStream.erase(0, at);
}

void CSimPC::TakePacket(const std::string& packet)
{
    // Kept and shown to the observer before any check, so short, special and out-of-order packets
    // are seen too.
    m_aszTaken.push_back(packet);
    if (m_fnObserver) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tConnected).count();
        m_fnObserver(SPacketIn{seconds, packet});
    }
    if (packet.size() < 4) return;
    const unsigned word = Byte(packet, 2) | (Byte(packet, 3) << 8);
    const unsigned low = word & 0x3FF;
    const unsigned sequence = (word >> 5) & 0x1F;
    // Sequence 31 is never given to data, because counting wraps after 30, so it marks the special
    // packets: 0x3e0 >> 5 is 31.
    if (sequence == 31) {
        if (low == ciResetAcknowledge) {
            // What came before the acknowledgement was numbered before the reset.
            m_uiExpected = 0;
            for (SJoin& join : m_asJoin) join = SJoin{};
            ++m_ulResetAcks;
        } else if (low == ciPoll) ++m_ulPolls;
        else ++m_ulOtherSpecials;
        return;
    }
    std::string data = packet.substr(4);
    // The instrument compresses nothing on TCP; such a packet is not read here.
    if ((word & 0x8000u) || data.empty()) return;
    ++m_ulDataPackets;
    // A repeated or skipped number is counted but not joined, and the expected number stays put
    // until the right packet comes.
    if (sequence != m_uiExpected) return;
    m_uiExpected = (m_uiExpected + 1) % 31;
    const unsigned channel = (word >> 10) & 0x1F;
    SJoin& join = m_asJoin[channel];
    std::size_t at = 0;
    // Each channel joins on its own, so messages of different channels may interleave. Only the
    // first packet of a message carries the identifier.
    if (!join.m_fActive) {
        join = SJoin{};
        join.m_fActive = true;
        join.m_ucID = static_cast<unsigned char>(data[0]);
        at = 1;
        if (data.size() - 1 <= ciBodyPerPacket) {
            join.m_uiSize = static_cast<std::uint32_t>(data.size() - 1);
        } else {
            if (data.size() < 5) return;
            join.m_uiSize = Byte(data, 1) | (Byte(data, 2) << 8) | (Byte(data, 3) << 16) | (Byte(data, 4) << 24);
            at = 5;
        }
    }
    join.m_szBody.append(data, at, std::string::npos);
    // An empty body has size 0 and is complete at once. Bytes beyond the stated size are cut off.
    if (join.m_szBody.size() >= join.m_uiSize) {
        join.m_szBody.resize(join.m_uiSize);
        m_asMessages.push_back(SMessage{channel, join.m_ucID, join.m_szBody});
        join = SJoin{};
    }
}

std::optional<CSimPC::SMessage> CSimPC::AwaitAnyMessage(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The queue is looked at before the clock, so a time-out of 0 still returns a message that
        // is already there.
        if (!m_asMessages.empty()) {
            SMessage message = m_asMessages.front();
            m_asMessages.erase(m_asMessages.begin());
            return message;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_iSocket < 0) return std::nullopt;
        Pump(static_cast<int>(left.count()));
    }
}

std::optional<std::string> CSimPC::AwaitMessage(unsigned channel, unsigned char id, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (auto it = m_asMessages.begin(); it != m_asMessages.end(); ++it) {
            // Takes the oldest match and leaves the others in order; the erased iterator is not
            // used again.
            if (it->m_uiChannel == channel && it->m_ucID == id) {
                std::string body = it->m_szBody;
                m_asMessages.erase(it);
                return body;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_iSocket < 0) return std::nullopt;
        Pump(static_cast<int>(left.count()));
    }
}

// Hands over the queue without reading the socket, so Pump or another reading call must come first
// to get newer messages.
std::vector<CSimPC::SMessage> CSimPC::TakeMessages()
{
    std::vector<SMessage> messages;
    messages.swap(m_asMessages);
    return messages;
}
