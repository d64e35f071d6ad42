/*
 * Carries out the script steps that record data, wait on time, user or pressure and move valves,
 * and logs what happens. Init hands the engine tables of static functions; the engine calls them
 * with raw parameter bytes, their length and the script's control. The functions check the length
 * first, then act through that control or through the process-wide unit pointer that SetAMControl
 * sets. Log records are written in two stages, reserved and filled, then stored. An object of the
 * script class only observes one system and logs its steps, suspends, resumes and cancels, while
 * the front-end handler puts its messages in the same log.
 */
#include "remote/scr8537m.h"

#include "foundation/numsmths.h"
#include "foundation/tmtimer.h"
#include "frame/am_control.h"
#include "remote/scrdata.h"
#include "remote/scrrec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// While this is null the two signals read 0 and SetValves does nothing.
CAMControlBase* CScrScript8537::s_pAMControl = nullptr;
// Carries the slope from IsPressureNotStable to DoRepeatEndLog, which the engine calls without it.
float CScrScript8537::s_flLastSlope = 0.0f;

namespace {

// Copies bytes because a field may lie at an unaligned address. It checks no bounds: the caller
// must have compared len with the step's fixed part first.
template <class T>
T Field(const unsigned char* p, unsigned offset)
{
    T value;
    std::memcpy(&value, p + offset, sizeof value);
    return value;
}

// Reserves a script record in the log and fills its head; null without a log.
SScrLogRecord* Reserve(CScrLogMonitor* log, const CScrProcess* process, ELogMessage code, unsigned short values)
{
    // A record returned from here must be filled and then passed on with StoreNextLog, as the
    // callers do. Without a process the time is 0.
    if (!log) return nullptr;
    SScrLogRecord* record = log->GetNextLog(values);
    record->m_ulTime = process ? process->GetScriptTimeMs() : 0;
    record->m_usCode = static_cast<std::uint16_t>(code);
    record->m_usKind = SScrLogRecord::cusKindScript;
    record->m_usCount = 1;
    return record;
}

void LogBare(CScrLogMonitor* log, const CScrProcess* process, ELogMessage code)
{
    if (Reserve(log, process, code, 0)) log->StoreNextLog();
}

CScrRecBlockSet* Data(CScrControl* c)
{
    return c ? c->GetRecData() : nullptr;
}

// The target itself counts as reached in both directions.
bool Reached(float pressure, float target, bool rising)
{
    return rising ? pressure >= target : pressure <= target;
}

// Both times are cut to whole seconds before they are compared: a timeout of 2500 is met from 2000
// on, and one below 1000 is met at the first check.
bool TimedOut(const CTimeTimer& timer, bool on, std::uint32_t timeoutMs)
{
    return on && timer.Elapsed() / 1000 >= timeoutMs / 1000;
}

// Fixed parts of the parameters.
constexpr unsigned short cusRecTables = 2;
constexpr unsigned short cusRecSetupTable = 4;
// Interval in 4 bytes, table in 2, signal count in 2; the signal numbers follow, 2 bytes each.
constexpr unsigned short cusRecStart = 8;
constexpr unsigned short cusRecData = 4;
constexpr unsigned short cusWaitTime = 4;
constexpr unsigned short cusWaitUser = 3;
// Target, timeout, timeout switch and direction, 4 bytes each.
constexpr unsigned short cusWaitPressCondition = 16;
constexpr unsigned short cusWaitPressStable = 12;
constexpr unsigned short cusSetValves = 8;
constexpr unsigned short cusPressureNotStable = 8;

// The position in this table is the op number, so the order must match EMicrostep; a new step
// needs its entry at the same place in both.
const CScrProcess::TMicrostep g_apMicrosteps[CScrScript8537::eMicrosteps] = {
    CScrScript8537::RecTables,          CScrScript8537::RecSetupTable,   CScrScript8537::RecStart,
    CScrScript8537::RecEnd,             CScrScript8537::RecData,         CScrScript8537::WaitTime,
    CScrScript8537::WaitUser,           CScrScript8537::WaitPressCondition, CScrScript8537::WaitPressStable,
    CScrScript8537::SetValves};
const CScrProcess::TCondition g_apConditions[] = {CScrScript8537::IsPressureNotStable};
// Indexed by ESignal: pressure first, then temperature.
CScrRecTask::TSignal g_apSignals[CScrScript8537::eSignals] = {CScrScript8537::SigPressure,
                                                               CScrScript8537::SigTemperature};

}  // namespace

void CScrScript8537::Init()
{
    CScrProcess::SetMicrosteps(g_apMicrosteps, eMicrosteps);
    CScrProcess::SetRepeatCondition(g_apConditions, 1);
    CScrProcess::SetRepeatEndCallback(DoRepeatEndLog);
    CScrProcess::SetDoIfCondition(nullptr, 0);
    CScrRecTask::SetSignals(g_apSignals, eSignals);
}

