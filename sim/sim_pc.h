#pragma once
// A PC program's side of the instrument's remote link, for tests and the pc8537 tool: TCP
// frames, packet heads, the special packets, messages cut into packets and joined again, and
// the discovery datagram. Written from the protocol's tables on its own, so that it shares no
// misreading with the instrument. Over TCP it sends no acknowledgements. Its waits are real
// time with time-outs; SendReset and TakeFrames never wait.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSimPC {
public:
    static constexpr unsigned ciResetRequest = 0x3e0;
    static constexpr unsigned ciResetAcknowledge = 0x3ff;
    static constexpr unsigned ciPoll = 0x3fe;
    static constexpr unsigned ciBodyPerPacket = 1024;

    struct SMessage {
        unsigned m_uiChannel;
        unsigned char m_ucID;
        std::string m_szBody;
    };
    // A packet as it came, with the seconds since the connection was made.
    struct SPacketIn {
        double m_dSeconds;
        std::string m_szPacket;
    };

    CSimPC() = default;
    ~CSimPC();
    CSimPC(const CSimPC&) = delete;
    CSimPC& operator=(const CSimPC&) = delete;

    // Connects to the loopback port; false when nobody listens.
    bool Connect(int port);
    void Close();
    // Ends the connection as a PC program does: no more to send, and what comes is read until
    // the instrument closes its side (or timeoutMs passes). A plain close with unread replies
    // resets the connection, and the instrument may then drop requests it has not read yet.
    void Finish(int timeoutMs = 2000);
    bool IsConnected() const { return m_iSocket >= 0; }
    // The instrument closed the connection.
    bool PeerClosed() const { return m_fPeerClosed; }

    // Sends the reset request and waits for its acknowledge.
    bool Reset(int timeoutMs = 5000);
    bool SendReset();
    // One message, cut into packets; false when the connection failed.
    bool SendMessage(unsigned channel, unsigned char id, const std::string& body);
    // Waits for a whole message of the channel and identifier (earlier ones of others are kept
    // for later calls); its body, or nothing after the time-out.
    std::optional<std::string> AwaitMessage(unsigned channel, unsigned char id, int timeoutMs);
    // Waits for any whole message.
    std::optional<SMessage> AwaitAnyMessage(int timeoutMs);
    // Bytes as they stand, framed or not (for bad input).
    bool SendFrame(const std::string& bytes);
    // One packet with this head word (CRC 0); compressed, the data gets a pass count byte and
    // one pass, and the head word bit 15.
    bool SendPacket(unsigned headWord, const std::string& data, bool compress);
    static bool SendDatagram(int port, const std::string& model, const std::string& serial,
                             const unsigned char address[4]);

    // Reads what has arrived, without waiting, and takes it in; the packets since the last call.
    std::vector<std::string> TakeFrames();
    // Waits up to the time for input and takes it in; false when nothing came.
    bool Pump(int timeoutMs);
    // Called for each packet taken in.
    void SetObserver(std::function<void(const SPacketIn&)> observer) { m_fnObserver = std::move(observer); }

    unsigned long Polls() const { return m_ulPolls; }
    unsigned long ResetAcknowledges() const { return m_ulResetAcks; }
    unsigned long OtherSpecials() const { return m_ulOtherSpecials; }
    unsigned long DataPackets() const { return m_ulDataPackets; }
    // Whole messages taken in and not yet awaited.
    std::vector<SMessage> TakeMessages();

    // The encodings, also for tests of them.
    static std::string Frame(const std::string& packet);
    static std::string Packet(unsigned headWord, const std::string& data);
    static unsigned HeadWord(unsigned ack, unsigned sequence, unsigned channel, bool compressed);
    // The data of each packet of a message.
    static std::vector<std::string> MessagePackets(unsigned char id, const std::string& body);
    // One compression pass.
    static std::string CompressOnce(const std::string& data);

private:
    bool WriteAll(const std::string& bytes);
    void TakeIn(const char* bytes, std::size_t n);
    void TakePacket(const std::string& packet);
    bool ReadAvailable(int timeoutMs);

    struct SJoin {
        bool m_fActive = false;
        unsigned char m_ucID = 0;
        std::uint32_t m_uiSize = 0;
        std::string m_szBody;
    };

    int m_iSocket = -1;
    bool m_fPeerClosed = false;
    std::chrono::steady_clock::time_point m_tConnected{};
    std::string m_szStream;
    unsigned m_uiNextSequence = 0;
    unsigned m_uiExpected = 0;
    SJoin m_asJoin[32];
    std::vector<SMessage> m_asMessages;
    std::vector<std::string> m_aszTaken;
    std::function<void(const SPacketIn&)> m_fnObserver;
    unsigned long m_ulPolls = 0;
    unsigned long m_ulResetAcks = 0;
    unsigned long m_ulOtherSpecials = 0;
    unsigned long m_ulDataPackets = 0;
};
