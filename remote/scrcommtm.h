#pragma once
// One slot's script channel on the remote link (channel slot + 4): the PC downloads a script to
// the slot's unit and controls it, and reads back the script's status, log and recorded
// blocks. The channel lives in the user-interface process: it reads the script objects in the
// slot's shared block, sets the control's event bits at once, and passes the script commands
// to the unit's process through the slot's screen pipe (a stream that never waits).
//
// Bad requests from the PC:
// - identifiers 11 and above are ignored; a body sent with a request that takes none is ignored
//   and the request served;
// - the 4-byte bodies of requests 1, 2 and 5: a shorter one is ignored, a longer one is read
//   for its first 4 bytes and the rest dropped;
// - a script above CScrSystemArm::cuiMaxScriptLength bytes is read to its end and dropped;
// - a reply or status the full send queue refuses is freed at once and counted back.

#include "remote/comtrns.h"
#include "remote/scrpipecmd.h"
#include "remote/scrsysarm.h"

#include <cstddef>
#include <cstdint>

class CCommDataLink;

class CScrCommTransportBase : public CCommTransport {
public:
    enum ERequest : unsigned char {
        eReqStatus = 0,
        eReqLogData = 1,
        eReqTableBlock = 2,
        eReqExecute = 3,
        eReqContinue = 4,
        eReqContinueData = 5,
        eReqSkip = 6,
        eReqSuspend = 7,
        eReqResume = 8,
        eReqCancel = 9,
        eReqDone = 10
    };
    enum EReply : unsigned char { eReplyStatus = 11, eReplyLogData = 12, eReplyTableBlock = 13 };
    static constexpr unsigned cuiMaxTables = 128;

    struct SReqLogData {
        std::uint16_t m_usFirst;
        std::uint16_t m_usUnused;
    };
    struct SReqTableBlock {
        std::uint16_t m_usTable;
        std::uint16_t m_usBlock;
    };
    struct SScriptStatus {
        std::uint8_t m_ucState;
        std::uint8_t m_ucSuspended;
        std::uint16_t m_usStep;
        std::uint16_t m_usHighestStep;
        std::uint16_t m_usExternalCounter;
        std::uint8_t m_ucExternalActive;
        std::uint8_t m_ucExternalKind;
        std::uint16_t m_usExternalId;
        std::uint16_t m_usDataCounter;
        std::uint8_t m_ucDataActive;
        std::uint8_t m_ucUnused;
        std::uint16_t m_usDataId;
        std::uint16_t m_usOldestLog;
        std::uint16_t m_usNextLog;
        std::uint16_t m_usTables;
    };
    struct SScriptStatusTable {
        std::uint16_t m_usOldest;
        std::uint16_t m_usNewest;
        std::uint16_t m_usPoints;
        std::uint16_t m_usUnused;
    };

    using CCommTransport::CCommTransport;
};

static_assert(sizeof(CScrCommTransportBase::SReqLogData) == 4);
static_assert(sizeof(CScrCommTransportBase::SReqTableBlock) == 4);
static_assert(offsetof(CScrCommTransportBase::SReqTableBlock, m_usBlock) == 2);
static_assert(sizeof(CScrCommTransportBase::SScriptStatus) == 24);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_ucSuspended) == 1);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usStep) == 2);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usHighestStep) == 4);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usExternalCounter) == 6);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_ucExternalActive) == 8);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_ucExternalKind) == 9);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usExternalId) == 10);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usDataCounter) == 12);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_ucDataActive) == 14);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_ucUnused) == 15);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usDataId) == 16);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usOldestLog) == 18);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usNextLog) == 20);
static_assert(offsetof(CScrCommTransportBase::SScriptStatus, m_usTables) == 22);
static_assert(sizeof(CScrCommTransportBase::SScriptStatusTable) == 8);
static_assert(offsetof(CScrCommTransportBase::SScriptStatusTable, m_usNewest) == 2);
static_assert(offsetof(CScrCommTransportBase::SScriptStatusTable, m_usPoints) == 4);

class CScrCommTransportMass : public CScrCommTransportBase {
public:
    // The status message as sent: the fixed part, then one entry per reported table.
    struct SStatusRecord {
        SScriptStatus m_sStatus;
        SScriptStatusTable m_asTables[cuiMaxTables];
    };

    CScrCommTransportMass(CCommDataLink* link, unsigned short channel, CScrSystemArm& scripts, char route, int pipe);
    ~CScrCommTransportMass() override;
    CScrCommTransportMass(const CScrCommTransportMass&) = delete;
    CScrCommTransportMass& operator=(const CScrCommTransportMass&) = delete;

    // Sends the status when the script, its control, its log or its tables changed and no
    // status is on its way.
    void CheckStatus();
    // Writes what the slot's pipe takes of the commands held; every pass of the loop.
    void Pump() { m_cStream.Pump(); }

    CCommDataLink* GetLink() const { return m_pLink; }
    unsigned short GetChannel() const { return m_usChannel; }
    CScrSystemArm& GetScripts() const { return m_rScripts; }
    char GetRoute() const { return m_cRoute; }
    int GetPipe() const { return m_iPipe; }
    unsigned long StatusChecks() const { return m_ulStatusChecks; }
    // Status messages queued and not yet delivered or abandoned.
    unsigned short QueuedStatus() const { return m_usQueuedStatus; }
    const SStatusRecord& GetStatusRecord() const { return m_sRecord; }
    const CScrPipeStream& GetStream() const { return m_cStream; }

    void MessageSent(unsigned char id, const char* body, unsigned long size) override;
    void MessageReset(unsigned char id, const char* body, unsigned long size) override;
    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override;
    void DiscardMemory(unsigned char id, char* body, unsigned long size) override;
    void NextPacketRecieved(unsigned char id, const char* data, unsigned long length) override;

private:
    void UploadStatus();
    void BuildStatus();
    // Queues a reply built by a copy, freed here when the queue refuses it.
    void SendCopy(unsigned char id, char* body, unsigned long size);
    void Done(unsigned char id, const char* body);
    static bool TakesShortBody(unsigned char id);

    CCommDataLink* m_pLink;
    unsigned short m_usChannel;
    // The small request bodies (log request, block request, continue value) and how many of a
    // longer one's bytes were kept.
    alignas(4) char m_acRequest[4] = {};
    unsigned m_uiRequestBytes = 0;
    SStatusRecord m_sRecord = {};
    unsigned long m_ulStatusSize = sizeof(SScriptStatus);
    std::uint16_t m_usQueuedStatus = 0;
    CScrProcess* m_pProcess;
    CScrControl* m_pControl;
    CScrLogMonitor* m_pLog;
    CScrRecData* m_pRecData;
    CScrSystemArm& m_rScripts;
    char m_cRoute;
    int m_iPipe;
    // The script being received.
    char* m_pScript = nullptr;
    CScrPipeStream m_cStream;
    unsigned long m_ulStatusChecks = 0;
};

static_assert(sizeof(CScrCommTransportMass::SStatusRecord) == 24 + 8 * 128);
