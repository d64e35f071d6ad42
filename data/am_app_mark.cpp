/*
 * Compares an image's leading bytes with the mark record, without the mark's terminating NUL.
 */
#include "data/am_app.h"

#include <cstring>

bool IsAMAppStandIn(const char* hex, unsigned length)
{
    const unsigned markLength = sizeof cszAMAppStandInMark - 1;
    return hex != nullptr && length >= markLength && std::memcmp(hex, cszAMAppStandInMark, markLength) == 0;
}
