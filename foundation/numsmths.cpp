/*
 * Fits a least-squares polynomial to a window of readings and evaluates it, or its derivatives, as
 * a weighted sum. Weights come from fixed tables or are computed once per shape by solving the
 * normal equations, then cached by FindSmooth. CNumSmoothSG slides one window along and picks its
 * weight sets in SetCoeff. CNumSmoothSGFull smooths a whole series and takes its weights from
 * FindSmooth, never from the tables. As a stream it is a state machine in which AddRaw and
 * EndOfData feed Take and End, GetSmooth hands out what is pending, and input arriving too early
 * waits in a ring.
 */
#include "foundation/numsmths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Weights, oldest reading first. The symmetric quadratic sets are exact; the others are kept to
// six decimals as they have always been, a few entries cut rather than rounded.
const double s_adSmooth_2_2_2[] = {
    -3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35,
};

const double s_adSmooth_3_3_2[] = {
    -2.0 / 21, 3.0 / 21, 6.0 / 21, 7.0 / 21, 6.0 / 21, 3.0 / 21,
    -2.0 / 21,
};

const double s_adSmooth_4_4_2[] = {
    -21.0 / 231, 14.0 / 231, 39.0 / 231, 54.0 / 231, 59.0 / 231, 54.0 / 231,
    39.0 / 231, 14.0 / 231, -21.0 / 231,
};

const double s_adSmooth_5_5_2[] = {
    -36.0 / 429, 9.0 / 429, 44.0 / 429, 69.0 / 429, 84.0 / 429, 89.0 / 429,
    84.0 / 429, 69.0 / 429, 44.0 / 429, 9.0 / 429, -36.0 / 429,
};

// One-sided set: the evaluation point is the newest reading, so the last weight dominates. The
// weights sum to 1, which is why a constant series passes through unchanged.
const double s_adSmooth_5_0_2[] = {
    0.107143, -0.107143, -0.142857, 0.0, 0.321429, 0.821428,
};

// Slope weights sum to 0, so a constant offset in the readings cancels. Against the positions -5
// to 0 they sum to 1, so a series rising by 1 per step gives a slope of 1.
const double s_adDeriv_5_0_2[] = {
    0.303571, -0.175000, -0.385714, -0.328571, -0.003571, 0.589285,
};

const double s_adSmooth_6_4_2[] = {
    -0.111888, -0.008392, 0.074126, 0.135664, 0.176224, 0.195804,
    0.194406, 0.172028, 0.128671, 0.064336, -0.020979,
};

const double s_adSmooth_7_3_2[] = {
    -0.104895, -0.023776, 0.043357, 0.096503, 0.135664, 0.160839,
    0.172028, 0.169231, 0.152448, 0.121678, 0.076923,
};

const double s_adSmooth_8_2_2[] = {
    -0.062937, -0.025175, 0.010256, 0.043357, 0.074126, 0.102564,
    0.128671, 0.152448, 0.173893, 0.193007, 0.209790,
};

const double s_adSmooth_9_1_2[] = {
    0.013986, -0.012587, -0.025175, -0.023776, -0.008392, 0.020979,
    0.064336, 0.121678, 0.193007, 0.278322, 0.377622,
};

const double s_adSmooth_10_0_2[] = {
    0.125874, 0.013986, -0.062937, -0.104895, -0.111888, -0.083916,
    -0.020979, 0.076923, 0.209790, 0.377622, 0.580419,
};

const double s_adDeriv_10_0_2[] = {
    0.129371, 0.033566, -0.038928, -0.088112, -0.113986, -0.116550,
    -0.095804, -0.051748, 0.015618, 0.106294, 0.220280,
};

const double s_adSmooth_20_0_2[] = {
    0.096555, 0.055900, 0.020892, -0.008470, -0.032185, -0.050254,
    -0.062676, -0.069452, -0.070581, -0.066064, -0.055900, -0.040090,
    -0.018633, 0.008470, 0.041220, 0.079616, 0.123659, 0.173348,
    0.228684, 0.289667, 0.356296,
};

const double s_adDeriv_20_0_2[] = {
    0.043478, 0.027837, 0.013980, 0.001905, -0.008387, -0.016895,
    -0.023620, -0.028562, -0.031722, -0.033098, -0.032690, -0.030500,
    -0.026527, -0.020770, -0.013231, -0.003908, 0.007198, 0.020087,
    0.034759, 0.051214, 0.069452,
};

