#pragma once

#include "windows/RecencyEntry.h"

#include <QList>

// The saved window order, most recently used first.
struct RecencyOrder {
    QList<RecencyEntry> entries;

    // Launch times closer than this belong to the same run of an application.
    static constexpr double launchTimeTolerance = 1.0;

    // The saved position of a window: by window number and process when the process
    // survived, else by its title when that is unambiguous within its application.
    std::optional<int> rank(uint32_t windowID, pid_t pid, const std::optional<QString>& bundleID,
                            std::optional<double> launchTime, const QString& title) const;
};
