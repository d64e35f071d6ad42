// The operation service on channel 3 as the PC sees it: the state report with its remote
// states, starts and their refusals, cancel, the pressure and temperature calibrations and
// their waits, a unit's calibration read and written, run data, curves and the unit's log, and
// the exact commands each request writes into the unit's screen pipe. The test plays the
// chain process (status blocks) and the slot's process (live records, pipe).
#include "support/service_bench.h"
#include "support/start_record.h"

#include "foundation/semaphore.h"
#include "remote/scrlogm.h"

#include <cmath>
#include <limits>
#include <functional>
#include <new>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned ciChannel = 3;
// The operation value of a live record whose unit does nothing. The tests write it back to play
// the slot's process ending an operation; the service reads the change at its next state report.
constexpr int ciNone = 1100;

std::string Bytes(const void* data, std::size_t n) { return std::string(static_cast<const char*>(data), n); }
template <class T>
std::string Bytes(const T& value)
{
    // Calls the two-argument overload above, so the result is the object's memory as it lies,
    // padding included. It suits plain records only, which is what goes over the link and into the
    // pipes.
    return Bytes(&value, sizeof value);
}
std::uint32_t WordAt(const std::string& body, std::size_t offset)
{
    // An offset whose four bytes reach past the end leaves v at 0 instead of reading outside the
    // body. An empty body, as State() gives for a bad reply, therefore reads as zeros throughout.
    std::uint32_t v = 0;
    if (offset + 4 <= body.size()) std::memcpy(&v, body.data() + offset, 4);
    return v;
}
float FloatAt(const std::string& body, std::size_t offset)
{
    // The word is copied bit by bit into the float, not converted: the report carries the float's
    // own four bytes.
    const std::uint32_t v = WordAt(body, offset);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
// The word of a unit record in the state report.
std::uint32_t UnitWord(const std::string& state, int slot, std::size_t offset)
{
    // The report opens with a four-byte count, then come six records of 88 bytes. The word at
    // offset 64 of slot 1 is thus at 4 + 88 + 64 = 156.
    return WordAt(state, 4 + 88 * static_cast<std::size_t>(slot) + offset);
}
std::string Slot(int slot) { return Byte(slot); }

// Every test starts with a unit present in all six slots, so a test that needs an empty slot has
// to say so. Requests go through Ask or AnswersNothing on channel 3, and their effects are then
// read from the live record, the status block and the screen pipe.
class OperationTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        for (int slot = 0; slot < 6; ++slot) SetUnit(slot, eAMPresent, "1");
    }
    // A reference into the slot's shared memory, not a copy: what a test writes here is what the
    // service finds, and what the service writes shows here at once.
    SSharedAnalysisInfo& Live(int slot) { return m_cSlots.Shared(slot).m_acAnalysisInfo[0]; }
    std::string State()
    {
        const std::optional<CSimPC::SMessage> reply = Ask(ciChannel, 0);
        // 532 is 4 + 6 * 88, a report with all its records. Its length does not depend on how many
        // units are counted, so any other size is turned into an empty string.
        if (!reply || reply->m_ucID != 100 || reply->m_szBody.size() != 532) return {};
        return reply->m_szBody;
    }
    // The word at offset 64 reads 0 for idle, 1 for running, 2 for ended and 3 for cancelled. Each
    // call asks for a fresh report, so a test that compares several words of one moment keeps the
    // result of State() instead.
    std::uint32_t RemoteState(int slot) { return UnitWord(State(), slot, 64); }
    // Handled, and nothing answered.
    bool Silent(unsigned char id, const std::string& body) { return AnswersNothing(ciChannel, id, body, 0); }
    std::string Reply(unsigned char id, const std::string& body, unsigned char expected)
    {
        // A missing reply comes back as a text, so that the caller's comparison fails and prints
        // it. A wrong id is recorded as a failure, but the body is still returned for the checks
        // that follow.
        const std::optional<CSimPC::SMessage> reply = Ask(ciChannel, id, body);
        if (!reply) return "no reply";
        EXPECT_EQ(reply->m_ucID, expected);
        return reply->m_szBody;
    }
    // The slot byte goes behind the start record. The unit's pipe gets the record without it.
    std::string Start(int slot) { return Bytes(SoundStartRecord()) + Slot(slot); }
};

