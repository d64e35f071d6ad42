/*
 * Evaluates a table of x, y pairs between its nodes, either along straight chords or along Akima
 * cubics, and also gives the slope and the next extreme. The table setters filter their input
 * through Keep and leave x strictly rising, which matters because the interval formulas divide by
 * the gaps in x. Changing the table or the type drops the derived slopes, and the next query
 * rebuilds them through Prepare. Queries also remember the last interval used, so even a lookup
 * changes the object and sharing one between threads needs a lock.
 */
#include "foundation/numintrp.h"

#include "foundation/debug.h"

#include <algorithm>
#include <cmath>
#include <utility>

CNumInterpolate::CNumInterpolate(EType type) : m_eType(type) {}

CNumInterpolate::CNumInterpolate(unsigned int n, const double* x, const double* y, EType type)
    : m_eType(type)
{
    Set(n, x, y);
}

CNumInterpolate::CNumInterpolate(const CNumVector<double>& x, const CNumVector<double>& y,
                                 EType type)
    : m_eType(type)
{
    Set(x, y);
}

void CNumInterpolate::Set(unsigned int n, const double* x, const double* y)
{
    // Only pairs with a NaN x are dropped here; a NaN would defeat the comparisons of the sort and
    // of the merge below.
    Keep(n, x, y, 1, false);
    const unsigned int uiCount = m_adX.GetCount();

    // Selection sort: the first of equal x stays first, so merged means add in table order.
    for (unsigned int i = 0; i + 1 < uiCount; ++i) {
        unsigned int uiMin = i;
        for (unsigned int j = i + 1; j < uiCount; ++j)
            if (m_adX[j] < m_adX[uiMin]) uiMin = j;
        if (uiMin != i) {
            std::swap(m_adX[i], m_adX[uiMin]);
            std::swap(m_adY[i], m_adY[uiMin]);
        }
    }

    unsigned int uiOut = 0;
    // Each run of equal x collapses into one node with the mean y: (1,2), (1,4), (3,5) become
    // (1,3), (3,5). Writing in place works because uiOut never passes uiRun.
    for (unsigned int uiRun = 0; uiRun < uiCount;) {
        unsigned int uiEnd = uiRun + 1;
        double dSum = m_adY[uiRun];
        while (uiEnd < uiCount && m_adX[uiEnd] == m_adX[uiRun]) dSum += m_adY[uiEnd++];
        m_adX[uiOut] = m_adX[uiRun];
        m_adY[uiOut] = dSum / (uiEnd - uiRun);
        ++uiOut;
        uiRun = uiEnd;
    }
    m_adX.SetDim(uiOut, true);
    m_adY.SetDim(uiOut, true);
    ClearExtra();

    for (unsigned int i = 1; i < uiOut; ++i)
        if (!(m_adX[i] > m_adX[i - 1])) ZdxAssertFailed(10, __FILE__, __LINE__);
}

void CNumInterpolate::Set(const CNumVector<double>& x, const CNumVector<double>& y)
{
    // The longer vector's surplus has no partner and is ignored.
    Set(std::min(x.GetCount(), y.GetCount()), x.GetData(), y.GetData());
}

// Copies the usable pairs, reading backwards when step is not positive so that a falling table
// comes out rising. With fRising, an x not above the last one kept is dropped: 1, 3, 2, 4 keeps 1,
// 3, 4. Unlike the sorting Set, duplicates are not averaged; the first one visited wins.
void CNumInterpolate::Keep(unsigned int n, const double* x, const double* y, int step,
                           bool fRising)
{
    // Built apart, so that a table may be set from its own vectors.
    CNumVector<double> adX(n);
    CNumVector<double> adY(n);
    unsigned int uiKept = 0;
    for (unsigned int uiVisited = 0; uiVisited < n; ++uiVisited) {
        const unsigned int i = step > 0 ? uiVisited : n - 1 - uiVisited;
        if (std::isnan(x[i])) continue;
        if (fRising && uiKept > 0 && !(x[i] > adX[uiKept - 1])) continue;
        adX[uiKept] = x[i];
        adY[uiKept] = y[i];
        ++uiKept;
    }
    adX.SetDim(uiKept, true);
    adY.SetDim(uiKept, true);
    m_adX = adX;
    m_adY = adY;
    ClearExtra();
}

