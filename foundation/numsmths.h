#pragma once
// Savitzky-Golay smoothing and differentiation of equally spaced readings: the value, first and
// second derivative (per step between readings) of the least-squares polynomial fitted to a
// window, as weighted sums over it.

#include "foundation/numvect.h"

class CNumSmoothSG {
public:
    // A window of length readings, weighted for its centre.
    CNumSmoothSG(unsigned short length, unsigned short order);

    // Re-dimensions the window to nl + nr + 1 readings, keeping the oldest that fit, and selects
    // the weights of that shape.
    void SetDim(unsigned short nl, unsigned short nr, unsigned short order);
    // Selects the weights of nl older and nr newer readings around the evaluation point. A
    // window whose length differs from nl + nr + 1 falls back to the plain results below.
    void SetCoeff(unsigned short nl, unsigned short nr, unsigned short order);

    // Appends a reading; a full window drops its oldest.
    void AddPoint(double x);
    // Moves every stored reading by d.
    void ShiftData(double d);
    // Starts a new filling; the next length readings refill the window.
    void Clear();

    unsigned int GetLength() const { return m_adWindow.GetCount(); }
    unsigned short GetPointCount() const { return m_uiPointCount; }
    bool IsFull() const { return m_uiPointCount == m_adWindow.GetCount(); }
    const CNumVector<double>& GetWindow() const { return m_adWindow; }

    // Meaningful once the window is full; positions not yet filled count as 0.
    // Without weights: the mean of the window.
    double Smooth() const;
    // Without weights: the least-squares slope about the window's centre, also for an even
    // length.
    double Deriv1() const;
    // Without weights: 0.
    double Deriv2() const;

    // The nl + nr + 1 weights, oldest reading first, that give the deriv-th coefficient (0, 1 or
    // 2) of the least-squares polynomial of the given order at the evaluation point. Computed
    // once per shape and kept for the life of the process. A window too short for the order
    // is fitted with the highest order it determines; a coefficient beyond the fitted order
    // has zero weights; deriv above 2 gives null.
    static const double* FindSmooth(unsigned short nl, unsigned short nr, unsigned short order,
                                    unsigned short deriv);

private:
    // The weights, or null when they do not fit the window.
    const double* Fitting(const double* pdWeights) const;
    double WeightedSum(const double* pdWeights) const;

    CNumVector<double> m_adWindow;
    unsigned short m_uiPointCount = 0;
    const double* m_pdSmooth = nullptr;
    const double* m_pdDeriv1 = nullptr;
    const double* m_pdDeriv2 = nullptr;
    // Length of the selected weight sets.
    unsigned int m_uiWeightCount = 0;
};

// Savitzky-Golay smoothing of a whole series, the first and last readings included: near the
// ends the window keeps its length and the evaluation point moves towards the end. Works on an
// array or on a stream, with the same values both ways.
class CNumSmoothSGFull {
public:
    CNumSmoothSGFull(unsigned short nl, unsigned short nr, unsigned short order);

    // Smooths n readings of in into out (the two must not overlap). A series shorter than the
    // window is copied unchanged.
    void Smooth(unsigned int n, const double* in, double* out) const;

    // Stream: while IsInputWanted, AddRaw the next reading; while IsOutputReady, GetSmooth;
    // after the last reading, EndOfData and GetSmooth while IsOutputReady. A reading or an end
    // offered while values are pending is held and applied, in order, as the values are
    // fetched; false when the hold is full (window length + 1 entries) and it was refused.
    bool AddRaw(double x);
    // The next smoothed value, or 0 when none is pending.
    double GetSmooth();
    bool EndOfData();

    bool IsInputWanted() const { return m_fInputWanted; }
    bool IsOutputReady() const { return m_fOutputReady; }

private:
    enum EState {
        eIdle,
        eFilling,
        eLeading,   // values at positions 0 to nl of the first window
        eCentral,   // one value pending after a new reading
        eWaiting,   // for the next reading
        eTrailing,  // values after the end of the series
        eUnsmoothed // a series shorter than the window, given back as it came
    };
    struct SHeld {
        double m_dValue;
        bool m_fEnd;
    };

    unsigned int GetLength() const { return m_uiNl + m_uiNr + 1u; }
    // The smoothed value at a window position; makes its weights the current ones.
    double SmoothAt(unsigned int position);
    void Take(double x);
    void End();
    bool Hold(double x, bool fEnd);
    void ApplyHeld();

    unsigned short m_uiNl;
    unsigned short m_uiNr;
    unsigned short m_uiOrder;
    CNumVector<double> m_adWindow;
    EState m_eState = eIdle;
    unsigned short m_uiPointCount = 0;
    unsigned short m_uiOutPos = 0;
    const double* m_pdWeights = nullptr;
    bool m_fInputWanted = true;
    bool m_fOutputReady = false;
    // Ring of what was offered while values were pending.
    CNumVector<SHeld> m_aHeld;
    unsigned int m_uiHeldFirst = 0;
    unsigned int m_uiHeldCount = 0;
};
