// A PC program's side of the instrument's remote link, for trying the link by hand: it finds
// the instrument's ports in a sandbox (--root) or takes them as given, and speaks the start-up
// channel, any message, and the discovery datagram.
//   pc8537 (--root DIR | --port N [--udp-port N]) COMMAND [WORDS...]

#include "commands.h"

#include "platform/host/sandbox.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Parses the command line, looks the command up by name in two joined tables and runs its function
// with the options and the remaining words. The function's result is the exit status: 0 for
// success, 1 for a failure already told on standard error, and 2 for words that do not fit, which
// main turns into the usage text. The start-up commands go through Ask, with a connection for each
// message; Watch and Send hold one connection open, and Discover sends a datagram without one.
// ConnectAndReset, Fail and Hex stand outside the unnamed namespace because the script or service
// commands call them too.
constexpr int ciAnswerMs = 5000;

// Cuts a fixed-width field at its first zero byte. Without one, find gives npos and substr returns
// the whole field, so a text that fills all its bytes still prints.
std::string Text(const std::string& field)
{
    return field.substr(0, field.find('\0'));
}

// Reads 32 bits, lowest byte first, by starting at the highest: the bytes 10 04 00 00 in hex give
// 0x0410, 1040. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended
// over the bits above it. The caller must know that at + 3 lies in the string.
std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return w;
}

// Takes the four bytes as they stand, the first one leftmost, and not through Word, which would
// make the last byte the highest.
std::string Dotted(const std::string& bytes, std::size_t at)
{
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(static_cast<unsigned char>(bytes[at + i]));
    }
    return text;
}

// Sends one start-up message and waits for its reply.
int Ask(const SPCOptions& options, unsigned char id, const std::string& body, unsigned char replyID, std::string& reply)
{
    // The connection object is local, so each message has a connection of its own. Failures return
    // 1 and not 2, so they do not bring up the usage text, and reply is written only on success.
    CSimPC pc;
    if (!ConnectAndReset(options, pc)) return 1;
    if (!pc.SendMessage(0, id, body)) return Fail("the connection failed while sending");
    const auto answer = pc.AwaitMessage(0, replyID, ciAnswerMs);
    if (!answer) return Fail("no answer in 5 s");
    reply = *answer;
    return 0;
}

int Query(const SPCOptions& options, const std::vector<std::string>&)
{
    std::string reply;
    if (const int status = Ask(options, 4, {}, 14, reply)) return status;
    // The exact size keeps the reads below in range: three words at 0, 4 and 8, two 32-byte texts
    // at 12 and 44, then four bytes each at 76 and 80, which end at 84.
    if (reply.size() != 84) return Fail("a query reply of " + std::to_string(reply.size()) + " bytes, not 84");
    const std::uint32_t state = Word(reply, 0);
    const char* names[] = {"starting", "done", "failed"};
    char crc[8];
    // The mask holds the number to four digits, which with the closing zero take 5 of the 8 bytes.
    std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(Word(reply, 8) & 0xFFFF));
    // The state comes from the reply, so it is compared with 3 before it indexes names; a state of
    // 3 prints as unknown.
    std::cout << "state " << state << " (" << (state < 3 ? names[state] : "unknown") << ")\n"
              << "application " << Text(reply.substr(44, 32)) << (Word(reply, 4) ? "" : " (not running)") << "\n"
              << "boot loader " << Text(reply.substr(12, 32)) << "\n"
              << "CRC " << crc << "\n"
              << "address " << Dotted(reply, 76) << "\n"
              << "mask " << Dotted(reply, 80) << "\n";
    return 0;
}

int Error(const SPCOptions& options, const std::vector<std::string>&)
{
    std::string reply;
    if (const int status = Ask(options, 11, {}, 15, reply)) return status;
    if (reply.size() != 4) return Fail("an error reply of " + std::to_string(reply.size()) + " bytes, not 4");
    std::cout << Word(reply, 0) << "\n";
    return 0;
}

