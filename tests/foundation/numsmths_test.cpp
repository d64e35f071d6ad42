/*
 * Tests the least-squares polynomial smoothers. CNumSmoothSG keeps one sliding window of readings
 * and gives its smoothed value and derivatives; CNumSmoothSGFull turns a whole series into as many
 * smoothed values, from an array or reading by reading. The first half compares built-in and
 * computed weights with each other, with known fractions and with hand-worked results. The second
 * half takes the array call as the reference and checks that the streaming calls give the same
 * values under several orders of offering and fetching.
 */
#include "foundation/numsmths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<double> Window(const CNumSmoothSG& smoother)
{
    const CNumVector<double>& window = smoother.GetWindow();
    return std::vector<double>(window.GetData(), window.GetData() + window.GetCount());
}

// Clear resets the count and leaves the old numbers in place, so a fill replaces the whole window
// only when readings has at least GetLength entries, as the callers here ensure.
void Fill(CNumSmoothSG& smoother, const std::vector<double>& readings)
{
    smoother.Clear();
    for (double d : readings) smoother.AddPoint(d);
}

// The weight the smoother gives window index i: its result for a unit reading there.
double ImpulseResponse(CNumSmoothSG& smoother, unsigned int i,
                       double (CNumSmoothSG::*result)() const)
{
    // A result is a weighted sum of the readings, so with 1 at index i and 0 elsewhere just that
    // weight is left.
    std::vector<double> adReadings(smoother.GetLength(), 0.0);
    adReadings[i] = 1.0;
    Fill(smoother, adReadings);
    return (smoother.*result)();
}

double RoundTo6(double d, bool fCut)
{
    // Working on the magnitude makes cutting go towards zero for both signs: -0.0000016 cut gives
    // -0.000001, rounded -0.000002.
    const double dScaled = std::fabs(d) * 1e6;
    return std::copysign((fCut ? std::floor(dScaled) : std::round(dScaled)) / 1e6, d);
}

} // namespace

// The built-in weight sets against the least-squares weights computed afresh: the symmetric
// quadratic sets exact, the other quadratic sets rounded to six decimals (a few entries cut
// instead), the quartic sets within 0.0005.
TEST(NumSmoothSGTest, BuiltInWeightsAreTheLeastSquaresWeights)
{
    struct SRow {
        unsigned short m_uiNl, m_uiNr, m_uiOrder;
        bool m_fDeriv;
        std::vector<unsigned int> m_auiCutSmooth, m_auiCutDeriv; // indexes from 0 = oldest
    };
    // The cut indexes name entries whose sixth decimal was not rounded up. For 5/0/2 the last
    // derivative weight is 33/56 = 0.5892857, so 0.589285 is expected where rounding would give
    // 0.589286.
    const SRow asRows[] = {
        {2, 2, 2, false, {}, {}},  {3, 3, 2, false, {}, {}},
        {4, 4, 2, false, {}, {}},  {5, 5, 2, false, {}, {}},
        {5, 0, 2, true, {5}, {5}}, {6, 4, 2, false, {}, {}},
        {7, 3, 2, false, {}, {}},  {8, 2, 2, false, {}, {}},
        {9, 1, 2, false, {}, {}},  {10, 0, 2, true, {10}, {}},
        {20, 0, 2, true, {0, 1, 8, 10, 12}, {7}},
        {5, 0, 4, true, {}, {}},   {10, 0, 4, true, {}, {}},
        {20, 0, 4, true, {}, {}},
    };
    for (const SRow& row : asRows) {
        SCOPED_TRACE(::testing::Message()
                     << row.m_uiNl << "/" << row.m_uiNr << "/" << row.m_uiOrder);
        CNumSmoothSG smoother(1, 0);
        smoother.SetDim(row.m_uiNl, row.m_uiNr, row.m_uiOrder);
        const unsigned int n = smoother.GetLength();
        const bool fExact = row.m_uiNl == row.m_uiNr;
        for (int iDeriv = 0; iDeriv <= (row.m_fDeriv ? 1 : 0); ++iDeriv) {
            const double* pdExact =
                CNumSmoothSG::FindSmooth(row.m_uiNl, row.m_uiNr, row.m_uiOrder, iDeriv);
            const auto& auiCut = iDeriv == 0 ? row.m_auiCutSmooth : row.m_auiCutDeriv;
            double dSum = 0.0;
            double dMoment = 0.0;
            for (unsigned int i = 0; i < n; ++i) {
                SCOPED_TRACE(::testing::Message() << "deriv " << iDeriv << " index " << i);
                const double dWeight =
                    ImpulseResponse(smoother, i,
                                    iDeriv == 0 ? &CNumSmoothSG::Smooth : &CNumSmoothSG::Deriv1);
                dSum += dWeight;
                dMoment += dWeight * (static_cast<double>(i) - row.m_uiNl);
                if (fExact) {
                    EXPECT_NEAR(dWeight, pdExact[i], 1e-14);
                } else if (row.m_uiOrder == 2) {
                    const bool fCut = std::find(auiCut.begin(), auiCut.end(), i) != auiCut.end();
                    EXPECT_NEAR(dWeight, RoundTo6(pdExact[i], fCut), 1e-12);
                } else {
                    EXPECT_NEAR(dWeight, pdExact[i], 5e-4);
                    EXPECT_NEAR(dWeight, RoundTo6(dWeight, false), 1e-12);
                }
            }
            // Smoothing sets sum to 1 and have no first moment; derivative sets sum to 0 and
            // have a first moment of 1 step.
            const double dTolerance = fExact ? 1e-14 : row.m_uiOrder == 2 ? n * 1e-6 : 2e-5;
            // For the rounded quadratic sets the tolerances follow from the rounding: n weights,
            // each off by less than 1e-6, can shift the sum by n * 1e-6, and the moment by at most
            // n times that, since no offset exceeds n. For 20/0 that is 21e-6 and 441e-6.
            EXPECT_NEAR(dSum, iDeriv == 0 ? 1.0 : 0.0, dTolerance);
            if (row.m_uiOrder == 2) {
                EXPECT_NEAR(dMoment, iDeriv == 0 ? 0.0 : 1.0, fExact ? 1e-13 : n * n * 1e-6);
            }
        }
    }
}

