/*
 * Tests CNumInterpolate, a table of x and y pairs read either linearly or along an Akima curve.
 * Table, Doubles and Elements convert between std::vector and CNumVector, so inputs and expected
 * contents can be written as plain lists. The tests go from reading small tables through sorting,
 * merging and filtering of points to Akima tangents, and end with the byte and text forms. A table
 * remembers where its last search ended, so in one test the order of the calls is part of the
 * case.
 */
#include "foundation/numintrp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ordered comparisons with NaN are false, so if one became the last accepted x, no later point
// would count as greater and the rest of the input would be lost.
const double cdNaN = std::numeric_limits<double>::quiet_NaN();

CNumVector<double> Doubles(std::vector<double> values)
{
    return CNumVector<double>(static_cast<unsigned int>(values.size()), values.data());
}

std::vector<double> Elements(const CNumVector<double>& v)
{
    return std::vector<double>(v.GetData(), v.GetData() + v.GetCount());
}

CNumInterpolate Table(std::vector<double> x, std::vector<double> y, CNumInterpolate::EType type)
{
    return CNumInterpolate(Doubles(std::move(x)), Doubles(std::move(y)), type);
}

} // namespace

TEST(NumInterpolateTest, TwoPointTableLinearExtrapolatesAkimaClamps)
{
    struct SCase {
        CNumInterpolate::EType m_eType;
        double m_dX, m_dY, m_dSlope;
    };
    // Both types share the chord slope (100 - 0) / (10 - 0) = 10 inside the table. Outside, linear
    // runs on along the end chord, 15 giving 150, while Akima holds the end value with slope 0.
    const SCase asCases[] = {
        {CNumInterpolate::eLinear, 5, 50, 10},   {CNumInterpolate::eLinear, 15, 150, 10},
        {CNumInterpolate::eLinear, -5, -50, 10}, {CNumInterpolate::eAkima, 5, 50, 10},
        {CNumInterpolate::eAkima, 15, 100, 0},   {CNumInterpolate::eAkima, -5, 0, 0},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.m_eType << " x " << c.m_dX);
        CNumInterpolate table = Table({0, 10}, {0, 100}, c.m_eType);
        EXPECT_DOUBLE_EQ(table.Interpolate(c.m_dX), c.m_dY);
        EXPECT_DOUBLE_EQ(table.Slope(c.m_dX), c.m_dSlope);
    }
    EXPECT_EQ(Table({0, 10}, {0, 100}, CNumInterpolate::eLinear).NextExtreme(3), 10);
}

TEST(NumInterpolateTest, EmptyAndOnePointTablesNeedNoComputation)
{
    for (CNumInterpolate::EType eType : {CNumInterpolate::eLinear, CNumInterpolate::eAkima}) {
        CNumInterpolate empty(eType);
        EXPECT_EQ(empty.Interpolate(1), 0);
        EXPECT_EQ(empty.Slope(1), 0);
        EXPECT_EQ(empty.NextExtreme(1), 0);

        CNumInterpolate single = Table({2}, {7}, eType);
        EXPECT_EQ(single.Interpolate(-100), 7);
        EXPECT_EQ(single.Slope(2), 0);
        EXPECT_EQ(single.NextExtreme(0), 2);
    }
}

TEST(NumInterpolateTest, SetSortsAndMergesEqualAbscissas)
{
    CNumInterpolate table = Table({3, 1, 2, 1}, {30, 10, 20, 14}, CNumInterpolate::eLinear);
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{12, 20, 30}));

    // A run of three equal x, not adjacent in the input.
    table = Table({5, 0, 5, 5}, {1, 0, 2, 6}, CNumInterpolate::eLinear);
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{0, 5}));
    // The mean is taken over the whole run, (1 + 2 + 6) / 3 = 3; averaging pair by pair would give
    // 3.75.
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{0, 3}));
}

