#pragma once
// Records of the remote manual service.

#include "remote/comfixenum.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CComManualTypes {
public:
    static constexpr int ciUnits = 6;

    // Valve numbers as the PC gives them; any other word names no valve.
    enum EValve : std::int32_t { eFill = 0, eExpansion = 1, eVent = 2, eBypass = 3 };
    static constexpr int ciValves = 4;
    // Busy-LED states as the PC gives them; any other word names none.
    enum ELEDState : std::int32_t { eLEDOff = 0, eLEDOn = 1, eLEDBlinking = 2 };

    // The live hardware state of one unit.
    struct SUnitState {
        std::uint32_t m_aulValveOpen[ciValves];  // by EValve: 1 open, else 0
        std::uint32_t m_ulBusyLED;               // an ELEDState
        float m_flPressure;                      // psig
        float m_flTemperature;                   // degrees Celsius
        // The unit's pending question, at most 4 characters, always terminated.
        char m_acQuestion[32];
        std::uint32_t m_ulQuestionPending;  // 0 or 1
    };

    // Reply 100: only the first m_ulUnits records are filled.
    struct SFullHardwareState {
        std::uint32_t m_ulUnits;
        SUnitState m_asUnits[ciUnits];
    };
};
static_assert(sizeof(CFixedEnum32<CComManualTypes::EValve>) == 4);
static_assert(sizeof(CFixedEnum32<CComManualTypes::ELEDState>) == 4);
static_assert(std::is_standard_layout_v<CComManualTypes::SFullHardwareState>);
static_assert(std::is_trivially_copyable_v<CComManualTypes::SFullHardwareState>);
static_assert(sizeof(CComManualTypes::SUnitState) == 64);
static_assert(offsetof(CComManualTypes::SUnitState, m_aulValveOpen) == 0);
static_assert(offsetof(CComManualTypes::SUnitState, m_ulBusyLED) == 16);
static_assert(offsetof(CComManualTypes::SUnitState, m_flPressure) == 20);
static_assert(offsetof(CComManualTypes::SUnitState, m_flTemperature) == 24);
static_assert(offsetof(CComManualTypes::SUnitState, m_acQuestion) == 28);
static_assert(offsetof(CComManualTypes::SUnitState, m_ulQuestionPending) == 60);
static_assert(offsetof(CComManualTypes::SFullHardwareState, m_asUnits) == 4);
static_assert(sizeof(CComManualTypes::SFullHardwareState) == 388);
