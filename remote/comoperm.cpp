/*
 * Serves the PC's operation requests for up to six units. A request's body is sized by GetMemory,
 * checked and freed by MessageRecieved, and split by Decode into typed arguments for one handler.
 * Query handlers read the unit's shared memory and send a reply; action handlers pass a command to
 * the keypad object, and the starts among them send no reply, so their effect shows in the next
 * state report. That report combines the live record's operation with m_aiRemoteStates, which the
 * starts, calibrations, Cancel and DoneToIdle write.
 */
#include "remote/comoperm.h"

#include "analysis/operations.h"
#include "foundation/timer.h"
#include "frame/am_ipc.h"
#include "frame/physicalkeypad.h"
#include "remote/scrlogm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Copies the value out bytewise, because a field may lie at an offset its type could not be read
// from directly. There is no bounds check here: the caller must know that offset plus the size of
// T lies within the body.
template <class T>
T Field(const char* body, std::size_t offset)
{
    T value;
    std::memcpy(&value, body + offset, sizeof value);
    return value;
}

// The slot a request names, when it is one of the six.
bool IsSlot(int slot) { return slot >= 0 && slot < static_cast<int>(SAMLink::ciSlots); }

// The const_cast is there because atomic_ref is made over a plain int; the word is only loaded.
// Acquire order makes what another process wrote before its release store of this word visible to
// the reads that follow.
int LoadInt(const int& word) { return std::atomic_ref<int>(const_cast<int&>(word)).load(std::memory_order_acquire); }

// A buffer that the reply writes field after field.
class CReplyWriter {
public:
    // Size must be the exact total of the coming Put calls, since Body and Size go to SendReply as
    // they stand. The writer does not free the buffer, and with a null one the Put calls copy
    // nothing.
    explicit CReplyWriter(unsigned long size) : m_pBody(NComReply::Allocate(size)), m_ulSize(size) {}
    template <class T>
    void Put(const T& value)
    {
        // A field that does not fit is left out whole, yet the position still moves on, so a later
        // field cannot slide into its place.
        if (m_pBody && m_ulAt + sizeof value <= m_ulSize) std::memcpy(m_pBody + m_ulAt, &value, sizeof value);
        m_ulAt += sizeof value;
    }
    void Put(const void* data, unsigned long size)
    {
        // An empty array copies nothing and leaves the position where it was, as for a run with no
        // points.
        if (m_pBody && m_ulAt + size <= m_ulSize && size > 0) std::memcpy(m_pBody + m_ulAt, data, size);
        m_ulAt += size;
    }
    char* Body() const { return m_pBody; }
    unsigned long Size() const { return m_ulSize; }

private:
    char* m_pBody;
    unsigned long m_ulSize;
    unsigned long m_ulAt = 0;
};

// A calibration offset the unit keeps as a whole number: finite and within its range.
bool IsOffset(float offset)
{
    // The bounds differ on purpose: -2147483648 is exact as a float, while 2147483647 rounds up to
    // 2147483648, which no longer fits the integer. Hence >= below and a strict < above. A
    // fraction passes and is cut off at the later cast.
    return std::isfinite(offset) && offset >= static_cast<float>(std::numeric_limits<std::int32_t>::min()) &&
           offset < static_cast<float>(std::numeric_limits<std::int32_t>::max());
}

bool IsVolume(float volume) { return std::isfinite(volume) && volume > 0.0f; }

}  // namespace

// Sizes follow the wire layout, not the handlers' parameter types. The state request has no body
// and falls to the default 0 like an unknown id, so MessageRecieved has to tell the two apart by
// id. A new request needs its size here and its offsets in Decode kept in step.
unsigned long CComOperBaseBE::BodySize(unsigned char id)
{
    constexpr unsigned long start = sizeof(CComOperTypes::SStartAnalysis);
    switch (id) {
    case eReqLogData: return 3;
    case eReqZeroVolumeReportData:
    case eReqScaleVolumeReportData: return 2;
    case eSendCalibration: return sizeof(CComOperTypes::SCalibration) + 1;
    case eCalibrateTemperatureOffset:
    case eCalibratePressureScale:
    case eReqP1EquilData:
    case eReqP2EquilData: return 5;
    case eCalibrateVolumeOffset: return start + 2;
    // The start record, a float volume, then the slot and insert bytes: 188 + 4 + 2 = 194.
    case eCalibrateVolumeScale: return start + 4 + 2;
    case eStartAnalysis: return start + 1;
    case eReqCalibration:
    case eZeroPressureGauge:
    case eResetPressureCalibration:
    case eContinue:
    case eCancel:
    case eDoneToIdle:
    case eReqAnalysisData:
    case eReqRepeatData: return 1;
    default: return 0;
    }
}

