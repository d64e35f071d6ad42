#pragma once
// The settings every unit shares, in one shared-memory block for all processes: the network and
// mail-relay settings, then the common options. The settings model and the unit choices read and
// write it in place, so a change made in one unit's process is seen by every process. No lock:
// the last writer wins.

#include "frame/common_settings.h"
#include "frame/network_interface.h"

#include <cstddef>
#include <type_traits>

struct SSharedSetup {
    // Reads the network and mail-relay files, then the option defaults (the setup files later
    // overwrite them).
    SSharedSetup()
        : m_cNetworkInterface()
    {
        SetDefaults();
    }
    SSharedSetup(const SSharedSetup&) = delete;
    SSharedSetup& operator=(const SSharedSetup&) = delete;

    // The eight option codes to their defaults and an empty e-mail address.
    void SetDefaults() { m_cCommonSettings.SetDefaults(); }

    CNetworkInterface m_cNetworkInterface;
    SCommonSettings m_cCommonSettings;
};
static_assert(std::is_standard_layout_v<SSharedSetup>);
static_assert(offsetof(SSharedSetup, m_cNetworkInterface) == 0);
static_assert(offsetof(SSharedSetup, m_cCommonSettings) == sizeof(CNetworkInterface));
static_assert(sizeof(SSharedSetup) == 84 + 352);