// The system must outlive this object, because the destructor goes back to it to remove both
// registrations.
CScrScript8537::CScrScript8537(CScrSystemArm& system) : m_rSystem(system)
{
    m_rSystem.GetProcess().Add(this);
    m_rSystem.GetControl().Add(this);
}

CScrScript8537::~CScrScript8537()
{
    m_rSystem.GetControl().Remove(this);
    m_rSystem.GetProcess().Remove(this);
}

// Stored in a static member, so a call on one object changes the unit for every script object of
// the process.
void CScrScript8537::SetAMControl(CAMControlBase* unit)
{
    s_pAMControl = unit;
}

void CScrScript8537::OnStep(unsigned short step, CScrProcess* process)
{
    SScrLogRecord* record = Reserve(&m_rSystem.GetLogMonitor(), process, eLogStep, 1);
    // The step number is widened to fill the whole 4-byte value of the record.
    const std::uint32_t value = step;
    std::memcpy(record->Values(), &value, sizeof value);
    m_rSystem.GetLogMonitor().StoreNextLog();
}

void CScrScript8537::OnSuspend(CScrControl*)
{
    LogBare(&m_rSystem.GetLogMonitor(), &m_rSystem.GetProcess(), eLogSuspend);
}

void CScrScript8537::OnResume(CScrControl*)
{
    LogBare(&m_rSystem.GetLogMonitor(), &m_rSystem.GetProcess(), eLogResume);
}

void CScrScript8537::OnCancel(CScrControl*)
{
    LogBare(&m_rSystem.GetLogMonitor(), &m_rSystem.GetProcess(), eLogCancel);
}

// The two floats lie at bytes 0 and 4 of the record's values. Without a control or a log the
// message is dropped and the calling step carries on.
void CScrScript8537::LogMessage(CScrControl* control, ELogMessage code, float first, float second)
{
    if (!control) return;
    SScrLogRecord* record = Reserve(control->GetLog(), control->GetProcess(), code, 2);
    if (!record) return;
    std::memcpy(record->Values(), &first, sizeof first);
    std::memcpy(record->Values() + 4, &second, sizeof second);
    control->GetLog()->StoreNextLog();
}

// One bit per valve, so masks can be joined: fill and vent give 1 | 4 = 5. A value outside the
// four gives 0, which names no valve.
unsigned CScrScript8537::ValveMaskFromMCValve(CComManualTypes::EValve valve)
{
    switch (valve) {
    case CComManualTypes::eFill:
        return 1;
    case CComManualTypes::eExpansion:
        return 2;
    case CComManualTypes::eVent:
        return 4;
    case CComManualTypes::eBypass:
        return 8;
    }
    return 0;
}

double CScrScript8537::SigPressure()
{
    return s_pAMControl ? s_pAMControl->GetPressure(true) : 0.0;
}

double CScrScript8537::SigTemperature()
{
    return s_pAMControl ? s_pAMControl->GetTemperature() : 0.0;
}

void CScrScript8537::RecTables(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusRecTables || !Data(c)) return;
    Data(c)->SetNumTables(Field<std::uint16_t>(p, 0));
}

void CScrScript8537::RecSetupTable(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusRecSetupTable || !Data(c)) return;
    Data(c)->SetupTable(Field<std::uint16_t>(p, 0), Field<std::uint16_t>(p, 2));
}

void CScrScript8537::RecStart(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusRecStart || !c || !c->GetRecTask()) return;
    const std::uint32_t interval = Field<std::uint32_t>(p, 0);
    const unsigned short table = Field<std::uint16_t>(p, 4);
    // The smallest of the announced count, the numbers that fit in len and the task's limit. With
    // len 14 and 5 announced, (14 - 8) / 2 = 3 are taken; an odd last byte is ignored.
    const unsigned short count = std::min<unsigned>(
        {Field<std::uint16_t>(p, 6), static_cast<unsigned>((len - cusRecStart) / 2), CScrRecTask::cusMaxSignals});
    unsigned short ids[CScrRecTask::cusMaxSignals];
    std::memcpy(ids, p + cusRecStart, count * sizeof ids[0]);
    c->GetRecTask()->StartRecord(table, CTimeInterval(interval), count, ids);
}

void CScrScript8537::RecEnd(const unsigned char*, unsigned short, CScrControl* c)
{
    if (c && c->GetRecTask()) c->GetRecTask()->StopRecord();
}