// Differs from BodySize for two requests: a zero or scale volume report request of one byte is
// taken, though its body may hold two.
unsigned long CComOperBaseBE::FieldsSize(unsigned char id)
{
    // The byte after the slot of requests 3 and 4 is not read.
    if (id == eReqZeroVolumeReportData || id == eReqScaleVolumeReportData) return 1;
    return BodySize(id);
}

// The request's own BodySize goes along as the limit, so an id without a body is given a limit of
// 0.
char* CComOperBaseBE::GetMemory(unsigned char id, unsigned long size)
{
    return NComReply::RequestBuffer(size, BodySize(id));
}

// Takes over the body and frees it on every path, refused requests included, so a handler must not
// keep a reference to its arguments after it returns.
void CComOperBaseBE::MessageRecieved(unsigned char id, char* body, unsigned long size)
{
    // Handled ahead of the body test below, because this request comes without a body; one that
    // carries bytes is ignored.
    if (id == eReqOperState) {
        if (size == 0) ReqOperState();
    } else if (id < eRequests && body && size >= FieldsSize(id)) {
        // The id test matters as much as the size test: for an unknown id FieldsSize is 0, which
        // any size would satisfy. Bytes beyond the needed fields are ignored.
        Decode(id, body);
    }
    NComReply::Free(body);
}

// Relies on MessageRecieved having checked the size. The fields become temporaries that live until
// the handler returns, which is what its reference parameters bind to.
void CComOperBaseBE::Decode(unsigned char id, const char* body)
{
    constexpr std::size_t start = sizeof(CComOperTypes::SStartAnalysis);
    // Read as signed, so a byte of 255 becomes -1 and fails IsSlot.
    const auto slotAt = [body](std::size_t offset) { return Field<signed char>(body, offset); };
    switch (id) {
    // The one request whose slot is unsigned; it follows the 16-bit log number at offset 2.
    case eReqLogData: ReqLogData(Field<std::uint16_t>(body, 0), Field<unsigned char>(body, 2)); break;
    case eReqCalibration: ReqCalibration(slotAt(0)); break;
    case eReqZeroVolumeReportData: ReqZeroVolumeReportData(slotAt(0), 0); break;
    case eReqScaleVolumeReportData: ReqScaleVolumeReportData(slotAt(0), 0); break;
    case eSendCalibration:
        SendCalibration(Field<CComOperTypes::SCalibration>(body, 0), slotAt(sizeof(CComOperTypes::SCalibration)));
        break;
    case eCalibrateTemperatureOffset: CalibrateTemperatureOffset(Field<float>(body, 0), slotAt(4)); break;
    case eZeroPressureGauge: ZeroPressureGauge(slotAt(0)); break;
    case eCalibratePressureScale: CalibratePressureScale(Field<float>(body, 0), slotAt(4)); break;
    case eResetPressureCalibration: ResetPressureCalibration(slotAt(0)); break;
    case eCalibrateVolumeOffset:
        CalibrateVolumeOffset(Field<CComOperTypes::SStartAnalysis>(body, 0), slotAt(start), slotAt(start + 1));
        break;
    case eCalibrateVolumeScale:
        // The volume lies at offset 188, the slot at 192 and the insert at 193.
        CalibrateVolumeScale(Field<CComOperTypes::SStartAnalysis>(body, 0), Field<float>(body, start),
                             slotAt(start + 4), slotAt(start + 5));
        break;
    case eContinue: Continue(slotAt(0)); break;
    case eCancel: Cancel(slotAt(0)); break;
    case eDoneToIdle: DoneToIdle(slotAt(0)); break;
    case eStartAnalysis: StartAnalysis(Field<CComOperTypes::SStartAnalysis>(body, 0), slotAt(start)); break;
    case eReqAnalysisData: ReqAnalysisData(slotAt(0)); break;
    case eReqRepeatData: ReqRepeatData(slotAt(0)); break;
    // The cycle takes four bytes on the wire whatever the width of unsigned long, so it is read as
    // 32 bits and then widened; the slot follows at offset 4.
    case eReqP1EquilData: ReqP1EquilData(Field<std::uint32_t>(body, 0), slotAt(4)); break;
    case eReqP2EquilData: ReqP2EquilData(Field<std::uint32_t>(body, 0), slotAt(4)); break;
    default: break;
    }
}