TEST(NumSmoothSGTest, ComputedWeightsMatchKnownSets)
{
    const double* pdSmooth = CNumSmoothSG::FindSmooth(2, 2, 2, 0);
    const double adSmooth[] = {-3, 12, 17, 12, -3};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(pdSmooth[i], adSmooth[i] / 35, 1e-15) << i;
    // The same arguments give the same pointer, so the weights are kept between calls and are not
    // freed here.
    EXPECT_EQ(CNumSmoothSG::FindSmooth(2, 2, 2, 0), pdSmooth);

    const double* pdDeriv = CNumSmoothSG::FindSmooth(5, 0, 2, 1);
    const double adDeriv[] = {17.0 / 56, -7.0 / 40, -27.0 / 70, -23.0 / 70, -1.0 / 280, 33.0 / 56};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(pdDeriv[i], adDeriv[i], 1e-14) << i;

    // A symmetric derivative set is antisymmetric: the slope (i - 4) / 60.
    const double* pdSlope = CNumSmoothSG::FindSmooth(4, 4, 2, 1);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(pdSlope[i], (i - 4) / 60.0, 1e-15) << i;

    // Half the second derivative of a quadratic over 5 readings: (2, -1, -2, -1, 2) / 14.
    const double* pdCurve = CNumSmoothSG::FindSmooth(2, 2, 2, 2);
    // Applied to t * t at offsets -2 to 2, that is 4, 1, 0, 1, 4, the set gives (8 - 1 - 1 + 8) /
    // 14 = 1, the coefficient of the square. Deriv2 reports twice this coefficient.
    const double adCurve[] = {2, -1, -2, -1, 2};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(pdCurve[i], adCurve[i] / 14, 1e-15) << i;
}

TEST(NumSmoothSGTest, CoefficientsBeyondTheFitAreZero)
{
    // A derivative order above the polynomial order.
    const double* pdWeights = CNumSmoothSG::FindSmooth(3, 3, 1, 2);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pdWeights[i], 0.0) << i;

    // Two readings determine a straight line, not a quadratic.
    pdWeights = CNumSmoothSG::FindSmooth(1, 0, 2, 0);
    // The line through both readings meets the newest one exactly, so its weight is 1 and the
    // older one's 0; the slope is their difference and the square term gets 0.
    EXPECT_NEAR(pdWeights[0], 0.0, 1e-15);
    EXPECT_NEAR(pdWeights[1], 1.0, 1e-15);
    pdWeights = CNumSmoothSG::FindSmooth(1, 0, 2, 1);
    EXPECT_NEAR(pdWeights[0], -1.0, 1e-15);
    EXPECT_NEAR(pdWeights[1], 1.0, 1e-15);
    pdWeights = CNumSmoothSG::FindSmooth(1, 0, 2, 2);
    EXPECT_EQ(pdWeights[0], 0.0);
    EXPECT_EQ(pdWeights[1], 0.0);

    // A linear fit over an offset window gives no curvature.
    CNumSmoothSG smoother(1, 0);
    smoother.SetDim(3, 1, 1);
    Fill(smoother, {1, 3, 5, 7, 9});
    EXPECT_NEAR(smoother.Smooth(), 7, 1e-12);
    EXPECT_NEAR(smoother.Deriv1(), 2, 1e-12);
    EXPECT_EQ(smoother.Deriv2(), 0);
}

