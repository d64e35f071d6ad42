#pragma once
// Unit choices of a test's own, bound for the lifetime of the object in place of the common
// settings; the previous binding comes back afterwards. Quantities built meanwhile keep pointing
// here, so they must not outlive the object.

#include "foundation/units.h"

class CUnitChoices {
public:
    CUnitChoices()
        : m_pPreviousPressureUnit(SUnitSelections::Instance().PressureUnit()),
          m_pPreviousSampleSizeUnit(SUnitSelections::Instance().SampleSizeUnit())
    {
        SUnitSelections::Instance().Bind(&m_ePressureUnit, &m_eSampleSizeUnit);
    }
    ~CUnitChoices()
    {
        SUnitSelections::Instance().Bind(m_pPreviousPressureUnit, m_pPreviousSampleSizeUnit);
    }
    CUnitChoices(const CUnitChoices&) = delete;
    CUnitChoices& operator=(const CUnitChoices&) = delete;

    NNamedValues::EValue m_ePressureUnit = NNamedValues::ePressureUnitPsig;
    NNamedValues::EValue m_eSampleSizeUnit = NNamedValues::eSampleSizeUnitCm;

private:
    NNamedValues::EValue const* m_pPreviousPressureUnit;
    NNamedValues::EValue const* m_pPreviousSampleSizeUnit;
};
