#pragma once
// One channel of the remote link carrying whole messages: an identifier byte and a body of any
// size, cut into packets of at most 1024 body bytes and joined again on the other side. Each
// remote service is one of these.

#include "remote/comdlink.h"

#include <cstdint>

class CCommTransport : public CCommDataLinkChannel {
public:
    static constexpr unsigned ciQueueEntries = 65;
    static constexpr unsigned ciMaxQueued = ciQueueEntries - 1;
    static constexpr unsigned ciPacketBody = 1024;
    // A larger announced body is read to its end and dropped, never asked a buffer for.
    static constexpr unsigned long ciMaxMessageSize = 1048576;

    // Registers the channel with the link at once.
    CCommTransport(CCommDataLink* link, int channel);
    ~CCommTransport() override;

    void ResetChannel() override;
    void DataSent() override;
    void DataRecieved(const char* data, int length) override;
    bool HasDataToSend() const override;
    void GetDataToSend(const char** first, int* firstLength, const char** second, int* secondLength) override;
    void FillDebugStatus(char* buffer, unsigned size) const override;
    // Every packet of the message went out and was acknowledged; the body is the sender's again.
    virtual void MessageSent(unsigned char id, const char* body, unsigned long size);
    // The message was abandoned by a link reset before it was delivered.
    virtual void MessageReset(unsigned char id, const char* body, unsigned long size);
    virtual const char* GetNextPacket(unsigned char id, unsigned long size);
    virtual void DiscardPacket(unsigned char id, const char* packet);
    // A buffer of at least size bytes for an incoming body, or null (its bytes then go to
    // NextPacketRecieved).
    virtual char* GetMemory(unsigned char id, unsigned long size);
    // A complete message; the body is GetMemory's buffer (null for an empty body).
    virtual void MessageRecieved(unsigned char id, char* body, unsigned long size);
    // A message partly received into GetMemory's buffer was abandoned.
    virtual void DiscardMemory(unsigned char id, char* body, unsigned long size);
    virtual void NextPacketRecieved(unsigned char id, const char* data, unsigned long length);

    // Queues a message. False when 64 are queued (or a body is missing): nothing is queued and
    // the body stays the caller's.
    bool SendMessage(unsigned char id, const char* body, unsigned long size);
    bool IsSendQueueFull() const;
    bool IsSendQueueEmpty() const;
    unsigned SendQueueRoom() const;

private:
    struct SQueueItem {
        unsigned char m_ucID;
        std::uint32_t m_uiSize;
        unsigned char m_aucHead[5];
        const char* m_pBody;
        // -1 while the head has not gone out.
        std::int32_t m_iSent;
        std::uint32_t m_uiUnacknowledged;
    };
    struct SRcvHeader {
        unsigned char uiID;
        std::uint32_t uiSize;
    };

    bool HasBytesLeft(const SQueueItem& item) const;
    void AbandonReceived();

    SQueueItem m_asQueue[ciQueueEntries] = {};
    unsigned m_uiNextQueueItem = 0;
    unsigned m_uiCurrentItem = 0;
    bool m_fRecieving = false;
    SRcvHeader m_RcvHeader = {};
    char* m_pRcvBody = nullptr;
    std::uint32_t m_uiRecieved = 0;
    // The message being received is over the cap: read to its end, handed to nobody.
    bool m_fRcvDropped = false;
};
