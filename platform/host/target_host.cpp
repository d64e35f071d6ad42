/*
 * Tells callers that the host build is not the controller board.
 */
#include "platform/platform.h"

namespace NPlatform {

bool OnBoard()
{
    return false;
}

}  // namespace NPlatform
