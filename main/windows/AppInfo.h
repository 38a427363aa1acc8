#pragma once

#include "platform/workspace/RunningApplication.h"

#include <QString>

#include <optional>
#include <sys/types.h>

// A snapshot of a running application.
struct AppInfo {
    pid_t pid = 0;
    QString name;
    std::optional<QString> bundleID;
    bool hidden = false;
    std::optional<double> launchTime; // seconds since 1970 (UTC)

    static AppInfo from(const platform::RunningApplication& application);
};
