// The script interpreter with a vocabulary that records every call: repeat blocks, cancel and
// the terminating section, step reports, the lifecycle, the parameter buffer, and step lists
// that are cut, short or call what is not registered.

#include "remote/scrprcs.h"
#include "support/child_process.h"
#include "support/step_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace {

// What the vocabulary and the observers saw, in order.
std::vector<std::string> g_calls;
CScrProcess* g_process = nullptr;
// Innermost passes, counted apart so that long loops do not fill the call list.
unsigned long g_innermost = 0;
// What the last parameter-checking microstep saw.
std::vector<unsigned char> g_lastParams;
bool g_aligned = true;

std::string Hex(const unsigned char* bytes, unsigned short len)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned short i = 0; i < len; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

void Micro0(const unsigned char* p, unsigned short len, CScrControl*) { g_calls.push_back("m0:" + Hex(p, len)); }
// Cancels the script, as the PC's cancel does during a wait.
void MicroCancel(const unsigned char*, unsigned short, CScrControl*)
{
    g_calls.push_back("cancel");
    g_process->CancelScript();
}
void MicroCount(const unsigned char*, unsigned short, CScrControl*) { ++g_innermost; }
void MicroParams(const unsigned char* p, unsigned short len, CScrControl*)
{
    g_lastParams.assign(p, p + len);
    g_aligned = g_aligned && reinterpret_cast<std::uintptr_t>(p) % alignof(double) == 0;
    g_calls.push_back("params:" + std::to_string(len));
}
const CScrProcess::TMicrostep g_microsteps[] = {Micro0, MicroCancel, MicroCount, MicroParams};

bool CondTrue(const unsigned char* p, unsigned short len, CScrControl*)
{
    g_calls.push_back("true:" + Hex(p, len));
    return true;
}
bool CondFalse(const unsigned char* p, unsigned short len, CScrControl*)
{
    g_calls.push_back("false:" + Hex(p, len));
    return false;
}
const CScrProcess::TCondition g_repeatConditions[] = {CondTrue, CondFalse};
// The do-if condition: true when its first parameter byte is not 0.
bool IfByte(const unsigned char* p, unsigned short len, CScrControl*)
{
    g_calls.push_back("if:" + Hex(p, len));
    return len > 0 && p[0] != 0;
}
const CScrProcess::TCondition g_doIfConditions[] = {IfByte};
void RepeatEnd(unsigned short condition, unsigned short count, CScrControl*)
{
    g_calls.push_back("end:" + std::to_string(condition) + "," + std::to_string(count));
}

class CRecordingMon : public CScrProcessMon {
public:
    explicit CRecordingMon(std::string name) : m_szName(std::move(name)) {}
    void OnReset(CScrProcess*) override { g_calls.push_back(m_szName + ".reset"); }
    void OnStart(CScrProcess*) override { g_calls.push_back(m_szName + ".start"); }
    void OnTerminate(CScrProcess*) override { g_calls.push_back(m_szName + ".terminate"); }
    void OnDone(CScrProcess* p) override
    {
        g_calls.push_back(m_szName + ".done:" + std::to_string(p->GetState()));
    }
    void OnStep(unsigned short step, CScrProcess*) override
    {
        g_calls.push_back(m_szName + ".step:" + std::to_string(step));
    }

private:
    std::string m_szName;
};

class ScriptProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScrProcess::SetMicrosteps(g_microsteps, 4);
        CScrProcess::SetRepeatCondition(g_repeatConditions, 2);
        CScrProcess::SetRepeatEndCallback(RepeatEnd);
        CScrProcess::SetDoIfCondition(g_doIfConditions, 1);
        g_calls.clear();
        g_innermost = 0;
        g_lastParams.clear();
        g_aligned = true;
        g_process = &m_process;
        m_process.Add(&m_mon);
    }
    void TearDown() override
    {
        g_process = nullptr;
        CScrProcess::SetMicrosteps(nullptr, 0);
        CScrProcess::SetRepeatCondition(nullptr, 0);
        CScrProcess::SetRepeatEndCallback(nullptr);
        CScrProcess::SetDoIfCondition(nullptr, 0);
    }
    // Runs the list; the calls between the observer's start and done.
    std::vector<std::string> Run(CStepList& list)
    {
        m_list = list;
        g_calls.clear();
        EXPECT_TRUE(m_process.SetScript(m_list.Data(), m_list.Size(), false));
        m_process.StartScript();
        std::vector<std::string> inner = g_calls;
        EXPECT_GE(inner.size(), 2u);
        if (inner.size() < 2) return inner;
        EXPECT_EQ(inner.front(), "o.start");
        inner.erase(inner.begin());
        m_szDone = inner.back();
        inner.pop_back();
        return inner;
    }
    CScrProcess m_process{1};
    CRecordingMon m_mon{"o"};
    CStepList m_list;
    std::string m_szDone;
};

using Calls = std::vector<std::string>;

TEST_F(ScriptProcessTest, EmptyScriptStartsAndEndsDone)
{
    CStepList empty;
    EXPECT_EQ(Run(empty), Calls{});
    EXPECT_EQ(m_szDone, "o.done:3");
    EXPECT_EQ(m_process.GetState(), CScrProcess::eDone);
}

TEST_F(ScriptProcessTest, CountedRepeatRunsItsPassesAndCallsBackOnceAfterTheLast)
{
    struct SCase {
        std::uint16_t m_usCount;
        int m_iPasses;
    };
    for (const SCase c : {SCase{0, 1}, SCase{1, 1}, SCase{3, 3}}) {
        SCOPED_TRACE(c.m_usCount);
        g_calls.clear();
        m_process.DoneScript();
        CStepList list;
        list.Repeat(c.m_usCount).Micro(0, {0xAB}).RepeatEnd().Micro(0);
        Calls expected(static_cast<std::size_t>(c.m_iPasses), "m0:ab");
        // The condition index of a counted block is the number of registered conditions.
        expected.push_back("end:2," + std::to_string(c.m_usCount));
        expected.push_back("m0:");
        EXPECT_EQ(Run(list), expected);
        EXPECT_EQ(m_szDone, "o.done:3");
    }
}

TEST_F(ScriptProcessTest, ConditionalRepeatStopsAtAFalseConditionWithoutCallback)
{
    CStepList falseAtOnce;
    falseAtOnce.RepeatWhile(5, 1, {0x11, 0x22}).Micro(0).RepeatEnd();
    EXPECT_EQ(Run(falseAtOnce), (Calls{"m0:", "false:1122"}));

    g_calls.clear();
    m_process.DoneScript();
    CStepList trueThroughout;
    trueThroughout.RepeatWhile(3, 0, {0x33}).MicroBytes(3, 40).RepeatEnd();
    // The condition gets its own bytes at every end, whatever the steps in between read.
    EXPECT_EQ(Run(trueThroughout), (Calls{"params:40", "true:33", "params:40", "true:33",
                                          "params:40", "true:33", "end:0,3"}));
}

TEST_F(ScriptProcessTest, SixteenNestedBlocksRepeatAndASeventeenthRunsOnce)
{
    for (int depth : {16, 17}) {
        SCOPED_TRACE(depth);
        g_calls.clear();
        g_innermost = 0;
        m_process.DoneScript();
        CStepList list;
        for (int i = 0; i < depth; ++i) list.Repeat(2);
        list.Micro(2);
        for (int i = 0; i < depth; ++i) list.RepeatEnd();
        list.Micro(0);
        Run(list);
        EXPECT_EQ(g_innermost, 65536u);
        // The outer blocks still paired with their own ends: the last step runs once, after all.
        EXPECT_EQ(g_calls.end()[-2], "m0:");
    }
}

