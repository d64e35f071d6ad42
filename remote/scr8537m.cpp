#include "remote/scr8537m.h"

#include <cstdint>
#include <cstring>

CAMControlBase* CScrScript8537::s_pAMControl = nullptr;

void CScrScript8537::Init()
{
    // The vocabulary comes with the script engine; until then there is nothing to register.
}

CScrScript8537::CScrScript8537(CScrSystemArm& system)
    : m_rSystem(system)
{
}

CScrScript8537::~CScrScript8537() = default;

void CScrScript8537::SetAMControl(CAMControlBase* unit)
{
    s_pAMControl = unit;
}

namespace {

SScrLogRecord* Reserve(CScrSystemArm& system, ELogMessage code, unsigned short values)
{
    SScrLogRecord* record = system.GetLogMonitor().GetNextLog(values);
    record->m_ulTime = 0;
    record->m_usCode = static_cast<std::uint16_t>(code);
    record->m_usKind = SScrLogRecord::cusKindFrontEnd;
    record->m_usCount = 0;
    return record;
}

}  // namespace

void CFrontEndLogHandler::SendLogMessage(ELogMessage code)
{
    Reserve(*m_pSystem, code, 0);
    m_pSystem->GetLogMonitor().StoreNextLog();
}

void CFrontEndLogHandler::SendLogMessage(ELogMessage code, unsigned short value)
{
    SScrLogRecord* record = Reserve(*m_pSystem, code, 1);
    const std::uint32_t word = value;
    std::memcpy(record->Values(), &word, sizeof word);
    m_pSystem->GetLogMonitor().StoreNextLog();
}

void CFrontEndLogHandler::ClearMessages()
{
    m_pSystem->GetLogMonitor().ClearAllMessages();
}
