// Power losses at random moments of the runs, in virtual time: the slot's process (the engine
// with its chain server) is killed, the unit loses its power with its gas kept, and a new slot
// process on the same files and unit closes what the run left, once. The units stay in the test
// process; each slot process is forked and builds its slot on the sandbox's line.
#include "analyzer_unit_fixture.h"

#include "analysis/analysis_info.h"
#include "foundation/filesystem.h"
#include "platform/host/sandbox.h"
#include "support/lockstep_slot.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* cszSerial = "1234";

// A forked slot process and its two pipes to the test: the process asks and waits for the
// answer, or tells; the test reads its lines.
// A slot process ends without its destructors (killed, or by _exit): the semaphores it made
// and last used would outlive the test. Others' semaphores were last used by others, or made
// before it: a pid used again after a wrap-around must not take another test's semaphore.
void RemoveSemaphoresLastUsedBy(pid_t pid, time_t bornS)
{
    using NPlatform::Host::ESysVTable;
    for (const NPlatform::Host::SSysVObject& set : NPlatform::Host::SysVObjects(ESysVTable::eSemaphores)) {
        if (set.m_llCreatedS >= bornS && set.m_iLastOperation == pid)
            NPlatform::Host::RemoveSysVObject(ESysVTable::eSemaphores, set.m_iId);
    }
}

