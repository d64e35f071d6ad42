/*
 * Tells callers at run time that they run on the board.
 */
#include "platform/platform.h"

namespace NPlatform {

bool OnBoard()
{
    return true;
}

}  // namespace NPlatform