TEST(NumSmoothSGTest, ResultsOfTheWindowsInUse)
{
    struct SCase {
        unsigned short m_uiLength;
        std::vector<double> m_adReadings;
        double m_dSmooth, m_dDeriv1, m_dDeriv2;
    };
    std::vector<double> adLine9, adSquares9, adLine10, adValley10, adRamp13;
    for (int i = 0; i < 9; ++i) adLine9.push_back(3 * i + 1);
    for (int k = -4; k <= 4; ++k) adSquares9.push_back(k * k);
    for (int i = 0; i < 10; ++i) adLine10.push_back(3 * i + 1);
    for (int i = 0; i < 10; ++i) adValley10.push_back((i - 4.5) * (i - 4.5));
    for (int i = 0; i < 13; ++i) adRamp13.push_back(i * i);
    // The lone 1 in a window of 5 shows the centre weights, 17/35 and twice -2/14. The valley of
    // 10 has a true second derivative of 2, yet 0 is expected because an even window reports no
    // curvature. For 13 squares the mean is 650 / 13 = 50 and the slope is 12, twice the centre
    // position 6.
    const SCase asCases[] = {
        {5, {1, 2, 3, 4, 5}, 3, 1, 0},
        {5, {0, 0, 1, 0, 0}, 17.0 / 35, 0, -4.0 / 14},
        {9, adLine9, 13, 3, 0},
        {9, adSquares9, 0, 0, 2},
        // Even windows have no centre reading: the mean, the slope about the centre, and no
        // curvature.
        {10, adLine10, 14.5, 3, 0},
        {10, adValley10, 8.25, 0, 0},
        {2, {4, 1}, 2.5, -3, 0},
        // No built-in set of 13: the plain mean.
        {13, adRamp13, 650.0 / 13, 12, 0},
        {1, {5}, 5, 0, 0},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.m_uiLength << " "
                                          << ::testing::PrintToString(c.m_adReadings));
        CNumSmoothSG smoother(c.m_uiLength, 2);
        Fill(smoother, c.m_adReadings);
        EXPECT_TRUE(smoother.IsFull());
        EXPECT_NEAR(smoother.Smooth(), c.m_dSmooth, 1e-12);
        EXPECT_NEAR(smoother.Deriv1(), c.m_dDeriv1, 1e-12);
        EXPECT_NEAR(smoother.Deriv2(), c.m_dDeriv2, 1e-12);
    }
}

