/*
 * Keeps one process-wide flag, true from the start, which the setter changes and UnitsAreSimulated
 * reports.
 */
#include "platform/host/sandbox.h"
#include "platform/platform.h"

namespace {

bool g_fUnitsSimulated = true;

}  // namespace

namespace NPlatform {

bool UnitsAreSimulated()
{
    return g_fUnitsSimulated;
}

namespace Host {

void SetUnitsSimulated(bool simulated)
{
    g_fUnitsSimulated = simulated;
}

}  // namespace Host
}  // namespace NPlatform