TEST_F(ScriptProcessTest, CancelPassesOverStepsUpToTheTerminatingSection)
{
    CStepList withTerminate;
    withTerminate.Micro(0, {1}).Micro(1).Micro(0, {2}).Repeat(3).Micro(0, {3}).RepeatEnd()
        .Terminate().Micro(0, {4}).Micro(0, {5});
    EXPECT_EQ(Run(withTerminate), (Calls{"m0:01", "cancel", "o.terminate", "m0:04", "m0:05"}));
    EXPECT_EQ(m_szDone, "o.done:4");

    g_calls.clear();
    m_process.DoneScript();
    CStepList without;
    without.Micro(1).Micro(0, {2}).Micro(0, {3});
    EXPECT_EQ(Run(without), Calls{"cancel"});
    EXPECT_EQ(m_szDone, "o.done:4");
    EXPECT_EQ(m_process.GetState(), CScrProcess::eCancelled);
}

TEST_F(ScriptProcessTest, StepReportsFollowTheNotifyFlagAndTheHighestStep)
{
    CStepList list;
    list.Step(1).NewStep(2).StepNotify().Repeat(2).Step(5).NewStep(7).NewStep(0).RepeatEnd();
    EXPECT_EQ(Run(list), (Calls{"o.step:5", "o.step:7", "o.step:0", "o.step:5", "o.step:0",
                                "end:2,2"}));
    EXPECT_EQ(m_process.GetStep(), 0);
    EXPECT_EQ(m_process.GetHighestStep(), 7);
}

TEST_F(ScriptProcessTest, LifecycleActsOnlyInItsStates)
{
    CStepList first;
    first.Micro(0, {1});
    CStepList second;
    second.Micro(0, {2});
    EXPECT_TRUE(m_process.SetScript(first.Data(), first.Size(), false));
    // Loaded: a second script is not taken, and done changes nothing before a run.
    EXPECT_FALSE(m_process.SetScript(second.Data(), second.Size(), false));
    m_process.DoneScript();
    EXPECT_EQ(m_process.GetState(), CScrProcess::eIdle);
    m_process.StartScript();
    EXPECT_EQ(g_calls, (Calls{"o.start", "m0:01", "o.done:3"}));
    // Done: neither a new script nor a start.
    EXPECT_FALSE(m_process.SetScript(second.Data(), second.Size(), false));
    m_process.StartScript();
    EXPECT_EQ(g_calls.size(), 3u);

    g_calls.clear();
    m_process.DoneScript();
    EXPECT_EQ(g_calls, Calls{"o.reset"});
    EXPECT_EQ(m_process.GetState(), CScrProcess::eIdle);
    EXPECT_FALSE(m_process.IsLoaded());

    // An owned script is freed by done (a leak or a double free shows under ASan).
    auto* owned = new unsigned char[second.Size()];
    std::memcpy(owned, second.Data(), second.Size());
    ASSERT_TRUE(m_process.SetScript(owned, second.Size(), true));
    m_process.StartScript();
    m_process.DoneScript();

    // A null script with a length, or a length beyond 32 bits, is not taken.
    EXPECT_FALSE(m_process.SetScript(nullptr, 4, false));
    EXPECT_FALSE(m_process.IsLoaded());
    if constexpr (sizeof(unsigned long) > 4) {
        EXPECT_FALSE(m_process.SetScript(second.Data(), std::numeric_limits<unsigned long>::max(), false));
        EXPECT_FALSE(m_process.IsLoaded());
    }
}

// Starting or loading from inside a running script does nothing.
TEST_F(ScriptProcessTest, StartAndLoadWhileRunningChangeNothing)
{
    static CStepList other;
    other = CStepList();
    other.Micro(0, {9});
    const CScrProcess::TMicrostep reenter[] = {[](const unsigned char*, unsigned short, CScrControl*) {
        g_calls.push_back(g_process->SetScript(other.Data(), other.Size(), false) ? "taken" : "refused");
        g_process->StartScript();
    }};
    CScrProcess::SetMicrosteps(reenter, 1);
    CStepList list;
    list.Micro(0).Micro(0);
    EXPECT_EQ(Run(list), (Calls{"refused", "refused"}));
    EXPECT_EQ(m_szDone, "o.done:3");
}