TEST_F(OperationTest, StateReportCountsUpToTheFirstSlotWithoutAUnit)
{
    // Slots 3 to 5 keep their units, yet the count must be 2 and the records from slot 2 on must
    // be zero: counting stops at the first gap.
    SetUnit(2, eAMAbsent);
    SSharedAnalysisInfo& running = Live(0);
    running.m_eOperation = 1101;
    running.m_iMode = 0;
    running.m_iPhase = 2;
    running.m_iSubPhase = 1;
    running.m_iWaiting = 1;
    running.m_ulSeconds = 77;
    running.m_iResultValid = 1;
    running.m_flDensity = 2.5f;
    running.m_flDensityStdDev = 0.01f;
    running.m_iCounterValid = 1;
    running.m_iCounter = 2;
    running.m_iCounterTotal = 3;
    running.m_iEquilibrating = 1;
    running.m_flCurrentRate = 0.004f;
    running.m_flTargetRate = 0.005f;
    // A pattern that appears nowhere in the expected record. Should the reserved words leak into
    // the report, the comparison of the whole body fails.
    for (int& w : running.m_aiReserved) w = 0x5555;
    running.m_iChangeCount = 4;
    running.m_iPrompt = 1;
    // Cycles 0 and 1 make two points, the 2 expected at offset 68. The repeat count, expected as 1
    // at offset 72, is set by hand below.
    running.AddDataPoint(0, 17.0f, 11.0f, 25.0f, 10);
    running.AddDataPoint(1, 17.0f, 11.0f, 25.0f, 20);
    running.m_usRepeatPoints = 1;
    // Slot 1 idle before its first operation: mode 0 in the record, 5 in the report.
    Live(1).m_iMode = 0;
    Live(1).m_iPhase = 3;
    CScrLogMonitor& log = m_cSlots.Shared(0).m_cLogMonitor;
    // Three stored records give the 3 expected at offset 60. The oldest number at offset 56 is not
    // written as a constant but asked of the log itself.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(log.GetNextLog(1), nullptr);
        log.StoreNextLog();
    }
    // Slot 1 now has no log bound, so the report has to fill both log words of its record with 0
    // without a log to ask.
    m_pUI->Operation().SetLogMonitor(1, nullptr);

    const std::string state = State();
    ASSERT_EQ(state.size(), 532u);
    // Twenty-two words make the 88 bytes. The word at offset 64 is 1 although no start came over
    // the link: the operation 1101 in the live record is enough for the unit to read as running.
    std::string unit0 = U32(0) + U32(2) + U32(1) + U32(1) + U32(77) + U32(1) + F32(2.5f) + F32(0.01f) + U32(1) +
                        U32(2) + U32(3) + U32(1) + F32(0.004f) + F32(0.005f) + U32(log.GetOldestNumber()) +
                        U32(3) + U32(1) + U32(2) + U32(1) + U32(2) + U32(4) + U32(1);
    // Mode 0 with operation none is reported as 5, while the phase 3 goes through as it is. The
    // remaining words are 0: 8 + 48 + 12 + 12 + 8 bytes, again 88.
    std::string unit1 = U32(5) + U32(3) + std::string(4 * 12, '\0') + U32(0) + U32(0) + U32(0) + std::string(12, '\0') +
                        U32(0) + U32(0);
    // The whole body is compared, 4 + 2 * 88 + 4 * 88 = 532 bytes, so a stray byte in the records
    // of the uncounted slots shows too.
    EXPECT_EQ(state, (U32(2) + unit0 + unit1 + std::string(4 * 88, '\0')));
}

TEST_F(OperationTest, StartReadsRunningAtOnceThenEndedUntilDoneToIdle)
{
    // Counts left from an earlier run. The start has to clear both, or the PC would read old
    // points as those of the new analysis.
    Live(0).m_usPoints = 5;
    Live(0).m_usRepeatPoints = 6;
    EXPECT_EQ(RemoteState(0), 0u) << "an idle unit at first";
    EXPECT_TRUE(Silent(15, Start(0)));
    EXPECT_EQ(m_cSlots.Drain(0), "\x8e" + Bytes(SoundStartRecord()));
    // One report for the three words, so that state and counts belong to the same moment.
    const std::string state = State();
    EXPECT_EQ(UnitWord(state, 0, 64), 1u);
    EXPECT_EQ(UnitWord(state, 0, 68), 0u);
    EXPECT_EQ(UnitWord(state, 0, 72), 0u);
    // The service itself marks the live record as running, before the slot's process has read the
    // pipe. Without that, a report asked in between would show the unit idle and the run as
    // already ended.
    EXPECT_EQ(Live(0).m_eOperation, 1101);
    // The slot's process runs the analysis and ends it.
    Live(0).m_eOperation = ciNone;
    // The state follows from the live record going back to none after a start, with no cancel in
    // between. Asking again does not use it up; request 14 takes it back to 0.
    EXPECT_EQ(RemoteState(0), 2u);
    EXPECT_EQ(RemoteState(0), 2u) << "until the PC says it is done";
    EXPECT_TRUE(Silent(14, Slot(0)));
    EXPECT_EQ(RemoteState(0), 0u);
}

