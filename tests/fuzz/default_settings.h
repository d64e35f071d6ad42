#pragma once
// The settings of a fuzz target that reads data sets: bound once to a common record and at
// their defaults, so that every input meets the same unit.

#include "settings/settings_fixture.h"

inline void BindDefaultSettingsOnce()
{
    static const bool s_fBound = [] {
        BoundCommonSettings();
        SSetupOptions::Instance().SetDefaults();
        return true;
    }();
    (void)s_fBound;
}
