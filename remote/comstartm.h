#pragma once
// The start-up service on channel 0 of the remote link: it tells the PC program what runs here
// (start-up state, versions, application CRC, address) and restarts the controller into its boot
// loader or its application at the PC's next connection. Downloads are refused.

#include "remote/comtrns.h"

#include <cstddef>
#include <cstdint>

class CCommStartupBase : public CCommTransport {
public:
    static constexpr int ciChannel = 0;

    // The body of a download request: the type byte and the total size, little-endian,
    // unaligned.
    struct SDownloadInfo {
        unsigned char m_ucType;
        unsigned char m_aucSize[4];
        std::uint32_t Size() const
        {
            return static_cast<std::uint32_t>(m_aucSize[0]) | (static_cast<std::uint32_t>(m_aucSize[1]) << 8) |
                   (static_cast<std::uint32_t>(m_aucSize[2]) << 16) | (static_cast<std::uint32_t>(m_aucSize[3]) << 24);
        }
    };
    // The body of the PC's address settings: address and mask, first octet first.
    struct SIPData {
        unsigned char m_aucAddress[4];
        unsigned char m_aucMask[4];
    };

    explicit CCommStartupBase(CCommDataLink* link) : CCommTransport(link, ciChannel) {}
};
static_assert(sizeof(CCommStartupBase::SDownloadInfo) == 5);
static_assert(offsetof(CCommStartupBase::SDownloadInfo, m_aucSize) == 1);
static_assert(sizeof(CCommStartupBase::SIPData) == 8);

class CCommStartupMassBase : public CCommStartupBase {
public:
    // The messages of the channel: requests from the PC and their replies.
    enum EMessage : unsigned char {
        eRestartBootLoader = 0,
        eRestartBootLoaderReply = 1,
        eRestartApplication = 2,
        eRestartApplicationReply = 3,
        eQuery = 4,
        eDownloadRequest = 6,
        eDownloadBlock = 8,
        eDownloadReply = 9,
        eSetIPData = 10,
        eQueryError = 11,
        eClearErrors = 13,
        eQueryReply = 14,
        eErrorReply = 15,
    };

    explicit CCommStartupMassBase(CCommDataLink* link);

    // After the queue is cleared, a restart asked for takes effect.
    void ResetChannel() override;
    void MessageReset(unsigned char id, const char* body, unsigned long size) override;
    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override;
    void NextPacketRecieved(unsigned char id, const char* data, unsigned long length) override;

    virtual void OnQuery() = 0;
    virtual void OnQueryError() = 0;
    virtual void DoReset() = 0;
    virtual void DoExecute() = 0;
    virtual unsigned long FlashBlockSize() const = 0;
    virtual unsigned long ComBlockSize() const = 0;
    // The status of the reply to a download request; 0 would accept it.
    virtual unsigned char CanDownload(const CCommStartupBase::SDownloadInfo& info) const = 0;
    virtual bool DoDownload(char* data, unsigned long offset, unsigned long length,
                            const CCommStartupBase::SDownloadInfo& info) = 0;
    virtual bool CheckDownload(const CCommStartupBase::SDownloadInfo& info) const = 0;
    virtual void OnSetIPData(const CCommStartupBase::SIPData& data) = 0;
    virtual void OnClearErrors() = 0;

    bool IsResetPending() const { return m_fResetPending; }
    bool IsExecutePending() const { return m_fExecutePending; }

private:
    // Member storage of a body of the identifier, or null; its room in room.
    unsigned char* Storage(unsigned char id, unsigned long* room);

    bool m_fResetPending = false;
    bool m_fExecutePending = false;
    CCommStartupBase::SDownloadInfo m_sDownload = {};
    char* m_pDownloadBuffer = nullptr;
    unsigned long m_ulDownloadReceived = 0;
    unsigned char m_ucDownloadStatus = 0;
    CCommStartupBase::SIPData m_sIPData = {};
    // Where the next piece of a body longer than its storage goes.
    unsigned long m_ulPieceAt = 0;
};

class CCommStartupMass : public CCommStartupMassBase {
public:
    // The reply to a query, in the controller's byte order.
    struct SQueryReply {
        std::uint32_t m_uiInitState;
        std::uint32_t m_uiApplication;
        std::uint32_t m_uiCRC;
        char m_szBootVersion[32];
        char m_szAppVersion[32];
        unsigned char m_aucAddress[4];
        unsigned char m_aucMask[4];
    };

    CCommStartupMass(CCommDataLink* link, bool reboot);

    void OnQuery() override;
    void OnQueryError() override;
    void DoReset() override;
    void DoExecute() override;
    unsigned long FlashBlockSize() const override { return 65536; }
    unsigned long ComBlockSize() const override { return 32768; }
    unsigned char CanDownload(const CCommStartupBase::SDownloadInfo& info) const override;
    bool DoDownload(char*, unsigned long, unsigned long, const CCommStartupBase::SDownloadInfo&) override { return false; }
    bool CheckDownload(const CCommStartupBase::SDownloadInfo&) const override { return false; }
    void OnSetIPData(const CCommStartupBase::SIPData&) override {}
    void OnClearErrors() override {}

    CCommDataLink* GetLink() const { return m_pLink; }
    bool GetReboot() const { return m_fReboot; }

private:
    SQueryReply m_sQueryReply = {};
    // Nothing sets it.
    std::uint32_t m_uiError = 0;
    bool m_fReboot;
};
static_assert(sizeof(CCommStartupMass::SQueryReply) == 84);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_uiInitState) == 0);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_uiApplication) == 4);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_uiCRC) == 8);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_szBootVersion) == 12);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_szAppVersion) == 44);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_aucAddress) == 76);
static_assert(offsetof(CCommStartupMass::SQueryReply, m_aucMask) == 80);