TEST_F(OperationTest, CancelWritesEscapeAndEnterAndReadsCancelledOnceIdle)
{
    EXPECT_TRUE(Silent(15, Start(1)));
    m_cSlots.Drain(1);
    Live(1).m_eOperation = 1101;
    // Request 13 only types the two keys into the pipe. The live record keeps its operation until
    // the slot's process ends it, which is why the next report still reads 1.
    EXPECT_TRUE(Silent(13, Slot(1)));
    EXPECT_EQ(m_cSlots.Drain(1), "\x1b\x0d");
    EXPECT_EQ(RemoteState(1), 1u) << "still running";
    Live(1).m_eOperation = ciNone;
    // The same change of the live record that read 2 after a plain end reads 3 here, because a
    // cancel was asked for before it.
    EXPECT_EQ(RemoteState(1), 3u);
}

TEST_F(OperationTest, EachRequestWritesItsCommand)
{
    const CComOperTypes::SStartAnalysis start = SoundStartRecord();
    const float volume = 3.25f;
    // Each row sends one request and names what must then be in the pipe and in the live record.
    // The three runs send a command byte followed by the start record; the slot byte is taken out,
    // and the insert byte, where there is one, stays last.
    const struct {
        const char* m_szName;
        unsigned char m_ucID;
        std::string m_szBody;
        int m_iLive;  // the live record's operation afterwards
        std::string m_szPipe;
    } rows[] = {
        {"analysis", 15, Start(2), 1101, "\x8e" + Bytes(start)},
        {"empty-chamber run", 10, Bytes(start) + Slot(2) + Byte(1), 1102, "\x8f" + Bytes(start) + "\x01"},
        {"standard run", 11, Bytes(start) + F32(volume) + Slot(2) + Byte(2), 1103,
         "\x90" + Bytes(start) + F32(volume) + "\x02"},
        {"zero of the pressure transducer", 7, Slot(2), 1102, "\x1a\x0d\x0d"},
        {"continue", 12, Slot(2), ciNone, "\x0d"},
        {"done", 14, Slot(2), ciNone, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        // The row before may have left its operation running, and a start is refused while one
        // runs. Each row therefore begins idle.
        Live(2).m_eOperation = ciNone;
        EXPECT_TRUE(Silent(row.m_ucID, row.m_szBody));
        EXPECT_EQ(m_cSlots.Drain(2), row.m_szPipe);
        EXPECT_EQ(Live(2).m_eOperation, row.m_iLive);
    }
    // Those answered with the calibration as it stands.
    Live(2).m_eOperation = ciNone;
    // These four answer with message 102. A value to calibrate with goes into the pipe as its four
    // float bytes behind the command byte; the plain read writes nothing there.
    const struct {
        const char* m_szName;
        unsigned char m_ucID;
        std::string m_szBody;
        std::string m_szPipe;
    } answered[] = {
        {"temperature", 6, F32(24.5f) + Slot(2), "\x91" + F32(24.5f)},
        {"pressure", 8, F32(17.75f) + Slot(2), "\x92" + F32(17.75f)},
        {"reset pressure", 9, Slot(2), "\x93"},
        {"calibration read", 2, Slot(2), ""},
    };
    for (const auto& row : answered) {
        SCOPED_TRACE(row.m_szName);
        // 108 bytes are 24 for the pressure and temperature values with their times, and 3 * 28
        // for the three inserts.
        EXPECT_EQ(Reply(row.m_ucID, row.m_szBody, 102).size(), 108u);
        EXPECT_EQ(m_cSlots.Drain(2), row.m_szPipe);
    }
}

TEST_F(OperationTest, StartsAreRefusedUnlessTheUnitIsThereIdleAndTheCommandGoesIn)
{
    const CComOperTypes::SStartAnalysis start = SoundStartRecord();
    // The four requests that set an operation in the live record. Each is tried against each of
    // the cases below, sixteen rounds in all.
    const std::vector<std::pair<unsigned char, std::string>> starts = {
        {15, Start(3)},
        {10, Bytes(start) + Slot(3) + Byte(0)},
        {11, Bytes(start) + F32(2.0f) + Slot(3) + Byte(0)},
        {7, Slot(3)},
    };
    // Only the first case expects remote state 1, and that comes from the operation already in the
    // live record, not from the refused start.
    const struct {
        const char* m_szName;
        int m_iState;
        int m_iLive;
        bool m_fFullPipe;
        std::uint32_t m_uiRemote;
    } cases[] = {
        {"an operation runs", eAMPresent, 1101, false, 1},
        {"no unit", eAMAbsent, ciNone, false, 0},
        {"unit not yet known", eAMUnknown, ciNone, false, 0},
        {"the pipe is full", eAMPresent, ciNone, true, 0},
    };
    for (const auto& c : cases) {
        for (const auto& [id, body] : starts) {
            SCOPED_TRACE(std::string(c.m_szName) + " " + std::to_string(id));
            SetUnit(3, c.m_iState, "4");
            Live(3).m_eOperation = c.m_iLive;
            Live(3).m_usPoints = 7;
            Live(3).m_usRepeatPoints = 8;
            std::size_t filled = 0;
            if (c.m_fFullPipe) {
                const std::string filler(4096, 'f');
                ssize_t n;
                // Blocks of 4096 bytes go in until none fits, then single bytes fill what is left,
                // so that not even a command of one byte finds room. The loops end because a write
                // to the full pipe fails; with a blocking write end they would hang.
                while ((n = ::write(m_cSlots.Data()[3].m_iScreenPipeWrite, filler.data(), filler.size())) > 0)
                    filled += static_cast<std::size_t>(n);
                while (::write(m_cSlots.Data()[3].m_iScreenPipeWrite, "f", 1) == 1) ++filled;
            }
            // A refused start gets no answer. The PC learns of it only from the state report.
            EXPECT_TRUE(Silent(id, body));
            // Nothing but the filler may be in the pipe: a command goes in whole or not at all,
            // since a part of one would be read by the unit as keys.
            EXPECT_EQ(m_cSlots.Drain(3), std::string(filled, 'f'));
            EXPECT_EQ(Live(3).m_eOperation, c.m_iLive);
            // The counts of the last run are cleared only by a start that succeeds, so 7 and 8
            // must still stand here.
            EXPECT_EQ(Live(3).m_usPoints, 7);
            EXPECT_EQ(Live(3).m_usRepeatPoints, 8);
            // The report counts only up to the first slot without a unit and leaves zeros after
            // that. The unit is put back first, so that the word read is the state kept for the
            // slot and not the zero of an uncounted record.
            SetUnit(3, eAMPresent, "4");
            EXPECT_EQ(RemoteState(3), c.m_uiRemote);
        }
    }
}

TEST_F(OperationTest, CalibrationIsAnsweredAfterOneSecondWhenItsTimeStampChangesElseAfterTwo)
{
    // Each calibration watches a time stamp of its own in the status block, named here by a
    // pointer to member: the scale's for the pressure, the offset's for the temperature.
    const struct {
        const char* m_szName;
        unsigned char m_ucID;
        std::int32_t SCalibrationData::*m_pStamp;
        bool m_fChanges;
        std::size_t m_uiSeconds;
    } rows[] = {
        {"pressure, changed", 8, &SCalibrationData::m_lPressureScaleTime, true, 1},
        {"pressure, unchanged", 8, &SCalibrationData::m_lPressureScaleTime, false, 2},
        {"temperature, changed", 6, &SCalibrationData::m_lTemperatureOffsetTime, true, 1},
        {"temperature, unchanged", 6, &SCalibrationData::m_lTemperatureOffsetTime, false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        SAMStatus& status = Status(4);
        status.m_sCalibration.*row.m_pStamp = 1000;
        std::size_t seconds = 0;
        // The hook runs at each pause of the service and counts it as a second. In a row with a
        // change the first pause sets the stamp from 1000 to 2000 and the answer follows after 1;
        // otherwise the stamp stays 1000 and the answer follows after 2.
        NPlatform::Host::SetPauseHook([&] {
            // The slot's process applies the command within the first second.
            if (seconds++ == 0 && row.m_fChanges) status.m_sCalibration.*row.m_pStamp = 2000;
        });
        const std::string reply = Reply(row.m_ucID, F32(20.0f) + Slot(4), 102);
        // The hook holds references to variables of this round, so it is taken off before they go
        // out of scope.
        NPlatform::Host::SetPauseHook({});
        EXPECT_EQ(seconds, row.m_uiSeconds);
        // In the reply the pressure scale's time is at offset 12 and the temperature offset's at
        // 20. The new stamp there shows that the block was read after the wait, not before it.
        const std::size_t stamp = row.m_ucID == 8 ? 12 : 20;
        EXPECT_EQ(WordAt(reply, stamp), row.m_fChanges ? 2000u : 1000u);
        // Takes the command out of the pipe, so that the next row and the final check on an empty
        // pipe start from nothing.
        m_cSlots.Drain(4);
    }
    // A slot without a unit is answered at once, nothing written.
    SetUnit(4, eAMAbsent);
    std::size_t pauses = 0;
    NPlatform::Host::SetPauseHook([&] { ++pauses; });
    EXPECT_EQ(Reply(8, F32(20.0f) + Slot(4), 102).size(), 108u);
    NPlatform::Host::SetPauseHook({});
    EXPECT_EQ(pauses, 0u);
    EXPECT_EQ(m_cSlots.Drain(4), "");
}

TEST_F(OperationTest, LogIsCopiedOnlyForABoundSlotAndClearsTheUnitsMessages)
{
    // With no log bound there is nothing to copy, so the request gets no answer and the unit's
    // messages are not cleared either.
    m_pUI->Operation().SetLogMonitor(0, nullptr);
    EXPECT_TRUE(Silent(1, U16(0) + Slot(0)));
    EXPECT_EQ(m_cSlots.Drain(0), "");

    CScrLogMonitor& log = m_cSlots.Shared(1).m_cLogMonitor;
    for (std::uint16_t code : {7, 8}) {
        SScrLogRecord* record = log.GetNextLog(1);
        ASSERT_NE(record, nullptr);
        record->m_usCode = code;
        log.StoreNextLog();
    }
    const std::string copied = Reply(1, U16(1) + Slot(1), 101);
    ASSERT_EQ(copied.size(), 20u) << "the records from number 1 on";
    // The upper half of the first word holds the record's number, here the 1 that was asked for.
    EXPECT_EQ(WordAt(copied, 0) >> 16, 1u);
    // The clearing command goes into the pipe only with the copy made; slot 0 above got neither.
    EXPECT_EQ(m_cSlots.Drain(1), "\x96");
}

TEST_F(OperationTest, RunDataOfEachRecordAsCountedArrays)
{
    SSharedAnalysisInfo* records = m_cSlots.Shared(5).m_acAnalysisInfo;
    for (unsigned char id : {3, 4, 16, 17}) {
        SCOPED_TRACE(static_cast<int>(id));
        // Requests 3 and 4 answer with their id plus 100, 16 and 17 with plus 89, giving 103 to
        // 106. An empty run is five arrays, each only its count of 0: 20 bytes.
        EXPECT_EQ(Reply(id, id < 16 ? Slot(5) + Byte(0) : Slot(5), static_cast<unsigned char>(id + (id < 16 ? 100 : 89))),
                  std::string(20, '\0'));
    }
    records[0].AddDataPoint(0, 17.0f, 11.5f, 25.0f, 30);
    records[0].AddDataPoint(1, 17.5f, 11.25f, 25.5f, 60);
    records[0].m_afExcluded[1] = 1;
    // With this operation a point also counts as a repeated one. The new cycle 0 overwrites the
    // first point, 17.0 becoming 16.0, and goes into the repeat arrays as well, while the main
    // count stays 2.
    records[0].m_eOperation = 1105;
    records[0].AddDataPoint(0, 16.0f, 10.0f, 24.0f, 15);
    records[2].AddDataPoint(0, 18.0f, 12.0f, 26.0f, 45);
    // Five arrays, each behind its own count: three of floats, the seconds as words, and the
    // exclusion flags as single bytes. The flag set for cycle 1 is the last byte.
    EXPECT_EQ(Reply(16, Slot(5), 105), U32(2) + F32(16.0f) + F32(17.5f) + U32(2) + F32(10.0f) + F32(11.25f) + U32(2) +
                                           F32(24.0f) + F32(25.5f) + U32(2) + U32(15) + U32(60) + U32(2) +
                                           Byte(0) + Byte(1));
    EXPECT_EQ(Reply(17, Slot(5), 106), U32(1) + F32(16.0f) + U32(1) + F32(10.0f) + U32(1) + F32(24.0f) + U32(1) +
                                           U32(15) + U32(1) + Byte(0));
    // Request 4 reads record 2, while 16 and 17 read the points and the repeated points of record
    // 0.
    EXPECT_EQ(Reply(4, Slot(5), 104), U32(1) + F32(18.0f) + U32(1) + F32(12.0f) + U32(1) + F32(26.0f) + U32(1) +
                                          U32(45) + U32(1) + Byte(0));
    // Neither of the filled records may show up under request 3.
    EXPECT_EQ(Reply(3, Slot(5), 103), std::string(20, '\0'));
}

TEST_F(OperationTest, CurvesOfACycleAndOfCyclesBeyondTheRecord)
{
    SSharedAnalysisInfo& live = Live(0);
    live.m_cP1Trace.SetEquilibrationDataSize(2);
    // Three points go into a trace that keeps two, so the oldest, 17.0, is lost and the curve of
    // cycle 4 is 16.5 and 16.25.
    for (float p : {17.0f, 16.5f, 16.25f}) live.m_cP1Trace.AddEquilibrationPoint(4, p);
    // Each cycle gets a time of its own, 293 for cycle 0 up to 321 for cycle 4, so a time taken
    // from a neighbouring cycle would show.
    for (int cycle = 0; cycle <= 4; ++cycle) live.AddDataPoint(cycle, 17.0f, 11.0f, 25.0f, 300u + 7u * static_cast<unsigned>(cycle) - 7u);
    ASSERT_EQ(live.m_aulSeconds[4], 321u);
    // The reply repeats the cycle, then gives its time, the curve's number (1 for request 18, 2
    // for 19), the count of points and the points. A curve without points still has the four
    // words.
    EXPECT_EQ(Reply(18, U32(4) + Slot(0), 107), U32(4) + U32(321) + U32(1) + U32(2) + F32(16.5f) + F32(16.25f));
    EXPECT_EQ(Reply(19, U32(4) + Slot(0), 107), U32(4) + U32(321) + U32(2) + U32(0));
    // A cycle without its point yet has no time.
    live.m_cP1Trace.AddEquilibrationPoint(5, 15.0f);
    // Cycles 0 to 4 have points, cycle 5 has only a trace. The 999 planted in its seconds must not
    // be reported; a time counts only once its point is recorded.
    live.m_aulSeconds[5] = 999;
    EXPECT_EQ(Reply(18, U32(5) + Slot(0), 107), U32(5) + U32(0) + U32(1) + U32(1) + F32(15.0f));
    // One cycle far beyond the record and one that is -1 when taken as signed. Both are answered
    // as an empty curve that repeats the number asked for.
    for (std::uint32_t cycle : {999u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(cycle);
        EXPECT_EQ(Reply(18, U32(cycle) + Slot(0), 107), U32(cycle) + U32(0) + U32(1) + U32(0));
    }
}

TEST_F(OperationTest, SlotsBeyondTheSixAndBodiesOfTheWrongSizeAreDropped)
{
    const CComOperTypes::SStartAnalysis start = SoundStartRecord();
    // The slot is a single byte, so the values lie just outside the range on both sides and at
    // both ends of a signed byte. A check against the upper bound alone would let the negative
    // ones through.
    for (int slot : {-1, 6, 127, -128}) {
        SCOPED_TRACE(slot);
        const std::vector<std::pair<unsigned char, std::string>> requests = {
            {1, U16(0) + Slot(slot)},  {2, Slot(slot)}, {3, Slot(slot) + Byte(0)}, {4, Slot(slot)},
            {6, F32(20.0f) + Slot(slot)}, {7, Slot(slot)}, {8, F32(20.0f) + Slot(slot)}, {9, Slot(slot)},
            {12, Slot(slot)}, {13, Slot(slot)}, {15, Bytes(start) + Slot(slot)}, {16, Slot(slot)},
            {17, Slot(slot)}, {18, U32(0) + Slot(slot)}, {19, U32(0) + Slot(slot)},
        };
        for (const auto& [id, body] : requests) EXPECT_TRUE(Silent(id, body)) << static_cast<int>(id);
    }
    // Bodies too short, too long or for no request at all. The 5000 zero bytes begin with a valid
    // slot 0, so only their length can be the reason to drop them.
    const std::vector<std::pair<unsigned char, std::string>> sizes = {
        {15, Bytes(start)},                               // no slot
        {11, Bytes(start) + F32(1.0f) + Slot(0)},         // no insert
        {11, Bytes(start) + F32(1.0f) + Slot(0) + Byte(0) + Byte(0)},  // one byte beyond
        {18, U32(0)},
        {2, ""},
        {2, std::string(5000, '\0')},
        {0, "x"},
        {20, Slot(0)},
        {99, ""},
    };
    for (const auto& [id, body] : sizes) {
        SCOPED_TRACE(std::to_string(id) + "/" + std::to_string(body.size()));
        EXPECT_TRUE(Silent(id, body));
    }
    // All six pipes are looked at, because a dropped request must not reach some other slot's unit
    // either.
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(m_cSlots.Drain(slot), "") << slot;
    // The byte after the slot of the run-data requests is not needed.
    EXPECT_EQ(Reply(3, Slot(0), 103).size(), 20u);
}

// A record the unit accepts. Nearly every field has a value of its own, so exchanged fields or
// inserts show. Both offsets are whole numbers a float holds exactly, so turning them into
// integers loses nothing.
CComOperTypes::SCalibration SoundCalibration()
{
    CComOperTypes::SCalibration c{};
    c.m_flPressureOffset = 636000.0f;
    c.m_ulPressureOffsetTime = 1600000000;
    c.m_flPressureScale = 2.5e-6f;
    c.m_ulPressureScaleTime = 1600000001;
    c.m_flTemperatureOffset = -1427000.0f;
    c.m_ulTemperatureOffsetTime = 1600000002;
    for (int k = 0; k < 3; ++k) {
        c.m_asInserts[k].m_flCellVolume = 10.5f - static_cast<float>(k);
        c.m_asInserts[k].m_ulCellVolumeTime = 1600000010u + static_cast<std::uint32_t>(k);
        c.m_asInserts[k].m_flExpansionVolume = 5.25f;
        c.m_asInserts[k].m_ulExpansionVolumeTime = 1600000020u + static_cast<std::uint32_t>(k);
        c.m_asInserts[k].m_flStandardVolume = 2.0f + static_cast<float>(k);
    }
    return c;
}

// A record with volumes the unit refuses still goes to the unit, which tells the PC so in its
// log; the status block keeps what the unit holds.
TEST_F(OperationTest, CalibrationWriteReachesTheUnitAndTheBlockHoldsOnlyWhatItCanKeep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three outcomes: an offset that cannot become a 32-bit integer stops the write altogether, a
    // volume of zero or infinity is sent but not kept, and a sound record is both sent and kept.
    const struct {
        const char* m_szName;
        std::function<void(CComOperTypes::SCalibration&)> m_fnChange;
        int m_iState;
        bool m_fSent;
        bool m_fHeld;
    } rows[] = {
        {"sound", [](CComOperTypes::SCalibration&) {}, eAMPresent, true, true},
        {"pressure offset not a number", [&](CComOperTypes::SCalibration& c) { c.m_flPressureOffset = nan; }, eAMPresent, false, false},
        {"temperature offset beyond 32 bits", [](CComOperTypes::SCalibration& c) { c.m_flTemperatureOffset = 3e9f; }, eAMPresent, false, false},
        {"cell volume 0", [](CComOperTypes::SCalibration& c) { c.m_asInserts[1].m_flCellVolume = 0.0f; }, eAMPresent, true, false},
        {"standard volume 0", [](CComOperTypes::SCalibration& c) { c.m_asInserts[2].m_flStandardVolume = 0.0f; }, eAMPresent, true, false},
        {"expansion volume infinite", [](CComOperTypes::SCalibration& c) {
             c.m_asInserts[0].m_flExpansionVolume = std::numeric_limits<float>::infinity(); }, eAMPresent, true, false},
        {"no unit", [](CComOperTypes::SCalibration&) {}, eAMAbsent, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_szName);
        SetUnit(0, row.m_iState, "1");
        // Cleared for each row, so that any byte differing from an empty block below means the
        // service wrote into it.
        Status(0).m_sCalibration = SCalibrationData{};
        CComOperTypes::SCalibration calibration = SoundCalibration();
        row.m_fnChange(calibration);
        EXPECT_TRUE(Silent(5, Bytes(calibration) + Slot(0)));
        const std::string pipe = m_cSlots.Drain(0);
        const SCalibrationData& held = Status(0).m_sCalibration;
        EXPECT_EQ(Bytes(held) == Bytes(SCalibrationData{}), !row.m_fHeld);
        if (!row.m_fSent) {
            EXPECT_EQ(pipe, "");
            continue;
        }
        EXPECT_EQ(pipe.size(), 1 + sizeof(SCalibrationData));
        // The sizes are checked without ending the test, so the other rows still run. This line
        // keeps the copy below from reading past a short pipe content.
        if (pipe.size() != 1 + sizeof(SCalibrationData)) continue;
        EXPECT_EQ(pipe[0], '\x94');
        SCalibrationData sent;
        std::memcpy(&sent, pipe.data() + 1, sizeof sent);
        if (row.m_fHeld) {
            EXPECT_EQ(Bytes(held), Bytes(sent));
        }
        EXPECT_EQ(sent.m_lPressureOffset, 636000);
        EXPECT_EQ(sent.m_lTemperatureOffset, -1427000);
        EXPECT_EQ(sent.m_lPressureScaleTime, 1600000001);
        // The standard volumes travel as float bits inside the integer words of m_alFurther. They
        // are copied out as bytes; a conversion would give the numbers of the bit patterns.
        float standards[3];
        std::memcpy(standards, sent.m_alFurther, sizeof standards);
        for (int k = 0; k < 3; ++k) {
            // Also holds for the rows with a refused volume: the 0 or the infinity goes to the
            // unit unchanged.
            EXPECT_EQ(sent.m_aflCellVolume[k], calibration.m_asInserts[k].m_flCellVolume) << k;
            EXPECT_EQ(sent.m_aflExpansionVolume[k], calibration.m_asInserts[k].m_flExpansionVolume) << k;
            EXPECT_EQ(standards[k], calibration.m_asInserts[k].m_flStandardVolume) << k;
        }
    }
}

TEST_F(OperationTest, CalibrationReadCarriesTheStandardVolumesInUse)
{
    SCalibrationData& unit = Status(1).m_sCalibration;
    unit.m_lPressureOffset = -5;
    unit.m_lTemperatureOffset = 1427000;
    unit.m_flPressureScale = 2.5e-6f;
    unit.m_aflCellVolume[1] = 9.5f;
    unit.m_alExpansionVolumeTime[2] = 77;
    const float standards[3] = {1.5f, 2.5f, 3.5f};
    // The standard volumes in use come from the slot's shared memory, not from the status block
    // that supplies the other values.
    std::memcpy(m_cSlots.Shared(1).m_aflStandardVolumes, standards, sizeof standards);
    const std::string reply = Reply(2, Slot(1), 102);
    ASSERT_EQ(reply.size(), 108u);
    // The block keeps the offsets as integers, the reply gives them as floats: -5 becomes -5.0.
    EXPECT_EQ(FloatAt(reply, 0), -5.0f);
    EXPECT_EQ(FloatAt(reply, 8), 2.5e-6f);
    EXPECT_EQ(FloatAt(reply, 16), 1427000.0f);
    EXPECT_EQ(FloatAt(reply, 24 + 28), 9.5f);
    // An insert takes 28 bytes: cell volume, its time, expansion volume, its time, standard volume
    // and 8 more. The expansion time of insert 2 is thus at 24 + 2 * 28 + 12 = 92.
    EXPECT_EQ(WordAt(reply, 24 + 56 + 12), 77u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(FloatAt(reply, 24 + 28 * static_cast<std::size_t>(k) + 16), standards[k]) << k;
        // The last 8 bytes of each insert are zero. For insert 2 these are bytes 100 to 107, the
        // end of the reply.
        EXPECT_EQ(reply.substr(24 + 28 * static_cast<std::size_t>(k) + 20, 8), std::string(8, '\0')) << k;
    }
}

// The chain process writes the same block from the unit's replies, under the block's lock.
TEST_F(OperationTest, CalibrationWriteWaitsForTheBlocksLock)
{
    struct SShared {
        int m_iHeld;
        int m_iWrittenWhileHeld;
        int m_iSeenWaiting;
    };
    // A shared mapping made before the fork, because ordinary variables would be copied and the
    // parent would never see what the child notes in them.
    void* memory = ::mmap(nullptr, sizeof(SShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    SShared* shared = new (memory) SShared{0, 0, 0};
    SAMStatus& status = Status(0);
    status.m_sCalibration = SCalibrationData{};
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        status.m_cSemaphore.Obtain();
        // Set only after the lock is obtained. The parent waits for it before it sends the
        // request, so the service is sure to meet a held lock.
        __atomic_store_n(&shared->m_iHeld, 1, __ATOMIC_SEQ_CST);
        // Held until the service waits for the lock; the bound only keeps a service that never
        // takes it from hanging the test (its write has long been done by then).
        const int lock = status.m_cSemaphore.Id();
        // GETNCNT is the number of processes waiting for the semaphore to rise. The loop looks
        // every millisecond, for about 10 seconds at most.
        for (int ms = 0; ms < 10000 && ::semctl(lock, 0, GETNCNT) <= 0; ++ms) ::usleep(1000);
        shared->m_iSeenWaiting = ::semctl(lock, 0, GETNCNT) > 0;
        // Looked at while the lock is still held: the block was cleared before the fork, so an
        // offset other than 0 would mean a write that did not wait.
        shared->m_iWrittenWhileHeld = status.m_sCalibration.m_lPressureOffset != 0;
        status.m_cSemaphore.Release();
        ::_exit(0);
    }
    while (__atomic_load_n(&shared->m_iHeld, __ATOMIC_SEQ_CST) == 0) ::usleep(1000);
    EXPECT_TRUE(Silent(5, Bytes(SoundCalibration()) + Slot(0)));
    EXPECT_EQ(status.m_sCalibration.m_lPressureOffset, 636000) << "written after the release";
    int exitStatus = 0;
    // The child's findings are read only after it has ended, when both are final.
    ASSERT_EQ(::waitpid(holder, &exitStatus, 0), holder);
    EXPECT_EQ(shared->m_iWrittenWhileHeld, 0);
    EXPECT_EQ(shared->m_iSeenWaiting, 1) << "the write waited for the lock";
    ::munmap(memory, sizeof(SShared));
}

}  // namespace