// Where a hung process waits: its threads' stacks, by the debugger where there is one.
void PrintStacks(pid_t pid)
{
    std::fflush(nullptr);
    const pid_t debugger = ::fork();
    if (debugger == 0) {
        const std::string target = std::to_string(pid);
        ::execlp("timeout", "timeout", "60", "gdb", "-batch", "-p", target.c_str(), "-ex", "thread apply all bt",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (debugger > 0) ::waitpid(debugger, nullptr, 0);
}

class CSlotProcess {
public:
    explicit CSlotProcess(const std::function<void(CSlotProcess&)>& body)
    {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return;
        std::fflush(nullptr);
        m_tBornS = std::time(nullptr);
        m_iPid = ForkWhileUnitsStill();
        if (m_iPid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            m_iWrite = up[1];
            m_iRead = down[0];
            body(*this);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_iRead = up[0];
        m_iWrite = down[1];
    }
    ~CSlotProcess()
    {
        Kill();
        ::close(m_iRead);
        ::close(m_iWrite);
    }
    CSlotProcess(const CSlotProcess&) = delete;
    CSlotProcess& operator=(const CSlotProcess&) = delete;

    bool IsRunning() const { return m_iPid > 0; }

    // In the slot process.
    void Tell(const std::string& line) const
    {
        const std::string bytes = line + "\n";
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_iWrite, bytes.data() + done, bytes.size() - done);
            if (n <= 0) ::_exit(5);
            done += static_cast<std::size_t>(n);
        }
    }
    void Ask(const std::string& line) const
    {
        Tell(line);
        char answer = 0;
        if (::read(m_iRead, &answer, 1) != 1) ::_exit(5);
    }

    // In the test: the next line, none once the process closed its end.
    std::optional<std::string> Next()
    {
        for (;;) {
            const std::size_t end = m_szBuffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_szBuffer.substr(0, end);
                m_szBuffer.erase(0, end + 1);
                return line;
            }
            // Only a hung slot process meets this limit (a whole run under load takes a minute):
            // it fails the test with the process's stacks, before the test's own time is up.
            pollfd fd{m_iRead, POLLIN, 0};
            if (::poll(&fd, 1, 240000) <= 0) {
                ADD_FAILURE() << "the slot process " << m_iPid << " said nothing for 240 s";
                PrintStacks(m_iPid);
                Kill();
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t n = ::read(m_iRead, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            m_szBuffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Answer() const
    {
        [[maybe_unused]] const ssize_t n = ::write(m_iWrite, "+", 1);
    }
    void Kill()
    {
        if (m_iPid <= 0) return;
        ::kill(m_iPid, SIGKILL);
        ::waitpid(m_iPid, nullptr, 0);
        RemoveSemaphoresLastUsedBy(m_iPid, m_tBornS);
        m_iPid = -1;
    }
    // The exit status once it ended by itself; -1 otherwise.
    int Wait()
    {
        if (m_iPid <= 0) return -1;
        int status = 0;
        ::waitpid(m_iPid, &status, 0);
        RemoveSemaphoresLastUsedBy(m_iPid, m_tBornS);
        m_iPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_iPid = -1;
    time_t m_tBornS = 0;
    int m_iRead = -1;
    int m_iWrite = -1;
    std::string m_szBuffer;
};

enum class ERun { eAnalysis, eMethodBFirstRun, eCalibration, eZeroVolume, eZeroPressure };

struct SRun {
    const char* m_szName;
    ERun m_eRun;
    int m_iPurges;
    int m_iCycles;
    double m_dSample;  // in the cell at the start, on insert m_iInsert
    int m_iInsert;
    int m_iKills;
};

// The unit's calibration as the controller keeps it: the setup file's volumes and the
// calibration file's volumes and pressure offset.
struct SCalibrationState {
    double m_adSetup[6];
    double m_adFiled[6];
    std::int32_t m_lOffset;

    bool SameVolumes(const SCalibrationState& other) const
    {
        for (int i = 0; i < 6; ++i)
            if (!(std::fabs(m_adSetup[i] - other.m_adSetup[i]) <= 1e-6) ||
                !(std::fabs(m_adFiled[i] - other.m_adFiled[i]) <= 1e-6))
                return false;
        return true;
    }
    bool IsSound() const
    {
        for (int i = 0; i < 6; ++i)
            if (!std::isfinite(m_adSetup[i]) || !(m_adSetup[i] > 0) || !std::isfinite(m_adFiled[i]) ||
                !(m_adFiled[i] > 0))
                return false;
        return true;
    }
};

std::ostream& operator<<(std::ostream& out, const SCalibrationState& s)
{
    out << std::setprecision(9) << "setup";
    for (double v : s.m_adSetup) out << ' ' << v;
    out << ", filed";
    for (double v : s.m_adFiled) out << ' ' << v;
    return out << ", offset " << s.m_lOffset;
}

// What the newest data file holds.
struct SNewestFile {
    std::string m_szPath;
    int m_iOperation = NOperation::eNone;
    int m_iCycles = 0;
    bool m_fStandardRun = false;
};

// What a slot process reported after its start.
struct SStartReport {
    int m_iExit = -1;
    int m_iErrors = 0;
    std::vector<std::string> m_aszErrors;
    int m_iPowerFails = 0;
    int m_iOperation = 0;
};

// Tells the test each zero the unit link files, after the pause in which it came.
void ReportOffsets(CLockstepSlot& slot, const CSlotProcess& link, std::int32_t& last)
{
    slot.WhenTrue([&slot, &last] { return slot.GetPressureOffset() != last; },
                  [&slot, &link, &last] {
                      last = slot.GetPressureOffset();
                      link.Tell("offset " + std::to_string(last));
                      ReportOffsets(slot, link, last);
                  });
}

class PowerLossTest : public AnalyzerUnitTest {
protected:
    NPlatform::Host::CVirtualTime m_time;
    std::unique_ptr<CSimulatedChain> m_pSim;
    std::unique_ptr<CSharedRecords<SSharedAnalysisInfo>> m_pRecords;

    void TearDown() override
    {
        m_pSim.reset();
        AnalyzerUnitTest::TearDown();
    }

    // A unit as it comes from the factory, new to a controller without files.
    void FreshUnit(const SRun& run)
    {
        m_pSim.reset();
        RemoveTree(m_sandbox.Real("/var"));
        RemoveTree(m_sandbox.Real("/sim8537"));
        // Its stored zero is off the transducer's, so that a zeroing shows.
        m_pSim = std::make_unique<CSimulatedChain>(std::vector<SSimUnitConfig>{SimUnitConfig(10, cszSerial)});
        ASSERT_TRUE(m_pSim->IsRunning()) << m_pSim->Error();
        m_pSim->SetSample(0, run.m_dSample, run.m_iInsert);
    }

    // The blocks a power loss wipes, made afresh before each slot process.
    void NewBlocks() { m_pRecords = std::make_unique<CSharedRecords<SSharedAnalysisInfo>>(3); }

    SCalibrationState State()
    {
        SCalibrationState state{};
        const SCalibrationDataSetup setup = LoadedSetup(cszSerial).m_sCalibrationData;
        const SCalibrationData filed = CalibrationFile(cszSerial).m_sCalibration;
        for (unsigned i = 0; i < 3; ++i) {
            state.m_adSetup[i] = setup.m_aCellVolumes[i].m_tValue;
            state.m_adSetup[3 + i] = setup.m_aExpansionVolumes[i].m_tValue;
            state.m_adFiled[i] = filed.m_aflCellVolume[i];
            state.m_adFiled[3 + i] = filed.m_aflExpansionVolume[i];
        }
        state.m_lOffset = filed.m_lPressureOffset;
        return state;
    }

    SNewestFile NewestFile() const
    {
        SNewestFile newest;
        const CDataDirectory directory(CAnalyzer::s_szModel, cszSerial);
        newest.m_szPath = directory.RecentFilePath(0);
        if (newest.m_szPath.empty()) return newest;
        newest.m_fStandardRun = newest.m_szPath == directory.SlopeCalibrationFilePath();
        const CCollectedData::EAnalysisType type =
            newest.m_szPath == directory.OffsetCalibrationFilePath() ? CCollectedData::eOffsetCalibration
            : newest.m_fStandardRun                                 ? CCollectedData::eSlopeCalibration
                                                                    : CCollectedData::eAnalysis;
        CCollectedData data(CAnalyzer::s_szModel, cszSerial, 10, type);
        data.LoadDataFile(newest.m_szPath);
        newest.m_iOperation = data.Operation();
        newest.m_iCycles = data.Cycles();
        return newest;
    }

    std::pair<double, double> Gauges()
    {
        std::pair<double, double> gauges;
        m_pSim->WithUnit(0, [&](CSimUnit& unit) { gauges = {unit.Gas().GaugeA(), unit.Gas().GaugeB()}; });
        return gauges;
    }

    // The unit's own copy, which each start gives the calibration file's.
    void ExpectUnitHoldsTheFiledCalibration()
    {
        const SSimCalibration memory = m_pSim->Memory(0).m_sCalibration;
        const SCalibrationData filed = CalibrationFile(cszSerial).m_sCalibration;
        for (int i = 0; i < 3; ++i) {
            // A single insert's volumes reach the unit with 5 significant digits.
            EXPECT_NEAR(memory.m_aflCellVolume[i], filed.m_aflCellVolume[i], filed.m_aflCellVolume[i] * 1e-4)
                << "insert " << i;
            EXPECT_NEAR(memory.m_aflExpansionVolume[i], filed.m_aflExpansionVolume[i],
                        filed.m_aflExpansionVolume[i] * 1e-4)
                << "insert " << i;
        }
        EXPECT_EQ(memory.m_lPressureOffset, filed.m_lPressureOffset);
    }

    // The slot's start in a process of its own, as after switching on: attachment and release.
    SStartReport Start()
    {
        NewBlocks();
        CSlotProcess process([this](CSlotProcess& link) {
            CLockstepSlot slot(SUnitsElsewhere{});
            if (!slot.IsReady()) ::_exit(3);
            CControllerConsole console(&slot.Console());
            CCodeLog log;
            CMessageQueue::Instance().Clear();
            CAnalyzer analyzer(&slot, &(*m_pRecords)[0], &(*m_pRecords)[1], &(*m_pRecords)[2], &log);
            if (!analyzer.LoadCalibrationData(&console)) ::_exit(4);
            analyzer.LoadDataSetsFromDisk();
            analyzer.ReleasePressure(&console, 30.0, true);
            link.Tell("errors " + std::to_string(Queued(CMessageQueue::eQueueErrors)));
            for (const std::string& message : QueuedMessages()) link.Tell("message " + message);
            link.Tell("powerfails " + std::to_string(log.Count(eLogPowerFail)));
            link.Tell("operation " + std::to_string(analyzer.GetOperation()));
        });
        SStartReport report;
        while (const std::optional<std::string> line = process.Next()) {
            const std::size_t blank = line->find(' ');
            const std::string key = line->substr(0, blank);
            const std::string value = blank == std::string::npos ? "" : line->substr(blank + 1);
            if (key == "errors") report.m_iErrors = std::stoi(value);
            if (key == "message") report.m_aszErrors.push_back(value);
            if (key == "powerfails") report.m_iPowerFails = std::stoi(value);
            if (key == "operation") report.m_iOperation = std::stoi(value);
        }
        report.m_iExit = process.Wait();
        return report;
    }

    struct SRunResult {
        bool m_fKilled = false;
        std::optional<SCalibrationState> m_sBefore;
        std::optional<SCalibrationState> m_sAfterEmptyRun;  // a calibration's, at its sample change
        std::uint64_t m_ulRunUs = 0;                          // virtual, from the run's start
        std::set<std::int32_t> m_alOffsets;                   // every zero the run filed
    };

    // One run from a fresh unit, killed after that much virtual time when given. A calibration's
    // standard run may be held at fewer cycles than its empty-chamber run: it then ends with the
    // volumes of a cancel after that many.
    SRunResult Run(const SRun& run, std::optional<std::uint64_t> killAfterUs, int standardCycles = 0)
    {
        SRunResult result;
        FreshUnit(run);
        if (HasFatalFailure()) return result;
        NewBlocks();
        CSlotProcess process([&](CSlotProcess& link) { RunSlot(link, run, killAfterUs, standardCycles); });
        std::uint64_t startUs = 0;
        while (const std::optional<std::string> line = process.Next()) {
            if (*line == "ready") {
                result.m_sBefore = State();
                startUs = NPlatform::MonotonicUs();
                process.Answer();
            } else if (line->rfind("sample ", 0) == 0) {
                result.m_sAfterEmptyRun = State();
                std::istringstream in(line->substr(7));
                double cm3 = 0.0;
                int insert = 0;
                in >> cm3 >> insert;
                m_pSim->SetSample(0, cm3, insert);
                process.Answer();
            } else if (line->rfind("offset ", 0) == 0) {
                result.m_alOffsets.insert(std::stoi(line->substr(7)));
            } else if (*line == "stop") {
                process.Kill();
                result.m_fKilled = true;
                break;
            }
        }
        result.m_ulRunUs = NPlatform::MonotonicUs() - startUs;
        if (!result.m_fKilled) {
            EXPECT_EQ(process.Wait(), 0) << "the run's slot process";
        }
        EXPECT_TRUE(result.m_sBefore.has_value());
        return result;
    }

    // In the slot process: the start, the run's setup saved, then the run.
    void RunSlot(const CSlotProcess& link, const SRun& run, std::optional<std::uint64_t> killAfterUs,
                 int standardCycles)
    {
        CLockstepSlot slot(SUnitsElsewhere{[&link](double cm3, int insert) {
            std::ostringstream request;
            request << std::setprecision(17) << "sample " << cm3 << ' ' << insert;
            link.Ask(request.str());
        }});
        if (!slot.IsReady()) ::_exit(3);
        CControllerConsole console(&slot.Console());
        CCodeLog log;
        CAnalyzer analyzer(&slot, &(*m_pRecords)[0], &(*m_pRecords)[1], &(*m_pRecords)[2], &log);
        if (!analyzer.LoadCalibrationData(&console)) ::_exit(4);
        analyzer.LoadDataSetsFromDisk();
        analyzer.ReleasePressure(&console, 30.0, true);

        SAnalysisParametersSetup& setup = Settings().m_sAnalysisParameters;
        setup.m_iPurgeCount.m_tValue = run.m_iPurges;
        setup.m_iCycleCount.m_tValue = run.m_iCycles;
        SAnalysisParameters parameters = analyzer.GetAnalysisParameters();
        parameters.m_iInsert = static_cast<unsigned char>(run.m_iInsert);
        if (run.m_eRun == ERun::eMethodBFirstRun) {
            setup.m_tAnalysisMethod.m_tValue = static_cast<NNamedValues::EValue>(4202);
            parameters.m_eMethod.m_tValue = static_cast<NNamedValues::EValue>(4202);
        }
        if (run.m_eRun == ERun::eCalibration) parameters.m_dStandardVolume.m_tValue = 2.0;
        analyzer.SetAnalysisParameters(parameters);
        Settings().Save(CAnalyzer::s_szModel, cszSerial, 0);

        if (run.m_eRun == ERun::eMethodBFirstRun) slot.KeyOnScreen("Cut sample.", eKeyEscape);
        if (run.m_eRun == ERun::eCalibration) {
            slot.OnScreen("Insert Cal Std.", [&] {
                if (standardCycles > 0) setup.m_iCycleCount.m_tValue = standardCycles;
                slot.SetSample(2.0, run.m_iInsert);
            });
            slot.KeyOnScreen("[ENTER] to start.", eKeyEnter);
        }
        link.Ask("ready");
        std::int32_t offset = slot.GetPressureOffset();
        ReportOffsets(slot, link, offset);
        if (killAfterUs) {
            const std::uint64_t atUs = NPlatform::MonotonicUs() + *killAfterUs;
            slot.WhenTrue([atUs] { return NPlatform::MonotonicUs() >= atUs; },
                          [&link] {
                              link.Tell("stop");
                              for (;;) ::pause();
                          });
        }
        switch (run.m_eRun) {
        case ERun::eAnalysis:
        case ERun::eMethodBFirstRun:
            analyzer.Analyze(&console);
            break;
        case ERun::eCalibration:
            analyzer.Calibrate(&console);
            break;
        case ERun::eZeroVolume:
            analyzer.ZeroVolume(&console);
            break;
        case ERun::eZeroPressure:
            analyzer.ZeroPressure(&console);
            break;
        }
    }
};

std::string Progress(int cycles, int total)
{
    std::ostringstream out;
    out << std::setw(3) << cycles << '/' << total << " completed";
    return out.str();
}

TEST_F(PowerLossTest, ARunCutAtAnyMomentIsClosedOnceAtTheNextStart)
{
    const char* const fixedSeed = std::getenv("QUORVEL_POWER_LOSS_SEED");
    const unsigned seed = fixedSeed ? static_cast<unsigned>(std::strtoul(fixedSeed, nullptr, 10))
                                    : std::random_device{}();
    std::printf("power-loss seed %u (QUORVEL_POWER_LOSS_SEED repeats it)\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    const SRun runs[] = {
        // The analysis purges once, with its conditioning cycle; the others are kept short.
        {"five-cycle analysis", ERun::eAnalysis, 1, 5, 5.0, 0, 3},
        {"first run of a method-B analysis", ERun::eMethodBFirstRun, 0, 3, 5.0, 0, 3},
        {"calibration of insert 1", ERun::eCalibration, 0, 2, 0.0, 1, 4},
        {"zero-volume run", ERun::eZeroVolume, 0, 2, 0.0, 0, 3},
        {"zero-pressure run", ERun::eZeroPressure, 0, 5, 0.0, 0, 3},
    };
    for (const SRun& run : runs) {
        SCOPED_TRACE(run.m_szName);
        const auto realStart = std::chrono::steady_clock::now();
        // The run uncut, for its length and its end.
        const SRunResult whole = Run(run, std::nullopt);
        ASSERT_FALSE(HasFailure());
        const SCalibrationState completed = State();
        EXPECT_TRUE(NewestFile().m_szPath.empty() || NewestFile().m_iOperation == NOperation::eNone);
        // A calibration's standard run cancelled after k cycles, by the k.
        std::map<int, SCalibrationState> cancelled;

        for (int kill = 0; kill < run.m_iKills; ++kill) {
            const std::uint64_t atUs = std::uniform_int_distribution<std::uint64_t>(0, whole.m_ulRunUs - 1)(random);
            SCOPED_TRACE("cut " + std::to_string(atUs / 1000) + " ms into the run");
            const SRunResult cut = Run(run, atUs);
            ASSERT_TRUE(cut.m_fKilled);
            const SNewestFile before = NewestFile();
            SCOPED_TRACE("the newest file at " + std::to_string(before.m_iOperation) + " with " +
                         std::to_string(before.m_iCycles) + " cycles");
            m_pSim->WithUnit(0, [](CSimUnit& unit) { unit.Reset(ESimMode::eApplication); });

            const SStartReport first = Start();
            ASSERT_EQ(first.m_iExit, 0);
            const bool open = !before.m_szPath.empty() && before.m_iOperation != NOperation::eNone;
            if (open) {
                EXPECT_EQ(first.m_iErrors, 1);
                ASSERT_FALSE(first.m_aszErrors.empty());
                EXPECT_EQ(first.m_aszErrors[0], "SYS_ERR: Power Fail|" + Progress(before.m_iCycles, run.m_iCycles));
                EXPECT_EQ(first.m_iPowerFails, 1);
            } else {
                EXPECT_EQ(first.m_iErrors, 0);
                EXPECT_EQ(first.m_iPowerFails, 0);
            }
            EXPECT_EQ(first.m_iOperation, NOperation::eNone);
            EXPECT_EQ((*m_pRecords)[0].m_eOperation, NOperation::eNone);
            const SNewestFile after = NewestFile();
            EXPECT_EQ(after.m_szPath, before.m_szPath);
            EXPECT_EQ(after.m_iOperation, NOperation::eNone);
            EXPECT_EQ(after.m_iCycles, before.m_iCycles);
            const std::pair<double, double> gauges = Gauges();
            EXPECT_NEAR(gauges.first, 0.0, 0.05) << "vented";
            EXPECT_NEAR(gauges.second, 0.0, 0.05);

            const SCalibrationState state = State();
            EXPECT_TRUE(state.IsSound()) << state;
            ExpectUnitHoldsTheFiledCalibration();

            const SStartReport second = Start();
            EXPECT_EQ(second.m_iExit, 0);
            EXPECT_EQ(second.m_iErrors, 0) << "a second start is silent";
            EXPECT_EQ(second.m_iPowerFails, 0);
            const SNewestFile again = NewestFile();
            EXPECT_EQ(again.m_iOperation, NOperation::eNone);
            EXPECT_EQ(again.m_iCycles, before.m_iCycles);
            EXPECT_TRUE(State().SameVolumes(state));
            EXPECT_EQ(State().m_lOffset, state.m_lOffset);
            EXPECT_NEAR(Gauges().first, 0.0, 0.05);

            // The volumes and offset of the run's start, of its end, or of a cancel after the
            // cycles the file kept.
            std::vector<SCalibrationState> allowed = {*cut.m_sBefore, completed};
            if (whole.m_sAfterEmptyRun) allowed.push_back(*whole.m_sAfterEmptyRun);
            if (open && before.m_fStandardRun && before.m_iCycles >= run.m_iCycles) {
                allowed = {completed};
            } else if (open && before.m_fStandardRun && before.m_iCycles > 0) {
                if (!cancelled.count(before.m_iCycles)) {
                    Run(run, std::nullopt, before.m_iCycles);
                    cancelled[before.m_iCycles] = State();
                }
                allowed = {cancelled[before.m_iCycles]};
            }
            bool matched = false;
            for (const SCalibrationState& s : allowed) matched = matched || state.SameVolumes(s);
            EXPECT_TRUE(matched) << state << "\nbefore the run: " << *cut.m_sBefore << "\ncompleted: " << completed;
            // The zero of the run's start or the last one it took.
            std::set<std::int32_t> offsets = whole.m_alOffsets;
            offsets.insert(cut.m_sBefore->m_lOffset);
            EXPECT_EQ(offsets.count(state.m_lOffset), 1u) << state.m_lOffset;
            if (HasFailure()) return;
        }
        std::printf("%s: %.0f virtual s uncut, %d cuts, %.1f real s\n", run.m_szName,
                    static_cast<double>(whole.m_ulRunUs) / 1e6, run.m_iKills,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count());
    }
}

}  // namespace
