/*
 * Runs a loaded step list to its end within one call of StartScript. Each step is copied into the
 * parameter buffer, and its op then selects a control operation or an entry of the registered
 * microstep table. The read position serves as program counter: a repeat end sets it back, a false
 * do-if moves it forward. The state gates the calls: SetScript and StartScript need idle, and a
 * finished run stays done or cancelled until DoneScript makes the object ready for the next
 * script.
 */
#include "remote/scrprcs.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

const CScrProcess::TMicrostep* CScrProcess::ms_pMicrosteps = nullptr;
unsigned short CScrProcess::ms_usMicrosteps = 0;
const CScrProcess::TCondition* CScrProcess::ms_pRepeatConditions = nullptr;
unsigned short CScrProcess::ms_usRepeatConditions = 0;
CScrProcess::TRepeatEnd CScrProcess::ms_pRepeatEnd = nullptr;
const CScrProcess::TCondition* CScrProcess::ms_pDoIfConditions = nullptr;
unsigned short CScrProcess::ms_usDoIfConditions = 0;

namespace {

// Copies instead of casting, so the bytes need no alignment. They are taken in the machine's own
// order, which must therefore be little-endian like the step record.
std::uint16_t ReadU16(const unsigned char* bytes)
{
    std::uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

void CScrProcess::SetMicrosteps(const TMicrostep* table, unsigned short count)
{
    ms_pMicrosteps = table;
    // A null table forces the count to 0, so the index test before a table call is enough and no
    // separate null test is needed there.
    ms_usMicrosteps = table ? count : 0;
}

void CScrProcess::SetRepeatCondition(const TCondition* table, unsigned short count)
{
    ms_pRepeatConditions = table;
    ms_usRepeatConditions = table ? count : 0;
}

void CScrProcess::SetRepeatEndCallback(TRepeatEnd callback)
{
    ms_pRepeatEnd = callback;
}

void CScrProcess::SetDoIfCondition(const TCondition* table, unsigned short count)
{
    ms_pDoIfConditions = table;
    ms_usDoIfConditions = table ? count : 0;
}

CScrProcess::CScrProcess(unsigned short id) : m_usId(id)
{
    m_cScriptTimer.Reset();
}

CScrProcess::~CScrProcess()
{
    const pid_t self = ::getpid();
    if (m_pParameters && m_iParametersOwner == self) delete[] m_pParameters;
    if (m_fOwnsScript && m_pScript && m_iScriptOwner == self) delete[] m_pScript;
}

bool CScrProcess::SetScript(unsigned char* script, unsigned long length, bool owns)
{
    // Idle alone does not suffice: a script that is loaded but not started leaves the state idle,
    // and replacing it would lose the pointer.
    if (GetState() != eIdle || IsLoaded()) return false;
    if (!script && length != 0) return false;
    if (length > 0xFFFFFFFFul) return false;
    m_pScript = script;
    m_ulLength = static_cast<std::uint32_t>(length);
    // A null script of length 0 is accepted but owns nothing, and IsLoaded stays false. Starting
    // it runs no step and ends as done.
    m_fOwnsScript = owns && script;
    if (m_fOwnsScript) m_iScriptOwner = ::getpid();
    return true;
}

void CScrProcess::StartScript()
{
    if (GetState() != eIdle) return;
    ExecuteScript();
}

void CScrProcess::DoneScript()
{
    const EState state = GetState();
    if (state != eDone && state != eCancelled) return;
    if (m_fOwnsScript && m_pScript && m_iScriptOwner == ::getpid()) delete[] m_pScript;
    m_pScript = nullptr;
    m_ulLength = 0;
    m_fOwnsScript = false;
    // Idle is set before the observers are told, so in OnReset they find the process unloaded and
    // ready for SetScript.
    SetState(eIdle);
    Notify([this](CScrProcessMon* o) { o->OnReset(this); });
    // SetState has raised the flag already, but the other process may have cleared it while the
    // observers ran.
    SetChanged();
}

// Takes the first empty slot, so one emptied by Remove is reused and the order of telling can
// differ from the order of adding. An observer added twice is told twice, and Remove clears both
// entries. With all 8 slots taken nothing is added.
void CScrProcess::Add(CScrProcessMon* observer)
{
    if (!observer) return;
    for (CScrProcessMon*& slot : m_apObservers)
        if (!slot) {
            slot = observer;
            return;
        }
}

void CScrProcess::Remove(CScrProcessMon* observer)
{
    for (CScrProcessMon*& slot : m_apObservers)
        if (slot == observer) slot = nullptr;
}

void CScrProcess::SetState(EState state)
{
    NScrShared::Store(m_iState, static_cast<int>(state));
    SetChanged();
}

// Grows the buffer but does not shrink it: steps of 10, 1500 and 200 bytes allocate 1024, then
// 1500, then nothing. A first call with 0 bytes allocates too, so a step without parameters still
// gets a valid pointer.
void CScrProcess::ReserveParameters(std::uint32_t bytes)
{
    // Checked per step: no system call on this path.
    if (m_pParameters && bytes <= m_ulParameterCapacity) return;
    const pid_t self = ::getpid();
    // Not kept: the next step's parameters are copied in whole. One of another process's heap
    // is only dropped.
    if (m_pParameters && m_iParametersOwner == self) delete[] m_pParameters;
    m_ulParameterCapacity = std::max(bytes, cuiMinParameterBuffer);
    // new[] gives memory aligned for every scalar type.
    m_pParameters = new unsigned char[m_ulParameterCapacity];
    m_iParametersOwner = self;
}

bool CScrProcess::GetStepParameters(unsigned short* op, unsigned short* len)
{
    if (m_ullStepBudget != 0 && m_ullStepsRead >= m_ullStepBudget) return false;
    // This may wrap when the position lies beyond the end, but the next condition tests the
    // position before it uses the result.
    const std::uint32_t left = m_ulLength - m_uiReadPos;
    if (m_uiReadPos > m_ulLength || left < sizeof(SScrStepHead)) return false;
    SScrStepHead head;
    std::memcpy(&head, m_pScript + m_uiReadPos, sizeof head);
    // Compared by subtraction, so nothing can overflow. With 10 bytes of script and the position
    // at 4, 6 are left and at most 2 parameter bytes fit.
    if (left - sizeof(SScrStepHead) < head.m_usLen) return false;
    ReserveParameters(head.m_usLen);
    if (head.m_usLen != 0)
        std::memcpy(m_pParameters, m_pScript + m_uiReadPos + sizeof head, head.m_usLen);
    // Moved on before the step is carried out: the repeat operations take this position as the
    // block's first step and work out parameter offsets back from it.
    m_uiReadPos += sizeof head + head.m_usLen;
    ++m_ullStepsRead;
    *op = head.m_usOp;
    *len = head.m_usLen;
    return true;
}

void CScrProcess::ExecuteScript()
{
    // Cleared at the start, so a cancel requested before the run has no effect on it.
    m_fCancel = false;
    m_fStepReport = false;
    m_uiReadPos = 0;
    m_ullStepsRead = 0;
    m_cScriptTimer.Reset();
    NScrShared::Store(m_uiStep, std::uint32_t{0});
    NScrShared::Store(m_uiHighestStep, std::uint32_t{0});
    // Drops repeat blocks that the previous run left open, for example because it was cancelled
    // inside a loop.
    m_usDepth = 0;
    SetState(eRunning);
    Notify([this](CScrProcessMon* o) { o->OnStart(this); });

    unsigned short op = 0;
    unsigned short len = 0;
    while (m_uiReadPos < m_ulLength && GetStepParameters(&op, &len)) {
        // After a cancel the steps are still read but not carried out until opTerminate, which
        // changes the state and so ends the skipping. Repeat ends are skipped as well, so no loop
        // jumps back. For repeat, A, repeat end, B, terminate, C with the cancel during A, only A,
        // the terminate and C are run.
        if (m_fCancel && GetState() == eRunning && op != opTerminate) continue;
        if (!Dispatch(op, len)) break;
    }

    // A cancel during the terminating section skips none of its steps but still makes the final
    // state cancelled.
    SetState(m_fCancel ? eCancelled : eDone);
    Notify([this](CScrProcessMon* o) { o->OnDone(this); });
}

// The highest step is a running maximum while the current one follows the script: 3, 5, 2 leave 2
// as current and 5 as highest.
void CScrProcess::RaiseStep(unsigned short step)
{
    if (step > GetHighestStep()) NScrShared::Store(m_uiHighestStep, std::uint32_t{step});
    SetChanged();
    NScrShared::Store(m_uiStep, std::uint32_t{step});
}

bool CScrProcess::Dispatch(unsigned short op, unsigned short len)
{
    // A control op shorter than its fixed parameters is passed over like an unknown op.
    switch (op) {
    // From here to the end of the run observers are told of step numbers. Without it the numbers
    // are stored but not reported.
    case opStepNotify:
        m_fStepReport = true;
        return true;
    case opStep: {
        if (len < 2) return true;
        const unsigned short step = ReadU16(m_pParameters);
        RaiseStep(step);
        if (m_fStepReport) Notify([this, step](CScrProcessMon* o) { o->OnStep(step, this); });
        return true;
    }
    case opNewStep: {
        if (len < 2) return true;
        const unsigned short step = ReadU16(m_pParameters);
        // Must be tested before RaiseStep lifts the highest step. In a loop over steps 4 and 5 the
        // observers hear of them in the first pass only, whereas opStep reports every pass. During
        // this call GetStep still gives the previous number.
        if (m_fStepReport && (step == 0 || step > GetHighestStep()))
            Notify([this, step](CScrProcessMon* o) { o->OnStep(step, this); });
        RaiseStep(step);
        return true;
    }
    case opRepeat:
        if (len < 2) return true;
        // The registered count serves as condition index. It fails the range test in EndRepeat, so
        // only the count limits the block.
        BeginRepeat(ReadU16(m_pParameters), ms_usRepeatConditions, 0, 0);
        return true;
    case opRepeatWhile:
        if (len < 4) return true;
        // The position is already past the step, so this points behind the count and the index.
        // With parameters from 100 to 109, len is 10 and the position 110, which gives offset 104
        // and length 6.
        BeginRepeat(ReadU16(m_pParameters), ReadU16(m_pParameters + 2), m_uiReadPos - len + 4,
                    static_cast<unsigned short>(len - 4));
        return true;
    case opRepeatEnd:
        EndRepeat();
        return true;
    case opTerminate:
        SetState(eTerminating);
        Notify([this](CScrProcessMon* o) { o->OnTerminate(this); });
        return true;
    case opDoIf: {
        if (len < 2) return true;
        const unsigned short index = ReadU16(m_pParameters);
        bool run = false;
        // No entry at or beyond the registered count is ever called: such a block is passed
        // over as for a false condition.
        if (index < ms_usDoIfConditions) {
            // Moved to the buffer's start, so that the condition reads them aligned.
            std::memmove(m_pParameters, m_pParameters + 2, len - 2u);
            run = ms_pDoIfConditions[index](m_pParameters, static_cast<unsigned short>(len - 2),
                                            m_pControl);
        }
        // A true condition leaves the position at the block's first step. Otherwise the block is
        // passed over, and false from there ends the run.
        return run || PassOverIf();
    }
    case opEndIf:
        return true;
    default:
        if (op < ms_usMicrosteps) ms_pMicrosteps[op](m_pParameters, len, m_pControl);
        return true;
    }
}

void CScrProcess::BeginRepeat(unsigned short count, unsigned short condition,
                              std::uint32_t paramOffset, unsigned short paramLength)
{
    if (m_usDepth < cuiRepeatFrames)
        m_aFrames[m_usDepth] = {m_uiReadPos, 1, count, condition, paramOffset, paramLength};
    // Blocks beyond the frames run once, but their begins and ends still pair.
    if (m_usDepth < 0xFFFF) ++m_usDepth;
}

// The test sits at the block's end, so the body runs at least once. With count 3, taken is 1, 2
// and 3: two jumps back, three passes. Counts 0 and 1 both give one pass. At count 65535 m_usPass
// wraps to 0, but taken holds the old value and the loop still ends.
void CScrProcess::EndRepeat()
{
    if (m_usDepth == 0) return;
    if (m_usDepth > cuiRepeatFrames) {
        --m_usDepth;
        return;
    }
    SRepeatFrame& frame = m_aFrames[m_usDepth - 1];
    if (frame.m_usCondition < ms_usRepeatConditions) {
        ReserveParameters(frame.m_usParamLength);
        if (frame.m_usParamLength != 0)
            std::memcpy(m_pParameters, m_pScript + frame.m_uiParamOffset, frame.m_usParamLength);
        // A false condition leaves the block at once, without the end callback, which is kept for
        // a used-up count.
        if (!ms_pRepeatConditions[frame.m_usCondition](m_pParameters, frame.m_usParamLength,
                                                       m_pControl)) {
            --m_usDepth;
            return;
        }
    }
    const std::uint16_t taken = frame.m_usPass++;
    if (taken < frame.m_usCount) {
        // The depth stays as it is, so the next pass finds the same frame with its raised pass
        // number.
        m_uiReadPos = frame.m_uiResume;
        return;
    }
    if (ms_pRepeatEnd) ms_pRepeatEnd(frame.m_usCondition, frame.m_usCount, m_pControl);
    --m_usDepth;
}

bool CScrProcess::PassOverIf()
{
    // Starts at 1 for the block being passed over: do-if, end, end counts 2, 1, 0. Repeat steps in
    // between are not carried out, so the repeat depth does not change.
    unsigned nesting = 1;
    unsigned short op = 0;
    unsigned short len = 0;
    while (GetStepParameters(&op, &len)) {
        // A short do-if would be passed over when run, so its end is not its own.
        if (op == opDoIf && len >= 2) ++nesting;
        else if (op == opEndIf && --nesting == 0) return true;
    }
    return false;
}
