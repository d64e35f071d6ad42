#pragma once
// The settings every unit shares: the e-mail address and the choices of the external serial
// port, the language and the two unit choices. The record lives in the common shared block, so
// a change made by one unit-slot process is seen by all; it therefore holds no pointer and is
// copied byte for byte.

#include <cstddef>
#include <type_traits>

#include "foundation/named_values.h"

struct SCommonSettings {
    // At most 319 characters and the terminating zero.
    static constexpr std::size_t cuiEMailAddressSize = 320;

    char m_szEMailAddress[cuiEMailAddressSize];
    NNamedValues::EValue m_tBaudRate;
    NNamedValues::EValue m_tDataBits;
    NNamedValues::EValue m_tStopBits;
    NNamedValues::EValue m_tParity;
    NNamedValues::EValue m_tXonXoff;
    NNamedValues::EValue m_tLanguage;
    NNamedValues::EValue m_tPressureUnit;
    NNamedValues::EValue m_tSampleSizeUnit;

    void SetDefaults()
    {
        m_szEMailAddress[0] = '\0';
        m_tBaudRate = NNamedValues::eBaud9600;
        m_tDataBits = NNamedValues::eDataBits8;
        m_tStopBits = NNamedValues::eStopBits1;
        m_tParity = NNamedValues::eParityNone;
        m_tXonXoff = NNamedValues::eXonXoffDisabled;
        m_tLanguage = NNamedValues::eLanguageEnglish;
        m_tPressureUnit = NNamedValues::ePressureUnitPsig;
        m_tSampleSizeUnit = NNamedValues::eSampleSizeUnitCm;
    }
};

static_assert(std::is_trivially_copyable_v<SCommonSettings> &&
                  std::is_standard_layout_v<SCommonSettings>,
              "the common settings live in shared memory and are copied as bytes");
static_assert(sizeof(NNamedValues::EValue) == 4, "each setting is one 32-bit word");
static_assert(sizeof(SCommonSettings) == 320 + 8 * 4,
              "the address and eight 32-bit settings, without padding");
static_assert(offsetof(SCommonSettings, m_tBaudRate) == 320 &&
                  offsetof(SCommonSettings, m_tSampleSizeUnit) == 320 + 7 * 4,
              "the settings follow the address in their fixed order");