CComOperBE::CComOperBE(CCommDataLink* link, CPhysicalKeyPad* keypad, const STaskUIData* slots)
    : CComOperBaseBE(link), m_pKeyPad(keypad), m_cUnits(slots)
{
    // Without this a unit that was never started remotely would not report idle: zeros would mean
    // eStarted, which the state report shows as ended when nothing runs.
    m_aiRemoteStates.fill(eDone);
}

void CComOperBE::SetLogMonitor(unsigned char slot, CScrLogMonitor* monitor)
{
    // A null monitor unbinds the slot: log requests for it then go unanswered and its log numbers
    // are reported as 0.
    if (slot < ciSlots) m_apLogMonitors[slot] = monitor;
}

CScrLogMonitor* CComOperBE::GetLogMonitor(unsigned char slot) const
{
    return slot < ciSlots ? m_apLogMonitors[slot] : nullptr;
}

void CComOperBE::ReqOperState()
{
    // Zeroed first, so records past the unit count, and the state words of a unit without a live
    // record, go out as zeros.
    CComOperTypes::SOperationState state{};
    state.m_ulUnits = m_cUnits.NumberOfAMs();
    for (unsigned slot = 0; slot < state.m_ulUnits; ++slot) {
        CComOperTypes::SUnitState& unit = state.m_asUnits[slot];
        const SSharedAnalysisInfo* live = m_cUnits.Live(slot);
        if (live) {
            // The block has to be copied before the single fields are set, since it covers the
            // whole unit record and would overwrite the point counts, log numbers and remote
            // state.
            std::int32_t block[SSharedCollectedData::ciStateWords];
            live->CopyStateBlock(block);
            static_assert(sizeof block == sizeof unit);
            std::memcpy(&unit, block, sizeof unit);
            unit.m_ulPoints = live->Points();
            unit.m_ulRepeatPoints = live->RepeatPoints();
            unit.m_ulPointsAgain = unit.m_ulPoints;
        }
        // What the live record says comes first: a unit with an operation under way is running
        // whatever the remote state holds, so a cancelled run shows as cancelled only once the
        // operation is over.
        if (live && LoadInt(live->m_eOperation) != SSharedCollectedData::ciOperationNone) {
            unit.m_iRemoteState = CComOperTypes::eRemoteRunning;
        } else {
            // Replaces the mode copied from the block whenever nothing runs, also for a slot
            // without a live record.
            unit.m_iMode = 5;
            switch (m_aiRemoteStates[slot]) {
            case eCancelled: unit.m_iRemoteState = CComOperTypes::eRemoteCancelled; break;
            case eDone: unit.m_iRemoteState = CComOperTypes::eRemoteIdle; break;
            // Reached for eStarted: a start or calibration was commanded from the PC and nothing
            // runs any more. It stays so until DoneToIdle, Cancel or a new start.
            default: unit.m_iRemoteState = CComOperTypes::eRemoteEnded; break;
            }
        }
        const CScrLogMonitor* log = m_apLogMonitors[slot];
        unit.m_ulOldestLog = log ? log->GetOldestNumber() : 0;
        unit.m_ulNextLog = log ? log->GetNextNumber() : 0;
    }
    SendRecord(eRplOperState, state);
}

void CComOperBE::ReqLogData(const unsigned short& first, const unsigned char& slot)
{
    // No reply is sent for a slot without a monitor. The slot is unsigned, so the upper bound is
    // enough.
    if (slot >= ciSlots || !m_apLogMonitors[slot]) return;
    char* copy = nullptr;
    const unsigned short size = m_apLogMonitors[slot]->CopyData(first, &copy);
    SendReply(eRplLogData, copy, size);
    if (m_pKeyPad) m_pKeyPad->ClearMessageQueue(slot);
}