TEST(NumSmoothSGTest, WindowSlidesShiftsAndRefills)
{
    CNumSmoothSG smoother(3, 2);
    Fill(smoother, {1, 2, 3});
    smoother.AddPoint(4);
    EXPECT_EQ(Window(smoother), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(smoother.GetPointCount(), 3);
    smoother.ShiftData(-2);
    EXPECT_EQ(Window(smoother), (std::vector<double>{0, 1, 2}));
    smoother.Clear();
    smoother.AddPoint(9);
    // Clear moved the fill position back to the start, so 9 overwrites the oldest reading while 1
    // and 2 remain as leftovers.
    EXPECT_EQ(Window(smoother), (std::vector<double>{9, 1, 2}));
    EXPECT_EQ(smoother.GetPointCount(), 1);
    // Only the stored readings move.
    smoother.ShiftData(1);
    EXPECT_EQ(Window(smoother), (std::vector<double>{10, 1, 2}));
}

TEST(NumSmoothSGTest, UnfilledPositionsHoldZero)
{
    // Leave garbage where the window will be allocated.
    double* pdDirty = new double[9];
    std::fill(pdDirty, pdDirty + 9, 1e300);
    delete[] pdDirty;

    CNumSmoothSG smoother(9, 2);
    smoother.AddPoint(1);
    smoother.AddPoint(2);
    const std::vector<double> adExpected = {1, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Window(smoother), adExpected);
    // Smooth doesn't wait for a full window: empty positions enter as 0, and just the first two of
    // the nine weights, -21/231 and 14/231, matter.
    EXPECT_NEAR(smoother.Smooth(), (-21 * 1 + 14 * 2) / 231.0, 1e-15);

    // Growing keeps the oldest readings and counts only readings.
    smoother.SetDim(5, 6, 2);
    EXPECT_EQ(smoother.GetLength(), 12u);
    EXPECT_EQ(smoother.GetPointCount(), 2);
    EXPECT_EQ(Window(smoother), (std::vector<double>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    smoother.SetDim(1, 1, 2);
    EXPECT_EQ(Window(smoother), (std::vector<double>{1, 2, 0}));
    smoother.SetDim(0, 0, 2);
    EXPECT_EQ(smoother.GetPointCount(), 1);
}

namespace {

// Drives a stream as its protocol says.
std::vector<double> Stream(CNumSmoothSGFull& smoother, const std::vector<double>& readings)
{
    // Each reading is followed by fetching all ready values, so no backlog builds up. After the
    // last value the smoother is idle again, shown by IsInputWanted turning false, and can take
    // another series.
    std::vector<double> adOut;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        // An idle smoother wants nothing until a reading starts a series.
        if (i > 0) {
            EXPECT_TRUE(smoother.IsInputWanted());
        }
        EXPECT_TRUE(smoother.AddRaw(readings[i]));
        while (smoother.IsOutputReady()) adOut.push_back(smoother.GetSmooth());
    }
    EXPECT_TRUE(smoother.EndOfData());
    while (smoother.IsOutputReady()) adOut.push_back(smoother.GetSmooth());
    EXPECT_FALSE(smoother.IsInputWanted());
    return adOut;
}

std::vector<double> SmoothWhole(const CNumSmoothSGFull& smoother, const std::vector<double>& in)
{
    std::vector<double> adOut(in.size());
    smoother.Smooth(static_cast<unsigned int>(in.size()), in.data(), adOut.data());
    return adOut;
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // ASSERT_EQ leaves just this helper, which keeps the loop from indexing past the shorter
    // vector; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

std::vector<double> Noisy(unsigned int n)
{
    // No low-order polynomial fits this series, so a value taken from the wrong window or the
    // wrong position shows up as a difference.
    std::vector<double> adValues;
    for (unsigned int i = 0; i < n; ++i) adValues.push_back(std::sin(i * 0.7) * 10 + (i % 3));
    return adValues;
}

} // namespace

TEST(NumSmoothSGFullTest, StraightLineComesBackWithItsEnds)
{
    const std::vector<double> adLine = {1, 2, 3, 4, 5, 6, 7};
    CNumSmoothSGFull smoother(2, 2, 2);
    // A quadratic fit reproduces a line exactly, also for the two values at either end, which have
    // no full window centred on them.
    ExpectNear(SmoothWhole(smoother, adLine), adLine);
    ExpectNear(Stream(smoother, adLine), adLine);
    // A quadratic too, with the ends from shifted windows.
    std::vector<double> adCurve;
    for (int i = 0; i < 8; ++i) adCurve.push_back(i * i - 3.0 * i);
    ExpectNear(SmoothWhole(smoother, adCurve), adCurve);
}

TEST(NumSmoothSGFullTest, StreamGivesTheValuesOfTheWholeSeries)
{
    struct SCase {
        unsigned short m_uiNl, m_uiNr, m_uiOrder;
        unsigned int m_uiCount;
    };
    // Among the cases are windows with no readings to the right or none to the left, a series of
    // exactly one window, and one of 4 readings for a window of 5, which comes back unchanged.
    const SCase asCases[] = {
        {2, 2, 2, 20}, {3, 1, 2, 15}, {4, 0, 2, 12}, {0, 3, 1, 9},
        {2, 2, 2, 5},  {5, 5, 4, 30}, {1, 1, 0, 4},  {2, 2, 2, 4},
    };
    for (const SCase& c : asCases) {
        SCOPED_TRACE(::testing::Message() << c.m_uiNl << "/" << c.m_uiNr << "/" << c.m_uiOrder
                                          << " n " << c.m_uiCount);
        const std::vector<double> adIn = Noisy(c.m_uiCount);
        CNumSmoothSGFull smoother(c.m_uiNl, c.m_uiNr, c.m_uiOrder);
        const std::vector<double> adWhole = SmoothWhole(smoother, adIn);
        if (c.m_uiCount < c.m_uiNl + c.m_uiNr + 1u) {
            EXPECT_EQ(adWhole, adIn);
        }
        ExpectNear(Stream(smoother, adIn), adWhole);
        // The next series starts afresh.
        ExpectNear(Stream(smoother, adIn), adWhole);
    }
}

TEST(NumSmoothSGFullTest, EndOfDataOwesTheTrailingValues)
{
    for (unsigned short uiNr : {0, 1, 3}) {
        SCOPED_TRACE(::testing::Message() << "nr " << uiNr);
        CNumSmoothSGFull smoother(2, uiNr, 2);
        for (double d : Noisy(10)) {
            smoother.AddRaw(d);
            while (smoother.IsOutputReady()) smoother.GetSmooth();
        }
        // Waiting for a reading: nothing to give, nothing changes.
        EXPECT_EQ(smoother.GetSmooth(), 0);
        EXPECT_TRUE(smoother.IsInputWanted());
        // A value needs uiNr later readings, so after 10 readings the last uiNr values are still
        // missing and become due once the end is known.
        smoother.EndOfData();
        unsigned int uiOwed = 0;
        while (smoother.IsOutputReady()) {
            smoother.GetSmooth();
            ++uiOwed;
        }
        EXPECT_EQ(uiOwed, uiNr);
    }
}

// A caller that offers each reading at once and fetches one value per reading: nothing offered
// while values are pending may be lost.
TEST(NumSmoothSGFullTest, OfferingWhileValuesArePendingLosesNothing)
{
    struct SCase {
        unsigned short m_uiNl, m_uiNr;
        unsigned int m_uiCount;
    };
    // Nothing comes out until the window is full, then m_uiNl + 1 values are due at once: with 2/2
    // the fifth reading releases three. One is fetched per reading, so two stay pending and later
    // readings have to be held. The series of 3 does not fill the window and gives its values
    // after EndOfData.
    const SCase asCases[] = {{2, 2, 12}, {4, 0, 9}, {0, 3, 8}, {2, 2, 5}, {2, 2, 3}};
    for (const SCase& c : asCases) {
        SCOPED_TRACE(::testing::Message() << c.m_uiNl << "/" << c.m_uiNr << " n " << c.m_uiCount);
        const std::vector<double> adIn = Noisy(c.m_uiCount);
        CNumSmoothSGFull smoother(c.m_uiNl, c.m_uiNr, 2);
        std::vector<double> adOut;
        for (double d : adIn) {
            EXPECT_TRUE(smoother.AddRaw(d));
            if (smoother.IsOutputReady()) adOut.push_back(smoother.GetSmooth());
        }
        EXPECT_TRUE(smoother.EndOfData());
        while (smoother.IsOutputReady()) adOut.push_back(smoother.GetSmooth());
        ExpectNear(adOut, SmoothWhole(smoother, adIn));
        EXPECT_FALSE(smoother.IsOutputReady());
        EXPECT_FALSE(smoother.IsInputWanted());
    }
}

TEST(NumSmoothSGFullTest, HoldIsBounded)
{
    CNumSmoothSGFull smoother(1, 1, 2);
    const std::vector<double> adIn = Noisy(3 + 4);
    for (unsigned int i = 0; i < 3; ++i) smoother.AddRaw(adIn[i]);
    ASSERT_TRUE(smoother.IsOutputReady());
    // The window of 3 holds 4 offers while its values wait.
    for (unsigned int i = 3; i < 7; ++i) EXPECT_TRUE(smoother.AddRaw(adIn[i])) << i;
    // The refused 99 must leave no trace, as the final comparison with seven values shows. The end
    // is refused as well at this point and has to be announced again after fetching.
    EXPECT_FALSE(smoother.AddRaw(99));
    EXPECT_FALSE(smoother.EndOfData());
    // Fetching lets the held readings move into the window, which makes further values ready, so
    // the loop ends after six values and the seventh waits for EndOfData.
    std::vector<double> adOut;
    while (smoother.IsOutputReady()) adOut.push_back(smoother.GetSmooth());
    EXPECT_TRUE(smoother.IsInputWanted());
    EXPECT_TRUE(smoother.EndOfData());
    while (smoother.IsOutputReady()) adOut.push_back(smoother.GetSmooth());
    ExpectNear(adOut, SmoothWhole(smoother, adIn));
}