TEST(NumInterpolateTest, MonotoneSettersKeepOnlyPointsThatRaiseTheTable)
{
    CNumInterpolate table(CNumInterpolate::eLinear);
    table.SetAscending(Doubles({1, 3, 2, 4}), Doubles({10, 30, 20, 40}));
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{10, 30, 40}));

    // The input is read from its end: 3, 5 and 9 are taken, 8 is below 9 and dropped, 10 is taken.
    // Read from the front, 9 would be lost instead of 8.
    table.SetDescending(Doubles({10, 8, 9, 5, 3}), Doubles({1, 2, 3, 4, 5}));
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{3, 5, 9, 10}));
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{5, 4, 3, 1}));

    table.SetAscending(0, nullptr, nullptr);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.GetX().GetData(), nullptr);
}

TEST(NumInterpolateTest, NotANumberAbscissaIsDropped)
{
    CNumInterpolate table(CNumInterpolate::eLinear);
    table.Set(Doubles({2, cdNaN, 0}), Doubles({20, 99, 0}));
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{0, 2}));
    EXPECT_EQ(table.Interpolate(1), 10);

    // A leading (or, walking back, trailing) NaN must not become the point kept first.
    table.SetAscending(Doubles({cdNaN, 1, 2}), Doubles({99, 10, 20}));
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{1, 2}));
    table.SetDescending(Doubles({2, 1, cdNaN}), Doubles({20, 10, 99}));
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{1, 2}));
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{10, 20}));
}

TEST(NumInterpolateTest, VectorsOfDifferentCountsUseTheShorter)
{
    const CNumVector<double> x = Doubles({1, 2, 3});
    const CNumVector<double> y = Doubles({10, 20});
    CNumInterpolate table(x, y, CNumInterpolate::eLinear);
    EXPECT_EQ(table.GetCount(), 2u);
    table.SetAscending(x, y);
    EXPECT_EQ(table.GetCount(), 2u);
    // The walk back has to start at the last shared index: 10 pairs with 2, and the third y is
    // left out.
    table.SetDescending(Doubles({20, 10}), x);
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{10, 20}));
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{2, 1}));
}

TEST(NumInterpolateTest, AkimaPeakStaysWithinItsNeighbours)
{
    // At the peak the chords are 1, 1, -1, -1, so both Akima weights vanish and the tangent is the
    // plain mean of the two inner chords, 0. Between x = 1 and 2 the cubic then gives (1 + 2) / 2
    // + (1 - 0) / 8 = 1.625 at the middle.
    CNumInterpolate table = Table({0, 1, 2, 3, 4}, {0, 1, 2, 1, 0}, CNumInterpolate::eAkima);
    // The slope at a table point is the tangent there.
    const double adTangent[] = {1, 1, 0, -1, -1};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(table.Slope(i), adTangent[i]) << "x " << i;

    EXPECT_DOUBLE_EQ(table.Interpolate(0.5), 0.5);
    EXPECT_DOUBLE_EQ(table.Interpolate(1.5), 1.625);
    EXPECT_DOUBLE_EQ(table.Interpolate(2.5), 1.625);
    // The step is 1/32, exact in binary, so the loop lands on every table point and also runs one
    // unit past both ends.
    for (double x = -1; x <= 5; x += 0.03125) {
        const double y = table.Interpolate(x);
        EXPECT_GE(y, 0) << "x " << x;
        EXPECT_LE(y, 2) << "x " << x;
    }
    EXPECT_EQ(table.NextExtreme(0), 2);
    EXPECT_EQ(table.NextExtreme(2.5), 4);

    // The same table read linearly.
    table.Set(CNumInterpolate::eLinear);
    EXPECT_DOUBLE_EQ(table.Interpolate(1.5), 1.5);
    // A linear table answers with its last x and does not stop at the peak at 2.
    EXPECT_EQ(table.NextExtreme(0), 4);
}