// Replies in every case: without a status block the values are zeros, and without standard volumes
// those fields stay zero.
void CComOperBE::SendCalibrationOf(unsigned slot)
{
    CComOperTypes::SCalibration reply{};
    if (const SAMStatus* status = m_cUnits.Status(slot)) {
        SCalibrationData unit;
        std::memcpy(&unit, &status->m_sCalibration, sizeof unit);
        // The PC gets the whole-number offsets as floats, which are exact up to 16777216 in
        // magnitude.
        reply.m_flPressureOffset = static_cast<float>(unit.m_lPressureOffset);
        reply.m_ulPressureOffsetTime = static_cast<std::uint32_t>(unit.m_lPressureOffsetTime);
        reply.m_flPressureScale = unit.m_flPressureScale;
        reply.m_ulPressureScaleTime = static_cast<std::uint32_t>(unit.m_lPressureScaleTime);
        reply.m_flTemperatureOffset = static_cast<float>(unit.m_lTemperatureOffset);
        reply.m_ulTemperatureOffsetTime = static_cast<std::uint32_t>(unit.m_lTemperatureOffsetTime);
        for (int k = 0; k < 3; ++k) {
            CComOperTypes::SInsertCalibration& insert = reply.m_asInserts[k];
            insert.m_flCellVolume = unit.m_aflCellVolume[k];
            insert.m_ulCellVolumeTime = static_cast<std::uint32_t>(unit.m_alCellVolumeTime[k]);
            insert.m_flExpansionVolume = unit.m_aflExpansionVolume[k];
            insert.m_ulExpansionVolumeTime = static_cast<std::uint32_t>(unit.m_alExpansionVolumeTime[k]);
        }
    }
    // The standard volumes the slot's process uses now, so that a read, changed and written
    // back, carries them.
    if (const float* standards = m_cUnits.StandardVolumes(slot))
        for (int k = 0; k < 3; ++k) reply.m_asInserts[k].m_flStandardVolume = standards[k];
    SendRecord(eRplCalibration, reply);
}

void CComOperBE::ReqCalibration(const signed char& slot)
{
    if (IsSlot(slot)) SendCalibrationOf(static_cast<unsigned>(slot));
}

// Five arrays, each behind its own 32-bit count. Without a record the reply is still sent, as five
// zero counts.
void CComOperBE::SendRunData(unsigned char reply, const SSharedAnalysisInfo* record, bool repeat)
{
    // Read once and used for every array, so the five agree in length even if the controller adds
    // a point meanwhile. The cap keeps the copies within the record's arrays.
    const std::uint32_t n = record ? std::min<std::uint32_t>(repeat ? record->RepeatPoints() : record->Points(),
                                                             SSharedCollectedData::ciMaxPoints)
                                   : 0;
    // Five counts take 20 bytes; a point takes four values of 4 bytes and one flag byte, 17 in
    // all. Ten points make 20 + 170 = 190 bytes.
    CReplyWriter body(20 + 17ul * n);
    body.Put(n);
    if (record) body.Put(record->m_aflP1, 4ul * n);
    body.Put(n);
    if (record) body.Put(record->m_aflP2, 4ul * n);
    body.Put(n);
    if (record) body.Put(record->m_aflTemperature, 4ul * n);
    body.Put(n);
    if (record) body.Put(record->m_aulSeconds, 4ul * n);
    body.Put(n);
    if (record) body.Put(record->m_afExcluded, n);
    SendReply(reply, body.Body(), body.Size());
}

void CComOperBE::ReqZeroVolumeReportData(const signed char& slot, const signed char&)
{
    if (IsSlot(slot)) SendRunData(eRplZeroVolumeReportData, m_cUnits.EmptyChamberRun(static_cast<unsigned>(slot)), false);
}

void CComOperBE::ReqScaleVolumeReportData(const signed char& slot, const signed char&)
{
    if (IsSlot(slot)) SendRunData(eRplScaleVolumeReportData, m_cUnits.StandardRun(static_cast<unsigned>(slot)), false);
}

void CComOperBE::ReqAnalysisData(const signed char& slot)
{
    if (IsSlot(slot)) SendRunData(eRplAnalysisData, m_cUnits.Live(static_cast<unsigned>(slot)), false);
}

