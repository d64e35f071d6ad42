// The unit's script vocabulary on a fake unit in virtual time: what each microstep does with
// its parameters (never more than len gives it), the pressure waits and their records, the
// repeat condition on a stable pressure, and the hooks' records.

#include "remote/scr8537m.h"
#include "support/fake_unit_link.h"
#include "support/script_waiter.h"
#include "support/step_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using V = CScrScript8537;

// One log record unpacked for comparison. The values stay raw 32-bit words because some records
// mix floats with integers; Value() gives the float view of one word.
struct SRecord {
    unsigned m_uiCode;
    unsigned m_uiKind;
    unsigned m_uiField;
    std::uint32_t m_ulTime;
    std::vector<std::uint32_t> m_aulValues;
    // Copies the bits of the word instead of converting its number. at() throws on an index the
    // record does not have, so a record with too few values fails the test.
    float Value(std::size_t i) const
    {
        float f;
        std::memcpy(&f, &m_aulValues.at(i), 4);
        return f;
    }
};

// Builds a step's parameter block by appending values in host byte order with no padding:
// U16(0).U16(3) gives four bytes. Each call returns the object, so a block can be written as one
// chain.
class Bytes {
public:
    Bytes& U16(std::uint16_t v) { return Put(&v, 2); }
    Bytes& U32(std::uint32_t v) { return Put(&v, 4); }
    Bytes& F32(float v) { return Put(&v, 4); }
    Bytes& U8(std::uint8_t v) { return Put(&v, 1); }
    // Refers to the builder's own vector. On a temporary builder it holds until the end of the
    // full expression, so callers pass it on at once or copy it.
    const std::vector<unsigned char>& Get() const { return m_auc; }
    // An exact-size heap copy, so that a read past the end is one.
    std::vector<unsigned char> Cut(std::size_t n) const { return {m_auc.begin(), m_auc.begin() + n}; }

private:
    Bytes& Put(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        m_auc.insert(m_auc.end(), b, b + n);
        return *this;
    }
    std::vector<unsigned char> m_auc;
};