// The ends are treated differently: the first chords are extrapolated to the left, the last
// chord is repeated to the right. Tables whose chords keep rising show which end got which.
TEST(NumInterpolateTest, AkimaEndsExtrapolateLeftAndRepeatRight)
{
    struct SCase {
        std::vector<double> m_adX, m_adY, m_adTangent;
    };
    // Chords 1, 2, 3 continue to the left as 0, -1 and to the right as 3, 3. At x = 0 the chords
    // -1, 0, 1, 2 weigh equally, giving (0 + 1) / 2 = 0.5; at x = 2 the chords 1, 2, 3, 3 put all
    // weight on the right one, giving 3.
    const SCase asCases[] = {
        {{0, 1, 2, 3}, {0, 1, 3, 6}, {0.5, 1.5, 3, 3}},
        {{0, 1, 2}, {0, 1, 3}, {0.5, 2, 2}},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(::testing::PrintToString(c.m_adY));
        CNumInterpolate table = Table(c.m_adX, c.m_adY, CNumInterpolate::eAkima);
        // The slope at a table point is the tangent there, from either side.
        for (std::size_t i = 0; i < c.m_adX.size(); ++i)
            EXPECT_NEAR(table.Slope(c.m_adX[i]), c.m_adTangent[i], 1e-12) << "x " << c.m_adX[i];
    }
    CNumInterpolate table = Table({0, 1, 2, 3}, {0, 1, 3, 6}, CNumInterpolate::eAkima);
    EXPECT_DOUBLE_EQ(table.Interpolate(0.5), 0.375);
    EXPECT_DOUBLE_EQ(table.Interpolate(2.5), 4.5);
}

TEST(NumInterpolateTest, AkimaFindsTheTurnOfASmoothCurve)
{
    std::vector<double> adX, adY;
    for (int i = 0; i <= 12; ++i) {
        adX.push_back(i * 0.5);
        adY.push_back(std::sin(adX.back()));
    }
    CNumInterpolate table = Table(adX, adY, CNumInterpolate::eAkima);
    EXPECT_NEAR(table.NextExtreme(0.2), std::numbers::pi / 2, 0.02);
    EXPECT_NEAR(table.NextExtreme(2), 3 * std::numbers::pi / 2, 0.02);
    EXPECT_NEAR(table.Interpolate(1.2), std::sin(1.2), 0.005);
    EXPECT_NEAR(table.Slope(1.2), std::cos(1.2), 0.02);
}

TEST(NumInterpolateTest, SearchPositionDecidesTheIntervalOfAnInnerPoint)
{
    CNumInterpolate table = Table({0, 1, 2}, {0, 1, 3}, CNumInterpolate::eLinear);
    table.Interpolate(0.5);
    // x = 1 belongs to two intervals, with chords 1 and 2. The preceding Interpolate call leaves
    // the search in one of them and Slope stays there, so these calls can't be reordered.
    EXPECT_EQ(table.Slope(1), 1);
    table.Interpolate(1.5);
    EXPECT_EQ(table.Slope(1), 2);

    // The search still works after the table shrinks under the last interval.
    table.Set(Doubles({0, 10}), Doubles({0, 5}));
    EXPECT_EQ(table.Interpolate(4), 2);

    EXPECT_EQ(Elements(table.Interpolate(Doubles({10, 0, 2}))), (std::vector<double>{5, 0, 1}));
}

TEST(NumInterpolateTest, ByteFormRoundTripsAndKeepsTheReadersType)
{
    std::vector<double> adX, adY;
    for (int i = 0; i < 5000; ++i) {
        adX.push_back(i);
        adY.push_back(i * 0.25);
    }
    CNumInterpolate source(CNumInterpolate::eLinear);
    source.SetAscending(Doubles(adX), Doubles(adY));
    // Above 16 bits.
    EXPECT_EQ(source.GetStreamSize(), 12u + 8u * 10000u);

    std::stringstream stream;
    source.Write(stream);
    EXPECT_EQ(stream.str().size(), source.GetStreamSize());

    // The byte form leaves the type to the reader, whereas the text form carries it.
    CNumInterpolate read(CNumInterpolate::eAkima);
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read.GetType(), CNumInterpolate::eAkima);
    EXPECT_EQ(read.GetX(), source.GetX());
    EXPECT_EQ(read.GetY(), source.GetY());
    EXPECT_DOUBLE_EQ(read.Interpolate(100.5), 25.125);
}