int Download(const SPCOptions& options, const std::vector<std::string>&)
{
    // An application download of 64 KiB, as a PC program asks before its first block.
    std::string reply;
    // The length 5 is given because the literal holds zero bytes, at which a plain C string would
    // end. Its last four bytes, 00 00 01 00, are 65536 with the lowest byte first: the 64 KiB
    // asked for.
    if (const int status = Ask(options, 6, std::string("\x01\x00\x00\x01\x00", 5), 9, reply)) return status;
    if (reply.size() != 1) return Fail("a download reply of " + std::to_string(reply.size()) + " bytes, not 1");
    // Through unsigned char, so that a status of 0x80 or more prints as 128 or more and not as a
    // negative number.
    const int status = static_cast<unsigned char>(reply[0]);
    std::cout << (status == 0 ? "accepted" : "refused") << ", status " << status << "\n";
    return 0;
}

// Works in two steps. Ask sends the request and takes its reply; then a second connection with a
// reset sets the restart off, which shows here as the instrument closing that connection.
int Restart(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (words.size() != 1 || (words[0] != "app" && words[0] != "boot")) return 2;
    const bool app = words[0] == "app";
    std::string reply;
    if (const int status = Ask(options, app ? 2 : 0, {}, app ? 3 : 1, reply)) return status;
    std::cout << "reply " << (app ? 3 : 1) << ": the restart into the " << (app ? "application" : "boot loader")
              << " takes effect at the next connection\n";
    CSimPC pc;
    if (!pc.Connect(options.m_iPort)) return Fail("no instrument at port " + std::to_string(options.m_iPort));
    pc.SendReset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ciAnswerMs);
    while (pc.IsConnected() && std::chrono::steady_clock::now() < end) pc.Pump(100);
    // The loop above also ends at the deadline, or when the connection is gone for another reason,
    // so PeerClosed decides which result is reported.
    if (!pc.PeerClosed()) return Fail("the instrument did not close the connection in 5 s");
    std::cout << "the instrument closed the connection: it restarts\n";
    return 0;
}

// Turns one packet into a line of text for Watch. The two named packets are compared on all ten
// low bits first; only then is the word split into its fields.
std::string Describe(const std::string& packet)
{
    if (packet.size() < 4) return "short packet: " + Hex(packet);
    // Bytes 2 and 3 form a word, low byte first: bits 5 to 9 are the packet number and bits 10 to
    // 14 the channel. The bytes 60 10 in hex give 0x1060, which is channel 4, packet 3.
    const unsigned word = static_cast<unsigned char>(packet[2]) | (static_cast<unsigned char>(packet[3]) << 8);
    const unsigned low = word & 0x3FF;
    if (low == CSimPC::ciPoll) return "poll";
    if (low == CSimPC::ciResetAcknowledge) return "reset acknowledge";
    if (((word >> 5) & 31) == 31) return "special packet " + std::to_string(low);
    std::ostringstream out;
    out << "channel " << ((word >> 10) & 31) << " packet " << ((word >> 5) & 31) << ", " << packet.size() - 4
        << " data bytes";
    // At most 32 data bytes are shown. With the 4 bytes before them that is 36, so a packet of 40
    // bytes prints 32 of its 36 data bytes and then the dots.
    if (packet.size() > 4) out << ": " << Hex(packet.substr(4, 32)) << (packet.size() > 36 ? "..." : "");
    return out.str();
}

