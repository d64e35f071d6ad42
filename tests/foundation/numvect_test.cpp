/*
 * Checks CNumVector through its public interface: how count and capacity move apart under SetDim
 * and Resize, what copies, arithmetic and conversions yield, and how a vector travels through a
 * byte stream. The helpers build a vector from a list and turn one back into a std::vector, so
 * that a test can compare whole contents in one expectation. SetDim and Resize part ways once the
 * capacity is exceeded: the first gives fresh elements, the second keeps the old ones.
 */
#include "foundation/numvect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An element with a class default, to see which elements are fresh.
struct SProbe {
    // The tests write only values other than -1, so a -1 read later marks an element that was made
    // anew.
    int m_iValue = -1;
    bool operator==(const SProbe& other) const { return m_iValue == other.m_iValue; }
};

template <typename T>
std::vector<T> Elements(const CNumVector<T>& v)
{
    // With a count of 0 the data pointer may be null; both ends of the range are then equal and
    // the result is empty.
    return std::vector<T>(v.GetData(), v.GetData() + v.GetCount());
}

CNumVector<double> Doubles(std::vector<double> values)
{
    // The parameter ends with this call while callers go on reading the result, so the tests rely
    // on the constructor taking the elements into storage of its own.
    return CNumVector<double>(static_cast<unsigned int>(values.size()), values.data());
}

} // namespace

TEST(NumVectorTest, SetDimKeepsStorageUntilItMustGrowAndFreesAtZero)
{
    const double adValues[] = {1, 2, 3, 4, 5};
    CNumVector<double> v(5, adValues);
    const double* pStorage = v.GetData();

    v.SetDim(2, true);
    EXPECT_EQ(v.GetCapacity(), 5u);
    EXPECT_EQ(Elements(v), (std::vector<double>{1, 2}));

    // The elements beyond the count come back when it rises again.
    v.SetDim(4, true);
    // 4 still fits in the capacity of 5, so the pointer taken at the start must match: nothing was
    // reallocated.
    EXPECT_EQ(v.GetData(), pStorage);
    EXPECT_EQ(Elements(v), (std::vector<double>{1, 2, 3, 4}));

    v.SetDim(0, true);
    EXPECT_EQ(v.GetCount(), 0u);
    EXPECT_EQ(v.GetCapacity(), 0u);
    EXPECT_EQ(v.GetData(), nullptr);
}

TEST(NumVectorTest, GrowingPastTheCapacityGivesExactlyThatManyFreshElements)
{
    CNumVector<SProbe> v(5);
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].m_iValue, -1);
        v[i].m_iValue = static_cast<int>(i);
    }
    // 6 exceeds the capacity of 5, so the values 0 to 4 written above must be gone: the expected
    // vector holds six elements of -1.
    v.SetDim(6, true);
    EXPECT_EQ(v.GetCapacity(), 6u);
    EXPECT_EQ(Elements(v), std::vector<SProbe>(6));
}

TEST(NumVectorTest, ResizeKeepsTheLeadingElements)
{
    CNumVector<double> v = Doubles({1, 2, 3});
    v.Resize(4);
    EXPECT_EQ(v.GetCount(), 4u);
    EXPECT_EQ(v.GetCapacity(), 4u);
    // Only the three old elements are compared; the value of the fourth, added by the growth, is
    // left open.
    EXPECT_EQ(std::vector<double>(v.GetData(), v.GetData() + 3), (std::vector<double>{1, 2, 3}));
    const double* pStorage = v.GetData();

    v.Resize(2);
    EXPECT_EQ(v.GetCount(), 2u);
    EXPECT_EQ(v.GetCapacity(), 4u);
    EXPECT_EQ(v.GetData(), pStorage);

    // Growing within the capacity finds the old elements again.
    v.Resize(3);
    EXPECT_EQ(Elements(v), (std::vector<double>{1, 2, 3}));
}

TEST(NumVectorTest, CopiesAndAssignmentsTakeTheOtherElements)
{
    const CNumVector<double> empty;
    CNumVector<double> copy(empty);
    EXPECT_EQ(copy.GetCount(), 0u);
    EXPECT_EQ(copy.GetData(), nullptr);

    CNumVector<double> target = Doubles({7, 8, 9});
    target = empty;
    EXPECT_EQ(target.GetCount(), 0u);
    EXPECT_EQ(target.GetData(), nullptr);

    target = Doubles({1, 2});
    CNumVector<double>& alias = target;
    // Self-assignment: freeing the target's storage before reading the source would lose 1 and 2
    // here.
    target = alias;
    EXPECT_EQ(Elements(target), (std::vector<double>{1, 2}));

    CNumVector<SProbe> probes(2);
    probes[1].m_iValue = 5;
    const CNumVector<SProbe> probeCopy(probes);
    EXPECT_EQ(probeCopy[0].m_iValue, -1);
    EXPECT_EQ(probeCopy[1].m_iValue, 5);
}

