#include "platform/platform.h"

namespace NPlatform {

// The board's chain holds real units.
bool UnitsAreSimulated()
{
    return false;
}

}  // namespace NPlatform