const double s_adSmooth_5_0_4[] = {
    0.003966, -0.019837, 0.039686, -0.039686, 0.019833, 0.996040,
};

const double s_adDeriv_5_0_4[] = {
    0.264573, -1.072914, 1.312411, 0.354595, -2.677665, 1.818993,
};

const double s_adSmooth_10_0_4[] = {
    0.041831, -0.069794, -0.034835, 0.034980, 0.069833, 0.041821,
    -0.035051, -0.104863, -0.069784, 0.209930, 0.915934,
};

const double s_adDeriv_10_0_4[] = {
    0.232696, -0.336396, -0.231131, 0.094646, 0.332634, 0.320072,
    0.039739, -0.380044, -0.665419, -0.396986, 0.990195,
};

const double s_adSmooth_20_0_4[] = {
    0.072921, -0.019200, -0.057581, -0.059080, -0.038188, -0.007023,
    0.024666, 0.049503, 0.062483, 0.060972, 0.044706, 0.015795,
    -0.021283, -0.059676, -0.090162, -0.101147, -0.078668, -0.006389,
    0.134398, 0.364771, 0.708180,
};

const double s_adDeriv_20_0_4[] = {
    0.125211, -0.023594, -0.091295, -0.101467, -0.074641, -0.028314,
    0.023059, 0.068059, 0.098307, 0.108465, 0.096229, 0.062336,
    0.010561, -0.052283, -0.116342, -0.168726, -0.193506, -0.171714,
    -0.081343, 0.102651, 0.408353,
};

// One tabulated window shape with its weights. A null m_pdDeriv1 sends CNumSmoothSG::Deriv1 to its
// plain slope formula.
struct SCoefRow {
    unsigned short m_uiNl;
    unsigned short m_uiNr;
    unsigned short m_uiOrder;
    const double* m_pdSmooth;
    const double* m_pdDeriv1;
    const double* m_pdDeriv2;
};

// Takes the weights by array reference so that N is deduced from the table itself. A table with a
// missing or extra entry then fails to compile instead of being read out of bounds.
template <unsigned short NL, unsigned short NR, unsigned short ORDER, std::size_t N>
constexpr SCoefRow Row(const double (&adSmooth)[N])
{
    static_assert(N == NL + NR + 1u, "one weight per reading");
    return SCoefRow{NL, NR, ORDER, adSmooth, nullptr, nullptr};
}

template <unsigned short NL, unsigned short NR, unsigned short ORDER, std::size_t N>
constexpr SCoefRow Row(const double (&adSmooth)[N], const double (&adDeriv1)[N])
{
    static_assert(N == NL + NR + 1u, "one weight per reading");
    return SCoefRow{NL, NR, ORDER, adSmooth, adDeriv1, nullptr};
}

// In search order.
constexpr SCoefRow s_asCoef[] = {
    Row<2, 2, 2>(s_adSmooth_2_2_2),
    Row<3, 3, 2>(s_adSmooth_3_3_2),
    Row<4, 4, 2>(s_adSmooth_4_4_2),
    Row<5, 5, 2>(s_adSmooth_5_5_2),
    Row<5, 0, 2>(s_adSmooth_5_0_2, s_adDeriv_5_0_2),
    Row<6, 4, 2>(s_adSmooth_6_4_2),
    Row<7, 3, 2>(s_adSmooth_7_3_2),
    Row<8, 2, 2>(s_adSmooth_8_2_2),
    Row<9, 1, 2>(s_adSmooth_9_1_2),
    Row<10, 0, 2>(s_adSmooth_10_0_2, s_adDeriv_10_0_2),
    Row<20, 0, 2>(s_adSmooth_20_0_2, s_adDeriv_20_0_2),
    Row<5, 0, 4>(s_adSmooth_5_0_4, s_adDeriv_5_0_4),
    Row<10, 0, 4>(s_adSmooth_10_0_4, s_adDeriv_10_0_4),
    Row<20, 0, 4>(s_adSmooth_20_0_4, s_adDeriv_20_0_4),
};

