#pragma once
// Waits on a unit slot's script status as the PC sees it, for the whole-program tests.

#include "sim/sim_pc_scripts.h"

#include <functional>
#include <optional>

// Follows the slot's pushed statuses (asking when none comes for a second) until one holds;
// real time, a wide bound.
std::optional<NSimScripts::SStatus> AwaitScriptStatus(NSimScripts::CScriptClient& client, unsigned slot,
                                                      const std::function<bool(const NSimScripts::SStatus&)>& holds,
                                                      int seconds);
