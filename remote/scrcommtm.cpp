/*
 * Serves the remote requests of one script slot and reports the script's state to the PC. An
 * arriving message gets its buffer from GetMemory, or has its first bytes kept by
 * NextPacketRecieved, and is carried out in MessageRecieved. Replies leave through SendMessage and
 * come back through MessageSent or MessageReset, where Done frees or counts them. Each status is
 * sent from the one record m_sRecord, so that record is rebuilt only while m_usQueuedStatus is 0.
 */
#include "remote/scrcommtm.h"

#include <algorithm>
#include <cstring>

// scripts is kept by reference, with pointers to four of its parts, so it must stay alive as long
// as this object is used.
CScrCommTransportMass::CScrCommTransportMass(CCommDataLink* link, unsigned short channel, CScrSystemArm& scripts,
                                             char route, int pipe)
    : CScrCommTransportBase(link, channel),
      m_pLink(link),
      m_usChannel(channel),
      m_pProcess(&scripts.GetProcess()),
      m_pControl(&scripts.GetControl()),
      m_pLog(&scripts.GetLogMonitor()),
      m_pRecData(&scripts.GetRecData()),
      m_rScripts(scripts),
      m_cRoute(route),
      m_iPipe(pipe),
      m_cStream(pipe, route)
{
}

CScrCommTransportMass::~CScrCommTransportMass()
{
    delete[] m_pScript;
}

void CScrCommTransportMass::CheckStatus()
{
    ++m_ulStatusChecks;
    // Changes made while a status is on its way keep their flags, as BuildStatus has not cleared
    // them, and a later check sends them.
    if (m_usQueuedStatus != 0) return;
    if (m_pProcess->IsChanged() || m_pControl->IsChanged() || m_pLog->IsChanged() || m_pRecData->IsChanged())
        UploadStatus();
}

void CScrCommTransportMass::UploadStatus()
{
    // A status still on its way goes once more as it stands.
    if (m_usQueuedStatus == 0) BuildStatus();
    ++m_usQueuedStatus;
    // Refused by a full queue it is never delivered nor reset: counted back at once, or no
    // status would ever be sent again.
    if (!SendMessage(eReplyStatus, reinterpret_cast<const char*>(&m_sRecord), m_ulStatusSize)) --m_usQueuedStatus;
}

void CScrCommTransportMass::BuildStatus()
{
    // The flags are cleared before the values are read: a change made during the reading sets its
    // flag again and goes out with a later status. Cleared afterwards, it could be lost.
    m_pProcess->ClearChanged();
    m_pControl->ClearChanged();
    m_pLog->ClearChanged();
    m_pRecData->ClearChanged();
    SScriptStatus& s = m_sRecord.m_sStatus;
    s = SScriptStatus{};
    s.m_ucState = static_cast<std::uint8_t>(m_pProcess->GetState());
    s.m_ucSuspended = m_pControl->IsSuspended() ? 1 : 0;
    s.m_usStep = m_pProcess->GetStep();
    s.m_usHighestStep = m_pProcess->GetHighestStep();
    s.m_usExternalCounter = m_pControl->GetExternalWaitCounter();
    s.m_ucExternalActive = m_pControl->IsExternalWaitActive() ? 1 : 0;
    s.m_ucExternalKind = m_pControl->GetExternalWaitKind();
    s.m_usExternalId = m_pControl->GetExternalWaitId();
    s.m_usDataCounter = m_pControl->GetDataWaitCounter();
    s.m_ucDataActive = m_pControl->IsDataWaitActive() ? 1 : 0;
    s.m_usDataId = m_pControl->GetDataId();
    s.m_usOldestLog = m_pLog->GetOldestNumber();
    s.m_usNextLog = m_pLog->GetNextNumber();
    const unsigned short tables = std::min<unsigned short>(m_pRecData->GetNumTables(), cuiMaxTables);
    s.m_usTables = tables;
    for (unsigned short t = 0; t < tables; ++t) {
        SScriptStatusTable& entry = m_sRecord.m_asTables[t];
        entry = SScriptStatusTable{};
        entry.m_usOldest = m_pRecData->GetMinBlockNum(t);
        entry.m_usNewest = m_pRecData->GetMaxBlockNum(t);
        entry.m_usPoints = m_pRecData->GetNumPoints(t);
    }
    // Only the filled entries are sent, at most the 128 the record holds: 3 tables give 24 + 3 * 8
    // = 48 bytes.
    m_ulStatusSize = sizeof(SScriptStatus) + tables * sizeof(SScriptStatusTable);
}

bool CScrCommTransportMass::TakesShortBody(unsigned char id)
{
    return id == eReqLogData || id == eReqTableBlock || id == eReqContinueData;
}

char* CScrCommTransportMass::GetMemory(unsigned char id, unsigned long size)
{
    m_uiRequestBytes = 0;
    // A body of exactly 4 bytes is received straight into m_acRequest. Other lengths get no
    // buffer; NextPacketRecieved then keeps the start of a longer one.
    if (TakesShortBody(id)) return size == sizeof m_acRequest ? m_acRequest : nullptr;
    if (id == eReqExecute && size <= CScrSystemArm::cuiMaxScriptLength) {
        delete[] m_pScript;
        m_pScript = new char[size];
        return m_pScript;
    }
    return nullptr;
}

