/*
 * Answers the PC's requests on the start-up channel and restarts the controller when it asks. The
 * base class gathers a request body in member storage through GetMemory or NextPacketRecieved,
 * then acts on it in MessageRecieved; CCommStartupMass fills in the answers from CBootControl. A
 * restart request only sets a flag and queues a reply; the restart itself waits for the channel's
 * reset. Reply bodies are members because the send queue keeps only a pointer to them.
 */
#include "remote/comstartm.h"

#include "frame/bootctrl.h"

#include <algorithm>
#include <cstring>

CCommStartupMassBase::CCommStartupMassBase(CCommDataLink* link) : CCommStartupBase(link) {}

void CCommStartupMassBase::ResetChannel()
{
    CCommStartupBase::ResetChannel();
    // The base calls MessageReset only for messages still queued; with none queued, a pending
    // restart would otherwise not start.
    MessageReset(0, nullptr, 0);
}

void CCommStartupMassBase::MessageReset(unsigned char, const char*, unsigned long)
{
    // The PC's reset request opens its next connection: a restart asked for happens now.
    if (m_fResetPending) {
        // Cleared first, so further MessageReset calls of the same channel reset do not restart
        // again.
        m_fResetPending = false;
        m_fExecutePending = false;
        DoReset();
    } else if (m_fExecutePending) {
        m_fResetPending = false;
        m_fExecutePending = false;
        DoExecute();
    }
}

unsigned char* CCommStartupMassBase::Storage(unsigned char id, unsigned long* room)
{
    if (id == eDownloadRequest) {
        *room = sizeof m_sDownload;
        return reinterpret_cast<unsigned char*>(&m_sDownload);
    }
    if (id == eSetIPData) {
        *room = sizeof m_sIPData;
        return reinterpret_cast<unsigned char*>(&m_sIPData);
    }
    *room = 0;
    return nullptr;
}

// Zeroing first defines the rest of a short body: address settings of 6 bytes leave the last two
// mask octets 0. Null makes DataRecieved use NextPacketRecieved instead.
char* CCommStartupMassBase::GetMemory(unsigned char id, unsigned long size)
{
    unsigned long room = 0;
    unsigned char* storage = Storage(id, &room);
    if (!storage) return nullptr;
    std::memset(storage, 0, room);
    m_ulPieceAt = 0;
    // A longer body comes piece by piece and is cut to the storage.
    return size <= room ? reinterpret_cast<char*>(storage) : nullptr;
}

void CCommStartupMassBase::NextPacketRecieved(unsigned char id, const char* data, unsigned long length)
{
    unsigned long room = 0;
    unsigned char* storage = Storage(id, &room);
    // Also keeps the subtraction below from wrapping. Of a 20-byte body for the 8-byte address
    // settings, the first 8 bytes are kept.
    if (!storage || m_ulPieceAt >= room) return;
    const unsigned long n = std::min(length, room - m_ulPieceAt);
    std::memcpy(storage + m_ulPieceAt, data, n);
    m_ulPieceAt += n;
}

void CCommStartupMassBase::MessageRecieved(unsigned char id, char*, unsigned long size)
{
    unsigned long room = 0;
    // GetMemory is not called for an empty body, so the previous request's values would still be
    // here.
    unsigned char* storage = Storage(id, &room);
    // An empty body leaves the storage zero, as a short one leaves its rest.
    if (storage && size == 0) std::memset(storage, 0, room);
    switch (id) {
    case eRestartBootLoader:
        // Each restart request clears the other's flag: the last one received wins.
        m_fResetPending = true;
        m_fExecutePending = false;
        SendMessage(eRestartBootLoaderReply, nullptr, 0);
        break;
    case eRestartApplication:
        m_fExecutePending = true;
        m_fResetPending = false;
        SendMessage(eRestartApplicationReply, nullptr, 0);
        break;
    case eQuery:
        OnQuery();
        break;
    case eDownloadRequest:
        m_ucDownloadStatus = CanDownload(m_sDownload);
        SendMessage(eDownloadReply, reinterpret_cast<const char*>(&m_ucDownloadStatus), 1);
        break;
    case eDownloadBlock:
        // No download is ever accepted, so no block is taken.
        break;
    case eSetIPData:
        OnSetIPData(m_sIPData);
        break;
    case eQueryError:
        OnQueryError();
        break;
    case eClearErrors:
        OnClearErrors();
        break;
    default:
        break;
    }
}

CCommStartupMass::CCommStartupMass(CCommDataLink* link, bool reboot) : CCommStartupMassBase(link), m_fReboot(reboot) {}

void CCommStartupMass::OnQuery()
{
    SQueryReply& reply = m_sQueryReply;
    reply = SQueryReply{};
    reply.m_uiInitState = static_cast<std::uint32_t>(CBootControl::InitState());
    reply.m_uiApplication = m_fReboot ? 0 : 1;
    reply.m_uiCRC = CBootControl::GetAppCRC();
    CBootControl::GetBootVer(reply.m_szBootVersion, sizeof reply.m_szBootVersion);
    CBootControl::GetAppVer(reply.m_szAppVersion, sizeof reply.m_szAppVersion);
    char address[4], mask[4];
    CBootControl::GetRecentIP(address, mask);
    std::memcpy(reply.m_aucAddress, address, 4);
    std::memcpy(reply.m_aucMask, mask, 4);
    SendMessage(eQueryReply, reinterpret_cast<const char*>(&reply), sizeof reply);
}

void CCommStartupMass::OnQueryError()
{
    SendMessage(eErrorReply, reinterpret_cast<const char*>(&m_uiError), sizeof m_uiError);
}

void CCommStartupMass::DoReset()
{
    CBootControl::Reboot(false);
}

void CCommStartupMass::DoExecute()
{
    CBootControl::Reboot(true);
}

unsigned char CCommStartupMass::CanDownload(const CCommStartupBase::SDownloadInfo& info) const
{
    // The whole || expression is the condition: the status is 0 only for a nonzero type with
    // m_fReboot set.
    return info.m_ucType == 0 || !m_fReboot ? 1 : 0;
}
