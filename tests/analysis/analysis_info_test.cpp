/*
 * Runs SSharedAnalysisInfo on records placed in an anonymous shared mapping, so the tests meet the
 * same zero-filled, process-shared memory that a real slot uses. CSharedRecords owns the mapping
 * and the records' lifetime, and AnalysisInfoTest gives each test one fresh record through m_info.
 * Points, copied data sets and trace values go in through the record's own methods and are checked
 * through its counts and raw arrays. The last tests need the shared mapping itself: a forked child
 * reads while the parent writes, and the resident pages show how much of a record its construction
 * touches.
 */
#include "analysis/analysis_info.h"
#include "analysis/collected_data.h"
#include "analysis_fixture.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Records in zero-filled shared memory, as the slot block holds them; unmapped afterwards.
class CSharedRecords {
public:
    // MAP_SHARED is what lets a forked child see the parent's later writes; a private mapping
    // would split at the first write.
    explicit CSharedRecords(int n = 1) : m_uiSize(n * sizeof(SSharedAnalysisInfo)), m_iCount(n)
    {
        m_pMemory = ::mmap(nullptr, m_uiSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                           -1, 0);
        if (m_pMemory == MAP_FAILED) std::abort();
        // Without parentheses the new expression runs default-initialization, which leaves members
        // that have no initializer as the mapping's zero pages.
        for (int i = 0; i < n; ++i) new (Record(i)) SSharedAnalysisInfo;
    }
    ~CSharedRecords()
    {
        for (int i = 0; i < m_iCount; ++i) Record(i)->~SSharedAnalysisInfo();
        ::munmap(m_pMemory, m_uiSize);
    }
    SSharedAnalysisInfo* Record(int i = 0) const
    {
        return static_cast<SSharedAnalysisInfo*>(m_pMemory) + i;
    }
    // Resident pages of the mapping.
    std::size_t ResidentPages() const
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        // mincore fills one byte per page, so the size is rounded up to whole pages.
        const std::size_t pages = (m_uiSize + page - 1) / page;
        std::vector<unsigned char> vec(pages);
        // A failed call counts the whole mapping as resident, so the failure cannot look like a
        // small footprint.
        if (::mincore(m_pMemory, m_uiSize, vec.data()) != 0) return pages;
        std::size_t resident = 0;
        // The lowest bit of a mincore byte is the resident flag; the other bits are reserved.
        for (unsigned char v : vec) resident += v & 1;
        return resident;
    }

private:
    std::size_t m_uiSize;
    int m_iCount;
    void* m_pMemory;
};

}  // namespace

class AnalysisInfoTest : public AnalysisTest {
protected:
    CSharedRecords m_records;
    // Declared after m_records because members are initialized in that order and the reference
    // needs the mapping.
    SSharedAnalysisInfo& m_info = *m_records.Record();
};

TEST_F(AnalysisInfoTest, FreshRecord)
{
    EXPECT_EQ(m_info.m_eOperation, 1100);
    EXPECT_EQ(m_info.Points(), 0);
    EXPECT_EQ(m_info.RepeatPoints(), 0);
    EXPECT_EQ(m_info.m_cP1Trace.GetEquilibrationPoints(0).GetCount(), 0u);
    EXPECT_EQ(m_info.m_cP2Trace.GetEquilibrationPoints(998).GetCount(), 0u);
    std::int32_t block[SSharedCollectedData::ciStateWords];
    m_info.m_iMode = 5;
    m_info.m_iPrompt = 1;
    m_info.CopyStateBlock(block);
    EXPECT_EQ(block[0], 5);
    EXPECT_EQ(block[21], 1);
}

TEST_F(AnalysisInfoTest, PointsAndRepeatRun)
{
    for (int i : {-1, 999}) m_info.AddDataPoint(i, 1, 2, 3, 4);
    EXPECT_EQ(m_info.Points(), 0);
    m_info.AddDataPoint(0, 19.5f, 10.0f, 22.0f, 60);
    // The count follows the index and not the number of calls: the second accepted point, at 998,
    // gives 999.
    m_info.AddDataPoint(998, 1, 2, 3, 4);
    EXPECT_EQ(m_info.Points(), 999);
    EXPECT_EQ(m_info.m_aflP2[0], 10.0f);
    m_info.m_eOperation = NOperation::eRepeat;
    // A repeat run has its own count but writes to the same arrays, so P1[0] turns from 19.5 to 18
    // while Points stays 999.
    m_info.AddDataPoint(0, 18.0f, 9.0f, 21.0f, 1);
    EXPECT_EQ(m_info.RepeatPoints(), 1);
    EXPECT_EQ(m_info.Points(), 999);
    EXPECT_EQ(m_info.m_aflP1[0], 18.0f);
}

