#include "foundation/named_values_mapper.h"

namespace NNamedValues {

EValue MapNamedValueInRange(std::int32_t stored, EValue minimum, EValue maximum,
                            NCompatibilityNamedValues::EValue oldBase)
{
    // In 64 bits: a corrupt stored value must not overflow into the range.
    const std::int64_t candidate = std::int64_t{stored} - oldBase + minimum;
    if (candidate < minimum || candidate > maximum)
        return minimum;
    return static_cast<EValue>(candidate);
}

void MapNamedValue(EValue& value, EValue newBase, NCompatibilityNamedValues::EValue oldBase)
{
    value = static_cast<EValue>(std::int64_t{value} - oldBase + newBase);
}

}  // namespace NNamedValues