void CComOperBE::ReqRepeatData(const signed char& slot)
{
    // Same live record and arrays as ReqAnalysisData; the flag merely takes the length from the
    // repeat count.
    if (IsSlot(slot)) SendRunData(eRplRepeatData, m_cUnits.Live(static_cast<unsigned>(slot)), true);
}

// The reply is a header of four 32-bit words, then the readings. A cycle out of range or a missing
// live record still gets the header, with time and count 0.
void CComOperBE::SendCurve(unsigned long cycle, unsigned slot, int which)
{
    const SSharedAnalysisInfo* live = m_cUnits.Live(slot);
    const bool inRange = live && cycle < static_cast<unsigned long>(SSharedCollectedData::ciMaxPoints);
    CNumVector<float> points;
    if (inRange) {
        const SSharedEquilibrationInfo& trace = which == 1 ? live->m_cP1Trace : live->m_cP2Trace;
        // A trace nobody asked for is left unread: its pages stay untouched.
        if (std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(trace.m_ulRequested)).load(std::memory_order_acquire) > 0)
            points = trace.GetEquilibrationPoints(cycle);
    }
    // The buffer is sized from the points actually fetched: 3 readings make 16 + 12 = 28 bytes.
    const std::uint32_t m = points.GetCount();
    // A cycle's time only once its point has been written.
    const bool stored = inRange && cycle < std::max<unsigned long>(live->Points(), live->RepeatPoints());
    CReplyWriter body(16 + 4ul * m);
    // The cast fixes the field at four bytes; Put writes as many as the argument's type has, and
    // unsigned long may have eight.
    body.Put(static_cast<std::uint32_t>(cycle));
    // Cycles count from 0: with 4 points stored, cycles 0 to 3 carry their time and cycle 4 goes
    // out with 0.
    body.Put(stored ? live->m_aulSeconds[cycle] : std::uint32_t{0});
    // Both curve requests share one reply id, so this word tells the PC whether it holds P1 or P2.
    body.Put(static_cast<std::uint32_t>(which));
    body.Put(m);
    for (std::uint32_t i = 0; i < m; ++i) body.Put(points[i]);
    SendReply(eRplEquilData, body.Body(), body.Size());
}

void CComOperBE::ReqP1EquilData(const unsigned long& cycle, const signed char& slot)
{
    if (IsSlot(slot)) SendCurve(cycle, static_cast<unsigned>(slot), 1);
}

void CComOperBE::ReqP2EquilData(const unsigned long& cycle, const signed char& slot)
{
    if (IsSlot(slot)) SendCurve(cycle, static_cast<unsigned>(slot), 2);
}