int Watch(const SPCOptions& options, const std::vector<std::string>& words)
{
    // Negative means no time limit; the loop below tests for seconds > 0.
    double seconds = -1;
    if (words.size() > 1) return 2;
    if (words.size() == 1) {
        char* end = nullptr;
        seconds = std::strtod(words[0].c_str(), &end);
        // An empty word parses as 0 with nothing left over, so it is refused here by the test for
        // a positive number.
        if (!end || *end != '\0' || seconds <= 0) return 2;
    }
    CSimPC pc;
    // Set before Connect, so that the frames of the connection's start and of the reset are
    // printed too.
    pc.SetObserver([](const CSimPC::SPacketIn& in) {
        std::printf("%9.3f s  %s\n", in.m_dSeconds, Describe(in.m_szPacket).c_str());
        // Ctrl-C ends the process here without a handler, and output to a pipe or file is buffered
        // in blocks, so lines not flushed at once would be lost.
        std::fflush(stdout);
    });
    if (!pc.Connect(options.m_iPort)) return Fail("no instrument at port " + std::to_string(options.m_iPort));
    std::printf("connected; Ctrl-C ends\n");
    std::fflush(stdout);
    if (!pc.Reset(ciAnswerMs)) return Fail(pc.PeerClosed() ? "the instrument closed the connection" : "no answer in 5 s");
    // The clock starts after the reset, so the time spent connecting does not count towards
    // SECONDS. It is looked at between pumps, and the end can come one pump late.
    const auto start = std::chrono::steady_clock::now();
    while (pc.IsConnected()) {
        if (seconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
        pc.Pump(100);
    }
    if (pc.PeerClosed()) return Fail("the instrument closed the connection");
    return 0;
}

// The words are checked before connecting: the channel must fit 0 to 31, the five bits Describe
// reads it from, and the ID one byte. Without HEX the body is empty.
int Send(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (words.size() < 2 || words.size() > 3) return 2;
    char* end = nullptr;
    const long channel = std::strtol(words[0].c_str(), &end, 10);
    if (*end != '\0' || channel < 0 || channel > 31) return 2;
    const long id = std::strtol(words[1].c_str(), &end, 10);
    if (*end != '\0' || id < 0 || id > 255) return 2;
    std::string body;
    if (words.size() == 3 && !FromHex(words[2], body)) return 2;
    CSimPC pc;
    if (!ConnectAndReset(options, pc)) return 1;
    if (!pc.SendMessage(static_cast<unsigned>(channel), static_cast<unsigned char>(id), body))
        return Fail("the connection failed while sending");
    // One fixed end for all replies: if the first comes after 500 ms, the next wait gets the 1500
    // ms left. A stream of replies therefore cannot stretch the command beyond its 2 s.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int replies = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stop - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const auto message = pc.AwaitAnyMessage(static_cast<int>(left.count()));
        if (!message) break;
        ++replies;
        std::cout << "channel " << message->m_uiChannel << " message " << static_cast<int>(message->m_ucID) << ", "
                  << message->m_szBody.size() << " bytes" << (message->m_szBody.empty() ? "" : ": " + Hex(message->m_szBody))
                  << "\n";
    }
    if (replies == 0) std::cout << "no reply in 2 s\n";
    return 0;
}

int Discover(const SPCOptions& options, const std::vector<std::string>& words)
{
    if (words.size() != 1 && words.size() != 3) return 2;
    unsigned char address[4];
    std::istringstream in(words.back());
    for (int i = 0; i < 4; ++i) {
        int octet = -1;
        // The dot is taken only after the first three numbers. Three numbers alone fail at the
        // third, where get finds the end of the text and no dot.
        if (!(in >> octet) || octet < 0 || octet > 255 || (i < 3 && in.get() != '.')) return 2;
        address[i] = static_cast<unsigned char>(octet);
    }
    // Refuses text after the fourth number, which the loop leaves unread.
    if (in.peek() != EOF) return 2;
    const std::string model = words.size() == 3 ? words[0] : std::string(4, '\0');
    const std::string serial = words.size() == 3 ? words[1] : std::string(4, '\0');
    if (options.m_iUDPPort <= 0) return Fail("no discovery port known (give --udp-port or --root)");
    if (!CSimPC::SendDatagram(options.m_iUDPPort, model, serial, address)) return Fail("the datagram could not be sent");
    std::cout << "datagram sent to port " << options.m_iUDPPort << ": " << (words.size() == 3 ? model + " " + serial : "zeroed identities")
              << ", " << words.back() << "\n";
    return 0;
}

// Every command, and those of the remote services added beside these.
const SPCCommand s_asCommands[] = {
    {"query", "", "what runs on the instrument: start-up state, versions, CRC, address", Query},
    {"error", "", "the start-up channel's error word", Error},
    {"download", "", "asks to download an application (the instrument refuses)", Download},
    {"restart", "app|boot", "restarts the instrument into its application or boot loader", Restart},
    {"watch", "[SECONDS]", "stays connected and prints each frame with its time", Watch},
    {"send", "CHANNEL ID [HEX]", "any message; the replies of the next 2 s are printed", Send},
    {"discover", "[MODEL SERIAL] A.B.C.D", "the discovery datagram (zeroed identities without names)", Discover},
    {"script", "run SLOT FILE [--raw] | status SLOT | watch SLOT | log SLOT [FROM] | block SLOT TABLE BLOCK | "
               "continue SLOT [VALUE] | skip|suspend|resume|cancel|done SLOT | assemble FILE OUT",
     "a unit slot's scripts (slot 0 to 5 is channel 4 + slot); FILE in the text form of the README", ScriptCommand},
};

