#pragma once
// Interpolation of an ascending table of (x, y) points, piecewise linear or by Akima's local
// cubics, with the slope of the curve and the next point where it turns.

#include "foundation/numvect.h"

#include <cstdint>
#include <istream>
#include <ostream>

class CNumInterpolate {
public:
    enum EType : std::int32_t { eLinear = 0, eAkima = 1 };

    explicit CNumInterpolate(EType type);
    CNumInterpolate(unsigned int n, const double* x, const double* y, EType type);
    CNumInterpolate(const CNumVector<double>& x, const CNumVector<double>& y, EType type);

    // Sorts the points by x and merges equal x into one point with the mean y. Points whose x is
    // not a number are dropped. Vectors of different counts give the points both hold.
    void Set(unsigned int n, const double* x, const double* y);
    void Set(const CNumVector<double>& x, const CNumVector<double>& y);
    // Keeps the first point and each later one whose x exceeds every x kept so far.
    void SetAscending(unsigned int n, const double* x, const double* y);
    void SetAscending(const CNumVector<double>& x, const CNumVector<double>& y);
    // The same walking from the last point to the first, so that a falling series ascends.
    void SetDescending(unsigned int n, const double* x, const double* y);
    void SetDescending(const CNumVector<double>& x, const CNumVector<double>& y);
    void Set(EType type);
    // Drops the prepared Akima data; the next evaluation prepares it again.
    void ClearExtra();

    EType GetType() const { return m_eType; }
    unsigned int GetCount() const { return m_adX.GetCount(); }
    const CNumVector<double>& GetX() const { return m_adX; }
    const CNumVector<double>& GetY() const { return m_adY; }

    double Interpolate(double x);
    CNumVector<double> Interpolate(const CNumVector<double>& xs);
    double Slope(double x);
    // The x of the next turning point of the curve after x, or the table's last x.
    double NextExtreme(double x);

    // These expect at least two points and, for the Akima ones, prepared data.
    unsigned int LinearFind(double x);
    double LinearInterp(double x);
    double LinearSlope(double x);
    void AkimaSetup();
    double AkimaInterp(double x);
    double AkimaSlope(double x);
    double AkimaNextExtreme(double x);

    // Byte form: type, x count, x values, y count, y values, in the machine's own order.
    std::uint64_t GetStreamSize() const;
    std::ostream& Write(std::ostream& out) const;
    // Keeps the interpolator's own type. A damaged stream fails it and leaves the tables empty.
    std::istream& Read(std::istream& in);

    friend std::ostream& operator<<(std::ostream& out, const CNumInterpolate& table);
    friend std::istream& operator>>(std::istream& in, CNumInterpolate& table);

private:
    void Prepare();
    // Sets both tables to the points visited forwards (step 1) or backwards (-1) whose x is a
    // number and, when fRising, exceeds every x kept so far.
    void Keep(unsigned int n, const double* x, const double* y, int step, bool fRising);

    // The cubic of interval i at x: width, offset from its start, chord slope, end tangents.
    struct SCubic {
        double m_dH;
        double m_dD;
        double m_dS;
        double m_dT0;
        double m_dT1;
    };
    SCubic GetCubic(unsigned int i, double x) const;

    EType m_eType;
    CNumVector<double> m_adX;
    CNumVector<double> m_adY;
    bool m_fSetUp = false;
    std::uint32_t m_uiLastInterval = 0;
    CNumVector<double> m_adSlope;
    CNumVector<double> m_adTangent;
};