// Sends no reply, and drops the request silently when the unit is absent or an offset is out of
// range. The PC learns the outcome by reading the calibration again.
void CComOperBE::SendCalibration(const CComOperTypes::SCalibration& calibration, const signed char& slot)
{
    if (!IsSlot(slot) || !m_cUnits.IsPresent(static_cast<unsigned>(slot)) || !m_pKeyPad) return;
    // Must come before the casts below, since converting a float outside the integer's range is
    // undefined.
    if (!IsOffset(calibration.m_flPressureOffset) || !IsOffset(calibration.m_flTemperatureOffset)) return;
    SCalibrationData unit;
    // The cast cuts toward zero: 12.7 becomes 12 and -12.7 becomes -12.
    unit.m_lPressureOffset = static_cast<std::int32_t>(calibration.m_flPressureOffset);
    unit.m_lPressureOffsetTime = static_cast<std::int32_t>(calibration.m_ulPressureOffsetTime);
    unit.m_flPressureScale = calibration.m_flPressureScale;
    unit.m_lPressureScaleTime = static_cast<std::int32_t>(calibration.m_ulPressureScaleTime);
    unit.m_lTemperatureOffset = static_cast<std::int32_t>(calibration.m_flTemperatureOffset);
    unit.m_lTemperatureOffsetTime = static_cast<std::int32_t>(calibration.m_ulTemperatureOffsetTime);
    float standards[3];
    // Gathered over the three inserts instead of returning at the first bad volume, because the
    // command is sent to the unit either way.
    bool sound = true;
    for (int k = 0; k < 3; ++k) {
        const CComOperTypes::SInsertCalibration& insert = calibration.m_asInserts[k];
        sound = sound && IsVolume(insert.m_flCellVolume) && IsVolume(insert.m_flExpansionVolume) &&
                IsVolume(insert.m_flStandardVolume);
        unit.m_aflCellVolume[k] = insert.m_flCellVolume;
        unit.m_alCellVolumeTime[k] = static_cast<std::int32_t>(insert.m_ulCellVolumeTime);
        unit.m_aflExpansionVolume[k] = insert.m_flExpansionVolume;
        unit.m_alExpansionVolumeTime[k] = static_cast<std::int32_t>(insert.m_ulExpansionVolumeTime);
        standards[k] = insert.m_flStandardVolume;
    }
    static_assert(sizeof standards == sizeof unit.m_alFurther);
    // The standard volumes travel in the block's further words with their float bits unchanged; an
    // assignment would convert them to whole numbers.
    std::memcpy(unit.m_alFurther, standards, sizeof standards);
    // The unit refuses volumes that are not sound and says so in the log the PC reads; the
    // block meanwhile keeps what the unit holds.
    if (!m_pKeyPad->SetAMCalibration(slot, unit) || !sound) return;
    // The chain process writes the same block from the unit's replies: under its lock, which a
    // present unit's slot has released.
    SAMStatus& status = *m_cUnits.Status(static_cast<unsigned>(slot));
    status.m_cSemaphore.Obtain();
    // From here a calibration request is answered with the new values, without waiting for the
    // unit to report them.
    status.m_sCalibration = unit;
    status.m_cSemaphore.Release();
}

// Blocks the service while it waits. The reply goes out even if the unit is absent, the command
// failed or the stamp did not move, so an unchanged time stamp in it is the PC's sign that nothing
// has been taken yet.
template <class F>
void CComOperBE::CalibrateAndAnswer(unsigned slot, std::int32_t SCalibrationData::*stamp, F write)
{
    SAMStatus* status = m_cUnits.Status(slot);
    if (m_cUnits.IsPresent(slot) && m_pKeyPad) {
        m_aiRemoteStates[slot] = eStarted;
        const auto now = [&] {
            // Loaded afresh on each call, because another process changes the stamp during the
            // wait.
            return std::atomic_ref<std::int32_t>(status->m_sCalibration.*stamp).load(std::memory_order_acquire);
        };
        // Must be read before the command is written, or a quick answer from the unit would be
        // taken for the old stamp.
        const std::int32_t before = now();
        if (write()) {
            // A stamp that changes after 0.4 s is answered after 1 s, one that changes after 1.5 s
            // after 2 s.
            CTimer::SleepFor(1.0);
            if (now() == before) CTimer::SleepFor(1.0);
        }
    }
    SendCalibrationOf(slot);
}

void CComOperBE::CalibrateTemperatureOffset(const float& temperature, const signed char& slot)
{
    if (!IsSlot(slot)) return;
    // The lambda may use the keypad unchecked, since it is called only after CalibrateAndAnswer
    // has found the unit present and the keypad set.
    CalibrateAndAnswer(static_cast<unsigned>(slot), &SCalibrationData::m_lTemperatureOffsetTime,
                       [&] { return m_pKeyPad->CalibrateTemperatureOffset(slot, temperature); });
}

void CComOperBE::CalibratePressureScale(const float& pressure, const signed char& slot)
{
    if (!IsSlot(slot)) return;
    CalibrateAndAnswer(static_cast<unsigned>(slot), &SCalibrationData::m_lPressureScaleTime,
                       [&] { return m_pKeyPad->CalibratePressureScale(slot, pressure); });
}

// Does not wait for a time stamp as the two calibrations above do: the reply is built right after
// the command and may still carry the earlier values.
void CComOperBE::ResetPressureCalibration(const signed char& slot)
{
    if (!IsSlot(slot)) return;
    const unsigned s = static_cast<unsigned>(slot);
    if (m_cUnits.IsPresent(s) && m_pKeyPad) {
        m_aiRemoteStates[s] = eStarted;
        m_pKeyPad->ResetPressureCalibration(slot);
    }
    SendCalibrationOf(s);
}

