/*
 * Finds a live window's place in the saved order in two passes: first by exact identity, then by
 * title hash within the same application, where two candidates count as none.
 */
#include "windows/RecencyOrder.h"

#include "windows/RecencyStore.h"

#include <cmath>

namespace {

bool launchTimesAgree(std::optional<double> a, std::optional<double> b)
{
    // An unknown launch time on either side does not rule out a match; 100.0 and 100.9 agree,
    // 100.0 and 101.0 do not.
    return !a || !b || std::abs(*a - *b) < RecencyOrder::launchTimeTolerance;
}

} // namespace

std::optional<int> RecencyOrder::rank(uint32_t windowID, pid_t pid, const std::optional<QString>& bundleID,
                                      std::optional<double> launchTime, const QString& title) const
{
    for (int i = 0; i < entries.size(); ++i) {
        const RecencyEntry& entry = entries[i];
        if (entry.windowID == windowID && entry.pid == pid && entry.bundleID == bundleID
            && launchTimesAgree(entry.launchTime, launchTime))
            return i;
    }
    if (!bundleID || title.isEmpty())
        return std::nullopt;
    const QString hash = RecencyStore::titleHash(title);
    std::optional<int> match;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].bundleID != bundleID || entries[i].titleHash != hash)
            continue;
        // A second hit makes the title ambiguous, so no position is given rather than a guessed
        // one.
        if (match)
            return std::nullopt;
        match = i;
    }
    return match;
}
