#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// A running application as the workspace reports it.
struct RunningApplication {
    pid_t pid = 0;
    std::optional<QString> localizedName;
    std::optional<QString> bundleIdentifier;
    bool hidden = false;
    std::optional<double> launchDate; // seconds since 1970
    bool regular = true;              // an ordinary application with windows (not a helper or agent)
};

} // namespace platform
