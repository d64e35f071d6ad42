#pragma once
// The remote link's physical layer: a receive ring of packets for the layer above, and its TCP
// form, which serves one PC at a time on a listening socket and carries each packet as one
// length-prefixed frame, beside a UDP socket for the PC's discovery datagrams. Driven by the
// user-interface process's select() loop.

#include <cstdint>
#include <sys/select.h>

class CCommPhysicalEvH;

class CCommPhysical {
public:
    static constexpr unsigned ciSlots = 8;
    static constexpr unsigned ciSlotData = 1036;
    enum ESlotState : std::uint32_t { eSlotFree = 0, eSlotReceiving = 1, eSlotFull = 2 };
    struct SSlot {
        std::uint32_t m_uiState;
        std::uint32_t m_uiSize;
        char m_acData[ciSlotData];
    };

    virtual ~CCommPhysical();
    virtual void Reconnect() {}
    // A fast link is sent uncompressed.
    virtual bool IsFast() const { return false; }
    // A reliable link needs no CRC and no acknowledgements.
    virtual bool IsReliable() const { return false; }
    virtual bool IsConnected() const { return true; }
    // Starts writing one packet of up to three pieces. False, with nothing taken, while a packet
    // is still going out or when nobody is there to take it.
    virtual bool Send(const char* a, int aLength, const char* b, int bLength, const char* c, int cLength) = 0;
    // Drops a packet none of whose bytes went out; one begun is finished and reported as usual.
    virtual void ResetSend() = 0;
    virtual bool IsFatalComError() { return false; }
    // A diagnostic text of at most size - 1 characters, terminated.
    virtual void FillDebugStatus(char* buffer, unsigned size) const;
    // A packet handed to Send has not yet gone out completely.
    virtual bool IsSendPending() const { return false; }

    // The receive ring.
    char* GetRecieveBuff();
    void NotifyDataAvailable(int size);
    const char* GetPacketBuff() const;
    int GetPacketSize() const;
    void FreePacket();
    void NotifyDataSent();
    void Register(CCommPhysicalEvH* handler);
    void UnRegister(CCommPhysicalEvH* handler);

    // The slot the next packet goes into is free.
    bool CanReceive() const { return m_asRing[m_uiWrite].m_uiState == eSlotFree; }
    // A packet is full at the read index.
    bool HasPacket() const { return m_asRing[m_uiRead].m_uiState == eSlotFull; }

protected:
    CCommPhysical();
    CCommPhysical(const CCommPhysical&) = delete;
    CCommPhysical& operator=(const CCommPhysical&) = delete;

    // Frees the slot being received at the write index (a frame that will not be completed).
    void AbandonRecieveBuff();

private:
    SSlot m_asRing[ciSlots];
    unsigned m_uiRead = 0;
    unsigned m_uiWrite = 0;
    CCommPhysicalEvH* m_pHandler = nullptr;
};
static_assert(sizeof(CCommPhysical::SSlot) == 1044);

// The layer above a physical link, told of packets written and packets received.
class CCommPhysicalEvH {
public:
    explicit CCommPhysicalEvH(CCommPhysical* physical) : m_pPhysical(physical) {}
    virtual ~CCommPhysicalEvH();
    virtual void DataSent() = 0;
    virtual void DataAvailable() = 0;

    void Register();
    CCommPhysical* GetPhysical() const { return m_pPhysical; }

protected:
    CCommPhysicalEvH(const CCommPhysicalEvH&) = delete;
    CCommPhysicalEvH& operator=(const CCommPhysicalEvH&) = delete;

    bool m_fRegistered = false;
    CCommPhysical* m_pPhysical;
};

class CCommPhysicalTCP : public CCommPhysical {
public:
    static constexpr int ciDiscoveryPort = 7;
    static constexpr int ciServicePort = 1040;
    // The largest frame, length word included; a frame never holds less than its length word.
    static constexpr unsigned ciMaxFrame = ciSlotData + 2;

    CCommPhysicalTCP();
    ~CCommPhysicalTCP() override;

    bool IsFast() const override { return true; }
    bool IsReliable() const override { return true; }
    // A PC whose socket refused a send is no longer served, though what it sent before it went
    // is still read to its end.
    bool IsConnected() const override { return m_iClient >= 0 && !m_fClientGone; }
    bool Send(const char* a, int aLength, const char* b, int bLength, const char* c, int cLength) override;
    void ResetSend() override;
    void FillDebugStatus(char* buffer, unsigned size) const override;
    bool IsSendPending() const override { return m_usFrameSize != 0; }

    // The largest of n and the link's sockets.
    int MaxFD(int n) const;
    void InitFDSet(fd_set* read, fd_set* write, fd_set* except) const;
    void CheckFDActivity(fd_set* read, fd_set* write, fd_set* except);

    // Discovery datagrams taken and dropped, for tests.
    unsigned long DatagramsTaken() const { return m_ulDatagramsTaken; }
    unsigned long DatagramsDropped() const { return m_ulDatagramsDropped; }

private:
    void InitListen();
    void CloseClient();
    // One recv of the frame being received; false when nothing more came now (or it closed).
    bool Receive();
    void Write();

    // The frame being sent, from its length word on.
    char m_acSendBuffer[ciSlotData];
    std::uint16_t m_usSent = 0;
    std::uint16_t m_usFrameSize = 0;
    // Where the frame being received puts its next payload byte.
    char* m_pRecievePos = nullptr;
    unsigned char m_aucLength[2] = {};
    std::uint16_t m_usLength = 0;
    std::uint16_t m_usRecieved = 0;
    // -1: none.
    int m_iUDP = -1;
    int m_iListen = -1;
    int m_iClient = -1;
    // The client's socket refused a send: nothing more goes to it; it closes at its input's end.
    bool m_fClientGone = false;
    unsigned long m_ulDatagramsTaken = 0;
    unsigned long m_ulDatagramsDropped = 0;
};