// Weights of the least-squares polynomial's deriv-th coefficient, from the normal equations
// solved by Crout's LU decomposition with implicit partial pivoting.
const double* ComputeWeights(unsigned int nl, unsigned int nr, unsigned int order,
                             unsigned int deriv)
{
    // Solves the normal equations with a unit vector on the right, which yields one row of the
    // inverse matrix; that row, used as a polynomial in the position, gives the weights. With nl =
    // nr = 1 and order 1 the matrix is diagonal with 3 and 2: deriv 0 gives 1/3, 1/3, 1/3 and
    // deriv 1 gives -1/2, 0, 1/2. The caller owns the returned array.
    const unsigned int uiSpan = nl + nr;
    double* pdWeights = new double[uiSpan + 1];
    // Fewer readings than coefficients determine only a lower degree, which they fit exactly.
    order = std::min(order, uiSpan);
    // Tested after order has been lowered. For nl + nr = 1 and order 2 the fit is a straight line,
    // so deriv 2 gets zero weights, and b[deriv] below stays within its M entries.
    if (deriv > order) {
        std::fill(pdWeights, pdWeights + uiSpan + 1, 0.0);
        return pdWeights;
    }

    const unsigned int M = order + 1;
    std::vector<double> adMoment(2 * order + 1);
    // Entry (i, j) of the normal matrix is the sum of k to the power i + j over positions -nl to
    // nr, so 2 * order + 1 moments fill all of it.
    for (unsigned int p = 0; p <= 2 * order; ++p) {
        // Position 0 contributes to the zeroth moment alone, which makes that moment the number of
        // readings.
        double dSum = p == 0 ? 1.0 : 0.0;
        for (unsigned int k = 1; k <= nr; ++k) dSum += std::pow(static_cast<double>(k), p);
        for (unsigned int k = 1; k <= nl; ++k) dSum += std::pow(-static_cast<double>(k), p);
        adMoment[p] = dSum;
    }
    std::vector<double> a(M * M);
    for (unsigned int i = 0; i < M; ++i)
        for (unsigned int j = 0; j < M; ++j) a[i * M + j] = adMoment[i + j];

    std::vector<double> adScale(M);
    std::vector<unsigned int> auiPivot(M);
    // Pivots are compared relative to the largest entry of their row. The moments grow steeply
    // with the power, so raw sizes would favour the high-power rows.
    for (unsigned int i = 0; i < M; ++i) {
        double dBig = 0.0;
        for (unsigned int j = 0; j < M; ++j) dBig = std::max(dBig, std::fabs(a[i * M + j]));
        adScale[i] = dBig > 0.0 ? 1.0 / dBig : 1.0;
    }
    // Factors in place, column by column: the upper factor ends up on and above the diagonal, the
    // lower one below it with an implied diagonal of 1. Column j uses the finished columns to its
    // left, so the order of these loops matters.
    for (unsigned int j = 0; j < M; ++j) {
        for (unsigned int i = 0; i < j; ++i) {
            double dSum = a[i * M + j];
            for (unsigned int k = 0; k < i; ++k) dSum -= a[i * M + k] * a[k * M + j];
            a[i * M + j] = dSum;
        }
        double dBig = 0.0;
        unsigned int uiMax = j;
        for (unsigned int i = j; i < M; ++i) {
            double dSum = a[i * M + j];
            for (unsigned int k = 0; k < j; ++k) dSum -= a[i * M + k] * a[k * M + j];
            a[i * M + j] = dSum;
            // The last of equally good pivots wins.
            const double dMerit = adScale[i] * std::fabs(dSum);
            if (dMerit >= dBig) {
                dBig = dMerit;
                uiMax = i;
            }
        }
        if (uiMax != j) {
            for (unsigned int k = 0; k < M; ++k) std::swap(a[uiMax * M + k], a[j * M + k]);
            // A one-way copy is enough, because the scale of row j is not read again once column j
            // has its pivot.
            adScale[uiMax] = adScale[j];
        }
        auiPivot[j] = uiMax;
        // Keeps the divisions just below and in the back substitution from dividing by zero when a
        // column leaves no pivot.
        if (a[j * M + j] == 0.0) a[j * M + j] = 1e-20;
        for (unsigned int i = j + 1; i < M; ++i) a[i * M + j] /= a[j * M + j];
    }

    std::vector<double> b(M, 0.0);
    b[deriv] = 1.0;
    bool fStarted = false;
    unsigned int uiFirst = 0;
    // Forward substitution, undoing the recorded row swaps on the way. Terms before the first
    // nonzero entry of b would add nothing, so the inner sum starts at uiFirst.
    for (unsigned int i = 0; i < M; ++i) {
        const unsigned int ip = auiPivot[i];
        double dSum = b[ip];
        b[ip] = b[i];
        if (fStarted) {
            for (unsigned int j = uiFirst; j < i; ++j) dSum -= a[i * M + j] * b[j];
        } else if (dSum != 0.0) {
            fStarted = true;
            uiFirst = i;
        }
        b[i] = dSum;
    }
    // Back substitution from the last coefficient up. The test decrements before the body runs, so
    // the unsigned index ends cleanly at 0.
    for (unsigned int i = M; i-- > 0;) {
        double dSum = b[i];
        for (unsigned int j = i + 1; j < M; ++j) dSum -= a[i * M + j] * b[j];
        b[i] = dSum / a[i * M + i];
    }

    // Index 0 is the oldest reading at position -nl, and index nl is the evaluation point at
    // position 0, where the weight is simply b[0].
    for (unsigned int uiIndex = 0; uiIndex <= uiSpan; ++uiIndex) {
        const double k = static_cast<double>(uiIndex) - nl;
        double dWeight = b[0];
        double dPower = 1.0;
        for (unsigned int j = 1; j <= order; ++j) {
            dPower *= k;
            dWeight += b[j] * dPower;
        }
        pdWeights[uiIndex] = dWeight;
    }
    return pdWeights;
}

