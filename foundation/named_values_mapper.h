#pragma once
// Conversion of option values stored under the older numbering, in which the values of each
// option counted up from a base of their own.

#include "foundation/named_values.h"

#include <type_traits>

namespace NCompatibilityNamedValues {

// Only the bases of the old numbering are used; the setup loader passes further per-unit bases
// as plain numbers.
enum EValue : std::int32_t {
    eBaudRateBase = 40,
    eDataBitsBase = 48,
    eStopBitsBase = 50,
    eParityBase = 52,
    eXonXoffBase = 55,
    ePressureUnitBase = 57,
    eSampleSizeUnitBase = 59,
    eLanguageBase = 61,
    eOperationBase = 69,
    // The data files' choices.
    eEndByBase = 34,
    eMethodBase = 249,
    eVolumeModeBase = 255,
    eShapeBase = 257,
    eCellMeasureBase = 261,
};

}  // namespace NCompatibilityNamedValues

template <class T>
class TFormattedValue;

namespace NNamedValues {

// The stored value moved from the old base to the choice's minimum; a result outside minimum to
// maximum gives the minimum.
EValue MapNamedValueInRange(std::int32_t stored, EValue minimum, EValue maximum,
                            NCompatibilityNamedValues::EValue oldBase);

// Bounded conversion of a choice read under the old numbering: changes its value only.
template <class TChoice>
    requires std::is_same_v<TChoice, TFormattedValue<EValue>>
void MapNamedValue(TChoice& option, NCompatibilityNamedValues::EValue oldBase)
{
    option.SetValue(MapNamedValueInRange(option.GetValue(), option.GetMinimum(),
                                         option.GetMaximum(), oldBase));
}

// Plain conversion of one value, without a range check.
void MapNamedValue(EValue& value, EValue newBase, NCompatibilityNamedValues::EValue oldBase);

}  // namespace NNamedValues
