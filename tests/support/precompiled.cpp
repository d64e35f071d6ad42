// Carries the precompiled headers that the test programs reuse.
#include "support/precompiled.h"