// Two ways to run the vocabulary: Call() invokes one microstep directly with chosen bytes, Run()
// sends a step list through the script process. Both wait on m_cWaiter's virtual clock and leave
// their records in the system's log, which Records() reads back.
class VocabularyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        V::Init();
        m_cEvents.SetWaiter(&m_cWaiter);
        // The function reads m_dPressure at each call, so a test changes the pressure by assigning
        // the member. Tests that need pressure over time install their own function instead.
        m_cUnit.SetPressureFunction([this](double) { return m_dPressure; });
        m_cUnit.SetTemperatureFunction([](double) { return 22.5; });
        m_cHooks.SetAMControl(&m_cUnit);
        m_cWaiter.Restart();
    }
    void TearDown() override
    {
        m_cHooks.SetAMControl(nullptr);
        // The step table, repeat condition, end callback and signals are set through static
        // functions. They would outlast this fixture, so they are emptied for the next test in the
        // process.
        CScrProcess::SetMicrosteps(nullptr, 0);
        CScrProcess::SetRepeatCondition(nullptr, 0);
        CScrProcess::SetRepeatEndCallback(nullptr);
        CScrRecTask::SetSignals(nullptr, 0);
    }
    CScrControl* Control() { return &m_cSystem.GetControl(); }
    // Empty parameters go in as a null pointer with length 0, the form a step without parameters
    // gets.
    void Call(CScrProcess::TMicrostep step, const std::vector<unsigned char>& p)
    {
        step(p.empty() ? nullptr : p.data(), static_cast<unsigned short>(p.size()), Control());
    }
    // Runs the steps as a script of the system's process.
    void Run(CStepList& list)
    {
        // A refused script fails the test but returns from this helper only; the calling test
        // still goes on to its own checks.
        ASSERT_TRUE(m_cSystem.GetProcess().SetScript(list.Data(), list.Size(), false));
        m_cSystem.GetProcess().StartScript();
        m_cSystem.GetProcess().DoneScript();
    }
    // Unpacks every record the log still holds, oldest first, without removing any. Tests that
    // look at several cases clear the log between them.
    std::vector<SRecord> Records()
    {
        CScrLogMonitor& log = m_cSystem.GetLogMonitor();
        char* copy = nullptr;
        // CopyData hands over a buffer that the caller must release with delete[].
        const unsigned short bytes = log.CopyData(log.GetOldestNumber(), &copy);
        std::vector<SRecord> out;
        // A header is read only while 16 whole bytes remain, so an empty log gives an empty list.
        for (unsigned at = 0; at + 16 <= bytes;) {
            SScrLogRecord head;
            std::memcpy(&head, copy + at, 16);
            // m_usCount is not the number of values: the last test expects 1 here for records with
            // none, one and two values. The number of values follows from the record's length.
            SRecord r{head.m_usCode, head.m_usKind, head.m_usCount, head.m_ulTime, {}};
            // m_usLength includes the 16-byte header. A length of 24 therefore means two values,
            // at offsets 16 and 20.
            for (unsigned v = 16; v < head.m_usLength; v += 4) {
                std::uint32_t word;
                std::memcpy(&word, copy + at + v, 4);
                r.m_aulValues.push_back(word);
            }
            out.push_back(r);
            at += head.m_usLength;
        }
        delete[] copy;
        return out;
    }
    std::vector<unsigned> Codes()
    {
        std::vector<unsigned> codes;
        for (const SRecord& r : Records()) codes.push_back(r.m_uiCode);
        return codes;
    }

    // The order of the members matters: the event group takes the lock, the system takes the event
    // group and the hooks take the system, each by the time it is constructed.
    NPlatform::Host::CVirtualTime m_cTime;
    CSemaphore m_cLock;
    CEventGroup m_cEvents{m_cLock};
    CScrSystemArm m_cSystem{m_cEvents, 1};
    CScriptWaiter m_cWaiter;
    CFakeUnitLink m_cUnit;
    // The unit process's hooks, as the unit's process builds them.
    CScrScript8537 m_cHooks{m_cSystem};
    double m_dPressure = 0.0;
};