TEST_F(AnalysisInfoTest, SetDataAndExclusionFlags)
{
    CCollectedData data("8537", "1", 10, CCollectedData::eOffsetCalibration);
    // Times are in milliseconds and the record keeps whole seconds: point 2 at 3000 ms becomes 3.
    // The thousandth point has no place in a record of 999.
    for (int i = 0; i < 1000; ++i) data.AddDataPoint(19.5, 13.0, 22.0, 1500u * i);
    data.SetExcluded(3, true);
    m_info.SetData(data);
    EXPECT_EQ(m_info.Points(), 999);
    EXPECT_EQ(m_info.m_aulSeconds[2], 3u);
    EXPECT_EQ(m_info.m_afExcluded[3], 1);
    data.SetExcluded(3, false);
    data.SetExcluded(998, true);
    m_info.SetExclusionFlags(&data);
    // A null source leaves the flags as the previous call set them.
    m_info.SetExclusionFlags(nullptr);
    EXPECT_EQ(m_info.m_afExcluded[3], 0);
    EXPECT_EQ(m_info.m_afExcluded[998], 1);
    data.SetOperation(NOperation::eRepeat);
    CCollectedData two("8537", "1", 10, CCollectedData::eAnalysis);
    two.AddDataPoint(1, 2, 3, 0);
    two.SetOperation(NOperation::eRepeat);
    m_info.SetData(two);
    EXPECT_EQ(m_info.RepeatPoints(), 1);
    EXPECT_EQ(m_info.Points(), 999);
}

TEST_F(AnalysisInfoTest, TraceRings)
{
    SSharedEquilibrationInfo& trace = m_info.m_cP1Trace;
    trace.SetEquilibrationDataSize(10);
    for (int k = 0; k < 3; ++k) trace.AddEquilibrationPoint(4, static_cast<float>(k));
    EXPECT_EQ(trace.GetEquilibrationPoints(4).GetCount(), 3u);
    // The request is cut to the 999 rows there are, and the three values of row 4 are gone
    // afterwards.
    trace.SetEquilibrationDataSize(5000);
    EXPECT_EQ(trace.m_ulRequested, 999u);
    // A row holds 500 values. The 501st, 500.0, goes to slot 0 over the oldest, so reading gives
    // 1.0 to 500.0 in the order of arrival.
    for (int k = 0; k < 501; ++k) trace.AddEquilibrationPoint(0, static_cast<float>(k));
    trace.AddEquilibrationPoint(999, 1.0f);
    trace.AddEquilibrationPoint(static_cast<unsigned long>(-1), 1.0f);
    const CNumVector<float> points = trace.GetEquilibrationPoints(0);
    ASSERT_EQ(points.GetCount(), 500u);
    EXPECT_EQ(points[0], 1.0f);
    EXPECT_EQ(points[499], 500.0f);
    EXPECT_EQ(trace.m_aflValues[0][0], 500.0f);
    EXPECT_EQ(trace.GetEquilibrationPoints(4).GetCount(), 0u);
    EXPECT_EQ(trace.GetEquilibrationPoints(999).GetCount(), 0u);
}

// Every point below a count the reader saw holds its final value.
TEST_F(AnalysisInfoTest, ForkedReaderSeesValuesBeforeCounts)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int bad = 0;
        for (std::uint16_t seen = 0; seen < 999;) {
            // The count is read before the values, so the writer must store a point's values
            // before it raises the count.
            const std::uint16_t n = m_info.Points();
            for (int i = seen; i < n; ++i) {
                if (m_info.m_aflP1[i] != static_cast<float>(i) + 0.5f ||
                    m_info.m_aulSeconds[i] != static_cast<std::uint32_t>(i) * 7)
                    ++bad;
            }
            seen = n;
        }
        ::_exit(bad == 0 ? 0 : 1);
    }
    for (int i = 0; i < 999; ++i) {
        m_info.AddDataPoint(i, static_cast<float>(i) + 0.5f, 1, 2, static_cast<unsigned long>(i) * 7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(AnalysisInfoPages, ConstructionTouchesOnlyTheHeaderPages)
{
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/shmem_enabled", "r")) {
        char text[128] = {};
        // The kernel puts brackets around the setting in force. With [always], one touch can make
        // a whole huge page resident and the page counts below mean nothing.
        const bool huge = std::fgets(text, sizeof text, f) && std::strstr(text, "[always]");
        std::fclose(f);
        if (huge) GTEST_SKIP() << "shared-memory huge pages are on: every page is resident";
    }
    const CSharedRecords records(3);
    // One header page per record (its fields and the first points), at most two where a
    // record's head straddles a page boundary.
    EXPECT_LE(records.ResidentPages(), 6u);
    EXPECT_GE(records.ResidentPages(), 3u);
}