void CScrScript8537::RecData(const unsigned char* p, unsigned short len, CScrControl* c)
{
    CScrRecBlockSet* data = Data(c);
    if (len < cusRecData || !data) return;
    const unsigned short table = Field<std::uint16_t>(p, 0);
    // Only the table's own value slots are written: never past the point.
    constexpr unsigned cuiMostSignals = 252;
    // The table's own signal count joins the limits here: 6 announced, len 12 and a table of 3
    // signals give min(6, 4, 3) = 3. The last limit keeps the index inside the two local arrays.
    const unsigned count = std::min<unsigned>(
        {Field<std::uint16_t>(p, 2), static_cast<unsigned>((len - cusRecData) / 2), data->GetSignals(table),
         cuiMostSignals});
    // The signals are read before the point is taken: no two locks at once.
    float values[cuiMostSignals];
    bool known[cuiMostSignals];
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t id = Field<std::uint16_t>(p, cusRecData + 2 * i);
        // An unknown number keeps its place in the list but writes nothing, so the values after it
        // still land in their own slots.
        known[i] = id == eSigPressure || id == eSigTemperature;
        values[i] = known[i] ? static_cast<float>(id == eSigPressure ? SigPressure() : SigTemperature()) : 0.0f;
    }
    unsigned short slots = 0;
    // The slot count starts at 0 and bounds the loop again, so nothing is written through the
    // pointer unless the table reports room. The point is stored even when no value was written.
    char* point = data->GetNextPoint(table, &slots);
    for (unsigned i = 0; i < std::min<unsigned>(count, slots); ++i)
        if (known[i]) std::memcpy(point + 4 + 4 * i, &values[i], sizeof(float));
    data->StoreNextPoint(table);
}

void CScrScript8537::WaitTime(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusWaitTime || !c) return;
    // The result of the wait is not looked at: elapsed, skipped or cancelled, the step simply ends
    // here.
    c->Wait(CTimeInterval(Field<std::uint32_t>(p, 0)));
}

void CScrScript8537::WaitUser(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusWaitUser || !c) return;
    c->WaitExternal(Field<std::uint8_t>(p, 2), Field<std::uint16_t>(p, 0));
}

// Reads the pressure about once a second until it reaches the target, the user skips, the script
// is cancelled or the time runs out. The first reading is tested before any wait, so a pressure
// already there ends the step at once. A cancel leaves no end record; a timeout leaves two, the
// end and the timeout.
void CScrScript8537::WaitPressCondition(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusWaitPressCondition || !c) return;
    const float target = Field<float>(p, 0);
    const std::uint32_t timeout = Field<std::uint32_t>(p, 4);
    // Only the value 1 switches the timeout on; any other value waits without limit. The direction
    // below works alike, with anything but 1 meaning falling.
    const bool timeoutOn = Field<std::uint32_t>(p, 8) == 1;
    const bool rising = Field<std::uint32_t>(p, 12) == 1;
    float pressure = static_cast<float>(ReadPressure());
    LogMessage(c, eLogPressureWaitStart, pressure, 0);
    CTimeTimer timer;
    timer.Reset();
    for (;;) {
        if (Reached(pressure, target, rising)) {
            LogMessage(c, eLogPressureWaitEnd, pressure, 0);
            return;
        }
        const unsigned result = c->Wait(CTimeInterval(1000));
        if (result == CScrControl::eWaitCancel) return;
        if (result == CScrControl::eWaitSkip) {
            LogMessage(c, eLogPressureWaitEnd, pressure, 0);
            return;
        }
        // Tested before the next reading, so the end record shows the pressure that was last
        // compared with the target.
        if (TimedOut(timer, timeoutOn, timeout)) {
            LogMessage(c, eLogPressureWaitEnd, pressure, 0);
            LogMessage(c, eLogPressureWaitTimeout, 0, 0);
            return;
        }
        pressure = static_cast<float>(ReadPressure());
    }
}