void CNumInterpolate::SetAscending(unsigned int n, const double* x, const double* y)
{
    Keep(n, x, y, 1, true);
}

void CNumInterpolate::SetAscending(const CNumVector<double>& x, const CNumVector<double>& y)
{
    Keep(std::min(x.GetCount(), y.GetCount()), x.GetData(), y.GetData(), 1, true);
}

void CNumInterpolate::SetDescending(unsigned int n, const double* x, const double* y)
{
    Keep(n, x, y, -1, true);
}

void CNumInterpolate::SetDescending(const CNumVector<double>& x, const CNumVector<double>& y)
{
    Keep(std::min(x.GetCount(), y.GetCount()), x.GetData(), y.GetData(), -1, true);
}

void CNumInterpolate::Set(EType type)
{
    m_eType = type;
    ClearExtra();
}

// Has to follow any change of table or type, or Prepare would go on using old tangents. The
// remembered interval may stay, since LinearFind checks it against the current size.
void CNumInterpolate::ClearExtra()
{
    m_fSetUp = false;
    m_adSlope.SetDim(0, true);
    m_adTangent.SetDim(0, true);
}

void CNumInterpolate::Prepare()
{
    if (m_fSetUp) return;
    // Set for linear tables too, although they have nothing to build.
    m_fSetUp = true;
    if (m_eType == eAkima) AkimaSetup();
}

double CNumInterpolate::Interpolate(double x)
{
    Prepare();
    const unsigned int n = m_adX.GetCount();
    // The interval code needs two nodes, so an empty table gives 0 and a single node gives a
    // constant.
    if (n == 0) return 0.0;
    if (n == 1) return m_adY[0];
    return m_eType == eAkima ? AkimaInterp(x) : LinearInterp(x);
}

CNumVector<double> CNumInterpolate::Interpolate(const CNumVector<double>& xs)
{
    CNumVector<double> result(xs.GetCount());
    for (unsigned int i = 0; i < xs.GetCount(); ++i) result[i] = Interpolate(xs[i]);
    return result;
}

double CNumInterpolate::Slope(double x)
{
    Prepare();
    if (m_adX.GetCount() < 2) return 0.0;
    return m_eType == eAkima ? AkimaSlope(x) : LinearSlope(x);
}

double CNumInterpolate::NextExtreme(double x)
{
    Prepare();
    const unsigned int n = m_adX.GetCount();
    if (n == 0) return 0.0;
    if (n == 1) return m_adX[0];
    // A linear table is not searched for turning points; its answer is the last x.
    return m_eType == eAkima ? AkimaNextExtreme(x) : m_adX[n - 1];
}

// Walks from the interval of the previous query, so neighbouring queries cost few steps. Needs at
// least two nodes and returns 0 to n - 2; an x outside the table gets the first or last interval.
// An x on an inner node gets whichever adjoining interval the walk reaches first.
unsigned int CNumInterpolate::LinearFind(double x)
{
    const unsigned int n = m_adX.GetCount();
    unsigned int i = m_uiLastInterval;
    // The table may have shrunk since the last query.
    if (i + 2 > n) i = 0;
    while (i > 0 && m_adX[i] > x) --i;
    while (i + 2 < n && m_adX[i + 1] < x) ++i;
    m_uiLastInterval = i;
    return i;
}

double CNumInterpolate::LinearInterp(double x)
{
    const unsigned int i = LinearFind(x);
    // Outside the table the end chord is extended: nodes (0,0) and (1,2) give 6 at x = 3.
    return ((m_adY[i + 1] - m_adY[i]) * (x - m_adX[i])) / (m_adX[i + 1] - m_adX[i]) + m_adY[i];
}

double CNumInterpolate::LinearSlope(double x)
{
    const unsigned int i = LinearFind(x);
    return (m_adY[i + 1] - m_adY[i]) / (m_adX[i + 1] - m_adX[i]);
}