TEST(NumVectorTest, ArithmeticNeedsEqualCounts)
{
    const CNumVector<double> a = Doubles({1, 2});
    const CNumVector<double> b = Doubles({10, 20});
    const CNumVector<double> c = Doubles({1, 2, 3});

    EXPECT_EQ(Elements(a + b), (std::vector<double>{11, 22}));
    EXPECT_EQ(Elements(b - a), (std::vector<double>{9, 18}));
    // With 2 elements against 3, the result is the left operand unchanged, not a sum over the
    // common part; Dot below does use the common part.
    EXPECT_EQ(a + c, a);
    EXPECT_EQ(a - c, a);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);

    CNumVector<double> d = a;
    // 1 + 10 * 0.5 = 6 and 2 + 20 * 0.5 = 12. The later call with the three-element c must leave d
    // as it is.
    d.AddMultiple(b, 0.5);
    EXPECT_EQ(Elements(d), (std::vector<double>{6, 12}));
    d.AddMultiple(c, 100.0);
    EXPECT_EQ(Elements(d), (std::vector<double>{6, 12}));

    EXPECT_EQ(Elements(a * 3.0), (std::vector<double>{3, 6}));
    EXPECT_EQ(Elements(b / 4.0), (std::vector<double>{2.5, 5}));
    const long alValues[] = {7, -7, 9};
    // Integer elements divide towards zero, as the language does: -7 / 2 gives -3, not -4.
    EXPECT_EQ(Elements(CNumVector<long>(3, alValues) / 2L), (std::vector<long>{3, -3, 4}));

    EXPECT_EQ(a.Dot(b), 50.0);
    // Vectors of different counts give the sum over the elements both hold.
    EXPECT_EQ(c.Dot(b), 50.0);
    EXPECT_EQ(b.Dot(c), 50.0);
}

TEST(NumVectorTest, ConversionsSizeToTheSourceCount)
{
    const unsigned char aucBytes[] = {0, 1, 255, 9};
    CNumVector<unsigned char> bytes(4, aucBytes);
    // The count drops to 3 while the storage still has room for 4, so a capacity of 3 in the
    // result shows that the conversion goes by the count; the last byte, 9, is left out.
    bytes.SetDim(3, true);
    const CNumVector<bool> flags = ToBool(bytes);
    EXPECT_EQ(flags.GetCapacity(), 3u);
    EXPECT_EQ(Elements(flags), (std::vector<bool>{false, true, true}));

    const float afValues[] = {0.1f, -2.5f};
    const CNumVector<double> widened = ToDouble(CNumVector<float>(2, afValues));
    EXPECT_EQ(widened.GetCapacity(), 2u);
    EXPECT_EQ(widened[0], static_cast<double>(0.1f));
    EXPECT_EQ(widened[1], -2.5);

    EXPECT_EQ(ToBool(CNumVector<unsigned char>()).GetData(), nullptr);
    EXPECT_EQ(ToDouble(CNumVector<float>()).GetData(), nullptr);
}

TEST(NumVectorTest, ByteFormRoundTrips)
{
    std::stringstream stream;
    const CNumVector<double> source = Doubles({1.5, -2, 1e300});
    ASSERT_TRUE(source.Write(stream));
    ASSERT_TRUE(CNumVector<double>().Write(stream));
    // The form is a 4-byte count followed by the elements: 4 + 3 * 8 bytes for the source, then
    // the count alone for the empty vector.
    EXPECT_EQ(stream.str().size(), 4u + 3 * 8 + 4u);

    CNumVector<double> read = Doubles({9});
    EXPECT_TRUE(read.Read(stream));
    EXPECT_EQ(read, source);
    EXPECT_TRUE(read.Read(stream));
    EXPECT_EQ(read.GetCount(), 0u);
}

TEST(NumVectorTest, DamagedByteFormLeavesNothingCounted)
{
    struct SCase {
        const char* m_szName;
        std::uint32_t m_uiCount;
        unsigned int m_uiBytes;
    };
    // In the third case the count promises 4 * 8 = 32 bytes but 29 follow, so the data ends inside
    // the fourth double.
    const SCase asCases[] = {
        {"huge count", 0xFFFFFFF0u, 64},
        {"count above the limit", cuiNumVectorStreamLimit + 1, 64},
        {"elements cut short", 4, 3 * 8 + 5},
        {"count cut short", 0, 0},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(c.m_szName);
        std::string szBytes(reinterpret_cast<const char*>(&c.m_uiCount), 4);
        // A count of 0 marks the case of the cut count: 2 of its 4 bytes stay, and no elements
        // follow.
        if (c.m_uiCount == 0) szBytes.resize(2);
        szBytes += std::string(c.m_uiBytes, '\x01');
        std::istringstream stream(szBytes);
        CNumVector<double> v = Doubles({1, 2});
        EXPECT_FALSE(v.Read(stream));
        EXPECT_TRUE(stream.fail());
        EXPECT_EQ(v.GetCount(), 0u);
    }
}

TEST(NumVectorTest, ByteFormOfFlagsReadsAnyNonZeroByteAsTrue)
{
    const std::uint32_t uiCount = 3;
    std::string szBytes(reinterpret_cast<const char*>(&uiCount), 4);
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    szBytes += std::string("\x00\x01\x7f", 3);
    std::istringstream stream(szBytes);
    CNumVector<bool> flags;
    ASSERT_TRUE(flags.Read(stream));
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1] == true);
    EXPECT_TRUE(flags[2] == true);
    unsigned char ucByte = 0;
    // Looks at the stored byte itself: 0x7f must have been turned into 1 on reading, as a bool
    // holding another bit pattern need not compare equal to true.
    std::memcpy(&ucByte, &flags[2], 1);
    EXPECT_EQ(ucByte, 1);
}