TEST_F(ScriptProcessTest, NinthObserverIsIgnoredAndEveryChangeSetsChanged)
{
    std::vector<CRecordingMon> more;
    more.reserve(8);
    for (int i = 1; i <= 8; ++i) more.emplace_back("x" + std::to_string(i));
    for (CRecordingMon& m : more) m_process.Add(&m);
    CStepList empty;
    Run(empty);
    // The fixture's observer and seven more: x8 found no slot.
    EXPECT_EQ(g_calls.size(), 16u);
    for (const std::string& call : g_calls) EXPECT_EQ(call.rfind("x8", 0), std::string::npos) << call;
    for (CRecordingMon& m : more) m_process.Remove(&m);

    // Each change of state or step sets changed, which the reader clears: microstep 0 clears it,
    // microstep 1 tells whether it is set again.
    const CScrProcess::TMicrostep probe[] = {
        [](const unsigned char*, unsigned short, CScrControl*) { g_process->ClearChanged(); },
        [](const unsigned char*, unsigned short, CScrControl*) {
            g_calls.push_back(g_process->IsChanged() ? "changed" : "same");
        }};
    CScrProcess::SetMicrosteps(probe, 2);
    g_calls.clear();
    m_process.DoneScript();
    CStepList list;
    list.Micro(0).Micro(1).Micro(0).Step(1).Micro(1).Micro(0).NewStep(3).Micro(1).Micro(0)
        .NewStep(2).Micro(1).Micro(0).Terminate().Micro(1).Micro(0);
    EXPECT_EQ(Run(list), (Calls{"same", "changed", "changed", "changed", "o.terminate", "changed"}));
    EXPECT_TRUE(m_process.IsChanged());
    m_process.ClearChanged();
    m_process.DoneScript();
    EXPECT_TRUE(m_process.IsChanged());
}

TEST_F(ScriptProcessTest, EachStepSeesExactlyItsParametersAligned)
{
    CStepList list;
    list.MicroBytes(3, 3000, 7).MicroBytes(3, 10, 200);
    EXPECT_EQ(Run(list), (Calls{"params:3000", "params:10"}));
    std::vector<unsigned char> expected(10);
    for (int i = 0; i < 10; ++i) expected[static_cast<std::size_t>(i)] = static_cast<unsigned char>(200 + i);
    EXPECT_EQ(g_lastParams, expected);
    EXPECT_TRUE(g_aligned);
}