// Besides refusing a busy unit, a true result assures the callers of a keypad and Started of a
// live record, neither of which tests again. The slot must already have passed IsSlot.
bool CComOperBE::MayStart(unsigned slot) const
{
    const SSharedAnalysisInfo* live = m_cUnits.Live(slot);
    return m_pKeyPad && live && m_cUnits.IsPresent(slot) &&
           LoadInt(live->m_eOperation) == SSharedCollectedData::ciOperationNone;
}

void CComOperBE::Started(unsigned slot, int operation, bool analysis)
{
    // The state report between now and the controller's start shows the unit busy. This
    // process is one thread: no report comes between the command and these writes.
    SSharedAnalysisInfo& live = *m_cUnits.Live(slot);
    // A new analysis drops the counts of the last run, so its points are not reported as the new
    // one's. A calibration run leaves them in place.
    if (analysis) {
        std::atomic_ref<std::uint16_t>(live.m_usPoints).store(0, std::memory_order_release);
        std::atomic_ref<std::uint16_t>(live.m_usRepeatPoints).store(0, std::memory_order_release);
    }
    // Stored after the counts: a reader that sees the operation with acquire order also sees them
    // cleared.
    std::atomic_ref<int>(live.m_eOperation).store(operation, std::memory_order_release);
    m_aiRemoteStates[slot] = eStarted;
}

void CComOperBE::ZeroPressureGauge(const signed char& slot)
{
    if (!IsSlot(slot) || !MayStart(static_cast<unsigned>(slot))) return;
    // The operation is marked only if the keys went through; otherwise the unit would be reported
    // as running with no run to end it.
    if (m_pKeyPad->PressKeys(slot, {eKeyZero, eKeyEnter, eKeyEnter}))
        Started(static_cast<unsigned>(slot), NOperation::eCalibration1, false);
}

void CComOperBE::CalibrateVolumeOffset(const CComOperTypes::SStartAnalysis& start, const signed char& slot,
                                       const signed char& insert)
{
    if (!IsSlot(slot) || !MayStart(static_cast<unsigned>(slot))) return;
    // The insert comes from the request's own last byte, passed beside the start record, which has
    // an insert field too.
    if (m_pKeyPad->StartFrontEndZeroVolume(slot, start, insert))
        Started(static_cast<unsigned>(slot), NOperation::eCalibration1, false);
}

void CComOperBE::CalibrateVolumeScale(const CComOperTypes::SStartAnalysis& start, const float& volume,
                                      const signed char& slot, const signed char& insert)
{
    if (!IsSlot(slot) || !MayStart(static_cast<unsigned>(slot))) return;
    if (m_pKeyPad->StartFrontEndVolumeScale(slot, start, volume, insert))
        Started(static_cast<unsigned>(slot), NOperation::eCalibration2, false);
}

void CComOperBE::StartAnalysis(const CComOperTypes::SStartAnalysis& start, const signed char& slot)
{
    if (!IsSlot(slot) || !MayStart(static_cast<unsigned>(slot))) return;
    // The one start that passes true, which clears the point counts.
    if (m_pKeyPad->StartFrontEndAnalysis(slot, start)) Started(static_cast<unsigned>(slot), NOperation::eAnalysis, true);
}

void CComOperBE::Continue(const signed char& slot)
{
    // Leaves the remote state alone: answering a prompt neither starts nor ends a run.
    if (IsSlot(slot) && m_pKeyPad) m_pKeyPad->PressKey(slot, eKeyEnter);
}

void CComOperBE::Cancel(const signed char& slot)
{
    if (!IsSlot(slot) || !m_pKeyPad) return;
    // The live operation is not touched here; it is left to the controller to end the run. If the
    // keys are not taken, the remote state stays as it was.
    if (m_pKeyPad->PressKeys(slot, {eKeyEscape, eKeyEnter})) m_aiRemoteStates[static_cast<unsigned>(slot)] = eCancelled;
}

void CComOperBE::DoneToIdle(const signed char& slot)
{
    // Turns an ended or cancelled unit back to idle in the report. It needs no keypad, as nothing
    // is sent to the unit, and a run still under way goes on being reported as running.
    if (IsSlot(slot)) m_aiRemoteStates[static_cast<unsigned>(slot)] = eDone;
}