void CNumInterpolate::AkimaSetup()
{
    const unsigned int n = m_adX.GetCount();
    if (n <= 1) return;
    CNumVector<double>& m = m_adSlope;
    // Holds n - 1 chord slopes with two padding slopes at each end, so the chords left and right
    // of node i are m[i + 1] and m[i + 2].
    m.SetDim(n + 3, true);
    m_adTangent.SetDim(n, true);
    for (unsigned int i = 0; i + 1 < n; ++i)
        m[i + 2] = (m_adY[i + 1] - m_adY[i]) / (m_adX[i + 1] - m_adX[i]);
    // The right end repeats the last chord; the left end extrapolates the first two.
    m[n + 1] = m[n];
    m[n + 2] = m[n];
    if (n > 2) {
        // First chords of 1 and 3 give -1 here and then -3.
        m[1] = 2.0 * m[2] - m[3];
        m[0] = 2.0 * m[1] - m[2];
    } else {
        // With two nodes all slopes equal the one chord, and the curve is a straight line.
        m[0] = m[2];
        m[1] = m[2];
    }
    for (unsigned int i = 0; i < n; ++i) {
        const double w1 = std::fabs(m[i + 3] - m[i + 2]);
        const double w2 = std::fabs(m[i + 1] - m[i]);
        // Each chord is weighted by the slope change on the opposite side, so the steadier side
        // dominates: slopes 0, 0, 1, 3 give w1 = 2, w2 = 0 and a tangent of 0. When both changes
        // are zero the plain mean avoids 0 / 0.
        m_adTangent[i] = w1 + w2 != 0.0 ? (m[i + 1] * w1 + m[i + 2] * w2) / (w1 + w2)
                                        : (m[i + 2] + m[i + 1]) * 0.5;
    }
}

// Gathers interval width, offset of x, chord slope and the tangents at both ends. AkimaSetup must
// have run for the current table.
CNumInterpolate::SCubic CNumInterpolate::GetCubic(unsigned int i, double x) const
{
    return SCubic{m_adX[i + 1] - m_adX[i], x - m_adX[i], m_adSlope[i + 2], m_adTangent[i],
                  m_adTangent[i + 1]};
}

double CNumInterpolate::AkimaInterp(double x)
{
    const unsigned int n = m_adX.GetCount();
    // Beyond the ends the end value is held, where the linear type extends its chord.
    if (x <= m_adX[0]) return m_adY[0];
    if (x >= m_adX[n - 1]) return m_adY[n - 1];
    const unsigned int i = LinearFind(x);
    const SCubic c = GetCubic(i, x);
    double y = (m_adY[i] + c.m_dT0 * c.m_dD) +
               ((3.0 * c.m_dS - 2.0 * c.m_dT0) - c.m_dT1) * c.m_dD * c.m_dD / c.m_dH +
               ((c.m_dT0 + c.m_dT1) - 2.0 * c.m_dS) * ((c.m_dD * c.m_dD) * c.m_dD) /
                   (c.m_dH * c.m_dH);
    // The curve stays within the two table values around it.
    const double y0 = m_adY[i];
    const double y1 = m_adY[i + 1];
    // The bounds swap roles on a falling interval, hence the two branches.
    if (y1 > y0) {
        if (y > y1) y = y1;
        if (y < y0) y = y0;
    } else {
        if (y < y1) y = y1;
        if (y > y0) y = y0;
    }
    return y;
}

double CNumInterpolate::AkimaSlope(double x)
{
    const unsigned int n = m_adX.GetCount();
    // The end nodes themselves still get their tangent; only points strictly outside are flat.
    // Inside, this is the derivative of the cubic before AkimaInterp limits its value.
    if (x < m_adX[0] || x > m_adX[n - 1]) return 0.0;
    const SCubic c = GetCubic(LinearFind(x), x);
    return c.m_dT0 + (2.0 * ((3.0 * c.m_dS - 2.0 * c.m_dT0) - c.m_dT1) * c.m_dD) / c.m_dH +
           ((c.m_dT0 + c.m_dT1) - 2.0 * c.m_dS) * (3.0 * c.m_dD * c.m_dD) / (c.m_dH * c.m_dH);
}

