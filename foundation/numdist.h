#pragma once
// Running power sums and extremes of a series: its mean, spread and higher moments without
// keeping the values. The moments come from raw sums, so a large mean with a small spread loses
// precision; the guards keep every result defined.

class CNumDistribution {
public:
    CNumDistribution() { Init(); }

    void Init();

    void Add(double x);
    void Add(unsigned int n, const double* x);
    void Add(unsigned int n, const float* x);
    // x counted with weight w; the extremes take x whatever the weight.
    void Add(double x, double w);
    void Add(unsigned int n, const double* x, const double* w);
    void Add(unsigned int n, const float* x, const float* w);
    // Merges another series.
    void Add(const CNumDistribution& other);

    bool operator==(const CNumDistribution& other) const;
    bool operator!=(const CNumDistribution& other) const { return !(*this == other); }

    double Count() const { return m_dCount; }
    double Ave() const;
    // Population variance and standard deviation (division by the count).
    double Var() const;
    double StdDev() const;
    double SampleVar() const;
    double SampleStdDev() const;
    // Population standard deviation over the mean; 0 unless the mean is positive.
    double CoefVar() const;
    double Skewness() const;
    // Excess kurtosis.
    double Kurtosis() const;
    double Max() const { return m_dMax; }
    double Min() const { return m_dMin; }

private:
    double m_dCount;
    double m_dSum;
    double m_dSum2;
    double m_dSum3;
    double m_dSum4;
    double m_dMin;
    double m_dMax;
};
