/*
 * Repeats status waits on one slot until the caller's condition holds or the time is up; with
 * seconds at 0 it gives none without asking.
 */
#include "support/script_status.h"

#include <chrono>

std::optional<NSimScripts::SStatus> AwaitScriptStatus(NSimScripts::CScriptClient& client, unsigned slot,
                                                      const std::function<bool(const NSimScripts::SStatus&)>& holds,
                                                      int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::optional<NSimScripts::SStatus> status = client.AwaitStatus(slot, 1000);
        // The deadline is checked only between passes, so a call already begun may return after
        // it.
        if (!status) status = client.Status(slot, 5000);
        if (status && holds(*status)) return status;
    }
    return std::nullopt;
}