double CNumInterpolate::AkimaNextExtreme(double x)
{
    const unsigned int n = m_adX.GetCount();
    const double x0 = x <= m_adX[0] ? m_adX[0] : x;
    if (x0 >= m_adX[n - 1]) return m_adX[n - 1];
    for (unsigned int j = LinearFind(x0); j + 1 < n; ++j) {
        // The slope in the interval is C + B d + A d^2.
        const SCubic c = GetCubic(j, m_adX[j]);
        const double C = c.m_dT0;
        const double B = 2.0 * ((3.0 * c.m_dS - 2.0 * c.m_dT0) - c.m_dT1) / c.m_dH;
        const double A = 3.0 * ((c.m_dT0 + c.m_dT1) - 2.0 * c.m_dS) / (c.m_dH * c.m_dH);
        const double D = B * B - 4.0 * A * C;
        // No real root means the slope never reaches zero in this interval.
        if (D < 0.0) continue;
        // Taking the root with the sign of B avoids subtracting nearly equal numbers; the roots
        // are then q / A and C / q. For 2 - 3d + d^2, q is 2 and the offsets are 2 and 1.
        const double q = B > 0.0 ? -0.5 * (B + std::sqrt(D)) : -0.5 * (B - std::sqrt(D));
        // A missing root is replaced by x0, which the strict tests below reject, so a flat
        // interval is passed over.
        const double r1 = A != 0.0 ? m_adX[j] + q / A : x0;
        const double r2 = q != 0.0 ? m_adX[j] + C / q : x0;
        const double lo = std::min(r1, r2);
        const double hi = std::max(r1, r2);
        // The smaller root is tried first. The strict comparison with x0 lets a caller pass the
        // result back in to move on, and a root at the right node is left to the next interval.
        if (lo > x0 && m_adX[j] <= lo && lo < m_adX[j + 1]) return lo;
        if (hi > x0 && m_adX[j] <= hi && hi < m_adX[j + 1]) return hi;
    }
    return m_adX[n - 1];
}

std::uint64_t CNumInterpolate::GetStreamSize() const
{
    // Eight bytes for each double in both vectors; the fixed 12 include the four-byte type.
    return 12u + 8u * (static_cast<std::uint64_t>(m_adX.GetCount()) + m_adY.GetCount());
}

std::ostream& CNumInterpolate::Write(std::ostream& out) const
{
    const std::int32_t iType = m_eType;
    out.write(reinterpret_cast<const char*>(&iType), sizeof iType);
    m_adX.Write(out);
    m_adY.Write(out);
    return out;
}

std::istream& CNumInterpolate::Read(std::istream& in)
{
    std::int32_t iType = 0;
    if (!in.read(reinterpret_cast<char*>(&iType), sizeof iType) || !m_adX.Read(in) ||
        !m_adY.Read(in)) {
        // A failed read leaves an empty table instead of a partial one.
        m_adX.SetDim(0, true);
        m_adY.SetDim(0, true);
    }
    // Vectors of unequal length are cut to the shorter so that every x has its y.
    const unsigned int n = std::min(m_adX.GetCount(), m_adY.GetCount());
    m_adX.SetDim(n, true);
    m_adY.SetDim(n, true);
    ClearExtra();
    return in;
}

std::ostream& operator<<(std::ostream& out, const CNumInterpolate& table)
{
    out << static_cast<int>(table.m_eType) << '\n' << table.m_adX.GetCount() << '\n';
    for (unsigned int i = 0; i < table.m_adX.GetCount(); ++i)
        out << table.m_adX[i] << ' ' << table.m_adY[i] << '\n';
    return out;
}

std::istream& operator>>(std::istream& in, CNumInterpolate& table)
{
    // Cleared first because the early returns can leave the old table under a new type, and its
    // tangents must then be rebuilt.
    table.m_fSetUp = false;
    int iType = 0;
    if (in >> iType) table.m_eType = static_cast<CNumInterpolate::EType>(iType);
    unsigned int n = 0;
    if (!(in >> n)) return in;
    // Checked before allocating, so a corrupt count cannot demand huge vectors; the old table
    // stays.
    if (n > cuiNumVectorStreamLimit) {
        in.setstate(std::ios::failbit);
        return in;
    }
    CNumVector<double> adX(n);
    CNumVector<double> adY(n);
    unsigned int uiRead = 0;
    while (uiRead < n && in >> adX[uiRead] >> adY[uiRead]) ++uiRead;
    // A table cut short keeps the pairs read in full.
    adX.SetDim(uiRead, true);
    adY.SetDim(uiRead, true);
    table.m_adX = adX;
    table.m_adY = adY;
    table.ClearExtra();
    return in;
}
