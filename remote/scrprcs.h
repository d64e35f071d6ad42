#pragma once
// The script interpreter: walks a PC's step list in order and calls, for each step, a microstep
// of the registered vocabulary or one of its own control operations (step numbers, counted and
// conditional repeat blocks, a conditional block, the terminating section). One lives in each
// unit slot's script system in shared memory; it runs in the slot's process, and the
// user-interface process reads its state, step numbers and changed flag without a lock.
//
// Step record, little-endian, no padding: op u16, len u16, then len parameter bytes. Read with
// memcpy at any offset.
//
// Bad step lists from the PC:
// - an unknown op, an unregistered do-if condition (its block is passed over as for false), and a
//   control op whose len is below its fixed parameters (2 bytes, 4 for opRepeatWhile) are passed
//   over; longer parameters than a control op needs are ignored;
// - a step whose head or parameters would run past the script's end ends the script there, as
//   its end does (also while a do-if passes over steps and after a repeat's jump back);
// - more than 16 nested repeat blocks: the deeper ones run once; unmatched ends are ignored.
// - A script whose loops never wait cannot be cancelled until they end: the cancel comes through
//   the screen pipe, which only the waits read.

#include "foundation/tmtimer.h"

#include <atomic>
#include <cstdint>
#include <sys/types.h>

class CScrControl;
class CScrProcess;

// Fields that the other process reads or clears: whole aligned words, read and written relaxed.
namespace NScrShared {
template <class T>
T Load(const T& field)
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T>
void Store(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
}  // namespace NScrShared

struct SScrStepHead {
    std::uint16_t m_usOp;
    std::uint16_t m_usLen;
};
static_assert(sizeof(SScrStepHead) == 4);

// Observer of a script process; told in slot order.
class CScrProcessMon {
public:
    virtual ~CScrProcessMon() = default;
    virtual void OnReset(CScrProcess*) {}
    virtual void OnStart(CScrProcess*) {}
    virtual void OnTerminate(CScrProcess*) {}
    virtual void OnDone(CScrProcess*) {}
    virtual void OnStep(unsigned short, CScrProcess*) {}
};

class CScrProcess {
public:
    enum EOpcode : std::uint16_t {
        opStepNotify = 0x7FF0,
        opStep = 0x7FF1,
        opRepeat = 0x7FF2,
        opRepeatEnd = 0x7FF3,
        opTerminate = 0x7FF4,
        opRepeatWhile = 0x7FF5,
        opDoIf = 0x7FF6,
        opEndIf = 0x7FF7,
        opNewStep = 0x7FF8
    };
    enum EState { eIdle = 0, eRunning = 1, eTerminating = 2, eDone = 3, eCancelled = 4 };

    static constexpr unsigned cuiRepeatFrames = 16;
    static constexpr unsigned cuiObservers = 8;
    static constexpr std::uint32_t cuiMinParameterBuffer = 1024;

    // The vocabulary: (parameter bytes, their length, the unit's control). The parameters are
    // aligned for any scalar and stay valid until the next step is read.
    using TMicrostep = void (*)(const unsigned char*, unsigned short, CScrControl*);
    using TCondition = bool (*)(const unsigned char*, unsigned short, CScrControl*);
    // (condition index, repeat count, control); the index is the number of registered repeat
    // conditions for a counted block.
    using TRepeatEnd = void (*)(unsigned short, unsigned short, CScrControl*);

    // Set once before the processes fork; shared by every process object.
    static void SetMicrosteps(const TMicrostep* table, unsigned short count);
    static void SetRepeatCondition(const TCondition* table, unsigned short count);
    static void SetRepeatEndCallback(TRepeatEnd callback);
    static void SetDoIfCondition(const TCondition* table, unsigned short count);

    explicit CScrProcess(unsigned short id);
    // Frees the parameter buffer and an owned script only in the process that allocated them:
    // the object lives in shared memory and the start-up process destroys it at shut-down,
    // where those pointers belong to another process's heap and are just dropped.
    ~CScrProcess();
    CScrProcess(const CScrProcess&) = delete;
    CScrProcess& operator=(const CScrProcess&) = delete;

    // Only while idle and nothing is loaded. A null script with a length, or a length above
    // 2^32 - 1, loads nothing. An owned script was allocated with new[] by the calling process;
    // false when the script was not taken (the caller keeps it).
    bool SetScript(unsigned char* script, unsigned long length, bool owns);
    // Only while idle: runs the whole script and returns when it has ended.
    void StartScript();
    void CancelScript() { m_fCancel = true; }
    // Only when done or cancelled: frees an owned script, back to idle, OnReset.
    void DoneScript();

