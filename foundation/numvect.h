#pragma once
// A numeric vector that owns one array and keeps its capacity apart from its element count.
// Storage is only ever reallocated to exactly the size asked for, and shrinking keeps it, so the
// elements beyond the count survive until the next reallocation.

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>
#include <type_traits>

// The most elements a byte stream may announce: far above any table or data set of the system,
// low enough that a damaged count cannot exhaust the board's memory.
inline constexpr std::uint32_t cuiNumVectorStreamLimit = 65536;

static_assert(sizeof(bool) == 1, "a bool element occupies one byte");

template <typename T>
concept CNumVectorArithmetic = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

template <typename T>
class CNumVector {
public:
    CNumVector() = default;
    explicit CNumVector(unsigned int n) { SetDim(n, false); }
    CNumVector(unsigned int n, const T* values)
    {
        SetDim(n, false);
        std::copy(values, values + n, m_pData);
    }
    CNumVector(const CNumVector& other)
    {
        SetDim(other.m_uiCount, false);
        std::copy(other.m_pData, other.m_pData + other.m_uiCount, m_pData);
    }
    CNumVector& operator=(const CNumVector& other)
    {
        if (this != &other) {
            SetDim(other.m_uiCount, true);
            std::copy(other.m_pData, other.m_pData + other.m_uiCount, m_pData);
        }
        return *this;
    }
    ~CNumVector() { SetDim(0, true); }

    // Sets the count to n. Keeps the storage (and so the values) when it holds n elements;
    // otherwise, and always for n = 0, frees it and allocates exactly n fresh elements.
    // hasStorage is false only while constructing over raw memory.
    void SetDim(unsigned int n, bool hasStorage)
    {
        if (!hasStorage) {
            m_uiCapacity = 0;
            m_pData = nullptr;
        }
        if (m_uiCapacity < n || n == 0) {
            delete[] m_pData;
            m_pData = n > 0 ? new T[n] : nullptr;
            m_uiCapacity = n;
        }
        m_uiCount = n;
    }

    // Sets the count to n keeping the first min(count, n) elements; elements added beyond the
    // old count are left for the caller to set.
    void Resize(unsigned int n)
    {
        if (n > m_uiCapacity) {
            T* pOld = m_pData;
            const unsigned int uiKeep = m_uiCount < n ? m_uiCount : n;
            m_pData = new T[n];
            m_uiCapacity = n;
            for (unsigned int i = 0; i < uiKeep; ++i) m_pData[i] = pOld[i];
            delete[] pOld;
        }
        m_uiCount = n;
    }

    unsigned int GetCount() const { return m_uiCount; }
    unsigned int GetCapacity() const { return m_uiCapacity; }
    const T* GetData() const { return m_pData; }
    T& operator[](unsigned int i) { return m_pData[i]; }
    const T& operator[](unsigned int i) const { return m_pData[i]; }

    bool operator==(const CNumVector& other) const
    {
        return m_uiCount == other.m_uiCount &&
               std::equal(m_pData, m_pData + m_uiCount, other.m_pData);
    }
    bool operator!=(const CNumVector& other) const { return !(*this == other); }

    // Element-wise arithmetic: vectors of different counts leave the left operand unchanged.
    CNumVector& operator+=(const CNumVector& other)
        requires CNumVectorArithmetic<T>
    {
        return AddMultiple(other, T(1));
    }
    CNumVector& operator-=(const CNumVector& other)
        requires CNumVectorArithmetic<T>
    {
        if (m_uiCount == other.m_uiCount)
            for (unsigned int i = 0; i < m_uiCount; ++i) m_pData[i] -= other.m_pData[i];
        return *this;
    }
    // this[i] += k * other[i].
    CNumVector& AddMultiple(const CNumVector& other, T k)
        requires CNumVectorArithmetic<T>
    {
        if (m_uiCount == other.m_uiCount)
            for (unsigned int i = 0; i < m_uiCount; ++i) m_pData[i] += k * other.m_pData[i];
        return *this;
    }
    CNumVector& operator*=(T k)
        requires CNumVectorArithmetic<T>
    {
        for (unsigned int i = 0; i < m_uiCount; ++i) m_pData[i] *= k;
        return *this;
    }
    CNumVector& operator/=(T k)
        requires CNumVectorArithmetic<T>
    {
        for (unsigned int i = 0; i < m_uiCount; ++i) m_pData[i] /= k;
        return *this;
    }
    CNumVector operator+(const CNumVector& other) const
        requires CNumVectorArithmetic<T>
    {
        CNumVector result(*this);
        return result += other;
    }
    CNumVector operator-(const CNumVector& other) const
        requires CNumVectorArithmetic<T>
    {
        CNumVector result(*this);
        return result -= other;
    }
    CNumVector operator*(T k) const
        requires CNumVectorArithmetic<T>
    {
        CNumVector result(*this);
        return result *= k;
    }
    CNumVector operator/(T k) const
        requires CNumVectorArithmetic<T>
    {
        CNumVector result(*this);
        return result /= k;
    }
    // The sum of the products over the elements both vectors have.
    T Dot(const CNumVector& other) const
        requires CNumVectorArithmetic<T>
    {
        T sum = T(0);
        const unsigned int n = std::min(m_uiCount, other.m_uiCount);
        for (unsigned int i = 0; i < n; ++i) sum += m_pData[i] * other.m_pData[i];
        return sum;
    }

    // Byte form: the count as 4 bytes in host order, then the elements' bytes.
    bool Write(std::ostream& out) const
        requires std::is_trivially_copyable_v<T>
    {
        const std::uint32_t uiCount = m_uiCount;
        out.write(reinterpret_cast<const char*>(&uiCount), sizeof uiCount);
        if (m_uiCount > 0)
            out.write(reinterpret_cast<const char*>(m_pData),
                      static_cast<std::streamsize>(m_uiCount * sizeof(T)));
        return static_cast<bool>(out);
    }
    // Reads the byte form. A count above the limit or a short read empties the vector and fails
    // the stream, so no unread element is ever counted.
    bool Read(std::istream& in)
        requires std::is_trivially_copyable_v<T>
    {
        std::uint32_t uiCount = 0;
        if (in.read(reinterpret_cast<char*>(&uiCount), sizeof uiCount) &&
            uiCount <= cuiNumVectorStreamLimit) {
            SetDim(uiCount, true);
            if (uiCount == 0 ||
                in.read(reinterpret_cast<char*>(m_pData),
                        static_cast<std::streamsize>(uiCount * sizeof(T)))) {
                if constexpr (std::is_same_v<T, bool>) {
                    // Any byte but 0 is true; other bytes are no valid bool.
                    auto* pBytes = reinterpret_cast<unsigned char*>(m_pData);
                    for (std::uint32_t i = 0; i < uiCount; ++i) pBytes[i] = pBytes[i] != 0;
                }
                return true;
            }
        }
        SetDim(0, true);
        in.setstate(std::ios::failbit);
        return false;
    }

private:
    std::uint32_t m_uiCount = 0;
    std::uint32_t m_uiCapacity = 0;
    T* m_pData = nullptr;
};

// Element i is true when source element i is not 0.
CNumVector<bool> ToBool(const CNumVector<unsigned char>& source);
CNumVector<double> ToDouble(const CNumVector<float>& source);