// Step lists that are cut, short or ask for what is not registered: the calls made and the
// final state. A cut step ends the script there; short control steps and unregistered do-if
// conditions are passed over.
TEST_F(ScriptProcessTest, BadStepListsEndOrPassOverSafely)
{
    const std::uint16_t repeatWhile = CScrProcess::opRepeatWhile;
    struct SCase {
        const char* m_pName;
        CStepList m_list;
        Calls m_calls;
        const char* m_pDone;
    };
    const CStepList base = CStepList().Micro(0, {1}).Micro(0, {2, 3});
    std::vector<SCase> cases = {
        {"head cut", base.Cut(base.Size() - 4), {"m0:01"}, "o.done:3"},
        {"parameters cut", base.Cut(base.Size() - 1), {"m0:01"}, "o.done:3"},
        {"len past the end", CStepList().Micro(0, {1}).OpWithLen(0, 0xFFFF, {1, 2}), {"m0:01"}, "o.done:3"},
        {"three bytes", CStepList().Raw({0, 0, 0}), {}, "o.done:3"},
        {"cut while a do-if passes over",
         CStepList().DoIf(0, {0}).Micro(0, {5}).OpWithLen(0, 9, {1}), {"if:00"}, "o.done:3"},
        {"cut after a jump back",
         CStepList().Micro(1).Terminate().Repeat(2).Micro(0, {7}).RepeatEnd().OpWithLen(0, 4, {}),
         {"cancel", "o.terminate", "m0:07", "m0:07", "end:2,2"}, "o.done:4"},
        {"short repeat-while", CStepList().OpWithLen(repeatWhile, 2, {3, 0}).Micro(0).RepeatEnd(),
         {"m0:"}, "o.done:3"},
        {"repeat-while len 0", CStepList().Op(repeatWhile).Micro(0).RepeatEnd(), {"m0:"}, "o.done:3"},
        {"short do-if", CStepList().Op(CScrProcess::opDoIf, {0}).Micro(0).EndIf(), {"m0:"}, "o.done:3"},
        {"short repeat", CStepList().Op(CScrProcess::opRepeat, {5}).Micro(0).RepeatEnd(), {"m0:"}, "o.done:3"},
        {"short steps", CStepList().StepNotify().Op(CScrProcess::opStep).Op(CScrProcess::opNewStep, {1}), {}, "o.done:3"},
        {"longer repeat ignored", CStepList().Op(CScrProcess::opRepeat, {2, 0, 9, 9}).Micro(0).RepeatEnd(),
         {"m0:", "m0:", "end:2,2"}, "o.done:3"},
        {"unregistered do-if", CStepList().DoIf(1, {1}).Micro(0, {1}).EndIf().Micro(0, {2}), {"m0:02"}, "o.done:3"},
        {"unregistered do-if nested",
         CStepList().DoIf(7).DoIf(0, {1}).Micro(0, {1}).EndIf().Micro(0, {2}).EndIf().Micro(0, {3}),
         {"m0:03"}, "o.done:3"},
        {"true do-if", CStepList().DoIf(0, {1, 2}).Micro(0, {1}).EndIf(), {"if:0102", "m0:01"}, "o.done:3"},
        {"unmatched do-if", CStepList().DoIf(0, {0}).Micro(0, {1}), {"if:00"}, "o.done:3"},
        {"unmatched ends", CStepList().RepeatEnd().EndIf().Micro(0), {"m0:"}, "o.done:3"},
        {"unknown ops", CStepList().Micro(4).Op(0x7FF9).Op(0xFFFF, {1}).Micro(0), {"m0:"}, "o.done:3"},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.m_pName);
        g_calls.clear();
        m_process.DoneScript();
        EXPECT_EQ(Run(c.m_list), c.m_calls);
        EXPECT_EQ(m_szDone, c.m_pDone);
    }
}

TEST_F(ScriptProcessTest, StepBudgetEndsTheRunAsAtTheEnd)
{
    CStepList endless;
    endless.Repeat(0xFFFF).Repeat(0xFFFF).Micro(2).RepeatEnd().RepeatEnd();
    m_process.SetStepBudget(1000);
    Run(endless);
    EXPECT_EQ(m_szDone, "o.done:3");
    EXPECT_LT(g_innermost, 1000u);
    EXPECT_GT(g_innermost, 300u);
}

// The process lives in shared memory: a child allocates its buffers there, and the parent that
// destroys it at shut-down must not free the child's heap (ASan or the allocator would see it).
TEST_F(ScriptProcessTest, DestroyedOutsideTheAllocatingProcessLeavesItsHeapAlone)
{
    void* shared = ::mmap(nullptr, sizeof(CScrProcess), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* process = new (shared) CScrProcess(1);
    const int status = RunInChild([process] {
        CStepList list;
        list.MicroBytes(3, 2000);
        auto* script = new unsigned char[list.Size()];
        std::memcpy(script, list.Data(), list.Size());
        if (!process->SetScript(script, list.Size(), true)) return 1;
        process->StartScript();
        return process->GetState() == CScrProcess::eDone ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(process->GetState(), CScrProcess::eDone);
    process->~CScrProcess();
    ::munmap(shared, sizeof(CScrProcess));
}

}  // namespace