// Waits until the smoothed slope is below the given rate. Readings come once a second while the
// rate is per minute, hence the factor 60: a rate of 6 allows a slope below 0.1, and a slope of
// 0.05 is logged as 3. The comparison is strict, so a rate of 0 is never met and the step then
// ends by skip, cancel or timeout.
void CScrScript8537::WaitPressStable(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusWaitPressStable || !c) return;
    const float rate = Field<float>(p, 0);
    const std::uint32_t timeout = Field<std::uint32_t>(p, 4);
    const bool timeoutOn = Field<std::uint32_t>(p, 8) == 1;
    float pressure = static_cast<float>(ReadPressure());
    LogMessage(c, eLogPressureWaitStart, pressure, 0);
    CTimeTimer timer;
    timer.Reset();
    // 5 readings on each side of the centre: one per second.
    CNumSmoothSG smoother(11, 2);
    for (;;) {
        pressure = static_cast<float>(ReadPressure());
        smoother.AddPoint(pressure);
        // No verdict before the window holds 11 readings, which takes ten waits of a second.
        if (smoother.IsFull()) {
            const double slope = smoother.Deriv1();
            if (std::fabs(slope) < rate / 60.0) {
                LogMessage(c, eLogPressureStable, pressure, static_cast<float>(slope * 60.0));
                return;
            }
        }
        const unsigned result = c->Wait(CTimeInterval(1000));
        if (result == CScrControl::eWaitCancel) return;
        if (result == CScrControl::eWaitSkip) {
            LogMessage(c, eLogPressureStable, pressure, static_cast<float>(smoother.Deriv1() * 60.0));
            return;
        }
        // Gives the timeout record a current pressure; the smoother gets its own reading at the
        // top of the loop.
        pressure = static_cast<float>(ReadPressure());
        if (TimedOut(timer, timeoutOn, timeout)) {
            LogMessage(c, eLogPressureWaitEnd, pressure, 0);
            LogMessage(c, eLogPressureWaitTimeout, 0, 0);
            return;
        }
    }
}

void CScrScript8537::SetValves(const unsigned char* p, unsigned short len, CScrControl*)
{
    if (len < cusSetValves || !s_pAMControl) return;
    const std::uint32_t open = Field<std::uint32_t>(p, 0);
    const std::uint32_t close = Field<std::uint32_t>(p, 4);
    // Bit n of a mask stands for the valve whose EValve value is n. Closing comes first, so a
    // valve named in both masks ends open, and one named in neither is left as it is.
    for (int valve = eValveFill; valve <= eValveBypass; ++valve)
        if (close & (1u << valve)) s_pAMControl->CloseValve(static_cast<EValve>(valve), false);
    for (int valve = eValveFill; valve <= eValveBypass; ++valve)
        if (open & (1u << valve)) s_pAMControl->OpenValve(static_cast<EValve>(valve), false);
}

// Takes a fresh series of readings at each evaluation, waiting before each one, so the call
// blocks: 5 samples at an interval of 2 take about 10 seconds. True makes the block repeat. A
// cancel answers false, with no record and the last slope unchanged.
bool CScrScript8537::IsPressureNotStable(const unsigned char* p, unsigned short len, CScrControl* c)
{
    if (len < cusPressureNotStable || !c) return false;
    const float rate = Field<float>(p, 0);
    const std::uint32_t intervalMs = 1000u * Field<std::uint16_t>(p, 4);
    // Fewer than 3 readings measure no slope: 0 or 1 would call the pressure stable unread.
    const unsigned short samples = std::max<unsigned short>(Field<std::uint16_t>(p, 6), 3);
    // A window of exactly the readings taken; an even one takes the slope about its centre.
    CNumSmoothSG smoother(samples, 2);
    while (!smoother.IsFull()) {
        // Only a cancel is told apart; a skipped wait just brings its reading forward.
        if (c->Wait(CTimeInterval(intervalMs)) == CScrControl::eWaitCancel) return false;
        smoother.AddPoint(ReadPressure());
    }
    const double slope = std::fabs(smoother.Deriv1());
    // Kept before the verdict, so that the repeat-end record has the slope whether or not the
    // pressure was stable.
    s_flLastSlope = static_cast<float>(slope);
    // A slope equal to the limit counts as stable here, unlike in WaitPressStable.
    if (slope > rate / 60.0) return true;
    LogMessage(c, eLogRepeatPressureStable, s_flLastSlope, 0);
    return false;
}

void CScrScript8537::DoRepeatEndLog(unsigned short condition, unsigned short count, CScrControl* c)
{
    if (condition != cusConditionPressureNotStable) return;
    // The repeat count goes out as a float because both values of the record are floats; a 16-bit
    // count fits exactly.
    LogMessage(c, eLogRepeatEnd, static_cast<float>(count), s_flLastSlope);
}

namespace {

// The caller must follow this with StoreNextLog. The log is part of the system, so there is no
// null case as in Reserve.
SScrLogRecord* ReserveFrontEnd(CScrSystemArm& system, ELogMessage code, unsigned short values)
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
    ReserveFrontEnd(*m_pSystem, code, 0);
    m_pSystem->GetLogMonitor().StoreNextLog();
}

void CFrontEndLogHandler::SendLogMessage(ELogMessage code, unsigned short value)
{
    SScrLogRecord* record = ReserveFrontEnd(*m_pSystem, code, 1);
    // Widened so that the upper half of the 4-byte value is written as zero too.
    const std::uint32_t word = value;
    std::memcpy(record->Values(), &word, sizeof word);
    m_pSystem->GetLogMonitor().StoreNextLog();
}

void CFrontEndLogHandler::ClearMessages()
{
    m_pSystem->GetLogMonitor().ClearAllMessages();
}
