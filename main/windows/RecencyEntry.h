#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <sys/types.h>

// One window of the saved order.
struct RecencyEntry {
    uint32_t windowID = 0;
    pid_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<double> launchTime; // seconds since 1970
    QString titleHash;                 // RecencyStore::titleHash of the title
    double seen = 0;                   // seconds since 1970 when it was last in a noted list
};
