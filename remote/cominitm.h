#pragma once
// Records of the remote configuration service.

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CComInitTypes {
public:
    static constexpr int ciUnits = 6;

    // What the PC learns of one attached unit.
    struct SUnitConfig {
        // The first word of the unit's serial number; not terminated when 8 long.
        char m_acSerialNumber[8];
        // The unit application's version text, zero-filled.
        char m_acVersion[32];
        // The low 16 bits of the chamber volume, cm3.
        std::uint16_t m_usChamberVolume;
        std::uint8_t m_aucUnused[2];
        std::uint32_t m_ulTemperatureControl;  // 0 or 1
        std::uint32_t m_ulReversePlumbed;      // 0 or 1
        std::uint32_t m_ulHighPressure;        // 0 or 1
    };

    // Reply 100: only the first m_ulUnits records are filled, and nothing but the flag while
    // it is 0.
    struct SInstConfig {
        std::uint32_t m_ulInitDone;  // 0 or 1
        std::uint32_t m_ulUnits;
        SUnitConfig m_asUnits[ciUnits];
    };
};
static_assert(std::is_standard_layout_v<CComInitTypes::SInstConfig>);
static_assert(std::is_trivially_copyable_v<CComInitTypes::SInstConfig>);
static_assert(sizeof(CComInitTypes::SUnitConfig) == 56);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_acSerialNumber) == 0);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_acVersion) == 8);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_usChamberVolume) == 40);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_aucUnused) == 42);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_ulTemperatureControl) == 44);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_ulReversePlumbed) == 48);
static_assert(offsetof(CComInitTypes::SUnitConfig, m_ulHighPressure) == 52);
static_assert(offsetof(CComInitTypes::SInstConfig, m_ulUnits) == 4);
static_assert(offsetof(CComInitTypes::SInstConfig, m_asUnits) == 8);
static_assert(sizeof(CComInitTypes::SInstConfig) == 344);