    void Add(CScrProcessMon* observer);
    void Remove(CScrProcessMon* observer);

    // Reads the step at the read position into the parameter buffer and moves past it. False
    // when the step does not fit in the script (or the step budget is used up): the run ends.
    bool GetStepParameters(unsigned short* op, unsigned short* len);

    EState GetState() const { return static_cast<EState>(NScrShared::Load(m_iState)); }
    unsigned short GetStep() const { return static_cast<unsigned short>(NScrShared::Load(m_uiStep)); }
    unsigned short GetHighestStep() const
    {
        return static_cast<unsigned short>(NScrShared::Load(m_uiHighestStep));
    }
    bool IsChanged() const { return NScrShared::Load(m_uiChanged) != 0; }
    void ClearChanged() { NScrShared::Store(m_uiChanged, std::uint32_t{0}); }
    std::uint32_t GetScriptTimeMs() const { return m_cScriptTimer.Elapsed(); }
    unsigned short GetId() const { return m_usId; }
    bool IsLoaded() const { return m_pScript != nullptr || m_ulLength != 0; }

    void SetControl(CScrControl* control) { m_pControl = control; }
    CScrControl* GetControl() const { return m_pControl; }

    // Test seam, never set by the program: once n steps have been read the run ends as at the
    // script's end (0: no limit). A fuzzed script's loops may run billions of passes.
    void SetStepBudget(std::uint64_t steps) { m_ullStepBudget = steps; }

private:
    struct SRepeatFrame {
        // Offset of the step after the block's begin.
        std::uint32_t m_uiResume;
        std::uint16_t m_usPass;
        std::uint16_t m_usCount;
        std::uint16_t m_usCondition;
        // The condition's parameters stay where they are in the script, which does not change
        // while it runs: the same as a copy, with no allocation.
        std::uint32_t m_uiParamOffset;
        std::uint16_t m_usParamLength;
    };

    void ExecuteScript();
    // False when the script ended while a do-if passed over steps.
    bool Dispatch(unsigned short op, unsigned short len);
    void ReportStep(unsigned short step);
    void RaiseStep(unsigned short step);
    void BeginRepeat(unsigned short count, unsigned short condition, std::uint32_t paramOffset,
                     unsigned short paramLength);
    void EndRepeat();
    // Passes over the steps up to the matching opEndIf; false when the script ended first.
    bool PassOverIf();
    void ReserveParameters(std::uint32_t bytes);
    void SetState(EState state);
    void SetChanged() { NScrShared::Store(m_uiChanged, std::uint32_t{1}); }
    template <class F>
    void Notify(F f)
    {
        for (CScrProcessMon* observer : m_apObservers)
            if (observer) f(observer);
    }

    unsigned char* m_pScript = nullptr;
    std::uint32_t m_ulLength = 0;
    unsigned char* m_pParameters = nullptr;
    std::uint32_t m_ulParameterCapacity = 0;
    bool m_fOwnsScript = false;
    unsigned short m_usId;
    int m_iState = eIdle;
    std::uint32_t m_uiStep = 0;
    std::uint32_t m_uiHighestStep = 0;
    unsigned short m_usDepth = 0;
    SRepeatFrame m_aFrames[cuiRepeatFrames] = {};
    bool m_fCancel = false;
    CTimeTimer m_cScriptTimer;
    bool m_fStepReport = false;
    CScrProcessMon* m_apObservers[cuiObservers] = {};
    CScrControl* m_pControl = nullptr;
    std::uint32_t m_uiChanged = 1;

    // Offset of the next step; the process that allocated the parameter buffer and the owned
    // script; the step budget and the steps read in this run.
    std::uint32_t m_uiReadPos = 0;
    pid_t m_iParametersOwner = 0;
    pid_t m_iScriptOwner = 0;
    std::uint64_t m_ullStepBudget = 0;
    std::uint64_t m_ullStepsRead = 0;

    static const TMicrostep* ms_pMicrosteps;
    static unsigned short ms_usMicrosteps;
    static const TCondition* ms_pRepeatConditions;
    static unsigned short ms_usRepeatConditions;
    static TRepeatEnd ms_pRepeatEnd;
    static const TCondition* ms_pDoIfConditions;
    static unsigned short ms_usDoIfConditions;
};