// Weights of one derivative order: [polynomial order][nl + nr][nl].
struct SWeightCache {
    std::vector<std::vector<std::vector<const double*>>> m_aOrders;
};

// Grows a cache level to hold index, by at least a minimum and by doubling.
template <typename T>
void GrowFor(std::vector<T>& level, std::size_t index, std::size_t minimum)
{
    // Asking for index 12 of a level holding 12 entries grows it to 24, the largest of 13, the
    // minimum 12 and twice 12.
    if (index < level.size()) return;
    level.resize(std::max({index + 1, minimum, 2 * level.size()}));
}

double WindowSum(const double* pdWeights, const double* pdData, unsigned int n)
{
    double dSum = 0.0;
    for (unsigned int i = 0; i < n; ++i) dSum += pdWeights[i] * pdData[i];
    return dSum;
}

} // namespace

// Walks the cache by derivative, order and span, creating levels as needed, and computes weights
// when the slot is still null. Later calls for the same shape return the same pointer.
const double* CNumSmoothSG::FindSmooth(unsigned short nl, unsigned short nr,
                                       unsigned short order, unsigned short deriv)
{
    // Also guards the index into the three caches below.
    if (deriv > 2) return nullptr;
    // Never freed: the weights handed out stay valid until the process ends.
    static SWeightCache* const s_aCacheSet = new SWeightCache[3];
    // Growing a level can move its elements, so each reference is taken after its level has grown.
    // The weight arrays are separate allocations and do not move, which keeps pointers already
    // handed out valid.
    auto& aOrders = s_aCacheSet[deriv].m_aOrders;
    GrowFor(aOrders, order, 12);
    const unsigned int uiSpan = static_cast<unsigned int>(nl) + nr;
    auto& aSpans = aOrders[order];
    GrowFor(aSpans, uiSpan, 100);
    auto& aByNl = aSpans[uiSpan];
    // A span of nl + nr allows nl from 0 to nl + nr, hence one slot more than the span.
    if (aByNl.empty()) aByNl.resize(uiSpan + 1, nullptr);
    const double*& pdWeights = aByNl[nl];
    if (!pdWeights) pdWeights = ComputeWeights(nl, nr, order, deriv);
    return pdWeights;
}

// An odd length such as 5 selects 2 + 2 + 1 weights, which match the window. An even length such
// as 6 selects 7, so Fitting rejects them and the plain mean and slope apply.
CNumSmoothSG::CNumSmoothSG(unsigned short length, unsigned short order) : m_adWindow(length)
{
    for (unsigned int i = 0; i < length; ++i) m_adWindow[i] = 0.0;
    SetCoeff(length / 2, length / 2, order);
}