// Joins the two tables, this file's first. Both main and Usage go through here, so a row added to
// either table can be run and is listed.
std::vector<SPCCommand> AllCommands()
{
    std::vector<SPCCommand> all(std::begin(s_asCommands), std::end(s_asCommands));
    all.insert(all.end(), g_asServiceCommands, g_asServiceCommands + g_uiServiceCommands);
    return all;
}

int Usage()
{
    std::cerr << "usage: pc8537 (--root DIR | --port N [--udp-port N]) COMMAND [WORDS...]\n";
    for (const SPCCommand& c : AllCommands()) {
        std::string head = std::string(c.m_szName) + (*c.m_szArguments ? " " : "") + c.m_szArguments;
        // Pads the head to 30 characters so that the help texts line up; a head of 30 or more gets
        // a single space instead.
        head.resize(std::max<std::size_t>(head.size() + 1, 30), ' ');
        std::cerr << "  " << head << c.m_szHelp << "\n";
    }
    return 2;
}

// Accepts a whole decimal number from 1 to 65535, the range of a port, and leaves value as it was
// otherwise.
bool Number(const char* text, int& value)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || n <= 0 || n > 65535) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

// Returns 1 so that a command can report and leave in one statement.
int Fail(const std::string& line)
{
    std::cerr << "pc8537: " << line << "\n";
    return 1;
}

// The common start of the commands that talk over a connection. On false the reason has already
// been printed, so callers just return 1.
bool ConnectAndReset(const SPCOptions& options, CSimPC& pc)
{
    if (!pc.Connect(options.m_iPort)) {
        Fail("no instrument at port " + std::to_string(options.m_iPort));
        return false;
    }
    if (!pc.Reset(ciAnswerMs)) {
        Fail(pc.PeerClosed() ? "the instrument closed the connection" : "no answer in 5 s");
        return false;
    }
    return true;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The reverse of Hex, in either letter case: "4f" gives 4 * 16 + 15 = 79. An odd length is refused
// with bytes untouched, but a bad digit further on leaves the bytes converted so far, so the
// result counts only on true. Empty text gives an empty body.
bool FromHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

int main(int argc, char** argv)
{
    SPCOptions options;
    std::string root;
    int i = 1;
    // Options come in pairs and end at the first word without two leading dashes. Dashed words
    // after the command, such as --raw or --insert, therefore stay with the command.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc) return Usage();
        const std::string option = argv[i];
        if (option == "--root") root = argv[i + 1];
        else if (option == "--port" && Number(argv[i + 1], options.m_iPort)) continue;
        else if (option == "--udp-port" && Number(argv[i + 1], options.m_iUDPPort)) continue;
        else return Usage();
    }
    // A negative port means none was given. The two tests are equal when both --root and --port
    // are given or neither is, so exactly one of them must be there.
    if (i >= argc || (root.empty() == (options.m_iPort < 0))) return Usage();
    if (!root.empty()) {
        options.m_iPort = NPlatform::Host::ServerPort(root, SOCK_STREAM, 1040);
        // Not checked here, since a command over the connection can do without it; Discover tests
        // it before use.
        options.m_iUDPPort = NPlatform::Host::ServerPort(root, SOCK_DGRAM, 7);
        if (options.m_iPort < 0) return Fail("no instrument has run in " + root + " (no recorded port)");
    }
    const std::string name = argv[i];
    const std::vector<std::string> words(argv + i + 1, argv + argc);
    for (const SPCCommand& c : AllCommands()) {
        if (name != c.m_szName) continue;
        const int status = c.m_pfnRun(options, words);
        return status == 2 ? Usage() : status;
    }
    return Usage();
}
