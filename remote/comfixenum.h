#pragma once
// An enumeration or a yes/no value as it travels on the remote link: one 32-bit word. The word
// comes from the PC as it stands, so reading it never assumes it names one of the values.

#include <cstdint>
#include <type_traits>

namespace NFixedEnum32 {
template <class T, bool = std::is_enum_v<T>>
inline constexpr bool cfHoldsEveryWord = false;
template <class T>
inline constexpr bool cfHoldsEveryWord<T, true> = sizeof(std::underlying_type_t<T>) == 4;
}  // namespace NFixedEnum32

// Trivial with its word public, so that it is copied in and out of message bodies as bytes; {}
// makes it 0.
template <class T>
class CFixedEnum32 {
    static_assert(std::is_same_v<T, bool> || NFixedEnum32::cfHoldsEveryWord<T>,
                  "a bool, or an enumeration whose every 32-bit word is a value");

public:
    CFixedEnum32() = default;
    CFixedEnum32(T value) : m_ulWord(static_cast<std::uint32_t>(value)) {}

    // A bool is true for any word but 0.
    T Get() const
    {
        if constexpr (std::is_same_v<T, bool>) return m_ulWord != 0;
        else return static_cast<T>(static_cast<std::underlying_type_t<T>>(m_ulWord));
    }
    operator T() const { return Get(); }
    std::uint32_t Word() const { return m_ulWord; }

    std::uint32_t m_ulWord;
};
static_assert(sizeof(CFixedEnum32<bool>) == 4);
static_assert(std::is_trivial_v<CFixedEnum32<bool>>);