void CScrCommTransportMass::NextPacketRecieved(unsigned char id, const char* data, unsigned long length)
{
    if (!TakesShortBody(id)) return;
    // Takes no more than still fits in the 4 bytes: packets of 3, 3 and 4 bytes give 3, 1 and 0.
    const unsigned long take = std::min<unsigned long>(length, sizeof m_acRequest - m_uiRequestBytes);
    std::memcpy(m_acRequest + m_uiRequestBytes, data, take);
    m_uiRequestBytes += static_cast<unsigned>(take);
}

void CScrCommTransportMass::DiscardMemory(unsigned char, char* body, unsigned long)
{
    // m_acRequest is a member and must not be freed, so only the script buffer is. The null keeps
    // the destructor from freeing it again.
    if (body && body == m_pScript) {
        delete[] m_pScript;
        m_pScript = nullptr;
    }
}

void CScrCommTransportMass::MessageRecieved(unsigned char id, char* body, unsigned long size)
{
    // A 4-byte body already lies in m_acRequest; a longer one is usable once its first 4 bytes
    // were gathered. A 2-byte body fails both tests.
    const bool whole = size == sizeof m_acRequest || (size > sizeof m_acRequest && m_uiRequestBytes == sizeof m_acRequest);
    m_uiRequestBytes = 0;
    switch (id) {
    case eReqStatus:
        UploadStatus();
        break;
    case eReqLogData: {
        if (!whole) break;
        SReqLogData request;
        std::memcpy(&request, m_acRequest, sizeof request);
        char* copy = nullptr;
        const unsigned short bytes = m_pLog->CopyData(request.m_usFirst, &copy);
        SendCopy(eReplyLogData, copy, bytes);
        break;
    }
    case eReqTableBlock: {
        if (!whole) break;
        SReqTableBlock request;
        std::memcpy(&request, m_acRequest, sizeof request);
        char* copy = nullptr;
        const unsigned short bytes = m_pRecData->CopyBlock(request.m_usTable, request.m_usBlock, &copy);
        SendCopy(eReplyTableBlock, copy, bytes);
        break;
    }
    case eReqExecute:
        if (size == 0) {
            m_cStream.SendScript(new char[0], 0);
        } else if (body && body == m_pScript) {
            // The stream takes the buffer over. The pointer is cleared first so that neither
            // GetMemory nor the destructor frees it as well.
            m_pScript = nullptr;
            m_cStream.SendScript(body, static_cast<std::uint32_t>(size));
        }
        break;
    case eReqContinue:
        m_pControl->OnContinueExternal();
        m_cStream.SendCommand(CScrSystemArm::eCommandContinue);
        break;
    case eReqContinueData: {
        if (!whole) break;
        float value;
        std::memcpy(&value, m_acRequest, sizeof value);
        m_pControl->OnContinueExternalData(value);
        m_cStream.SendCommand(CScrSystemArm::eCommandContinueData, value);
        break;
    }
    case eReqSkip:
        m_pControl->OnSkip();
        m_cStream.SendCommand(CScrSystemArm::eCommandSkip);
        break;
    case eReqSuspend:
        m_pControl->OnSuspend();
        m_cStream.SendCommand(CScrSystemArm::eCommandSuspend);
        break;
    case eReqResume:
        m_pControl->OnResume();
        m_cStream.SendCommand(CScrSystemArm::eCommandResume);
        break;
    case eReqCancel:
        // No bit is set here: OnCancel calls objects of the unit's process, so a cancel goes
        // through the pipe alone.
        m_cStream.SendCommand(CScrSystemArm::eCommandCancel);
        break;
    case eReqDone:
        m_cStream.SendCommand(CScrSystemArm::eCommandDone);
        break;
    default:
        break;
    }
}

void CScrCommTransportMass::SendCopy(unsigned char id, char* body, unsigned long size)
{
    // An empty copy still goes out, as a reply without a body, so the PC gets an answer.
    if (size == 0) {
        delete[] body;
        body = nullptr;
    }
    // Refused, it would never be handed back: the copy is freed now.
    if (!SendMessage(id, body, size)) delete[] body;
}

void CScrCommTransportMass::Done(unsigned char id, const char* body)
{
    if (id == eReplyStatus) {
        // The status body is the member record, so it is counted and not freed. The test keeps the
        // count from wrapping from 0 to 65535, which would hold back later statuses.
        if (m_usQueuedStatus > 0) --m_usQueuedStatus;
    } else if (id == eReplyLogData || id == eReplyTableBlock) {
        delete[] body;
    }
}

void CScrCommTransportMass::MessageSent(unsigned char id, const char* body, unsigned long)
{
    Done(id, body);
}

void CScrCommTransportMass::MessageReset(unsigned char id, const char* body, unsigned long)
{
    Done(id, body);
}