TEST(NumInterpolateTest, DamagedByteFormLeavesNoHalfTable)
{
    std::stringstream whole;
    Table({0, 1, 2}, {0, 1, 4}, CNumInterpolate::eLinear).Write(whole);
    const std::string szWhole = whole.str();

    // Cut inside the y values.
    std::istringstream cut(szWhole.substr(0, szWhole.size() - 4));
    CNumInterpolate table = Table({5, 6}, {5, 6}, CNumInterpolate::eLinear);
    EXPECT_FALSE(table.Read(cut));
    // The points held before the failed read are gone too.
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.GetY().GetCount(), 0u);
    EXPECT_EQ(table.Interpolate(1), 0);

    // A y table shorter than the x table.
    std::string szShortY = szWhole.substr(0, 4 + 4 + 3 * 8);
    // The form is four bytes, the x count, the x values of 8 bytes each, the y count and the y
    // values. Here the y count of 3 is skipped in the source and replaced by 2, and two y values
    // follow, so the third x has no partner and is dropped.
    const std::uint32_t uiTwo = 2;
    szShortY += std::string(reinterpret_cast<const char*>(&uiTwo), 4);
    szShortY += szWhole.substr(4 + 4 + 3 * 8 + 4, 2 * 8);
    std::istringstream shortY(szShortY);
    ASSERT_TRUE(table.Read(shortY));
    EXPECT_EQ(Elements(table.GetX()), (std::vector<double>{0, 1}));
    EXPECT_EQ(Elements(table.GetY()), (std::vector<double>{0, 1}));
}

TEST(NumInterpolateTest, TextFormRoundTrips)
{
    std::stringstream stream;
    stream << Table({0, 1.5}, {-2, 3}, CNumInterpolate::eAkima);
    EXPECT_EQ(stream.str(), "1\n2\n0 -2\n1.5 3\n");

    CNumInterpolate read(CNumInterpolate::eLinear);
    ASSERT_TRUE(stream >> read);
    EXPECT_EQ(read.GetType(), CNumInterpolate::eAkima);
    EXPECT_EQ(Elements(read.GetX()), (std::vector<double>{0, 1.5}));
    EXPECT_EQ(Elements(read.GetY()), (std::vector<double>{-2, 3}));
}

TEST(NumInterpolateTest, DamagedTextFormKeepsWhatWasReadInFull)
{
    struct SCase {
        const char* m_szText;
        bool m_fFails;
        std::vector<double> m_adX;
    };
    // A failure before the points begin leaves the old table, and a count of 4000000000 is refused
    // although it fits in 32 bits. Once points are read the table is replaced: the third x without
    // its y is dropped and two whole pairs stay. A count of 0 is valid and empties the table.
    const SCase asCases[] = {
        {"", true, {7, 8}},
        {"0\n", true, {7, 8}},
        {"0\n4000000000\n1 2\n", true, {7, 8}},
        {"0\n3\n1 10\n2 20\n3", true, {1, 2}},
        {"0\n0\n", false, {}},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(c.m_szText);
        CNumInterpolate table = Table({7, 8}, {70, 80}, CNumInterpolate::eLinear);
        std::istringstream stream(c.m_szText);
        stream >> table;
        EXPECT_EQ(stream.fail(), c.m_fFails);
        EXPECT_EQ(Elements(table.GetX()), c.m_adX);
        EXPECT_EQ(table.GetY().GetCount(), c.m_adX.size());
    }
}