void CNumSmoothSG::SetDim(unsigned short nl, unsigned short nr, unsigned short order)
{
    // Read before the resize, since positions from the old length onwards are the ones to be
    // zeroed. After growing from 5 to 11 a full window holds 5 readings, and new ones are appended
    // behind them.
    const unsigned int uiOld = m_adWindow.GetCount();
    const unsigned int uiNew = static_cast<unsigned int>(nl) + nr + 1;
    m_adWindow.Resize(uiNew);
    for (unsigned int i = uiOld; i < uiNew; ++i) m_adWindow[i] = 0.0;
    // The count keeps meaning readings stored.
    m_uiPointCount = static_cast<unsigned short>(std::min<unsigned int>(m_uiPointCount, uiNew));
    SetCoeff(nl, nr, order);
}

// Looks for a tabulated shape first, then for the plain symmetric case, and computes weights for
// the rest. It leaves the window alone, so the length recorded here is what Fitting later
// compares.
void CNumSmoothSG::SetCoeff(unsigned short nl, unsigned short nr, unsigned short order)
{
    m_uiWeightCount = static_cast<unsigned int>(nl) + nr + 1;
    for (const SCoefRow& row : s_asCoef) {
        if (row.m_uiNl == nl && row.m_uiNr == nr && row.m_uiOrder == order) {
            m_pdSmooth = row.m_pdSmooth;
            m_pdDeriv1 = row.m_pdDeriv1;
            // The second derivative is computed even for tabulated shapes, as no row supplies
            // weights for it.
            m_pdDeriv2 = FindSmooth(nl, nr, order, 2);
            return;
        }
    }
    // Reached only when the table has no matching row: 5, 5, 2 is served above, while 5, 5, 1
    // arrives here, and for a symmetric straight-line fit the value at the centre is exactly the
    // mean.
    if (order <= 2 && nl == nr) {
        // Symmetric low-order windows: plain mean and slope about the centre.
        m_pdSmooth = nullptr;
        m_pdDeriv1 = nullptr;
        m_pdDeriv2 = nullptr;
        return;
    }
    m_pdSmooth = FindSmooth(nl, nr, order, 0);
    m_pdDeriv1 = FindSmooth(nl, nr, order, 1);
    m_pdDeriv2 = FindSmooth(nl, nr, order, 2);
}

void CNumSmoothSG::AddPoint(double x)
{
    const unsigned int n = m_adWindow.GetCount();
    if (n == 0) return;
    if (m_uiPointCount < n) {
        m_adWindow[m_uiPointCount++] = x;
        return;
    }
    double* pdWindow = &m_adWindow[0];
    // Copying forwards is valid for this overlap because the destination starts before the source.
    std::copy(pdWindow + 1, pdWindow + n, pdWindow);
    pdWindow[n - 1] = x;
}

void CNumSmoothSG::ShiftData(double d)
{
    // Stops at the stored count so that positions not yet filled keep their value.
    for (unsigned int i = 0; i < m_uiPointCount; ++i) m_adWindow[i] += d;
}

void CNumSmoothSG::Clear()
{
    m_uiPointCount = 0;
}

const double* CNumSmoothSG::Fitting(const double* pdWeights) const
{
    // WeightedSum reads one weight per window position, so a set of another length would be
    // misaligned or read past its end. A null set passes through as null, and callers treat both
    // cases alike.
    return m_uiWeightCount == m_adWindow.GetCount() ? pdWeights : nullptr;
}

double CNumSmoothSG::WeightedSum(const double* pdWeights) const
{
    return WindowSum(pdWeights, m_adWindow.GetData(), m_adWindow.GetCount());
}

double CNumSmoothSG::Smooth() const
{
    const unsigned int n = m_adWindow.GetCount();
    if (const double* pdWeights = Fitting(m_pdSmooth)) return WeightedSum(pdWeights);
    if (n == 0) return 0.0;
    double dSum = 0.0;
    for (unsigned int i = 0; i < n; ++i) dSum += m_adWindow[i];
    return dSum / n;
}

