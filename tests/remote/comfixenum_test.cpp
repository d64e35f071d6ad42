// Enumerations and yes/no values as the PC sends them: any 32-bit word, read without assuming
// it names a value.
#include "remote/cominitm.h"
#include "remote/commanum.h"
#include "remote/comopertypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Copies raw 32-bit words over a CFixedEnum32 and checks what Word and Get give back, then copies
// the wrapper's own bytes out to a word to check the sending side. Both directions go through
// memcpy, so they hold only while the wrapper is one 32-bit word wide.
template <class T>
CFixedEnum32<T> FromWire(std::uint32_t word)
{
    CFixedEnum32<T> value{};
    std::memcpy(&value, &word, sizeof value);
    return value;
}

TEST(FixedEnum32, AnyWordReadsBackWithoutLoss)
{
    for (std::uint32_t word : {0u, 1u, 3u, 4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(word);
        const CFixedEnum32<CComManualTypes::EValve> valve = FromWire<CComManualTypes::EValve>(word);
        EXPECT_EQ(valve.Word(), word);
        EXPECT_EQ(static_cast<std::uint32_t>(valve.Get()), word);
        // Both ends are tested because 0xFFFFFFFF falls below eFill if the enumeration compares as
        // signed, above eBypass if unsigned.
        const bool inRange = valve.Get() >= CComManualTypes::eFill && valve.Get() <= CComManualTypes::eBypass;
        EXPECT_EQ(inRange, word <= 3);
        EXPECT_EQ(FromWire<bool>(word).Get(), word != 0) << "yes is any word but 0";
    }
}

TEST(FixedEnum32, ValueGoesOutAsItsWord)
{
    const CFixedEnum32<CComManualTypes::ELEDState> led(CComManualTypes::eLEDBlinking);
    std::uint32_t word = 0;
    std::memcpy(&word, &led, sizeof word);
    EXPECT_EQ(word, 2u);
    const CFixedEnum32<bool> yes(true);
    std::memcpy(&word, &yes, sizeof word);
    EXPECT_EQ(word, 1u);
}

}  // namespace