TEST_F(VocabularyTest, SetValvesClosesFirstThenOpensAndAValveInBothEndsOpen)
{
    // Bit n of each mask stands for valve n. Open 3 and close 12 thus open valves 0 and 1 and
    // close 2 and 3; 0xfff0 has no bit below 4 and causes no command.
    const struct {
        std::uint32_t m_ulOpen;
        std::uint32_t m_ulClose;
        std::vector<std::string> m_aszCalls;
    } cases[] = {
        {3, 12, {"CloseValve 2,no wait", "CloseValve 3,no wait", "OpenValve 0,no wait", "OpenValve 1,no wait"}},
        {0xfff0, 0xfff0, {}},
        {4, 4, {"CloseValve 2,no wait", "OpenValve 2,no wait"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_ulOpen);
        m_cUnit.ClearCalls();
        Call(V::SetValves, Bytes().U32(c.m_ulOpen).U32(c.m_ulClose).Get());
        std::vector<std::string> calls;
        // Other calls to the unit are left out, so the comparison covers the valve commands and
        // their order alone.
        for (const auto& call : m_cUnit.Calls())
            if (call.m_szName == "OpenValve" || call.m_szName == "CloseValve")
                calls.push_back(call.m_szName + " " + call.m_szArguments);
        EXPECT_EQ(calls, c.m_aszCalls);
    }
    // State after the last case, where valve 2 was closed and then opened again.
    EXPECT_TRUE(m_cUnit.IsOpen(eValveVent));
    EXPECT_EQ(m_cWaiter.Now(), 0u);
}

TEST_F(VocabularyTest, ValveMasks)
{
    EXPECT_EQ(V::ValveMaskFromMCValve(CComManualTypes::eFill), 1u);
    EXPECT_EQ(V::ValveMaskFromMCValve(CComManualTypes::eExpansion), 2u);
    EXPECT_EQ(V::ValveMaskFromMCValve(CComManualTypes::eVent), 4u);
    EXPECT_EQ(V::ValveMaskFromMCValve(CComManualTypes::eBypass), 8u);
    // A value that is none of the four valves gives an empty mask, so SetValves would move nothing
    // for it.
    EXPECT_EQ(V::ValveMaskFromMCValve(static_cast<CComManualTypes::EValve>(4)), 0u);
}

// Pressure waits: where each ends, the virtual time it took and the records it left.
TEST_F(VocabularyTest, PressureConditionWaits)
{
    enum EEnd { eReached, eTimeout, eSkip, eCancel };
    // Code 14 opens every wait and 15 closes it, whether the target was reached, the time ran out
    // or the wait was skipped. A timeout adds 16; a cancelled wait leaves 14 alone.
    const struct {
        const char* m_pszName;
        float m_flTarget;
        std::uint32_t m_ulTimeout;
        bool m_fRising;
        EEnd m_eEnd;
        std::uint32_t m_ulMs;
        std::vector<unsigned> m_auiCodes;
    } cases[] = {
        {"rising, already above", 5.0f, 5000, true, eReached, 0, {14, 15}},
        {"rising, reached at 3 s", 3.0f, 60000, true, eReached, 3000, {14, 15}},
        {"falling, reached at 2 s", -2.0f, 60000, false, eReached, 2000, {14, 15}},
        {"never reached", 100.0f, 5000, true, eTimeout, 5000, {14, 15, 16}},
        {"skipped", 100.0f, 60000, true, eSkip, 1500, {14, 15}},
        {"cancelled", 100.0f, 60000, true, eCancel, 1500, {14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        m_cSystem.GetLogMonitor().ClearAllMessages();
        // A flag set in one case must not end the wait of the next.
        m_cEvents.ClearFlags(~0ul);
        m_cWaiter.Restart();
        // 10 psig at first for the case already above; else one psig per second up or down.
        const bool above = c.m_ulMs == 0;
        // Pressure follows the waiter's clock, so it moves only as the step waits: 3.0 is met at
        // 3000 ms and -2.0 at 2000 ms. A target of 100 would take 100 s, beyond both timeouts
        // used.
        m_cUnit.SetPressureFunction([&, above](double) {
            const double s = m_cWaiter.Now() / 1000.0;
            return above ? 10.0 : (c.m_fRising ? s : -s);
        });
        // Skip and cancel are scheduled before the call, because Call() returns only once the wait
        // is over.
        if (c.m_eEnd == eSkip) m_cWaiter.At(1500, [&] { Control()->OnSkip(); });
        if (c.m_eEnd == eCancel) m_cWaiter.At(1500, [&] { m_cEvents.SetFlags(CScrControl::culCancel); });
        Call(V::WaitPressCondition,
             Bytes().F32(c.m_flTarget).U32(c.m_ulTimeout).U32(1).U32(c.m_fRising ? 1 : 0).Get());
        EXPECT_EQ(m_cWaiter.Now(), c.m_ulMs);
        const std::vector<SRecord> records = Records();
        std::vector<unsigned> codes;
        for (const SRecord& r : records) codes.push_back(r.m_uiCode);
        EXPECT_EQ(codes, c.m_auiCodes);
        // The first value of records 14 and 15 is the pressure at the start and at the end. They
        // agree only when the target was met at once, 10.0 both times; rising to 3.0 they are 0.0
        // and 3.0.
        if (c.m_eEnd == eReached) {
            EXPECT_EQ(records[0].Value(0) == records[1].Value(0), above);
        }
        if (c.m_eEnd == eTimeout) {
            EXPECT_EQ(records[2].Value(0), 0.0f);
            EXPECT_EQ(records[2].Value(1), 0.0f);
        }
    }
}

TEST_F(VocabularyTest, StablePressureWaits)
{
    // The rising cases climb 0.1 psig a second, 6 a minute against a limit of 0.05, so they cannot
    // settle. A skip ends with 17 like a stable pressure, while a timeout leaves 15 and 16.
    const struct {
        const char* m_pszName;
        double m_dSlopePerSecond;
        bool m_fSkip;
        std::uint32_t m_ulMs;
        std::vector<unsigned> m_auiCodes;
    } cases[] = {
        // 11 readings a second apart: 10 s at the least.
        {"steady", 0.0, false, 10000, {14, 17}},
        {"rising, timed out", 0.1, false, 20000, {14, 15, 16}},
        {"rising, skipped", 0.1, true, 3500, {14, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        m_cSystem.GetLogMonitor().ClearAllMessages();
        m_cWaiter.Restart();
        m_cUnit.SetPressureFunction([&](double) { return 5.0 + c.m_dSlopePerSecond * m_cWaiter.Now() / 1000.0; });
        if (c.m_fSkip) m_cWaiter.At(3500, [&] { Control()->OnSkip(); });
        // 0.05 psig a minute.
        Call(V::WaitPressStable, Bytes().F32(0.05f).U32(20000).U32(1).Get());
        EXPECT_EQ(m_cWaiter.Now(), c.m_ulMs);
        const std::vector<SRecord> records = Records();
        std::vector<unsigned> codes;
        for (const SRecord& r : records) codes.push_back(r.m_uiCode);
        EXPECT_EQ(codes, c.m_auiCodes);
        // Only the steady case has a slope to check: the skipped one also ends in 17, but its
        // pressure was still rising.
        if (c.m_auiCodes.back() == 17 && !c.m_fSkip) {
            EXPECT_NEAR(records[1].Value(1), 0.0f, 1e-4);
        }
    }
}

// Every step one byte short of its fixed part does nothing: no unit command, no wait, no
// record, no table.
TEST_F(VocabularyTest, AStepShorterThanItsFixedPartDoesNothing)
{
    const struct {
        CScrProcess::TMicrostep m_pStep;
        std::size_t m_uiFixed;
    } cases[] = {
        {V::RecTables, 2},          {V::RecSetupTable, 4},      {V::RecStart, 8},
        {V::RecData, 4},            {V::WaitTime, 4},           {V::WaitUser, 3},
        {V::WaitPressCondition, 16}, {V::WaitPressStable, 12},   {V::SetValves, 8},
    };
    // 16 bytes cover the longest fixed part. All bits are set so that a step acting on a cut block
    // would show it: SetValves, given 7 of its 8 bytes, would otherwise find valves to move.
    const Bytes full = Bytes().U32(0xffffffff).U32(0xffffffff).U32(0xffffffff).U32(0xffffffff);
    m_cSystem.GetRecData().Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_uiFixed);
        m_cUnit.ClearCalls();
        Call(c.m_pStep, full.Cut(c.m_uiFixed - 1));
        EXPECT_TRUE(m_cUnit.Commands().empty());
        // The clock and the log are not reset between cases, so they must still be untouched after
        // the last one.
        EXPECT_EQ(m_cWaiter.Now(), 0u);
        EXPECT_TRUE(Records().empty());
        EXPECT_EQ(m_cSystem.GetRecData().GetNumTables(), 0u);
        EXPECT_FALSE(m_cSystem.GetRecTask().IsRecording());
    }
    // The condition's fixed part is 8 bytes: a float and two 16-bit numbers. Short of that it
    // answers false, which ends a repeat instead of keeping it going.
    const std::vector<unsigned char> seven = full.Cut(7);
    EXPECT_FALSE(V::IsPressureNotStable(seven.data(), 7, Control()));
    EXPECT_FALSE(V::IsPressureNotStable(nullptr, 0, Control()));
    EXPECT_EQ(m_cWaiter.Now(), 0u);
}

TEST_F(VocabularyTest, RecordedPointsTakeOnlyTheirTablesSlotsAndWhatLenHolds)
{
    CScrRecData& data = m_cSystem.GetRecData();
    data.Start();
    Call(V::RecTables, Bytes().U16(1).Get());
    Call(V::RecSetupTable, Bytes().U16(0).U16(3).Get());
    ASSERT_EQ(data.GetSignals(0), 3u);
    m_dPressure = 12.5;
    // Differs from both readings, 12.5 and 22.5, so a slot that was not written can be told apart.
    const float marker = -777.0f;
    // Parameters are the table, the number of signals announced, then the signal numbers: 0 is
    // pressure, 1 temperature. An unknown signal leaves its slot as it was. Nine announced with
    // two given fills two slots; five given for a table of three fills three.
    const struct {
        const char* m_pszName;
        std::vector<unsigned char> m_aucParameters;
        std::vector<float> m_aflValues;
    } cases[] = {
        {"pressure, temperature, unknown", Bytes().U16(0).U16(3).U16(0).U16(1).U16(7).Get(), {12.5f, 22.5f, marker}},
        {"more announced than given", Bytes().U16(0).U16(9).U16(1).U16(0).Get(), {22.5f, 12.5f, marker}},
        {"more than the table has", Bytes().U16(0).U16(5).U16(0).U16(0).U16(0).U16(0).U16(0).Get(),
         {12.5f, 12.5f, 12.5f}},
    };
    for (unsigned short i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.m_pszName);
        // The point's slots and the next point's time as they were: nothing past it is written.
        char* point = data.GetBlock(0, 0)->GetPoint(i);
        // A point is its 4-byte time followed by three 4-byte slots, at offsets 4, 8 and 12.
        // Offset 16 is already the next point's time.
        for (int s = 1; s <= 4; ++s) std::memcpy(point + 4 * s, &marker, 4);
        Call(V::RecData, c.m_aucParameters);
        ASSERT_EQ(data.GetNumPoints(0), i + 1u);
        for (int s = 0; s < 3; ++s) {
            float value;
            std::memcpy(&value, point + 4 + 4 * s, 4);
            EXPECT_EQ(value, c.m_aflValues[s]) << s;
        }
        float next;
        std::memcpy(&next, point + 16, 4);
        EXPECT_EQ(next, marker);
    }
    // Ten signals are announced, but after the fixed 8 bytes only 2 remain, room for one signal
    // number.
    Call(V::RecStart, Bytes().U32(1000).U16(0).U16(10).U16(0).Get());
    EXPECT_TRUE(m_cSystem.GetRecTask().IsRecording());
    EXPECT_EQ(m_cSystem.GetRecTask().GetNumSignals(), 1u) << "cut to what len holds";
    Call(V::RecEnd, {});
    EXPECT_FALSE(m_cSystem.GetRecTask().IsRecording());
}

// The repeat condition: readings a sample interval apart until the window is full.
TEST_F(VocabularyTest, PressureNotStableCondition)
{
    // An interval passes for each reading, the first included: 13 readings 2 s apart take 26 s.
    // Fewer than three asked are raised to three, hence 6 s for 0, 1 and 2.
    const struct {
        const char* m_pszName;
        std::uint16_t m_usSamples;
        double m_dSlopePerSecond;
        bool m_fNotStable;
        std::uint32_t m_ulMs;
    } cases[] = {
        {"13 readings, steady", 13, 0.0, false, 26000},
        {"13 readings, rising", 13, 0.1, true, 26000},
        {"none asked: 3", 0, 0.0, false, 6000},
        {"one asked: 3", 1, 0.0, false, 6000},
        {"two asked: 3", 2, 0.0, false, 6000},
        {"four, rising", 4, 0.1, true, 8000},
        {"four, steady", 4, 0.0, false, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        m_cSystem.GetLogMonitor().ClearAllMessages();
        m_cWaiter.Restart();
        m_cUnit.SetPressureFunction([&](double) { return 5.0 + c.m_dSlopePerSecond * m_cWaiter.Now() / 1000.0; });
        const std::vector<unsigned char> p = Bytes().F32(0.05f).U16(2).U16(c.m_usSamples).Get();
        EXPECT_EQ(V::IsPressureNotStable(p.data(), static_cast<unsigned short>(p.size()), Control()), c.m_fNotStable);
        EXPECT_EQ(m_cWaiter.Now(), c.m_ulMs);
        // Record 13 is written only when the pressure is found stable; an unstable answer leaves
        // the log empty.
        EXPECT_EQ(Codes(), c.m_fNotStable ? std::vector<unsigned>{} : std::vector<unsigned>{13});
        // Per sample of 2 s.
        EXPECT_NEAR(V::GetLastSlope(), 2 * c.m_dSlopePerSecond, 1e-6);
    }
}

TEST_F(VocabularyTest, ARepeatWhileUnstableEndsWithItsCountAndTheLastSlope)
{
    m_cUnit.SetPressureFunction([&](double) { return 5.0 + 0.1 * m_cWaiter.Now() / 1000.0; });
    CStepList list;
    // At most three rounds, each checking three readings 1 s apart. The pressure never settles, so
    // all three run: 3 x 3 s gives the 9000 ms below. The body, a RecEnd, takes no time.
    list.RepeatWhile(3, 0, Bytes().F32(0.05f).U16(1).U16(3).Get()).Micro(V::eRecEnd).RepeatEnd();
    Run(list);
    const std::vector<SRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    // Code 12 marks a repeat that used up its count; it holds the rounds made and the last slope,
    // 0.1 per 1 s sample.
    EXPECT_EQ(records[0].m_uiCode, 12u);
    EXPECT_EQ(records[0].Value(0), 3.0f);
    EXPECT_NEAR(records[0].Value(1), 0.1f, 1e-5);
    EXPECT_EQ(m_cWaiter.Now(), 9000u);

    m_cSystem.GetLogMonitor().ClearAllMessages();
    m_cUnit.SetPressureFunction([](double) { return 5.0; });
    Run(list);
    // With a steady pressure the first check ends the repeat, so 13 is logged and no 12.
    EXPECT_EQ(Codes(), std::vector<unsigned>{13});
}

// Records' bytes: kind 1, the field after it 1, the script's time, the values.
TEST_F(VocabularyTest, HookAndWaitRecordsCarryKindFieldTimeAndValues)
{
    m_cUnit.SetPressureFunction([&](double) { return m_cWaiter.Now() / 1000.0; });
    // The three events are queued before Run(), which comes back only after the script has ended.
    // All fall after the pressure wait, inside the 60 s one, which the cancel cuts short at 6500
    // ms.
    m_cWaiter.At(2500, [&] { m_cSystem.GetControl().OnSuspend(); });
    m_cWaiter.At(3000, [&] { m_cSystem.GetControl().OnResume(); });
    m_cWaiter.At(6500, [&] { m_cSystem.GetControl().OnCancel(); });
    CStepList list;
    // The timeout of 0 does not end the wait at once: it lasts until the pressure reaches 2.0, at
    // 2000 ms.
    list.StepNotify().Step(7).Micro(V::eWaitPressCondition, Bytes().F32(2.0f).U32(0).U32(0).U32(1).Get());
    list.Micro(V::eWaitTime, Bytes().U32(60000).Get());
    Run(list);
    const std::vector<SRecord> records = Records();
    struct SExpected {
        unsigned m_uiCode;
        std::uint32_t m_ulTime;
        std::vector<std::uint32_t> m_aulValues;
    };
    // Gives a float's bit pattern, so float and integer values compare exactly as raw words.
    auto f = [](float v) {
        std::uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    const std::vector<SExpected> expected = {
        {18, 0, {7}}, {14, 0, {f(0.0f), 0}}, {15, 2000, {f(2.0f), 0}}, {19, 2500, {}}, {20, 3000, {}},
        {21, 6500, {}},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].m_uiKind, 1u);
        EXPECT_EQ(records[i].m_uiField, 1u);
        EXPECT_EQ(records[i].m_uiCode, expected[i].m_uiCode);
        EXPECT_EQ(records[i].m_ulTime, expected[i].m_ulTime);
        EXPECT_EQ(records[i].m_aulValues, expected[i].m_aulValues);
    }
}

}  // namespace