// The plain slope divides the sum of offset times reading by the sum of squared offsets, n(n² - 1)
// / 12. For n = 5 that is 10, for n = 4 it is 5. It would be 0 for a single reading, hence the
// early return.
double CNumSmoothSG::Deriv1() const
{
    const unsigned int n = m_adWindow.GetCount();
    if (const double* pdWeights = Fitting(m_pdDeriv1)) return WeightedSum(pdWeights);
    if (n <= 1) return 0.0;
    // Positions about the centre, which lies between two readings when n is even.
    const double dCentre = (n - 1) / 2.0;
    double dSum = 0.0;
    for (unsigned int i = 0; i < n; ++i) dSum += (i - dCentre) * m_adWindow[i];
    // Converted first so that the cube is formed in floating point and cannot wrap as an unsigned
    // product would.
    const double dN = n;
    return dSum / (dN * (dN * dN - 1.0) / 12.0);
}

double CNumSmoothSG::Deriv2() const
{
    // The weights give the coefficient of the squared term, which is half the second derivative.
    if (const double* pdWeights = Fitting(m_pdDeriv2)) return 2.0 * WeightedSum(pdWeights);
    return 0.0;
}

CNumSmoothSGFull::CNumSmoothSGFull(unsigned short nl, unsigned short nr, unsigned short order)
    : m_uiNl(nl), m_uiNr(nr), m_uiOrder(order)
{
}

// With nl = nr = 2 and n = 7, outputs 0 and 1 come from the first five readings, 2 to 4 from
// centred windows, and 5 and 6 from the last five readings.
void CNumSmoothSGFull::Smooth(unsigned int n, const double* in, double* out) const
{
    const unsigned int N = GetLength();
    if (n < N) {
        std::copy(in, in + n, out);
        return;
    }
    for (unsigned int j = 0; j < m_uiNl; ++j)
        out[j] = WindowSum(CNumSmoothSG::FindSmooth(j, N - 1 - j, m_uiOrder, 0), in, N);
    const double* pdCentral = CNumSmoothSG::FindSmooth(m_uiNl, m_uiNr, m_uiOrder, 0);
    for (unsigned int j = m_uiNl; j + m_uiNr < n; ++j)
        out[j] = WindowSum(pdCentral, in + (j - m_uiNl), N);
    // Here t counts back from the end: t = 0 is the last reading, evaluated with N - 1 older
    // readings and none newer.
    for (unsigned int t = 0; t < m_uiNr; ++t)
        out[n - 1 - t] = WindowSum(CNumSmoothSG::FindSmooth(N - 1 - t, t, m_uiOrder, 0),
                                   in + (n - N), N);
}

// GetSmooth relies on the stored pointer: the last leading value is taken at position nl, which
// leaves the central weights current for the eCentral values that follow.
double CNumSmoothSGFull::SmoothAt(unsigned int position)
{
    const unsigned int N = GetLength();
    m_pdWeights = CNumSmoothSG::FindSmooth(position, N - 1 - position, m_uiOrder, 0);
    return WindowSum(m_pdWeights, m_adWindow.GetData(), N);
}

// Accepts a reading in the states with nothing pending: idle, filling and waiting. AddRaw and
// ApplyHeld call it just then, because m_fOutputReady is set in all the other states.
void CNumSmoothSGFull::Take(double x)
{
    const unsigned int N = GetLength();
    switch (m_eState) {
    case eIdle:
        m_adWindow.SetDim(N, true);
        m_uiPointCount = 0;
        m_eState = eFilling;
        // A new series wants its readings, as the first did.
        m_fInputWanted = true;
        [[fallthrough]];
    case eFilling:
        m_adWindow[m_uiPointCount++] = x;
        // A full window releases nl + 1 values at once, for positions 0 to nl, before another
        // reading is needed.
        if (m_uiPointCount == N) {
            m_fOutputReady = true;
            m_fInputWanted = false;
            m_uiOutPos = 0;
            m_eState = eLeading;
        }
        break;
    case eWaiting: {
        double* pdWindow = &m_adWindow[0];
        std::copy(pdWindow + 1, pdWindow + N, pdWindow);
        pdWindow[N - 1] = x;
        m_fOutputReady = true;
        m_fInputWanted = false;
        m_eState = eCentral;
        break;
    }
    default:
        break;
    }
}

// Decides what the end of the series still owes: a part-filled window is returned unsmoothed, a
// full one yields its last nr values, and with nr = 0 nothing remains.
void CNumSmoothSGFull::End()
{
    switch (m_eState) {
    case eIdle:
        m_fOutputReady = false;
        m_fInputWanted = false;
        break;
    case eFilling:
        m_fInputWanted = false;
        if (m_uiPointCount > 0) {
            m_fOutputReady = true;
            m_uiOutPos = 0;
            m_eState = eUnsmoothed;
        } else {
            m_fOutputReady = false;
            m_eState = eIdle;
        }
        break;
    case eWaiting:
        m_fInputWanted = false;
        if (m_uiNr > 0) {
            // Counts down to 0 as the distance from the newest reading. With nr = 2 and a window
            // of 5, the values are taken at positions 3 and then 4.
            m_uiOutPos = m_uiNr - 1;
            m_fOutputReady = true;
            m_eState = eTrailing;
        } else {
            m_fOutputReady = false;
            m_uiPointCount = 0;
            m_eState = eIdle;
        }
        break;
    default:
        break;
    }
}

// The ring is sized on first use. The window length is fixed at construction, so the size test
// does not discard entries later.
bool CNumSmoothSGFull::Hold(double x, bool fEnd)
{
    const unsigned int uiCapacity = GetLength() + 1;
    if (m_aHeld.GetCount() != uiCapacity) {
        m_aHeld.SetDim(uiCapacity, true);
        m_uiHeldFirst = 0;
        m_uiHeldCount = 0;
    }
    if (m_uiHeldCount == uiCapacity) return false;
    // The write slot wraps round: with 6 slots, first entry at 4 and 3 held, the new entry goes to
    // slot 1.
    m_aHeld[(m_uiHeldFirst + m_uiHeldCount) % uiCapacity] = SHeld{x, fEnd};
    ++m_uiHeldCount;
    return true;
}

// Stops as soon as an entry makes a value pending, since applying another would overwrite the
// window that value is computed from. On return either a value is pending or the ring is empty.
void CNumSmoothSGFull::ApplyHeld()
{
    while (!m_fOutputReady && m_uiHeldCount > 0) {
        const SHeld held = m_aHeld[m_uiHeldFirst];
        m_uiHeldFirst = (m_uiHeldFirst + 1) % m_aHeld.GetCount();
        --m_uiHeldCount;
        if (held.m_fEnd)
            End();
        else
            Take(held.m_dValue);
    }
}

bool CNumSmoothSGFull::AddRaw(double x)
{
    if (m_fOutputReady || m_uiHeldCount > 0) return Hold(x, false);
    Take(x);
    return true;
}

// The end is queued as a marker behind the held readings, so it takes effect after them and a
// following series can be queued behind it.
bool CNumSmoothSGFull::EndOfData()
{
    if (m_fOutputReady || m_uiHeldCount > 0) return Hold(0.0, true);
    End();
    return true;
}

// With nl = nr = 1 and four readings, the third releases values 0 and 1, the fourth releases value
// 2, and the end releases value 3, so the output is as long as the input.
double CNumSmoothSGFull::GetSmooth()
{
    double dValue = 0.0;
    switch (m_eState) {
    case eLeading:
        dValue = SmoothAt(m_uiOutPos);
        if (m_uiOutPos == m_uiNl) {
            m_fOutputReady = false;
            m_fInputWanted = true;
            m_eState = eWaiting;
        } else {
            ++m_uiOutPos;
        }
        break;
    case eCentral:
        dValue = WindowSum(m_pdWeights, m_adWindow.GetData(), GetLength());
        m_fOutputReady = false;
        m_fInputWanted = true;
        m_eState = eWaiting;
        break;
    case eTrailing:
        dValue = SmoothAt(GetLength() - 1 - m_uiOutPos);
        if (m_uiOutPos == 0) {
            m_fOutputReady = false;
            m_fInputWanted = false;
            m_uiPointCount = 0;
            m_eState = eIdle;
        } else {
            --m_uiOutPos;
        }
        break;
    case eUnsmoothed:
        dValue = m_adWindow[m_uiOutPos++];
        if (m_uiOutPos == m_uiPointCount) {
            m_fOutputReady = false;
            m_fInputWanted = false;
            m_uiPointCount = 0;
            m_eState = eIdle;
        }
        break;
    default:
        return 0.0;
    }
    // Must come after the value is computed and the state updated, because a held reading may
    // shift the window. It can make the next value pending at once, so IsOutputReady may still be
    // true after this call.
    ApplyHeld();
    return dValue;
}
